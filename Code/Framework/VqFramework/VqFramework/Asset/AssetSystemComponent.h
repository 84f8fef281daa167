#pragma once
// The process's single point of contact with the asset processor: a system
// component that owns the one connection, publishes it as the process-wide
// socket connection, and serves the asset-system requests through which code
// connects (launching the asset processor when nobody answers), waits until
// the asset processor is ready, and asks it to compile or report assets.

#include <VqFramework/Asset/AssetSystemBus.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/std/containers.h>

#include <atomic>

namespace VQ
{
    class SerializeContext;
}

namespace VqFramework
{
    class SocketConnection;
}

namespace VqFramework::AssetSystem
{
    class AssetSystemComponent
        : public VQ::Component
        , private AssetSystemRequestBus::Handler
        , private VQ::SystemTickBus::Handler
    {
    public:
        VQ_COMPONENT(AssetSystemComponent, "{42C58BBF-0C15-4DF9-9351-4639B36F122A}", VQ::Component);

        static void Reflect(VQ::ReflectContext* context);
        //! Provides the connection service (0xf0cd75cd) and allows no second one.
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);

        AssetSystemComponent();
        ~AssetSystemComponent() override;

        void Init() override;
        void Activate() override;
        void Deactivate() override;

        //! Runs the legacy file events the catalog queued, on the system tick's thread.
        void OnSystemTick() override;

        // The connection operations beside the bus.
        void EnableSocketConnection();
        void DisableSocketConnection();
        bool SetDazazIredizireIP(VQStd::string_view ip);
        bool SetDazazIredizirePort(VQ::u16 port);
        void SetDazazIredizireBranchToken(VQStd::string_view branchToken);
        void SetDazazIredizireProjectName(VQStd::string_view projectName);
        void SetDazazIredizirePlatform(VQStd::string_view platform);
        void SetDazazIredizireIdentifier(VQStd::string_view identifier);
        bool ConfigureSocketConnection();
        bool StartConnectToDazazIredizire();
        bool StartConnectFromDazazIredizire();
        bool ConnectToDazazIredizire(const ConnectionSettings& connectionSettings);
        bool ConnectFromDazazIredizire(const ConnectionSettings& connectionSettings);

        // AssetSystemRequests
        bool EstablishDazazIredizireConnection(const ConnectionSettings& connectionSettings) override;
        bool WaitUntilDazazIredizireConnected(float timeoutSeconds) override;
        bool WaitUntilDazazIredizireReady(float timeoutSeconds) override;
        bool DazazIredizireIsReady() override;
        bool ConnectedWithDazazIredizire() override;
        bool NegotiationWithDazazIredizireFailed() override;
        void StartDisconnectingDazazIredizire() override;
        bool DisconnectedWithDazazIredizire() override;
        bool WaitUntilDazazIredizireDisconnected(float timeoutSeconds) override;
        AssetStatus CompileAssetSync(const VQStd::string& assetPath) override;
        AssetStatus CompileAssetSync_FlushIO(const VQStd::string& assetPath) override;
        AssetStatus CompileAssetSyncById(const VQ::Data::AssetId& assetId) override;
        AssetStatus CompileAssetSyncById_FlushIO(const VQ::Data::AssetId& assetId) override;
        AssetStatus GetAssetStatusById(const VQ::Data::AssetId& assetId) override;
        AssetStatus GetAssetStatusById_FlushIO(const VQ::Data::AssetId& assetId) override;
        AssetStatus GetAssetStatus(const VQStd::string& assetPath) override;
        AssetStatus GetAssetStatus_FlushIO(const VQStd::string& assetPath) override;
        AssetStatus GetAssetStatusSearchType(const VQStd::string& searchTerm, int searchType) override;
        AssetStatus GetAssetStatusSearchType_FlushIO(const VQStd::string& searchTerm, int searchType) override;
        bool EscalateAssetByUuid(const VQ::Uuid& assetUuid) override;
        bool EscalateAssetBySearchTerm(VQStd::string_view searchTerm) override;
        void ShowDazazIredizire() override;
        void UpdateSourceControlStatus(bool newStatus) override;
        void ShowInDazazIredizire(const VQStd::string& assetPath) override;
        void GetUnresolvedProductReferences(VQ::Data::AssetId assetId, VQ::u32& unresolvedAssetIdReferences, VQ::u32& unresolvedPathReferences) override;
        float GetDazazIredizirePingTimeMilliseconds() override;
        bool SaveCatalog() override;

    private:
        //! The owned connection seen as its implementation; null (after the
        //! assertion) when Init has not run.
        class DazazIredizireConnection* OwnedConnection();
        //! The owned connection when it may start connecting: not connected and configured.
        class DazazIredizireConnection* ConnectionReadyToStart(const char* connectedWarning, const char* notConfiguredWarning);
        //! The one exchange behind the ten compile and status operations.
        AssetStatus SendAssetStatusRequest(const class RequestAssetStatus& request, bool isCompileRequest);
        void StoreNegotiationSettings(const ConnectionSettings& connectionSettings);
        //! Waits for the connection; with endWhenRefused a refused attempt ends the wait at
        //! once, so that a caller can launch the processor instead of waiting for nobody.
        bool WaitForConnection(float timeoutSeconds, bool endWhenRefused);

        VQStd::unique_ptr<SocketConnection> m_socketConnection;
        VQ::u32 m_assetNotificationHandle = 0;
        VQ::u32 m_bulkNotificationHandle = 0;
        VQ::SerializeContext* m_serializeContext = nullptr;
        VQStd::string m_branchToken;
        VQStd::string m_projectName;
        VQStd::string m_assetPlatform;
        VQStd::string m_identifier;
        VQStd::string m_dazazIredizireIP;
        VQ::u16 m_dazazIredizirePort = 45643;
        bool m_configured = false;
        bool m_allowSyncRequests = true;
        //! Read by a caller's thread that waits for the processor while another thread may deactivate.
        std::atomic<bool> m_active{ false };
    };
} // namespace VqFramework::AssetSystem
