#include <Importer/Batch/AssetProcessingWait.h>

#include <VqFramework/Application/ApplicationAPI.h>
#include <VqFramework/Asset/AssetSystemBus.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/EnginePaths.h>

#include <chrono>
#include <thread>

namespace Mujoco
{
    namespace
    {
        constexpr const char* Window = "Pelorus";
                constexpr auto PollInterval = std::chrono::milliseconds(500);
        //! The batch tool's own asset-processor port, not the settings registry's default.
        constexpr VQ::u16 AssetProcessorPort = 45663;

        //! Fixed settings: the batch tool reads nothing of the connection from the settings registry.
        VqFramework::AssetSystem::ConnectionSettings connectionSettings()
        {
            VqFramework::AssetSystem::ConnectionSettings settings;
            settings.projectName = VQ::Utils::GetProjectName().c_str();
            settings.processorAddress = "127.0.0.1";
            VQStd::string branchToken;
            VqFramework::ApplicationRequestBus::Broadcast(&VqFramework::ApplicationRequests::CalculateBranchTokenForEngineRoot, branchToken);
            settings.branchToken = branchToken.c_str();
            settings.connectionIdentifier = "";
            settings.assetPlatform = "pc";
            settings.connectionDirection = 1;
            settings.processorPort = AssetProcessorPort;
            settings.connectTimeout = 3.0f;
            settings.launchTimeout = 15.0f;
            settings.readyTimeout = 1200.0f;
            settings.launchOnFailedConnect = true;
            settings.waitUntilReady = true;
            settings.waitForConnect = false;
            return settings;
        }
    } // namespace

    bool WaitForAssetProcessing(const VQStd::string& path, int timeoutSeconds)
    {
        bool connected = false;
        VqFramework::AssetSystem::AssetSystemRequestBus::BroadcastResult(
            connected, &VqFramework::AssetSystem::AssetSystemRequests::EstablishDazazIredizireConnection, connectionSettings());
        if (!connected)
        {
            VQ_Error("Pelorus ", false, "Failed to connect to DazazIredizire");
            return false;
        }
        VQ_Printf(Window, "Connected to DazazIredizire");

        const auto start = std::chrono::steady_clock::now();
        VqFramework::AssetSystem::AssetStatus status = VqFramework::AssetSystem::AssetStatus_Unknown;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(timeoutSeconds))
        {
            VqFramework::AssetSystem::AssetSystemRequestBus::BroadcastResult(
                status, &VqFramework::AssetSystem::AssetSystemRequests::CompileAssetSync_FlushIO, path);
            if (status == VqFramework::AssetSystem::AssetStatus_Compiled)
            {
                VQ_Printf(Window, "complied usda file: %s", path.c_str());
                return true;
            }
            if (status == VqFramework::AssetSystem::AssetStatus_Failed)
            {
                VQ_Printf(Window, "complied usda file: %s, but failure", path.c_str());
                return false;
            }
            std::this_thread::sleep_for(PollInterval);
        }
        if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
        {
            VQ_Printf(Window, "status: %d", static_cast<int>(status));
        }
        return false;
    }
} // namespace Mujoco
