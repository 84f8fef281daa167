#pragma once
// The favourites panel: a "Favorites" header row that collapses to one line,
// with the favourites beneath it. Favourites open on double-click or from the
// context menu; entry favourites preview on selection, can be dragged out,
// and asset browser entries can be dropped in. The host resizes the panel on
// setFavoritesWindowHeight.

#include <VqToolsFramework/UI/UICore/QTreeViewWithStateSaving.h>

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserFavoritesModel;
    class FavoritesEntryDelegate;
    class SearchWidget;

    class AssetBrowserFavoritesView : public QTreeViewWithStateSaving
    {
        Q_OBJECT
    public:
        //! The height of the header row alone.
        static constexpr int MinimumHeight = 25;
        //! Added when the panel opens again.
        static constexpr int ExpandMargin = 10;

        explicit AssetBrowserFavoritesView(QWidget* parent = nullptr);
        ~AssetBrowserFavoritesView() override;

        AssetBrowserFavoritesModel* GetModel() const { return m_model; }
        FavoritesEntryDelegate* GetDelegate() const { return m_delegate; }
        void SetSearchWidget(SearchWidget* searchWidget);
        void SetSearchDisabled(bool disabled);

        void OnContextMenu(const QPoint& point);
        void AfterRename(const QString& newVal);
        void NotifySelection(const QItemSelection& selected);

    signals:
        void setFavoritesWindowHeight(int height);

    public slots:
        void SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
        void ItemClicked(const QModelIndex& index);

    protected:
        void mouseDoubleClickEvent(QMouseEvent* event) override;
        void resizeEvent(QResizeEvent* event) override;
        void dragMoveEvent(QDragMoveEvent* event) override;
        void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

    private:
        void OnExpanded(const QModelIndex& index);
        void OnCollapsed(const QModelIndex& index);

        AssetBrowserFavoritesModel* m_model;
        FavoritesEntryDelegate* m_delegate;
        int m_rememberedHeight = 0;
    };
} // namespace VqToolsFramework::AssetBrowser
