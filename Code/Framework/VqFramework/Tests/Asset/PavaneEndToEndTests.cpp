// The asset system against the real stand-in asset processor: started on a
// free port by the test, and started by the asset system itself the way the
// batch tool does it.

#include <VqFramework/Asset/AssetSystemComponent.h>
#include <VqFramework/Asset/AssetSystemComponentHelper.h>
#include <VqFramework/Network/MessageFrame.h>
#include <VqFramework/Process/ProcessLauncher.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/FreePort.h>
#include <Tests/Support/ListeningPort.h>
#include <Tests/Support/MessageContext.h>
#include <Tests/Support/ScopedSettingsRegistry.h>
#include <Tests/Support/WaitFor.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace
{
    using namespace VqFramework::AssetSystem;
    namespace fs = std::filesystem;

    class PavaneProject : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_root = fs::temp_directory_path() / ("pavane_" + std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
            fs::remove_all(m_root);
            m_project = m_root / "Robots";
            fs::create_directories(m_project / "Assets" / "Importer");
            Write(m_project / "Assets/Importer/good.usda", "#usda 1.0\n(\n    defaultPrim = \"Robot\"\n)\n\ndef Xform \"Robot\"\n{\n}\n");
            Write(m_project / "Assets/Importer/bad.usda", "#usda 1.0\ndef Xform \"Robot\"\n{\n");
            Write(m_project / "Assets/Importer/notes.txt", "#usda 1.0\n");
            Write(m_root / "outside.usda", "#usda 1.0\n");
            fs::create_symlink(m_root / "outside.usda", m_project / "Assets/Importer/link.usda");

            m_component.Init();
            m_component.Activate();
        }

        void TearDown() override
        {
            m_component.Deactivate();
            fs::remove_all(m_root);
        }

        static void Write(const fs::path& path, const char* text) { std::ofstream(path) << text; }

        ConnectionSettings Settings() const
        {
            ConnectionSettings settings;
            settings.projectName = "Robots";
            settings.branchToken = "0x12345678";
            settings.connectionIdentifier = "Importer";
            return settings;
        }

        VqFrameworkTest::MessageContext m_context;
        VqTest::RecordingTrace m_trace;
        VqFrameworkTest::ScopedSettingsRegistry m_registry;
        AssetSystemComponent m_component;
        fs::path m_root;
        fs::path m_project;
    };

    TEST_F(PavaneProject, CompilesStagesInsideItsProjectOnly)
    {
        const VQ::u16 port = VqFrameworkTest::FreeLoopbackPort();
        int pavane = -1;
        const std::string projectArgument = "--project-path=" + m_project.string();
        const std::string portArgument = "--port=" + std::to_string(port);
        ASSERT_TRUE(StartDazazIredizireProcess({ VQ_PAVANE_PATH, "--start-hidden", projectArgument.c_str(), portArgument.c_str() }, true, &pavane));

        ConnectionSettings settings = Settings();
        settings.processorPort = port;
        settings.launchOnFailedConnect = false;
        settings.connectTimeout = 30.0f; // the program may take a moment to listen on a loaded machine
        ASSERT_TRUE(m_component.EstablishDazazIredizireConnection(settings));

        struct Case
        {
            std::string m_path;
            AssetStatus m_status;
        };
        const Case cases[] = {
            { "Assets/Importer/good.usda", AssetStatus_Compiled },
            { "Assets/Importer/../Importer/good.usda", AssetStatus_Compiled },
            { "Assets/Importer/bad.usda", AssetStatus_Failed }, // does not parse
            { "Assets/Importer/missing.usda", AssetStatus_Failed },
            { "Assets/Importer/notes.txt", AssetStatus_Failed }, // not a stage
            { "../outside.usda", AssetStatus_Failed }, // climbs out of the project
            { "Assets/Importer/link.usda", AssetStatus_Failed }, // links out of the project
            { (m_project / "Assets/Importer/good.usda").string(), AssetStatus_Failed }, // absolute
            { "", AssetStatus_Failed },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_path);
            AssetStatus status = AssetStatus_Unknown;
            AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string(c.m_path.c_str()));
            EXPECT_EQ(status, c.m_status);
        }

        // The asset processor ends when its peer leaves.
        m_component.Deactivate();
        VQ::u32 exitCode = 99;
        EXPECT_TRUE(VqFrameworkTest::WaitFor([&]() { return VqFramework::ProcessLauncher::IsChildProcessDone(pavane, &exitCode); }));
        EXPECT_EQ(exitCode, 0u);
        m_component.Activate();
    }

    TEST_F(PavaneProject, HostileStreamEndsTheProcessor)
    {
        // A header announcing more than any message needs, and a negotiation that does not parse.
        const VQ::u32 hugeSize = 0x7FFFFFF0u;
        const std::string garbage = "not an object stream";
        struct Case
        {
            VQ::u32 m_type;
            VQ::u32 m_size;
            std::string m_payload;
        };
        const Case cases[] = {
            { 0x63146187u, hugeSize, "" },
            { 0x141EBC28u, static_cast<VQ::u32>(garbage.size()), garbage },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_size);
            const VQ::u16 port = VqFrameworkTest::FreeLoopbackPort();
            int pavane = -1;
            const std::string projectArgument = "--project-path=" + m_project.string();
            const std::string portArgument = "--port=" + std::to_string(port);
            ASSERT_TRUE(StartDazazIredizireProcess({ VQ_PAVANE_PATH, projectArgument.c_str(), portArgument.c_str() }, true, &pavane));

            VQ::VqSock::Startup();
            int sock = -1;
            VQ::VqSock::VqSocketAddress address;
            address.SetAddress(0x7F000001u, port);
            // A fresh socket per attempt until the program listens.
            ASSERT_TRUE(VqFrameworkTest::WaitFor(
                [&]()
                {
                    sock = VQ::VqSock::Socket();
                    if (VQ::VqSock::Connect(sock, address) == 0)
                    {
                        return true;
                    }
                    VQ::VqSock::CloseSocket(sock);
                    return false;
                }));
            VQ::u8 header[VqFramework::MessageFrame::HeaderSize];
            VqFramework::MessageFrame::WriteHeader({ c.m_type, c.m_size, VqFramework::MessageFrame::NegotiationSerial }, header);
            VQ::VqSock::Send(sock, reinterpret_cast<const char*>(header), sizeof(header), 0);
            if (!c.m_payload.empty())
            {
                VQ::VqSock::Send(sock, c.m_payload.data(), static_cast<VQ::s32>(c.m_payload.size()), 0);
            }
            VQ::u32 exitCode = 0;
            EXPECT_TRUE(VqFrameworkTest::WaitFor([&]() { return VqFramework::ProcessLauncher::IsChildProcessDone(pavane, &exitCode); }));
            EXPECT_EQ(exitCode, 1u);
            VQ::VqSock::CloseSocket(sock);
            VQ::VqSock::Cleanup();
        }
    }

    // Run by its own serial test entry: it uses the asset processor's fixed port 45663.
    TEST_F(PavaneProject, DISABLED_LaunchesTheProcessorWhenNobodyAnswers)
    {
        if (VqFrameworkTest::PortIsListenedOn(45663))
        {
            // The port is the machine's, not the test's: someone else's asset processor there leaves nothing to launch.
            GTEST_SKIP() << "another process listens on the asset processor's port 45663";
        }
        m_registry->Set("/ZENO/Runtime/FilePaths/SourceProjectPath", m_project.c_str());
        ConnectionSettings settings = Settings();
        settings.launchTimeout = 60.0f;
        std::vector<std::string> progress;
        settings.progressCallback = [&progress](VQStd::string_view text) { progress.emplace_back(text); };
        ASSERT_TRUE(m_component.EstablishDazazIredizireConnection(settings));
        ASSERT_GE(progress.size(), 3u);
        EXPECT_EQ(progress[1].rfind("用时 ", 0), 0u); // the time the launch took

        AssetStatus status = AssetStatus_Unknown;
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string("Assets/Importer/good.usda"));
        EXPECT_EQ(status, AssetStatus_Compiled);
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string("Assets/Importer/bad.usda"));
        EXPECT_EQ(status, AssetStatus_Failed);
    }
} // namespace
