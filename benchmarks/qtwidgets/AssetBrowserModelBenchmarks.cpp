// The asset browser's model over its entry tree beside a QStandardItemModel
// holding the same rows, at 10^3, 10^4 and 10^5 rows under one scan folder in
// groups of ten (a folder, three source files in it and two products of each):
// - building by a full read of the database's records, under a model reset,
//   as the asset browser does on start;
// - building by announced additions (records arriving one by one later);
// - a full walk of the display data.
// A listener of the entry notifications stands in for the editor's asset
// inspector, which hears of every entry added or removed.

#include "QtWidgetBenchmarks.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/EntryCache.h>
#include <VqToolsFramework/AssetBrowser/Entries/RootAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesManager.h>

#include <QStandardItemModel>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace AssetBrowserModelBenchmarks
{
    using namespace VqToolsFramework::AssetBrowser;
    namespace Database = VqToolsFramework::AssetDatabase;

    constexpr int SourcesPerFolder = 3;
    const char* const ProductSuffixes[] = { ".streamingimage", ".thumbnail" };

    std::string FolderName(int group) { return "f" + std::to_string(group); }
    std::string SourceName(int group, int source) { return "a" + std::to_string(group * SourcesPerFolder + source) + ".png"; }

    //! The database records of the project, in the order a full read applies them.
    struct Records
    {
        explicit Records(int rows)
        {
            m_scanFolder.m_scanFolderID = 1;
            m_scanFolder.m_scanFolder = "/engine/Assets";
            for (int group = 0; group < rows / 10; ++group)
            {
                for (int source = 0; source < SourcesPerFolder; ++source)
                {
                    const VQ::s64 id = VQ::s64(group) * SourcesPerFolder + source + 1;
                    Database::FileDatabaseEntry file;
                    file.m_fileID = id;
                    file.m_scanFolderPK = 1;
                    file.m_fileName = (FolderName(group) + "/" + SourceName(group, source)).c_str();
                    m_files.push_back(file);

                    Database::SourceDatabaseEntry record;
                    record.m_sourceID = id;
                    // Named after the file, as the asset processor's guids are: their bytes look random.
                    record.m_sourceGuid = VQ::Uuid::CreateName(file.m_fileName.c_str());
                    m_sources.push_back({ id, record });

                    for (VQ::u32 sub = 0; sub < 2; ++sub)
                    {
                        Database::ProductDatabaseEntry product;
                        product.m_productID = id * 2 + sub;
                        product.m_jobPK = id;
                        product.m_subID = sub;
                        product.m_productName = ("pc/" + FolderName(group) + "/" + SourceName(group, source) + ProductSuffixes[sub]).c_str();
                        m_products.push_back({ record.m_sourceGuid, product });
                    }
                }
            }
        }

        void ApplyTo(RootAssetBrowserEntry& root) const
        {
            root.AddScanFolder(m_scanFolder);
            for (const Database::FileDatabaseEntry& file : m_files)
            {
                root.AddFile(file);
            }
            for (const RootAssetBrowserEntry::SourceWithFileID& source : m_sources)
            {
                root.AddSource(source);
            }
            for (const RootAssetBrowserEntry::ProductWithUuid& product : m_products)
            {
                root.AddProduct(product);
            }
        }

        Database::ScanFolderDatabaseEntry m_scanFolder;
        std::vector<Database::FileDatabaseEntry> m_files;
        std::vector<RootAssetBrowserEntry::SourceWithFileID> m_sources;
        std::vector<RootAssetBrowserEntry::ProductWithUuid> m_products;
    };

    //! Hears of added and removed entries, as the editor's asset inspector does.
    class EntryListener : public AssetBrowserModelNotificationBus::Handler
    {
    public:
        EntryListener() { BusConnect(); }
        ~EntryListener() override { BusDisconnect(); }
        void EntryAdded(const AssetBrowserEntry*) override {}
        void EntryRemoved(const AssetBrowserEntry*) override {}
    };

    //! The model with its own entry tree; only one exists at a time, since every model hears the tree's announcements.
    struct Browser
    {
        ~Browser() { Release(); }

        void Release()
        {
            m_model.reset();
            if (m_root)
            {
                m_root.reset();
                EntryCache::DestroyInstance();
                AssetBrowserFavoritesManager::DestroyInstance();
            }
        }

        void NewRoot()
        {
            m_root = std::make_shared<RootAssetBrowserEntry>();
            m_model->SetRootEntry(m_root);
            m_root->Update("/engine");
        }

        EntryListener m_listener;
        std::unique_ptr<AssetBrowserModel> m_model;
        std::shared_ptr<RootAssetBrowserEntry> m_root;
    };

    std::unique_ptr<QStandardItemModel> Peer(int rows)
    {
        auto model = std::make_unique<QStandardItemModel>();
        auto* assets = new QStandardItem("Assets");
        model->appendRow(assets);
        for (int group = 0; group < rows / 10; ++group)
        {
            auto* folder = new QStandardItem(QString::fromStdString(FolderName(group)));
            assets->appendRow(folder);
            for (int source = 0; source < SourcesPerFolder; ++source)
            {
                const QString name = QString::fromStdString(SourceName(group, source));
                auto* file = new QStandardItem(name);
                folder->appendRow(file);
                for (const char* suffix : ProductSuffixes)
                {
                    file->appendRow(new QStandardItem(name + suffix));
                }
            }
        }
        return model;
    }
} // namespace AssetBrowserModelBenchmarks

namespace VqBenchmark::QtWidgets
{
    bool TimeAssetBrowserModel(const Scale& scale, std::vector<PairedRow>& rows)
    {
        using namespace AssetBrowserModelBenchmarks;
        bool same = true;
        for (const int size : scale.Sizes())
        {
            const int rounds = scale.Rounds(size);
            const Records records(size);
            Browser browser;
            std::unique_ptr<QStandardItemModel> peer;
            const auto prepare = [&]
            {
                browser.Release();
                peer.reset();
                browser.m_model = std::make_unique<AssetBrowserModel>();
            };
            const auto build = [&peer, size] { peer = Peer(size); };

            const auto fullRead = [&]
            {
                browser.NewRoot();
                browser.m_model->BeginReset();
                browser.m_root->SetInitialUpdate(true);
                records.ApplyTo(*browser.m_root);
                browser.m_root->SetInitialUpdate(false);
                browser.m_model->EndReset();
            };
            rows.push_back(TimeInTurn("full read under a reset", size, rounds, prepare, { fullRead, build }));

            const auto additions = [&]
            {
                browser.NewRoot();
                records.ApplyTo(*browser.m_root);
            };
            rows.push_back(TimeInTurn("build by announced additions", size, rounds, prepare, { additions, build }));
            RunOnceMore(prepare, additions);
            build();

            WalkResult ours;
            WalkResult theirs;
            rows.push_back(TimeInTurn(
                "walk of display data", size, rounds, [] {},
                { [&] { ours = Walked(*browser.m_model); }, [&] { theirs = Walked(*peer); } }));
            if (!(ours == theirs) || ours.m_rows != size / 10 * 10 + 1)
            {
                std::fprintf(stderr, "the asset browser walk at %d rows saw %lld rows (%lld characters), the peer's %lld (%lld)\n", size,
                             ours.m_rows, ours.m_characters, theirs.m_rows, theirs.m_characters);
                same = false;
            }
        }
        return same;
    }
} // namespace VqBenchmark::QtWidgets
