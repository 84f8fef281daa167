#pragma once
// The folder tree of the asset browser and of the asset pickers. It shows an
// AssetBrowserFilterModel (no other model) over the asset browser model, and:
// - deletes, renames and duplicates the selected sources and folders through
//   the view utilities (Delete, F2, Ctrl+D), and moves them for whoever offers
//   the move (a context-menu entry); products are never passed on;
// - fills its context menu only from what other modules add, and shows it
//   only when something was added;
// - answers the asset browser's view requests; any number of Update requests
//   between two turns of the event loop cost one relayout;
// - keeps its expansion state under its name (case does not matter);
// - hands drags of asset browser entries to the model as a drop onto the
//   nearest folder at or above the row under the cursor, and every other drag
//   to the drag-and-drop handlers of the asset browser's drag context.
// Navigation by path, folder and product lives in AssetBrowserTreeViewNavigation.cpp:
// all searches walk the filtered rows, so only what the filter shows is found.
// UI thread only.

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserViewRequestBus.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>
#include <VqToolsFramework/UI/UICore/QTreeViewWithStateSaving.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringView>

class QTimer;

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserFilterModel;
    class AssetBrowserModel;
    class AssetBrowserTableView;
    class AssetBrowserThumbnailView;
    class EntryDelegate;

    class AssetBrowserTreeView
        : public QTreeViewWithStateSaving
        , public AssetBrowserViewRequestBus::Handler
        , public AssetBrowserComponentNotificationBus::Handler
        , public AssetBrowserInteractionNotificationBus::Handler
    {
        Q_OBJECT
    public:
        //! The name of the asset browser window's own tree.
        static constexpr const char* MainViewName = "AssetBrowserTreeView_main";
        //! The action context whose shortcuts apply while the tree has the focus.
        static constexpr const char* ActionContextIdentifier = "zeno.context.editor.assetbrowser";
        //! Where the tree hands drags that are not asset browser entries.
        static constexpr VQ::u32 DragContextId = 0x82A58B05;
        //! The identifier of the folder creator the tree offers in every folder.
        static constexpr const char* FolderCreatorIdentifier = "Folder_Creator";

        explicit AssetBrowserTreeView(QWidget* parent = nullptr);
        ~AssetBrowserTreeView() override;

        //! Asserts and ignores anything but an AssetBrowserFilterModel; sorts by name, folders first.
        void setModel(QAbstractItemModel* model) override;
        void SetSortMode(AssetBrowserEntry::AssetEntrySortMode sortMode);
        AssetBrowserEntry::AssetEntrySortMode GetSortMode() const;

        //! Names the view; when the entries are ready it is set up at once, else on the ready notice.
        void SetName(const QString& name);
        const QString& GetName() const { return m_name; }
        void SetIsAssetBrowserMainView();
        bool GetIsAssetBrowserMainView() const;
        //! Keys the saved state by the name and re-applies it.
        void LoadState(const QString& name);
        void SaveState() const;

        //! The entries of the selected rows in selection order, products left out unless asked for.
        VQStd::vector<const AssetBrowserEntry*> GetSelectedAssets(bool includeProducts = true) const;

        void SetApplySnapshot(bool applySnapshot) { m_applySnapshot = applySnapshot; }
        //! A row the filter update removes or resets is not selected.
        void SetShowIndexAfterUpdate(const QModelIndex& index) { m_indexToShowAfterUpdate = index; }
        //! Only stores the path: the next UpdateAfterFilter selects it.
        void SelectFileAtPathAfterUpdate(const VQStd::string& assetPath) { m_fileToSelectAfterUpdate = assetPath; }

        //! Re-applies the saved state after the filter changed, then selects what was asked for.
        void UpdateAfterFilter(bool hasFilter, bool selectFirstValidEntry);
        void SetSearchString(const QString& searchString);

        //! Paints badges and refreshes those of the visible sources every interval.
        void SetShowSourceControlIcons(bool showSourceControlsIcons);

        void RenameEntry();
        void AfterRename(const QString& newVal);
        void DeleteEntries();
        void DuplicateEntries();
        //! Asks for the destination folder, then moves the selected sources and folders there.
        void MoveEntries();

        //! Not owned; a companion that is destroyed reads as none attached.
        void SetAttachedThumbnailView(AssetBrowserThumbnailView* thumbnailView);
        AssetBrowserThumbnailView* GetAttachedThumbnailView() const;
        void SetAttachedTableView(AssetBrowserTableView* tableView);
        AssetBrowserTableView* GetAttachedTableView() const;

        // Navigation. A token list names one entry per level below the root, top-level folder first.

        //! Selects the product found below the parent, expanding its ancestors; false when it is not shown.
        bool SelectProduct(const QModelIndex& parent, const VQ::Data::AssetId& assetId);
        //! Follows the first row of each level whose (display) name equals the token, case-sensitively,
        //! and selects the row at lastFolderIndex; false when the way ends before it.
        bool SelectEntry(const QModelIndex& parent, const VQStd::vector<VQStd::string>& tokens, VQ::u32 lastFolderIndex,
            VQ::u32 tokenIndex = 0, bool useDisplayName = false);
        void SelectFolder(VQStd::string_view folderPath);
        void SelectFolderFromBreadcrumbsPath(VQStd::string_view folderPath);
        //! The entry at the slash-separated display path; leading parts that no top-level row shows are skipped.
        const AssetBrowserEntry* GetEntryByPath(QStringView path) const;

        QModelIndexList selectedIndexes() const override;

        // QTreeViewWithStateSaving
        bool IsIndexExpandedByDefault(const QModelIndex& index) const override;

        // AssetBrowserViewRequestBus
        //! A null guid selects nothing.
        void SelectProduct(VQ::Data::AssetId assetId) override;
        //! A path that does not normalise, or that no entry has, selects nothing.
        void SelectFileAtPath(const VQStd::string& assetPath) override;
        void ClearFilter() override;
        void Update() override;

        // AssetBrowserComponentNotificationBus
        void OnAssetBrowserComponentReady() override;

        // AssetBrowserInteractionNotificationBus
        //! Offers "New Folder" once per list.
        void AddSourceFileCreators(const char* fullSourceFolderName, const VQ::Uuid& sourceUuid, SourceFileCreatorList& creators) override;

    Q_SIGNALS:
        void selectionChangedSignal(const QItemSelection& selected, const QItemSelection& deselected);
        void ClearStringFilter();
        void ClearTypeFilter();

    public Q_SLOTS:
        //! Selects the row of the source-model index and opens its name editor.
        void OpenItemForEditing(const QModelIndex& index);
        void OnContextMenu(const QPoint& point);

    protected Q_SLOTS:
        void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
        //! A single selected row that goes is deselected first.
        void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

    public Q_SLOTS:
        //! A click on a selected row reports the selection again, so that companions follow it.
        void itemClicked(const QModelIndex& index);
        //! Refreshes the badge of at most one visible source.
        void OnUpdateSCThumbnailsList();

    protected:
        void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
        void dragEnterEvent(QDragEnterEvent* event) override;
        void dragMoveEvent(QDragMoveEvent* event) override;
        void dragLeaveEvent(QDragLeaveEvent* event) override;
        void dropEvent(QDropEvent* event) override;

    private:
        //! The entry behind a row of the view's model; null when it has none.
        const AssetBrowserEntry* EntryOfRow(const QModelIndex& index) const;
        //! The selected rows by their column-0 index, in selection order.
        QModelIndexList SelectedRows() const;
        //! Clear-and-select, and make it current.
        void SelectRow(const QModelIndex& index);

        QPointer<AssetBrowserModel> m_assetBrowserModel;
        QPointer<AssetBrowserFilterModel> m_filterModel;
        EntryDelegate* m_delegate = nullptr;
        bool m_expandByDefault = false;
        bool m_applySnapshot = true;
        bool m_updateQueued = false;
        QTimer* m_sourceControlTimer = nullptr;
        int m_sourceControlIntervalMs = 100;
        // Guarded: a window may replace a companion while the tree lives on and still answers path requests.
        QPointer<AssetBrowserThumbnailView> m_attachedThumbnailView;
        QPointer<AssetBrowserTableView> m_attachedTableView;
        QString m_name;
        //! Persistent: a filter update resets the rows, and a plain index would then name some other row.
        QPersistentModelIndex m_indexToShowAfterUpdate;
        VQStd::string m_fileToSelectAfterUpdate;
    };
} // namespace VqToolsFramework::AssetBrowser
