/*
 * Drives the asset table with synthesized mouse, key, drag and context menu events and checks its
 * rows, headers, selection and file requests against a small project on disk. The tree reads the
 * asset model through its own filter. Once SetAssetTreeView attaches the table, the table takes
 * its folder from the tree's selection and its search from the text part of the tree's filter, so
 * a test that needs rows attaches first and then selects a folder. Rename, move and delete
 * requests arrive at m_processor, and the answers, like those to modal windows, must be prepared
 * before the action that asks for them.
 */
#include "AssetBrowser/ContextMenuListener.h"
#include "AssetBrowser/EntryTreeLookup.h"
#include "AssetBrowser/FakeChangeProcessor.h"
#include "AssetBrowser/PreviewRecorder.h"
#include "AssetBrowser/DiskProjectFixture.h"
#include "AssetBrowser/PickerTestWorld.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntryUtils.h>
#include <VqToolsFramework/AssetBrowser/Search/Filter.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTableView.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeView.h>

#include <VqQtComponents/Components/Widgets/AssetFolderTableView.h>
#include <VqQtComponents/Components/Widgets/DragAndDropBus.h>

#include <VqCore/UserSettings/UserSettingsProvider.h>

#include <Editor/AnswerModal.h>
#include <Editor/ShowWidget.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QPalette>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using Type = AssetBrowserEntry::AssetEntryType;
    namespace fs = std::filesystem;

    using VqTest::PreviewRecorder;

    //! A feature that takes dragged files over the asset browser's views.
    class FileDropHandler : public VqQtComponents::DragAndDropEventsBus::Handler
    {
    public:
        // Listens under the tree view's drag context, which is also where the table sends the
        // files dragged over it.
        FileDropHandler() { BusConnect(AssetBrowserTreeView::DragContextId); }
        ~FileDropHandler() override { BusDisconnect(); }
        void DragEnter(QDragEnterEvent* event, VqQtComponents::DragAndDropContextBase&) override
        {
            m_log.push_back("enter");
            // In a real drag, Qt delivers the drop only to a widget that accepted the drag before.
            event->acceptProposedAction();
        }
        void DragLeave(QDragLeaveEvent*) override { m_log.push_back("leave"); }
        void DropIntoFolder(QDropEvent*, VqQtComponents::DragAndDropContextBase&, const QString& path) override
        {
            m_log.push_back("drop into " + path.toStdString());
        }
        std::vector<std::string> m_log;
    };

    // A project on disk: a.txt (a source with the product a.product), sub/b.png, sub/deep/c.fbx and
    // sub/deep/d.png, shown by a tree view whose filter holds a text part (tag "String") and a folder
    // part (tag "Folder"), as the asset browser's search box builds them, and a table that follows it.
    class AssetBrowserTableViewTest : public VqTest::DiskProjectTest
    {
    protected:
        AssetBrowserTableViewTest()
        {
            // Active before the views are built and until both are gone, which is why the
            // destructor resets them by hand.
            m_settings.Activate(VQ::UserSettings::CT_LOCAL);
            // A folder is added before the entries inside it.
            AddFolder(11, "sub");
            AddFile(12, "sub/b.png", "b");
            AddFolder(13, "sub/deep");
            AddFile(14, "sub/deep/c.fbx", "c");
            AddFile(15, "sub/deep/d.png", "d");

            // Empty until Search puts a StringFilter into it; while it is empty it hides nothing,
            // and the tree is limited by the folder part alone.
            m_text = QSharedPointer<CompositeFilter>::create(CompositeFilter::LogicOperatorType::OR);
            m_text->SetTag("String");
            // The tree's folder part (here hiding d.png) is the tree's own business, not the table's.
            auto folders = QSharedPointer<CustomFilter>::create([](const AssetBrowserEntry* entry) { return entry->GetName() != "d.png"; });
            folders->SetTag("Folder");
            auto filter = QSharedPointer<CompositeFilter>::create(CompositeFilter::LogicOperatorType::AND);
            filter->AddFilter(m_text);
            filter->AddFilter(folders);
            filter->SetFilterPropagation(AssetBrowserEntryFilter::Down);
            m_treeFilter.setSourceModel(&m_model);
            m_treeFilter.SetFilter(filter);

            m_tree = std::make_unique<AssetBrowserTreeView>();
            m_tree->setModel(&m_treeFilter);
            m_table = std::make_unique<AssetBrowserTableView>();
            m_table->resize(500, 300);
            // Shown and laid out here, because the click helpers compute their points from the
            // geometry of the rows and the header.
            m_table->show();
            QApplication::processEvents();
        }
        ~AssetBrowserTableViewTest() override
        {
            // The table follows the tree, so it goes first. In a test that has already closed the
            // table this reset does nothing.
            m_table.reset();
            m_tree.reset();
            m_settings.Deactivate();
        }

        // Dereferences m_table, so neither this nor the helpers built on it may be called after a
        // test has reset the table.
        VqQtComponents::AssetFolderTableView& Widget() { return *m_table->GetTableViewWidget(); }
        // Indexes passed to the widget must come from this model; those of m_model or m_treeFilter
        // belong to other models.
        QAbstractItemModel& Shown() { return *Widget().model(); }

        //! Selects the folder in the tree, as a click there would.
        void SelectInTree(const std::string& folder)
        {
            const QModelIndex index = VqTest::FindRow(m_treeFilter, folder, Type::Folder);
            // A failed ASSERT leaves this helper only, and the calling test runs on with the old
            // selection.
            ASSERT_TRUE(index.isValid()) << folder;
            m_tree->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        //! The entries of the rows under the table's root, in order.
        std::vector<std::string> Rows()
        {
            std::vector<std::string> names;
            for (int row = 0; row < Shown().rowCount(Widget().rootIndex()); ++row)
            {
                // The row is read under the widget's root index, so the result is the content of
                // the folder shown. A row that carries no entry is listed as "null" instead of
                // being skipped.
                const auto* entry = Shown().index(row, 0, Widget().rootIndex()).data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>();
                names.push_back(entry ? entry->GetName().c_str() : "null");
            }
            return names;
        }
        QStringList Headers()
        {
            // A section without a title adds an empty string, so positions in the list match the
            // column numbers.
            QStringList texts;
            for (int section = 0; section < Shown().columnCount(); ++section)
            {
                texts.append(Shown().headerData(section, Qt::Horizontal).toString());
            }
            return texts;
        }
        // Searches just the rows under the current root and gives an invalid index when the name
        // is not among them. The index is for immediate use: selecting another folder or starting
        // a search can make it stale.
        QModelIndex RowOf(const std::string& name)
        {
            for (int row = 0; row < Shown().rowCount(Widget().rootIndex()); ++row)
            {
                const QModelIndex index = Shown().index(row, 0, Widget().rootIndex());
                const auto* entry = index.data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>();
                if (entry && name == entry->GetName().c_str())
                {
                    return index;
                }
            }
            return QModelIndex();
        }
        void ClickRow(const std::string& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        {
            const QModelIndex index = RowOf(name);
            ASSERT_TRUE(index.isValid()) << name;
            // Mouse events of an item view go to its viewport, and visualRect is in viewport
            // coordinates as well, so the point needs no mapping.
            QTest::mouseClick(Widget().viewport(), Qt::LeftButton, modifiers, Widget().visualRect(index).center());
        }
        void ClickHeader(int section)
        {
            QHeaderView* header = Widget().header();
            // Aims at the middle of the section, away from its borders, where a press would start
            // a resize. A section that begins at 100 and is 80 wide is clicked at x = 140.
            const QPoint point(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        }
        void RightClick(const QPoint& point)
        {
            // QTest's mouse clicks produce no context menu event, so one is built here. sendEvent
            // returns only when the event is handled; if a menu runs its own event loop, that is
            // after the menu closes, so its answer has to be set up before this call.
            QContextMenuEvent event(QContextMenuEvent::Mouse, point, Widget().viewport()->mapToGlobal(point));
            QApplication::sendEvent(Widget().viewport(), &event);
        }
        //! Types the text into the search, as the search box does: the tree's filter is updated at once.
        void Search(const QString& text)
        {
            // The old text is removed first, so a new search replaces the last one instead of
            // being joined to it by OR. An empty text leaves the group empty, which ends the
            // search.
            m_text->RemoveAllFilters();
            if (!text.isEmpty())
            {
                auto string = QSharedPointer<StringFilter>::create();
                string->SetFilterString(text);
                m_text->AddFilter(string);
            }
            m_treeFilter.FilterUpdatedSlotImmediate();
        }
        std::vector<std::string> Selected()
        {
            std::vector<std::string> names;
            for (const AssetBrowserEntry* entry : m_table->GetSelectedAssets())
            {
                names.push_back(entry->GetName().c_str());
            }
            return names;
        }

        VQ::UserSettingsProvider m_settings;
        VqTest::ReadyBrowser m_ready{ &m_model };
        // The same object sits inside the filter given to m_treeFilter, so Search can change it in
        // place.
        QSharedPointer<CompositeFilter> m_text;
        AssetBrowserFilterModel m_treeFilter;
        std::unique_ptr<AssetBrowserTreeView> m_tree;
        std::unique_ptr<AssetBrowserTableView> m_table;
    };

    TEST_F(AssetBrowserTableViewTest, WithoutATreeTheTableIsEmptyAndWithOneItShowsTheSelectedFolder)
    {
        EXPECT_EQ(Shown().rowCount(), 0);
        m_table->SetAssetTreeView(m_tree.get());
        EXPECT_EQ(m_tree->GetAttachedTableView(), m_table.get());
        SelectInTree("sub");
        EXPECT_EQ(Rows(), (std::vector<std::string>{ "deep", "b.png" })) << "folders first";
        EXPECT_EQ(Headers(), (QStringList{ "Name", "Type", "Disk Size (KiB)", "Vertices", "Approximate Size" }));
        SelectInTree("deep");
        EXPECT_EQ(Rows(), (std::vector<std::string>{ "c.fbx", "d.png" }));
        EXPECT_FALSE(VqTest::FindRow(m_treeFilter, "d.png", Type::Source).isValid()) << "the tree hides it";

        m_table->SelectEntry("d.png");
        EXPECT_EQ(Selected(), std::vector<std::string>{ "d.png" });
        // With nothing selected in the tree the table has no folder to show, and its root becomes
        // the invalid index.
        m_tree->selectionModel()->clearSelection();
        EXPECT_FALSE(Widget().rootIndex().isValid());

        // The root is already invalid from the cleared selection, so a table that still followed
        // the tree would show itself by a valid root after the next selection.
        m_table->SetAssetTreeView(nullptr);
        SelectInTree("sub");
        EXPECT_FALSE(Widget().rootIndex().isValid()) << "a detached table no longer follows";
    }

    TEST_F(AssetBrowserTableViewTest, TheNameColumnShowsItsNamesWholeUntilTheUserSizesIt)
    {
        AddFile(16, "sub/deep/robot_arm_gripper_finger_pad.png", "e");
        m_table->resize(900, 300);
        m_table->SetAssetTreeView(m_tree.get());
        SelectInTree("deep");
        QApplication::processEvents();
        QHeaderView* header = Widget().header();
        // The cast picks the public declaration in QAbstractItemView. The call is virtual, so it
        // still measures with the widget's own version.
        const int names = static_cast<const QAbstractItemView&>(Widget()).sizeHintForColumn(0);
        EXPECT_GT(names, header->defaultSectionSize()) << "the long name needs more than the default width";
        EXPECT_GE(header->sectionSize(0), names);
        const QModelIndex row = RowOf("robot_arm_gripper_finger_pad.png");
        ASSERT_TRUE(row.isValid());
        EXPECT_GE(header->sectionSize(0), Widget().fontMetrics().horizontalAdvance(QStringLiteral("robot_arm_gripper_finger_pad.png")));
        // The fitted width has an upper bound too: in a viewport 880 wide, for example, the name
        // column may take 440 at most.
        EXPECT_LE(header->sectionSize(0), Widget().viewport()->width() / 2) << "the other columns keep their room";

        // Sized by hand, the column keeps the width its user gave it.
        header->resizeSection(0, 120);
        // Showing another folder is a moment when the column could be fitted to its names again;
        // the 120 set by hand must survive it.
        SelectInTree("sub");
        QApplication::processEvents();
        EXPECT_EQ(header->sectionSize(0), 120);
    }

    TEST_F(AssetBrowserTableViewTest, ATextSearchFlattensTheMatchingFilesWithTheirPathsAndClearingItRestoresTheFolder)
    {
        m_table->SetAssetTreeView(m_tree.get());
        SelectInTree("deep");
        Search("png");
        std::vector<std::string> found = Rows();
        // Sorted because the test is about which files are found, not about the order of the
        // results.
        std::sort(found.begin(), found.end());
        // d.png is found although the folder part of the tree's filter hides it: the table takes
        // over the text part alone.
        EXPECT_EQ(found, (std::vector<std::string>{ "b.png", "d.png" })) << "every matching file, from all folders";
        // The column count stays at five in a search; the last two columns merely lose their
        // titles.
        EXPECT_EQ(Headers(), (QStringList{ "Name", "Type", "Path", "", "" }));
        const QModelIndex deepPng = RowOf("d.png");
        EXPECT_EQ(deepPng.sibling(deepPng.row(), 2).data().toString().toStdString(),
            VqTest::FindEntry(*m_world.m_root, "d.png", Type::Source)->GetDisplayPath().toStdString());

        Search("");
        // Picks a folder other than the one shown before the search, so the rows prove that the
        // table follows the tree again.
        SelectInTree("sub");
        EXPECT_EQ(Rows(), (std::vector<std::string>{ "deep", "b.png" }));
        EXPECT_EQ(Headers()[2], "Disk Size (KiB)");
    }

    TEST_F(AssetBrowserTableViewTest, ClickingTheTypeHeaderTwiceFlipsTheOrderAndAnotherColumnKeepsIt)
    {
        using Mode = AssetBrowserTableView::SortMode;
        // The starting order is read rather than assumed, and the expected orders are derived from
        // it.
        const Qt::SortOrder initial = Widget().header()->sortIndicatorOrder();
        const Qt::SortOrder flipped = initial == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        struct Step { int section; Mode mode; int indicator; Qt::SortOrder order; };
        // The first click moves the sorting to column 1 and keeps the order, and the second click
        // on that column flips it. The clicks on columns 0, 2 and 4 then change the mode but keep
        // the flipped order.
        for (const Step& s : { Step{ 1, Mode::FileType, 1, initial }, Step{ 1, Mode::FileType, 1, flipped }, Step{ 0, Mode::Name, 0, flipped },
                               Step{ 2, Mode::Size, 2, flipped }, Step{ 4, Mode::Dimensions, 4, flipped } })
        {
            ClickHeader(s.section);
            EXPECT_EQ(m_table->GetSortMode(), s.mode) << s.section;
            EXPECT_EQ(Widget().header()->sortIndicatorSection(), s.indicator) << s.section;
            EXPECT_EQ(Widget().header()->sortIndicatorOrder(), s.order) << s.section;
        }
        EXPECT_EQ(AssetBrowserTableView::SortModeToColumn(Mode::LastModified), 0) << "no column of its own";
        EXPECT_EQ(AssetBrowserTableView::ColumnToSortMode(3), Mode::Vertices);
        // A column number beyond the last column falls back to sorting by name.
        EXPECT_EQ(AssetBrowserTableView::ColumnToSortMode(7), Mode::Name);
    }

    TEST_F(AssetBrowserTableViewTest, ClicksAndDoubleClicksNameTheirEntryAndAClickOnEmptySpaceClearsThePreview)
    {
        m_table->SetAssetTreeView(m_tree.get());
        SelectInTree("deep");
        // Created after the folder is selected, so the count at the end covers the clicks of this
        // test.
        PreviewRecorder preview;
        std::vector<std::string> log;
        const auto name = [](const AssetBrowserEntry* entry) { return std::string(entry ? entry->GetName().c_str() : "null"); };
        QObject::connect(m_table.get(), &AssetBrowserTableView::entryClicked, [&](const AssetBrowserEntry* e) { log.push_back("click " + name(e)); });
        QObject::connect(m_table.get(), &AssetBrowserTableView::entryDoubleClicked,
            [&](const AssetBrowserEntry* e) { log.push_back("double " + name(e)); });
        QObject::connect(m_table.get(), &AssetBrowserTableView::selectionChangedSignal, [&] { log.push_back("selection"); });
        ClickRow("c.fbx");
        const QPoint onD = Widget().visualRect(RowOf("d.png")).center();
        QTest::mouseDClick(Widget().viewport(), Qt::LeftButton, Qt::NoModifier, onD);
        // Looks for single records instead of comparing the whole log, because a click also
        // changes the selection and the order of these signals is not what is tested.
        EXPECT_NE(std::find(log.begin(), log.end(), "click c.fbx"), log.end());
        EXPECT_NE(std::find(log.begin(), log.end(), "double d.png"), log.end());
        EXPECT_NE(std::find(log.begin(), log.end(), "selection"), log.end());
        EXPECT_EQ(Selected(), std::vector<std::string>{ "d.png" });

        // Five pixels above the bottom edge, well below the two rows of this folder.
        QTest::mouseClick(Widget().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, Widget().viewport()->height() - 5));
        EXPECT_EQ(preview.m_clears, 1);
        EXPECT_TRUE(Selected().empty());
    }

    TEST_F(AssetBrowserTableViewTest, DeleteAsksTheAssetProcessorAboutTheSelectedEntry)
    {
        m_table->SetAssetTreeView(m_tree.get());
        SelectInTree("deep");
        // Key events need an active window to reach the widget as they would for a user.
        ASSERT_TRUE(VqTest::ShowActive(*m_table));
        ClickRow("d.png");
        m_processor.Answer(true);
        // Set up before the key press, since the message box blocks inside keyClick until someone
        // answers it.
        VqTest::ClickInNextMessageBox("Cancel");
        QTest::keyClick(&Widget(), Qt::Key_Delete);
        // A record holds the kind of request, the source and, after the arrow, the destination,
        // which is empty for a delete. A confirmed delete would have added a second record.
        EXPECT_EQ(m_processor.m_requests, std::vector<std::string>{ "2 " + m_root + "/sub/deep/d.png > " })
            << "the check only: the user cancelled";
        EXPECT_TRUE(fs::exists(m_root + "/sub/deep/d.png"));
    }

    TEST_F(AssetBrowserTableViewTest, F2RenamesOneSelectedEntryOnlyAndCtrlDDuplicatesTheSelection)
    {
        m_table->SetAssetTreeView(m_tree.get());
        SelectInTree("deep");
        ASSERT_TRUE(VqTest::ShowActive(*m_table));
        ClickRow("c.fbx");
        ClickRow("d.png", Qt::ControlModifier);
        EXPECT_EQ(Selected(), (std::vector<std::string>{ "c.fbx", "d.png" }));
        QTest::keyClick(&Widget(), Qt::Key_F2);
        EXPECT_TRUE(m_processor.m_requests.empty()) << "two entries are not renamed";
        // The copies are made next to their sources with a suffix before the extension, so c.fbx
        // gives c-copy1.fbx. No answer is queued for this, and the full list of requests compared
        // at the end shows that none was sent.
        QTest::keyClick(&Widget(), Qt::Key_D, Qt::ControlModifier);
        EXPECT_TRUE(fs::exists(m_root + "/sub/deep/c-copy1.fbx"));
        EXPECT_TRUE(fs::exists(m_root + "/sub/deep/d-copy1.png"));

        // A plain click brings the selection back to one entry, which F2 needs.
        ClickRow("d.png");
        // Answers the check that is sent before the name editor opens; the second answer further
        // down is for the rename itself, sent when Return commits the name.
        m_processor.Answer(true);
        QTest::keyClick(&Widget(), Qt::Key_F2);
        auto* editor = Widget().viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr) << "the name editor opens";
        // Selected first, so that the typed letter replaces the old name instead of adding to it.
        // The extension is not typed, yet the request ends in e.png.
        editor->selectAll();
        QTest::keyClicks(editor, "e");
        m_processor.Answer(true);
        QTest::keyClick(editor, Qt::Key_Return);
        const std::string deep = m_root + "/sub/deep/";
        // The first request only tries the rename with a placeholder extension on the old name,
        // and the second carries the new one.
        EXPECT_EQ(m_processor.m_requests, (std::vector<std::string>{ "0 " + deep + "d.png > " + deep + "d.renameFileTestExtension",
                                                                     "1 " + deep + "d.png > " + deep + "e.png" }));
    }

    TEST_F(AssetBrowserTableViewTest, ClosingTheTableWhileANameIsEditedRenamesNothing)
    {
        m_table->SetAssetTreeView(m_tree.get());
        SelectInTree("deep");
        ASSERT_TRUE(VqTest::ShowActive(*m_table));
        ClickRow("d.png");
        m_processor.Answer(true);
        QTest::keyClick(&Widget(), Qt::Key_F2);
        auto* editor = Widget().viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // Changes the text, so a commit on closing would be a true rename and not a name left as
        // it was.
        QTest::keyClicks(editor, "e");
        // With this answer ready, a rename sent while the table closes would be accepted and would
        // show up as a second record.
        m_processor.Answer(true);
        m_table.reset();
        const std::string deep = m_root + "/sub/deep/";
        EXPECT_EQ(m_processor.m_requests, std::vector<std::string>{ "0 " + deep + "d.png > " + deep + "d.renameFileTestExtension" });
    }

    TEST_F(AssetBrowserTableViewTest, MoveAsksForTheDestinationAndMovesEverySelectedEntry)
    {
        VQ::UserSettingsProvider pickerSettings;
        pickerSettings.Activate(VQ::UserSettings::CT_GLOBAL);
        m_table->SetAssetTreeView(m_tree.get());
        SelectInTree("deep");
        ClickRow("c.fbx");
        ClickRow("d.png", Qt::ControlModifier);
        // Two entries with two requests each, the check and the move, take four answers.
        for (int answer = 0; answer < 4; ++answer)
        {
            m_processor.Answer(true);
        }
        // Has to be in place before MoveEntries, which asks for the destination through the picker
        // and goes on with its choice.
        VqTest::AnswerNextPicker("sub", Type::Folder);
        m_table->MoveEntries();
        const std::string c = m_root + "/sub/deep/c.fbx > " + m_root + "/sub/c.fbx";
        const std::string d = m_root + "/sub/deep/d.png > " + m_root + "/sub/d.png";
        // One entry is checked and moved before the next one is checked, so the records come in
        // pairs and not as two checks followed by two moves.
        EXPECT_EQ(m_processor.m_requests, (std::vector<std::string>{ "0 " + c, "1 " + c, "0 " + d, "1 " + d }));
        pickerSettings.Deactivate();
    }

    TEST_F(AssetBrowserTableViewTest, AnAssetCreatedInTheEditorIsSelectedAndItsRenameStarts)
    {
        m_table->SetAssetTreeView(m_tree.get());
        SelectInTree("deep");
        // The signal is connected by the test itself, so emitting it below is enough to reach the
        // table.
        QObject::connect(&m_model, &AssetBrowserModel::RequestOpenItemForEditing, m_table.get(), &AssetBrowserTableView::OpenItemForEditing);
        // The model names the created asset by the index it hands out for the entry.
        const auto announce = [this](const std::string& name)
        {
            QModelIndex index;
            // The index belongs to m_model and not to the model the widget shows, so the table has
            // to find its own row for it.
            ASSERT_TRUE(m_model.GetEntryIndex(VqTest::FindEntry(*m_world.m_root, name, Type::Source), index));
            Q_EMIT m_model.RequestOpenItemForEditing(index);
        };
        // The rename started by the signal sends the same check as F2 does, and the editor opens
        // only after a positive answer.
        m_processor.Answer(true);
        announce("c.fbx");
        EXPECT_EQ(Selected(), std::vector<std::string>{ "c.fbx" });
        EXPECT_NE(Widget().viewport()->findChild<QLineEdit*>(), nullptr);
    }

    TEST_F(AssetBrowserTableViewTest, ARightClickOnARowShowsTheListenersMenuAndOnEmptySpaceTheTreesMenu)
    {
        VqTest::ContextMenuListener listener;
        const QPoint empty(10, Widget().viewport()->height() - 5);
        RightClick(empty);
        EXPECT_TRUE(listener.m_calls.empty()) << "no tree, no menu";

        m_table->SetAssetTreeView(m_tree.get());
        SelectInTree("deep");
        ClickRow("c.fbx");
        // Prepares the answer for one popup, so it is called again before the second right click.
        // The list is passed by pointer and filled later, when the menu opens, so it must outlive
        // the click.
        const auto answerMenu = [](QStringList* shown)
        {
            VqTest::AnswerNextPopup(
                [shown](QWidget* popup)
                {
                    for (QAction* action : popup->actions())
                    {
                        shown->append(action->text());
                    }
                    // Ends the menu's event loop; without it RightClick would not return.
                    popup->close();
                });
        };
        QStringList rowMenu;
        answerMenu(&rowMenu);
        RightClick(Widget().visualRect(RowOf("c.fbx")).center());
        ASSERT_EQ(listener.m_calls.size(), 1u);
        EXPECT_EQ(listener.m_calls[0], (std::pair<QWidget*, size_t>{ m_table.get(), 1 }));
        EXPECT_TRUE(rowMenu.contains("Open in tool"));

        QStringList treeMenu;
        answerMenu(&treeMenu);
        // The click hits no row, so although c.fbx is still the row clicked last, the menu comes
        // from the tree.
        RightClick(empty);
        ASSERT_EQ(listener.m_calls.size(), 2u);
        EXPECT_EQ(listener.m_calls[1].first, m_tree.get()) << "the tree's menu, for the tree's selection";
        EXPECT_TRUE(treeMenu.contains("Open in tool"));
    }

    TEST_F(AssetBrowserTableViewTest, TheTableMayCloseWhileARowsContextMenuIsOpen)
    {
        VqTest::ContextMenuListener listener;
        m_table->SetAssetTreeView(m_tree.get());
        SelectInTree("deep");
        ClickRow("c.fbx");
        // Computed now, because the rows are gone once the popup's answer has closed the table.
        const QPoint onRow = Widget().visualRect(RowOf("c.fbx")).center();
        // A QPointer turns null when its object is deleted, so the widget's end can be checked
        // without touching it.
        QPointer<VqQtComponents::AssetFolderTableView> widget = &Widget();
        bool answered = false;
        // As an owner closing the browser from inside the menu's event loop: the menu is the table widget's child.
        VqTest::AnswerNextPopup(
            [&](QWidget*)
            {
                answered = true;
                // Deletes the table and its widget while the code that opened the menu is still on
                // the call stack. That code must not use either of them once the menu returns.
                m_table.reset();
            });
        RightClick(onRow);
        // Shows that the menu did open and that the table was closed from inside it.
        EXPECT_TRUE(answered);
        EXPECT_TRUE(widget.isNull());
    }

    TEST_F(AssetBrowserTableViewTest, EntryDragsAreTakenAndDraggedFilesGoToTheBusWithTheFolderShown)
    {
        m_table->SetAssetTreeView(m_tree.get());
        SelectInTree("deep");
        FileDropHandler handler;
        QMimeData entries;
        // Packs the entry the way the views do for their own drags; the list below holds plain
        // file links instead.
        Utils::ToMimeData(&entries, { VqTest::FindEntry(*m_world.m_root, "a.txt", Type::Source) });
        QMimeData files;
        files.setUrls({ QUrl::fromLocalFile("/elsewhere/rock.png") });

        // Over the margin of the table's own widget, outside the rows' viewport.
        const QPoint margin(1, 1);
        QDragEnterEvent enterEntries(margin, Qt::CopyAction, &entries, Qt::LeftButton, Qt::NoModifier);
        // Sent to the table itself and not to the viewport, so the outer widget's own drag
        // handling is what gets tested.
        QApplication::sendEvent(m_table.get(), &enterEntries);
        EXPECT_TRUE(enterEntries.isAccepted());
        QDropEvent dropEntries(margin, Qt::CopyAction, &entries, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_table.get(), &dropEntries);
        EXPECT_TRUE(handler.m_log.empty()) << "entries are the views' own business";

        QDragEnterEvent enterFiles(margin, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_table.get(), &enterFiles);
        QDropEvent dropFiles(margin, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_table.get(), &dropFiles);
        // The whole log is compared, so the entry drag above has left no trace in it. The path is
        // that of the folder selected in the tree.
        EXPECT_EQ(handler.m_log, (std::vector<std::string>{ "enter", "drop into " + m_root + "/sub/deep" }));

        // Starts a new drag, since the drop has ended the last one and a leave belongs to a drag
        // that is under way.
        QDragEnterEvent enterAgain(margin, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_table.get(), &enterAgain);
        QDragLeaveEvent leave;
        QApplication::sendEvent(m_table.get(), &leave);
        EXPECT_EQ(handler.m_log.back(), "leave");
    }

    TEST_F(AssetBrowserTableViewTest, TheNameColumnShowsTheNameBesideItsThumbnail)
    {
        m_table->SetAssetTreeView(m_tree.get());
        SelectInTree("deep");
        // The editor's dark theme, under which the names are painted white.
        QPalette dark = Widget().palette();
        // With a black base, white text stands out clearly from the background in the pixel
        // comparison below.
        dark.setColor(QPalette::Base, Qt::black);
        Widget().setPalette(dark);
        QApplication::processEvents();
        const QRect cell = Widget().visualRect(RowOf("c.fbx"));
        ASSERT_FALSE(cell.isEmpty());
        const QImage image = Widget().viewport()->grab().toImage();
        // The name starts right of the thumbnail square (as wide as the row is high, less margins).
        const int textLeft = cell.left() + cell.height() - 10;
        // Sampled in the same row near the right edge, away from the name. The check that follows
        // makes sure this pixel is plain background before others are compared with it.
        const QRgb background = image.pixel(image.width() - 2, cell.center().y());
        EXPECT_EQ(QColor(background), QColor(Qt::black));
        int inked = 0;
        // Scans a strip up to 40 pixels wide over the full height of the row and stops at the
        // image's edge. For a cell at x = 0 that is 30 high, the strip runs from 20 to 59.
        for (int x = textLeft; x < textLeft + 40 && x < image.width(); ++x)
        {
            for (int y = cell.top(); y <= cell.bottom(); ++y)
            {
                inked += image.pixel(x, y) != background ? 1 : 0;
            }
        }
        // More than ten differing pixels are required, so a few stray ones do not pass for a name.
        EXPECT_GT(inked, 10) << "the name is painted";
    }
} // namespace
