#include <VqFramework/Asset/AssetSystemComponentHelper.h>

#include <VqCore/Math/Crc.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/ScopedSettingsRegistry.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{
    using namespace VqFramework::AssetSystem;
    constexpr const char* s_projectKey = "/ZENO/Runtime/Manifest/Project/project_name";

    TEST(ConnectionSettingsFromRegistry, AddressMustBeDottedIpv4)
    {
        struct Case
        {
            const char* m_address;
            bool m_valid;
        };
        const Case cases[] = { { "10.0.0.1", true }, { "localhost", false }, { "10.0.0", false }, { "1.2.3.4.5", false }, { "1.2.3", false } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_address);
            VqTest::RecordingTrace trace;
            VqFrameworkTest::ScopedSettingsRegistry registry;
            registry->Set(s_projectKey, "Robots");
            registry->Set("/Vantor/VqCore/Bootstrap/remote_ip", c.m_address);
            ConnectionSettings settings;
            EXPECT_EQ(ReadConnectionSettingsFromSettingsRegistry(settings), c.m_valid);
            EXPECT_STREQ(settings.processorAddress.c_str(), c.m_address); // stored as read, valid or not
            EXPECT_EQ(trace.Errors().size(), c.m_valid ? 0u : 1u);
        }
    }

    // The project name must match the asset processor's, and the platform names the products:
    // neither is cut, however long.
    TEST(ConnectionSettingsFromRegistry, LongNamesAreKeptWhole)
    {
        VqTest::RecordingTrace trace;
        VqFrameworkTest::ScopedSettingsRegistry registry;
        const std::string project = "Robots_" + std::string(93, 'r');
        const std::string platform = "platform_" + std::string(31, 'p');
        registry->Set(s_projectKey, project.c_str());
        registry->Set("/Vantor/VqCore/Bootstrap/assets", platform.c_str());
        ConnectionSettings settings;
        EXPECT_TRUE(ReadConnectionSettingsFromSettingsRegistry(settings));
        EXPECT_EQ(std::string(settings.projectName.c_str()), project);
        EXPECT_EQ(std::string(settings.assetPlatform.c_str()), platform);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }

    TEST(ConnectionSettingsFromRegistry, MissingKeysGiveTheDefaultsOnceReported)
    {
        VqTest::RecordingTrace trace;
        VQ::Debug::ITrace::Instance().SetTraceLogLevel(5);
        VqFrameworkTest::ScopedSettingsRegistry registry;
        registry->Set(s_projectKey, "Robots");
        registry->Set("/ZENO/Runtime/FilePaths/EngineRootFolder", "/opt/Engine/");
        // The operating-system form wins even when empty.
        registry->Set("/Vantor/VqCore/Bootstrap/linux_assets", "");
        registry->Set("/Vantor/VqCore/Bootstrap/assets", "android");
        registry->Set("/Vantor/VqCore/Bootstrap/linux_connect_to_remote", VQ::s64(0));
        registry->Set("/Vantor/VqCore/Bootstrap/launch_ap_timeout", VQ::s64(7));

        ConnectionSettings settings;
        settings.connectTimeout = 1.5f;
        EXPECT_TRUE(ReadConnectionSettingsFromSettingsRegistry(settings));
        EXPECT_STREQ(settings.processorAddress.c_str(), "127.0.0.1");
        EXPECT_EQ(settings.processorPort, 45643);
        EXPECT_STREQ(settings.assetPlatform.c_str(), "linux");
        EXPECT_STREQ(settings.projectName.c_str(), "Robots");
        EXPECT_EQ(settings.connectionDirection, 0);
        EXPECT_FLOAT_EQ(settings.launchTimeout, 7.0f);
        EXPECT_FLOAT_EQ(settings.connectTimeout, 1.5f); // missing: unchanged
        char token[16];
        std::snprintf(token, sizeof(token), "0x%08X", static_cast<unsigned>(VQ::Crc32(std::string_view("_opt_engine"))));
        EXPECT_STREQ(settings.branchToken.c_str(), token);

        // Only this test meets an empty platform key, so its line is printed here once.
        const std::vector<std::string> expected = { "AssetSystemComponent: Asset platform read from bootstrap is empty, setting linux\n" };
        std::vector<std::string> platformLines;
        for (const std::string& line : trace.Printfs())
        {
            if (line.find("Asset platform") != std::string::npos)
            {
                platformLines.push_back(line);
            }
        }
        EXPECT_EQ(platformLines, expected);
        const std::size_t printed = trace.Printfs().size();
        ConnectionSettings again;
        ReadConnectionSettingsFromSettingsRegistry(again);
        EXPECT_EQ(trace.Printfs().size(), printed); // each message once per process
        VQ::Debug::ITrace::Instance().SetTraceLogLevel(3);
    }

    TEST(ConnectionSettingsFromRegistry, NoProjectNameIsAFailure)
    {
        VqTest::RecordingTrace trace;
        VqFrameworkTest::ScopedSettingsRegistry registry;
        ConnectionSettings settings;
        EXPECT_FALSE(ReadConnectionSettingsFromSettingsRegistry(settings));
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "AssetSystemComponent: Failed to read project name from registry" }));
    }

    TEST(LaunchCommandLine, ProgramAndOnlyTheKnownPaths)
    {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
            ("launch_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        VqFrameworkTest::ScopedSettingsRegistry registry;
        registry->Set("/ZENO/Runtime/FilePaths/SourceProjectPath", "/work/Robots");

        EXPECT_TRUE(BuildDazazIredizireCommandLine(folder.c_str()).empty()); // no program anywhere

        std::ofstream(folder / "Pavane") << "#!/bin/sh\n";
        const VQStd::vector<VQStd::string> commandLine = BuildDazazIredizireCommandLine(folder.c_str());
        ASSERT_EQ(commandLine.size(), 3u);
        EXPECT_EQ(commandLine[0], (folder / "Pavane").string().c_str());
        EXPECT_EQ(commandLine[1], "--start-hidden");
        EXPECT_EQ(commandLine[2], "--project-path=/work/Robots"); // no engine, cache or user path given
        std::filesystem::remove_all(folder);
    }

    TEST(LaunchCommandLine, MissingProgramFailsToLaunch)
    {
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(StartDazazIredizireProcess({}, true));
        EXPECT_FALSE(StartDazazIredizireProcess({ "/nonexistent/folder/Pavane", "--start-hidden" }, false));
    }
} // namespace
