/*
 * Links the two streaming-install notification buses to functions bound by scripts. Each
 * constructor fills an event table indexed by the FN_ values; when a bus event arrives, the
 * matching override passes its arguments to Call under the same index. Scripts connect and
 * disconnect through type-erased arguments, which the chunk handler has to resolve to a string id
 * first, while the package handler ignores them. Create and Destroy are the pair given to the
 * behavior context at reflection.
 */
#include <VqFramework/StreamingInstall/StreamingInstallBehaviorHandlers.h>

#include <VqCore/Debug/Report.h>

#include <mutex>

namespace VqFramework::StreamingInstall
{
    StreamingInstallChunkNotificationBusBehaviorHandler::StreamingInstallChunkNotificationBusBehaviorHandler()
    {
        // FN_MAX stands last in the enum and so equals the number of events, 3 here; a new event
        // has to be added before it. The table is sized before the entries are set by index.
        m_events.resize(FN_MAX);
        // The template arguments repeat the signature of the override that later calls this index;
        // index, name and signature have to be changed together.
        SetEvent<void, const VQStd::string&>(FN_OnChunkDownloadComplete, "OnChunkDownloadComplete");
        SetEvent<void, const VQStd::string&, float>(FN_OnChunkProgressChanged, "OnChunkProgressChanged");
        SetEvent<void, const VQStd::string&, bool>(FN_OnQueryChunkInstalled, "OnQueryChunkInstalled");
    }

    // Disconnects while the object is still complete, so the bus holds no handler whose overrides
    // are already gone.
    StreamingInstallChunkNotificationBusBehaviorHandler::~StreamingInstallChunkNotificationBusBehaviorHandler() { BusDisconnect(); }

    void StreamingInstallChunkNotificationBusBehaviorHandler::OnChunkDownloadComplete(const VQStd::string& chunkId)
    {
        Call(FN_OnChunkDownloadComplete, chunkId);
    }

    void StreamingInstallChunkNotificationBusBehaviorHandler::OnChunkProgressChanged(const VQStd::string& chunkId, float progress)
    {
        Call(FN_OnChunkProgressChanged, chunkId, progress);
    }

    void StreamingInstallChunkNotificationBusBehaviorHandler::OnQueryChunkInstalled(const VQStd::string& chunkId, bool installed)
    {
        Call(FN_OnQueryChunkInstalled, chunkId, installed);
    }

    int StreamingInstallChunkNotificationBusBehaviorHandler::GetFunctionIndex(const char* functionName) const
    {
        return FindEventIndex(functionName);
    }

    bool StreamingInstallChunkNotificationBusBehaviorHandler::Connect(VQ::BehaviorArgument* id)
    {
        // An argument that does not resolve to a string makes no connection, and the false result
        // tells the caller so.
        if (const VQStd::string* chunkId = AddressAs<VQStd::string>(id))
        {
            BusConnect(*chunkId);
            return true;
        }
        return false;
    }

    void StreamingInstallChunkNotificationBusBehaviorHandler::Disconnect(VQ::BehaviorArgument* id)
    {
        // Keeps two cases apart that both leave chunkId null: no argument at all, which means
        // every connection, and an argument of another type.
        const VQStd::string* chunkId = id ? AddressAs<VQStd::string>(id) : nullptr;
        // An argument of the wrong type must not fall through to the branch that drops every
        // connection, so it leaves the handler as it is.
        if (id && !chunkId)
        {
            return;
        }
        // The test and the disconnection happen under the bus's lock, so no dispatch slips in between.
        auto* context = StreamingInstallChunkNotificationBus::GetContext(false);
        // The mutex is a member of the context, so a null context has to be ruled out before the
        // lock is taken.
        if (!context)
        {
            return;
        }
        // Held until the function returns, across whichever disconnection runs. Taking the type
        // from the context lets the guard follow a change of the bus's mutex type.
        std::lock_guard<decltype(context->m_mutex)> lock(context->m_mutex);
        if (chunkId)
        {
            BusDisconnect(*chunkId);
        }
        else
        {
            BusDisconnect();
        }
    }

    bool StreamingInstallChunkNotificationBusBehaviorHandler::IsConnected() { return BusIsConnected(); }

    bool StreamingInstallChunkNotificationBusBehaviorHandler::IsConnectedId(VQ::BehaviorArgument* id)
    {
        const VQStd::string* chunkId = AddressOrWarn<VQStd::string>(id);
        // An argument that gives no string answers false without asking the bus; the order of the
        // test also guards the dereference.
        return chunkId && BusIsConnectedId(*chunkId);
    }

    VQ::BehaviorEBusHandler* StreamingInstallChunkNotificationBusBehaviorHandler::Create()
    {
        return new StreamingInstallChunkNotificationBusBehaviorHandler();
    }

    // The handler's destructor overrides a virtual one, so deleting through the base pointer still
    // disconnects it from the bus.
    void StreamingInstallChunkNotificationBusBehaviorHandler::Destroy(VQ::BehaviorEBusHandler* handler) { delete handler; }

    StreamingInstallPackageNotificationBusBehaviorHandler::StreamingInstallPackageNotificationBusBehaviorHandler()
    {
        m_events.resize(FN_MAX);
        SetEvent<void, float>(FN_OnPackageProgressChanged, "OnPackageProgressChanged");
    }

    // Inside a destructor the virtual call resolves to this class's own Disconnect.
    StreamingInstallPackageNotificationBusBehaviorHandler::~StreamingInstallPackageNotificationBusBehaviorHandler() { Disconnect(); }

    void StreamingInstallPackageNotificationBusBehaviorHandler::OnPackageProgressChanged(float progress) { Call(FN_OnPackageProgressChanged, progress); }

    int StreamingInstallPackageNotificationBusBehaviorHandler::GetFunctionIndex(const char* functionName) const
    {
        return FindEventIndex(functionName);
    }

    bool StreamingInstallPackageNotificationBusBehaviorHandler::Connect(VQ::BehaviorArgument*)
    {
        // Connecting twice leaves one connection, and the second call also returns true. The
        // argument is not looked at.
        if (!BusIsConnected())
        {
            BusConnect();
        }
        return true;
    }

    void StreamingInstallPackageNotificationBusBehaviorHandler::Disconnect(VQ::BehaviorArgument*)
    {
        if (BusIsConnected())
        {
            BusDisconnect();
        }
    }

    bool StreamingInstallPackageNotificationBusBehaviorHandler::IsConnected() { return BusIsConnected(); }

    bool StreamingInstallPackageNotificationBusBehaviorHandler::IsConnectedId(VQ::BehaviorArgument*)
    {
        WarnConnectedWithoutId();
        return IsConnected();
    }

    VQ::BehaviorEBusHandler* StreamingInstallPackageNotificationBusBehaviorHandler::Create()
    {
        return new StreamingInstallPackageNotificationBusBehaviorHandler();
    }

    void StreamingInstallPackageNotificationBusBehaviorHandler::Destroy(VQ::BehaviorEBusHandler* handler) { delete handler; }
} // namespace VqFramework::StreamingInstall
