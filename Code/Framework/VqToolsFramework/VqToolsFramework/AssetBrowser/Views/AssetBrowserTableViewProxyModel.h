#pragma once
// The asset browser's table presentation over the filtered tree: five columns
// (name, type, disk size, vertices, approximate size; in search-results mode
// name, type and path) with formatted values, and only the rows below the
// root index the view shows. Main thread only.

#include <QIdentityProxyModel>
#include <QPersistentModelIndex>

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserTableViewProxyModel : public QIdentityProxyModel
    {
        Q_OBJECT

    public:
        //! The entry's full path as text.
        static constexpr int FullPathRole = Qt::UserRole;
        //! The entry's thumbnail.
        static constexpr int ThumbnailRole = Qt::UserRole + 1;

        explicit AssetBrowserTableViewProxyModel(QObject* parent = nullptr);

        void SetRootIndex(const QModelIndex& index) { m_rootIndex = index; }
        QModelIndex GetRootIndex() const { return m_rootIndex; }
        void SetSearchString(const QString& searchString) { m_searchString = searchString; }
        bool GetShowSearchResultsMode() const { return m_searchResultsMode; }
        //! Resets the model when the mode changes.
        void SetShowSearchResultsMode(bool searchMode);

        int columnCount(const QModelIndex& parent = QModelIndex()) const override;
        bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
        QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
        //! Entries dropped on a folder move or copy into it, as the user chooses.
        bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) override;

    private:
        bool IsRightAligned(int column) const;

        QPersistentModelIndex m_rootIndex;
        bool m_searchResultsMode = false;
        QString m_searchString;
    };
} // namespace VqToolsFramework::AssetBrowser
