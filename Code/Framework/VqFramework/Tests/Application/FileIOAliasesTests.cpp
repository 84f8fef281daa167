/*
 * Fills a settings registry from JSON, hands it with a local file IO to SetFileIOAliases, and
 * checks which folder each alias under test ends up naming. The JSON goes in before the call,
 * since the aliases are derived from what the registry holds at that moment. Real temporary
 * folders stand behind most paths, because the call also creates the user, cache and log folders
 * and a lock file on disk. Where a folder is refused, a trace recorder made before the call
 * collects the errors.
 */
#include <VqFramework/Application/FileIOAliases.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>

#include <VqCore/Settings/SettingsRegistryImpl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // An alias that is not set comes back as null, which a std::string must not be built from;
    // "(none)" stands for it, so a missing alias can be compared like a folder.
    std::string AliasOf(const VQ::IO::LocalFileIO& fileIO, const char* alias)
    {
        const char* folder = fileIO.GetAlias(alias);
        return folder ? folder : "(none)";
    }

    // Returns void because ASSERT_TRUE needs that. A fatal failure leaves only this helper, and
    // the JSON is printed to show which merge was refused.
    void Merge(VQ::SettingsRegistryImpl& registry, const std::string& json)
    {
        ASSERT_TRUE(registry.MergeSettings(json, VQ::SettingsRegistryInterface::Format::JsonMergePatch)) << json;
    }

    TEST(FileIOAliases, OnlyTheEngineRootGivesTheFallbackFolders)
    {
        VqTest::SettingsTempFolder temp;
        VQ::SettingsRegistryImpl registry;
        // The raw string is closed around the path and opened again after it, so the temporary
        // folder is spliced in between the JSON quotes.
        Merge(registry, R"({ "ZENO": { "Runtime": { "FilePaths": { "EngineRootFolder": ")" + temp.Path() + R"(" } } } })");
        VQ::IO::LocalFileIO fileIO;
        VqFramework::SetFileIOAliases(fileIO, registry);
        EXPECT_EQ(AliasOf(fileIO, "@engroot@"), temp.Path());
        // Without a project path the project root takes the engine root, and the user, cache and
        // log folders are then derived below it.
        EXPECT_EQ(AliasOf(fileIO, "@projectroot@"), temp.Path());
        EXPECT_EQ(AliasOf(fileIO, "@user@"), temp.Path("user"));
        EXPECT_EQ(AliasOf(fileIO, "@usercache@"), temp.Path("user/Cache"));
        EXPECT_EQ(AliasOf(fileIO, "@log@"), temp.Path("user/log"));
        // The products folder has no fallback: without a cache root in the settings the alias
        // stays unset.
        EXPECT_EQ(AliasOf(fileIO, "@products@"), "(none)");
        EXPECT_TRUE(std::filesystem::is_directory(temp.Path("user/log")));
        EXPECT_TRUE(std::filesystem::exists(temp.Path("user/Cache/lockfile.txt")));
    }

    TEST(FileIOAliases, ProjectPathsDeprecatedAndConfiguredAliases)
    {
        VqTest::SettingsTempFolder temp;
        // With a plain file of that name, no folder can be made at user/Cache, which forces the
        // choice of the next cache name, user/Cache1.
        temp.Write("user/Cache", "a file where the cache folder would go");
        temp.Write("extra/readme.txt", "");
        VQ::SettingsRegistryImpl registry;
        Merge(registry, R"({ "ZENO": {
            "Runtime": { "FilePaths": { "EngineRootFolder": "/engine", "SourceProjectPath": ")" + temp.Path("project") + R"(",
                "CacheRootFolder": ")" + temp.Path("project/Cache/linux") + R"(", "SourceProjectUserPath": ")" + temp.Path("user") + R"(",
                "BinaryFolder": "/engine/bin" } },
            "VqCore": { "FileIO": { "DeprecatedAliases": [ { "OldAlias": "@devroot@", "NewAlias": "@engroot@" }, { "OldAlias": "@half@" },
                { "OldAlias": "@assets@", "NewAlias": "@products@" } ] } },
            "Filesystem": { "Aliases": { "@extra@": ")" + temp.Path("extra") + R"(", "@missing@": ")" + temp.Path("none") + R"(", "@number@": 5 } } } })");
        VQ::IO::LocalFileIO fileIO;
        VqFramework::SetFileIOAliases(fileIO, registry);
        EXPECT_EQ(AliasOf(fileIO, "@projectroot@"), temp.Path("project"));
        // The test never creates /engine/bin, so this runtime path is taken as configured, unlike
        // "@missing@" below, whose folder has to exist.
        EXPECT_EQ(AliasOf(fileIO, "@exefolder@"), "/engine/bin");
        EXPECT_EQ(AliasOf(fileIO, "@products@"), temp.Path("project/Cache/linux"));
        EXPECT_EQ(AliasOf(fileIO, "@usercache@"), temp.Path("user/Cache1")) << "Cache is taken by a file";
        // A deprecated alias gets the folder of its new alias: "@devroot@" follows "@engroot@" to
        // /engine. The entry for "@half@" names no new alias and is passed over without stopping
        // the entry after it.
        EXPECT_EQ(AliasOf(fileIO, "@devroot@"), "/engine");
        EXPECT_EQ(AliasOf(fileIO, "@assets@"), temp.Path("project/Cache/linux"));
        EXPECT_EQ(AliasOf(fileIO, "@half@"), "(none)");
        EXPECT_EQ(AliasOf(fileIO, "@extra@"), temp.Path("extra"));
        EXPECT_EQ(AliasOf(fileIO, "@missing@"), "(none)");
        // The configured value is the number 5, not a string, so no alias comes of it.
        EXPECT_EQ(AliasOf(fileIO, "@number@"), "(none)");
    }

    // A folder longer than a path holds is refused, with an error, instead of being cut or
    // emptied (an empty folder is the working directory); the others are still set.
    TEST(FileIOAliases, AFolderLongerThanAPathHoldsSetsNoAlias)
    {
        VqTest::SettingsTempFolder temp;
        // 1101 characters with the slash, well past the lengths near 1024 where the next test
        // finds the limit.
        const std::string tooLong = "/" + std::string(1100, 'g');
        VqTest::RecordingTrace trace;
        VQ::SettingsRegistryImpl registry;
        Merge(registry, R"({ "ZENO": {
            "Gems": { "Short": {}, "Long": {} },
            "Runtime": { "FilePaths": { "EngineRootFolder": ")" + temp.Path() + R"(", "SourceProjectPath": ")" + tooLong + R"(",
                "BinaryFolder": ")" + tooLong + R"(" },
                "Manifest": { "Gems": { "Short": { "Path": ")" + temp.Path("gem") + R"(" }, "Long": { "Path": ")" + tooLong + R"(" } } } } } })");
        VQ::IO::LocalFileIO fileIO;
        VqFramework::SetFileIOAliases(fileIO, registry);
        EXPECT_EQ(AliasOf(fileIO, "@gemroot:Short@"), temp.Path("gem"));
        EXPECT_EQ(AliasOf(fileIO, "@gemroot:Long@"), "(none)");
        // The over-long project path does not clear the alias; it keeps the engine root it falls
        // back to.
        EXPECT_EQ(AliasOf(fileIO, "@projectroot@"), temp.Path()) << "the engine root stays";
        EXPECT_EQ(AliasOf(fileIO, "@exefolder@"), "(none)");
        const std::vector<std::string> errors = trace.Errors();
        // One error each for the project path, the binary folder and the long gem. This has to be
        // fatal, since back() on an empty vector is undefined. The long gem comes last, so the gem
        // aliases are handled after the two runtime paths.
        ASSERT_EQ(errors.size(), 3u) << ::testing::PrintToString(errors);
        EXPECT_NE(errors.back().find("@gemroot:Long@"), std::string::npos) << errors.back();
    }

    // A folder made by joining a name to another is refused like an over-long one when the join is longer
    // than a path holds: cut, "@user@" would name ".../us", a folder the aliases would then create.
    TEST(FileIOAliases, AFolderJoinedPastWhatAPathHoldsSetsNoAlias)
    {
        VqTest::SettingsTempFolder temp;
        // The lengths put the joins on both sides of the limit. 1021 plus "/user" is 1026 and is
        // refused. 1019 plus "/Cache" is 1025 and is refused, while 1019 plus "/log" is 1023 and
        // still fits.
        const std::string engineRoot = temp.PathOfLength(1021);
        const std::string userPath = temp.PathOfLength(1019);
        ASSERT_EQ(engineRoot.size(), 1021u);
        struct Case
        {
            const char* m_name;
            std::string m_filePaths;
            std::string m_user;
            std::string m_userCache;
            std::string m_log;
            // The aliases an error must name, in the order the errors are raised.
            std::vector<std::string> m_refused;
            // The folder a join cut at 1024 characters would name: 1021 plus "/us", or 1019 plus
            // "/Cach". It must not appear on disk.
            std::string m_cut;
        };
        // In the first case the cache and the log have no user folder to be joined to, so they
        // stay unset without errors of their own, and only "@user@" is reported.
        const Case cases[] = {
            { "the default user folder", R"("EngineRootFolder": ")" + engineRoot + R"(")", "(none)", "(none)", "(none)", { "@user@" },
                engineRoot + "/us" },
            { "the user cache", R"("EngineRootFolder": ")" + temp.Path() + R"(", "SourceProjectUserPath": ")" + userPath + R"(")", userPath,
                "(none)", userPath + "/log", { "@usercache@" }, userPath + "/Cach" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            VqTest::RecordingTrace trace;
            VQ::SettingsRegistryImpl registry;
            Merge(registry, R"({ "ZENO": { "Runtime": { "FilePaths": { )" + c.m_filePaths + " } } } }");
            VQ::IO::LocalFileIO fileIO;
            VqFramework::SetFileIOAliases(fileIO, registry);
            EXPECT_EQ(AliasOf(fileIO, "@user@"), c.m_user);
            EXPECT_EQ(AliasOf(fileIO, "@usercache@"), c.m_userCache);
            EXPECT_EQ(AliasOf(fileIO, "@log@"), c.m_log);
            EXPECT_FALSE(std::filesystem::exists(c.m_cut)) << "a cut folder was made";
            // The message after << is evaluated only when the check fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
            const std::vector<std::string> errors = trace.Errors();
            ASSERT_EQ(errors.size(), c.m_refused.size()) << ::testing::PrintToString(errors);
            for (std::size_t index = 0; index < errors.size(); ++index)
            {
                EXPECT_NE(errors[index].find("The folder of " + c.m_refused[index] + " is "), std::string::npos) << errors[index];
            }
        }
    }

    // A pipe where the lock file would go opens for writing only once someone reads it, which no one does: the
    // start-up would wait for good. It is no place for a lock file, and the next cache folder is tried.
    TEST(FileIOAliases, APipeInPlaceOfTheLockFileIsPassedOverNotWaitedOn)
    {
        VqTest::SettingsTempFolder temp;
        // mkfifo does not create parent folders, so the cache folder has to exist first.
        std::filesystem::create_directories(temp.Path("user/Cache"));
        const std::string pipe = temp.Path("user/Cache/lockfile.txt");
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        VQ::SettingsRegistryImpl registry;
        Merge(registry, R"({ "ZENO": { "Runtime": { "FilePaths": { "EngineRootFolder": ")" + temp.Path() + R"(" } } } })");
        VQ::IO::LocalFileIO fileIO;
        // Run on a second thread so that a blocked open shows up as a timeout here instead of
        // hanging the whole test run.
        std::future<void> set = std::async(std::launch::async, [&] { VqFramework::SetFileIOAliases(fileIO, registry); });
        if (set.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        {
            ADD_FAILURE() << "the aliases wait on the pipe";
            // Opening the read end with O_NONBLOCK returns at once and releases a writer blocked
            // in open. Without it the wait below, and the destructor of the future, would block
            // for good. The read end stays open until the call has finished.
            const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
            set.wait();
            close(reader);
        }
        // Rethrows here whatever the call threw on its thread.
        set.get();
        EXPECT_EQ(AliasOf(fileIO, "@usercache@"), temp.Path("user/Cache1"));
    }
} // namespace
