#pragma once
// The asset browser's thumbnail grid over the filtered tree: the tree
// unchanged, with highlighted names, thumbnails, tool tips and the grid roles
// (expandable sources, top-level rows, rows visible among search results).
// Entries drag as entry data. Main thread only.

#include <QIdentityProxyModel>
#include <QPersistentModelIndex>

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserThumbnailViewProxyModel : public QIdentityProxyModel
    {
        Q_OBJECT

    public:
        explicit AssetBrowserThumbnailViewProxyModel(QObject* parent = nullptr);

        void SetRootIndex(const QModelIndex& index) { m_rootIndex = index; }
        QModelIndex GetRootIndex() const { return m_rootIndex; }
        void SetSearchString(const QString& searchString) { m_searchString = searchString; }
        bool GetShowSearchResultsMode() const { return m_searchResultsMode; }
        //! Resets the model when the mode changes.
        void SetShowSearchResultsMode(bool searchMode);

        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
        Qt::ItemFlags flags(const QModelIndex& index) const override;
        QStringList mimeTypes() const override;
        QMimeData* mimeData(const QModelIndexList& indexes) const override;
        Qt::DropActions supportedDropActions() const override;
        //! Entries dropped on a folder move or copy into it, as the user chooses.
        bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) override;

    private:
        QPersistentModelIndex m_rootIndex;
        bool m_searchResultsMode = false;
        QString m_searchString;
    };
} // namespace VqToolsFramework::AssetBrowser
