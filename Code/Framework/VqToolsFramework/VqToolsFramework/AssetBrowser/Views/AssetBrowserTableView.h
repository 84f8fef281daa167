#pragma once
// The asset browser's folder table: the contents of the folder selected in
// the attached tree view, in five sortable columns (name, type, disk size,
// vertices, approximate size). While a text search is active in the tree it
// shows every matching file below the selection, flattened, with name, type
// and path. It copies the tree's filter into a filter model of its own, so the
// tree and the table can show different rows of one entry tree. Delete, F2,
// Ctrl+D and MoveEntries act on the selected entries, products included;
// listeners of the interaction bus fill its context menu. Without a tree view
// it shows nothing. Main thread only.

#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>

#include <VqCore/std/containers.h>

#include <QAbstractItemView>
#include <QItemSelection>
#include <QPointer>
#include <QWidget>

namespace VqQtComponents
{
    class AssetFolderTableView;
}

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserFilterModel;
    class AssetBrowserTableViewProxyModel;
    class AssetBrowserTreeToTableProxyModel;
    class AssetBrowserTreeView;
    class TableViewDelegate;

    class AssetBrowserTableView : public QWidget
    {
        Q_OBJECT

    public:
        using SortMode = AssetBrowserEntry::AssetEntrySortMode;
        static constexpr const char* MainViewName = "AssetBrowserTableView_main";

        explicit AssetBrowserTableView(QWidget* parent = nullptr);
        ~AssetBrowserTableView() override;

        //! Follows the tree's filter and selection from now on; null detaches.
        void SetAssetTreeView(AssetBrowserTreeView* treeView);
        VqQtComponents::AssetFolderTableView* GetTableViewWidget() const { return m_tableViewWidget; }

        //! The current mode again flips the order; another mode keeps it.
        void SetSortMode(SortMode mode);
        SortMode GetSortMode() const;
        //! Name 0, type 1, disk size 3, vertices 4, dimensions 5; name for any other column.
        static SortMode ColumnToSortMode(int column);
        //! Where the header shows the mode; modes without a column show on the name column.
        static int SortModeToColumn(SortMode mode);

        //! The entries of the selected rows, products included.
        VQStd::vector<const AssetBrowserEntry*> GetSelectedAssets() const;
        void DeleteEntries();
        void DuplicateEntries();
        //! Asks for the destination folder, then moves the selected entries there.
        void MoveEntries();
        //! Edits the first selected row's name when the rename may go ahead.
        void RenameEntry();
        void AfterRename(QString newName);

        void SetName(const QString& name) { m_name = name; }
        QString GetName() const { return m_name; }
        void SetIsAssetBrowserMainView() { m_name = MainViewName; }
        bool GetIsAssetBrowserMainView() const { return m_name == MainViewName; }
        void SetTableViewActive(bool active) { m_tableViewActive = active; }
        bool GetTableViewActive() const { return m_tableViewActive; }
        void setSelectionMode(QAbstractItemView::SelectionMode mode);
        QAbstractItemView::SelectionMode selectionMode() const;
        void SetSearchString(const QString& searchString);
        //! Selects every row below the shown folder whose name is the text; the last one stays selected.
        void SelectEntry(const QString& name);

    public Q_SLOTS:
        //! An asset browser model index: selected, scrolled to and renamed when the table shows it.
        void OpenItemForEditing(const QModelIndex& sourceIndex);
        //! Copies the tree's filter without its folder part; a text search switches to the flat results.
        void UpdateFilterInLocalFilterModel();
        //! Shows the folder selected in the tree.
        void HandleTreeViewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

    Q_SIGNALS:
        void entryClicked(const AssetBrowserEntry* entry);
        void entryDoubleClicked(const AssetBrowserEntry* entry);
        void showInFolderTriggered(const AssetBrowserEntry* entry);
        void selectionChangedSignal(const QItemSelection& selected, const QItemSelection& deselected);

    protected:
        //! Entry drags are accepted; any other drag is offered to the drag-and-drop event bus.
        void dragEnterEvent(QDragEnterEvent* event) override;
        void dragMoveEvent(QDragMoveEvent* event) override;
        void dragLeaveEvent(QDragLeaveEvent* event) override;
        //! Dropped files go into the folder the table shows, through the drag-and-drop event bus.
        void dropEvent(QDropEvent* event) override;

    private:
        void OnContextMenu(const QPoint& point);
        const AssetBrowserEntry* EntryOf(const QModelIndex& index) const;
        //! Widens the name column to its names (at most half the table) until the user sizes it.
        void FitNameColumn();

        QPointer<AssetBrowserTreeView> m_treeView;
        VqQtComponents::AssetFolderTableView* m_tableViewWidget;
        AssetBrowserTableViewProxyModel* m_tableViewProxyModel;
        AssetBrowserTreeToTableProxyModel* m_treeToTableProxyModel;
        AssetBrowserFilterModel* m_filterModel;
        TableViewDelegate* m_delegate;
        QString m_name;
        bool m_tableViewActive = false;
        bool m_nameColumnSizedByUser = false;
        bool m_fittingNameColumn = false;
    };
} // namespace VqToolsFramework::AssetBrowser
