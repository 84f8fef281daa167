/*
 * Drives a real outliner tree view with synthetic mouse, drag, focus and leave events and checks
 * which rows end up selected, dragged or expanded; two further tests cover the display options
 * menu. The fixture builds a small world of entities, a model on it that records drags, and a view
 * on that model. A test sends events to the view or its viewport, then reads the selection model
 * and the recorded drags. Events sent this way are handled before the call returns, while changes
 * queued in the model need a turn of the event loop first. The view has to go before the model,
 * and the model before the world.
 */
#include <Common/PoisonFreedMemory.h>
#include <Editor/OutlinerTestWorld.h>
#include <Editor/ReleaseOverModal.h>

#include <VqToolsFramework/UI/Outliner/EntityOutlinerDisplayOptionsMenu.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerTreeView.h>

#include <QMimeData>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace
{
    using VqToolsFramework::EntityOutlinerListModel;
    using VqToolsFramework::EntityOutlinerTreeView;

    //! Records the entities of every drag, in the order the view hands them over.
    class RecordingModel : public EntityOutlinerListModel
    {
    public:
        // Qt's item views ask the model for mime data when they start a drag, so a call here
        // stands for a started drag. The base class still builds the real data, and the view
        // carries on as it would without the recording.
        QMimeData* mimeData(const QModelIndexList& indexes) const override
        {
            std::vector<VQ::u64> ids;
            for (const QModelIndex& index : indexes)
            {
                // A dragged row can come with an index for several of its columns. Taking column 0
                // alone records the entity once, so { 1, 5, 4 } means three rows and not three
                // cells.
                if (index.column() == 0)
                {
                    ids.push_back(VQ::u64(GetEntityFromIndex(index)));
                }
            }
            m_drags.push_back(ids);
            return EntityOutlinerListModel::mimeData(indexes);
        }
        // One inner list per drag, so the outer size is the number of drags started. It is mutable
        // because mimeData() is const in Qt's interface.
        mutable std::vector<std::vector<VQ::u64>> m_drags;
    };

    //! 1 Alpha (2 Bravo, 3 Charlie (5 Delta)), 4 Echo; all expanded.
    class OutlinerTreeViewTest : public VqTest::OutlinerWorld
    {
    protected:
        // The order matters: the entities are there before the model is initialized, and the model
        // before the view that is given it.
        void SetUp() override
        {
            OutlinerWorld::SetUp();
            AddSampleTree();
            m_model = std::make_unique<RecordingModel>();
            m_model->Initialize();
            BuildView();
        }
        // Kept apart from SetUp() so that a test can build the view again after it swapped
        // services. The new view is constructed first; the assignment then destroys the old one.
        void BuildView()
        {
            m_view = std::make_unique<EntityOutlinerTreeView>();
            m_view->setModel(m_model.get());
            m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
            m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
            for (int column = 1; column < 5; ++column)
            {
                m_view->setColumnHidden(column, true);
            }
            // visualRect() is empty for a row under a collapsed parent, so the view gets its size,
            // is shown and is expanded before a test asks At() for a position.
            m_view->resize(300, 300);
            m_view->show();
            m_view->expandAll();
        }
        // The view holds a plain pointer to the model, so it is destroyed first; the world goes
        // last because the model shows its entities.
        void TearDown() override
        {
            m_view.reset();
            m_model.reset();
            OutlinerWorld::TearDown();
        }
        // The row's centre in viewport coordinates, worked out anew at each call. The row must be
        // under expanded parents, or the rectangle is empty and the point means nothing.
        QPoint At(VQ::u64 id) { return m_view->visualRect(m_model->GetIndexFromEntity(VQ::EntityId(id))).center(); }
        // Sorted by id, so the result does not depend on the order of selection: picking 4 and
        // then 3 gives { 3, 4 }. selectedRows() counts a row when its columns are all selected.
        std::vector<VQ::u64> Selected()
        {
            std::vector<VQ::u64> ids;
            for (const QModelIndex& index : m_view->selectionModel()->selectedRows())
            {
                ids.push_back(VQ::u64(m_model->GetEntityFromIndex(index)));
            }
            std::sort(ids.begin(), ids.end());
            return ids;
        }
        QWidget* Viewport() { return m_view->viewport(); }
        //! A move with the left button held, as the mouse sends it.
        void Move(QPoint to)
        {
            // In a move event the button that caused it is NoButton; the one being held goes into
            // the buttons argument after it. The event is sent and not posted, so the view has
            // dealt with it when Move() returns.
            QMouseEvent move(QEvent::MouseMove, to, Viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(Viewport(), &move);
        }

        // Declared before the view, so that the reverse order of destruction also removes the view
        // first.
        std::unique_ptr<RecordingModel> m_model;
        std::unique_ptr<EntityOutlinerTreeView> m_view;
    };

    TEST_F(OutlinerTreeViewTest, ARowSelectsOnReleaseNotOnPress)
    {
        QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, At(3));
        // A press alone decides nothing yet, since the same press followed by a move would start a
        // drag.
        EXPECT_TRUE(Selected().empty());
        QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, At(3));
        EXPECT_EQ(Selected(), std::vector<VQ::u64>{ 3 });
        EXPECT_TRUE(m_model->m_drags.empty());
    }

    TEST_F(OutlinerTreeViewTest, TheFirstMoveDragsTheSelectionParentsFirst)
    {
        // Selected in the order 5, 4, 1, while the drag must list 1, 5, 4. That is the order of
        // the rows from top to bottom, in which a parent comes before its descendants.
        m_view->selectionModel()->select(m_model->GetIndexFromEntity(VQ::EntityId(5)), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        m_view->selectionModel()->select(m_model->GetIndexFromEntity(VQ::EntityId(4)), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        m_view->selectionModel()->select(m_model->GetIndexFromEntity(VQ::EntityId(1)), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, At(5));
        // One pixel is enough here, so the test does not rest on the platform's usual distance for
        // starting a drag.
        Move(At(5) + QPoint(1, 0));
        ASSERT_EQ(m_model->m_drags.size(), 1u);
        EXPECT_EQ(m_model->m_drags[0], (std::vector<VQ::u64>{ 1, 5, 4 }));

        // Ends the first press, so that the next move belongs to the press on row 2. Rows 1, 5 and
        // 4 are still selected at that point and must not come along.
        QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, At(5) + QPoint(1, 0));
        QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, At(2));
        Move(At(2) + QPoint(0, 1));
        ASSERT_EQ(m_model->m_drags.size(), 2u);
        EXPECT_EQ(m_model->m_drags[1], std::vector<VQ::u64>{ 2 }) << "an unselected row drags alone";
    }

    TEST_F(OutlinerTreeViewTest, ChildrenOfReadOnlyEntitiesDoNotDrag)
    {
        // 3 is the parent of the pressed row 5. Row 5 itself is not in the set, so the refusal has
        // to come from looking at its parent.
        m_services.m_readOnly = { 3 };
        QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, At(5));
        Move(At(5) + QPoint(1, 0));
        // A second move, because a refused drag could otherwise turn into a selection rectangle on
        // the move after it.
        Move(At(5) + QPoint(2, 0));
        EXPECT_TRUE(m_model->m_drags.empty());
        EXPECT_TRUE(Selected().empty()) << "and no rectangle either";
    }

    TEST_F(OutlinerTreeViewTest, AViewBuiltBeforeTheReadOnlyServiceWasReplacedAsksTheCurrentOne)
    {
        // The fixture's services step back so that another set can take their place, and the view
        // is then rebuilt. What that view asks at a later press must be what is published then,
        // not what was there when it was built.
        m_services.Withdraw();
        auto former = std::make_unique<VqTest::OutlinerServices>();
        former->m_readOnly = { 3 };
        BuildView();
        QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, At(5));
        Move(At(5) + QPoint(1, 0));
        QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, At(5) + QPoint(1, 0));
        ASSERT_TRUE(m_model->m_drags.empty()) << "the former service is the one asked while it is published";

        former.reset();
        m_services.Publish();
        const VqTest::ScopedFreedMemoryPoison poison;
        QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, At(5));
        Move(At(5) + QPoint(1, 0));
        EXPECT_EQ(m_model->m_drags, std::vector<std::vector<VQ::u64>>{ { 5 } }) << "the current service holds nothing read-only";
    }

    TEST_F(OutlinerTreeViewTest, ARectangleFromEmptySpaceSelectsTheRowsItSpans)
    {
        // Echo is the last row, so 30 pixels below its bottom edge is empty space. The tests that
        // start a rectangle press there.
        const QPoint below(150, m_view->visualRect(m_model->GetIndexFromEntity(VQ::EntityId(4))).bottom() + 30);
        QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, below);
        Move(below + QPoint(0, 1)); // starts the rectangle
        EXPECT_TRUE(Selected().empty());
        // From top to bottom the rows are 1, 2, 3, 5, 4. A rectangle from below the list up to the
        // middle of row 3 therefore covers 3, 5 and 4.
        Move(QPoint(20, At(3).y()));
        EXPECT_EQ(Selected(), (std::vector<VQ::u64>{ 3, 4, 5 }));
        Move(QPoint(20, 2));
        QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 2));
        EXPECT_EQ(Selected(), (std::vector<VQ::u64>{ 1, 2, 3, 4, 5 })) << "above the first row starts at the first row";
        EXPECT_TRUE(m_model->m_drags.empty());

        // This rectangle stays between the last row and the bottom of the view, and it starts with
        // the five rows of the previous one still selected.
        QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, below);
        Move(below + QPoint(0, 5));
        Move(below + QPoint(0, 10));
        QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, below + QPoint(0, 10));
        EXPECT_TRUE(Selected().empty()) << "a rectangle over no row clears the selection";
    }

    TEST_F(OutlinerTreeViewTest, TheExpansionFollowsTheStoredState)
    {
        const QModelIndex alpha = m_model->GetIndexFromEntity(VQ::EntityId(1));
        m_model->QueueEntityToExpand(VQ::EntityId(1), false);
        Turn();
        EXPECT_FALSE(m_view->isExpanded(alpha));
        m_model->QueueEntityToExpand(VQ::EntityId(1), true);
        Turn();
        EXPECT_TRUE(m_view->isExpanded(alpha));

        // Rows inserted under a parent take their stored state, descendants included.
        m_model->QueueEntityToExpand(VQ::EntityId(6), true);
        // Entity 6 does not exist yet. Its expanded state is stored ahead of time, for its row to
        // pick up once it is inserted.
        Turn();
        // Golf gives 6 a child of its own, so there is something below it to open.
        Add(6, 4, "Foxtrot");
        Add(7, 6, "Golf");
        // The begin and end notifications go out as a pair around the insertion. No Turn()
        // follows, so the row has to be expanded by the time the second broadcast returns.
        VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(
            &VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedAddChildBegin, VQ::EntityId(4), VQ::EntityId(6));
        VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(
            &VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedAddChildEnd, VQ::EntityId(4), VQ::EntityId(6));
        EXPECT_TRUE(m_view->isExpanded(m_model->GetIndexFromEntity(VQ::EntityId(6))));
    }

    TEST_F(OutlinerTreeViewTest, ADragThatRestsOnACollapsedRowOpensItAfterTheDelay)
    {
        // Qt's views accept drops only in a drag-drop mode that allows them; without this the
        // enter event below would be refused.
        m_view->setDragDropMode(QAbstractItemView::DragDrop);
        const QModelIndex charlie = m_model->GetIndexFromEntity(VQ::EntityId(3));
        // Only the format decides whether the view takes the drag up.
        auto dragged = std::make_unique<QMimeData>();
        dragged->setData("editor/entityidlist", QByteArray(1, '\0'));
        // The delay is in milliseconds. A negative one is Qt's way of turning automatic expansion
        // off, so -1 must leave the row closed however long the drag rests on it.
        struct Case { int delay; bool opens; };
        for (const Case& c : { Case{ 50, true }, Case{ -1, false } })
        {
            m_view->collapse(charlie);
            m_view->setAutoExpandDelay(c.delay);
            const QPoint over = At(3);
            // QTreeView reads the cursor itself when its timer for opening a row fires, not the
            // last drag event, so the real cursor has to rest on the row too.
            QCursor::setPos(Viewport()->mapToGlobal(over));
            QDragEnterEvent enter(over, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(Viewport(), &enter);
            ASSERT_TRUE(enter.isAccepted()) << "the drag is taken up";
            QDragMoveEvent move(over, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(Viewport(), &move);
            EXPECT_FALSE(m_view->isExpanded(charlie)) << "not at once";
            // Five times the 50 ms delay, which leaves room for a timer that fires late.
            QTest::qWait(250);
            EXPECT_EQ(m_view->isExpanded(charlie), c.opens) << "delay " << c.delay;
            // Ends this drag, so the next case begins with a fresh enter event.
            QDragLeaveEvent leave;
            QApplication::sendEvent(Viewport(), &leave);
        }
    }

    TEST_F(OutlinerTreeViewTest, AFinishedDragLeavesNoPressBehindForTheNextMove)
    {
        QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, At(5));
        Move(At(5) + QPoint(1, 0));
        ASSERT_EQ(m_model->m_drags.size(), 1u);
        // The drag took the button's release for itself: the view next sees the mouse hover, no button held.
        QMouseEvent hover(QEvent::MouseMove, At(2), Viewport()->mapToGlobal(At(2)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Viewport(), &hover);
        EXPECT_EQ(m_model->m_drags.size(), 1u) << "hovering starts no second drag";
        QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, At(2));
        EXPECT_TRUE(Selected().empty()) << "nor does a late release replay the spent press as a click";
    }

    TEST_F(OutlinerTreeViewTest, APressWhoseReleaseAModalDialogTakesLeavesNothingForTheNextMoves)
    {
        // A prompt of the editor may open while the button is held and take the release.
        const QPoint below(150, m_view->visualRect(m_model->GetIndexFromEntity(VQ::EntityId(4))).bottom() + 30);
        const std::pair<const char*, QPoint> presses[] = { { "a rectangle", below }, { "a row", At(5) } };
        for (const auto& [name, at] : presses)
        {
            SCOPED_TRACE(name);
            m_view->selectionModel()->clear();
            // Tells the two presses apart by position: `below` lies under the last row, At(5)
            // inside one. Only the rectangle needs a move to get started.
            const bool rectangle = at == below;
            // C++17 does not let a lambda capture a structured binding directly, hence the copy
            // `at = at`.
            VqTest::PressThenReleaseOverAModalDialog(Viewport(), at, [&, at = at] {
                if (rectangle)
                {
                    Move(at + QPoint(0, 1));
                }
            });
            // Sent through the window and not straight to the viewport, so it takes the path of a
            // real hover. The view has no parent and is its own window, so mapTo() gives window
            // coordinates.
            QTest::mouseMove(m_view->windowHandle(), Viewport()->mapTo(m_view.get(), QPoint(20, At(3).y())));
            QCoreApplication::processEvents();
            EXPECT_TRUE(Selected().empty()) << "hovering went on with the press";
            EXPECT_TRUE(m_model->m_drags.empty()) << "hovering dragged the pressed row";

            // With Control held, a click adds one row to the cleared selection. A press left over
            // from before would show up as other rows, or as a drag.
            QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, At(2));
            QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, At(1));
            EXPECT_EQ(Selected(), (std::vector<VQ::u64>{ 1, 2 })) << "the next clicks are clicks";
        }
    }

    TEST_F(OutlinerTreeViewTest, AClickThatActivatesTheWindowSelectsItsRow)
    {
        // A press on a window in the background is delivered before the window system activates it: the view
        // hears its focus come back between the press and the release, and the click is still a click.
        for (const Qt::FocusReason reason : { Qt::ActiveWindowFocusReason, Qt::MouseFocusReason })
        {
            SCOPED_TRACE(int(reason));
            m_view->selectionModel()->clear();
            QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, At(3));
            // Sent to the view and not to its viewport, since the view is the widget that holds
            // the keyboard focus.
            QFocusEvent in(QEvent::FocusIn, reason);
            QApplication::sendEvent(m_view.get(), &in);
            QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, At(3));
            EXPECT_EQ(Selected(), std::vector<VQ::u64>{ 3 });
            EXPECT_TRUE(m_model->m_drags.empty());
        }
    }

    TEST_F(OutlinerTreeViewTest, ARectangleCutShortLeavesTheNextPressOnARowToDragIt)
    {
        // A rectangle's press is dropped when the view loses the focus, the mouse leaves or the host clears it; the
        // next press on a row, with no hover between, must drag that row and not go on with the dropped rectangle.
        const QPoint below(150, m_view->visualRect(m_model->GetIndexFromEntity(VQ::EntityId(4))).bottom() + 30);
        // The ways in which a started rectangle can lose its press without a mouse release. Each
        // function is called between the move that starts the rectangle and the press on row 5.
        const std::pair<const char*, std::function<void()>> cuts[] = {
            { "focus out", [&] { QFocusEvent out(QEvent::FocusOut); QApplication::sendEvent(m_view.get(), &out); } },
            { "focus in", [&] { QFocusEvent in(QEvent::FocusIn); QApplication::sendEvent(m_view.get(), &in); } },
            { "leave", [&] { QEvent leave(QEvent::Leave); QApplication::sendEvent(m_view.get(), &leave); } },
            { "cleared by the host", [&] { m_view->ClearQueuedMouseEvent(); } },
        };
        for (const auto& [name, cut] : cuts)
        {
            SCOPED_TRACE(name);
            // View and model are shared by the cases, so rows and drags from the previous one are
            // removed before the next begins.
            m_view->selectionModel()->clear();
            m_model->m_drags.clear();
            QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, below);
            Move(below + QPoint(0, 1)); // starts the rectangle
            cut();
            QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, At(5));
            Move(At(5) + QPoint(1, 0));
            EXPECT_EQ(m_model->m_drags, std::vector<std::vector<VQ::u64>>{ { 5 } }) << "the pressed row is dragged";
            EXPECT_TRUE(Selected().empty()) << "no rectangle selects rows";
            // Ends the press on row 5, or the next case would start with a press still pending.
            QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, At(5) + QPoint(1, 0));
        }
    }

    TEST(OutlinerDisplayOptionsMenu, StartsManualWithBothOptionsAndReportsChoices)
    {
        // There is no fixture here to set up Qt, and a QApplication has to exist before the first
        // widget is made.
        VqTest::EditorApplication();
        using namespace VqToolsFramework::EntityOutliner;
        DisplayOptionsMenu menu;
        QSignalSpy sorts(&menu, &DisplayOptionsMenu::OnSortModeChanged);
        QSignalSpy options(&menu, &DisplayOptionsMenu::OnOptionToggled);
        QStringList checked;
        QMap<QString, QAction*> actions;
        for (QAction* action : menu.actions())
        {
            // Entries are looked up by their text, so renaming one in the menu breaks the lookups
            // further down.
            actions[action->text()] = action;
            if (action->isChecked())
            {
                checked << action->text();
            }
        }
        EXPECT_EQ(checked, (QStringList{ "Sort: Manually", "Scroll to Selected", "Expand Selected" }));
        EXPECT_EQ(menu.actions().size(), 6);

        actions["Sort: Z to A"]->trigger();
        actions["Sort: Z to A"]->trigger();
        ASSERT_EQ(sorts.count(), 2) << "choosing the current mode again reports it again";
        EXPECT_EQ(sorts[0][0].value<DisplaySortMode>(), DisplaySortMode::ZtoA);
        EXPECT_FALSE(actions["Sort: Manually"]->isChecked());

        actions["Expand Selected"]->trigger();
        ASSERT_EQ(options.count(), 1);
        EXPECT_EQ(options[0][0].value<DisplayOption>(), DisplayOption::AutoExpand);
        // The second argument is the new state. The option started out checked, so one trigger
        // turns it off and reports false.
        EXPECT_FALSE(options[0][1].toBool());
    }
    TEST(OutlinerDisplayOptionsMenu, AListenerMayDestroyTheMenuFromTheChoiceItHears)
    {
        // The outliner answers a sort mode or an option by re-sorting or re-scrolling, which may close the panel that
        // owns the menu; each entry is chosen once with a listener that deletes the menu.
        VqTest::EditorApplication();
        using namespace VqToolsFramework::EntityOutliner;
        for (const char* entry : { "Sort: A to Z", "Sort: Manually", "Scroll to Selected", "Expand Selected" })
        {
            SCOPED_TRACE(entry);
            // The listener deletes the menu, so no smart pointer owns it. QPointer turns null by
            // itself when the object is destroyed, which is what the final check relies on.
            QPointer<DisplayOptionsMenu> menu = new DisplayOptionsMenu(nullptr);
            int heard = 0;
            // The count comes first, because deleting the menu also drops its connections, and
            // those hold the copies of this lambda.
            const auto destroy = [&heard, &menu] { ++heard; delete menu.data(); };
            // Listens to both signals, since some entries report a sort mode and others an option.
            // A count of one then also shows that an entry sends just one of them.
            QObject::connect(menu, &DisplayOptionsMenu::OnSortModeChanged, destroy);
            QObject::connect(menu, &DisplayOptionsMenu::OnOptionToggled, destroy);
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions())
            {
                chosen = action->text() == entry ? action : chosen;
            }
            ASSERT_NE(chosen, nullptr);
            chosen->trigger();
            EXPECT_EQ(heard, 1);
            EXPECT_TRUE(menu.isNull());
        }
    }
} // namespace
