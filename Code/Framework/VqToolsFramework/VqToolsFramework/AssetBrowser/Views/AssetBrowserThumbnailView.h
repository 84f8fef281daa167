#pragma once
// The asset browser's grid of thumbnails. It shows the content of the folder
// selected in an attached tree view, through a filter model of its own that
// copies the tree's filters (all but the folder filter); while the tree's
// search text is active it shows the matching sources and products instead.
// Delete, rename and duplicate are keyboard actions on the selection (in the
// asset browser's action context, as the tree's), the context menu is filled
// by the asset browser's interaction handlers, and drags from outside the
// asset browser are handed to the drag-and-drop handlers at the tree's drag
// context. UI thread only.
//
// Chain of models: tree's source model -> local filter model -> proxy model -> grid.

#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>

#include <VqCore/std/containers.h>

#include <QAbstractItemView>
#include <QItemSelection>
#include <QPointer>
#include <QWidget>

namespace VqQtComponents
{
    class AssetFolderThumbnailView;
}

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserFilterModel;
    class AssetBrowserThumbnailViewProxyModel;
    class AssetBrowserTreeView;

    class AssetBrowserThumbnailView : public QWidget
    {
        Q_OBJECT
    public:
        //! The name that marks the asset browser's main thumbnail view (compared exactly).
        static constexpr const char* MainViewName = "AssetBrowserThumbnailView_main";

        explicit AssetBrowserThumbnailView(QWidget* parent = nullptr);
        ~AssetBrowserThumbnailView() override;

        //! Drops the old tree's connections first; null detaches.
        void SetAssetTreeView(AssetBrowserTreeView* treeView);
        //! Rebuilds the local filter from the tree's current filters; nothing without a tree or a composite filter there.
        void UpdateFilterInLocalFilterModel();
        //! Shows the first folder selected in the tree, or the top of the model when none is.
        void HandleTreeViewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

        //! The entries of the grid's selection; without products every product is left out.
        VQStd::vector<const AssetBrowserEntry*> GetSelectedAssets(bool includeProducts = true) const;

        void DeleteEntries();
        //! Asks for the destination folder first.
        void MoveEntries();
        void DuplicateEntries();
        //! Opens the inline editor on the first selected item when the rename may go ahead.
        void RenameEntry();
        void AfterRename(QString newVal);

        //! Selects every row under the root whose displayed name is exactly the name; the last one stays selected.
        void SelectEntry(QString name);
        void SetSearchString(const QString& searchString);

        void SetSortMode(AssetBrowserEntry::AssetEntrySortMode mode);
        AssetBrowserEntry::AssetEntrySortMode GetSortMode() const;

        void setSelectionMode(QAbstractItemView::SelectionMode mode);
        QAbstractItemView::SelectionMode selectionMode() const;

        VqQtComponents::AssetFolderThumbnailView* GetThumbnailViewWidget() const { return m_thumbnailViewWidget; }

        void SetName(const QString& name) { m_name = name; }
        QString GetName() const { return m_name; }
        void SetIsAssetBrowserMainView() { m_name = MainViewName; }
        bool GetIsAssetBrowserMainView() const { return m_name == MainViewName; }

        //! Kept for the owner; the view itself does not read it.
        void SetThumbnailActiveView(bool isActiveView) { m_isActiveView = isActiveView; }
        bool GetThumbnailActiveView() const { return m_isActiveView; }

    signals:
        // Qualified in full, so that the parameter's type is the registered meta type (queued connections, spies).
        void entryClicked(const VqToolsFramework::AssetBrowser::AssetBrowserEntry* entry);
        void entryDoubleClicked(const VqToolsFramework::AssetBrowser::AssetBrowserEntry* entry);
        void showInFolderTriggered(const VqToolsFramework::AssetBrowser::AssetBrowserEntry* entry);
        void selectionChangedSignal(const QItemSelection& selected, const QItemSelection& deselected);

    public slots:
        //! Takes an index of the asset browser model: selects its item, centres it and starts a rename.
        void OpenItemForEditing(const QModelIndex& index);

    protected:
        bool event(QEvent* event) override;
        void dragEnterEvent(QDragEnterEvent* event) override;
        void dragMoveEvent(QDragMoveEvent* event) override;
        void dropEvent(QDropEvent* event) override;
        void dragLeaveEvent(QDragLeaveEvent* event) override;

    private:
        void HandleClicked(const QModelIndex& index);
        void HandleContextMenu();
        //! An index of the tree's filter model as an index of the grid's model; invalid when the grid does not hold it.
        QModelIndex MapFromTree(const QModelIndex& treeIndex) const;
        //! Sorts the local filter model by its mode, column 0 descending, and keeps it sorting.
        void Resort();

        QPointer<AssetBrowserTreeView> m_assetTreeView;
        VqQtComponents::AssetFolderThumbnailView* m_thumbnailViewWidget = nullptr;
        AssetBrowserThumbnailViewProxyModel* m_thumbnailViewProxyModel = nullptr;
        AssetBrowserFilterModel* m_assetFilterModel = nullptr;
        QString m_name;
        bool m_isActiveView = false;
    };
} // namespace VqToolsFramework::AssetBrowser
