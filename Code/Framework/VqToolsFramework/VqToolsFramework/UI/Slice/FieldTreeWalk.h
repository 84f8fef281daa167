#pragma once
// Walks over the rows of the slice push dialog's field tree, shared by the
// dialog's files so that every pass visits rows in the same order.

#include <VqToolsFramework/UI/Slice/FieldTreeItem.h>

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <vector>

namespace VqToolsFramework::FieldTreeWalk
{
    //! Every row of the tree in pre-order: a row before its children, siblings in order.
    inline std::vector<FieldTreeItem*> RowsInTreeOrder(QTreeWidget* tree)
    {
        std::vector<FieldTreeItem*> rows;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
        {
            rows.push_back(static_cast<FieldTreeItem*>(*it));
        }
        return rows;
    }

    //! The row and every row below it, depth first in pre-order.
    inline std::vector<FieldTreeItem*> RowAndBelow(FieldTreeItem* top)
    {
        std::vector<FieldTreeItem*> rows;
        std::vector<FieldTreeItem*> pending{ top };
        while (!pending.empty())
        {
            FieldTreeItem* row = pending.back();
            pending.pop_back();
            rows.push_back(row);
            for (int i = row->childCount() - 1; i >= 0; --i)
            {
                pending.push_back(static_cast<FieldTreeItem*>(row->child(i)));
            }
        }
        return rows;
    }

    inline FieldTreeItem* TopLevelOf(FieldTreeItem* row)
    {
        while (row->parent())
        {
            row = static_cast<FieldTreeItem*>(row->parent());
        }
        return row;
    }
} // namespace VqToolsFramework::FieldTreeWalk
