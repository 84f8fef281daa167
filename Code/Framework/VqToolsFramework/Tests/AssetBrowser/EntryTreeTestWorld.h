/*
 * Builds an asset browser tree in memory from hand-made database records and writes down what the
 * tree announces as it changes. EntryTreeWorld fills a record and hands it to the root, which does
 * the linking. Records build on each other in order: scan folder, file, source, product, joined by
 * scan folder id, file id and source guid. A ModelRecorder hears only what happens while it lives,
 * so one made after the set-up logs just the later changes. The entry cache is a singleton that a
 * world destroys at its end, so two worlds must not live at once.
 */
#pragma once
// A root entry with its cache, a recorder of what the tree announces to the
// model, and short ways to add database records.

#include <VqToolsFramework/AssetBrowser/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModelBus.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntryUtils.h>
#include <VqToolsFramework/AssetBrowser/Entries/EntryCache.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesManager.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VqTest
{
    //! Records every announcement as "<operation> <entry name>".
    class ModelRecorder
        : public VqToolsFramework::AssetBrowser::AssetBrowserModelRequestBus::Handler
        , public VqToolsFramework::AssetBrowser::AssetBrowserModelNotificationBus::Handler
    {
    public:
        using Entry = VqToolsFramework::AssetBrowser::AssetBrowserEntry;
        ModelRecorder()
        {
            // Both bases have a BusConnect, so each call names its base.
            AssetBrowserModelRequestBus::Handler::BusConnect();
            AssetBrowserModelNotificationBus::Handler::BusConnect();
        }
        ~ModelRecorder() override
        {
            AssetBrowserModelRequestBus::Handler::BusDisconnect();
            AssetBrowserModelNotificationBus::Handler::BusDisconnect();
        }
        void BeginAddEntry(Entry* parent) override
        {
            // The number is the parent's child count before the child joins, which is the row an
            // appended child will take.
            Log("BeginAdd", parent, parent->GetChildCount());
            if (m_onBeginAdd)
            {
                // The hook is emptied before it runs, so an addition made by the hook itself does
                // not call it again.
                std::exchange(m_onBeginAdd, nullptr)(parent);
            }
        }
        void EndAddEntry(Entry* parent) override { Log("EndAdd", parent, parent->GetChildCount()); }
        void BeginRemoveEntry(Entry* entry) override
        {
            // The row is read before the hook runs, since the hook may change the tree.
            Log("BeginRemove", entry, entry->row());
            if (m_onBeginRemove)
            {
                // Unlike the addition hook this one stays set, so it must cope with being called
                // for each entry of a nested removal.
                m_onBeginRemove(entry);
            }
        }
        void EndRemoveEntry() override { m_log.push_back("EndRemove"); }
        void EntryAdded(const Entry* entry) override { Log("Added", entry, entry->row()); }
        void EntryRemoved(const Entry* entry) override { Log("Removed", entry, entry->row()); }

        std::vector<std::string> m_log;
        //! Runs inside the next addition announcement, before the child joins its parent.
        std::function<void(Entry*)> m_onBeginAdd;
        //! Runs inside each removal announcement, while the entry is still attached.
        std::function<void(Entry*)> m_onBeginRemove;

    private:
        using AssetBrowserModelRequestBus = VqToolsFramework::AssetBrowser::AssetBrowserModelRequestBus;
        using AssetBrowserModelNotificationBus = VqToolsFramework::AssetBrowser::AssetBrowserModelNotificationBus;
        void Log(const char* what, const Entry* entry, int number)
        {
            m_log.push_back(std::string(what) + " " + entry->GetName().c_str() + " " + std::to_string(number));
        }
    };

    struct EntryTreeWorld
    {
        using Root = VqToolsFramework::AssetBrowser::RootAssetBrowserEntry;

        EntryTreeWorld()
        {
            m_root = std::make_unique<Root>();
            m_root->Update("/engine");
        }
        ~EntryTreeWorld()
        {
            // The root goes while the cache still exists, because removing entries changes the
            // cache's maps. Destroying the singletons afterwards keeps this world's ids and guids
            // out of the next test.
            m_root.reset();
            VqToolsFramework::AssetBrowser::EntryCache::DestroyInstance();
            VqToolsFramework::AssetBrowser::AssetBrowserFavoritesManager::DestroyInstance();
        }

        void ScanFolder(VQ::s64 id, const char* path)
        {
            VqToolsFramework::AssetDatabase::ScanFolderDatabaseEntry record;
            record.m_scanFolderID = id;
            record.m_scanFolder = path;
            m_root->AddScanFolder(record);
        }
        void File(VQ::s64 id, VQ::s64 scanFolder, const char* name, bool isFolder = false)
        {
            VqToolsFramework::AssetDatabase::FileDatabaseEntry record;
            record.m_fileID = id;
            record.m_scanFolderPK = scanFolder;
            record.m_fileName = name;
            record.m_isFolder = isFolder ? 1 : 0;
            m_root->AddFile(record);
        }
        // False means that the file is not in the tree yet and the record should be offered again;
        // a record that is dropped for good gives true.
        bool Source(VQ::s64 fileId, VQ::s64 sourceId, const VQ::Uuid& guid)
        {
            VqToolsFramework::AssetDatabase::SourceDatabaseEntry record;
            record.m_sourceID = sourceId;
            record.m_sourceGuid = guid;
            return m_root->AddSource({ fileId, record });
        }
        bool Product(const VQ::Uuid& source, VQ::u32 subId, const char* name, const VQ::Uuid& type = {})
        {
            VqToolsFramework::AssetDatabase::ProductDatabaseEntry record;
            // The product id follows the sub id, so sub id 2 gives 102, and products of two
            // sources with equal sub ids share a product id.
            record.m_productID = subId + 100;
            record.m_jobPK = 7;
            record.m_subID = subId;
            record.m_productName = name;
            record.m_assetType = type;
            return m_root->AddProduct({ source, record });
        }
        VqToolsFramework::AssetBrowser::EntryCache& Cache() { return *VqToolsFramework::AssetBrowser::EntryCache::GetInstance(); }

        std::unique_ptr<Root> m_root;
    };
} // namespace VqTest
