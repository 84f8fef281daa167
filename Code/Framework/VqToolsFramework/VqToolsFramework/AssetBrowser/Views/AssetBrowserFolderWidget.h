#pragma once
// A panel that shows one asset folder as a thumbnail grid or a list, with
// breadcrumbs, back and forward buttons, view-mode buttons and a thumbnail
// size chooser. It has no model of its own: the host gives it one and a path,
// and it reports path changes made through the breadcrumbs.

#include <QWidget>

class QAbstractItemModel;
class QAction;
class QComboBox;
class QStackedWidget;

namespace VqQtComponents
{
    class AssetFolderListView;
    class AssetFolderThumbnailView;
    class BreadCrumbs;
}

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserFolderWidget : public QWidget
    {
        Q_OBJECT
    public:
        explicit AssetBrowserFolderWidget(QWidget* parent = nullptr);

        void setModel(QAbstractItemModel* model);
        //! Adds a breadcrumb unless the path is the current one.
        void setCurrentPath(const QString& path);
        QString currentPath() const;

        QStackedWidget* GetViewStack() const { return m_stack; }
        VqQtComponents::AssetFolderThumbnailView* GetThumbnailView() const { return m_thumbnailView; }
        VqQtComponents::AssetFolderListView* GetListView() const { return m_listView; }
        QComboBox* GetSizeChooser() const { return m_sizeChooser; }
        QAction* GetThumbnailModeAction() const { return m_thumbnailMode; }
        QAction* GetListModeAction() const { return m_listMode; }

    signals:
        void pathChanged(const QString& path);

    private:
        QStackedWidget* m_stack;
        VqQtComponents::BreadCrumbs* m_breadcrumbs;
        VqQtComponents::AssetFolderListView* m_listView;
        VqQtComponents::AssetFolderThumbnailView* m_thumbnailView;
        QAction* m_thumbnailMode = nullptr;
        QAction* m_listMode = nullptr;
        QComboBox* m_sizeChooser = nullptr;
    };
} // namespace VqToolsFramework::AssetBrowser
