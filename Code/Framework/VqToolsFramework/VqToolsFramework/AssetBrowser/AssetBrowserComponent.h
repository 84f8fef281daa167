#pragma once
// The editor's owner of the asset browser's data: the asset database
// connection, the entry tree's root, the Qt model over it and the changeset
// that keeps the tree in step with the asset processor's database.
//
// Threads: notices (catalog, asset system, file infos) arrive on any thread
// and are only recorded in the changeset; one worker thread, woken at most
// once per 100 ms gathering pause, reads the recorded rows from the database;
// the main thread applies the results to the tree at every system tick. The
// tree, the model and the entry cache belong to the main thread. Only editor
// hosts create this component.

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/AssetDatabaseLocationNotificationBus.h>
#include <VqToolsFramework/AssetSystem/AssetSystemNotificationBus.h>

#include <VqFramework/Asset/AssetCatalogBus.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/std/parallel/thread.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace VqToolsFramework::AssetDatabase
{
    class AssetDatabaseConnection;
}

namespace VqToolsFramework::AssetBrowser
{
    class AssetEntryChangeset;
    class RootAssetBrowserEntry;

    class AssetBrowserComponent
        : public VQ::Component
        , public AssetBrowserComponentRequestBus::Handler
        , public AssetDatabaseLocationNotificationBus::Handler
        , public VqFramework::AssetCatalogEventBus::Handler
        , public VQ::SystemTickBus::Handler
        , public AssetSystem::AssetSystemNotificationBus::Handler
        , public AssetBrowserInteractionNotificationBus::Handler
        , public AssetBrowserFileCreationNotificationBus::Handler
    {
    public:
        VQ_COMPONENT(AssetBrowserComponent, "{4BC5F93F-2F9E-412E-B00A-396C68CFB5FB}", VQ::Component);

        AssetBrowserComponent();
        ~AssetBrowserComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);

        void Activate() override;
        void Deactivate() override;

        // AssetDatabaseLocationNotificationBus: opens the database and starts the first full rebuild.
        void OnDatabaseInitialized() override;

        // AssetBrowserComponentRequestBus
        AssetBrowserModel* GetAssetBrowserModel() override { return m_model.get(); }
        bool AreEntriesReady() override { return m_readyAnnounced; }
        //! Runs the asset picker modally; its choice is left in the selection.
        void PickAssets(AssetSelectionModel& selection, QWidget* parent) override;
        VqQtComponents::StyledBusyLabel* GetStyledBusyLabel() override { return m_busyLabel.get(); }

        // AssetCatalogEventBus
        void OnCatalogAssetAdded(const VQ::Data::AssetId& assetId) override;
        void OnCatalogAssetChanged(const VQ::Data::AssetId& assetId) override;
        void OnCatalogAssetRemoved(const VQ::Data::AssetId& assetId, const VQ::Data::AssetInfo& assetInfo) override;

        // SystemTickBus: applies the recorded changes, announces readiness once and ends a rebuild's reset.
        void OnSystemTick() override;

        // AssetSystemNotificationBus
        void SourceFileChanged(VQStd::string relativePath, VQStd::string scanFolder, VQ::Uuid sourceUuid) override;

        // AssetBrowserInteractionNotificationBus: the icon of a source file by its extension.
        SourceFileDetails GetSourceFileDetails(const char* fullSourceFileName) override;

        // AssetBrowserFileCreationNotificationBus
        void HandleAssetCreatedInEditor(VQStd::string_view assetPath, const VQ::Crc32& creatorBusId, bool openForEditing) override;

        //! Record a file change; any thread.
        void AddFile(const VQ::s64& fileId);
        void RemoveFile(const VQ::s64& fileId);
        //! Reads a file-info message of the asset processor; any thread.
        void HandleFileInfoNotification(const void* buffer, VQ::u32 bufferSize);

    private:
        static bool EntryCachesExist();
        void UpdateAssets();
        void NotifyUpdateThread();
        void WakeWorker();
        void PopulateAssets();

        std::shared_ptr<AssetDatabase::AssetDatabaseConnection> m_assetDatabase;
        //! Whether the entry caches the entry tree's root makes are this browser's: they are, unless another
        //! browser's were there first. Set before the root is made.
        bool m_ownsEntryCaches = !EntryCachesExist();
        std::shared_ptr<RootAssetBrowserEntry> m_entryTreeRoot;

        struct BinarySemaphore
        {
            std::mutex m_mutex;
            std::condition_variable m_condition;
            bool m_signalled = false;
        };
        BinarySemaphore m_wakeSemaphore;
        VQStd::thread m_workerThread;

        std::atomic_bool m_databaseOpened{ false };
        bool m_readyAnnounced = false;
        std::atomic_bool m_inCoalescingPause{ false };
        std::atomic_bool m_stopRequested{ false };
        std::atomic_bool m_rebuildPending{ false };
        std::atomic_bool m_workerPassDone{ false };
        //! A rebuild asked for off the main thread (a file-info message); run at the next tick.
        std::atomic_bool m_rebuildRequested{ false };

        std::unique_ptr<AssetBrowserModel> m_model;
        std::shared_ptr<AssetEntryChangeset> m_entryChangeset;
        VQ::u32 m_fileInfoHandlerId = 0;
        //! The id alone cannot say so: the connection hands out 0 as a handler's id like any other.
        bool m_fileInfoHandlerAdded = false;
        //! The names of the thumbnail providers the activation registered, taken back by the deactivation.
        VQStd::vector<VQStd::string> m_thumbnailProviders;
        std::unique_ptr<VqQtComponents::StyledBusyLabel> m_busyLabel;
    };
} // namespace VqToolsFramework::AssetBrowser
