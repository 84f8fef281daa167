/*
 * Drives the favourites model the way a tree view and the asset browser do: entries arrive by drop
 * or through the manager singleton, and the tests read rows, flags and drag data back through
 * model indexes. The fixture builds a small entry tree of folder, source and product, and wires
 * the model to a real tree view and search widget. The model mirrors the manager's list and resets
 * when that list changes, so indexes are fetched anew after a change. Favourites persist in
 * QSettings, so their group is wiped before and after a test.
 */
#include "EntryTreeTestWorld.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesManager.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesModel.h>
#include <VqToolsFramework/AssetBrowser/Search/SearchWidget.h>

#include <Editor/EditorTestHost.h>

#include <QIcon>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTreeView>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;

    // Writes file and folder selections into one log with a prefix, so a single comparison checks
    // both the kind of request and the order across the two kinds. It listens from construction to
    // destruction and therefore has to exist before the selection under test.
    class SelectionRecorder : public AssetBrowserInteractionNotificationBus::Handler
    {
    public:
        SelectionRecorder() { BusConnect(); }
        ~SelectionRecorder() override { BusDisconnect(); }
        void SelectFileInAssetBrowser(QWidget*, const VQStd::string& path) override { m_log.push_back(std::string("file ") + path.c_str()); }
        void SelectFolderInAssetBrowser(QWidget*, const VQStd::string& path) override { m_log.push_back(std::string("folder ") + path.c_str()); }
        std::vector<std::string> m_log;
    };

    class FavoritesModelTest : public VqTest::EditorTest
    {
    protected:
        FavoritesModelTest()
        {
            // Comes before the model is made, as favourites stored by an earlier run could shift
            // the row numbers the tests rely on.
            QSettings().remove("AssetBrowserFavorites");
            m_world.ScanFolder(1, "/p/assets");
            m_world.File(10, 1, "dir/a.png");
            m_world.Source(10, 1, m_guid);
            m_world.Product(m_guid, 1, "pc/dir/a.png.img");
            // The tree has to be filled before these lookups: the source is found by the uuid
            // registered above, the product is its first child and the folder "dir" its parent.
            // The pointers are borrowed from the tree.
            m_source = SourceAssetBrowserEntry::GetSourceByUuid(m_guid);
            m_product = m_source->GetChild(0);
            m_folder = m_source->GetParent();
            m_model = std::make_unique<AssetBrowserFavoritesModel>();
            m_model->SetParentView(&m_view);
            m_view.setModel(m_model.get());
            m_search.Setup(true, false);
            m_model->SetSearchWidget(&m_search);
        }
        ~FavoritesModelTest() override { QSettings().remove("AssetBrowserFavorites"); }
        // Counts the rows below the header; the top level itself has one row, the header.
        int Favourites() { return m_model->rowCount(m_model->GetTopLevelIndex()); }

        const VQ::Uuid m_guid = VQ::Uuid::CreateRandom();
        VqTest::EntryTreeWorld m_world;
        const AssetBrowserEntry* m_source = nullptr;
        const AssetBrowserEntry* m_product = nullptr;
        const AssetBrowserEntry* m_folder = nullptr;
        QWidget m_window;
        // Both a member and a child of m_window: declared after the window, it is destroyed first
        // and leaves the window's child list, so it is not deleted twice.
        SearchWidget m_search{ &m_window };
        QTreeView m_view;
        // Declared last and so destroyed first, while the view and search widget it was given are
        // still alive.
        std::unique_ptr<AssetBrowserFavoritesModel> m_model;
    };

    TEST_F(FavoritesModelTest, AnEmptyListShowsOnlyTheHeader)
    {
        EXPECT_EQ(m_model->rowCount(), 1);
        EXPECT_EQ(Favourites(), 0);
        const QModelIndex header = m_model->GetTopLevelIndex();
        EXPECT_EQ(header.data().toString(), "");
        // The header is an entry favourite as well, with an entry of its own that supplies name
        // and icon path, which is why the casts below hold.
        auto* item = header.data(AssetBrowserFavoritesModel::ItemRole).value<const AssetBrowserFavoriteItem*>();
        ASSERT_TRUE(item);
        EXPECT_EQ(static_cast<const EntryAssetBrowserFavoriteItem*>(item)->GetEntry()->GetDisplayName(), "Favorites");
        const QString picture = QString::fromUtf8(static_cast<const EntryAssetBrowserFavoriteItem*>(item)->GetEntry()->GetIconPath().c_str());
        EXPECT_FALSE(QIcon(picture).pixmap(16, 16).isNull()) << picture.toStdString() << " can be drawn";
    }

    TEST_F(FavoritesModelTest, DroppedEntriesBecomeFavouritesInOrderAndTheHeaderStaysOpen)
    {
        QSignalSpy resets(m_model.get(), &QAbstractItemModel::modelReset);
        QMimeData mime;
        Utils::ToMimeData(&mime, { m_folder, m_source, m_product });
        // An ignored drop is reported as handled, yet it adds no favourite.
        EXPECT_TRUE(m_model->dropMimeData(&mime, Qt::IgnoreAction, 0, 0, {}));
        EXPECT_EQ(Favourites(), 0);
        EXPECT_TRUE(m_model->dropMimeData(&mime, Qt::CopyAction, 0, 0, {}));
        ASSERT_EQ(Favourites(), 3);
        // Three dropped entries give three resets, so a drop does not collapse into one
        // announcement as a single AddFavoriteEntries call does.
        EXPECT_EQ(resets.count(), 3) << "one reset per announced change";
        // QTreeView forgets its expanded rows on a model reset, so the header must be expanded
        // again afterwards for the new favourites to stay visible.
        EXPECT_TRUE(m_view.isExpanded(m_model->GetTopLevelIndex()));
        const QModelIndex first = m_model->index(0, 0, m_model->GetTopLevelIndex());
        EXPECT_EQ(first.data().toString(), "dir");
        EXPECT_TRUE(m_model->flags(m_model->index(1, 0, m_model->GetTopLevelIndex())) & Qt::ItemIsDragEnabled);

        // Dropping the same three again is accepted too, but duplicates neither add rows nor
        // reorder them.
        EXPECT_TRUE(m_model->dropMimeData(&mime, Qt::CopyAction, 0, 0, {}));
        EXPECT_EQ(Favourites(), 3) << "favourites stay where they are";

        // The header is passed along with the source's row and contributes nothing to the drag
        // data. The caller owns what mimeData returns, hence the unique_ptr.
        std::unique_ptr<QMimeData> out(m_model->mimeData({ m_model->GetTopLevelIndex(), m_model->index(1, 0, m_model->GetTopLevelIndex()) }));
        VQStd::vector<const AssetBrowserEntry*> decoded;
        ASSERT_TRUE(Utils::FromMimeData(out.get(), decoded));
        EXPECT_EQ(decoded, (VQStd::vector<const AssetBrowserEntry*>{ m_source }));
    }

    TEST_F(FavoritesModelTest, SelectingShowsEntriesAndAppliesSavedSearchesOnACleanWidget)
    {
        SelectionRecorder recorder;
        AssetBrowserFavoritesManager::GetInstance()->AddFavoriteEntries({ m_folder, m_source });
        m_model->Select(m_model->index(0, 0, m_model->GetTopLevelIndex()));
        m_model->Select(m_model->index(1, 0, m_model->GetTopLevelIndex()));
        // Selecting the header sends no request, so the log below holds two lines for three calls.
        m_model->Select(m_model->GetTopLevelIndex());
        EXPECT_EQ(recorder.m_log, (std::vector<std::string>{ "folder /p/assets/dir", "file /p/assets/dir/a.png" }));

        m_search.SetFilterString("rock");
        AssetBrowserFavoritesManager::GetInstance()->AddFavoriteSearchButtonPressed(&m_search);
        // Changes the widget's text after saving, so that "rock" can come back only from the saved
        // search.
        m_search.SetFilterString("other words");
        // Rows follow the order of adding: folder 0, source 1, saved search 2.
        const QModelIndex saved = m_model->index(2, 0, m_model->GetTopLevelIndex());
        EXPECT_EQ(saved.data().toString(), "S:rock");
        EXPECT_TRUE(m_model->flags(saved) & Qt::ItemIsEditable);
        m_model->Select(saved);
        EXPECT_EQ(m_search.textFilter(), "rock");
        std::unique_ptr<QMimeData> out(m_model->mimeData({ saved }));
        EXPECT_FALSE(out->hasFormat(AssetBrowserEntry::GetMimeType())) << "a saved search carries no entry";
    }

    TEST_F(FavoritesModelTest, TheRowsOfAManagerThatGoesGoWithIt)
    {
        // The asset browser lets its favourites go when it is deactivated, while the panel that shows them stays:
        // rows kept over the gone list would be drawn from freed favourites.
        m_search.SetFilterString("rock");
        AssetBrowserFavoritesManager::GetInstance()->AddFavoriteEntries({ m_source });
        AssetBrowserFavoritesManager::GetInstance()->AddFavoriteSearchButtonPressed(&m_search);
        ASSERT_EQ(Favourites(), 2);
        // Starts counting after the two additions, so the single reset expected below belongs to
        // the manager's going.
        QSignalSpy resets(m_model.get(), &QAbstractItemModel::modelReset);

        AssetBrowserFavoritesManager::DestroyInstance();
        EXPECT_EQ(resets.count(), 1);
        EXPECT_EQ(Favourites(), 0);
        // With no rows left, asking for a former row gives an invalid index instead of one that
        // points at a freed item.
        EXPECT_EQ(m_model->index(0, 0, m_model->GetTopLevelIndex()), QModelIndex());
        EXPECT_EQ(m_model->index(1, 0, m_model->GetTopLevelIndex()).data().toString(), "") << "as a repaint would read it";

        // A browser activated again brings a manager of its own, which the model follows as before.
        AssetBrowserFavoritesManager::CreateInstance();
        // The model was not told about the new manager by the test; showing this entry proves it
        // picked the new one up by itself.
        AssetBrowserFavoritesManager::GetInstance()->AddFavoriteEntries({ m_folder });
        ASSERT_EQ(Favourites(), 1);
        EXPECT_EQ(m_model->index(0, 0, m_model->GetTopLevelIndex()).data().toString(), "dir");
    }
} // namespace
