#pragma once
// Turns notices about the asset processor's database into changes of the
// asset browser's entry tree, across three threads:
// - any thread records the ids of files, sources and products that changed;
// - the asset browser's worker thread (Update) reads the matching rows and
//   queues one change record per row, or reads the whole database in one pass
//   when a full read was requested;
// - the main thread (Synchronize, once per tick) applies the queued records
//   to the root entry: all of them after a full read, else at most two per
//   tick, so that bursts of changes spread over several ticks.
// A record whose parent entry is not in the tree yet stays queued and is
// tried again at the next tick.

#include <VqToolsFramework/AssetBrowser/AssetEntryChange.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace VqToolsFramework::AssetDatabase
{
    class AssetDatabaseConnection;
}

namespace VqToolsFramework::AssetBrowser
{
    class RootAssetBrowserEntry;

    class AssetEntryChangeset
    {
    public:
        AssetEntryChangeset(std::shared_ptr<AssetDatabase::AssetDatabaseConnection> databaseConnection,
            std::shared_ptr<RootAssetBrowserEntry> rootEntry);
        ~AssetEntryChangeset();

        //! Main thread: the next Update reads the whole database.
        void PopulateEntries();
        //! Worker thread: a full read when one was requested, else the pending ids.
        void Update();
        //! Main thread: applies queued records to the root entry.
        void Synchronize();

        //! Any thread.
        void AddFile(const VQ::s64& fileId);
        void RemoveFile(const VQ::s64& fileId);
        void AddSource(const VQ::Uuid& sourceUuid);
        void RemoveSource(const VQ::Uuid& sourceUuid);
        void AddProduct(const VQ::Data::AssetId& assetId);
        //! Also drops the product's pending read and its queued additions.
        void RemoveProduct(const VQ::Data::AssetId& assetId);

    private:
        //! Runs with m_lock held.
        void QueryEntireDatabase();
        void QueryChangeset();
        void Append(std::shared_ptr<AssetEntryChange> change);
        //! Appends unless the file (or product) was removed while its row was being read.
        void AppendFile(const AssetDatabase::FileDatabaseEntry& file);
        void AppendProduct(const VQ::Data::AssetId& assetId, const AssetDatabase::ProductDatabaseEntry& product);
        //! With m_lock held: removes the queued additions of the source's products, or of one product when a sub id is given.
        void RemoveQueuedProducts(const VQ::Uuid& sourceUuid, const VQ::u32* subId);

        std::shared_ptr<AssetDatabase::AssetDatabaseConnection> m_assetDatabase;
        std::shared_ptr<RootAssetBrowserEntry> m_entryTreeRoot;
        std::mutex m_lock;
        std::atomic_bool m_fullReadRequested{ false };
        bool m_fullReadDone = false;
        VQStd::vector<std::shared_ptr<AssetEntryChange>> m_changes;
        VQStd::unordered_set<VQ::s64> m_pendingFileIds;
        VQStd::unordered_set<VQ::Uuid> m_pendingSourceGuids;
        VQStd::unordered_set<VQ::Data::AssetId> m_pendingProductIds;
        //! Removed since the current incremental read took its ids: a row it read before the removal must not follow it.
        VQStd::unordered_set<VQ::s64> m_removedFileIds;
        VQStd::unordered_set<VQ::Data::AssetId> m_removedProductIds;
        VQStd::string m_rootScanFolderPath;
    };
} // namespace VqToolsFramework::AssetBrowser
