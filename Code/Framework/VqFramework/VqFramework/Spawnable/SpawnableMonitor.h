#pragma once
// Watches the asset events of one spawnable and turns them into overridable
// hooks: loaded, unloaded, reloaded, or an issue. It keeps whether it is
// connected and whether the spawnable is loaded; event sequences that should
// not happen (a second load, a reload or unload of something never loaded) are
// asserted and then handled as if they had been in order. Load errors and
// cancellations never leave the loaded flag set.
//
// Called on the thread that dispatches asset events (the main thread); the
// flags are not synchronised.

#include <VqFramework/Spawnable/Spawnable.h>

#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/std/string/string.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

namespace VqFramework
{
    class SpawnableMonitor : public VQ::Data::AssetBus::MultiHandler
    {
    public:
        enum class IssueType
        {
            LoadFailed = 0,
            LoadCanceled = 1,
            ReloadFailed = 2,
        };

        SpawnableMonitor() = default;
        //! Connects to the id at once.
        explicit SpawnableMonitor(const VQ::Data::AssetId& spawnableAssetId);
        ~SpawnableMonitor() override;

        //! False, ignoring the id, when already connected.
        bool Connect(const VQ::Data::AssetId& spawnableAssetId);
        //! Clears both flags; returns whether it was connected.
        bool Disconnect();
        bool IsConnected() const { return m_isConnected; }
        bool IsLoaded() const { return m_isLoaded; }

    protected:
        virtual void OnSpawnableLoaded() {}
        virtual void OnSpawnableUnloaded() {}
        //! Unloaded, then loaded.
        virtual void OnSpawnableReloaded(VQ::Data::Asset<Spawnable>&& replacementAsset);
        //! A failed load is an error; a cancellation or failed reload is printed at info level.
        virtual void OnSpawnableIssue(IssueType issueType, VQStd::string_view message);

        void OnAssetReady(VQ::Data::Asset<VQ::Data::AssetData> asset) override;
        void OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset) override;
        void OnAssetReloadError(VQ::Data::Asset<VQ::Data::AssetData> asset) override;
        void OnAssetUnloaded(const VQ::Data::AssetId assetId, const VQ::Data::AssetType assetType) override;
        void OnAssetError(VQ::Data::Asset<VQ::Data::AssetData> asset) override;
        void OnAssetCanceled(const VQ::Data::AssetId assetId) override;

    private:
        //! Clears the loaded flag, telling the hooks if it was set.
        void UnloadIfLoaded();

        bool m_isConnected = false;
        bool m_isLoaded = false;
        //! Set while an event runs a hook: a hook may let go of the monitor, and the event then ends there.
        bool* m_destroyedWhileCalling = nullptr;
    };
} // namespace VqFramework
