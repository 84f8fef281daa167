/*
 * Flattens a tree by walking it depth first and storing a persistent source index under each row
 * number, for the entries that are not folders. Row counts, data and the mapping to the source are
 * answered from that map alone, so it changes only inside a model reset. Setting a source leaves
 * the table empty; it fills when FlattenTree runs, called directly or through the signals joined
 * by ConnectSignals.
 */
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeToTableProxyModel.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>

namespace VqToolsFramework::AssetBrowser
{
    AssetBrowserTreeToTableProxyModel::AssetBrowserTreeToTableProxyModel(QObject* parent)
        : QAbstractProxyModel(parent)
    {
    }

    void AssetBrowserTreeToTableProxyModel::ConnectSignals()
    {
        // Recorded before the check for a source, so that a call made too early still counts:
        // setSourceModel reads the flag and connects the source that arrives later.
        m_signalsConnected = true;
        QAbstractItemModel* source = sourceModel();
        if (!source)
        {
            return;
        }
        // Unique: the table view connects again on every change of the search, and each duplicate would cost a rebuild.
        connect(source, &QAbstractItemModel::dataChanged, this,
            qOverload<const QModelIndex&, const QModelIndex&, const QVector<int>&>(&AssetBrowserTreeToTableProxyModel::onSourceDataChanged),
            Qt::UniqueConnection);
        // Rows are numbered across the whole tree, so one insertion can shift all the rows after
        // it. Each structural change therefore leads to a full rebuild instead of a patch.
        connect(source, &QAbstractItemModel::layoutChanged, this, &AssetBrowserTreeToTableProxyModel::FlattenTree, Qt::UniqueConnection);
        connect(source, &QAbstractItemModel::modelReset, this, &AssetBrowserTreeToTableProxyModel::FlattenTree, Qt::UniqueConnection);
        connect(source, &QAbstractItemModel::rowsInserted, this, &AssetBrowserTreeToTableProxyModel::FlattenTree, Qt::UniqueConnection);
        connect(source, &QAbstractItemModel::rowsRemoved, this, &AssetBrowserTreeToTableProxyModel::FlattenTree, Qt::UniqueConnection);
    }

    void AssetBrowserTreeToTableProxyModel::DisconnectSignals()
    {
        m_signalsConnected = false;
        if (QAbstractItemModel* source = sourceModel())
        {
            disconnect(source, nullptr, this, nullptr);
        }
    }

    void AssetBrowserTreeToTableProxyModel::setSourceModel(QAbstractItemModel* newSourceModel)
    {
        // The rows point into the old source: answered after the switch, they would hand the new source indexes of
        // another model, and the old source's changes would keep rebuilding the table.
        const bool connected = m_signalsConnected;
        beginResetModel();
        // This clears the connected flag, which is why the flag was copied beforehand. It must
        // also run before the base call, while sourceModel still returns the old source.
        DisconnectSignals();
        m_rowMap.clear();
        QAbstractProxyModel::setSourceModel(newSourceModel);
        endResetModel();
        if (connected)
        {
            ConnectSignals();
        }
    }

    void AssetBrowserTreeToTableProxyModel::FlattenTree()
    {
        beginResetModel();
        m_rowMap.clear();
        if (sourceModel())
        {
            // One counter is passed by reference through the whole recursion, which keeps the row
            // numbers running from 0 without gaps, as rowCount and index require.
            int row = 0;
            Flatten(QModelIndex(), row);
        }
        endResetModel();
    }

    void AssetBrowserTreeToTableProxyModel::Flatten(const QModelIndex& parent, int& row)
    {
        QAbstractItemModel* source = sourceModel();
        for (int i = 0; i < source->rowCount(parent); ++i)
        {
            const QModelIndex child = source->index(i, 0, parent);
            if (!child.isValid())
            {
                continue;
            }
            // The child belongs to the direct source, which may itself be a proxy, while the entry
            // is read from the innermost model. A child that does not map down is skipped with
            // everything below it.
            const QModelIndex treeIndex = mapToTreeModel(child);
            if (!treeIndex.isValid())
            {
                continue;
            }
            const auto* entry = treeIndex.data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>();
            // Folders get no row of their own, yet their children are still visited below. If
            // folder A holds a.png with product p, followed by folder B with b.txt, then a.png
            // gets row 0, p row 1 and b.txt row 2.
            if (entry && entry->GetEntryType() != AssetBrowserEntry::AssetEntryType::Folder)
            {
                m_rowMap.insert(row++, QPersistentModelIndex(child));
            }
            Flatten(child, row);
        }
    }

    QModelIndex AssetBrowserTreeToTableProxyModel::index(int row, int column, const QModelIndex& parent) const
    {
        // Since a valid parent has no rows or columns, hasIndex refuses any child of a row and the
        // table stays one level deep.
        return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
    }

    QModelIndex AssetBrowserTreeToTableProxyModel::parent(const QModelIndex& /*child*/) const
    {
        return QModelIndex();
    }

    int AssetBrowserTreeToTableProxyModel::rowCount(const QModelIndex& parent) const
    {
        return parent.isValid() ? 0 : m_rowMap.size();
    }

    int AssetBrowserTreeToTableProxyModel::columnCount(const QModelIndex& parent) const
    {
        if (parent.isValid() || !sourceModel())
        {
            return 0;
        }
        return sourceModel()->columnCount();
    }

    QModelIndex AssetBrowserTreeToTableProxyModel::mapToSource(const QModelIndex& proxyIndex) const
    {
        if (!proxyIndex.isValid())
        {
            return QModelIndex();
        }
        // A row that is not in the map gives a default persistent index, which converts to an
        // invalid index.
        return m_rowMap.value(proxyIndex.row());
    }

    QModelIndex AssetBrowserTreeToTableProxyModel::mapFromSource(const QModelIndex& sourceIndex) const
    {
        if (!sourceIndex.isValid())
        {
            return QModelIndex();
        }
        for (auto it = m_rowMap.constBegin(); it != m_rowMap.constEnd(); ++it)
        {
            if (it.value() == sourceIndex)
            {
                return createIndex(it.key(), sourceIndex.column());
            }
        }
        // Folders end here, as they were never given a row.
        return QModelIndex();
    }

    QVariant AssetBrowserTreeToTableProxyModel::data(const QModelIndex& index, int role) const
    {
        if (!index.isValid() || !sourceModel())
        {
            return QVariant();
        }
        return sourceModel()->data(mapToSource(index), role);
    }

    QModelIndex AssetBrowserTreeToTableProxyModel::mapToTreeModel(const QModelIndex& sourceIndex) const
    {
        QModelIndex index = sourceIndex;
        const QAbstractItemModel* model = sourceModel();
        // Each turn peels off one proxy, taking index and model down together. When the direct
        // source is not a proxy, the loop does not run and the index comes back unchanged.
        while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model))
        {
            index = proxy->mapToSource(index);
            model = proxy->sourceModel();
        }
        return index;
    }

    void AssetBrowserTreeToTableProxyModel::onSourceDataChanged(
        const QModelIndex& /*topLeft*/, const QModelIndex& /*bottomRight*/, const QVector<int>& roles)
    {
        // An empty role list means in Qt that anything may have changed. It does not contain the
        // decoration role, so it leads to a rebuild; the overload without roles relies on this.
        if (roles.contains(Qt::DecorationRole))
        {
            return;
        }
        FlattenTree();
    }

    void AssetBrowserTreeToTableProxyModel::onSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
    {
        onSourceDataChanged(topLeft, bottomRight, {});
    }
} // namespace VqToolsFramework::AssetBrowser
