#include <VqToolsFramework/UI/UICore/QTreeViewWithStateSaving.h>

namespace VqToolsFramework
{
    QTreeViewWithStateSaving::QTreeViewWithStateSaving(QWidget* parent)
        : QTreeView(parent)
    {
    }

    bool QTreeViewWithStateSaving::IsIndexExpandedByDefault(const QModelIndex& /*index*/) const
    {
        return false;
    }
} // namespace VqToolsFramework
