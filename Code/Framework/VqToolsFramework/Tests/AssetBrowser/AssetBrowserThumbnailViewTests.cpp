/*
 * Drives the thumbnail view as a user would, with clicks, keys, context menus and drags, beside a
 * tree view that shares its filter model. Selecting a folder in the tree sets the grid's root, and
 * a text filter on the shared model turns the grid into a list of search results. The fixture
 * keeps a few real files on disk and matching records in the tree, so rename and duplicate can be
 * checked on disk, while delete and move are checked by the requests a fake processor records.
 * Several tests destroy the view or the tree during a callback, and then have to clear the
 * fixture's pointer as well. Menus and pickers run their own event loop, so the answer to them is
 * registered before the call that opens them.
 */
#include "AssetBrowser/EntryTreeLookup.h"
#include "AssetProcessorReadiness.h"
#include "ContextMenuListener.h"
#include "FakeChangeProcessor.h"
#include "PickerTestWorld.h"
#include "PreviewRecorder.h"

#include <VqToolsFramework/ActionManager/HotKey/HotKeyManager.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyWidgetRegistrationHelper.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesManager.h>
#include <VqToolsFramework/AssetBrowser/Search/Filter.h>
#include <VqToolsFramework/AssetBrowser/Search/SearchWidget.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTableView.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserThumbnailView.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserThumbnailViewProxyModel.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeView.h>

#include <VqQtComponents/Components/Widgets/AssetFolderTableView.h>
#include <VqQtComponents/Components/Widgets/AssetFolderThumbnailView.h>
#include <VqQtComponents/Components/Widgets/DragAndDropBus.h>

#include <VqCore/UserSettings/UserSettingsProvider.h>

#include <ActionManager/FakeActionManager.h>
#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostedWidget.h>
#include <Editor/ShowWidget.h>
#include <Support/CallbackMatrix.h>
#include <Support/MessageContext.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using Type = AssetBrowserEntry::AssetEntryType;
    using Entries = VQStd::vector<const AssetBrowserEntry*>;

    // A null entry becomes the word "null", so a comparison fails with a readable list instead of
    // crashing.
    std::vector<std::string> Names(const Entries& entries)
    {
        std::vector<std::string> names;
        for (const AssetBrowserEntry* entry : entries)
        {
            names.push_back(entry ? entry->GetName().c_str() : "null");
        }
        return names;
    }

    //! Records what reaches the asset browser's drag context.
    class DragHandlers : public VqQtComponents::DragAndDropEventsBus::Handler
    {
    public:
        // Connected for exactly as long as the object lives, so a test hears drags only while its
        // own handler is in scope.
        DragHandlers() { BusConnect(0x82A58B05); }
        ~DragHandlers() override { BusDisconnect(); }
        void DragEnter(QDragEnterEvent* event, VqQtComponents::DragAndDropContextBase&) override
        {
            m_log.push_back("enter");
            // Refuses by default. An enter event that nobody accepts ends the drag, so moves and
            // drops are logged only after a test has set m_accept.
            if (m_accept)
            {
                event->acceptProposedAction();
            }
        }
        void DragMove(QDragMoveEvent*, VqQtComponents::DragAndDropContextBase&) override { m_log.push_back("move"); }
        void DragLeave(QDragLeaveEvent*) override { m_log.push_back("leave"); }
        void Drop(QDropEvent*, VqQtComponents::DragAndDropContextBase&) override { m_log.push_back("drop"); }
        void DropIntoFolder(QDropEvent*, VqQtComponents::DragAndDropContextBase&, const QString& path) override
        {
            // The target path is part of the log entry, which lets a test check which folder the
            // view passed on and not only that a drop took place.
            m_log.push_back("into " + path.toStdString());
        }
        std::vector<std::string> m_log;
        bool m_accept = false;
    };

    // On disk and in the tree, under the scan folder <temp>:
    //   a.txt (source, products "pc/a.txt" and "linux/a.txt"), sub/ with sub/b.png (source), empty/ (only a record).
    class ThumbnailViewTest : public VqTest::EditorTest
    {
    protected:
        static inline const VQ::Uuid TextGuid = VQ::Uuid::CreateString("{BBBBBBBB-0000-0000-0000-000000000001}");
        static inline const VQ::Uuid PngGuid = VQ::Uuid::CreateString("{BBBBBBBB-0000-0000-0000-000000000002}");

        // The files are written and the tree is filled before the widgets exist, so the tree and
        // the grid start on a complete model. The folder "empty" is not created on disk; a test
        // that needs it there has to make it.
        ThumbnailViewTest()
        {
            m_settings.Activate(VQ::UserSettings::CT_LOCAL);
            std::filesystem::create_directories(m_root + "/sub");
            std::ofstream(m_root + "/a.txt") << "a";
            std::ofstream(m_root + "/sub/b.png") << "b";
            m_model.SetRootEntry(VqTest::ShareRoot(m_world));
            m_world.ScanFolder(1, m_root.c_str());
            m_world.File(10, 1, "a.txt");
            // Ties file 10 to the guid under which the two products below are added, so both hang
            // under the source a.txt and all three share one name. Lookups therefore need the
            // entry type as well.
            m_world.Source(10, 100, TextGuid);
            m_world.Product(TextGuid, 0, "pc/a.txt");
            m_world.Product(TextGuid, 1, "linux/a.txt");
            m_world.File(11, 1, "sub", true);
            m_world.File(12, 1, "sub/b.png");
            m_world.Source(12, 101, PngGuid);
            m_world.File(13, 1, "empty", true);
            m_treeFilter.setSourceModel(&m_model);

            m_tree = new AssetBrowserTreeView(&m_window);
            m_tree->setModel(&m_treeFilter);
            m_view = new AssetBrowserThumbnailView(&m_window);
            auto* layout = new QHBoxLayout(&m_window);
            layout->addWidget(m_tree);
            layout->addWidget(m_view);
            m_window.resize(800, 500);
            m_window.show();
            m_view->SetAssetTreeView(m_tree);
            // Lets the show and layout events run, so that the positions a test later clicks on
            // are those of a laid out window.
            QApplication::processEvents();
        }
        // The view goes before the tree it listens to, and both go before the window, which would
        // otherwise delete them as its children. A test that destroyed one itself has set the
        // pointer to null, and deleting null does nothing. The settings stay active until both
        // widgets are gone.
        ~ThumbnailViewTest() override
        {
            delete m_view;
            delete m_tree;
            m_settings.Deactivate();
        }

        // Goes through m_view on every call, so it cannot be used once a test has deleted the
        // view. Those tests take the grid's pointer beforehand.
        VqQtComponents::AssetFolderThumbnailView* Grid() { return m_view->GetThumbnailViewWidget(); }
        // Searches the whole model of the grid, not just the rows under its current root, so it
        // also finds entries in folders the grid is not showing.
        QModelIndex GridRow(const std::string& name, Type type) { return VqTest::FindRow(*Grid()->model(), name, type); }
        // Reads the entry through a role, so it works for an index of the asset model as well as
        // for one of the proxies above it. An invalid index yields null.
        const AssetBrowserEntry* EntryAt(const QModelIndex& index)
        {
            return index.data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>();
        }
        //! Whether the grid's inline name editor is open.
        bool Editing()
        {
            // A line edit may exist as a child without being shown, so only a visible one counts
            // as an open editor.
            const QList<QLineEdit*> editors = Grid()->findChildren<QLineEdit*>();
            return std::any_of(editors.begin(), editors.end(), [](QLineEdit* editor) { return editor->isVisible(); });
        }
        // The scan folder's entry is looked up by the last part of its path: for a root of
        // /tmp/abc this gives abc.
        std::string ScanFolderName() { return std::filesystem::path(m_root).filename().string(); }

        // The index is taken from the filter model because that is the model set on the tree. A
        // failed assertion only leaves this helper, and the calling test goes on.
        void SelectInTree(const std::string& name, Type type)
        {
            const QModelIndex index = VqTest::FindRow(m_treeFilter, name, type);
            ASSERT_TRUE(index.isValid()) << name;
            m_tree->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        // Clears first and then adds the indexes one by one, so the selection is built up in the
        // order given. The favourites test relies on that order.
        void SelectInGrid(const std::vector<QModelIndex>& indexes)
        {
            Grid()->selectionModel()->clearSelection();
            for (const QModelIndex& index : indexes)
            {
                ASSERT_TRUE(index.isValid());
                Grid()->selectionModel()->select(index, QItemSelectionModel::Select);
            }
        }
        //! The names under the grid's root, in order.
        std::vector<std::string> Shown()
        {
            // Looks one level deep and ignores the visibility role, so it describes the folder
            // view; search results are gathered by the recursive helper below.
            std::vector<std::string> names;
            const QAbstractItemModel& model = *Grid()->model();
            for (int row = 0; row < model.rowCount(Grid()->rootIndex()); ++row)
            {
                const AssetBrowserEntry* entry = EntryAt(model.index(row, 0, Grid()->rootIndex()));
                names.push_back(entry ? entry->GetName().c_str() : "null");
            }
            return names;
        }
        //! What the grid lists among search results: every row of the grid's model that is visible there.
        std::vector<std::string> SearchResults(const QModelIndex& parent = QModelIndex())
        {
            // Walks depth first, listing a row ahead of what lies under it. Children are visited
            // even when their parent is not visible, because a match may sit in a folder that is
            // no result itself, as b.png does in sub.
            std::vector<std::string> names;
            const QAbstractItemModel& model = *Grid()->model();
            for (int row = 0; row < model.rowCount(parent); ++row)
            {
                const QModelIndex index = model.index(row, 0, parent);
                if (index.data(IsVisibleRole).toBool())
                {
                    const AssetBrowserEntry* entry = EntryAt(index);
                    // The type's number comes first to tell entries of one name apart: the source
                    // a.txt reads "2 a.txt" and each of its products "3 a.txt".
                    names.push_back(std::to_string(static_cast<int>(entry->GetEntryType())) + " " + entry->GetName().c_str());
                }
                for (std::string& below : SearchResults(index))
                {
                    names.push_back(std::move(below));
                }
            }
            return names;
        }
        // A widget receives the keyboard focus only in an active window, so the window is
        // activated first. Tests that send keys to the grid call this beforehand.
        void Focus()
        {
            ASSERT_TRUE(VqTest::ShowActive(m_window));
            Grid()->setFocus();
        }
        //! Sends the right mouse button's context menu request to the grid, as a right click does.
        //! As typing the text into the browser's search box: the grid shows the matching entries.
        void SearchFor(const char* typed)
        {
            // Builds the nesting the search needs: the word sits in an OR group tagged "String",
            // and that group sits in an AND root. The last call applies the filter at once, so the
            // grid is in its new mode when this returns.
            auto word = QSharedPointer<StringFilter>::create();
            word->SetFilterString(typed);
            auto text = QSharedPointer<CompositeFilter>::create(CompositeFilter::LogicOperatorType::OR);
            text->SetTag("String");
            text->AddFilter(word);
            auto root = QSharedPointer<CompositeFilter>::create(CompositeFilter::LogicOperatorType::AND);
            root->AddFilter(text);
            m_treeFilter.SetFilter(root);
            m_treeFilter.FilterUpdatedSlotImmediate();
        }
        // The event is delivered synchronously, so this returns only when the menu has closed
        // again. No mouse press is sent, so the selection made before stays as it is.
        void RightClickGrid()
        {
            const QPoint at(5, 5);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, Grid()->viewport()->mapToGlobal(at));
            QApplication::sendEvent(Grid()->viewport(), &event);
        }

        // Declared first and so destroyed last, which keeps it listening while the other members
        // are torn down.
        VqTest::RecordingTrace m_trace;
        VQ::UserSettingsProvider m_settings;
        VqTest::TempFolder m_folder;
        // Needs m_folder, which must stay declared above it. The path is made canonical so that
        // links in the temporary folder's path do not make it differ from paths that were resolved
        // elsewhere.
        std::string m_root = std::filesystem::canonical(m_folder.Path()).string();
        VqTest::EntryTreeWorld m_world;
        AssetBrowserModel m_model;
        VqTest::PickerBrowser m_browser{ &m_model };
        AssetBrowserFilterModel m_treeFilter;
        // Declared after the models so that it is destroyed before them, together with any widgets
        // still parented to it.
        QWidget m_window;
        AssetBrowserTreeView* m_tree = nullptr;
        AssetBrowserThumbnailView* m_view = nullptr;
    };

    TEST_F(ThumbnailViewTest, TheGridShowsTheFolderSelectedInTheTreeUntilTheTreeIsDetached)
    {
        SelectInTree("sub", Type::Folder);
        EXPECT_EQ(Shown(), std::vector<std::string>{ "b.png" });
        ASSERT_TRUE(EntryAt(Grid()->rootIndex()));
        EXPECT_EQ(EntryAt(Grid()->rootIndex())->GetName(), "sub");
        auto* proxy = qobject_cast<AssetBrowserThumbnailViewProxyModel*>(Grid()->model());
        ASSERT_TRUE(proxy);
        // The view sets the root on the grid and on its proxy separately; if the two drifted
        // apart, the proxy's top-level role would describe another folder than the one shown.
        EXPECT_EQ(proxy->GetRootIndex(), Grid()->rootIndex()) << "the proxy follows the grid's root";

        m_tree->selectionModel()->clearSelection();
        EXPECT_FALSE(Grid()->rootIndex().isValid()) << "no folder selected shows the top of the model";

        m_view->SetAssetTreeView(nullptr);
        SelectInTree("sub", Type::Folder);
        EXPECT_FALSE(Grid()->rootIndex().isValid()) << "a detached tree no longer drives the grid";

        m_view->SetAssetTreeView(m_tree);
        // The tree dies while the view is still attached to it. The calls that follow, updating
        // the filter, detaching and opening the menu, are ones that could reach for the tree, and
        // the null pointer keeps the destructor from deleting it twice.
        delete m_tree;
        m_tree = nullptr;
        m_view->UpdateFilterInLocalFilterModel();
        m_view->SetAssetTreeView(nullptr);
        RightClickGrid();
        EXPECT_TRUE(Shown().size() > 0) << "a tree destroyed before the grid leaves nothing dangling";
    }

    TEST_F(ThumbnailViewTest, ASearchWordShowsOnlyEntriesWhoseOwnNameMatchesAndTheFolderFilterNeverApplies)
    {
        SearchWidget search;
        search.Setup(true, false);
        // Restricts the tree to folders. The grid reads the same filter but must leave this part
        // out, which the row for a.txt shows.
        search.AddFolderFilter();
        search.show();
        m_treeFilter.SetFilter(search.GetFilter());
        m_treeFilter.FilterUpdatedSlotImmediate();
        EXPECT_FALSE(Grid()->InSearchResultsMode()) << "no word yet";
        EXPECT_TRUE(GridRow("a.txt", Type::Source).isValid()) << "the tree shows only folders, the grid shows files too";

        struct Case { const char* word; std::vector<std::string> results; };
        // "b.png" finds the one file. "sub" finds nothing, since the folder is no result and b.png
        // only lies inside it. "a.t" finds the source and its two products, which gives three
        // rows.
        for (const Case& c : { Case{ "b.png", { "2 b.png" } }, Case{ "sub", {} }, Case{ "a.t", { "2 a.txt", "3 a.txt", "3 a.txt" } } })
        {
            // Typed keys are added to the text already there, so the previous word has to go
            // first.
            search.filterLineEdit()->clear();
            QTest::keyClicks(search.filterLineEdit(), c.word);
            // Applies the typed text now instead of waiting for the filter model's own update.
            m_treeFilter.FilterUpdatedSlotImmediate();
            EXPECT_TRUE(Grid()->InSearchResultsMode()) << c.word;
            EXPECT_TRUE(qobject_cast<AssetBrowserThumbnailViewProxyModel*>(Grid()->model())->GetShowSearchResultsMode());
            EXPECT_EQ(SearchResults(), c.results) << c.word << ": folders are not results, nor files only inside a matching folder";
        }

        search.filterLineEdit()->clear();
        m_treeFilter.FilterUpdatedSlotImmediate();
        EXPECT_FALSE(Grid()->InSearchResultsMode()) << "clearing the text returns to the folder view";
        EXPECT_TRUE(GridRow("a.txt", Type::Source).isValid());
    }

    TEST_F(ThumbnailViewTest, ClickingASelectedItemStillAnnouncesTheWholeSelection)
    {
        SelectInTree("sub", Type::Folder);
        // The grid has a new root, and its items must be laid out before the rectangle of b.png is
        // read.
        QApplication::processEvents();
        const QModelIndex png = GridRow("b.png", Type::Source);
        ASSERT_TRUE(png.isValid());
        QSignalSpy clicked(m_view, &AssetBrowserThumbnailView::entryClicked);
        QSignalSpy doubleClicked(m_view, &AssetBrowserThumbnailView::entryDoubleClicked);
        QSignalSpy selection(m_view, &AssetBrowserThumbnailView::selectionChangedSignal);
        const QPoint centre = Grid()->visualRect(png).center();

        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        ASSERT_EQ(clicked.count(), 1);
        EXPECT_EQ(clicked.at(0).at(0).value<const AssetBrowserEntry*>(), EntryAt(png));
        ASSERT_GE(selection.count(), 1) << "the first click selects";
        // Forgets the first click's signals, so the count after the second click stands for that
        // click alone.
        selection.clear();

        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        ASSERT_EQ(selection.count(), 1) << "a click on the selected item changes nothing, yet is announced";
        // The first argument holds the whole selection and not a change, and the second, the
        // deselected items, is empty because nothing was given up.
        EXPECT_EQ(selection.at(0).at(0).value<QItemSelection>().indexes(), QModelIndexList{ png });
        EXPECT_TRUE(selection.at(0).at(1).value<QItemSelection>().isEmpty());

        QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        ASSERT_EQ(doubleClicked.count(), 1);
        EXPECT_EQ(doubleClicked.at(0).at(0).value<const AssetBrowserEntry*>(), EntryAt(png));

        // Created only now, so the earlier clicks are not in its count and the single click on
        // empty ground has to give exactly one clear.
        VqTest::PreviewRecorder preview;
        // Five pixels in from the bottom right corner. With a single item in the grid nothing
        // should lie there, and the assertion below makes sure of it.
        const QPoint empty(Grid()->viewport()->width() - 5, Grid()->viewport()->height() - 5);
        ASSERT_FALSE(Grid()->indexAt(empty).isValid());
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, empty);
        EXPECT_TRUE(m_view->GetSelectedAssets().empty());
        EXPECT_EQ(preview.m_clears, 1) << "clicking beside the items empties the preview";
    }

    TEST_F(ThumbnailViewTest, WhoeverHearsAClickMayClickAgainAskEmptyTheGridOrCloseTheView)
    {
        // The browser may answer a click with a question, and its window may close the view in that question's
        // loop, under the grid's own mouse release.
        using HostedView = VqTest::HostedWidget<AssetBrowserThumbnailView>;
        for (const VqTest::Closing closing : { VqTest::Closing::TheWidget, VqTest::Closing::ItsWindow })
        {
            SCOPED_TRACE(VqTest::ToString(closing));
            VqTest::CallbackCalls<HostedView> calls;
            // Makes a fresh view for each case the matrix runs, since a case may destroy the one
            // it was given.
            calls.make = [this, closing]
            {
                return std::make_unique<HostedView>(closing,
                    [this](QWidget* window)
                    {
                        auto* view = new AssetBrowserThumbnailView(window);
                        auto* layout = new QHBoxLayout(window);
                        layout->addWidget(view);
                        window->resize(500, 400);
                        // Each view hears the tree's folder being chosen.
                        m_tree->selectionModel()->clear();
                        view->SetAssetTreeView(m_tree);
                        return view;
                    });
            };
            calls.subscribe = [](HostedView& hosted, std::function<void()> callback) -> VqTest::CallbackCalls<HostedView>::Token
            {
                // The connection lives as long as this context object. The caller holds it as a
                // token, and dropping the token deletes the object and so disconnects the
                // callback.
                auto* context = new QObject;
                QObject::connect(&hosted.Widget(), &AssetBrowserThumbnailView::entryClicked, context, [callback] { callback(); });
                return std::shared_ptr<QObject>(context);
            };
            // Works on the hosted view's grid, not on the fixture's. The events are processed
            // between choosing the folder and clicking, so that b.png has its place.
            calls.trigger = [this](HostedView& hosted)
            {
                SelectInTree("sub", Type::Folder);
                QApplication::processEvents();
                VqQtComponents::AssetFolderThumbnailView* grid = hosted.Widget().GetThumbnailViewWidget();
                const QModelIndex png = VqTest::FindRow(*grid->model(), "b.png", Type::Source);
                ASSERT_TRUE(png.isValid());
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(png).center());
            };
            calls.ask = [](HostedView& hosted) { EXPECT_EQ(hosted.Widget().GetSelectedAssets().size(), 1u); };
            // The grid shows what the tree's selection holds: an empty folder takes every row away under the click.
            calls.clear = [this](HostedView&) { SelectInTree("empty", Type::Folder); };
            VqTest::RunCallbackMatrix(calls);
            QCoreApplication::processEvents();
            // Objects given to deleteLater need not be freed by the plain processEvents call, so
            // their deletion is forced here. Only then does a count of zero show that no grid was
            // left behind.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(VqTest::OpenWindowsOf<VqQtComponents::AssetFolderThumbnailView>(), 0)
                << "the grid of a view closed during a click outlived it";
        }
    }

    TEST_F(ThumbnailViewTest, TheViewMayCloseWhileItsContextMenuIsOpen)
    {
        // Offers an action unless told otherwise. That matters here, because a menu without
        // actions does not open and the answer below would never run.
        VqTest::ContextMenuListener handlers;
        SelectInTree("sub", Type::Folder);
        QPointer<AssetBrowserThumbnailView> view = m_view;
        // Taken before the menu opens, since the fixture's helper would go through m_view, which
        // the answer sets to null.
        VqQtComponents::AssetFolderThumbnailView* grid = Grid();
        bool answered = false;
        // As an owner closing the browser from inside the menu's event loop: the menu is the view's child.
        VqTest::AnswerNextPopup(
            [&](QWidget*)
            {
                answered = true;
                delete m_view;
                // The fixture's destructor deletes m_view too, so it must not keep the address of
                // the deleted view.
                m_view = nullptr;
            });
        const QPoint at(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &event);
        EXPECT_TRUE(answered);
        EXPECT_TRUE(view.isNull());
    }

    TEST_F(ThumbnailViewTest, TheViewMayCloseWhileItsContextMenuIsBuilt)
    {
        VqTest::ContextMenuListener handlers;
        SelectInTree("sub", Type::Folder);
        QPointer<AssetBrowserThumbnailView> view = m_view;
        VqQtComponents::AssetFolderThumbnailView* grid = Grid();
        // Runs after the handlers have added their actions, while the view is still on its way to
        // opening the menu. On return the view has to notice that it is gone and open nothing.
        handlers.m_afterAdding = [this]
        {
            delete m_view;
            m_view = nullptr;
        };
        bool shown = false;
        // If a menu did open, this notes it and closes it, so the test fails on its expectation
        // instead of waiting in the menu's loop.
        VqTest::AnswerNextPopup(
            [&shown](QWidget* popup)
            {
                shown = true;
                popup->close();
            });
        const QPoint at(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &event);
        EXPECT_TRUE(view.isNull());
        EXPECT_FALSE(shown) << "the menu of a closed view opened";
    }

    TEST_F(ThumbnailViewTest, TheContextMenuFallsBackToTheTreesFolderAndIsShownOnlyWithActions)
    {
        VqTest::ContextMenuListener handlers;
        handlers.m_offerAction = false;
        // Nothing selected anywhere: the handlers still hear an empty list, and an empty menu does not open.
        RightClickGrid();
        ASSERT_EQ(handlers.m_calls.size(), 1u);
        // The handlers are told which widget asked, the view itself and not the inner grid,
        // together with zero entries.
        EXPECT_EQ(handlers.m_calls[0], std::make_pair(static_cast<QWidget*>(m_view), size_t(0)));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

        // Nothing selected in the grid: the folder selected in the tree is offered, and the menu opens with the handler's action.
        SelectInTree("sub", Type::Folder);
        handlers.m_offerAction = true;
        QStringList shown;
        // Collects the texts from inside the menu's loop and then closes it; until it is closed
        // the right click below does not return.
        VqTest::AnswerNextPopup([&shown](QWidget* popup) {
            for (QAction* action : popup->actions())
            {
                shown.append(action->text());
            }
            popup->close();
        });
        RightClickGrid();
        ASSERT_EQ(handlers.m_calls.size(), 2u);
        EXPECT_EQ(Names(handlers.m_entries[1]), std::vector<std::string>{ "sub" });
        EXPECT_EQ(shown, QStringList{ "Open in tool" }) << "no \"Show In Folder\" outside search results";
        // With no item selected, the view answers with the entry at the grid's root, which is how
        // the tree's folder reaches the handlers.
        EXPECT_EQ(m_view->GetSelectedAssets(), Entries{ EntryAt(Grid()->rootIndex()) }) << "the grid selects the folder it shows";
    }

    TEST_F(ThumbnailViewTest, ShowInFolderIsOfferedForOneSearchResult)
    {
        SearchFor("b.png");
        ASSERT_TRUE(Grid()->InSearchResultsMode());

        VqTest::ContextMenuListener handlers;
        QSignalSpy showInFolder(m_view, &AssetBrowserThumbnailView::showInFolderTriggered);
        const QModelIndex png = GridRow("b.png", Type::Source);
        struct Case { std::vector<QModelIndex> selection; bool offered; };
        // One selected result gets the action; b.png together with the folder sub does not, as
        // there is no single place to show.
        for (const Case& c : { Case{ { png }, true }, Case{ { png, GridRow("sub", Type::Folder) }, false } })
        {
            SelectInGrid(c.selection);
            bool offered = false;
            VqTest::AnswerNextPopup([&offered](QWidget* popup) {
                for (QAction* action : popup->actions())
                {
                    if (action->text() == "Show In Folder")
                    {
                        offered = true;
                        // Triggered only where the action was found, which is in the first case.
                        // The single signal counted after the loop therefore belongs to b.png
                        // alone.
                        action->trigger();
                    }
                }
                popup->close();
            });
            RightClickGrid();
            EXPECT_EQ(offered, c.offered) << c.selection.size() << " selected";
        }
        ASSERT_EQ(showInFolder.count(), 1);
        EXPECT_EQ(showInFolder.at(0).at(0).value<const AssetBrowserEntry*>(), EntryAt(png));
    }

    TEST_F(ThumbnailViewTest, AResultThatLeavesTheTreeWhileItsMenuIsOpenIsNotShownInItsFolder)
    {
        // The asset database may drop the entry while the menu runs its event loop; the browser would then be sent to
        // an entry that is freed.
        SearchFor("b.png");
        ASSERT_TRUE(Grid()->InSearchResultsMode());
        VqTest::ContextMenuListener handlers;
        QSignalSpy showInFolder(m_view, &AssetBrowserThumbnailView::showInFolderTriggered);
        SelectInGrid({ GridRow("b.png", Type::Source) });
        bool clicked = false;
        VqTest::AnswerNextPopup([&](QWidget* popup) {
            auto* menu = static_cast<QMenu*>(popup);
            // 12 is the id under which the fixture added sub/b.png, the selected result. The entry
            // leaves the tree before the action is chosen.
            ASSERT_TRUE(m_world.m_root->RemoveFile(12));
            for (QAction* action : menu->actions())
            {
                if (action->text() == "Show In Folder")
                {
                    clicked = true;
                    // A real click on the action's rectangle, so the menu ends the way it does for
                    // a user, with the action as its outcome.
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    break;
                }
            }
            // The click normally closes the menu. If it is still open it has to be closed here, or
            // the right click would not return.
            if (menu->isVisible())
            {
                menu->close();
            }
        });
        RightClickGrid();
        // Shows that the action was there and was clicked, so the missing signal below is not
        // simply due to a missing action.
        EXPECT_TRUE(clicked);
        EXPECT_EQ(showInFolder.count(), 0);
    }

    TEST_F(ThumbnailViewTest, RenameOpensTheEditorOnlyWhenTheViewUtilitiesAllowIt)
    {
        SelectInTree(ScanFolderName(), Type::Folder);
        Focus();
        const QModelIndex empty = GridRow("empty", Type::Folder);
        const QModelIndex text = GridRow("a.txt", Type::Source);
        struct Case { std::vector<QModelIndex> selection; bool ready; bool opens; };
        // Two cases must refuse: one item while not ready, and two items while ready. The case
        // that opens the editor comes last, because the editor stays open and is used after the
        // loop.
        for (const Case& c : { Case{ { empty }, false, false }, Case{ { empty, text }, true, false }, Case{ { empty }, true, true } })
        {
            // Lives for one round only, so each case answers with its own readiness.
            VqTest::AssetProcessorReadiness readiness;
            readiness.m_ready = c.ready;
            SelectInGrid(c.selection);
            QTest::keyClick(Grid(), Qt::Key_F2);
            EXPECT_EQ(Editing(), c.opens) << c.selection.size() << " selected, ready " << c.ready;
        }
        QLineEdit* editor = Grid()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->text(), "empty");

        // An empty folder is renamed on disk when the editor commits.
        std::filesystem::create_directories(m_root + "/empty");
        editor->selectAll();
        QTest::keyClicks(editor, "renamed");
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_TRUE(std::filesystem::is_directory(m_root + "/renamed"));
        EXPECT_FALSE(std::filesystem::exists(m_root + "/empty"));
    }

    TEST_F(ThumbnailViewTest, DuplicateAndDeleteTakeTheSelectedSourcesAndLeaveProductsOut)
    {
        SelectInTree(ScanFolderName(), Type::Folder);
        Focus();
        // The order of a directory listing is unspecified, so the names are sorted. Only the top
        // level is listed, hence sub appears but not b.png.
        const auto files = [this] {
            std::vector<std::string> names;
            for (const auto& item : std::filesystem::directory_iterator(m_root))
            {
                names.push_back(item.path().filename().string());
            }
            std::sort(names.begin(), names.end());
            return names;
        };
        Grid()->selectionModel()->clearSelection();
        QTest::keyClick(Grid(), Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(files(), (std::vector<std::string>{ "a.txt", "sub" })) << "nothing selected, nothing duplicated";
        SelectInGrid({ GridRow("a.txt", Type::Source) });
        QTest::keyClick(Grid(), Qt::Key_D, Qt::ControlModifier);
        const std::vector<std::string> afterCopy = files();
        ASSERT_EQ(afterCopy.size(), 3u);
        // '-' sorts before '.', so the copy comes ahead of a.txt and is the first of the three
        // names. The search is limited to position 0, which makes it a test for the beginning of
        // the name.
        EXPECT_EQ(afterCopy[0].rfind("a-copy", 0), 0u) << afterCopy[0];

        VqFrameworkTest::MessageContext messages;
        // Set up only after the duplicate was checked on disk. From here on the test looks at the
        // requests recorded, not at the files.
        VqTest::FakeChangeProcessor processor;
        const std::vector<std::string>& requests = processor.m_requests;
        const QModelIndex source = GridRow("a.txt", Type::Source);
        // The product has the same name as the source, so only the entry type decides that nothing
        // is asked for.
        SelectInGrid({ GridRow("a.txt", Type::Product) });
        QTest::keyClick(Grid(), Qt::Key_Delete);
        EXPECT_TRUE(requests.empty()) << "a product is not deleted";
        SelectInGrid({ source });
        QTest::keyClick(Grid(), Qt::Key_Delete);
        ASSERT_EQ(requests.size(), 1u);
        // The space in front and the " > " behind enclose the whole path, so a longer path that
        // merely contains this one would not pass.
        EXPECT_NE(requests[0].find(" " + m_root + "/a.txt > "), std::string::npos) << requests[0];
    }

    TEST_F(ThumbnailViewTest, MoveAsksForTheDestinationAndMovesTheSelectedSourcesWithoutProducts)
    {
        // The fixture activates only the local settings; this adds the global ones while the
        // picker is in use.
        VQ::UserSettingsProvider pickerSettings;
        pickerSettings.Activate(VQ::UserSettings::CT_GLOBAL);
        VqFrameworkTest::MessageContext messages;
        VqTest::FakeChangeProcessor processor;
        // Two answers are queued because one move leads to two requests, both listed in the
        // expectation below.
        processor.Answer(true);
        processor.Answer(true);
        SelectInTree(ScanFolderName(), Type::Folder);
        SelectInGrid({ GridRow("a.txt", Type::Source), GridRow("a.txt", Type::Product) });
        // Has to be registered before MoveEntries, which does not return until the picker it opens
        // has been answered.
        VqTest::AnswerNextPicker("sub", Type::Folder);
        m_view->MoveEntries();
        const std::string move = m_root + "/a.txt > " + m_root + "/sub/a.txt";
        // The same move appears twice, led by 0 and then by 1. The selected product adds no
        // request of its own, although it has the same name.
        EXPECT_EQ(processor.m_requests, (std::vector<std::string>{ "0 " + move, "1 " + move }));
        pickerSettings.Deactivate();
    }

    TEST_F(ThumbnailViewTest, SelectEntryKeepsTheLastRowOfThatNameAndOpenItemForEditingStartsARename)
    {
        // Under the source a.txt both products show the name a.txt.
        SelectInTree("a.txt", Type::Source);
        ASSERT_EQ(Shown(), (std::vector<std::string>{ "a.txt", "a.txt" }));
        m_view->SelectEntry("a.txt");
        const QModelIndexList selected = Grid()->selectionModel()->selectedIndexes();
        ASSERT_EQ(selected.size(), 1);
        // Rows 0 and 1 both match. Each match replaces the one before it, so a single index
        // remains and it is row 1.
        EXPECT_EQ(selected.first().row(), 1);
        m_view->SelectEntry("A.txt");
        // "A.txt" matches no row, and a search without a match leaves the earlier selection as it
        // was.
        EXPECT_EQ(Grid()->selectionModel()->selectedIndexes(), selected) << "names compare case-sensitively";

        SelectInTree(ScanFolderName(), Type::Folder);
        Focus();
        VqTest::AssetProcessorReadiness readiness;
        m_view->OpenItemForEditing(QModelIndex());
        EXPECT_FALSE(Editing());
        // This index comes from the asset model and not from the grid's proxy, so the view has to
        // map it before it can select the row and open the editor.
        const QModelIndex empty = VqTest::FindRow(m_model, "empty", Type::Folder);
        m_view->OpenItemForEditing(empty);
        EXPECT_EQ(m_view->GetSelectedAssets(), Entries{ EntryAt(empty) });
        EXPECT_TRUE(Editing());
    }

    TEST_F(ThumbnailViewTest, OnlyTheExactMainNameMarksTheMainView)
    {
        EXPECT_FALSE(m_view->GetIsAssetBrowserMainView());
        // Differs from the main name only in case, which is not enough.
        m_view->SetName("assetbrowserthumbnailview_main");
        EXPECT_FALSE(m_view->GetIsAssetBrowserMainView());
        m_view->SetIsAssetBrowserMainView();
        EXPECT_TRUE(m_view->GetIsAssetBrowserMainView());
        EXPECT_EQ(m_view->GetName(), "AssetBrowserThumbnailView_main");
    }

    TEST_F(ThumbnailViewTest, EntryDragsStayInTheViewAndOtherDragsGoToTheHandlersWithTheShownFolder)
    {
        DragHandlers handlers;
        QMimeData entryData;
        // The content is a mere placeholder; the view takes the drag by its format, without
        // needing real entries in it.
        entryData.setData(AssetBrowserEntry::GetMimeType(), QByteArray("x"));
        QMimeData fileData;
        fileData.setUrls({ QUrl::fromLocalFile("/elsewhere/new.png") });
        // Qt hands the moves, the drop and the leave of a drag to the widget that accepted its entering.
        enum class End { Drop, Leave };
        // Plays a whole drag and returns a word for how it ended. After a refused enter it stops,
        // as nothing more would reach the view.
        const auto drag = [this](QMimeData& data, End end) {
            const QPoint at(10, 10);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            // Cleared beforehand, so an accepted event can only come from the view or its
            // handlers. The drop below is treated the same way.
            enter.setAccepted(false);
            QApplication::sendEvent(m_view, &enter);
            if (!enter.isAccepted())
            {
                return std::string("refused");
            }
            QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_view, &move);
            if (end == End::Leave)
            {
                QDragLeaveEvent leave;
                QApplication::sendEvent(m_view, &leave);
                return std::string("left");
            }
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            drop.setAccepted(false);
            QApplication::sendEvent(m_view, &drop);
            return std::string(drop.isAccepted() ? "dropped" : "ignored");
        };

        EXPECT_EQ(drag(fileData, End::Drop), "refused") << "the handlers decide about other drags";
        EXPECT_EQ(drag(entryData, End::Drop), "dropped");
        EXPECT_EQ(handlers.m_log, std::vector<std::string>{ "enter" }) << "an entry drag does not reach the handlers";

        handlers.m_accept = true;
        handlers.m_log.clear();
        // The handlers accept the drag, but without a folder there is no path to hand over: enter
        // and move are logged, the drop is not.
        EXPECT_EQ(drag(fileData, End::Drop), "ignored") << "no folder shown";
        EXPECT_EQ(handlers.m_log, (std::vector<std::string>{ "enter", "move" }));

        SelectInTree("sub", Type::Folder);
        handlers.m_log.clear();
        drag(fileData, End::Drop);
        drag(fileData, End::Leave);
        // The first drag ends with the path of the folder shown, the second with a leave and no
        // drop. Neither produces the plain "drop" entry.
        EXPECT_EQ(handlers.m_log, (std::vector<std::string>{ "enter", "move", "into " + m_root + "/sub", "enter", "move", "leave" }));
    }

    TEST_F(ThumbnailViewTest, TheSelectionOfATreeTableOrGridBecomesFavouritesInSelectionOrder)
    {
        // Removes the stored favourites before the manager is asked for, and again at the end, so
        // that what this test adds does not stay in the settings.
        QSettings().remove("AssetBrowserFavorites");
        AssetBrowserFavoritesManager& manager = *AssetBrowserFavoritesManager::GetInstance();
        const auto favourites = [&manager] {
            std::vector<std::string> names;
            for (const AssetBrowserFavoriteItem* item : manager.GetFavorites())
            {
                // Every favourite added here comes from an entry, which is what this cast relies
                // on.
                const auto* entryItem = static_cast<const EntryAssetBrowserFavoriteItem*>(item);
                names.push_back(entryItem->GetEntry() ? entryItem->GetEntry()->GetName().c_str() : "null");
            }
            return names;
        };
        // Sends the request that the button would send. Only the widget is passed along, so the
        // manager itself has to work out the selection from the kind of view.
        const auto press = [](QWidget* view) {
            AssetBrowserFavoriteRequestBus::Broadcast(&AssetBrowserFavoriteRequests::AddFavoriteEntriesButtonPressed, view);
        };
        QWidget plain;
        press(&plain);
        press(m_view);
        EXPECT_TRUE(favourites().empty()) << "neither another widget nor an empty selection adds anything";

        SelectInTree(ScanFolderName(), Type::Folder);
        // The folder is selected ahead of the product, and the favourites must appear in that
        // order.
        SelectInGrid({ GridRow("empty", Type::Folder), GridRow("a.txt", Type::Product) });
        press(m_view);
        EXPECT_EQ(favourites(), (std::vector<std::string>{ "empty", "a.txt" })) << "products count";

        AssetBrowserTableView table(&m_window);
        table.SetAssetTreeView(m_tree);
        SelectInTree("sub", Type::Folder);
        const QTreeView& tableWidget = *table.GetTableViewWidget();
        const QModelIndex png = VqTest::FindRow(*tableWidget.model(), "b.png", Type::Source);
        ASSERT_TRUE(png.isValid());
        tableWidget.selectionModel()->select(png, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The table holds b.png and the tree holds its folder sub. Pressing for the table first
        // puts b.png ahead of sub, behind the two favourites already there.
        press(&table);
        press(m_tree);
        EXPECT_EQ(favourites(), (std::vector<std::string>{ "empty", "a.txt", "b.png", "sub" }));
        QSettings().remove("AssetBrowserFavorites");
    }

    TEST(AssetBrowserThumbnailView, TheViewJoinsTheAssetBrowsersActionContext)
    {
        // Needs no tree or files and so does without the fixture, but the application must exist
        // before a widget can be made.
        VqTest::EditorApplication();
        VqTest::FakeActionManager actions;
        actions.AddContext("zeno.context.editor.assetbrowser");
        VqToolsFramework::HotKeyManager manager;
        VqToolsFramework::HotKeyWidgetRegistrationHelper registration;
        // The context is added and the registration announced before the view is built, since the
        // view joins the context while it is being constructed.
        VqToolsFramework::ActionManagerRegistrationNotificationBus::Broadcast(
            &VqToolsFramework::ActionManagerRegistrationNotifications::OnPostActionManagerRegistrationHook);
        AssetBrowserThumbnailView view;
        EXPECT_EQ(view.property("ActionContextWidgetIdentifier").toString(), "zeno.context.editor.assetbrowser");
        QStringList shortcuts;
        for (QAction* action : view.actions())
        {
            // With this context a shortcut fires only while the focus is in the view or one of its
            // children, so Del pressed elsewhere in the window does not reach it.
            EXPECT_EQ(action->shortcutContext(), Qt::WidgetWithChildrenShortcut);
            shortcuts.append(action->text() + " " + action->shortcut().toString());
        }
        EXPECT_EQ(shortcuts, (QStringList{ "Delete Action Del", "Rename Action F2", "Duplicate Action Ctrl+D" }));
    }
} // namespace
