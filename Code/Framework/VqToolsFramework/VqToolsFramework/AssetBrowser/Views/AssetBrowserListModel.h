#pragma once
// The asset browser's list presentation: the filtered tree flattened to its
// sources, each followed by its products, in depth-first pre-order, capped at
// a number of sources the editor settings give (50 without an answer). The
// list rebuilds at once when the filter changes and 250 ms after the last of
// a burst of row changes. Its source must be an AssetBrowserFilterModel.
// Main thread only.

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>

#include <QMap>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSortFilterProxyModel>

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserEntry;
    class AssetBrowserFilterModel;

    class AssetBrowserListModel
        : public QSortFilterProxyModel
        , public AssetBrowserComponentNotificationBus::Handler
    {
        Q_OBJECT

    public:
        explicit AssetBrowserListModel(QObject* parent = nullptr);

        //! Asserts unless the source is an AssetBrowserFilterModel.
        void setSourceModel(QAbstractItemModel* sourceModel) override;

        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        QModelIndex parent(const QModelIndex& child) const override;
        QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
        QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
        QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
        QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
        QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
        Qt::ItemFlags flags(const QModelIndex& index) const override;
        QStringList mimeTypes() const override;
        QMimeData* mimeData(const QModelIndexList& indexes) const override;
        Qt::DropActions supportedDropActions() const override;
        //! Entries dropped on a folder move into it without asking.
        bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) override;

        //! The entry of an index of the asset browser model; null, with an error, for an invalid one.
        const AssetBrowserEntry* GetAssetEntry(QModelIndex sourceIndex) const;

    public Q_SLOTS:
        //! Rebuilds the list now.
        void UpdateListModelMaps();

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
        void timerEvent(QTimerEvent* event) override;

    private Q_SLOTS:
        //! Rebuilds when a changed row is not in the list.
        void SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    private:
        void StartUpdateModelMapTimer();
        int BuildListModelMap(const QAbstractItemModel* model, const QModelIndex& parent, int row);

        int m_numberOfItemsToShow = 50;
        int m_displayedItemsCounter = 0;
        int m_timerId = 0;
        QPointer<AssetBrowserFilterModel> m_filterModel;
        QMap<int, QPersistentModelIndex> m_indexMap;
        QMap<QPersistentModelIndex, int> m_sourceIndexMap;
    };
} // namespace VqToolsFramework::AssetBrowser
