// libFuzzer entry point for the paths the asset browser tree is navigated by:
// breadcrumbs and folder paths that come from the user or the user's settings,
// absolute file paths of other tools, and display paths. Any text must select
// at most one row, whose entry is a live entry of the tree, and find nothing
// or a live entry, never crash.

#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/EntryCache.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesManager.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeView.h>

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>

namespace
{
    using namespace VqToolsFramework;

    void QuietMessages(QtMsgType, const QMessageLogContext&, const QString&)
    {
    }

    //! A project folder inside the engine and a scan folder outside it, shown in a tree view.
    //! The application outlives it (like the other widget fuzzers' applications).
    struct Browser
    {
        Browser()
        {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            qInstallMessageHandler(QuietMessages);
            static int argc = 1;
            static char name[] = "AssetBrowserTreePathFuzzer";
            static char* argv[] = { name, nullptr };
            new QApplication(argc, argv);

            m_root = std::make_shared<AssetBrowser::RootAssetBrowserEntry>();
            auto* root = m_root.get();
            root->Update("/engine");
            AddScanFolder(*root, 1, "/engine/Project");
            AddFile(*root, 10, 1, "a.txt", false);
            AddFile(*root, 11, 1, "sub", true);
            AddFile(*root, 12, 1, "sub/b.png", false);
            AddFile(*root, 13, 1, "sub/deep", true);
            AddFile(*root, 14, 1, "sub/deep/c.fbx", false);
            AddScanFolder(*root, 2, "/data/Art");
            AddFile(*root, 20, 2, "rock.png", false);
            root->VisitDown([this](const AssetBrowser::AssetBrowserEntry* entry) { m_live.insert(entry); return true; });

            m_model = std::make_unique<AssetBrowser::AssetBrowserModel>();
            m_model->SetRootEntry(m_root);
            m_filterModel = std::make_unique<AssetBrowser::AssetBrowserFilterModel>();
            m_filterModel->setSourceModel(m_model.get());
            m_view = std::make_unique<AssetBrowser::AssetBrowserTreeView>();
            m_view->setModel(m_filterModel.get());
        }
        ~Browser()
        {
            m_view.reset();
            m_filterModel.reset();
            m_model.reset();
            m_root.reset();
            AssetBrowser::EntryCache::DestroyInstance();
            AssetBrowser::AssetBrowserFavoritesManager::DestroyInstance();
        }

        static void AddScanFolder(AssetBrowser::RootAssetBrowserEntry& root, VQ::s64 id, const char* path)
        {
            AssetDatabase::ScanFolderDatabaseEntry record;
            record.m_scanFolderID = id;
            record.m_scanFolder = path;
            root.AddScanFolder(record);
        }
        static void AddFile(AssetBrowser::RootAssetBrowserEntry& root, VQ::s64 id, VQ::s64 scanFolder, const char* name, bool isFolder)
        {
            AssetDatabase::FileDatabaseEntry record;
            record.m_fileID = id;
            record.m_scanFolderPK = scanFolder;
            record.m_fileName = name;
            record.m_isFolder = isFolder ? 1 : 0;
            root.AddFile(record);
        }

        //! At most one row selected, and it shows a live entry.
        void CheckSelection() const
        {
            const auto selected = m_view->GetSelectedAssets(true);
            if (selected.size() > 1 || (selected.size() == 1 && !m_live.count(selected.front())))
            {
                __builtin_trap();
            }
        }

        std::shared_ptr<AssetBrowser::RootAssetBrowserEntry> m_root;
        std::unique_ptr<AssetBrowser::AssetBrowserModel> m_model;
        std::unique_ptr<AssetBrowser::AssetBrowserFilterModel> m_filterModel;
        std::unique_ptr<AssetBrowser::AssetBrowserTreeView> m_view;
        std::set<const AssetBrowser::AssetBrowserEntry*> m_live;
    };
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace quiet;
    static Browser browser;
    const VQStd::string_view text(reinterpret_cast<const char*>(data), size);
    AssetBrowser::AssetBrowserTreeView& view = *browser.m_view;

    view.clearSelection();
    view.SelectFolderFromBreadcrumbsPath(text);
    browser.CheckSelection();
    view.clearSelection();
    view.SelectFolder(text);
    browser.CheckSelection();
    view.clearSelection();
    view.SelectFileAtPath(VQStd::string(text));
    browser.CheckSelection();

    const AssetBrowser::AssetBrowserEntry* found = view.GetEntryByPath(QString::fromUtf8(text.data(), static_cast<int>(size)));
    if (found && !browser.m_live.count(found))
    {
        __builtin_trap();
    }
    view.collapseAll();
    return 0;
}
