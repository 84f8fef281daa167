#pragma once
// A project of stages for the stand-in asset processor, and the asset system
// connected to the program started on a free loopback port, for the tests
// that run against the real process.

#include <VqFramework/Asset/AssetSystemComponent.h>
#include <VqFramework/Asset/AssetSystemComponentHelper.h>
#include <VqFramework/Asset/DazazIredizireMessages.h>
#include <VqFramework/Process/ProcessLauncher.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/FreePort.h>
#include <Tests/Support/MessageContext.h>
#include <Tests/Support/ScopedSettingsRegistry.h>
#include <Tests/Support/WaitFor.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include <unistd.h>

namespace PavaneTest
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
            m_cache = m_root / "Cache"; // outside the project, as a cache may be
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
            // The program ends when its peer leaves, closing its files in the folder that goes next.
            if (m_pavane > 0)
            {
                EXPECT_TRUE(VqFrameworkTest::WaitFor([this]() { return VqFramework::ProcessLauncher::IsChildProcessDone(m_pavane, nullptr); }));
            }
            // One the asset system launched itself may still be closing them: the removal is tried until it goes through.
            EXPECT_TRUE(VqFrameworkTest::WaitFor(
                [this]()
                {
                    std::error_code error;
                    fs::remove_all(m_root, error);
                    return !error;
                }));
        }

        static void Write(const fs::path& path, const char* text) { std::ofstream(path) << text; }
        static std::string Read(const fs::path& path)
        {
            std::ifstream file(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }

        //! Starts the program on a free port with its cache beside the project, and connects to it.
        void ConnectToPavane(const char* assetPlatform = "pc")
        {
            const VQ::u16 port = VqFrameworkTest::FreeLoopbackPort();
            m_port = port;
            const std::string projectArgument = "--project-path=" + m_project.string();
            const std::string cacheArgument = "--project-cache-path=" + m_cache.string();
            const std::string portArgument = "--port=" + std::to_string(port);
            ASSERT_TRUE(StartDazazIredizireProcess(
                { VQ_PAVANE_PATH, "--start-hidden", projectArgument.c_str(), cacheArgument.c_str(), portArgument.c_str() }, true, &m_pavane));
            ConnectionSettings settings = Settings();
            settings.processorPort = port;
            settings.assetPlatform = assetPlatform;
            settings.launchOnFailedConnect = false;
            settings.connectTimeout = 30.0f; // the program may take a moment to listen on a loaded machine
            ASSERT_TRUE(m_component.EstablishDazazIredizireConnection(settings));
        }

        //! The processor's answer to a request; the test fails when none comes.
        template<class Response>
        static Response Ask(const BaseDazazIredizireMessage& request)
        {
            Response response;
            EXPECT_TRUE(SendRequest(request, response)) << "no answer to " << request.RTTI_GetTypeName();
            return response;
        }

        void Compile(const char* path)
        {
            AssetStatus status = AssetStatus_Unknown;
            AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string(path));
            EXPECT_EQ(status, AssetStatus_Compiled) << path;
        }

        static VQ::Data::AssetId ProductId(const char* productPath) { return VQ::Data::AssetId(VQ::Uuid::CreateName(productPath), 0); }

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
        fs::path m_cache;
        int m_pavane = -1;
        //! The port the program listens on once ConnectToPavane started it.
        VQ::u16 m_port = 0;
    };
} // namespace PavaneTest
