#include <VqToolsFramework/UI/Slice/SlicePushWidget.h>

#include <Editor/EditorTestHost.h>

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using namespace VqToolsFramework;

    class SlicePushCheckStatesTest : public VqTest::EditorTest
    {
    };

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
        uncheckable->setFlags(uncheckable->flags() & ~Qt::ItemIsUserCheckable);
        FieldTreeItem* changed = Row(tree, SlicePushType::Changed, Qt::Unchecked);
        auto* nested = new FieldTreeItem(added);
        nested->m_slicePushType = SlicePushType::Added;
        nested->setCheckState(0, Qt::Unchecked);

        SlicePushWidget::SetTopLevelCheckState(&tree, SlicePushType::Added, Qt::Checked);
        EXPECT_EQ(added->checkState(0), Qt::Checked);
        EXPECT_EQ(uncheckable->checkState(0), Qt::Unchecked);
        EXPECT_EQ(changed->checkState(0), Qt::Unchecked);
        EXPECT_EQ(nested->checkState(0), Qt::Unchecked) << "only top-level rows";
    }
} // namespace
