/*
 * Translates asset bus events into the virtual hooks while keeping the loaded flag in step. Ready
 * and unloaded events change the flag before calling their hook, so the hook already sees the new
 * state. Error and cancel events first undo a load, then report an issue. Because a hook may
 * destroy the monitor, methods that continue after one check a local watch before touching the
 * object again.
 */
#include <VqFramework/Spawnable/SpawnableMonitor.h>

#include <VqCore/Debug/Report.h>


namespace VqFramework
{
    // An event delivered during this constructor reaches this class's own empty hooks, because a
    // derived part does not exist yet. A derived class that must see such an event can
    // default-construct this base and call Connect later.
    SpawnableMonitor::SpawnableMonitor(const VQ::Data::AssetId& spawnableAssetId) { Connect(spawnableAssetId); }

    SpawnableMonitor::~SpawnableMonitor()
    {
        // Marked first, so that an event method still on the stack learns the object is gone and
        // returns without using its members.
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileCalling);
        Disconnect();
    }

    bool SpawnableMonitor::Connect(const VQ::Data::AssetId& spawnableAssetId)
    {
        if (m_isConnected)
        {
            return false;
        }
        BusConnect(spawnableAssetId);
        m_isConnected = true;
        return true;
    }

    bool SpawnableMonitor::Disconnect()
    {
        if (!m_isConnected)
        {
            return false;
        }
        BusDisconnect();
        m_isConnected = false;
        // Cleared without calling OnSpawnableUnloaded, so a derived class must do its own cleanup
        // when disconnecting while loaded. A flag left set would trip the assertion in
        // OnAssetReady after a later Connect.
        m_isLoaded = false;
        return true;
    }

    void SpawnableMonitor::OnSpawnableReloaded(VQ::Data::Asset<Spawnable>&&)
    {
        // The unload hook may destroy this monitor, and the second hook would then be a virtual
        // call on a dead object. The loaded flag is not touched between the two hooks.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
        OnSpawnableUnloaded();
        if (!watch.Destroyed())
        {
            OnSpawnableLoaded();
        }
    }

    void SpawnableMonitor::OnSpawnableIssue(IssueType issueType, VQStd::string_view message)
    {
        // The precision argument of %.*s must be an int, and it is needed because a string_view
        // may lack a terminator.
        const int length = static_cast<int>(message.size());
        if (issueType == IssueType::LoadFailed)
        {
            VQ_Error("Spawnables", false, "%.*s", length, message.data());
        }
        else if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
        {
            VQ_Printf("Spawnables", "%.*s", length, message.data());
        }
    }

    void SpawnableMonitor::UnloadIfLoaded()
    {
        if (m_isLoaded)
        {
            // Cleared before the hook, since the monitor may no longer exist when the hook
            // returns.
            m_isLoaded = false;
            OnSpawnableUnloaded();
        }
    }

    void SpawnableMonitor::OnAssetReady(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        VQ_Assert(!m_isLoaded, "Trying to load spawnable %s (%s) for a second time.", asset.GetHint().c_str(),
            asset.GetId().ToString().c_str());
        m_isLoaded = true;
        OnSpawnableLoaded();
    }

    void SpawnableMonitor::OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        VQ_Assert(m_isLoaded, "Trying to reload a spawnable %s (%s) that wasn't loaded.", asset.GetHint().c_str(),
            asset.GetId().ToString().c_str());
        OnSpawnableReloaded(VQ::Data::Asset<Spawnable>(asset));
    }

    void SpawnableMonitor::OnAssetUnloaded(const VQ::Data::AssetId assetId, const VQ::Data::AssetType)
    {
        VQ_Assert(m_isLoaded, "Trying to unload a spawnable %s that was never loaded.", assetId.ToString().c_str());
        m_isLoaded = false;
        OnSpawnableUnloaded();
    }

    void SpawnableMonitor::OnAssetError(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        // The watch is a local, so it can still be asked after the monitor is gone. If the
        // spawnable was loaded, the hooks see unloaded and then LoadFailed; if not, only
        // LoadFailed.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
        UnloadIfLoaded();
        if (watch.Destroyed())
        {
            return;
        }
        OnSpawnableIssue(IssueType::LoadFailed, VQStd::string::format("An error occurred during the loading of spawnable '%s' (%s).",
            asset.GetHint().c_str(), asset.GetId().ToString().c_str()));
    }

    void SpawnableMonitor::OnAssetCanceled(const VQ::Data::AssetId assetId)
    {
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
        UnloadIfLoaded();
        if (watch.Destroyed())
        {
            return;
        }
        // This event carries only the id, so the message has no asset hint.
        OnSpawnableIssue(IssueType::LoadCanceled, VQStd::string::format("The loading of spawnable '%s' was canceled.", assetId.ToString().c_str()));
    }

    void SpawnableMonitor::OnAssetReloadError(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
        // A failed reload ends the loaded state as well: IsLoaded stays false until another
        // OnAssetReady.
        UnloadIfLoaded();
        if (watch.Destroyed())
        {
            return;
        }
        OnSpawnableIssue(IssueType::ReloadFailed, VQStd::string::format("An error occurred while trying to reload spawnable '%s' (%s).",
            asset.GetHint().c_str(), asset.GetId().ToString().c_str()));
    }
} // namespace VqFramework
