/*
 * Checks how check marks and chosen targets move through the push dialog's field tree. The first
 * tests call the static helpers that sum and set a kind's top-level rows, on a bare tree with no
 * dialog behind it. The later ones put hand-made rows into a dialog opened for no entities and let
 * its own handlers react to each change. Row order and signal blocking matter throughout: a row
 * set up with signals on already triggers the propagation that a test wants to observe afterwards.
 */
#include <VqToolsFramework/UI/Slice/SlicePushWidget.h>
#include <VqToolsFramework/UI/Slice/SliceTargetTreeItem.h>

#include <QCheckBox>
#include <QRadioButton>
#include <QSignalBlocker>

#include <Editor/EditorTestHost.h>

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    using namespace VqToolsFramework;

    class SlicePushCheckStatesTest : public VqTest::EditorTest
    {
    };

    // The tree owns the returned row. The kind is set before the check state because setting the
    // state makes the tree emit itemChanged, and a handler listening to it must already find the
    // right kind.
    FieldTreeItem* Row(QTreeWidget& tree, SlicePushType kind, Qt::CheckState state)
    {
        auto* row = new FieldTreeItem(&tree);
        row->m_slicePushType = kind;
        row->setCheckState(0, state);
        return row;
    }

    TEST_F(SlicePushCheckStatesTest, TheTopLevelStateOfAKindSumsItsRows)
    {
        struct Case
        {
            // States of the Added rows, one row for each. An empty list leaves the tree with just
            // its Removed row, and the sum is then Unchecked, not Checked.
            std::vector<Qt::CheckState> m_added;
            Qt::CheckState m_expected;
        };
        const Case cases[] = {
            { {}, Qt::Unchecked },
            { { Qt::Unchecked, Qt::Unchecked }, Qt::Unchecked },
            { { Qt::Checked, Qt::Unchecked }, Qt::PartiallyChecked },
            { { Qt::Checked, Qt::Checked }, Qt::Checked },
        };
        for (const Case& c : cases)
        {
            QTreeWidget tree;
            Row(tree, SlicePushType::Removed, Qt::Unchecked); // other kinds do not count
            for (Qt::CheckState state : c.m_added)
            {
                Row(tree, SlicePushType::Added, state);
            }
            EXPECT_EQ(SlicePushWidget::GetTopLevelCheckState(&tree, SlicePushType::Added), c.m_expected);
        }
    }

    TEST_F(SlicePushCheckStatesTest, SettingAKindChangesOnlyItsCheckableTopLevelRows)
    {
        QTreeWidget tree;
        FieldTreeItem* added = Row(tree, SlicePushType::Added, Qt::Unchecked);
        FieldTreeItem* uncheckable = Row(tree, SlicePushType::Added, Qt::Unchecked);
        // Setting a check state from code works even without this flag, so the row stays unchecked
        // below only because the helper passes over rows the user cannot check.
        uncheckable->setFlags(uncheckable->flags() & ~Qt::ItemIsUserCheckable);
        FieldTreeItem* changed = Row(tree, SlicePushType::Changed, Qt::Unchecked);
        // Same kind as its parent and checkable, so depth alone sets it apart from the row that
        // must change.
        auto* nested = new FieldTreeItem(added);
        nested->m_slicePushType = SlicePushType::Added;
        nested->setCheckState(0, Qt::Unchecked);

        // No dialog listens to this tree, so checking the parent does not carry down to the nested
        // row. What changes here is the helper's own work.
        SlicePushWidget::SetTopLevelCheckState(&tree, SlicePushType::Added, Qt::Checked);
        EXPECT_EQ(added->checkState(0), Qt::Checked);
        EXPECT_EQ(uncheckable->checkState(0), Qt::Unchecked);
        EXPECT_EQ(changed->checkState(0), Qt::Unchecked);
        EXPECT_EQ(nested->checkState(0), Qt::Unchecked) << "only top-level rows";
    }

    //! The push dialog with its trees and filter check boxes reachable from the tests.
    class CheckProbe : public SlicePushWidget
    {
    public:
        using SlicePushWidget::SlicePushWidget;
        using SlicePushWidget::m_addedCheckBox;
        using SlicePushWidget::m_fieldTree;
        using SlicePushWidget::m_sliceTargetTree;
    };

    class SlicePushPropagationTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            // The entity list is empty, so the tests supply the rows themselves.
            m_widget = std::make_unique<CheckProbe>(SlicePushWidget::EntityIdList(), std::make_shared<SlicePushWidgetConfig>(), nullptr);
        }
        void TearDown() override { m_widget.reset(); }

        //! Three nested rows of one kind: top > middle > bottom, all unchecked.
        std::vector<FieldTreeItem*> Chain(SlicePushType kind, Qt::CheckState state)
        {
            std::vector<FieldTreeItem*> rows;
            // With signals on, each check state set while building would reach the dialog's
            // handler. Blocked, the rows take exactly the state given.
            const QSignalBlocker blocker(m_widget->m_fieldTree);
            rows.push_back(Row(*m_widget->m_fieldTree, kind, state));
            // Each new row gets the last one as parent, so index 0 is the top, 1 the middle and 2
            // the bottom.
            for (int i = 0; i < 2; ++i)
            {
                auto* row = new FieldTreeItem(rows.back());
                row->m_slicePushType = kind;
                row->setCheckState(0, state);
                rows.push_back(row);
            }
            return rows;
        }

        std::unique_ptr<CheckProbe> m_widget;
    };

    TEST_F(SlicePushPropagationTest, AddedRowsNeedTheirParentsAndRemovedRowsTakeTheirChildren)
    {
        const std::vector<FieldTreeItem*> added = Chain(SlicePushType::Added, Qt::Unchecked);
        added[2]->setCheckState(0, Qt::Checked);
        EXPECT_EQ(added[0]->checkState(0), Qt::Checked) << "an added entity is pushed with its added parents";
        EXPECT_EQ(added[1]->checkState(0), Qt::Checked);
        // The opposite direction: unchecking an added parent takes its children along, as they
        // cannot be pushed without it.
        added[0]->setCheckState(0, Qt::Unchecked);
        EXPECT_EQ(added[1]->checkState(0), Qt::Unchecked);
        EXPECT_EQ(added[2]->checkState(0), Qt::Unchecked);

        const std::vector<FieldTreeItem*> removed = Chain(SlicePushType::Removed, Qt::Checked);
        // Removed rows mirror added ones: here unchecking travels up to the parents and checking
        // travels down to the children.
        removed[2]->setCheckState(0, Qt::Unchecked);
        EXPECT_EQ(removed[0]->checkState(0), Qt::Unchecked) << "a kept child keeps its removed parents";
        EXPECT_EQ(removed[1]->checkState(0), Qt::Unchecked);
        removed[0]->setCheckState(0, Qt::Checked);
        EXPECT_EQ(removed[2]->checkState(0), Qt::Checked);
    }

    TEST_F(SlicePushPropagationTest, TheFilterBoxFollowsOnlyAWholeKind)
    {
        // Two separate chains, of which just the top rows are held. One checked top row out of two
        // makes the kind partially checked, two make it checked.
        FieldTreeItem* first = Chain(SlicePushType::Added, Qt::Unchecked)[0];
        FieldTreeItem* second = Chain(SlicePushType::Added, Qt::Unchecked)[0];
        QCheckBox* box = m_widget->m_addedCheckBox;
        ASSERT_NE(box, nullptr);
        first->setCheckState(0, Qt::Checked);
        EXPECT_EQ(box->checkState(), Qt::Unchecked) << "a partial state leaves the box as it is";
        second->setCheckState(0, Qt::Checked);
        EXPECT_EQ(box->checkState(), Qt::Checked);

        box->setCheckState(Qt::Unchecked);
        EXPECT_EQ(first->checkState(0), Qt::Unchecked) << "the box sets the whole kind";
        EXPECT_EQ(second->checkState(0), Qt::Unchecked);
    }

    TEST_F(SlicePushPropagationTest, AChosenTargetGoesToEveryPushableRowTheSelectionStandsFor)
    {
        const VQ::Data::AssetId door(VQ::Uuid::CreateName("door.slice"), 0);
        FieldTreeItem* group = Row(*m_widget->m_fieldTree, SlicePushType::Changed, Qt::Checked);
        group->setText(0, "Transform");
        auto* x = new FieldTreeItem(group);
        x->setText(0, "X");
        auto* y = new FieldTreeItem(group);
        y->setText(0, "Y");
        // The group doubles as the entity row of its own leaves, so the rows are tied to an entity
        // row without any entity behind them.
        for (FieldTreeItem* row : { group, x, y })
        {
            row->m_entityItem = group;
        }
        // Selecting rebuilds the target tree, so the target rows are made once the row is selected.
        group->setSelected(true);
        auto* only = new SliceTargetTreeItem(VQ::Data::Asset<VQ::SliceAsset>(), m_widget->m_sliceTargetTree);

        // The handler is called directly with the state as an argument. With one target in the
        // tree there is nothing to choose between, so it leaves the rows alone and the button ends
        // up checked.
        m_widget->OnSliceRadioButtonChanged(only->m_selectButton, door, true);
        EXPECT_FALSE(x->m_selectedAsset.IsValid()) << "a single target reassigns nothing";
        EXPECT_TRUE(only->m_selectButton->isChecked());

        // A second target turns the same call into a real choice. The tree owns the row, so no
        // pointer is kept.
        new SliceTargetTreeItem(VQ::Data::Asset<VQ::SliceAsset>(), m_widget->m_sliceTargetTree);
        m_widget->OnSliceRadioButtonChanged(only->m_selectButton, door, false);
        EXPECT_FALSE(x->m_selectedAsset.IsValid()) << "an unchecked button assigns nothing";
        m_widget->OnSliceRadioButtonChanged(only->m_selectButton, door, true);
        EXPECT_EQ(x->m_selectedAsset, door);
        EXPECT_EQ(y->m_selectedAsset, door);
        EXPECT_FALSE(group->m_selectedAsset.IsValid()) << "group rows are only walked through";
        EXPECT_EQ(x->toolTip(0), "Field \"X\" is assigned to asset \"\".");
    }

    TEST_F(SlicePushPropagationTest, ChoosingATargetKeepsTheCheckStatesOfTheHierarchyItIsGivenTo)
    {
        struct Case
        {
            const char* m_name;
            SlicePushType m_kind;
            std::vector<Qt::CheckState> m_states; //!< top, middle, bottom: a state the user may leave them in
        };
        // Both mixes obey the propagation rules but are not uniform, so a handler that checked or
        // unchecked a row while assigning the target would visibly change at least one of the
        // three states.
        const Case cases[] = {
            { "an added parent without its added child", SlicePushType::Added, { Qt::Checked, Qt::Checked, Qt::Unchecked } },
            { "a removed child under kept parents", SlicePushType::Removed, { Qt::Unchecked, Qt::Unchecked, Qt::Checked } },
        };
        const VQ::Data::AssetId door(VQ::Uuid::CreateName("door.slice"), 0);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            m_widget->m_fieldTree->clear();
            const std::vector<FieldTreeItem*> rows = Chain(c.m_kind, Qt::Unchecked);
            {
                // The states are set one by one and the selection is made while the dialog hears
                // nothing, so neither propagation nor a rebuild of the target tree disturbs the
                // arrangement.
                const QSignalBlocker blocker(m_widget->m_fieldTree);
                for (std::size_t i = 0; i < rows.size(); ++i)
                {
                    rows[i]->setCheckState(0, c.m_states[i]);
                }
                rows[2]->setSelected(true);
            }
            m_widget->m_sliceTargetTree->clear();
            auto* first = new SliceTargetTreeItem(VQ::Data::Asset<VQ::SliceAsset>(), m_widget->m_sliceTargetTree);
            new SliceTargetTreeItem(VQ::Data::Asset<VQ::SliceAsset>(), m_widget->m_sliceTargetTree);

            // Only the bottom row is selected, yet all three rows must take the target, because a
            // nested added or removed entity goes to the same slice as its parents.
            m_widget->OnSliceRadioButtonChanged(first->m_selectButton, door, true);
            for (std::size_t i = 0; i < rows.size(); ++i)
            {
                EXPECT_EQ(rows[i]->m_selectedAsset, door) << i;
                EXPECT_EQ(rows[i]->checkState(0), c.m_states[i]) << i << ": a target is no check";
            }
        }
    }
} // namespace
