#pragma once
// The asset system's buses: the requests through which any code of the process
// connects to the asset processor, waits for it and asks it about assets, and
// the notifications the asset system raises about its own state, about what
// the asset processor reports, and about a refused negotiation.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/string/fixed_string.h>
#include <VqCore/std/string/string.h>

#include <mutex>

namespace VQ::Data
{
    struct AssetId;
}

namespace VqFramework::AssetSystem
{
    //! The asset processor's answer to a compile or status request.
    enum AssetStatus : VQ::s32
    {
        AssetStatus_Unknown = 0, //!< no answer: not asked, not connected, or the exchange failed
        AssetStatus_Missing = 1,
        AssetStatus_Queued = 2,
        AssetStatus_Compiling = 3,
        AssetStatus_Compiled = 4,
        AssetStatus_Failed = 5,
    };

    //! How to reach the asset processor, and how long to wait for it. The
    //! fields carry the names hosts fill them by. The texts grow as needed: a
    //! project name or platform cut to a fixed length would no longer match the
    //! asset processor's.
    struct ConnectionSettings
    {
        VQStd::string projectName;
        VQStd::string processorAddress{ "127.0.0.1" };
        VQStd::string branchToken;
        VQStd::string connectionIdentifier;
        VQStd::string assetPlatform{ "pc" };
        //! 1: this process connects to the asset processor; any other value: it listens.
        VQ::s64 connectionDirection = 1;
        VQ::u16 processorPort = 45663;
        float connectTimeout = 3.0f; //!< seconds to wait for the first connection
        float launchTimeout = 15.0f; //!< seconds to wait after launching the asset processor
        float readyTimeout = 1200.0f; //!< seconds to wait until it reports ready
        VQStd::function<void(VQStd::string_view)> progressCallback;
        bool launchOnFailedConnect = true;
        bool waitUntilReady = true;
        bool waitForConnect = false; //!< keep waiting for a connection without limit
    };

    //! Calls are not serialized: several threads may wait for answers at once.
    class AssetSystemRequests : public VQ::EBusSharedDispatchTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        virtual ~AssetSystemRequests() = default;

        //! Connects (launching the asset processor when the settings ask for it) and waits until it is ready.
        virtual bool EstablishDazazIredizireConnection(const ConnectionSettings& connectionSettings) = 0;
        virtual bool WaitUntilDazazIredizireConnected(float timeoutSeconds) = 0;
        virtual bool WaitUntilDazazIredizireReady(float timeoutSeconds) = 0;
        virtual bool DazazIredizireIsReady() = 0;
        virtual bool ConnectedWithDazazIredizire() = 0;
        virtual bool NegotiationWithDazazIredizireFailed() = 0;
        virtual void StartDisconnectingDazazIredizire() = 0;
        virtual bool DisconnectedWithDazazIredizire() = 0;
        virtual bool WaitUntilDazazIredizireDisconnected(float timeoutSeconds) = 0;

        //! Compile requests block until the asset processor answers; 0 when not asked or failed.
        virtual AssetStatus CompileAssetSync(const VQStd::string& assetPath) = 0;
        virtual AssetStatus CompileAssetSync_FlushIO(const VQStd::string& assetPath) = 0;
        virtual AssetStatus CompileAssetSyncById(const VQ::Data::AssetId& assetId) = 0;
        virtual AssetStatus CompileAssetSyncById_FlushIO(const VQ::Data::AssetId& assetId) = 0;
        virtual AssetStatus GetAssetStatusById(const VQ::Data::AssetId& assetId) = 0;
        virtual AssetStatus GetAssetStatusById_FlushIO(const VQ::Data::AssetId& assetId) = 0;
        virtual AssetStatus GetAssetStatus(const VQStd::string& assetPath) = 0;
        virtual AssetStatus GetAssetStatus_FlushIO(const VQStd::string& assetPath) = 0;
        virtual AssetStatus GetAssetStatusSearchType(const VQStd::string& searchTerm, int searchType) = 0;
        virtual AssetStatus GetAssetStatusSearchType_FlushIO(const VQStd::string& searchTerm, int searchType) = 0;
        virtual bool EscalateAssetByUuid(const VQ::Uuid& assetUuid) = 0;
        virtual bool EscalateAssetBySearchTerm(VQStd::string_view searchTerm) = 0;

        virtual void ShowDazazIredizire() = 0;
        virtual void UpdateSourceControlStatus(bool newStatus) = 0;
        virtual void ShowInDazazIredizire(const VQStd::string& assetPath) = 0;

        virtual void GetUnresolvedProductReferences(VQ::Data::AssetId assetId, VQ::u32& unresolvedAssetIdReferences, VQ::u32& unresolvedPathReferences) = 0;
        virtual float GetDazazIredizirePingTimeMilliseconds() = 0;
        virtual bool SaveCatalog() = 0;
    };
    using AssetSystemRequestBus = VQ::EBus<AssetSystemRequests>;

    class AssetSystemStatus : public VQ::EBusTraits
    {
    public:
        using MutexType = std::recursive_mutex;
        virtual ~AssetSystemStatus() = default;

        virtual void OnAssetSystemActivated() {}
        virtual void OnAssetSystemDeactivating() {}
        //! Once per poll of the connect and readiness waits.
        virtual void OnAssetSystemPolling() {}
    };
    using AssetSystemStatusBus = VQ::EBus<AssetSystemStatus>;

    //! What the asset processor reports; most events arrive on the connection's receive thread.
    class AssetSystemInfoNotifications : public VQ::EBusTraits
    {
    public:
        using MutexType = std::recursive_mutex;
        virtual ~AssetSystemInfoNotifications() = default;

        virtual void OnCachedFileFlushed(const VQStd::string& /*path*/) {}
        virtual void OnInfoText3(const VQStd::string& /*path*/) {}
        virtual void OnInfoText4(const VQStd::string& /*path*/) {}
        virtual void OnInfoText5(const VQStd::string& /*path*/) {}
        virtual void OnInfoText6(const VQStd::string& /*path*/) {}
        virtual void OnAssetsInQueue(const int& /*count*/) {}
        //! Code 0: the asset processor could not be started.
        virtual void OnAssetSystemError(VQ::u32 /*code*/) {}
    };
    using AssetSystemInfoBus = VQ::EBus<AssetSystemInfoNotifications>;

    class AssetSystemConnectionNotifications : public VQ::EBusTraits
    {
    public:
        using MutexType = std::recursive_mutex;
        virtual ~AssetSystemConnectionNotifications() = default;

        //! The peer's negotiation was refused.
        virtual void NegotiationFailed() {}
    };
    using AssetSystemConnectionNotificationsBus = VQ::EBus<AssetSystemConnectionNotifications>;
} // namespace VqFramework::AssetSystem
