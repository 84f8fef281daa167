/*
 * Both views set their behaviour up in the constructor and leave the rest to TableView. The table
 * view turns selection changes, clicks and root changes into its own signals, emitted after the
 * view's state has changed, so a listener that queries the view sees the new state.
 */
#include <VqQtComponents/Components/Widgets/AssetFolderTableView.h>

#include <QHeaderView>
#include <QMouseEvent>

namespace VqQtComponents
{
    AssetFolderListView::AssetFolderListView(QWidget* parent)
        : TableView(parent)
    {
        setRootIsDecorated(true);
        setUniformRowHeights(true);
        setSortingEnabled(true);
        // Otherwise the last column would stretch as well and share the spare width meant for the
        // first.
        header()->setStretchLastSection(false);
    }

    void AssetFolderListView::setModel(QAbstractItemModel* model)
    {
        // The base call comes first because the header has sections to configure only once it
        // knows the model; the modes are set for the columns present at this moment.
        TableView::setModel(model);
        for (int section = 0; section < header()->count(); ++section)
        {
            header()->setSectionResizeMode(section, section == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
        }
    }

    AssetFolderTableView::AssetFolderTableView(QWidget* parent)
        : TableView(parent)
    {
        setSortingEnabled(true);
        setContextMenuPolicy(Qt::CustomContextMenu);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        connect(this, &QAbstractItemView::clicked, this, &AssetFolderTableView::onClickedView);
    }

    void AssetFolderTableView::onClickedView(const QModelIndex& index)
    {
        // Clicking an item that is already selected may change no selection, so the whole
        // selection is announced again with nothing deselected. A click that does change it can
        // therefore reach listeners twice: first as the difference from selectionChanged, then as
        // the full selection from here.
        if (selectionModel() && selectionModel()->isSelected(index))
        {
            Q_EMIT selectionChangedSignal(selectionModel()->selection(), QItemSelection());
        }
    }

    void AssetFolderTableView::setRootIndex(const QModelIndex& index)
    {
        if (index == rootIndex())
        {
            return;
        }
        // The tree view's own step moves the header to the new root too: skipped, the table would keep
        // the columns of the level it showed before.
        TableView::setRootIndex(index);
        Q_EMIT tableRootIndexChanged(index);
    }

    void AssetFolderTableView::SetShowSearchResultsMode(bool searchMode)
    {
        m_showSearchResultsMode = searchMode;
    }

    void AssetFolderTableView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
    {
        TableView::selectionChanged(selected, deselected);
        Q_EMIT selectionChangedSignal(selected, deselected);
    }

    void AssetFolderTableView::mousePressEvent(QMouseEvent* event)
    {
        const bool overItem = indexAt(event->pos()).isValid();
        // The base class handles the press unless it falls on empty space while something is
        // selected.
        if (overItem || !selectionModel() || !selectionModel()->hasSelection())
        {
            TableView::mousePressEvent(event);
            return;
        }
        // Clearing also resets the current index and runs selectionChanged, so listeners get
        // selectionChangedSignal before rowDeselected.
        selectionModel()->clear();
        Q_EMIT rowDeselected();
    }

    void AssetFolderTableView::mouseDoubleClickEvent(QMouseEvent* event)
    {
        const QModelIndex index = indexAt(event->pos());
        if (!index.isValid())
        {
            return;
        }
        // The base handler is not called. The row under the cursor becomes the only selection
        // before doubleClicked goes out, so receivers find it already selected.
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Q_EMIT doubleClicked(index);
    }
} // namespace VqQtComponents
