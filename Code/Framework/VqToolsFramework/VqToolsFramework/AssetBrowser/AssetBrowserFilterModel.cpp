/*
 * Filters, orders and decorates the asset browser's rows for the views. The entry behind a row is
 * fetched through the source model's EntryRole, and the filter tree, the sort mode and the name
 * highlighting all work on that entry. A changed filter reaches the rows through a model reset:
 * from SetFilter or the ready notification for a new tree, and through a short timer ending in
 * FilterUpdatedSlotImmediate for updates inside the current one. The shown columns are rebuilt,
 * again inside a reset, when the list view switch changes.
 */
#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserListViewSwitch.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeToTableProxyModel.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserViewUtils.h>

#include <VqCore/Debug/Report.h>

#include <QPointer>
#include <QTimer>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        constexpr int FilterCoalescingMs = 20;

        // Asks through the role instead of the internal pointer, so it also works when the source
        // model is itself a proxy that passes the role on; null when no entry comes back.
        const AssetBrowserEntry* EntryOf(const QModelIndex& sourceIndex)
        {
            return sourceIndex.data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>();
        }

        constexpr int Column(AssetBrowserEntry::Column column) { return static_cast<int>(column); }
    } // namespace

    AssetBrowserFilterModel::AssetBrowserFilterModel(QObject* parent, bool tableColumns)
        : QSortFilterProxyModel(parent)
        , m_tableColumns(tableColumns)
    {
        ShowColumnsOfTheListView();
        // The source model names its rows in the first column shown under the switch, so the columns follow it.
        connect(&ListViewSwitch::Instance(), &ListViewSwitch::Changed, this,
            [this]
            {
                // Changing the columns outside a reset would leave the views with a column count
                // that no longer holds.
                beginResetModel();
                ShowColumnsOfTheListView();
                endResetModel();
            });
        setDynamicSortFilter(true);
        // Makes the collator compare digits as numbers, so "rock2" comes before "rock10".
        m_collator.setNumericMode(true);
        AssetBrowserComponentNotificationBus::Handler::BusConnect();
    }

    void AssetBrowserFilterModel::ShowColumnsOfTheListView()
    {
        using C = AssetBrowserEntry::Column;
        m_shownColumns.clear();
        // Must stay in every set: the asset browser model names its rows in this column whenever
        // the path is not shown.
        m_shownColumns.insert(Column(C::DisplayName));
        if (ListViewSwitch::ShowsPath())
        {
            m_shownColumns.insert(Column(C::Path));
        }
        if (m_tableColumns)
        {
            for (const C column : { C::Type, C::DiskSize, C::Vertices, C::ApproxSize })
            {
                m_shownColumns.insert(Column(column));
            }
        }
    }

    AssetBrowserFilterModel::~AssetBrowserFilterModel()
    {
        AssetBrowserComponentNotificationBus::Handler::BusDisconnect();
    }

    void AssetBrowserFilterModel::SetFilter(FilterConstType filter)
    {
        if (m_filter)
        {
            // Without this the replaced filter, if something else still holds it, would go on
            // triggering recomputations here.
            disconnect(m_filter.data(), &AssetBrowserEntryFilter::updatedSignal, this, &AssetBrowserFilterModel::filterUpdatedSlot);
        }
        if (filter)
        {
            connect(filter.data(), &AssetBrowserEntryFilter::updatedSignal, this, &AssetBrowserFilterModel::filterUpdatedSlot);
        }
        m_filter = std::move(filter);
        m_invalidateFilter = true;
        // The text filter answered for is the given tree's, not the one it replaces.
        FindStringFilter();

        bool entriesReady = false;
        AssetBrowserComponentRequestBus::BroadcastResult(entriesReady, &AssetBrowserComponentRequests::AreEntriesReady);
        if (entriesReady)
        {
            OnAssetBrowserComponentReady();
        }
    }

    void AssetBrowserFilterModel::OnAssetBrowserComponentReady()
    {
        // Only a filter set since the last reset made here needs one, so a repeated notification
        // does nothing. The reset needs no further work inside it, because a reset by itself makes
        // the proxy filter its rows again.
        if (m_invalidateFilter)
        {
            beginResetModel();
            m_invalidateFilter = false;
            endResetModel();
        }
    }

    void AssetBrowserFilterModel::filterUpdatedSlot()
    {
        // The running timer will read the filter as it stands when it fires, and it is not
        // restarted: updates at 0, 5 and 19 ms give one recomputation at about 20 ms, while one at
        // 25 ms starts the next timer.
        if (m_alreadyRecomputingFilters)
        {
            return;
        }
        m_alreadyRecomputingFilters = true;
        QTimer::singleShot(FilterCoalescingMs, this,
            [this]
            {
                // Cleared first, so that an update raised during the recomputation starts a new
                // timer instead of being dropped.
                m_alreadyRecomputingFilters = false;
                FilterUpdatedSlotImmediate();
            });
    }

    void AssetBrowserFilterModel::FindStringFilter()
    {
        // Kept from an earlier tree, the text filter would still mark a search the user has cleared or changed.
        m_stringFilter.reset();
        if (const auto composite = m_filter.dynamicCast<const CompositeFilter>())
        {
            for (const FilterConstType& subFilter : composite->GetSubFilters())
            {
                const auto inner = subFilter.dynamicCast<const CompositeFilter>();
                // Only a group of exactly one filter counts. In a root holding the groups {type A,
                // type B} and {text}, the first is skipped for its size and the text filter is
                // found in the second.
                if (!inner || inner->GetSubFilters().size() != 1)
                {
                    continue;
                }
                const FilterConstType& first = inner->GetSubFilters().front();
                VQ_Assert(first, "AssetBrowserFilterModel - String Filter is not a valid Composite Filter");
                if (const auto stringFilter = first.dynamicCast<const StringFilter>())
                {
                    m_stringFilter = stringFilter;
                    break;
                }
            }
        }
    }

    void AssetBrowserFilterModel::FilterUpdatedSlotImmediate()
    {
        FindStringFilter();
        // A view that hears of the reset may close what holds this model (a picker that now shows its one match).
        const QPointer<AssetBrowserFilterModel> self(this);
        beginResetModel();
        endResetModel();
        if (self)
        {
            Q_EMIT filterChanged();
        }
    }

    bool AssetBrowserFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
    {
        if (!sourceModel())
        {
            return false;
        }
        QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
        // A table over the flattened tree filters the tree's own rows.
        if (m_tableColumns)
        {
            // Row numbers of the flattened table are not those of the tree, so the index is
            // translated before its entry is read.
            if (const auto* table = qobject_cast<const AssetBrowserTreeToTableProxyModel*>(sourceModel()))
            {
                index = table->mapToSource(index);
            }
        }
        if (!index.isValid())
        {
            return false;
        }
        const AssetBrowserEntry* entry = EntryOf(index);
        // The root passes unasked, because a rejected row takes everything below it out of the
        // view.
        if (!m_filter || (entry && entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Root))
        {
            return true;
        }
        return m_filter->Match(entry);
    }

    QModelIndex AssetBrowserFilterModel::MapRowFromSource(const QModelIndex& sourceIndex) const
    {
        // The model names every row in the same column, which need not be the column the views edit names in.
        const QModelIndex shown = mapFromSource(sourceIndex);
        return shown.isValid() ? shown.siblingAtColumn(0) : QModelIndex();
    }

    bool AssetBrowserFilterModel::filterAcceptsColumn(int sourceColumn, const QModelIndex& /*sourceParent*/) const
    {
        return m_shownColumns.count(sourceColumn) != 0;
    }

    bool AssetBrowserFilterModel::lessThan(const QModelIndex& sourceLeft, const QModelIndex& sourceRight) const
    {
        if (sourceLeft.column() != sourceRight.column())
        {
            return QSortFilterProxyModel::lessThan(sourceLeft, sourceRight);
        }
        // Qt's descending order puts row a before row b when lessThan(b, a) is true, and that call
        // ends in a->lessThan(b), the plain entry ordering.
        const AssetBrowserEntry* left = EntryOf(sourceLeft);
        const AssetBrowserEntry* right = EntryOf(sourceRight);
        if (!left || !right)
        {
            return QSortFilterProxyModel::lessThan(sourceLeft, sourceRight);
        }
        // The entry ordering reversed, so that the default descending sort shows it as it is. Swapping the operands,
        // not negating the answer, keeps it strict: entries that sort alike come before neither, as sorting requires.
        return right->lessThan(left, m_sortMode, m_collator);
    }

    QVariant AssetBrowserFilterModel::data(const QModelIndex& index, int role) const
    {
        if (!index.isValid() || !sourceModel())
        {
            return QVariant();
        }
        const QModelIndex sourceIndex = mapToSource(index);
        if (!sourceIndex.isValid())
        {
            return QVariant();
        }
        const AssetBrowserEntry* entry = EntryOf(sourceIndex);
        if (!entry)
        {
            VQ_Assert(false, "Couldn't fetch asset entry for the given index.");
            return tr(" No Data ");
        }
        // Tells a row that matches by itself from one kept only for something below it; with no
        // filter every row counts as a match.
        if (role == IsExactMatchRole)
        {
            return !m_filter || m_filter->MatchWithoutPropagation(entry);
        }
        // Column 0 is the proxy's own, that is the first shown source column, whatever its number
        // in the source model.
        if (role == Qt::DisplayRole && index.column() == 0)
        {
            return AssetBrowserViewUtils::GetAssetBrowserEntryNameWithHighlighting(entry, m_searchString);
        }
        return QSortFilterProxyModel::data(index, role);
    }
} // namespace VqToolsFramework::AssetBrowser
