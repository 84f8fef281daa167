/*
 * Exercises the favourites view with real Qt events, menus and signals, next to a search widget
 * and the manager singleton. The fixture leaves two favourites in a fixed order, the entry a.png
 * in row 0 and the saved search "rock" in row 1, and the tests select a row and then call the
 * view's handlers. Context menus run an event loop of their own, so the answer to a popup is armed
 * before the menu is opened. Several tests pull something away in the middle of an operation, such
 * as the view, the saved search or the view's first parent, to pin down who owns what.
 */
#include "EntryTreeTestWorld.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesManager.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesModel.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesView.h>
#include <VqToolsFramework/AssetBrowser/Search/SearchWidget.h>

#include <Common/RecordingTrace.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;

    // Logs previews and clears in one list, so their order can be compared; a null entry is logged
    // as "null" and stays distinguishable from a clear.
    class PreviewRecorder : public AssetBrowserPreviewRequestBus::Handler
    {
    public:
        PreviewRecorder() { BusConnect(); }
        ~PreviewRecorder() override { BusDisconnect(); }
        void PreviewAsset(const AssetBrowserEntry* entry) override { m_log.push_back(entry ? entry->GetName().c_str() : "null"); }
        void ClearPreview() override { m_log.push_back("clear"); }
        std::vector<std::string> m_log;
    };

    class FavoritesViewTest : public VqTest::EditorTest
    {
    protected:
        FavoritesViewTest()
        {
            QSettings().remove("AssetBrowserFavorites");
            m_world.ScanFolder(1, "/p/assets");
            m_world.File(10, 1, "a.png");
            m_entry = m_world.Cache().m_fileIdMap[10];
            m_view = std::make_unique<AssetBrowserFavoritesView>();
            m_view->SetSearchWidget(&m_search);
            m_search.Setup(true, false);
            // The order of the two additions fixes the rows: entry 0, search 1. The search is
            // saved with the text set just before, so its default name is "S:rock".
            AssetBrowserFavoritesManager::GetInstance()->AddFavoriteAsset(m_entry);
            m_search.SetFilterString("rock");
            AssetBrowserFavoritesManager::GetInstance()->AddFavoriteSearchButtonPressed(&m_search);
            m_view->resize(200, 120);
            // The view is shown and pending events are handled, so that row rectangles and the
            // viewport height are real before a test reads them.
            m_view->show();
            QApplication::processEvents();
        }
        ~FavoritesViewTest() override
        {
            // The view goes first, before the store is wiped and before the search widget it
            // points to is destroyed with the other members.
            m_view.reset();
            QSettings().remove("AssetBrowserFavorites");
        }
        // Looks the index up on each call because the model resets when favourites change, which
        // invalidates indexes kept from before.
        QModelIndex Row(int row) { return m_view->GetModel()->index(row, 0, m_view->GetModel()->GetTopLevelIndex()); }
        // Returns the action texts of the menu for a row. The selection decides the menu, as
        // OnContextMenu gets a default point. The popup is closed in the callback, otherwise the
        // menu's event loop would not return.
        QStringList MenuFor(const QModelIndex& index)
        {
            m_view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
            QStringList texts;
            VqTest::AnswerNextPopup([&texts](QWidget* popup) {
                for (QAction* action : popup->actions())
                {
                    texts.append(action->text());
                }
                popup->close();
            });
            m_view->OnContextMenu({});
            return texts;
        }

        VqTest::EntryTreeWorld m_world;
        const AssetBrowserEntry* m_entry = nullptr;
        SearchWidget m_search;
        std::unique_ptr<AssetBrowserFavoritesView> m_view;
        int m_expandedAreaHeight = 0;
    };

    TEST_F(FavoritesViewTest, SavedSearchesOfferTheirActionsAndEntriesOnlyWhatHandlersAdd)
    {
        EXPECT_EQ(MenuFor(Row(1)), (QStringList{ "Apply to Asset Browser", "Update Saved Search", "Remove from Favorites", "Rename" }));
        // With searching disabled, the two actions that need the search widget go, while removing
        // and renaming remain.
        m_view->SetSearchDisabled(true);
        EXPECT_EQ(MenuFor(Row(1)), (QStringList{ "Remove from Favorites", "Rename" }));
        bool asked = false;
        // Armed before the menu opens; it is used up by the menu for the entry row below.
        VqTest::AnswerNextPopup([](QWidget* popup) { popup->close(); });
        m_view->selectionModel()->select(Row(0), QItemSelectionModel::ClearAndSelect);
        // Stands in for a handler that contributes actions. The entry row has none of its own, so
        // "Open" gives its menu something to show, and the flag records that exactly one entry was
        // passed.
        struct Adder : AssetBrowserInteractionNotificationBus::Handler
        {
            bool* m_asked;
            explicit Adder(bool* asked) : m_asked(asked) { BusConnect(); }
            ~Adder() override { BusDisconnect(); }
            void AddEntryContextMenuActions(QWidget*, QMenu* menu, const VQStd::vector<const AssetBrowserEntry*>& entries) override
            {
                *m_asked = entries.size() == 1;
                menu->addAction("Open");
            }
        } adder(&asked);
        m_view->OnContextMenu({});
        EXPECT_TRUE(asked);
    }

    TEST_F(FavoritesViewTest, TheViewMayCloseWhileItsContextMenuIsOpen)
    {
        m_view->selectionModel()->select(Row(1), QItemSelectionModel::ClearAndSelect);
        // A QPointer turns null when the view is destroyed, which lets the test see the deletion
        // without touching freed memory.
        QPointer<AssetBrowserFavoritesView> view = m_view.get();
        bool answered = false;
        // As an owner closing the browser from inside the menu's event loop: the menu is the view's child.
        VqTest::AnswerNextPopup(
            [&](QWidget*)
            {
                answered = true;
                // Deletes the view while its OnContextMenu is still on the stack. The popup is not
                // closed here, because as a child it is deleted with the view.
                m_view.reset();
            });
        // Called through the QPointer, as m_view is empty by the time the call returns. After the
        // menu ends, the method must not touch the view's members.
        view->OnContextMenu({});
        EXPECT_TRUE(answered);
        EXPECT_TRUE(view.isNull());
    }

    TEST_F(FavoritesViewTest, ASavedSearchRemovedWhileItsMenuIsOpenIsNotActedOnAnyMore)
    {
        VqTest::RecordingTrace trace;
        // One round per action, since each could use the removed search in its own way: reading
        // it, writing to it, removing it again or editing its row.
        for (const char* chosen : { "Apply to Asset Browser", "Update Saved Search", "Remove from Favorites", "Rename" })
        {
            // The previous round removed the search, leaving one row, so it is added again before
            // row 1 is used.
            if (m_view->GetModel()->rowCount(m_view->GetModel()->GetTopLevelIndex()) < 2)
            {
                m_search.SetFilterString("rock");
                AssetBrowserFavoritesManager::GetInstance()->AddFavoriteSearchButtonPressed(&m_search);
            }
            // Differs from the saved "rock", so applying the removed search would show up in the
            // widget.
            m_search.SetFilterString("other");
            m_view->selectionModel()->select(Row(1), QItemSelectionModel::ClearAndSelect);
            const auto* search = Row(1).data(AssetBrowserFavoritesModel::ItemRole).value<const AssetBrowserFavoriteItem*>();
            ASSERT_NE(search, nullptr);
            // Another panel drops the saved search while this menu runs its event loop.
            VqTest::AnswerNextPopup(
                [&](QWidget* popup)
                {
                    // Frees the row under the open menu before an action is triggered, so the
                    // action runs with its target already gone. The pointer is not used after
                    // this.
                    AssetBrowserFavoriteRequestBus::Broadcast(&AssetBrowserFavoriteRequests::RemoveFromFavorites, search);
                    for (QAction* action : popup->actions())
                    {
                        if (action->text() == chosen)
                        {
                            action->trigger();
                        }
                    }
                    popup->close();
                });
            m_view->OnContextMenu({});
            // One row left means that the removed search did not return and the action did not
            // fall on the entry in its place.
            EXPECT_EQ(m_view->GetModel()->rowCount(m_view->GetModel()->GetTopLevelIndex()), 1) << chosen << ": the entry stays";
            EXPECT_EQ(m_search.textFilter(), "other") << chosen;
            EXPECT_EQ(m_view->findChild<QLineEdit*>(), nullptr) << chosen << ": no editor opened on another row";
            const std::vector<std::string> asserts = trace.Asserts();
            EXPECT_EQ(std::count(asserts.begin(), asserts.end(), "Unknown favorite item"), 0) << chosen << ": the search is not removed twice";
        }
    }

    TEST_F(FavoritesViewTest, RenamingASavedSearchStoresTheNewName)
    {
        m_view->selectionModel()->select(Row(1), QItemSelectionModel::ClearAndSelect);
        // Acts on the selected row, so the selection above has to come first.
        m_view->AfterRename("Rocks");
        EXPECT_EQ(Row(1).data().toString(), "Rocks");
        QSettings settings;
        settings.beginGroup("AssetBrowserFavorites");
        settings.beginGroup("unknown");
        settings.beginReadArray("Items");
        // Store elements follow the list order, so the search in row 1 is array index 1, and the
        // entry is index 0.
        settings.setArrayIndex(1);
        EXPECT_EQ(settings.value("name").toString(), "Rocks");
    }

    TEST_F(FavoritesViewTest, SelectionPreviewsEntriesAndClearsForSearches)
    {
        PreviewRecorder previews;
        m_view->selectionModel()->select(Row(0), QItemSelectionModel::ClearAndSelect);
        m_view->selectionModel()->select(Row(1), QItemSelectionModel::ClearAndSelect);
        // Two selections give two records, so moving from the entry to the search clears the
        // preview once and previews nothing in between.
        EXPECT_EQ(previews.m_log, (std::vector<std::string>{ "a.png", "clear" }));
    }

    TEST_F(FavoritesViewTest, ViewingAFavouriteEntrySelectsItInTheAssetBrowser)
    {
        struct Selections : AssetBrowserInteractionNotificationBus::Handler
        {
            Selections() { BusConnect(); }
            ~Selections() override { BusDisconnect(); }
            void SelectFileInAssetBrowser(QWidget*, const VQStd::string& path) override { m_paths.push_back(path.c_str()); }
            std::vector<std::string> m_paths;
        } selections;
        AssetBrowserFavoriteRequestBus::Broadcast(&AssetBrowserFavoriteRequests::ViewEntryInAssetBrowser, m_view.get(), m_entry);
        // The tree's root is not a favourite, so this request leaves no path in the log.
        AssetBrowserFavoriteRequestBus::Broadcast(&AssetBrowserFavoriteRequests::ViewEntryInAssetBrowser, m_view.get(), m_world.m_root.get());
        EXPECT_EQ(selections.m_paths, std::vector<std::string>{ "/p/assets/a.png" }) << "only favourites are shown";
    }

    TEST_F(FavoritesViewTest, DoubleClickingASavedSearchAppliesIt)
    {
        // Replaces the text left by the fixture, so that "rock" can return only through the saved
        // search.
        m_search.SetFilterString("other");
        const QRect rect = m_view->visualRect(Row(1));
        // The click goes to the viewport, since visualRect gives viewport coordinates.
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, rect.center());
        EXPECT_EQ(m_search.textFilter(), "rock");
    }

    TEST_F(FavoritesViewTest, CollapsingAsksForTheHeaderHeightAndExpandingForTheRememberedOne)
    {
        // Taken before collapsing, as this is the height the view has to remember.
        m_expandedAreaHeight = m_view->viewport()->height();
        QSignalSpy heights(m_view.get(), &AssetBrowserFavoritesView::setFavoritesWindowHeight);
        const QModelIndex header = m_view->GetModel()->GetTopLevelIndex();
        m_view->collapse(header);
        ASSERT_EQ(heights.count(), 1);
        EXPECT_EQ(heights.at(0).at(0).toInt(), 25);
        // Shrinks the view as an owner obeying the signal would. A resize while collapsed must not
        // overwrite the remembered height, or expanding would ask for about 25 again.
        m_view->resize(200, 25);
        m_view->expand(header);
        // The second request is the remembered height plus 10: a viewport 118 high would ask for
        // 128.
        ASSERT_EQ(heights.count(), 2);
        // The height remembered while expanded is the view area's, as its resize events reported it.
        EXPECT_EQ(heights.at(1).at(0).toInt(), m_expandedAreaHeight + 10);
        // Here the owner does not follow the collapse request and the view stays 90 high. The
        // collapse makes the third signal, and the expand adds none because 90 is already above
        // the header's 25.
        m_view->resize(200, 90);
        m_view->collapse(header);
        m_view->expand(header);
        EXPECT_EQ(heights.count(), 3) << "expanding while taller than the header asks for nothing";
    }

    TEST_F(FavoritesViewTest, OnlyEntryDataMayBeDraggedOverAndTheHeaderIsDarkGrey)
    {
        QMimeData text;
        text.setText("hello");
        // An enter event precedes the move, as in a real drag; the move's own accepted flag is
        // what gets checked.
        QDragEnterEvent enterText(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &enterText);
        QDragMoveEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &refused);
        EXPECT_FALSE(refused.isAccepted());
        QMimeData entries;
        Utils::ToMimeData(&entries, { m_entry });
        QDragEnterEvent enterEntries(QPoint(5, 5), Qt::CopyAction, &entries, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &enterEntries);
        QDragMoveEvent accepted(QPoint(5, 5), Qt::CopyAction, &entries, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &accepted);
        EXPECT_TRUE(accepted.isAccepted());

        // A selected row would be painted in the highlight colour and hide the header's own
        // background.
        m_view->clearSelection();
        const QRect header = m_view->visualRect(m_view->GetModel()->GetTopLevelIndex());
        const QImage image = m_view->viewport()->grab().toImage();
        // Sampled near the right edge at mid-height, away from the icon and text on the left and
        // from the row's borders.
        EXPECT_EQ(QColor(image.pixel(header.right() - 2, header.center().y())), QColor(0x33, 0x33, 0x33));
    }

    TEST_F(FavoritesViewTest, TheModelLivesAsLongAsAViewThatMovesToAnotherParent)
    {
        // Made in one panel and docked into another, the view keeps its model: the first panel's going must not
        // take the model with it while the view still shows and later deletes it.
        auto first = std::make_unique<QWidget>();
        QWidget second;
        // This second view has a model of its own but shows the same manager's favourites, which
        // is why two rows are expected below.
        auto* view = new AssetBrowserFavoritesView(first.get());
        view->SetSearchWidget(&m_search);
        view->setParent(&second);
        const QPointer<AssetBrowserFavoritesModel> model(view->GetModel());
        // Destroys the first parent with whatever is still its child; a model parented to that
        // widget would go here.
        first.reset();
        ASSERT_FALSE(model.isNull()) << "the model went with the view's first parent";
        EXPECT_EQ(view->model(), model.data());
        EXPECT_EQ(model->rowCount(model->GetTopLevelIndex()), 2);
        // Deleting a child takes it off its parent's list, so the destructor of second does not
        // delete the view again.
        delete view;
        EXPECT_TRUE(model.isNull()) << "and goes with the view";
    }
} // namespace
