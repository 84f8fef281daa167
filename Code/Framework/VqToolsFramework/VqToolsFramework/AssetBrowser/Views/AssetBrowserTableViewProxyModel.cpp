/*
 * Turns the filtered entry tree into table cells for the view. Each cell is answered by fetching
 * the entry pointer from the source model and formatting one of its values by column; roles the
 * table has no answer of its own for go to the identity proxy unchanged. The search-results flag
 * is shared state that decides headers, alignment, cell contents and which rows count as parents,
 * so changing it resets the model. The root index, set from outside, decides which single row has
 * children outside search mode.
 */
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTableViewProxyModel.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserViewUtils.h>
#include <VqToolsFramework/AssetBrowser/Views/EntryFolderDrop.h>

#include <VqCore/Debug/Report.h>

#include <cmath>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        // These are positions in the table, not values of the entry's Column enum. The header,
        // alignment and cell code all switch on them, so a new or moved column has to be changed
        // in each of those places.
        constexpr int ColumnCount = 5;
        constexpr int NameColumn = 0;
        constexpr int TypeColumn = 1;
        constexpr int SizeOrPathColumn = 2;
        constexpr int VerticesColumn = 3;
        constexpr int DimensionsColumn = 4;

        using Column = AssetBrowserEntry::Column;

        //! The header of each table column outside and inside search-results mode; null: no header.
        const char* HeaderName(int section, bool searchResults)
        {
            // The order must follow the column constants above: position 2 holds DiskSize because
            // SizeOrPathColumn is 2. The enum value found there is then the index into
            // m_columnNames.
            static const Column normal[ColumnCount] = { Column::Name, Column::Type, Column::DiskSize, Column::Vertices, Column::ApproxSize };
            if (searchResults)
            {
                switch (section)
                {
                case NameColumn:
                    return AssetBrowserEntry::m_columnNames[static_cast<int>(Column::Name)];
                case TypeColumn:
                    return AssetBrowserEntry::m_columnNames[static_cast<int>(Column::Type)];
                case SizeOrPathColumn:
                    return AssetBrowserEntry::m_columnNames[static_cast<int>(Column::Path)];
                default:
                    return nullptr;
                }
            }
            // Both ends are checked before the array is read, so section -1 or 5 gives null and
            // the header stays blank.
            return section >= 0 && section < ColumnCount ? AssetBrowserEntry::m_columnNames[static_cast<int>(normal[section])] : nullptr;
        }

        QString Dimensions(const VQ::Vector3& dimension)
        {
            const float x = dimension.GetX();
            const float y = dimension.GetY();
            const float z = dimension.GetZ();
            // The size comes from the asset's metadata: a component that is no number gives no size at all.
            if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
            {
                return QString();
            }
            // Only when all three components are below one unit are fractions kept, since cutting
            // would leave nothing but zeros: (0.5, 0.25, 0.125) gives "0.5 x 0.25 x 0.125". One
            // component of 1 or more sends all three to the whole-unit form.
            if (std::fabs(x) < 1.0f && std::fabs(y) < 1.0f && std::fabs(z) < 1.0f)
            {
                return QStringLiteral("%1 x %2 x %3").arg(x, 0, 'g').arg(y, 0, 'g').arg(z, 0, 'g');
            }
            // Cut to whole units without passing through int, which a large terrain's size overflows.
            // (Adding 0 turns the -0 of a small negative component into 0.)
            const auto whole = [](float value) { return QString::number(static_cast<double>(std::trunc(value)) + 0.0, 'f', 0); };
            // For example (12.7, 0.4, -0.3) becomes "12 x 0 x 0": components are cut towards zero,
            // not rounded.
            return QStringLiteral("%1 x %2 x %3").arg(whole(x), whole(y), whole(z));
        }
    } // namespace

    AssetBrowserTableViewProxyModel::AssetBrowserTableViewProxyModel(QObject* parent)
        : QIdentityProxyModel(parent)
    {
    }

    void AssetBrowserTableViewProxyModel::SetShowSearchResultsMode(bool searchMode)
    {
        if (m_searchResultsMode == searchMode)
        {
            return;
        }
        // Headers, alignment and parent rows all depend on the flag, so it changes between the
        // begin and end of a reset. The reset also invalidates persistent indexes into this model,
        // so a root index set earlier has to be set again.
        beginResetModel();
        m_searchResultsMode = searchMode;
        endResetModel();
    }

    int AssetBrowserTableViewProxyModel::columnCount(const QModelIndex& /*parent*/) const
    {
        return ColumnCount;
    }

    bool AssetBrowserTableViewProxyModel::hasChildren(const QModelIndex& parent) const
    {
        if (!m_searchResultsMode)
        {
            // Outside search mode the rows are leaves to the view, even a folder row whose entry
            // has children: the table shows one level, that below the root.
            return parent == m_rootIndex;
        }
        return rowCount(parent) > 0 && columnCount(parent) > 0;
    }

    bool AssetBrowserTableViewProxyModel::IsRightAligned(int column) const
    {
        // Column 2 holds a number outside search mode and a path inside it, so its alignment
        // follows the mode. The header and the cells both ask here, which keeps them in line with
        // each other.
        return column == VerticesColumn || (!m_searchResultsMode && column == SizeOrPathColumn);
    }

    QVariant AssetBrowserTableViewProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
    {
        if (orientation != Qt::Horizontal)
        {
            return QVariant();
        }
        if (role == Qt::TextAlignmentRole)
        {
            return IsRightAligned(section) ? QVariant(static_cast<int>(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
        }
        if (role == Qt::DisplayRole)
        {
            const char* name = HeaderName(section, m_searchResultsMode);
            return name ? QVariant(tr(name)) : QVariant();
        }
        return QVariant();
    }

    QVariant AssetBrowserTableViewProxyModel::data(const QModelIndex& index, int role) const
    {
        if (!index.isValid())
        {
            return QVariant();
        }
        // The entry is asked of the source index, so this does not pass through the role handling
        // below. An index without an entry variant simply has no data, while a variant holding a
        // null pointer is treated as an error.
        const QVariant entryVariant = mapToSource(index).data(AssetBrowserModel::EntryRole);
        if (!entryVariant.isValid())
        {
            return QVariant();
        }
        const auto* entry = entryVariant.value<const AssetBrowserEntry*>();
        if (!entry)
        {
            VQ_Assert(false, "Couldn't fetch asset entry for the given index.");
            return tr(" No Data ");
        }

        switch (role)
        {
        case Qt::DisplayRole:
            switch (index.column())
            {
            case NameColumn:
                return AssetBrowserViewUtils::GetAssetBrowserEntryNameWithHighlighting(entry, m_searchString);
            case TypeColumn:
                return entry->GetEntryTypeAsString();
            case SizeOrPathColumn:
                if (m_searchResultsMode)
                {
                    return entry->GetDisplayPath();
                }
                if (entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Source)
                {
                    // The size is divided by 1024 and shown with three decimals, so 1536 reads
                    // "1.500". Entries other than sources get an empty cell.
                    return QString("%1").arg(static_cast<double>(entry->GetDiskSize()) / 1024.0, 0, 'f', 3);
                }
                return QString();
            case VerticesColumn:
                // A count of zero is shown as an empty cell rather than as "0".
                return !m_searchResultsMode && entry->GetNumVertices() != 0 ? QString::number(entry->GetNumVertices()) : QString();
            case DimensionsColumn:
                return m_searchResultsMode ? QString() : Dimensions(entry->GetDimension());
            default:
                return QString();
            }
        case FullPathRole:
            return QString::fromUtf8(entry->GetFullPath().c_str());
        case ThumbnailRole:
            return AssetBrowserViewUtils::GetThumbnail(entry, false, false);
        case Qt::TextAlignmentRole:
            if (IsRightAligned(index.column()))
            {
                return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
            }
            return QIdentityProxyModel::data(index, role);
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

    bool AssetBrowserTableViewProxyModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent)
    {
        // The lambda holds the identity proxy's own drop handling for DropEntriesOntoFolder to
        // call. It captures the arguments by reference, so it may run only before this method
        // returns.
        return DropEntriesOntoFolder(*this, data, action, row, column, parent, FolderDropChoice::AskUser,
            [&]() { return QIdentityProxyModel::dropMimeData(data, action, row, column, parent); });
    }
} // namespace VqToolsFramework::AssetBrowser
