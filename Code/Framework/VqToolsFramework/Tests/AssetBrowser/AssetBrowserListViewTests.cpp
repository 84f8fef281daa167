/*
 * Works a list view of assets with synthetic clicks, keys, context menus and drags, and checks the
 * selection, the column widths and the file operations that follow. A click selects an entry, a
 * key or call starts the operation, and the request it sends lands in m_processor, where its order
 * and text can be compared. Replies, message box clicks, picker choices and popup handlers have to
 * be arranged before the action that needs them, since that action does not return until it has
 * its answer. The view shows the list model, which has to be rebuilt before it has rows.
 */
#include "AssetBrowser/ContextMenuListener.h"
#include "AssetBrowser/DiskProjectFixture.h"
#include "AssetBrowser/PickerTestWorld.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntryUtils.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserListModel.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserListView.h>

#include <VqCore/UserSettings/UserSettingsProvider.h>

#include <Editor/AnswerModal.h>
#include <Editor/ShowWidget.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using Type = AssetBrowserEntry::AssetEntryType;
    namespace fs = std::filesystem;

    // The project on disk with a.txt (a source with the product a.product) and b.png (a source), listed by a
    // list view 400 pixels wide in a window of its own.
    class AssetBrowserListViewTest : public VqTest::DiskProjectTest
    {
    protected:
        // The base fixture brings a.txt and its product; b.png is added here as a source without
        // products, so the rows are a.txt, a.product, b.png.
        AssetBrowserListViewTest()
        {
            AddFile(11, "b.png", "b");
            m_world.Source(11, 101, VQ::Uuid::CreateName("b.png"));
            m_filterModel.setSourceModel(&m_model);
            m_listModel.setSourceModel(&m_filterModel);
            // Rebuilt by hand so that the rows exist before the view is given the model.
            m_listModel.UpdateListModelMaps();
            m_view = std::make_unique<AssetBrowserListView>();
            m_view->resize(400, 200);
            m_view->setModel(&m_listModel);
            m_view->show();
            // Lets the pending show and layout events run, as the tests take click positions from
            // visualRect().
            QApplication::processEvents();
        }

        std::string NameAt(int row)
        {
            const auto* entry = m_listModel.index(row, 0).data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>();
            return entry ? entry->GetName().c_str() : "null";
        }
        // visualRect() answers in viewport coordinates, so the click goes to the viewport and not
        // to the view.
        void ClickRow(int row)
        {
            const QRect rect = m_view->visualRect(m_listModel.index(row, 0));
            QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        }
        std::vector<std::string> SelectedNames(bool includeProducts)
        {
            std::vector<std::string> names;
            for (const AssetBrowserEntry* entry : m_view->GetSelectedAssets(includeProducts))
            {
                names.push_back(entry->GetName().c_str());
            }
            return names;
        }
        // The context menu event is built and sent directly. sendEvent() is synchronous, so a menu
        // run by the handler has closed by the time this returns.
        void RightClick(const QPoint& point)
        {
            QContextMenuEvent event(QContextMenuEvent::Mouse, point, m_view->viewport()->mapToGlobal(point));
            QApplication::sendEvent(m_view->viewport(), &event);
        }

        // The view is declared last and so destroyed first, while the models it shows still exist.
        // Tests also reset it early to play an owner closing the browser.
        AssetBrowserFilterModel m_filterModel;
        AssetBrowserListModel m_listModel;
        std::unique_ptr<AssetBrowserListView> m_view;
    };

    TEST_F(AssetBrowserListViewTest, RowsShowSourcesWithTheirProductsAndColumnsTakeTheirShareOfTheWidth)
    {
        ASSERT_EQ(m_listModel.rowCount(), 3);
        EXPECT_EQ(NameAt(0), "a.txt");
        EXPECT_EQ(NameAt(1), "a.product");
        EXPECT_EQ(NameAt(2), "b.png");
        // At a width of 400 the first column gets half, 200, and a section may range from a tenth,
        // 40, to the full width, 400.
        EXPECT_EQ(m_view->columnWidth(0), 200);
        EXPECT_EQ(m_view->header()->minimumSectionSize(), 40);
        EXPECT_EQ(m_view->header()->maximumSectionSize(), 400);
        EXPECT_FALSE(m_view->header()->sectionsClickable());
        EXPECT_TRUE(m_view->header()->stretchLastSection());

        m_view->resize(600, 200);
        m_view->SetIsAssetBrowserMainView();
        // The view is 600 wide by now, but the limits still come from 400: they are not recomputed
        // until the entries are ready.
        EXPECT_EQ(m_view->header()->minimumSectionSize(), 40) << "the entries are not ready yet";
        EXPECT_TRUE(m_view->GetIsAssetBrowserMainView());
        VqTest::ReadyBrowser ready;
        // Naming the view takes its main view role away and works out the limits again, now from
        // 600: 60 and 600. The first column stays at 200 instead of going to 300.
        m_view->SetName("AssetBrowserListView_picker");
        EXPECT_FALSE(m_view->GetIsAssetBrowserMainView());
        EXPECT_EQ(m_view->header()->minimumSectionSize(), 60);
        EXPECT_EQ(m_view->header()->maximumSectionSize(), 600);
        EXPECT_EQ(m_view->columnWidth(0), 200) << "the first column is sized once";

        AssetBrowserListView other;
        // A filter model is the wrong kind for this view. It complains and must still answer a
        // request for the selection, with nothing.
        other.setModel(&m_filterModel);
        EXPECT_TRUE(m_trace.Saw("Expecting AssetBrowserListModel"));
        EXPECT_TRUE(other.GetSelectedAssets().empty());
    }

    TEST_F(AssetBrowserListViewTest, AClickSelectsOneEntryAndProductsAreLeftOutOnRequest)
    {
        QSignalSpy changed(m_view.get(), &AssetBrowserListView::selectionChangedSignal);
        ClickRow(1);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(SelectedNames(true), std::vector<std::string>{ "a.product" });
        // The product is still selected; leaving products out empties the answer, not the
        // selection.
        EXPECT_TRUE(SelectedNames(false).empty());
        ClickRow(2);
        EXPECT_EQ(SelectedNames(true), std::vector<std::string>{ "b.png" }) << "one entry at a time";
    }

    TEST_F(AssetBrowserListViewTest, CtrlDDuplicatesAndF2RenamesTheSelectedSourceButNeverAProduct)
    {
        // Keys and the focus check below depend on the window being active, so the test stops here
        // if it cannot be.
        ASSERT_TRUE(VqTest::ShowActive(*m_view));
        // Row 1 is the product: neither key may copy a file or send a request.
        ClickRow(1);
        QTest::keyClick(m_view.get(), Qt::Key_D, Qt::ControlModifier);
        QTest::keyClick(m_view.get(), Qt::Key_F2);
        EXPECT_FALSE(fs::exists(m_root + "/a-copy1.txt"));
        EXPECT_TRUE(m_processor.m_requests.empty());

        ClickRow(0);
        // The copy appears on disk without a request to the processor, as the full list of
        // requests at the end shows. The selection stays on a.txt, which F2 then renames.
        QTest::keyClick(m_view.get(), Qt::Key_D, Qt::ControlModifier);
        EXPECT_TRUE(fs::exists(m_root + "/a-copy1.txt"));

        // F2 sends a trial request with a made-up extension before it opens the editor, so its
        // reply has to be waiting.
        m_processor.Answer(true);
        QTest::keyClick(m_view.get(), Qt::Key_F2);
        auto* editor = m_view->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr) << "the name editor opens";
        EXPECT_EQ(QApplication::focusWidget(), editor);
        // With everything selected, the typed text replaces the old name. The extension is put
        // back afterwards: "renamed" becomes renamed.txt.
        editor->selectAll();
        QTest::keyClicks(editor, "renamed");
        // A second reply for the real rename, which is sent when Return commits the edit.
        m_processor.Answer(true);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(m_processor.m_requests, (std::vector<std::string>{ "0 " + m_root + "/a.txt > " + m_root + "/a.renameFileTestExtension",
                                                                     "1 " + m_root + "/a.txt > " + m_root + "/renamed.txt" }));
    }

    TEST_F(AssetBrowserListViewTest, ClosingTheViewWhileANameIsEditedRenamesNothing)
    {
        ASSERT_TRUE(VqTest::ShowActive(*m_view));
        ClickRow(2);
        m_processor.Answer(true);
        QTest::keyClick(m_view.get(), Qt::Key_F2);
        auto* editor = m_view->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, "stone");
        // This reply is there to remain unused: if closing the view committed the edit, the rename
        // would be requested and appear in the list below.
        m_processor.Answer(true);
        // Destroys the view with its editor still open and "stone" typed in it.
        m_view.reset();
        EXPECT_EQ(m_processor.m_requests, std::vector<std::string>{ "0 " + m_root + "/b.png > " + m_root + "/b.renameFileTestExtension" });
    }

    TEST_F(AssetBrowserListViewTest, DeleteAsksTheAssetProcessorAboutASourceButLeavesAProductAlone)
    {
        ASSERT_TRUE(VqTest::ShowActive(*m_view));
        ClickRow(1);
        QTest::keyClick(m_view.get(), Qt::Key_Delete);
        EXPECT_TRUE(m_processor.m_requests.empty());
        ClickRow(2);
        m_processor.Answer(true);
        // Arranged before the key press, because the message box holds that call until a button is
        // clicked.
        VqTest::ClickInNextMessageBox("Cancel");
        QTest::keyClick(m_view.get(), Qt::Key_Delete);
        // The request names no destination, so nothing follows the arrow. After Cancel no second
        // request is sent and the file stays.
        EXPECT_EQ(m_processor.m_requests, std::vector<std::string>{ "2 " + m_root + "/b.png > " }) << "the check only: the user cancelled";
        EXPECT_TRUE(fs::exists(m_root + "/b.png"));
    }

    TEST_F(AssetBrowserListViewTest, MoveAsksForTheDestinationAndMovesTheSelectedSourceButNeverAProduct)
    {
        VQ::UserSettingsProvider settings;
        // Two providers are active for the length of the test, one local and one global, and are
        // deactivated in reverse order at the end.
        settings.Activate(VQ::UserSettings::CT_LOCAL);
        VQ::UserSettingsProvider pickerSettings;
        pickerSettings.Activate(VQ::UserSettings::CT_GLOBAL);
        VqTest::PickerBrowser browser{ &m_model };
        // The folder has to be in the tree before the picker is told to choose it.
        AddFolder(12, "dest");

        ClickRow(1);
        // With products left out nothing remains to move, so the destination picker must not even
        // open.
        EXPECT_FALSE(VqTest::OpensModal([this] { m_view->MoveEntries(); })) << "a product alone is not moved";

        ClickRow(2);
        // One reply for the check and one for the move itself; both requests carry the same paths
        // and differ in the leading number.
        m_processor.Answer(true);
        m_processor.Answer(true);
        VqTest::AnswerNextPicker("dest", Type::Folder);
        m_view->MoveEntries();
        // The picker returns a folder, and the file keeps its name inside it: b.png goes to
        // dest/b.png.
        const std::string move = m_root + "/b.png > " + m_root + "/dest/b.png";
        EXPECT_EQ(m_processor.m_requests, (std::vector<std::string>{ "0 " + move, "1 " + move }));
        pickerSettings.Deactivate();
        settings.Deactivate();
    }

    TEST_F(AssetBrowserListViewTest, TheContextMenuOpensForOneSelectedEntryWithTheListenersActions)
    {
        VqTest::ContextMenuListener listener;
        const QPoint onRow = m_view->visualRect(m_listModel.index(2, 0)).center();
        // The event alone does not select the row beneath it, so the listener is not asked for
        // actions.
        RightClick(onRow);
        EXPECT_TRUE(listener.m_calls.empty()) << "nothing is selected";

        ClickRow(2);
        QStringList shown;
        VqTest::AnswerNextPopup(
            [&shown](QWidget* popup)
            {
                for (QAction* action : popup->actions())
                {
                    shown.append(action->text());
                }
                // Without this the menu would stay open and RightClick() would not return.
                popup->close();
            });
        RightClick(onRow);
        // The listener is called once, with the view as the parent widget and a single entry.
        EXPECT_EQ(listener.m_calls, (std::vector<std::pair<QWidget*, size_t>>{ { m_view.get(), 1 } }));
        EXPECT_EQ(shown, QStringList{ "Open in tool" });
    }

    TEST_F(AssetBrowserListViewTest, TheViewMayCloseWhileItsContextMenuIsOpen)
    {
        VqTest::ContextMenuListener listener;
        ClickRow(2);
        const QPoint onRow = m_view->visualRect(m_listModel.index(2, 0)).center();
        // Watches the view without owning it, so it can tell after the reset that the view is
        // really gone.
        QPointer<AssetBrowserListView> view = m_view.get();
        bool answered = false;
        // As an owner closing the browser from inside the menu's event loop: the menu is the view's child.
        VqTest::AnswerNextPopup(
            [&](QWidget*)
            {
                answered = true;
                // Runs while the view is still handling the context menu event, so the code after
                // the menu's event loop must not use the view or the menu any more.
                m_view.reset();
            });
        RightClick(onRow);
        EXPECT_TRUE(answered);
        EXPECT_TRUE(view.isNull());
    }

    TEST_F(AssetBrowserListViewTest, UpdatesCoalesceAndClearingTheFilterClearsBothFiltersThenAppliesIt)
    {
        QSignalSpy layout(&m_listModel, &QAbstractItemModel::layoutChanged);
        // Three requests before the event loop runs have to end in one layout change.
        AssetBrowserViewRequestBus::Broadcast(&AssetBrowserViewRequests::Update);
        AssetBrowserViewRequestBus::Broadcast(&AssetBrowserViewRequests::Update);
        AssetBrowserViewRequestBus::Broadcast(&AssetBrowserViewRequests::Update);
        EXPECT_EQ(layout.count(), 0) << "deferred";
        QApplication::processEvents();
        EXPECT_EQ(layout.count(), 1);
        // A request made after the deferred update has run must be scheduled again; a pending mark
        // that was never cleared would leave the count at 1.
        AssetBrowserViewRequestBus::Broadcast(&AssetBrowserViewRequests::Update);
        QApplication::processEvents();
        EXPECT_EQ(layout.count(), 2);

        std::vector<std::string> order;
        QObject::connect(m_view.get(), &AssetBrowserListView::ClearStringFilter, [&order] { order.push_back("string"); });
        QObject::connect(m_view.get(), &AssetBrowserListView::ClearTypeFilter, [&order] { order.push_back("type"); });
        QObject::connect(&m_filterModel, &AssetBrowserFilterModel::filterChanged, [&order] { order.push_back("filter"); });
        AssetBrowserViewRequestBus::Broadcast(&AssetBrowserViewRequests::ClearFilter);
        // The filter comes last, and once, so it is applied when the text and the type are both
        // cleared already.
        EXPECT_EQ(order, (std::vector<std::string>{ "string", "type", "filter" }));
    }

    TEST_F(AssetBrowserListViewTest, RemovingTheRowsOfTheSelectedRowClearsTheSelectionFirst)
    {
        ClickRow(1);
        QSignalSpy changed(m_view.get(), &AssetBrowserListView::selectionChangedSignal);
        // Called directly, so the model loses no row and the view's reaction can be seen by
        // itself. The range 2 to 2 leaves out the selected row 1, while 0 to 1 below includes it.
        m_view->rowsAboutToBeRemoved(QModelIndex(), 2, 2);
        EXPECT_EQ(changed.count(), 0) << "another row goes";
        EXPECT_EQ(SelectedNames(true), std::vector<std::string>{ "a.product" });
        m_view->rowsAboutToBeRemoved(QModelIndex(), 0, 1);
        // At least one signal, not exactly one: selecting a surviving row may add another. The
        // first is the one that must be a pure deselection.
        ASSERT_GE(changed.count(), 1);
        // The row is let go on its own while it still exists; only then may the view pick a surviving row.
        const auto selected = changed[0][0].value<QItemSelection>();
        const auto deselected = changed[0][1].value<QItemSelection>();
        EXPECT_TRUE(selected.isEmpty());
        ASSERT_FALSE(deselected.indexes().isEmpty());
        EXPECT_EQ(deselected.indexes().front().row(), 1);
        // The deselected index still has to lead to its entry, which works because the signal
        // comes before the row goes.
        EXPECT_EQ(deselected.indexes().front().data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>()->GetName(), "a.product");
        EXPECT_NE(SelectedNames(true), std::vector<std::string>{ "a.product" });
    }

    TEST_F(AssetBrowserListViewTest, OnlyDragsOfEntriesAreAcceptedOverTheList)
    {
        QMimeData entries;
        Utils::ToMimeData(&entries, { VqTest::FindEntry(*m_world.m_root, "b.png", Type::Source) });
        // Plain text that looks like a file address but carries no entries.
        QMimeData files;
        files.setText("file:///tmp/x.png");
        // Over b.png's row, which takes no drop itself.
        const QPoint point = m_view->visualRect(m_listModel.index(2, 0)).center();
        struct Case { const QMimeData* data; bool accepted; };
        for (const Case& c : { Case{ &entries, true }, Case{ &files, false } })
        {
            // Always carries the entries, even in the second case: Qt delivers a drag move just to
            // a widget that accepted the enter, so a refused enter would keep the move from being
            // tested.
            QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &entries, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_view->viewport(), &enter);
            ASSERT_TRUE(enter.isAccepted());
            QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, c.data, Qt::LeftButton, Qt::NoModifier);
            // Starts from the opposite of the expected result, so the view has to decide: with
            // entries the event begins ignored and must end accepted.
            move.setAccepted(!c.accepted);
            QApplication::sendEvent(m_view->viewport(), &move);
            EXPECT_EQ(move.isAccepted(), c.accepted) << c.data->formats().join(",").toStdString();
            QDragLeaveEvent leave;
            // Ends the drag, so the next case starts with a fresh enter.
            QApplication::sendEvent(m_view->viewport(), &leave);
        }
    }
} // namespace
