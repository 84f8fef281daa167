#pragma once
// A tree view whose subclasses can name the rows shown expanded when nothing
// was recorded for them.

#include <QTreeView>

namespace VqToolsFramework
{
    class QTreeViewWithStateSaving : public QTreeView
    {
        Q_OBJECT
    public:
        explicit QTreeViewWithStateSaving(QWidget* parent = nullptr);

        virtual bool IsIndexExpandedByDefault(const QModelIndex& index) const;
    };
} // namespace VqToolsFramework
