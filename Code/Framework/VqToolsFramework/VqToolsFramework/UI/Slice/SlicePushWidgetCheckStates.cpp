#include <VqToolsFramework/UI/Slice/SlicePushWidget.h>

#include <QTreeWidget>

namespace VqToolsFramework
{
    void SlicePushWidget::SetTopLevelCheckState(QTreeWidget* tree, SlicePushType kind, Qt::CheckState state)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
        {
            auto* row = static_cast<FieldTreeItem*>(tree->topLevelItem(i));
            if (row->m_slicePushType == kind && (row->flags() & Qt::ItemIsUserCheckable))
            {
                row->setCheckState(0, state);
            }
        }
    }

    Qt::CheckState SlicePushWidget::GetTopLevelCheckState(QTreeWidget* tree, SlicePushType kind)
    {
        int rows = 0;
        int checked = 0;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
        {
            const auto* row = static_cast<const FieldTreeItem*>(tree->topLevelItem(i));
            if (row->m_slicePushType == kind)
            {
                ++rows;
                checked += row->checkState(0) == Qt::Checked ? 1 : 0;
            }
        }
        if (checked == 0)
        {
            return Qt::Unchecked;
        }
        return checked == rows ? Qt::Checked : Qt::PartiallyChecked;
    }
} // namespace VqToolsFramework
