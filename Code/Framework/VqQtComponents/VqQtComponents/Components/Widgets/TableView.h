#pragma once
// The widget set's table view. It derives from QTreeView for its header and row
// handling, but it is no tree: the tree-view style module leaves it alone.

#include <QTreeView>

namespace VqQtComponents
{
    class TableView : public QTreeView
    {
        Q_OBJECT
    public:
        using QTreeView::QTreeView;
    };
} // namespace VqQtComponents
