#pragma once
// The asset browser's flat list of search results: the sources that match,
// each followed by its products, over an AssetBrowserListModel (whose source
// is the browser's filter model). One entry is selected at a time; Delete, F2
// and Ctrl+D delete, rename and duplicate it, MoveEntries moves it (products
// are never acted on);
// listeners of the interaction bus fill its context menu. It serves the view
// request bus (clearing the search, a deferred refresh) and sizes its columns
// to its width once the asset browser is ready. Main thread only.

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserViewRequestBus.h>

#include <VqQtComponents/Components/Widgets/TableView.h>

#include <VqCore/std/containers.h>

#include <QPointer>

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserEntry;
    class AssetBrowserFilterModel;
    class AssetBrowserListModel;
    class SearchEntryDelegate;

    class AssetBrowserListView
        : public VqQtComponents::TableView
        , public AssetBrowserViewRequestBus::Handler
        , public AssetBrowserComponentNotificationBus::Handler
    {
        Q_OBJECT

    public:
        static constexpr const char* MainViewName = "AssetBrowserListView_main";

        explicit AssetBrowserListView(QWidget* parent = nullptr);
        ~AssetBrowserListView() override;

        //! Asserts unless the model is an AssetBrowserListModel; its source is taken as the filter model.
        void setModel(QAbstractItemModel* model) override;

        //! The entries of the selected rows; without products unless asked for.
        VQStd::vector<const AssetBrowserEntry*> GetSelectedAssets(bool includeProducts = true) const;

        void DeleteEntries();
        void DuplicateEntries();
        //! Asks for the destination folder, then moves the selected source there.
        void MoveEntries();
        //! Starts editing the current row's name when the rename may go ahead.
        void RenameEntry();
        void AfterRename(QString newName);

        //! Both ask whether the entries are ready and, when they are, size the columns.
        void SetName(const QString& name);
        void SetIsAssetBrowserMainView();
        QString GetName() const { return m_name; }
        bool GetIsAssetBrowserMainView() const { return m_name == MainViewName; }

        // AssetBrowserViewRequestBus
        //! Clears the string and type filters, then applies the filter at once.
        void ClearFilter() override;
        //! One refresh on the next pass of the event loop however often it is asked for.
        void Update() override;

        // AssetBrowserComponentNotificationBus
        void OnAssetBrowserComponentReady() override;

    Q_SIGNALS:
        void selectionChangedSignal(const QItemSelection& selected, const QItemSelection& deselected);
        void ClearStringFilter();
        void ClearTypeFilter();

    public Q_SLOTS:
        //! Sections between a tenth of the width and the width; the first column takes half, the first time.
        void UpdateSizeSlot(int newWidth);
        void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
        //! A selection never outlives its row.
        void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
        //! Every layout change scrolls back to the top.
        void layoutChangedSlot(const QList<QPersistentModelIndex>& parents, QAbstractItemModel::LayoutChangeHint hint);
        void layoutChangedSlot(const QList<QPersistentModelIndex>& parents);
        void layoutChangedSlot();
        //! Shown only for one selected entry, and only when listeners added something.
        void OnContextMenu(const QPoint& point);

    protected:
        //! Accepts only asset browser entries.
        void dragMoveEvent(QDragMoveEvent* event) override;

    private:
        void SizeColumnsIfReady();

        QString m_name;
        QPointer<AssetBrowserListModel> m_listModel;
        QPointer<AssetBrowserFilterModel> m_filterModel;
        SearchEntryDelegate* m_delegate;
        bool m_updateScheduled = false;
        bool m_columnWidthSet = false;
    };
} // namespace VqToolsFramework::AssetBrowser
