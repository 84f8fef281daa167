#include <Importer/Batch/AssetProcessingWait.h>
#include <Importer/Validation/SignalCleanup.h>

#include <VqFramework/Application/ApplicationAPI.h>
#include <VqFramework/Asset/AssetSystemBus.h>
#include <VqFramework/Asset/AssetSystemComponentHelper.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/EnginePaths.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Mujoco
{
    namespace
    {
        constexpr const char* Window = "Pelorus";
        constexpr auto PollInterval = std::chrono::milliseconds(500);
        //! How long a request begun just before the time-out may still take.
        constexpr auto UnansweredRequestGrace = std::chrono::seconds(2);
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

        //! A request blocks until the asset processor answers or the connection
        //! goes: one that never answers would hold the batch run for good. Past
        //! the deadline the connection is dropped, which releases the request
        //! without a status.
        class RequestDeadline
        {
        public:
            explicit RequestDeadline(std::chrono::steady_clock::time_point deadline)
                : m_thread([this, deadline]() { Run(deadline); })
            {
            }
            ~RequestDeadline()
            {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_done = true;
                }
                m_condition.notify_all();
                m_thread.join();
            }
            RequestDeadline(const RequestDeadline&) = delete;
            RequestDeadline& operator=(const RequestDeadline&) = delete;

        private:
            void Run(std::chrono::steady_clock::time_point deadline)
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                if (!m_condition.wait_until(lock, deadline, [this]() { return m_done; }))
                {
                    lock.unlock();
                    VqFramework::AssetSystem::AssetSystemRequestBus::Broadcast(
                        &VqFramework::AssetSystem::AssetSystemRequests::StartDisconnectingDazazIredizire);
                }
            }

            std::mutex m_mutex;
            std::condition_variable m_condition;
            bool m_done = false;
            std::thread m_thread;
        };

        std::chrono::steady_clock::duration Seconds(float seconds)
        {
            return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<float>(seconds));
        }

        //! How long a processor this run launched may take to leave after the run has disconnected.
        constexpr float ProcessorLeaveSeconds = 5.0f;
        constexpr float DisconnectSeconds = 5.0f;

        //! The processor a run launches is the run's child: when the wait is
        //! over, however it ended, the run leaves it and reaps it (it leaves
        //! with its peer), so that it neither runs on nor is left a zombie for
        //! somebody else to reap. A signal that ends the run kills and reaps it.
        class LaunchedProcessorEnds
        {
        public:
            LaunchedProcessorEnds() { mujoco::AddSignalCleanup(VqFramework::AssetSystem::KillLaunchedDazazIredizire); }
            ~LaunchedProcessorEnds()
            {
                using VqFramework::AssetSystem::AssetSystemRequestBus;
                using VqFramework::AssetSystem::AssetSystemRequests;
                bool connected = false;
                AssetSystemRequestBus::BroadcastResult(connected, &AssetSystemRequests::ConnectedWithDazazIredizire);
                AssetSystemRequestBus::Broadcast(&AssetSystemRequests::StartDisconnectingDazazIredizire);
                bool disconnected = false;
                if (connected)
                {
                    AssetSystemRequestBus::BroadcastResult(disconnected, &AssetSystemRequests::WaitUntilDazazIredizireDisconnected, DisconnectSeconds);
                }
                // One that never had this run as its peer waits for a peer still: there is nothing to wait for.
                VqFramework::AssetSystem::EndLaunchedDazazIredizire(disconnected ? ProcessorLeaveSeconds : 0.0f);
            }
            LaunchedProcessorEnds(const LaunchedProcessorEnds&) = delete;
            LaunchedProcessorEnds& operator=(const LaunchedProcessorEnds&) = delete;
        };
    } // namespace

    bool WaitForAssetProcessing(const VQStd::string& path, int timeoutSeconds)
    {
        const LaunchedProcessorEnds processorEnds;
        const VqFramework::AssetSystem::ConnectionSettings settings = connectionSettings();
        bool connected = false;
        {
            // The readiness check is a request too: the connection's own time-outs bound it.
            const RequestDeadline deadline(std::chrono::steady_clock::now() +
                Seconds(settings.connectTimeout + settings.launchTimeout + settings.readyTimeout) + UnansweredRequestGrace);
            VqFramework::AssetSystem::AssetSystemRequestBus::BroadcastResult(
                connected, &VqFramework::AssetSystem::AssetSystemRequests::EstablishDazazIredizireConnection, settings);
        }
        if (!connected)
        {
            VQ_Error("Pelorus ", false, "Failed to connect to DazazIredizire");
            return false;
        }
        VQ_Printf(Window, "Connected to DazazIredizire");

        const auto start = std::chrono::steady_clock::now();
        const RequestDeadline deadline(start + std::chrono::seconds(timeoutSeconds) + UnansweredRequestGrace);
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
