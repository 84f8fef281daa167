/*
 * Tests the tree view as its users and neighbours meet it: mouse, keyboard, drag and context-menu
 * events go in, and the results are read from the selection, recorded signals, a fake change
 * processor or real temporary folders. Small bus handlers defined first record what the view
 * announces or asks of others. Modal menus, pickers and message boxes block the caller, so their
 * answers are set up before the action that opens them. Processor answers are likewise queued
 * before the key press or call that uses them. Every fixture starts with a shown view, which some
 * tests destroy on purpose.
 */
#include "AssetBrowser/AssetBrowserTreeViewFixture.h"
#include "AssetBrowser/ContextMenuListener.h"
#include "AssetBrowser/FakeChangeProcessor.h"
#include "AssetBrowser/PickerTestWorld.h"

#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntryUtils.h>

#include <VqQtComponents/Components/Widgets/DragAndDropBus.h>

#include <Common/TempFolder.h>
#include <Editor/AnswerModal.h>
#include <Editor/ShowWidget.h>
#include <Support/MessageContext.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QPointer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using VqTest::AssetBrowserTreeViewTest;
    using Type = AssetBrowserEntry::AssetEntryType;

    // Takes part in building a context menu for as long as it lives, and keeps the caller and the
    // entries it was given for the test to compare.
    class ContextMenuFiller : public AssetBrowserInteractionNotificationBus::Handler
    {
    public:
        explicit ContextMenuFiller(const char* action)
            : m_action(action)
        {
            BusConnect();
        }
        ~ContextMenuFiller() override { BusDisconnect(); }
        void AddEntryContextMenuActions(QWidget* caller, QMenu* menu, const VQStd::vector<const AssetBrowserEntry*>& entries) override
        {
            m_caller = caller;
            m_entries = AssetBrowserTreeViewTest::Names(entries);
            // A null action makes a pure listener: it notes the call but leaves the menu empty.
            if (m_action)
            {
                menu->addAction(m_action);
            }
        }
        const char* m_action;
        QWidget* m_caller = nullptr;
        std::vector<std::string> m_entries;
    };

    class CreationRecorder : public AssetBrowserFileCreationNotificationBus::Handler
    {
    public:
        CreationRecorder() { BusConnect(AssetBrowserFileCreationAddress); }
        ~CreationRecorder() override { BusDisconnect(); }
        void HandleAssetCreatedInEditor(VQStd::string_view assetPath, const VQ::Crc32& creatorBusId, bool initialFilenameChange) override
        {
            // One line per announcement: path, creator id as a number, and " rename" if the flag
            // is set, as in "/tmp/x/New Folder-2 0 rename".
            m_log.push_back(std::string(assetPath) + " " + std::to_string(VQ::u32(creatorBusId)) + (initialFilenameChange ? " rename" : ""));
        }
        std::vector<std::string> m_log;
    };

    // Stands for another module's drag handler on the tree view's drag context. The log keeps the
    // order of enter, leave and drop, so a test can also prove that it was never called.
    class ForeignDragHandler : public VqQtComponents::DragAndDropEventsBus::Handler
    {
    public:
        ForeignDragHandler() { BusConnect(AssetBrowserTreeView::DragContextId); }
        ~ForeignDragHandler() override { BusDisconnect(); }
        void DragEnter(QDragEnterEvent* event, VqQtComponents::DragAndDropContextBase&) override
        {
            m_log.push_back("enter");
            event->accept();
        }
        void DragLeave(QDragLeaveEvent*) override { m_log.push_back("leave"); }
        void DropIntoFolder(QDropEvent* event, VqQtComponents::DragAndDropContextBase&, const QString& path) override
        {
            m_log.push_back("drop " + path.toStdString());
            // Tests read the event's accepted state afterwards, so the handler has to mark the
            // drop as taken.
            event->accept();
        }
        std::vector<std::string> m_log;
    };

    TEST_F(AssetBrowserTreeViewTest, OnlyAFilterModelIsShown)
    {
        QStandardItemModel other;
        // The refused model must leave the earlier one in place, not an empty view; both the trace
        // and the model are checked.
        m_view->setModel(&other);
        EXPECT_TRUE(m_trace.Saw("Expecting AssetBrowserFilterModel"));
        EXPECT_EQ(m_view->model(), &m_filterModel);
        // Folders come first: the folder "/" of the outside scan folder, then Project; sub before a.txt.
        EXPECT_EQ(m_view->model()->index(1, 0).data().toString(), "Project");
        // Row 1 under Project, because the folder sub holds row 0.
        EXPECT_EQ(Row("a.txt", Type::Source).row(), 1);
        EXPECT_TRUE(m_view->isHeaderHidden());
    }

    TEST_F(AssetBrowserTreeViewTest, SelectedAssetsKeepTheClickOrderAndCanLeaveProductsOut)
    {
        // Sources and products lie in closed branches, so everything is opened before rows are
        // clicked.
        m_view->expandAll();
        Click(Row("b.png", Type::Source));
        Click(Row("a.txt", Type::Product), Qt::ControlModifier);
        Click(Row("c.fbx", Type::Source), Qt::ControlModifier);

        // Top to bottom the tree shows c.fbx, b.png and then a.txt, so this order can only come
        // from the clicks. The a.txt here is the product, not the source of the same name.
        EXPECT_EQ(Selected(), (std::vector<std::string>{ "b.png", "a.txt", "c.fbx" }));
        const auto withoutProducts = m_view->GetSelectedAssets(false);
        EXPECT_EQ(Names(withoutProducts), (std::vector<std::string>{ "b.png", "c.fbx" }));
    }

    TEST_F(AssetBrowserTreeViewTest, UpdateRequestsBeforeTheEventLoopRunsCostOneRelayout)
    {
        QSignalSpy relayouts(&m_filterModel, &QAbstractItemModel::layoutChanged);
        AssetBrowserViewRequestBus::Broadcast(&AssetBrowserViewRequests::Update);
        AssetBrowserViewRequestBus::Broadcast(&AssetBrowserViewRequests::Update);
        // Nothing happens inside the request itself: the relayout waits for the event loop, and
        // the second request joins the one already waiting.
        EXPECT_EQ(relayouts.count(), 0);
        QApplication::processEvents();
        EXPECT_EQ(relayouts.count(), 1);
        AssetBrowserViewRequestBus::Broadcast(&AssetBrowserViewRequests::Update);
        QApplication::processEvents();
        // A third request, made after the first relayout ran, gets its own; a pending mark that
        // was never taken back would swallow it.
        EXPECT_EQ(relayouts.count(), 2);
    }

    TEST_F(AssetBrowserTreeViewTest, ClearFilterClearsTextThenTypeThenRefilters)
    {
        std::vector<std::string> log;
        QObject::connect(m_view.get(), &AssetBrowserTreeView::ClearStringFilter, [&log]() { log.push_back("text"); });
        QObject::connect(m_view.get(), &AssetBrowserTreeView::ClearTypeFilter, [&log]() { log.push_back("type"); });
        QObject::connect(&m_filterModel, &AssetBrowserFilterModel::filterChanged, [&log]() { log.push_back("refiltered"); });
        AssetBrowserViewRequestBus::Broadcast(&AssetBrowserViewRequests::ClearFilter);
        // The filter signal has to come last, since refiltering earlier would still use the text
        // or type being cleared.
        EXPECT_EQ(log, (std::vector<std::string>{ "text", "type", "refiltered" }));
    }

    TEST_F(AssetBrowserTreeViewTest, TheContextMenuShowsOnlyWhatModulesAdd)
    {
        Click(Row("a.txt", Type::Source));
        const QPoint at = m_view->visualRect(Row("a.txt", Type::Source)).center();
        const auto rightClick = [this, at]()
        {
            // The event carries the point twice, in viewport coordinates to find the row and in
            // screen coordinates to place the menu.
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(m_view->viewport(), &event);
        };

        {
            // Lives in its own block so that it leaves the bus before the second filler joins;
            // otherwise both would be asked for the second menu.
            ContextMenuFiller addsNothing(nullptr);
            bool shown = false;
            VqTest::AnswerNextPopup([&shown](QWidget* popup) { shown = true; popup->close(); }, 20);
            rightClick();
            // Waits long enough for a wrongly opened popup to be noticed, as a missing one gives
            // no signal.
            QTest::qWait(300);
            EXPECT_FALSE(shown);
            // The view names itself as the caller, although the event was sent to its viewport.
            EXPECT_EQ(addsNothing.m_caller, m_view.get());
            EXPECT_EQ(addsNothing.m_entries, std::vector<std::string>{ "a.txt" });
        }

        ContextMenuFiller addsOpen("Open");
        QStringList texts;
        // Set up before the click because the menu runs its own event loop: rightClick returns
        // only once the popup is closed, and the texts are complete by then.
        VqTest::AnswerNextPopup(
            [&texts](QWidget* popup)
            {
                for (QAction* action : popup->actions())
                {
                    texts.append(action->text());
                }
                popup->close();
            });
        rightClick();
        EXPECT_EQ(texts, QStringList{ "Open" });
    }

    TEST_F(AssetBrowserTreeViewTest, TheViewMayCloseWhileItsContextMenuIsOpen)
    {
        Click(Row("a.txt", Type::Source));
        const QPoint at = m_view->visualRect(Row("a.txt", Type::Source)).center();
        ContextMenuFiller addsOpen("Open");
        // Becomes null when the view is deleted, which lets the test check the deletion without
        // touching a dead object.
        QPointer<AssetBrowserTreeView> view = m_view.get();
        bool answered = false;
        // As an owner closing the browser from inside the menu's event loop: the menu is the view's child.
        VqTest::AnswerNextPopup(
            [&](QWidget*)
            {
                answered = true;
                m_view.reset();
            });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_view->viewport()->mapToGlobal(at));
        // The view is destroyed while this call is still inside its menu handling, so after the
        // menu returns that handler may no longer touch the view or the menu.
        QApplication::sendEvent(m_view->viewport(), &event);
        EXPECT_TRUE(answered);
        EXPECT_TRUE(view.isNull());
    }

    TEST_F(AssetBrowserTreeViewTest, TheViewMayCloseWhileItsContextMenuIsBuilt)
    {
        Click(Row("a.txt", Type::Source));
        const QPoint at = m_view->visualRect(Row("a.txt", Type::Source)).center();
        VqTest::ContextMenuListener handlers;
        QPointer<AssetBrowserTreeView> view = m_view.get();
        // Runs while the handlers are still adding actions, one step earlier than in the test
        // above: the view disappears before its menu is ever shown.
        handlers.m_afterAdding = [this] { m_view.reset(); };
        bool shown = false;
        VqTest::AnswerNextPopup(
            [&shown](QWidget* popup)
            {
                shown = true;
                popup->close();
            });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(m_view->viewport(), &event);
        EXPECT_TRUE(view.isNull());
        // The popup answer stays armed for a menu that must not come; had one opened, it would
        // have been closed and noted here.
        EXPECT_FALSE(shown) << "the menu of a closed view opened";
    }

    TEST_F(AssetBrowserTreeViewTest, RemovingTheOneSelectedRowSelectsNoNeighbourInItsPlace)
    {
        // A single-choice picker: without the guard the view would hand the selection to the row's neighbour.
        m_view->setSelectionMode(QAbstractItemView::SingleSelection);
        m_view->expandAll();
        Click(Row("b.png", Type::Source));
        ASSERT_EQ(Selected(), std::vector<std::string>{ "b.png" });

        // 12 is the file id of b.png, so the removal travels through model and filter to the view
        // like any change of the tree.
        m_world.m_root->RemoveFile(12);
        EXPECT_TRUE(Selected().empty());
        // The current row is checked as well, because moving it to a neighbour would select that
        // neighbour in single selection mode.
        EXPECT_FALSE(m_view->currentIndex().isValid());
    }

    TEST_F(AssetBrowserTreeViewTest, RemovingOneOfTwoSelectedRowsKeepsTheOther)
    {
        m_view->expandAll();
        Click(Row("b.png", Type::Source));
        Click(Row("a.txt", Type::Source), Qt::ControlModifier);
        m_world.m_root->RemoveFile(12);
        // The counterpart to the test above: simply clearing the selection on every removal would
        // pass there and fail here.
        EXPECT_EQ(Selected(), std::vector<std::string>{ "a.txt" });
    }

    TEST_F(AssetBrowserTreeViewTest, EveryFolderOffersOneFolderCreatorThatPicksAFreeName)
    {
        SourceFileCreatorList creators;
        // Asks twice with the same list, so that a creator already in it has to be noticed rather
        // than added again.
        for (int twice = 0; twice < 2; ++twice)
        {
            AssetBrowserInteractionNotificationBus::Broadcast(
                &AssetBrowserInteractionNotifications::AddSourceFileCreators, "/engine/Project", VQ::Uuid(), creators);
        }
        ASSERT_EQ(creators.size(), 1u);
        EXPECT_EQ(creators[0].m_identifier, "Folder_Creator");
        EXPECT_EQ(creators[0].m_displayText, "文件夹");

        VqTest::TempFolder folder;
        // With the plain name and "-1" both taken, the search for a free name has to go on to
        // "-2".
        std::filesystem::create_directory(folder.Path() / "New Folder");
        std::filesystem::create_directory(folder.Path() / "New Folder-1");
        CreationRecorder created;
        creators[0].m_creator(folder.Path().string().c_str(), VQ::Uuid::CreateRandom());
        const std::filesystem::path expected = folder.Path() / "New Folder-2";
        // The 0 is the creator id passed along, and "rename" shows that the new folder is
        // announced as still waiting for its first name.
        EXPECT_EQ(created.m_log, std::vector<std::string>{ expected.string() + " 0 rename" });
        EXPECT_TRUE(std::filesystem::is_directory(expected));
    }

    TEST_F(AssetBrowserTreeViewTest, AFolderTooDeepForAFolderPathToFitCreatesAndAnnouncesNothing)
    {
        SourceFileCreatorList creators;
        AssetBrowserInteractionNotificationBus::Broadcast(
            &AssetBrowserInteractionNotifications::AddSourceFileCreators, "/engine/Project", VQ::Uuid(), creators);
        ASSERT_EQ(creators.size(), 1u);
        // A folder that exists, but whose path leaves no room for "/New Folder" within the longest path there is.
        VqTest::TempFolder folder;
        std::filesystem::path deep = folder.Path();
        // Adds names of 200 characters, each with a separator, while there is room. From a
        // temporary path of 20 characters the length grows to 221, 422, 623 and 824, where the
        // loop ends.
        while (deep.string().size() + 200 < 1020)
        {
            deep /= std::string(200, 'd');
        }
        // Fills up the rest: from 824 this adds a separator and 196 characters, giving 1021 in
        // all. "/New Folder" would bring that to 1032. No single name exceeds 200 characters, so
        // the folder itself can still be made.
        deep /= std::string(1020 - deep.string().size(), 'e');
        ASSERT_TRUE(std::filesystem::create_directories(deep));
        CreationRecorder created;
        creators[0].m_creator(deep.string().c_str(), VQ::Uuid::CreateRandom());
        EXPECT_TRUE(created.m_log.empty()) << "announced: " << (created.m_log.empty() ? std::string() : created.m_log.front());
        // Also rules out a folder made under a shortened path, which the empty log alone would not
        // show.
        EXPECT_TRUE(std::filesystem::is_empty(deep));
        const std::vector<std::string> warnings = m_trace.Warnings();
        EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& text) { return text.find("the path is too long") != std::string::npos; }));
    }

    TEST_F(AssetBrowserTreeViewTest, AFolderThatCannotBeMadeIsNotAnnouncedAsCreated)
    {
        SourceFileCreatorList creators;
        AssetBrowserInteractionNotificationBus::Broadcast(
            &AssetBrowserInteractionNotifications::AddSourceFileCreators, "/engine/Project", VQ::Uuid(), creators);
        ASSERT_EQ(creators.size(), 1u);
        // A plain file stands where the folder to create in should be: no folder can be made inside it, even as root.
        VqTest::TempFolder folder;
        const std::filesystem::path notAFolder = folder.Path() / "plain.txt";
        // The temporary stream closes at the end of this statement, so the file exists on disk
        // before the creator runs.
        std::ofstream(notAFolder) << "x";
        CreationRecorder created;
        creators[0].m_creator(notAFolder.string().c_str(), VQ::Uuid::CreateRandom());
        EXPECT_FALSE(std::filesystem::exists(notAFolder / "New Folder"));
        // The announcement has to depend on the folder really having been made, since listeners
        // would otherwise be told to rename something that does not exist.
        EXPECT_TRUE(created.m_log.empty()) << "announced: " << (created.m_log.empty() ? std::string() : created.m_log.front());
        const std::vector<std::string> warnings = m_trace.Warnings();
        EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& text) { return text.find("Could not create the folder") != std::string::npos; }));
    }

    TEST_F(AssetBrowserTreeViewTest, AFilterUpdateOpensFoldersAndMakesTheFirstSourceCurrent)
    {
        VqTest::ReadyBrowser ready;
        m_view->SetName("filtered");
        m_view->UpdateAfterFilter(true, true);
        // The folders "/", "data" and "Art" come before the first source.
        EXPECT_EQ(Current(), "rock.png");
        // Project's branch opens too, although the current row lies in the "/" branch above it.
        EXPECT_TRUE(m_view->isExpanded(Row("sub", Type::Folder)));
        EXPECT_FALSE(m_view->isExpanded(Row("a.txt", Type::Source))) << "sources stay closed";
    }

    TEST_F(AssetBrowserTreeViewTest, APendingFileIsSelectedAtTheNextFilterUpdate)
    {
        m_view->SelectFileAtPathAfterUpdate("/engine/Project/sub/b.png");
        // The call only stores the path; the selection waits for the update.
        EXPECT_TRUE(Selected().empty());
        m_view->UpdateAfterFilter(false, false);
        EXPECT_EQ(Selected(), std::vector<std::string>{ "b.png" });
        m_view->clearSelection();
        // Clearing first makes a second use of the stored path visible, as it would select b.png
        // again.
        m_view->UpdateAfterFilter(false, false);
        EXPECT_TRUE(Selected().empty()) << "the path is used once";
    }

    TEST_F(AssetBrowserTreeViewTest, ARowAskedForIsSelectedOnceAtTheNextFilterUpdate)
    {
        m_view->expandAll();
        m_view->SetShowIndexAfterUpdate(Row("c.fbx", Type::Source));
        m_view->UpdateAfterFilter(false, false);
        EXPECT_EQ(Selected(), std::vector<std::string>{ "c.fbx" });

        // Moves the selection elsewhere, so that a remembered row would show by taking it back to
        // c.fbx.
        Click(Row("a.txt", Type::Source));
        m_view->UpdateAfterFilter(true, false);
        EXPECT_EQ(Selected(), std::vector<std::string>{ "a.txt" }) << "the row is forgotten once shown";
    }

    TEST_F(AssetBrowserTreeViewTest, ARowAskedForBeforeTheFilterResetsIsDroppedNotMisread)
    {
        m_view->expandAll();
        // The index belongs to rows that the reset below throws away. It has to become invalid
        // with them, since a plain row number could afterwards point at a different entry.
        m_view->SetShowIndexAfterUpdate(Row("c.fbx", Type::Source));
        // The filter's own update resets its rows before the view is told.
        m_filterModel.FilterUpdatedSlotImmediate();
        m_view->UpdateAfterFilter(false, false);
        EXPECT_TRUE(Selected().empty());
    }

    TEST_F(AssetBrowserTreeViewTest, WithoutAFilterTheSelectedRowStaysCurrentAndInView)
    {
        // With only 90 pixels of height the expanded tree does not fit, which is what lets the
        // selected row leave the view.
        m_view->resize(300, 90);
        m_view->expandAll();
        const QModelIndex deepFile = Row("c.fbx", Type::Source);
        Click(deepFile);
        m_view->scrollToTop();
        // NoUpdate takes the current row away and leaves the selection alone, so the update has
        // only the selection to restore it from.
        m_view->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        // Checks the starting point: if the row were still visible, the last check would pass
        // without any scrolling.
        ASSERT_FALSE(m_view->viewport()->rect().intersects(m_view->visualRect(deepFile)));

        m_view->UpdateAfterFilter(false, false);
        EXPECT_EQ(Current(), "c.fbx");
        EXPECT_EQ(Selected(), std::vector<std::string>{ "c.fbx" });
        EXPECT_TRUE(m_view->viewport()->rect().intersects(m_view->visualRect(deepFile)));
    }

    TEST_F(AssetBrowserTreeViewTest, OpeningAModelRowForEditingSelectsAndShowsIt)
    {
        m_view->resize(300, 90);
        QModelIndex sourceRow;
        // This index belongs to the asset browser model and not to the filter model the view
        // shows, so the view has to map it before selecting.
        ASSERT_TRUE(m_model.GetEntryIndex(EntryNamed("b.png", Type::Source), sourceRow));
        m_view->OpenItemForEditing(sourceRow);
        EXPECT_EQ(Selected(), std::vector<std::string>{ "b.png" });
        EXPECT_EQ(Current(), "b.png");
        EXPECT_TRUE(m_view->isExpanded(Row("sub", Type::Folder)));
        EXPECT_TRUE(m_view->viewport()->rect().intersects(m_view->visualRect(Row("b.png", Type::Source))));
        EXPECT_EQ(m_view->findChild<QLineEdit*>(), nullptr) << "no name editor while the asset processor cannot rename";

        m_view->clearSelection();
        // An invalid index is accepted and changes nothing; the selection was cleared so that a
        // stray one would be seen.
        m_view->OpenItemForEditing(QModelIndex());
        EXPECT_TRUE(Selected().empty());
    }

    TEST_F(AssetBrowserTreeViewTest, MoveAsksForTheDestinationAndMovesTheSelectedSourcesButNoProduct)
    {
        VQ::UserSettingsProvider pickerSettings;
        pickerSettings.Activate(VQ::UserSettings::CT_GLOBAL);
        VqFrameworkTest::MessageContext messages;
        VqTest::FakeChangeProcessor processor;
        VqTest::PickerBrowser browser{ &m_model };
        m_view->expandAll();

        Click(Row("a.txt", Type::Product));
        EXPECT_FALSE(VqTest::OpensModal([this] { m_view->MoveEntries(); })) << "a product alone is not moved";

        // Control keeps the product selected, so the move below starts with three entries of which
        // two are sources.
        Click(Row("b.png", Type::Source), Qt::ControlModifier);
        Click(Row("a.txt", Type::Source), Qt::ControlModifier);
        // Four answers for two sources: each needs one for its request 0 and one for its request
        // 1.
        for (int answer = 0; answer < 4; ++answer)
        {
            processor.Answer(true);
        }
        // The picker is modal, so its answer has to be in place before MoveEntries, which returns
        // only after the picker closed.
        VqTest::AnswerNextPicker("deep", Type::Folder);
        m_view->MoveEntries();
        const std::string b = "/engine/Project/sub/b.png > /engine/Project/sub/deep/b.png";
        const std::string a = "/engine/Project/a.txt > /engine/Project/sub/deep/a.txt";
        // Sources are handled one after the other in click order, b.png before a.txt, and the
        // first is finished before the second begins. The product adds no request.
        EXPECT_EQ(processor.m_requests, (std::vector<std::string>{ "0 " + b, "1 " + b, "0 " + a, "1 " + a }));
        pickerSettings.Deactivate();
    }

    // Delete and F2 as a user presses them, with a fake asset processor behind the file operations.
    class AssetBrowserTreeViewKeysTest : public AssetBrowserTreeViewTest
    {
    protected:
        // Key presses reach the view only in an active window with focus. Expanding everything
        // first lets the tests click any row.
        AssetBrowserTreeViewKeysTest()
        {
            m_view->expandAll();
            EXPECT_TRUE(VqTest::ShowActive(*m_view));
            m_view->setFocus();
        }
        void Press(int key) { QTest::keyClick(m_view.get(), Qt::Key(key)); }
        // Item views put their editors under the viewport, so this finds the open name editor and
        // gives null while there is none.
        QLineEdit* NameEditor() { return m_view->viewport()->findChild<QLineEdit*>(); }

        // As members of the derived fixture these two are built after the base's view and
        // destroyed before it.
        VqFrameworkTest::MessageContext m_messages;
        VqTest::FakeChangeProcessor m_processor;
    };

    TEST_F(AssetBrowserTreeViewKeysTest, DeleteChecksAsksAndDeletesTheSelectedSourceButNeverAProduct)
    {
        Click(Row("a.txt", Type::Product));
        Press(Qt::Key_Delete);
        Click(Row("deep", Type::Folder));
        // Makes a selection of a folder and a source. Nothing of it is deleted, not even the
        // source that could be deleted alone.
        Click(Row("b.png", Type::Source), Qt::ControlModifier);
        Press(Qt::Key_Delete);
        EXPECT_TRUE(m_processor.m_requests.empty()) << "a product alone, and a folder among several entries, are not deleted";

        Click(Row("b.png", Type::Source));
        // One answer for request 2, which comes first, and one for request 3, the deletion itself.
        m_processor.Answer(true);
        m_processor.Answer(true);
        QString warning;
        // The box is modal, so the click on its button is arranged before the key press that opens
        // it.
        VqTest::ClickInNextMessageBox("Delete", &warning);
        Press(Qt::Key_Delete);
        EXPECT_FALSE(warning.isEmpty()) << "the user is warned before anything goes";
        // A deletion has no destination, which leaves the text after ">" empty.
        EXPECT_EQ(m_processor.m_requests,
            (std::vector<std::string>{ "2 /engine/Project/sub/b.png > ", "3 /engine/Project/sub/b.png > " }));
    }

    TEST_F(AssetBrowserTreeViewKeysTest, F2EditsTheNameOfOneSelectedSourceAndTheTypedNameRenamesIt)
    {
        Click(Row("b.png", Type::Source));
        Click(Row("a.txt", Type::Source), Qt::ControlModifier);
        Press(Qt::Key_F2);
        Click(Row("a.txt", Type::Product));
        Press(Qt::Key_F2);
        EXPECT_TRUE(m_processor.m_requests.empty()) << "neither two entries nor a product are renamed";
        EXPECT_EQ(NameEditor(), nullptr);

        Click(Row("b.png", Type::Source));
        // Only the first request is answered here; the editor opens on that agreement, before any
        // new name is known.
        m_processor.Answer(true);
        Press(Qt::Key_F2);
        QLineEdit* editor = NameEditor();
        ASSERT_NE(editor, nullptr) << "the name editor opens once the asset processor agrees";
        EXPECT_EQ(QApplication::focusWidget(), editor);
        // The editor holds the name without its extension. Typing "stone" therefore gives
        // stone.png, with the extension put back.
        EXPECT_EQ(editor->text(), "b");
        // The typed text has to replace the old name, not be added to it.
        editor->selectAll();
        QTest::keyClicks(editor, "stone");
        // Queued before Return, because that key sends the rename.
        m_processor.Answer(true);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(m_processor.m_requests,
            (std::vector<std::string>{ "0 /engine/Project/sub/b.png > /engine/Project/sub/b.renameFileTestExtension",
                                       "1 /engine/Project/sub/b.png > /engine/Project/sub/stone.png" }));
    }

    TEST_F(AssetBrowserTreeViewKeysTest, AnAssetCreatedInTheEditorIsSelectedAndItsNameEditorOpens)
    {
        // Joins the model's signal to the view as the test's own wiring, since the fixture does
        // not connect the two.
        QObject::connect(&m_model, &AssetBrowserModel::RequestOpenItemForEditing, m_view.get(), &AssetBrowserTreeView::OpenItemForEditing);
        // The model names the new asset by the index it hands out for the entry, in a column of its own choosing.
        QModelIndex created;
        ASSERT_TRUE(m_model.GetEntryIndex(EntryNamed("b.png", Type::Source), created));
        m_processor.Answer(true);
        Q_EMIT m_model.RequestOpenItemForEditing(created);
        EXPECT_EQ(Selected(), std::vector<std::string>{ "b.png" });
        // The index from the model may lie in another column, and an editor opened there would not
        // appear over the shown name.
        EXPECT_EQ(m_view->currentIndex().column(), 0) << "the name is edited in the column the tree shows";
        ASSERT_NE(NameEditor(), nullptr);
        EXPECT_TRUE(NameEditor()->isVisible());
        EXPECT_EQ(NameEditor()->text(), "b");
    }

    TEST_F(AssetBrowserTreeViewKeysTest, ClosingTheViewWhileANameIsEditedRenamesNothing)
    {
        Click(Row("b.png", Type::Source));
        m_processor.Answer(true);
        Press(Qt::Key_F2);
        ASSERT_NE(NameEditor(), nullptr);
        QTest::keyClicks(NameEditor(), "stone");
        // With an answer waiting, a rename sent during closing would also succeed, so nothing but
        // the view itself can hold it back.
        m_processor.Answer(true);
        // The editor loses its focus as the window goes, which would otherwise report the typed name.
        m_view.reset();
        // Just the question from opening the editor was sent; the typed "stone" is dropped with
        // the view.
        EXPECT_EQ(m_processor.m_requests,
            std::vector<std::string>{ "0 /engine/Project/sub/b.png > /engine/Project/sub/b.renameFileTestExtension" });
    }

    TEST_F(AssetBrowserTreeViewTest, EachBadgeTickRefreshesAtMostOneVisibleSource)
    {
        m_view->expandAll();
        std::vector<std::string> refreshed;
        for (const char* name : { "a.txt", "b.png", "c.fbx", "rock.png" })
        {
            const auto* source = VQ::RttiCast<const SourceAssetBrowserEntry>(EntryNamed(name, Type::Source));
            ASSERT_TRUE(source && source->GetSourceControlThumbnailKey());
            // The key is made ready first, so that its refresh request can be heard by the
            // recorder connected next.
            source->GetSourceControlThumbnailKey()->SetReady(true);
            QObject::connect(source->GetSourceControlThumbnailKey().get(), &VqToolsFramework::Thumbnailer::ThumbnailKey::ThumbnailUpdateRequested,
                [&refreshed, name]() { refreshed.push_back(name); });
        }
        // Five ticks for four sources: the last one finds every key freshly refreshed and adds
        // nothing.
        for (int tick = 0; tick < 5; ++tick)
        {
            // Calls the slot by its name through Qt's meta-object system and runs it at once in
            // this thread. Renaming the slot would not break the build, only this test.
            QMetaObject::invokeMethod(m_view.get(), "OnUpdateSCThumbnailsList");
        }
        // Rows top to bottom; a key refreshed a moment ago refuses, so each tick moves on to the next.
        EXPECT_EQ(refreshed, (std::vector<std::string>{ "rock.png", "c.fbx", "b.png", "a.txt" }));
    }

    TEST_F(AssetBrowserTreeViewTest, BadgesRefreshOnlyWhileTheyAreShown)
    {
        m_view->expandAll();
        int refreshed = 0;
        for (const char* name : { "a.txt", "b.png", "c.fbx", "rock.png" })
        {
            const auto key = VQ::RttiCast<const SourceAssetBrowserEntry>(EntryNamed(name, Type::Source))->GetSourceControlThumbnailKey();
            key->SetReady(true);
            QObject::connect(key.get(), &VqToolsFramework::Thumbnailer::ThumbnailKey::ThumbnailUpdateRequested, [&refreshed]() { ++refreshed; });
        }
        // The icons have not been switched on yet, so time alone must not refresh anything.
        QTest::qWait(250);
        EXPECT_EQ(refreshed, 0);
        m_view->SetShowSourceControlIcons(true);
        // Waiting for two refreshes shows that the ticks repeat, where a single one could come
        // from switching on.
        EXPECT_TRUE(QTest::qWaitFor([&refreshed]() { return refreshed >= 2; }, 2000));
        m_view->SetShowSourceControlIcons(false);
        // The count is taken after switching off, so that the check below sees only refreshes that
        // came too late.
        const int stopped = refreshed;
        QTest::qWait(250);
        EXPECT_EQ(refreshed, stopped);
    }

    TEST_F(AssetBrowserTreeViewTest, ANameGivenBeforeTheBrowserIsReadyTakesEffectOnTheReadyNotice)
    {
        m_view->SetName("Picker");
        // The name is stored but not yet applied: column 1 still shows and no row is selected.
        EXPECT_FALSE(m_view->isColumnHidden(1));
        EXPECT_TRUE(Selected().empty());

        // The notice makes the view catch up: it hides the column and selects a first row, "/"
        // being the topmost.
        AssetBrowserComponentNotificationBus::Broadcast(&AssetBrowserComponentNotifications::OnAssetBrowserComponentReady);
        EXPECT_TRUE(m_view->isColumnHidden(1));
        EXPECT_EQ(Selected(), std::vector<std::string>{ "/" }) << "the first row, as nothing was selected";
    }

    TEST_F(AssetBrowserTreeViewTest, AViewWithoutAModelYetSitsOutEveryRequest)
    {
        // Windows make their views before they hand them a model.
        AssetBrowserTreeView bare;
        bare.SetName("Bare");
        AssetBrowserComponentNotificationBus::Broadcast(&AssetBrowserComponentNotifications::OnAssetBrowserComponentReady);
        AssetBrowserViewRequestBus::Broadcast(&AssetBrowserViewRequests::ClearFilter);
        AssetBrowserViewRequestBus::Broadcast(&AssetBrowserViewRequests::Update);
        // Update is carried out later, so the event loop has to run once for the view without a
        // model to go through that too.
        QApplication::processEvents();
        AssetBrowserViewRequestBus::Broadcast(&AssetBrowserViewRequests::SelectProduct, VQ::Data::AssetId(DeepGuid, 1));
        AssetBrowserViewRequestBus::Broadcast(&AssetBrowserViewRequests::SelectFileAtPath, VQStd::string("/engine/Project/a.txt"));
        bare.SelectFolder("/data/Art");
        bare.UpdateAfterFilter(true, true);
        EXPECT_TRUE(bare.GetSelectedAssets(true).empty());
        EXPECT_EQ(bare.GetEntryByPath(u"Project"), nullptr);
        // The shown tree answered the same requests.
        EXPECT_EQ(Selected(), std::vector<std::string>{ "a.txt" });
    }

    TEST_F(AssetBrowserTreeViewTest, ExpansionIsRememberedPerNameWhateverItsCase)
    {
        VqTest::ReadyBrowser ready;
        m_view->SetName("Picker");
        m_view->expand(Row("Project", Type::Folder));
        m_view->expand(Row("sub", Type::Folder));
        m_view->SaveState();
        // With the first view gone, the next ones can take their expansion only from the saved
        // state.
        m_view.reset();

        AssetBrowserTreeView sameName;
        sameName.setModel(&m_filterModel);
        // Naming comes after the model is set, as there have to be rows to expand when the saved
        // state is applied.
        sameName.SetName("PICKER");
        EXPECT_TRUE(sameName.isExpanded(Row("Project", Type::Folder)));
        EXPECT_TRUE(sameName.isExpanded(Row("sub", Type::Folder)));

        AssetBrowserTreeView otherName;
        otherName.setModel(&m_filterModel);
        otherName.SetName("Details");
        // A different name must not pick up the state saved for "Picker", even though both show
        // the same rows.
        EXPECT_FALSE(otherName.isExpanded(Row("Project", Type::Folder)));
    }

    TEST_F(AssetBrowserTreeViewTest, TheMainViewIsKnownByItsExactName)
    {
        m_view->SetIsAssetBrowserMainView();
        EXPECT_TRUE(m_view->GetIsAssetBrowserMainView());
        // Differs from the main view's name at most in letter case, which is enough to fail here,
        // while saved expansion ignores case.
        m_view->SetName("assetbrowsertreeview_main");
        EXPECT_FALSE(m_view->GetIsAssetBrowserMainView());
    }

    TEST_F(AssetBrowserTreeViewTest, AnEntryDroppedOnASourceGoesToTheSourcesFolder)
    {
        m_view->expandAll();
        QMimeData mime;
        Utils::ToMimeData(&mime, { EntryNamed("b.png", Type::Source) });
        // Connected only to prove that it stays silent for entries dragged within the browser.
        ForeignDragHandler handlers;

        const QPoint onSource = m_view->visualRect(Row("a.txt", Type::Source)).center();
        QDragEnterEvent enter(onSource, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &enter);
        // Qt's drag and drop events start out ignored, so an accepted one was accepted by the
        // view.
        EXPECT_TRUE(enter.isAccepted());

        QDropEvent drop(onSource, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        // a.txt is row 1 under Project, after the folder sub.
        EXPECT_EQ(m_model.m_drops, std::vector<std::string>{ "Project action 1 at 1,0" });
        EXPECT_TRUE(handlers.m_log.empty()) << "the browser's own drags never reach the other handlers";

        ASSERT_TRUE(Row("c_lod0.fbx", Type::Product).isValid());
        // The product lies deep in the tree and may be outside the viewport, where its rectangle
        // would give no usable point.
        m_view->scrollTo(Row("c_lod0.fbx", Type::Product));
        const QPoint onProduct = m_view->visualRect(Row("c_lod0.fbx", Type::Product)).center();
        QDragEnterEvent enterProduct(onProduct, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &enterProduct);
        QDropEvent dropOnProduct(onProduct, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &dropOnProduct);
        // A product has no folder directly above it, so the target climbs from c_lod0.fbx over
        // c.fbx to the folder deep.
        EXPECT_EQ(m_model.m_drops.back(), "deep action 1 at 0,0") << "from a product up through its source";
    }

    TEST_F(AssetBrowserTreeViewTest, ADropBelowTheLastRowIsIgnored)
    {
        QMimeData mime;
        Utils::ToMimeData(&mime, { EntryNamed("b.png", Type::Source) });
        // Two pixels above the lower edge. The branches are closed here, so the few top-level rows
        // end well before that point.
        QDropEvent drop(QPoint(10, m_view->viewport()->height() - 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &drop);
        EXPECT_FALSE(drop.isAccepted());
        EXPECT_TRUE(m_model.m_drops.empty());
    }

    TEST_F(AssetBrowserTreeViewTest, OtherDragsGoToTheBrowsersDragHandlersWithTheRowsPath)
    {
        m_view->expandAll();
        ForeignDragHandler handlers;
        QMimeData mime;
        // A plain file link and no browser entry, which is what sends this drag to the other
        // handlers.
        mime.setUrls({ QUrl::fromLocalFile("/tmp/outside.png") });
        const QPoint onFile = m_view->visualRect(Row("b.png", Type::Source)).center();

        QDragEnterEvent enter(onFile, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &enter);
        // Ends the first drag without a drop. The second enter has to be reported anew, not taken
        // as a continuation.
        QDragLeaveEvent leave;
        QApplication::sendEvent(m_view->viewport(), &leave);
        QDragEnterEvent enterAgain(onFile, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &enterAgain);
        QDropEvent drop(onFile, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &drop);
        // The handler gets the full path of the row under the mouse, even for a file; it is not
        // raised to the folder as with the browser's own entries.
        EXPECT_EQ(handlers.m_log, (std::vector<std::string>{ "enter", "leave", "enter", "drop /engine/Project/sub/b.png" }));
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_TRUE(m_model.m_drops.empty());
    }

    TEST_F(AssetBrowserTreeViewTest, ClickingASelectedRowReportsTheSelectionAgain)
    {
        std::vector<std::string> reports;
        QObject::connect(m_view.get(), &AssetBrowserTreeView::selectionChangedSignal,
            [&reports](const QItemSelection& selected, const QItemSelection& deselected)
            {
                const auto* entry = selected.isEmpty() ? nullptr : selected.indexes().front().data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>();
                // Each report is the first selected name and the number of deselected indexes, so
                // "Project -0" means that Project was selected and nothing was taken away.
                reports.push_back(std::string(entry ? entry->GetName().c_str() : "none") + " -" + std::to_string(deselected.indexes().size()));
            });
        const QModelIndex project = Row("Project", Type::Folder);
        Click(project);
        // The selection changes, then the click on the now selected row reports it again.
        EXPECT_EQ(reports, (std::vector<std::string>{ "Project -0", "Project -0" }));
        // Waits out the double-click interval, or the next press would count as the second half of
        // a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        Click(project);
        // One report more and not two: the selection did not change, so only the click on the
        // selected row reports.
        EXPECT_EQ(reports.size(), 3u);
        EXPECT_EQ(reports.back(), "Project -0");

        // A click that leaves the row unselected reports only the deselection.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        // Control toggles the row off. The change reports once, and the click adds nothing because
        // its row is no longer selected.
        Click(project, Qt::ControlModifier);
        ASSERT_EQ(reports.size(), 4u);
        // The name part is compared and the number after the dash is left open.
        EXPECT_EQ(reports.back().substr(0, 6), "none -");
    }

    TEST_F(AssetBrowserTreeViewTest, TopLevelBranchesAreDarkUnlessSelected)
    {
        const QModelIndex project = Row("Project", Type::Folder);
        // Stays valid for the whole test: expanding Project adds rows below it, and nothing above
        // it opens.
        const int y = m_view->visualRect(project).center().y();
        const QColor dark(0x33, 0x33, 0x33);
        // The pixel at x 1 lies left of the row's text, in the strip where the branches are drawn.
        EXPECT_EQ(m_view->viewport()->grab().toImage().pixelColor(1, y), dark);
        m_view->expand(project);
        const QModelIndex sub = Row("sub", Type::Folder);
        EXPECT_NE(m_view->viewport()->grab().toImage().pixelColor(1, m_view->visualRect(sub).center().y()), dark)
            << "rows below the top level keep the style's branches";

        Click(project);
        EXPECT_NE(m_view->viewport()->grab().toImage().pixelColor(1, y), dark);
    }

    TEST_F(AssetBrowserTreeViewTest, CtrlDDuplicatesTheSelectedSourceButNotItsProduct)
    {
        // Duplicating copies on disk, so this test needs a real folder and file behind its entries
        // and not just the made-up paths of the fixture.
        VqTest::TempFolder folder;
        const std::filesystem::path project = folder.Path() / "Proj";
        std::filesystem::create_directory(project);
        { std::ofstream(project / "note.txt") << "note"; }
        const VQ::Uuid noteGuid = VQ::Uuid::CreateString("{AAAAAAAA-0000-0000-0000-000000000003}");
        m_world.ScanFolder(3, project.string().c_str());
        m_world.File(30, 3, "note.txt");
        m_world.Source(30, 130, noteGuid);
        m_world.Product(noteGuid, 0, "pc/note.txt");
        m_view->expandAll();
        // Another view with the same keys in the same window, as the browser window holds.
        AssetBrowserTreeView otherView(m_view.get());
        otherView.setModel(&m_filterModel);
        otherView.show();

        ASSERT_TRUE(VqTest::ShowActive(*m_view));
        m_view->setFocus();
        Click(Row("note.txt", Type::Source));
        // Source and product are selected together, so the key has to sort out the product by
        // itself.
        Click(Row("note.txt", Type::Product), Qt::ControlModifier);
        QTest::keyClick(m_view.get(), Qt::Key_D, Qt::ControlModifier);

        std::vector<std::string> files;
        for (const auto& file : std::filesystem::directory_iterator(project))
        {
            files.push_back(file.path().filename().string());
        }
        // A directory is listed in no fixed order.
        std::sort(files.begin(), files.end());
        // Exactly one copy: had the product been duplicated as well, another file would be listed.
        EXPECT_EQ(files, (std::vector<std::string>{ "note-copy1.txt", "note.txt" }));
    }

    //! Built before the tree view fixture, so that its models are built without the path column.
    struct WithoutPathColumn
    {
        // Base classes are built in the order they are listed and destroyed in reverse, so the
        // setting is in force before the first model is made and until the last is gone. Swapping
        // the two bases would lose that.
        VqTest::ListViewSetting m_withoutPath{ false };
    };
    // The old list view: the filter model shows the display name but not the path.
    class AssetBrowserTreeViewWithoutPathTest
        : private WithoutPathColumn
        , public AssetBrowserTreeViewTest
    {
    };

    TEST_F(AssetBrowserTreeViewWithoutPathTest, NestedRowsAreSelectedFollowedAndKeptCurrent)
    {
        // Confirms that the setting reached the filter model; with more columns the rest would
        // only repeat the tests above.
        ASSERT_EQ(m_filterModel.columnCount(), 1);
        m_view->resize(300, 90);
        QModelIndex sourceRow;
        // c.fbx lies two folders below Project, so opening it has to find the right parent at each
        // level with just one column to go by.
        ASSERT_TRUE(m_model.GetEntryIndex(EntryNamed("c.fbx", Type::Source), sourceRow));
        m_view->OpenItemForEditing(sourceRow);
        EXPECT_EQ(Selected(), std::vector<std::string>{ "c.fbx" });
        EXPECT_EQ(Current(), "c.fbx");
        EXPECT_TRUE(m_view->isExpanded(Row("sub", Type::Folder)));
        EXPECT_TRUE(m_view->isExpanded(Row("deep", Type::Folder)));
        const QModelIndex deepFile = Row("c.fbx", Type::Source);
        EXPECT_TRUE(m_view->viewport()->rect().intersects(m_view->visualRect(deepFile)));

        m_view->expandAll();
        m_view->scrollToTop();
        // Drops the current row but keeps the selection, leaving the update to find the nested row
        // again and scroll to it.
        m_view->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        ASSERT_FALSE(m_view->viewport()->rect().intersects(m_view->visualRect(deepFile)));
        m_view->UpdateAfterFilter(false, false);
        EXPECT_EQ(Current(), "c.fbx");
        EXPECT_TRUE(m_view->viewport()->rect().intersects(m_view->visualRect(deepFile)));

        // A file added next to the selected one shows in its folder.
        m_world.File(15, 1, "sub/deep/d.txt");
        // The search starts at the folder deep, so the new file must be found below its own folder
        // and not just somewhere in the tree.
        EXPECT_TRUE(VqTest::FindRow(m_filterModel, "d.txt", Type::Source, Row("deep", Type::Folder)).isValid());
    }
} // namespace
