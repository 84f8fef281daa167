/*
 * The merge that works out the runtime folders is run on small projects in a temporary folder, and
 * the tests read back the keys it writes for the project, user, cache, log, engine and build
 * folders. The fixture moves the current folder and HOME, which belong to the whole process, into
 * the temporary folder and puts them back afterwards. Several tests run the merge more than once
 * on the same registry after changing a setting, because keys of an earlier run must neither
 * survive a change nor get lost without one. The remaining ones cover the fallbacks for a missing
 * home, project or engine, the scan for the project root, and how setting paths relate.
 */
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>

#include "Common/RecordingTrace.h"

#include "Settings/SettingsTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
    using Registry = VQ::SettingsRegistryInterface;
    namespace MergeUtils = VQ::SettingsRegistryMergeUtils;

    // Holds a registry prepared so that a project or engine is found only where a test points to
    // it, and a stand-alone folder tree to point at.
    class RuntimeFilePaths : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Saved before anything is changed. Relative paths in the tests, such as
            // "rel/../proj", are resolved against the new current folder.
            m_oldCwd = std::filesystem::current_path();
            std::filesystem::current_path(m_root);
            if (const char* home = std::getenv("HOME"))
            {
                // Copied into a string, since the pointer from getenv may no longer be valid once
                // setenv has changed the variable.
                m_oldHome = home;
            }
            // The folder is not created. It gives the user and cache paths a known start, so the
            // tests can expect them below m_root on any machine.
            setenv("HOME", (m_root + "/home").c_str(), 1);
            // No scan up from the test executable, no user manifest.
            m_registry.Set("/ZENO/Runtime/Internal/project_root_scan_up_path", "");
            m_registry.Set("/ZENO/Runtime/Internal/engine_root_scan_up_path", "");
            m_registry.Set("/Vantor/VqCore/Bootstrap/zeno_manifest_path", VQStd::string_view(m_root + "/nomanifest"));
        }
        // Runs before the members are destroyed, so the process has left the temporary folder by
        // the time m_temp goes. HOME is removed again if it was not set at the start, which is
        // different from setting it to an empty text.
        void TearDown() override
        {
            std::filesystem::current_path(m_oldCwd);
            if (m_oldHome)
            {
                setenv("HOME", m_oldHome->c_str(), 1);
            }
            else
            {
                unsetenv("HOME");
            }
        }
        void Write(const std::string& relative, const std::string& text) { m_temp.Write(relative, text); }
        // Takes the command line options as ready-made JSON objects separated by commas. A merge
        // patch replaces an array as a whole, so a second call would drop the options of the
        // first. ASSERT_TRUE leaves just this helper on failure; the calling test goes on.
        void StoreCommandLine(const std::string& entries)
        {
            ASSERT_TRUE(m_registry.MergeSettings(R"({"ZENO": {"Runtime": {"CommandLine": [)" + entries + "]}}}", Registry::Format::JsonMergePatch));
        }
        // Returns a marker for a key that cannot be read as text, so a test can tell a missing key
        // from one that holds an empty text.
        std::string Get(const std::string& key)
        {
            VQStd::string value;
            return m_registry.Get(value, key) ? std::string(value) : std::string("<absent>");
        }

        // Declared before m_root, whose initializer calls it.
        VqTest::SettingsTempFolder m_temp;
        const std::string m_root = m_temp.Path();
        VQ::SettingsRegistryImpl m_registry;
        std::filesystem::path m_oldCwd;
        // Empty when HOME was not set, which is what TearDown uses to choose between setting and
        // unsetting it.
        std::optional<std::string> m_oldHome;
    };

    TEST_F(RuntimeFilePaths, ProjectFromTheCommandLineDrivesEveryFolder)
    {
        Write("proj/project.json", R"({"engine": "foo", "project_id": "{PID}", "project_name": "named"})");
        // The option is given twice and the later value wins, so "/nowhere" is not used. The
        // unrelated option between them has to be passed over.
        StoreCommandLine(R"({"Option": "project-path", "Value": "/nowhere"}, {"Option": "other", "Value": "x"},
                            {"Option": "project-path", "Value": "rel/../proj"})");
        // "rel" does not exist, so the path is folded lexically onto the current folder.
        EXPECT_EQ(std::string(MergeUtils::FindProjectRoot(m_registry).Native()), m_root + "/proj");

        VqTest::RecordingTrace trace;
        MergeUtils::MergeSettingsToRegistry_AddRuntimeFilePaths(m_registry);
        const std::string project = m_root + "/proj";
        // The project id becomes a folder name as it stands, braces included, below the fixture's
        // HOME. User, cache and log folders all hang from this one folder and not from the
        // project.
        const std::string data = m_root + "/home/Morva/MorvaStudio/{PID}";
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/SourceProjectPath"), project);
        EXPECT_EQ(Get("/ZENO/Runtime/Manifest/Project/project_name"), "named");
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/SourceProjectUserPath"), data + "/user");
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/CacheProjectRootFolder"), data + "/Cache");
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/CacheRootFolder"), data + "/Cache/linux");
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/SourceProjectLogPath"), data + "/user/log");
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/DevWriteStorage"), data + "/user");
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/ZenoManifestRootFolder"), m_root + "/nomanifest");
        // No engine anywhere: the project stands in and the reason is kept.
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/EngineRootFolder"), project);
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/ErrorText").rfind(
                      "No engine was found in morva_manifest.json that is compatible with the one set in the project.json 'foo'", 0),
            0u);
        // The failed engine search is reported through the ErrorText key, not as a warning, and
        // the project folder itself raised none because it was named and exists.
        EXPECT_TRUE(trace.Warnings().empty());
    }

    TEST_F(RuntimeFilePaths, AProjectIdThatIsNoSingleFolderNameIsNotFollowedOutOfTheDataFolder)
    {
        StoreCommandLine(R"({"Option": "project-path", "Value": ")" + m_root + R"(/proj"})");
        // With no id set, the data folder still ends in some name that starts with a brace. That
        // name is taken as the reference, since a refused id has to lead to the same folder as no
        // id at all.
        const std::string withoutId(MergeUtils::GetMorvaDataDirectory(m_registry).Native());
        ASSERT_EQ(withoutId.rfind(m_root + "/home/Morva/MorvaStudio/{", 0), 0u) << withoutId;
        // The identifier comes from project.json: it names one folder, it does not lead elsewhere.
        const std::string tooLong(1100, 'x');
        // The list has steps to the parent folder, an absolute path, both kinds of separator, the
        // two dot names and a name that is too long. The text with a zero byte is built with its
        // length of 3, as the plain literal would end after "a".
        for (const std::string& id : { std::string("../../../escape"), std::string("/etc"), std::string("a/b"), std::string(".."),
                 std::string("."), std::string("a\\..\\..\\b"), std::string("a\0b", 3), tooLong })
        {
            ASSERT_TRUE(m_registry.Set("/ZENO/Runtime/Manifest/Project/project_id", VQStd::string_view(id)));
            EXPECT_EQ(std::string(MergeUtils::GetMorvaDataDirectory(m_registry).Native()), withoutId) << id;
        }
        // Dots are refused only as a whole name or a path step: "{PID}.v2" is an ordinary folder
        // name and is used.
        ASSERT_TRUE(m_registry.Set("/ZENO/Runtime/Manifest/Project/project_id", "{PID}.v2"));
        EXPECT_EQ(std::string(MergeUtils::GetMorvaDataDirectory(m_registry).Native()), m_root + "/home/Morva/MorvaStudio/{PID}.v2");

        // A home folder too long for the whole path gives no data folder, not a part of one.
        VqTest::RecordingTrace trace;
        // The 1100 characters that were too long as an id now make HOME itself too long. An empty
        // path is expected, since a shortened one would name some other folder.
        setenv("HOME", (m_root + "/" + tooLong).c_str(), 1);
        EXPECT_TRUE(MergeUtils::GetMorvaDataDirectory(m_registry).empty());
        setenv("HOME", (m_root + "/home").c_str(), 1);
    }

    TEST_F(RuntimeFilePaths, WithoutHomeFoldersFallBackToTheProject)
    {
        // TearDown still restores the variable, as its old value was saved beforehand.
        unsetenv("HOME");
        Write("proj/project.json", R"({"engine": "foo", "project_name": "p"})");
        Write("eng/engine.json", R"({"engine_name": "foo"})");
        // The engine folder is given as "/eng/." and has to come back as "/eng", so the path is
        // normalized and not just copied from the option.
        StoreCommandLine(R"({"Option": "project-path", "Value": ")" + m_root + R"(/proj"},
                            {"Option": "engine-path", "Value": ")" + m_root + R"(/eng/."})");
        MergeUtils::MergeSettingsToRegistry_AddRuntimeFilePaths(m_registry);
        const std::string project = m_root + "/proj";
        // The layout stays the same as with a home folder; only the base changes from the data
        // folder to the project.
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/SourceProjectUserPath"), project + "/user");
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/CacheProjectRootFolder"), project + "/Cache");
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/SourceProjectLogPath"), project + "/user/log");
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/EngineRootFolder"), m_root + "/eng");
    }

    TEST_F(RuntimeFilePaths, UserProjectNamesItsEngineWhichIsChecked)
    {
        struct Case
        {
            const char* m_version;
            bool m_accepted;
        };
        // The user's project.json gives a folder for the engine, but the project's own "foo>=2.0"
        // still has to hold there. Version 2.1.0 passes and the folder is used. Version 1.0.0
        // fails, so the project stands in as the engine root and the error names the version.
        for (const Case& c : {Case{"2.1.0", true}, Case{"1.0.0", false}})
        {
            // Each case has its own registry in place of the fixture's, so the scans have to be
            // switched off here again.
            VQ::SettingsRegistryImpl registry;
            registry.Set("/ZENO/Runtime/Internal/project_root_scan_up_path", "");
            registry.Set("/ZENO/Runtime/Internal/engine_root_scan_up_path", "");
            registry.Set("/Vantor/VqCore/Bootstrap/project_path", VQStd::string_view(m_root + "/proj"));
            registry.Set("/Vantor/VqCore/Bootstrap/project_user_path", VQStd::string_view(m_root + "/proj/user"));
            Write("proj/project.json", R"({"engine": "foo>=2.0", "project_name": "p"})");
            Write("proj/user/project.json", R"({"engine_path": ")" + m_root + R"(/eng"})");
            Write("eng/engine.json", std::string(R"({"engine_name": "foo", "version": ")") + c.m_version + R"("})");
            MergeUtils::MergeSettingsToRegistry_AddRuntimeFilePaths(registry);
            VQStd::string engineRoot;
            VQStd::string error;
            registry.Get(engineRoot, "/ZENO/Runtime/FilePaths/EngineRootFolder");
            registry.Get(error, "/ZENO/Runtime/FilePaths/ErrorText");
            EXPECT_EQ(std::string(engineRoot), m_root + (c.m_accepted ? "/eng" : "/proj")) << c.m_version;
            // For the accepted case, npos means the error text does not start with the version
            // message; for the refused one, 0 means that it does.
            EXPECT_EQ(std::string(error).rfind("Engine version '1.0.0' in '", 0), c.m_accepted ? std::string::npos : 0u) << error;
        }
    }

    TEST_F(RuntimeFilePaths, MissingProjectIsWarnedAndStillUsed)
    {
        VqTest::RecordingTrace trace;
        m_registry.Set("/Vantor/VqCore/Bootstrap/project_path", VQStd::string_view(m_root + "/absent"));
        MergeUtils::MergeSettingsToRegistry_AddRuntimeFilePaths(m_registry);
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/SourceProjectPath"), m_root + "/absent");
        // There is no project.json to read a name from, so the last part of the folder path,
        // "absent", is used.
        EXPECT_EQ(Get("/ZENO/Runtime/Manifest/Project/project_name"), "absent");
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_NE(trace.Warnings()[0].find("does not exist. Is the \"/Vantor/VqCore/Bootstrap/project_path\" registry setting"), std::string::npos);
    }

    TEST_F(RuntimeFilePaths, BuildKeysAreRecomputedOnEveryRun)
    {
        // The configuration folder has to be on disk: with "build" both keys are written, while
        // "nobuild", which does not exist, leaves neither of them.
        std::filesystem::create_directories(m_root + "/proj/build/bin/Linux/release");
        m_registry.Set("/Vantor/VqCore/Bootstrap/project_path", VQStd::string_view(m_root + "/proj"));
        // A relative build path is taken from the project folder, giving proj/build.
        m_registry.Set("/Vantor/Project/Settings/Build/project_build_path", "build");
        MergeUtils::MergeSettingsToRegistry_AddRuntimeFilePaths(m_registry);
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/ProjectBuildPath"), m_root + "/proj/build");
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/ProjectConfigurationBinPath"), m_root + "/proj/build/bin/Linux/release");

        m_registry.Set("/Vantor/Project/Settings/Build/project_build_path", "nobuild");
        MergeUtils::MergeSettingsToRegistry_AddRuntimeFilePaths(m_registry);
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/ProjectBuildPath"), "<absent>");
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/ProjectConfigurationBinPath"), "<absent>");

        // A setting that is gone, or is no text, names no build folder: the keys of an earlier run go with it.
        struct Case
        {
            const char* m_name;
            std::function<void()> m_change;
        };
        const Case cases[] = {
            { "removed", [this] { m_registry.Remove("/Vantor/Project/Settings/Build/project_build_path"); } },
            { "no text", [this] { m_registry.Set("/Vantor/Project/Settings/Build/project_build_path", VQ::s64(3)); } },
        };
        for (const Case& c : cases)
        {
            // Each case first brings the keys back and checks that they are there. Without that,
            // finding them absent afterwards would prove nothing, since the case before has
            // already removed them.
            m_registry.Set("/Vantor/Project/Settings/Build/project_build_path", "build");
            MergeUtils::MergeSettingsToRegistry_AddRuntimeFilePaths(m_registry);
            ASSERT_EQ(Get("/ZENO/Runtime/FilePaths/ProjectBuildPath"), m_root + "/proj/build") << c.m_name;
            c.m_change();
            MergeUtils::MergeSettingsToRegistry_AddRuntimeFilePaths(m_registry);
            EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/ProjectBuildPath"), "<absent>") << c.m_name;
            EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/ProjectConfigurationBinPath"), "<absent>") << c.m_name;
        }
    }

    // A rerun whose asset platform name is empty writes no platform cache folder: the one of the former name
    // must not stay behind as if it were still that platform's cache.
    TEST_F(RuntimeFilePaths, AnEmptyAssetPlatformLeavesNoFormerPlatformCache)
    {
        std::filesystem::create_directories(m_root + "/proj");
        m_registry.Set("/Vantor/VqCore/Bootstrap/project_path", VQStd::string_view(m_root + "/proj"));
        // This setting names the last folder of the cache path, so "pc" gives Cache/pc.
        m_registry.Set("/Vantor/VqCore/Bootstrap/linux_assets", "pc");
        MergeUtils::MergeSettingsToRegistry_AddRuntimeFilePaths(m_registry);
        const std::string cache = Get("/ZENO/Runtime/FilePaths/CacheProjectRootFolder");
        ASSERT_EQ(Get("/ZENO/Runtime/FilePaths/CacheRootFolder"), cache + "/pc");

        m_registry.Set("/Vantor/VqCore/Bootstrap/linux_assets", "");
        MergeUtils::MergeSettingsToRegistry_AddRuntimeFilePaths(m_registry);
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/CacheRootFolder"), "<absent>");

        // A missing setting is not the same as an empty one: without it the default "linux" is
        // used, and the key returns.
        m_registry.Remove("/Vantor/VqCore/Bootstrap/linux_assets");
        MergeUtils::MergeSettingsToRegistry_AddRuntimeFilePaths(m_registry);
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/CacheRootFolder"), cache + "/linux");
    }

    // The application runs the merge again when the project path changes: the new project's manifest
    // replaces the former one instead of being merged on top of it.
    TEST_F(RuntimeFilePaths, AChangedProjectDoesNotInheritTheFormerProjectsManifest)
    {
        Write("a/project.json", R"({"project_id": "{AID}", "project_name": "first", "engine": "foo"})");
        // Has neither an id nor a name, so a value of the first project that stayed behind would
        // show up under those keys.
        Write("b/project.json", R"({"engine": "bar"})");
        m_registry.Set("/Vantor/VqCore/Bootstrap/project_path", VQStd::string_view(m_root + "/a"));
        MergeUtils::MergeSettingsToRegistry_AddRuntimeFilePaths(m_registry);
        ASSERT_EQ(Get("/ZENO/Runtime/FilePaths/SourceProjectUserPath"), m_root + "/home/Morva/MorvaStudio/{AID}/user");

        m_registry.Set("/Vantor/VqCore/Bootstrap/project_path", VQStd::string_view(m_root + "/b"));
        MergeUtils::MergeSettingsToRegistry_AddRuntimeFilePaths(m_registry);
        EXPECT_EQ(Get("/ZENO/Runtime/Manifest/Project/project_id"), "<absent>");
        // The name falls back to that of the folder, as for a project without a manifest, and does
        // not keep "first".
        EXPECT_EQ(Get("/ZENO/Runtime/Manifest/Project/project_name"), "b");
        EXPECT_EQ(Get("/ZENO/Runtime/Manifest/Project/engine"), "bar");
        // The former id must also be gone from the folders derived from it, or the second project
        // would write into the first one's user and cache folders.
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/SourceProjectUserPath").find("{AID}"), std::string::npos);
        EXPECT_EQ(Get("/ZENO/Runtime/FilePaths/CacheProjectRootFolder").find("{AID}"), std::string::npos);

        // The same project again keeps what was merged for it.
        m_registry.Set("/ZENO/Runtime/Manifest/Project/extra", "kept");
        MergeUtils::MergeSettingsToRegistry_AddRuntimeFilePaths(m_registry);
        EXPECT_EQ(Get("/ZENO/Runtime/Manifest/Project/extra"), "kept");
    }

    // The gem folders come from the manifests of the project in use: after a change of project, a gem only the
    // former project named must not keep its folder, or the new project would load that project's gem.
    TEST_F(RuntimeFilePaths, AChangedProjectDoesNotKeepTheFormerProjectsGems)
    {
        // Both projects name a gem called "Both", in their own folders, and just the first has the
        // other one. That separates two outcomes: a gem that must vanish and a gem that must move.
        Write("a/project.json", R"({"project_name": "first", "external_subdirectories": ["Gems/Only", "Gems/Both"]})");
        Write("a/Gems/Only/gem.json", R"({"gem_name": "OnlyA"})");
        Write("a/Gems/Both/gem.json", R"({"gem_name": "Both"})");
        Write("b/project.json", R"({"project_name": "second", "external_subdirectories": ["Gems/Both"]})");
        Write("b/Gems/Both/gem.json", R"({"gem_name": "Both"})");
        m_registry.Set("/Vantor/VqCore/Bootstrap/project_path", VQStd::string_view(m_root + "/a"));
        MergeUtils::MergeSettingsToRegistry_AddRuntimeFilePaths(m_registry);
        // The registry key comes from gem_name, not from the folder: the gem in Gems/Only is filed
        // under OnlyA. The folders listed in project.json are taken relative to that project.
        ASSERT_EQ(Get("/ZENO/Runtime/Manifest/Gems/OnlyA/Path"), m_root + "/a/Gems/Only");
        ASSERT_EQ(Get("/ZENO/Runtime/Manifest/Gems/Both/Path"), m_root + "/a/Gems/Both");

        m_registry.Set("/Vantor/VqCore/Bootstrap/project_path", VQStd::string_view(m_root + "/b"));
        MergeUtils::MergeSettingsToRegistry_AddRuntimeFilePaths(m_registry);
        EXPECT_EQ(Get("/ZENO/Runtime/Manifest/Gems/OnlyA/Path"), "<absent>");
        EXPECT_EQ(Get("/ZENO/Runtime/Manifest/Gems/Both/Path"), m_root + "/b/Gems/Both");

        // The same project again keeps what is known of its gems.
        MergeUtils::MergeSettingsToRegistry_AddRuntimeFilePaths(m_registry);
        EXPECT_EQ(Get("/ZENO/Runtime/Manifest/Gems/Both/Path"), m_root + "/b/Gems/Both");
    }

    TEST_F(RuntimeFilePaths, ScanUpRunsOncePerRegistry)
    {
        // A registry without the fixture's settings, so the scan really takes place. Whatever it
        // finds, it leaves its key behind, and that key is what stops a second scan.
        VQ::SettingsRegistryImpl registry;
        MergeUtils::FindProjectRoot(registry);
        EXPECT_NE(registry.GetType("/ZENO/Runtime/Internal/project_root_scan_up_path").m_type, Registry::Type::NoType);
        // The stored result is replaced by a path that no scan could find, as the folder does not
        // exist. Getting it back shows that the second call reads the key and does not search
        // again.
        registry.Set("/ZENO/Runtime/Internal/project_root_scan_up_path", VQStd::string_view(m_root + "/marked"));
        EXPECT_EQ(std::string(MergeUtils::FindProjectRoot(registry).Native()), m_root + "/marked");
    }

    TEST(RuntimeFilePathRelations, AncestorDescendantOrEqual)
    {
        struct Case
        {
            const char* m_candidate;
            const char* m_input;
            bool m_expected;
        };
        // The relation goes by whole path parts in both directions. "project_pathx" begins with
        // the same characters as "project_path" but is another key, so it does not count, while
        // "project_path/x" lies below it and does. An empty input is related to the candidate too.
        const Case cases[] = {
            {"/Vantor/VqCore/Bootstrap/project_path", "", true},
            {"/Vantor/VqCore/Bootstrap/project_path", "/Vantor/VqCore/Bootstrap/project_path", true},
            {"/Vantor/VqCore/Bootstrap", "/Vantor/VqCore/Bootstrap/project_path", true},
            {"/Vantor/VqCore/Bootstrap/project_path/x", "/Vantor/VqCore/Bootstrap/project_path", true},
            {"/Vantor/VqCore/Bootstrap/project_pathx", "/Vantor/VqCore/Bootstrap/project_path", false},
            {"/Vantor/Other", "/Vantor/VqCore/Bootstrap/project_path", false},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(MergeUtils::IsPathAncestorDescendantOrEqual(c.m_candidate, c.m_input), c.m_expected) << c.m_candidate;
        }
        // The first argument is the upper path and the second the one that may lie below it, so
        // swapping them changes the answer.
        EXPECT_TRUE(MergeUtils::IsPathDescendantOrEqual("/a", "/a/b"));
        EXPECT_FALSE(MergeUtils::IsPathDescendantOrEqual("/a/b", "/a"));
    }
} // namespace
