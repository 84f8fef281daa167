/*
 * Runs the asset utilities against real files and checks three things: which configuration files
 * are listed and in what order, which platforms those files enable, and how a path takes on the
 * letter case found on disk. Each test writes a small tree into its own temporary folder, calls
 * the utility through the installed local file IO, and compares the results as plain strings.
 * Order is part of the expectation nearly throughout, because a later configuration file overrides
 * an earlier one. Links, missing folders and overlong names cover the cases where a search could
 * run on or report a wrong match.
 */
#include <VqToolsFramework/Asset/AssetUtils.h>

#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>
#include <Tests/Support/Deadline.h>

#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/Settings/SettingsRegistryImpl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::AssetUtils;

    class AssetUtilsTest : public ::testing::Test
    {
    protected:
        // The file IO is a process-wide pointer to a member of this fixture, so TearDown has to
        // clear it before the member is destroyed.
        void SetUp() override { VQ::IO::FileIOBase::SetInstance(&m_fileIO); }
        void TearDown() override { VQ::IO::FileIOBase::SetInstance(nullptr); }

        std::string Root() const { return m_temp.Path(); }
        std::string File(const std::string& relative) const { return m_temp.Path(relative); }

        // Copies into standard strings so that a whole list can be compared at once; the order is
        // kept, so a comparison also checks the order of the files.
        static std::vector<std::string> Strings(const VQStd::vector<VQ::IO::Path>& paths)
        {
            std::vector<std::string> out;
            for (const VQ::IO::Path& path : paths)
            {
                out.emplace_back(path.c_str());
            }
            return out;
        }
        static std::vector<std::string> Strings(const VQStd::vector<VQStd::string>& names)
        {
            return std::vector<std::string>(names.begin(), names.end());
        }

        // Declared first, so it is built before the other members and destroyed after them.
        VqTest::RecordingTrace m_trace;
        VqTest::SettingsTempFolder m_temp;
        VQ::IO::LocalFileIO m_fileIO;
        VQ::SettingsRegistryImpl m_registry;
    };

    TEST_F(AssetUtilsTest, ConfigFilesComeInMergeOrder)
    {
        // Nothing is written to either folder: these three paths are listed without the files
        // having to exist. The project's .ini comes before its .setreg, so the .setreg has the
        // last word.
        EXPECT_EQ(Strings(GetConfigFiles("/engine", "/project", false, false, nullptr)),
            (std::vector<std::string>{ "/engine/DazazIredizirePlatformConfig.setreg", "/project/DazazIredizireGamePlatformConfig.ini",
                "/project/DazazIredizireGamePlatformConfig.setreg" }));

        // With the gems asked for and no readable project, the result is empty rather than the
        // three paths above, and exactly one error is reported.
        EXPECT_TRUE(GetConfigFiles("/engine", "/project", false, true, nullptr).empty());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "VqToolsFramework::AssetUtils: Failed to read gems from project folder(/project).\n" });
    }

    TEST_F(AssetUtilsTest, PlatformConfigFilesAreFoundLevelByLevelInEveryConfigFolder)
    {
        m_temp.Write("DazazIredizireConfig/deeper/DazazIredizirePlatformConfig.ini", "");
        m_temp.Write("DazazIredizireConfig/dazaziredizireplatformconfig.INI", "");
        m_temp.Write("DazazIredizireConfig/DazazIredizirePlatformConfig.setreg", "{}");
        m_temp.Write("restricted/salem/DazazIredizireConfig/DazazIredizirePlatformConfig.setreg", "{}");
        // A plain file among the restricted platform folders, which has to be passed over without
        // ending the search.
        m_temp.Write("restricted/notes.txt", "");
        m_temp.Write("DazazIredizireConfig/Other.ini", "");

        // The list starts with an entry to show that found paths are appended and that what the
        // caller already had stays in front.
        VQStd::vector<VQ::IO::Path> found{ VQ::IO::Path("first") };
        ASSERT_TRUE(AddPlatformConfigFilePaths(Root(), found));
        // Within one configuration folder the .ini files of all levels come before the .setreg
        // files, so the .ini in "deeper" precedes the .setreg one level above it. The restricted
        // folders follow after that.
        EXPECT_EQ(Strings(found),
            (std::vector<std::string>{ "first", File("DazazIredizireConfig/dazaziredizireplatformconfig.INI"),
                File("DazazIredizireConfig/deeper/DazazIredizirePlatformConfig.ini"), File("DazazIredizireConfig/DazazIredizirePlatformConfig.setreg"),
                File("restricted/salem/DazazIredizireConfig/DazazIredizirePlatformConfig.setreg") }));

        // A missing root returns false and leaves the list as it was.
        VQStd::vector<VQ::IO::Path> none;
        EXPECT_FALSE(AddPlatformConfigFilePaths(File("missing"), none));
        EXPECT_TRUE(none.empty());
        EXPECT_TRUE(FindFilesInTree(Root(), "").empty());
        // The pattern ignores letter case and covers subfolders: the .INI file, the one in
        // "deeper" and Other.ini make three.
        EXPECT_EQ(Strings(FindFilesInTree(File("DazazIredizireConfig"), "*.ini")).size(), 3u);
    }

    // A configuration folder that is a link was taken for a file and never searched. Followed, a link back up
    // the tree must not walk it round for good (two of them double the queue at every level).
    TEST_F(AssetUtilsTest, ConfigFoldersReachedThroughLinksAreSearchedOnce)
    {
        // The link targets live in a second temporary folder, so the files can be reached from the
        // searched root only through links.
        VqTest::SettingsTempFolder elsewhere;
        elsewhere.Write("config/DazazIredizirePlatformConfig.ini", "");
        elsewhere.Write("config/deeper/DazazIredizirePlatformConfig.setreg", "{}");
        elsewhere.Write("salem/DazazIredizireConfig/DazazIredizirePlatformConfig.setreg", "{}");
        // Two loops: "up" leads back to the configuration folder and "here" to the folder that
        // holds it. A walk that follows links without remembering where it has been would never
        // finish.
        std::filesystem::create_directory_symlink(elsewhere.Path("config"), elsewhere.Path("config/deeper/up"));
        std::filesystem::create_directory_symlink(elsewhere.Path("config/deeper"), elsewhere.Path("config/deeper/here"));
        std::filesystem::create_directory_symlink(elsewhere.Path("config"), File("DazazIredizireConfig"));
        std::filesystem::create_directories(File("restricted"));
        std::filesystem::create_directory_symlink(elsewhere.Path("salem"), File("restricted/salem"));

        // Bounds the time of the walk, since a search caught in the loops would otherwise hang the
        // test run instead of failing.
        const VqTest::Deadline deadline("the walk of linked configuration folders");
        VQStd::vector<VQ::IO::Path> found;
        ASSERT_TRUE(AddPlatformConfigFilePaths(Root(), found));
        // Each file is listed once, under the path that goes through the link and not under the
        // link's target.
        EXPECT_EQ(Strings(found),
            (std::vector<std::string>{ File("DazazIredizireConfig/DazazIredizirePlatformConfig.ini"),
                File("DazazIredizireConfig/deeper/DazazIredizirePlatformConfig.setreg"),
                File("restricted/salem/DazazIredizireConfig/DazazIredizirePlatformConfig.setreg") }));
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().size() << " paths grew past what a listing takes";
    }

    TEST_F(AssetUtilsTest, EnabledPlatformsFollowTheLastFileThatSetsThem)
    {
        // The contents of the two files to read, the .ini first and the .setreg second, and the
        // platforms expected from them with the fixed first entry in front.
        struct Case
        {
            std::string m_ini;
            std::string m_setreg;
            std::vector<std::string> m_enabled;
        };
        // The host, linux, is enabled unless a file disables it, and enabling it explicitly lists
        // it twice. Values are matched by exact case: "Enabled" does not add pc and "Disabled"
        // does not remove linux. In the last case the .ini enables pc, but the .setreg is read
        // later and disables it while adding server, which leaves linux and server.
        const Case cases[] = {
            { "", "", { "linux" } },
            { "[Platforms]\npc=enabled\n", "", { "linux", "pc" } },
            { "[Platforms]\nlinux=disabled\npc=enabled\n", "", { "pc" } },
            { "[Platforms]\nlinux=enabled\n", "", { "linux", "linux" } },
            { "[Platforms]\npc=Enabled\nlinux=Disabled\n", "", { "linux" } },
            { "[Platforms]\npc=enabled\n",
                R"({"Vantor":{"DazazIredizire":{"Settings":{"Platforms":{"pc":"disabled","server":"enabled"}}}}})", { "linux", "server" } },
        };
        int index = 0;
        for (const Case& c : cases)
        {
            const std::string folder = "case" + std::to_string(index++);
            m_temp.Write(folder + "/a.ini", c.m_ini);
            // An empty text is not valid JSON, so a case without settings gets an empty object.
            m_temp.Write(folder + "/b.setreg", c.m_setreg.empty() ? "{}" : c.m_setreg);
            // A fresh registry for each case, or platforms set by one case would carry over into
            // the next.
            VQ::SettingsRegistryImpl registry;
            // The last path is never written: a file that is missing must not change the result.
            const VQStd::vector<VQ::IO::Path> files{ VQ::IO::Path(File(folder + "/a.ini").c_str()), VQ::IO::Path(File(folder + "/b.setreg").c_str()),
                VQ::IO::Path(File(folder + "/missing.ini").c_str()) };
            std::vector<std::string> enabled = Strings(GetEnabledPlatforms(registry, files));
            std::vector<std::string> expected = c.m_enabled;
            std::sort(enabled.begin() + 1, enabled.end()); // values after the host come in the registry's order
            std::sort(expected.begin() + 1, expected.end());
            EXPECT_EQ(enabled, expected) << c.m_ini << c.m_setreg;
        }

        // No case touched the fixture's registry, so it holds no platform settings. Only the host
        // is added, behind the entry that was already there.
        VQStd::vector<VQStd::string> appended{ "kept" };
        ReadEnabledPlatformsFromSettingsRegistry(m_registry, appended);
        EXPECT_EQ(Strings(appended), (std::vector<std::string>{ "kept", "linux" }));
    }

    // The search finds platform configuration files in any letter case; a settings file found so is read as one.
    TEST_F(AssetUtilsTest, AFoundSettingsFileInOtherLetterCaseIsMergedAsSettings)
    {
        m_temp.Write("DazazIredizireConfig/DazazIredizirePlatformConfig.SETREG",
            R"({"Vantor":{"DazazIredizire":{"Settings":{"Platforms":{"android":"enabled"}}}}})");
        m_temp.Write("DazazIredizireConfig/deeper/dazaziredizireplatformconfig.SetReg",
            R"({"Vantor":{"DazazIredizire":{"Settings":{"Platforms":{"server":"enabled"}}}}})");
        const VQStd::vector<VQ::IO::Path> files = GetConfigFiles(Root(), File("project"), true, false, nullptr);
        // The three fixed paths, listed whether or not they exist, plus the two platform files
        // written above.
        ASSERT_EQ(files.size(), 5u) << "both are found";
        VQ::SettingsRegistryImpl registry;
        std::vector<std::string> enabled = Strings(GetEnabledPlatforms(registry, files));
        // The host stays in front and only the rest is sorted, which puts android before server.
        std::sort(enabled.begin() + 1, enabled.end());
        EXPECT_EQ(enabled, (std::vector<std::string>{ "linux", "android", "server" }));
    }

    TEST_F(AssetUtilsTest, PathsTakeTheLetterCaseOfTheDisk)
    {
        m_temp.Write("Assets/Robots/Arm.XML", "");
        struct Case
        {
            std::string m_path;
            bool m_wholePath;
            bool m_found;
            std::string m_result;
        };
        // With the whole path checked, every folder and the file name are corrected, and doubled
        // slashes, "." and "..", backslashes and a leading slash are cleaned up on the way.
        // Without it only the file name is corrected, so "Assets/Robots/arm.xml" is found while
        // "assets/robots/arm.xml" fails on its folders. A path that is not found comes back
        // exactly as it was given, and an empty path counts as found.
        const Case cases[] = {
            { "assets/robots/arm.xml", true, true, "Assets/Robots/Arm.XML" },
            { "/assets//robots/./arm.xml", true, true, "Assets/Robots/Arm.XML" },
            { "Assets/Robots/arm.xml", false, true, "Assets/Robots/Arm.XML" },
            { "assets/robots/arm.xml", false, false, "assets/robots/arm.xml" },
            { "assets/robots/leg.xml", true, false, "assets/robots/leg.xml" },
            { "assets/robots\\..\\robots/ARM.xml", true, true, "Assets/Robots/Arm.XML" },
            { "", true, true, "" },
        };
        for (const Case& c : cases)
        {
            // The path is both input and output, so each case works on its own copy.
            VQStd::string path = c.m_path.c_str();
            EXPECT_EQ(UpdateFilePathToCorrectCase(Root(), path, c.m_wholePath), c.m_found) << c.m_path;
            EXPECT_EQ(path.c_str(), c.m_result) << c.m_path;
        }
    }
    // Names that differ only in letter case can stand side by side in one folder: a path that
    // names one of them exactly already has the spelling on disk and must keep it, whatever
    // order the folder lists them in.
    TEST_F(AssetUtilsTest, APathSpelledAsOnDiskKeepsItsSpellingBesideOtherCases)
    {
        // Three file names that differ only in case within one folder, and a second folder that
        // differs only in case from the first. The test needs a file system that tells them apart;
        // otherwise the writes would land in the same file.
        const std::vector<std::string> spellings{ "Models/arm.xml", "Models/Arm.xml", "Models/ARM.xml", "models/arm.xml" };
        for (const std::string& spelling : spellings)
        {
            m_temp.Write(spelling, spelling);
        }
        // Both modes must keep an exact spelling: one looks up each part of the path, the other
        // only the file name.
        for (const bool wholePath : { true, false })
        {
            for (const std::string& spelling : spellings)
            {
                VQStd::string path = spelling.c_str();
                EXPECT_TRUE(UpdateFilePathToCorrectCase(Root(), path, wholePath)) << spelling;
                EXPECT_EQ(path.c_str(), spelling) << "whole path " << wholePath;
            }
        }
    }
} // namespace

namespace
{
    // A folder the fixed-length search path cannot name is no folder that was searched: the
    // spelling of a file one level up is no spelling of the file asked for.
    TEST_F(AssetUtilsTest, APathBeyondTheLongestSearchFolderIsNotFound)
    {
        // The bait: it matches the requested file name apart from case, but lies one level too
        // high. A search folder cut back to "aa" would find it and wrongly report success.
        m_temp.Write("aa/Target.txt", "");
        const std::string tooLong(1100, 'x');
        // With the whole path checked the middle part is missing on disk; without, it is not searched
        // and the search folder cannot take it.
        const std::string asked = "aa/" + tooLong + "/target.txt";
        for (const bool wholePath : { false, true })
        {
            VQStd::string path = asked.c_str();
            EXPECT_FALSE(UpdateFilePathToCorrectCase(Root(), path, wholePath)) << wholePath;
            // The failed search must also leave the path untouched, with no part of it corrected.
            EXPECT_EQ(path.c_str(), asked) << wholePath;
        }
    }
} // namespace
