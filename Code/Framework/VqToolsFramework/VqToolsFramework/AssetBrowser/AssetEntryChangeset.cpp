/*
 * Turns database rows and change notices into a queue of tree changes, then applies that queue to
 * the entry tree. Notices of additions just record ids; Update later reads the rows for those ids,
 * or the whole database after PopulateEntries, and queues records. Notices of removals queue their
 * record at once. Synchronize takes the queue and applies it to the root. The queue, the pending
 * ids and the removed ids are shared between these paths and guarded by m_lock.
 */
#include <VqToolsFramework/AssetBrowser/AssetEntryChangeset.h>

#include <VqToolsFramework/AssetBrowser/Entries/RootAssetBrowserEntry.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseConnection.h>

#include <algorithm>

namespace VqToolsFramework::AssetBrowser
{
    using namespace AssetDatabase;

    namespace
    {
        constexpr const char* RootScanFolderDisplayName = "root";
        // Records applied per tick outside a full read, so a burst of changes spreads over several ticks.
        constexpr size_t IncrementalChangesPerTick = 2;
    } // namespace

    AssetEntryChangeset::AssetEntryChangeset(
        std::shared_ptr<AssetDatabaseConnection> databaseConnection, std::shared_ptr<RootAssetBrowserEntry> rootEntry)
        : m_assetDatabase(std::move(databaseConnection))
        , m_entryTreeRoot(std::move(rootEntry))
    {
    }

    AssetEntryChangeset::~AssetEntryChangeset() = default;

    void AssetEntryChangeset::PopulateEntries()
    {
        // Just raises the flag; the reading is done by the next Update, on the thread that calls
        // it.
        m_fullReadRequested.exchange(true);
    }

    void AssetEntryChangeset::Update()
    {
        if (m_fullReadRequested)
        {
            // Held for the whole read, so Synchronize cannot see m_fullReadDone before all the
            // records are queued. The request flag is lowered before reading, so a request made
            // during the read leads to another one.
            std::lock_guard lock(m_lock);
            m_fullReadRequested.exchange(false);
            m_fullReadDone = true;
            QueryEntireDatabase();
            // Ids recorded before the lock was taken are covered by the full read, so reading them
            // one by one would be wasted work.
            m_pendingFileIds.clear();
            m_pendingSourceGuids.clear();
            m_pendingProductIds.clear();
            return;
        }
        QueryChangeset();
    }

    // The caller holds m_lock, which is why records are pushed straight onto m_changes and not
    // through Append, which takes the lock itself.
    void AssetEntryChangeset::QueryEntireDatabase()
    {
        m_assetDatabase->QueryScanFolderByDisplayName(RootScanFolderDisplayName,
            [this](ScanFolderDatabaseEntry& scanFolder)
            {
                // Kept for Synchronize, which hands it to the root entry before applying the
                // records.
                m_rootScanFolderPath = scanFolder.m_scanFolder;
                return true;
            });

        // The nested queries queue each parent ahead of its children. A folder holding one file
        // whose source has two products gives folder, file, source, product, product, so applying
        // them in order finds each parent in place.
        m_assetDatabase->QueryScanFoldersTable(
            [this](ScanFolderDatabaseEntry& scanFolder)
            {
                if (scanFolder.m_isRoot != 0)
                {
                    // A root scan folder gets no record, and neither do the files below it.
                    return true;
                }
                m_changes.push_back(std::make_shared<AddScanFolderChange>(scanFolder));
                return m_assetDatabase->QueryFilesByScanFolderID(scanFolder.m_scanFolderID,
                    [this, &scanFolder](FileDatabaseEntry& file)
                    {
                        m_changes.push_back(std::make_shared<AddFileChange>(file));
                        return m_assetDatabase->QuerySourceBySourceNameScanFolderID(file.m_fileName.c_str(), scanFolder.m_scanFolderID,
                            [this, &file](SourceDatabaseEntry& source)
                            {
                                m_changes.push_back(std::make_shared<AddSourceChange>(SourceWithFileID(file.m_fileID, source)));
                                return m_assetDatabase->QueryProductBySourceID(source.m_sourceID,
                                    [this, &source](ProductDatabaseEntry& product)
                                    {
                                        m_changes.push_back(std::make_shared<AddProductChange>(ProductWithUuid(source.m_sourceGuid, product)));
                                        return true;
                                    });
                            });
                    });
            });
    }

    void AssetEntryChangeset::Append(std::shared_ptr<AssetEntryChange> change)
    {
        std::lock_guard lock(m_lock);
        m_changes.push_back(std::move(change));
    }

    void AssetEntryChangeset::AppendFile(const FileDatabaseEntry& file)
    {
        std::lock_guard lock(m_lock);
        // The row was read without the lock, so it may be older than a removal recorded meanwhile.
        // Queued behind that removal, it would bring the file back. The test and the push share
        // one lock so that no removal can slip in between.
        if (m_removedFileIds.count(file.m_fileID) == 0)
        {
            m_changes.push_back(std::make_shared<AddFileChange>(file));
        }
    }

    void AssetEntryChangeset::AppendProduct(const VQ::Data::AssetId& assetId, const ProductDatabaseEntry& product)
    {
        std::lock_guard lock(m_lock);
        // The same guard as for files, keyed by the whole asset id.
        if (m_removedProductIds.count(assetId) == 0)
        {
            m_changes.push_back(std::make_shared<AddProductChange>(ProductWithUuid(assetId.m_guid, product)));
        }
    }

    void AssetEntryChangeset::QueryChangeset()
    {
        VQStd::unordered_set<VQ::s64> fileIds;
        VQStd::unordered_set<VQ::Uuid> sourceGuids;
        VQStd::unordered_set<VQ::Data::AssetId> productIds;
        {
            std::lock_guard lock(m_lock);
            // Swapping with empty sets takes the ids in one step; the queries then run without the
            // lock, and notices arriving meanwhile wait for the next pass.
            fileIds.swap(m_pendingFileIds);
            sourceGuids.swap(m_pendingSourceGuids);
            productIds.swap(m_pendingProductIds);
            // Removals recorded from now on are the ones this read may have outrun.
            m_removedFileIds.clear();
            m_removedProductIds.clear();
        }

        for (const VQ::s64 fileId : fileIds)
        {
            m_assetDatabase->QueryFileByFileID(fileId,
                [this](FileDatabaseEntry& file)
                {
                    // The scan folder is looked up just to leave out files that belong to a root
                    // one.
                    return m_assetDatabase->QueryScanFolderByScanFolderID(file.m_scanFolderPK,
                        [this, &file](ScanFolderDatabaseEntry& scanFolder)
                        {
                            if (scanFolder.m_isRoot == 0)
                            {
                                AppendFile(file);
                            }
                            return true;
                        });
                });
        }

        // These records enter the queue ahead of those of their sources, read below. A product
        // applied before its source is in the tree answers false and is tried again later.
        for (const VQ::Data::AssetId& assetId : productIds)
        {
            // The product's source is read again too, so that it is in the tree before the product.
            sourceGuids.insert(assetId.m_guid);
            m_assetDatabase->QueryProductBySourceGuidSubID(assetId.m_guid, assetId.m_subId,
                [this, &assetId](ProductDatabaseEntry& product)
                {
                    AppendProduct(assetId, product);
                    return true;
                });
        }

        // Being a set, it holds each guid once: three changed products of one source cause a
        // single read of that source.
        for (const VQ::Uuid& sourceGuid : sourceGuids)
        {
            m_assetDatabase->QuerySourceBySourceGuid(sourceGuid,
                [this, &sourceGuid](SourceDatabaseEntry& source)
                {
                    // The source record needs the file's id, so a source without a file row queues
                    // nothing.
                    return m_assetDatabase->QueryFileByFileNameScanFolderID(source.m_sourceName.c_str(), source.m_scanFolderPK,
                        [this, &sourceGuid, &source](FileDatabaseEntry& file)
                        {
                            return m_assetDatabase->QueryScanFolderByScanFolderID(file.m_scanFolderPK,
                                [this, &sourceGuid, &source, &file](ScanFolderDatabaseEntry& scanFolder)
                                {
                                    std::lock_guard lock(m_lock);
                                    if (scanFolder.m_isRoot != 0)
                                    {
                                        // A source in a root scan folder never gets a record here,
                                        // so its products queued above would wait for a parent
                                        // that does not come. The null sub id drops them all.
                                        RemoveQueuedProducts(sourceGuid, nullptr);
                                    }
                                    else
                                    {
                                        m_changes.push_back(std::make_shared<AddSourceChange>(SourceWithFileID(file.m_fileID, source)));
                                    }
                                    return true;
                                });
                        });
                });
        }
    }

    // The caller holds m_lock. With products 1 and 2 of a source queued, a pointer to 1 drops just
    // the first and null drops both. Other kinds of change fail the cast and stay, in their order.
    void AssetEntryChangeset::RemoveQueuedProducts(const VQ::Uuid& sourceUuid, const VQ::u32* subId)
    {
        m_changes.erase(std::remove_if(m_changes.begin(), m_changes.end(),
                            [&sourceUuid, subId](const std::shared_ptr<AssetEntryChange>& change)
                            {
                                const auto* product = VQ::RttiCast<AddProductChange>(change.get());
                                return product && product->m_product.first == sourceUuid &&
                                    (!subId || product->m_product.second.m_subID == *subId);
                            }),
            m_changes.end());
    }

    void AssetEntryChangeset::Synchronize()
    {
        // The records are taken out and applied with the lock released: applying announces entries to the
        // model and its views, and a listener may record a change here (and so take the lock) meanwhile.
        VQStd::vector<std::shared_ptr<AssetEntryChange>> changes;
        bool fullReadDone = false;
        VQStd::string rootScanFolderPath;
        {
            std::lock_guard lock(m_lock);
            changes.swap(m_changes);
            // Taken under the same lock as the queue, so the flag belongs to exactly this batch.
            fullReadDone = m_fullReadDone;
            m_fullReadDone = false;
            rootScanFolderPath = m_rootScanFolderPath;
        }
        size_t limit = IncrementalChangesPerTick;
        // After a full read the root gets its path first, and then the whole batch is applied at
        // once instead of the usual few records.
        if (fullReadDone)
        {
            m_entryTreeRoot->SetInitialUpdate(true);
            m_entryTreeRoot->Update(rootScanFolderPath.c_str());
            limit = changes.size();
        }

        VQStd::vector<std::shared_ptr<AssetEntryChange>> deferred;
        VQStd::vector<std::shared_ptr<AssetEntryChange>> failed;
        size_t index = 0;
        for (std::shared_ptr<AssetEntryChange>& change : changes)
        {
            if (index++ >= limit)
            {
                deferred.push_back(std::move(change));
            }
            else if (!change->ApplyToTree(m_entryTreeRoot))
            {
                failed.push_back(std::move(change));
            }
        }
        // Failed records go behind the deferred ones, so they cannot block the front of the queue
        // and a parent further back gets its turn. With five records 0 to 4 and a limit of 2, if 1
        // fails, the queue becomes 2, 3, 4, 1.
        deferred.insert(deferred.end(), std::make_move_iterator(failed.begin()), std::make_move_iterator(failed.end()));
        {
            // What was recorded while applying is newer than all that was taken: it goes behind.
            std::lock_guard lock(m_lock);
            deferred.insert(deferred.end(), std::make_move_iterator(m_changes.begin()), std::make_move_iterator(m_changes.end()));
            m_changes = std::move(deferred);
        }

        // Lowered after the batch has been applied, so the root is in its initial update for all
        // of it.
        if (m_entryTreeRoot->IsInitialUpdate())
        {
            m_entryTreeRoot->SetInitialUpdate(false);
        }
    }

    void AssetEntryChangeset::AddFile(const VQ::s64& fileId)
    {
        std::lock_guard lock(m_lock);
        // Repeated notices for one file before the next Update merge into a single read.
        m_pendingFileIds.insert(fileId);
    }

    void AssetEntryChangeset::RemoveFile(const VQ::s64& fileId)
    {
        std::lock_guard lock(m_lock);
        // Lets AppendFile drop a row that a running QueryChangeset has already read. The removal
        // itself needs no database row, so it is queued directly.
        m_removedFileIds.insert(fileId);
        m_changes.push_back(std::make_shared<RemoveFileChange>(fileId));
    }

    void AssetEntryChangeset::AddSource(const VQ::Uuid& sourceUuid)
    {
        std::lock_guard lock(m_lock);
        m_pendingSourceGuids.insert(sourceUuid);
    }

    void AssetEntryChangeset::RemoveSource(const VQ::Uuid& sourceUuid)
    {
        Append(std::make_shared<RemoveSourceChange>(sourceUuid));
    }

    void AssetEntryChangeset::AddProduct(const VQ::Data::AssetId& assetId)
    {
        std::lock_guard lock(m_lock);
        m_pendingProductIds.insert(assetId);
    }

    void AssetEntryChangeset::RemoveProduct(const VQ::Data::AssetId& assetId)
    {
        std::lock_guard lock(m_lock);
        // An addition may be at any of three stages: still pending, being read, or already queued.
        // The id is taken out of the pending set, marked as removed for AppendProduct, and its
        // queued additions are dropped. The removal record then deals with an entry already in the
        // tree. A later AddProduct still works, because the next QueryChangeset clears the mark
        // before reading.
        m_pendingProductIds.erase(assetId);
        m_removedProductIds.insert(assetId);
        RemoveQueuedProducts(assetId.m_guid, &assetId.m_subId);
        m_changes.push_back(std::make_shared<RemoveProductChange>(assetId));
    }
} // namespace VqToolsFramework::AssetBrowser
