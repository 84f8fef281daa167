#pragma once
// Two variants of the styled table view for the asset browser: a sortable tree
// list whose first column takes the spare width, and a sortable table with
// extended selection and a custom context menu that announces root changes,
// deselection by a click on empty space and every selection change, so that
// the browser keeps its other views in step. GUI thread only.

#include <VqQtComponents/Components/Widgets/TableView.h>

namespace VqQtComponents
{
    class AssetFolderListView : public TableView
    {
        Q_OBJECT
    public:
        explicit AssetFolderListView(QWidget* parent = nullptr);

        void setModel(QAbstractItemModel* model) override;
    };

    class AssetFolderTableView : public TableView
    {
        Q_OBJECT
    public:
        explicit AssetFolderTableView(QWidget* parent = nullptr);

        void setRootIndex(const QModelIndex& index) override;
        void SetShowSearchResultsMode(bool searchMode);

    Q_SIGNALS:
        void tableRootIndexChanged(const QModelIndex& index);
        //! For the view's owners; the view never emits it itself.
        void showInTableFolderTriggered(const QModelIndex& index);
        void rowDeselected();
        void selectionChangedSignal(const QItemSelection& selected, const QItemSelection& deselected);

    public Q_SLOTS:
        void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
        void onClickedView(const QModelIndex& index);

    protected:
        void mousePressEvent(QMouseEvent* event) override;
        void mouseDoubleClickEvent(QMouseEvent* event) override;

    private:
        bool m_showSearchResultsMode = false;
    };
} // namespace VqQtComponents
