/*
 * Presents the favourites as a tree of two levels: one header row and, below it, one row per
 * favourite. The internal pointer of an index tells them apart, being null for the header and the
 * item itself for a favourite. The model holds a copy of the manager's list of pointers and
 * replaces it in a full reset when FavoritesChanged arrives. Drops and updated searches go out
 * over the request bus and come back by that path. Selecting a row needs the search widget to be
 * set; it either announces the entry's path or applies the saved search.
 */
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesModel.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserResources.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntryUtils.h>
#include <VqToolsFramework/AssetBrowser/Entries/FolderAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesManager.h>
#include <VqToolsFramework/AssetBrowser/Search/SearchWidget.h>

#include <QMimeData>
#include <QTreeView>

namespace VqToolsFramework::AssetBrowser
{
    // The header has an entry and an item of its own, which are not in the manager's list. The bus
    // is connected last, so that a change does not reach a half-built model.
    AssetBrowserFavoritesModel::AssetBrowserFavoritesModel(QObject* parent)
        : QAbstractItemModel(parent)
        , m_headerEntry(std::make_unique<FolderAssetBrowserEntry>())
        , m_headerItem(std::make_unique<EntryAssetBrowserFavoriteItem>())
    {
        InitAssetBrowserResources(); // the header row's picture
        static const int s_metaType =
            qRegisterMetaType<const AssetBrowserFavoriteItem*>("const VqToolsFramework::AssetBrowser::AssetBrowserFavoriteItem*");
        (void)s_metaType;
        m_headerEntry->SetDisplayName(QObject::tr("Favorites"));
        m_headerEntry->SetIconPath(VQ::IO::Path(":/Gallery/Favorite_Folder.svg", '/'));
        m_headerItem->SetEntry(m_headerEntry.get());
        BusConnect();
    }

    AssetBrowserFavoritesModel::~AssetBrowserFavoritesModel()
    {
        BusDisconnect();
    }

    QString AssetBrowserFavoritesModel::GetProjectName()
    {
        return AssetBrowserFavoritesManager::GetProjectName();
    }

    // Also loads the list, so the model shows existing favourites without waiting for a change.
    void AssetBrowserFavoritesModel::SetSearchWidget(SearchWidget* searchWidget)
    {
        m_searchWidget = searchWidget;
        LoadFavorites();
    }

    void AssetBrowserFavoritesModel::FavoritesChanged()
    {
        LoadFavorites();
    }

    void AssetBrowserFavoritesModel::LoadFavorites()
    {
        // Existing indexes carry raw item pointers, so the list is swapped inside a reset, which
        // makes views drop those indexes.
        beginResetModel();
        AssetBrowserFavoriteRequestBus::BroadcastResult(m_favorites, &AssetBrowserFavoriteRequests::GetFavorites);
        endResetModel();
        // A tree view forgets its expanded rows in a reset, which would leave the favourites
        // hidden under a collapsed header.
        if (m_parentView)
        {
            m_parentView->expand(GetTopLevelIndex());
        }
    }

    QModelIndex AssetBrowserFavoritesModel::GetTopLevelIndex() const
    {
        return createIndex(0, 0, nullptr);
    }

    QModelIndex AssetBrowserFavoritesModel::index(int row, int column, const QModelIndex& parent) const
    {
        // hasIndex tests the row against rowCount, so m_favorites[row] below stays within the
        // list; a favourite as parent has 0 rows and is refused.
        if (!hasIndex(row, column, parent))
        {
            return {};
        }
        if (parent.isValid())
        {
            return createIndex(row, column, m_favorites[row]);
        }
        return GetTopLevelIndex();
    }

    // A favourite's parent is the header; the header's parent is the invalid root index.
    QModelIndex AssetBrowserFavoritesModel::parent(const QModelIndex& index) const
    {
        return index.isValid() && index.internalPointer() ? GetTopLevelIndex() : QModelIndex();
    }

    // With three favourites, the root has 1 row, the header 3 and a favourite 0.
    int AssetBrowserFavoritesModel::rowCount(const QModelIndex& parent) const
    {
        if (!parent.isValid())
        {
            return 1;
        }
        return parent.internalPointer() ? 0 : static_cast<int>(m_favorites.size());
    }

    int AssetBrowserFavoritesModel::columnCount(const QModelIndex&) const
    {
        return 1;
    }

    QVariant AssetBrowserFavoritesModel::data(const QModelIndex& index, int role) const
    {
        if (!index.isValid())
        {
            return {};
        }
        const auto* item = static_cast<const AssetBrowserFavoriteItem*>(index.internalPointer());
        switch (role)
        {
        // The header answers with its own item, so a valid index gives a non-null item under this
        // role. Its title is reached this way, as the display role yields an empty string for the
        // header.
        case ItemRole:
            return QVariant::fromValue(item ? item : static_cast<const AssetBrowserFavoriteItem*>(m_headerItem.get()));
        case Qt::DisplayRole:
            if (item && item->GetFavoriteType() == AssetBrowserFavoriteItem::FavoriteType::Search)
            {
                return static_cast<const SearchAssetBrowserFavoriteItem*>(item)->GetName();
            }
            if (item && item->GetFavoriteType() == AssetBrowserFavoriteItem::FavoriteType::Entry)
            {
                const AssetBrowserEntry* entry = static_cast<const EntryAssetBrowserFavoriteItem*>(item)->GetEntry();
                return entry ? entry->GetDisplayName() : QString();
            }
            return QString();
        case Qt::EditRole:
            if (item && item->GetFavoriteType() == AssetBrowserFavoriteItem::FavoriteType::Search)
            {
                return static_cast<const SearchAssetBrowserFavoriteItem*>(item)->GetName();
            }
            return {};
        default:
            return {};
        }
    }

    // Decides for both flags() and mimeData() what can be dragged, so that the two agree. The
    // result is null for the header, for searches, for items without an entry and for other entry
    // types.
    const AssetBrowserEntry* AssetBrowserFavoritesModel::DraggableEntry(const AssetBrowserFavoriteItem* item)
    {
        if (!item || item->GetFavoriteType() != AssetBrowserFavoriteItem::FavoriteType::Entry)
        {
            return nullptr;
        }
        const AssetBrowserEntry* entry = static_cast<const EntryAssetBrowserFavoriteItem*>(item)->GetEntry();
        if (!entry)
        {
            return nullptr;
        }
        switch (entry->GetEntryType())
        {
        case AssetBrowserEntry::AssetEntryType::Source:
        case AssetBrowserEntry::AssetEntryType::Product:
        case AssetBrowserEntry::AssetEntryType::Folder:
            return entry;
        default:
            return nullptr;
        }
    }

    Qt::ItemFlags AssetBrowserFavoritesModel::flags(const QModelIndex& index) const
    {
        Qt::ItemFlags flags = QAbstractItemModel::flags(index);
        const auto* item = index.isValid() ? static_cast<const AssetBrowserFavoriteItem*>(index.internalPointer()) : nullptr;
        // Only searches have a name of their own to edit; data() likewise returns an edit value
        // for them alone.
        if (item && item->GetFavoriteType() == AssetBrowserFavoriteItem::FavoriteType::Search)
        {
            flags |= Qt::ItemIsEditable;
        }
        if (DraggableEntry(item))
        {
            flags |= Qt::ItemIsDragEnabled;
        }
        return flags;
    }

    QStringList AssetBrowserFavoritesModel::mimeTypes() const
    {
        // The base types stay in the list because dropMimeData hands data without entries to the
        // base class.
        QStringList types = QAbstractItemModel::mimeTypes();
        types.append(AssetBrowserEntry::GetMimeType());
        return types;
    }

    // The caller takes over the returned object. Rows that cannot be dragged are passed over, even
    // if they were selected with others.
    QMimeData* AssetBrowserFavoritesModel::mimeData(const QModelIndexList& indexes) const
    {
        auto* mime = new QMimeData();
        VQStd::vector<const AssetBrowserEntry*> entries;
        for (const QModelIndex& index : indexes)
        {
            if (!index.isValid())
            {
                continue;
            }
            if (const AssetBrowserEntry* entry = DraggableEntry(static_cast<const AssetBrowserFavoriteItem*>(index.internalPointer())))
            {
                entries.push_back(entry);
            }
        }
        Utils::ToMimeData(mime, entries);
        return mime;
    }

    // For entries the drop position is not used: new favourites go to the end of the list,
    // wherever they are dropped.
    bool AssetBrowserFavoritesModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent)
    {
        if (action == Qt::IgnoreAction)
        {
            return true;
        }
        VQStd::vector<const AssetBrowserEntry*> entries;
        if (!Utils::FromMimeData(data, entries))
        {
            return QAbstractItemModel::dropMimeData(data, action, row, column, parent);
        }
        // A newly added entry makes the manager announce the change, which can reset this model
        // while the loop runs. The loop walks its own vector and not m_favorites, so the reset
        // does not disturb it.
        for (const AssetBrowserEntry* entry : entries)
        {
            if (!entry)
            {
                continue;
            }
            const auto kind = entry->GetEntryType();
            if (kind == AssetBrowserEntry::AssetEntryType::Source || kind == AssetBrowserEntry::AssetEntryType::Product ||
                kind == AssetBrowserEntry::AssetEntryType::Folder)
            {
                AssetBrowserFavoriteRequestBus::Broadcast(&AssetBrowserFavoriteRequests::AddFavoriteAsset, entry);
            }
        }
        return true;
    }

    void AssetBrowserFavoritesModel::Select(const AssetBrowserFavoriteItem* item)
    {
        if (!item || !m_searchWidget)
        {
            return;
        }
        QWidget* window = m_searchWidget->parentWidget();
        if (item->GetFavoriteType() == AssetBrowserFavoriteItem::FavoriteType::Entry)
        {
            const AssetBrowserEntry* entry = static_cast<const EntryAssetBrowserFavoriteItem*>(item)->GetEntry();
            if (!entry)
            {
                return;
            }
            const VQStd::string path = entry->GetFullPath().c_str();
            if (entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Folder)
            {
                AssetBrowserInteractionNotificationBus::Broadcast(&AssetBrowserInteractionNotifications::SelectFolderInAssetBrowser, window, path);
            }
            else
            {
                AssetBrowserInteractionNotificationBus::Broadcast(&AssetBrowserInteractionNotifications::SelectFileInAssetBrowser, window, path);
            }
        }
        else if (item->GetFavoriteType() == AssetBrowserFavoriteItem::FavoriteType::Search)
        {
            // The saved search only sets the type filters it knows. If Material were left on in
            // the widget, applying a search saved with Mesh alone would leave both enabled.
            m_searchWidget->ClearTextFilter();
            m_searchWidget->ClearTypeFilter();
            static_cast<const SearchAssetBrowserFavoriteItem*>(item)->WriteToSearchWidget(m_searchWidget);
        }
    }

    // An invalid index and the header both have a null pointer, which the other Select ignores.
    void AssetBrowserFavoritesModel::Select(const QModelIndex& index)
    {
        Select(static_cast<const AssetBrowserFavoriteItem*>(index.internalPointer()));
    }

    // Overwrites the saved state with the widget's current one but keeps the name. The item is
    // changed in place, so SaveFavorites has to follow, both to store the new state and to make
    // the models re-read the list.
    void AssetBrowserFavoritesModel::UpdateSearchItem(SearchAssetBrowserFavoriteItem* searchItem)
    {
        if (!searchItem || !m_searchWidget)
        {
            return;
        }
        searchItem->SetupFromSearchWidget(m_searchWidget);
        AssetBrowserFavoriteRequestBus::Broadcast(&AssetBrowserFavoriteRequests::SaveFavorites);
    }
} // namespace VqToolsFramework::AssetBrowser

#include "moc_AssetBrowserFavoritesModel.cpp"
