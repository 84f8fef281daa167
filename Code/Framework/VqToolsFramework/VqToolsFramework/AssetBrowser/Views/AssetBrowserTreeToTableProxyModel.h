#pragma once
// The filtered entry tree as a flat table of every entry that is not a
// folder, in depth-first pre-order, for the table view's search results. The
// table rebuilds on every structural change of its source once the view has
// connected it, but not on thumbnail refreshes. Main thread only.

#include <QAbstractProxyModel>
#include <QHash>
#include <QPersistentModelIndex>

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserTreeToTableProxyModel : public QAbstractProxyModel
    {
        Q_OBJECT

    public:
        explicit AssetBrowserTreeToTableProxyModel(QObject* parent = nullptr);

        //! Rebuild on the source's changes from now on (once per change, however often called); setting the source alone connects nothing.
        void ConnectSignals();
        void DisconnectSignals();
        //! Rebuilds the table from the source.
        void FlattenTree();

        //! Drops the rows of the old source; a connected table follows the new source's changes instead of the old one's.
        void setSourceModel(QAbstractItemModel* sourceModel) override;
        QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
        QModelIndex parent(const QModelIndex& child) const override;
        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        int columnCount(const QModelIndex& parent = QModelIndex()) const override;
        QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
        //! A linear search of the table.
        QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

        //! The index of the innermost model below the chain of proxies.
        QModelIndex mapToTreeModel(const QModelIndex& sourceIndex) const;

    public Q_SLOTS:
        //! Thumbnail refreshes (the decoration role) leave the table alone; other changes rebuild it.
        void onSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles);
        void onSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    private:
        void Flatten(const QModelIndex& parent, int& row);

        QHash<int, QPersistentModelIndex> m_rowMap;
        bool m_signalsConnected = false;
    };
} // namespace VqToolsFramework::AssetBrowser
