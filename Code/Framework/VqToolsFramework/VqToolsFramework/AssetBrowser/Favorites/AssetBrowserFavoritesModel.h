#pragma once
// The favourites as a two-level tree: one "Favorites" header row with every
// favourite below it, in the manager's order. It re-reads the list whenever
// the manager announces a change, lets entry favourites be dragged out and
// asset browser entries be dropped in, and applies a favourite on Select.

#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoriteItem.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoriteRequestBus.h>

#include <VqCore/std/containers.h>

#include <QAbstractItemModel>

#include <memory>

class QTreeView;

namespace VqToolsFramework::AssetBrowser
{
    class FolderAssetBrowserEntry;

    class AssetBrowserFavoritesModel
        : public QAbstractItemModel
        , public AssetBrowserFavoritesNotificationBus::Handler
    {
        Q_OBJECT
    public:
        //! The role whose value is the row's favourite item.
        static constexpr int ItemRole = Qt::UserRole + 100;

        explicit AssetBrowserFavoritesModel(QObject* parent = nullptr);
        ~AssetBrowserFavoritesModel() override;

        void SetParentView(QTreeView* parentView) { m_parentView = parentView; }
        void SetSearchWidget(SearchWidget* searchWidget);
        bool GetIsSearchDisabled() const { return m_searchDisabled; }
        void DisableSearchItems() { m_searchDisabled = true; }
        void EnableSearchItems() { m_searchDisabled = false; }
        QModelIndex GetTopLevelIndex() const;
        static QString GetProjectName();

        QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
        QModelIndex parent(const QModelIndex& index) const override;
        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        int columnCount(const QModelIndex& parent = QModelIndex()) const override;
        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
        Qt::ItemFlags flags(const QModelIndex& index) const override;
        QStringList mimeTypes() const override;
        QMimeData* mimeData(const QModelIndexList& indexes) const override;
        bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) override;
        Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }

        void FavoritesChanged() override;
        void LoadFavorites();
        void Select(const AssetBrowserFavoriteItem* item);
        void Select(const QModelIndex& index);
        void UpdateSearchItem(SearchAssetBrowserFavoriteItem* searchItem);

    private:
        //! The entry of a draggable entry favourite (sources, products and folders); null otherwise.
        static const AssetBrowserEntry* DraggableEntry(const AssetBrowserFavoriteItem* item);

        VQStd::vector<AssetBrowserFavoriteItem*> m_favorites;
        std::unique_ptr<FolderAssetBrowserEntry> m_headerEntry;
        std::unique_ptr<EntryAssetBrowserFavoriteItem> m_headerItem;
        SearchWidget* m_searchWidget = nullptr;
        QTreeView* m_parentView = nullptr;
        bool m_searchDisabled = false;
    };
} // namespace VqToolsFramework::AssetBrowser

Q_DECLARE_METATYPE(const VqToolsFramework::AssetBrowser::AssetBrowserFavoriteItem*)
