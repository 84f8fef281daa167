/*
 * Checks how the loader gets from an engine root to a Python environment: the folder name derived
 * from the root, the home key in pyvenv.cfg, the paths in egg-link files, and the choice whether
 * to load the library at all. The fixture builds a real environment folder under a temporary root
 * and passes that root as the override, so lookups read only what a test wrote there. Failures
 * come back as empty paths plus an error in the recorded trace, and the expected messages are
 * built from the same derived folder.
 */
#include <VqToolsFramework/API/PythonLoader.h>

#include <VqCore/Settings/ConfigParser.h>

#include <Common/DecimalCommaLocale.h>
#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>
#include <Support/ScopedSettingsRegistry.h>
#include <Tests/Support/ReadBesideFifo.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::EmbeddedPython::PythonLoader;
    using Strings = std::vector<std::string>;

    // The view's length is passed along, so the copy does not depend on a terminator.
    std::string Text(const VQ::IO::FixedMaxPath& path) { return std::string(path.Native().data(), path.Native().size()); }

    TEST(PythonLoader, EachEngineRootHasItsOwnEnvironmentFolder)
    {
        struct Case
        {
            const char* root;
            const char* folder;
        };
        // The first two roots differ only in case and share a folder; the last two differ in case
        // and in the kind of slash and share one as well.
        const Case cases[] = {
            { "/opt/Engine", "/venvs/fef56f68" },
            { "/OPT/ENGINE", "/venvs/fef56f68" },
            { "C:\\Engine", "/venvs/4be6ae2c" },
            { "c:/engine", "/venvs/4be6ae2c" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Text(PythonLoader::GetPythonVenvPath(c.root, "/venvs")), c.folder) << c.root;
        }
        {
            // A user's locale whose case rules are not ASCII's names the same folders.
            VqTest::ScopedTurkishLocale turkish;
            ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
            for (const Case& c : cases)
            {
                EXPECT_EQ(Text(PythonLoader::GetPythonVenvPath(c.root, "/venvs")), c.folder) << c.root << " in " << VqTest::TurkishLocaleName;
            }
        }
        // The override moves the folder, not its name; a trailing separator names another folder.
        EXPECT_EQ(Text(PythonLoader::GetPythonVenvPath("/opt/Engine", "/elsewhere/x/../venv")), "/elsewhere/venv/fef56f68");
        // Case makes no difference, as shown above, so the trailing slash alone causes the other
        // name.
        EXPECT_NE(Text(PythonLoader::GetPythonVenvPath("/opt/engine/", "/venvs")), "/venvs/fef56f68");
    }

    class PythonVenvTest : public ::testing::Test
    {
    protected:
        std::string Venv() const { return Text(PythonLoader::GetPythonVenvPath(m_engine, m_root.Path().c_str())); }
        // Write takes a path relative to the temporary root, so the root and the separator after
        // it are cut off: with root "/tmp/x" and environment "/tmp/x/fef56f68", substr(7) leaves
        // "fef56f68". This needs the derived path to begin with the root's exact text.
        void WriteInVenv(const std::string& relative, const std::string& text)
        {
            const std::string venv = Venv();
            m_root.Write(venv.substr(m_root.Path().size() + 1) + "/" + relative, text);
        }

        // No test here creates this folder; its text picks the name of the environment folder.
        const char* m_engine = "/opt/Engine";
        VqTest::SettingsTempFolder m_root;
        VqTest::RecordingTrace m_trace;
    };

    TEST_F(PythonVenvTest, TheHomeKeyNamesTheExecutableFolder)
    {
        struct Case
        {
            std::string config;
            std::string executable, home;
            Strings errors;
        };
        // The key matches in any case, with "=" or ":", inside a section or outside, and text
        // after ";" is dropped. The last one wins: the second case names /opt/py/bin first and
        // ends with /py/bin. The executable folder is the value itself and the home is its parent,
        // so "/usr/bin" gives "/usr". A file that is only partly read gives nothing, even if a
        // home was already seen.
        const Case cases[] = {
            { "Home = /usr/bin\n", "/usr/bin", "/usr", {} },
            { "[section]\nhome: /opt/py/bin ; comment\nversion = 3.10\nHOME=/py/bin\n", "/py/bin", "/py", {} },
            { "version = 3.10\n# home = /usr/bin\n", "", "", { "python: Python venv file at " + Venv() + "/pyvenv.cfg missing home key. Make sure to run python/get_python." } },
            // The parser halts at a line over its limit; the "home" after it would have replaced the first one.
            { "home = /usr/bin\n# " + std::string(VQ::Settings::MaxParseLineLength, 'x') + "\nhome = /py/bin\n", "", "",
                { "python: Python venv file at " + Venv() + "/pyvenv.cfg could not be read whole: The config stream \"" + Venv() +
                    "/pyvenv.cfg\" contains a line which is longer than the max line length of 4096.\nParsing will halt.\n Make sure to run python/get_python." } },
        };
        for (const Case& c : cases)
        {
            // The fixture is shared by all cases, so the errors of the previous one have to go
            // first.
            m_trace.Clear();
            WriteInVenv("pyvenv.cfg", c.config);
            EXPECT_EQ(Text(PythonLoader::GetPythonExecutablePath(m_engine, m_root.Path().c_str())), c.executable) << c.config;
            EXPECT_EQ(m_trace.Errors(), c.errors) << c.config;
            // Errors are compared for the executable lookup only; of the home lookup just the
            // returned path is checked.
            m_trace.Clear();
            EXPECT_EQ(Text(PythonLoader::GetPythonHomePath(m_engine, m_root.Path().c_str())), c.home) << c.config;
        }
    }

    TEST_F(PythonVenvTest, AMissingConfigurationIsReported)
    {
        EXPECT_EQ(Text(PythonLoader::GetPythonExecutablePath(m_engine, m_root.Path().c_str())), "");
        EXPECT_EQ(m_trace.Errors(), Strings{ "python: Missing python venv file at " + Venv() + "/pyvenv.cfg. Make sure to run python/get_python." });
    }

    //! A FIFO at the configuration's name once held the lookup until a writer came.
    TEST_F(PythonVenvTest, AConfigurationThatIsNoRegularFileIsRefusedWithoutWaiting)
    {
        // Writing any file creates the environment folder, which must exist before a FIFO can be
        // put in it.
        WriteInVenv("placeholder", "");
        const std::string config = Venv() + "/pyvenv.cfg";
        const std::string executable =
            VqTest::ReadBesideFifo(config, [&] { return Text(PythonLoader::GetPythonExecutablePath(m_engine, m_root.Path().c_str())); });
        EXPECT_EQ(executable, "");
        EXPECT_EQ(m_trace.Errors(), Strings{ "python: Python venv file at " + config + " is not a regular file. Make sure to run python/get_python." });
    }

    TEST_F(PythonVenvTest, EggLinksAddTheirPathsAfterSitePackages)
    {
        const std::string sitePackages = Venv() + "/lib/python3.10/site-packages";
        Strings reported;
        // The visitor gets a view, so the text is copied before the call returns.
        auto visitor = [&reported](VQ::IO::PathView path) { reported.emplace_back(path.Native().data(), path.Native().size()); };
        PythonLoader::ReadPythonEggLinkPaths(m_engine, visitor, m_root.Path().c_str());
        EXPECT_EQ(reported, Strings{ sitePackages }) << "reported even without egg-link files";

        // Of this file only the first line counts as a path: its carriage return is trimmed and
        // the "." line adds nothing. The empty link and the .txt file add nothing either.
        WriteInVenv("lib/python3.10/site-packages/tools.egg-link", "/src/tools\r\n.\n");
        WriteInVenv("lib/python3.10/site-packages/empty.egg-link", "");
        WriteInVenv("lib/python3.10/site-packages/notes.txt", "/src/not-a-link\n");
        reported.clear();
        PythonLoader::ReadPythonEggLinkPaths(m_engine, visitor, m_root.Path().c_str());
        EXPECT_EQ(reported, (Strings{ sitePackages, "/src/tools" }));
    }

    TEST(PythonLoader, AnSdkEngineLoadsNothingAndAFailedLoadIsReported)
    {
        struct Case
        {
            const char* engineJson;
            bool sdk;
        };
        // Only an explicit true marks an SDK engine. False, a missing key, JSON that is no object
        // and text that is no JSON all lead to a load attempt.
        const Case cases[] = {
            { R"({"sdk_engine": true})", true },
            { R"({"sdk_engine": false})", false },
            { R"({"engine_name": "x"})", false },
            { "[true]", false },
            { "not json", false },
        };
        for (const Case& c : cases)
        {
            VqTest::SettingsTempFolder engine;
            engine.Write("engine.json", c.engineJson);
            VqFrameworkTest::ScopedSettingsRegistry registry;
            registry->Set("/ZENO/Runtime/FilePaths/EngineRootFolder", engine.Path().c_str());
            VqTest::RecordingTrace trace;
            // The load happens in the constructor, so the engine root must be in the registry and
            // the trace must be recording before this line.
            PythonLoader loader;
            if (c.sdk)
            {
                EXPECT_FALSE(loader.IsLoaded()) << c.engineJson;
                EXPECT_TRUE(trace.Errors().empty()) << c.engineJson;
            }
            else
            {
                // Loaded exactly when no failure was reported (this machine may or may not have the library).
                const Strings failed{ "PythonLoader: Failed to load libpython3.10.so.1.0\n" };
                EXPECT_EQ(trace.Errors(), loader.IsLoaded() ? Strings{} : failed) << c.engineJson;
            }
        }
    }
} // namespace
