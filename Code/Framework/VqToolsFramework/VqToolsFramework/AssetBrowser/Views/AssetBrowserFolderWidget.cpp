/*
 * Builds the folder panel and wires its parts together. Both views sit in one stack and share the
 * host's model, and the mode buttons choose which of them shows. The size chooser acts on the
 * thumbnail view alone and is hidden in list mode. The breadcrumbs hold the current path:
 * setCurrentPath pushes into them, currentPath reads from them, and their changes are passed on as
 * this widget's own pathChanged signal.
 */
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserFolderWidget.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserResources.h>

#include <VqQtComponents/Components/Widgets/AssetFolderTableView.h>
#include <VqQtComponents/Components/Widgets/AssetFolderThumbnailView.h>
#include <VqQtComponents/Components/Widgets/BreadCrumbs.h>

#include <QActionGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        // The icon follows the checked state by itself through its Off and On pictures. An action
        // group is exclusive by default, so checking one mode unchecks the other.
        QAction* ModeAction(QActionGroup* group, const char* off, const char* on)
        {
            QIcon icon;
            icon.addFile(QString::fromUtf8(off), QSize(), QIcon::Normal, QIcon::Off);
            icon.addFile(QString::fromUtf8(on), QSize(), QIcon::Normal, QIcon::On);
            QAction* action = group->addAction(icon, QString());
            action->setCheckable(true);
            return action;
        }
    } // namespace

    AssetBrowserFolderWidget::AssetBrowserFolderWidget(QWidget* parent)
        : QWidget(parent)
        , m_stack(new QStackedWidget(this))
        , m_breadcrumbs(new VqQtComponents::BreadCrumbs(this))
        , m_listView(new VqQtComponents::AssetFolderListView(this))
        , m_thumbnailView(new VqQtComponents::AssetFolderThumbnailView(this))
    {
        // Comes before the icons are built: their ":/" paths are Qt resources, which can be found
        // only once registered.
        InitAssetBrowserResources();
        m_stack->addWidget(m_thumbnailView);
        m_stack->addWidget(m_listView);
        m_stack->setCurrentWidget(m_thumbnailView);

        auto* layout = new QVBoxLayout(this);
        auto* toolBar = new QToolBar(this);
        toolBar->addWidget(m_breadcrumbs->createButton(VqQtComponents::NavigationButton::BackButton));
        toolBar->addWidget(m_breadcrumbs->createButton(VqQtComponents::NavigationButton::ForwardButton));
        toolBar->addWidget(m_breadcrumbs);
        layout->addWidget(toolBar, 1);

        auto* buttons = new QHBoxLayout();
        layout->addLayout(buttons, 0);

        auto* modes = new QActionGroup(this);
        m_thumbnailMode = ModeAction(modes, ":/AssetBrowser/FolderWidget/thumb-unselected.png", ":/AssetBrowser/FolderWidget/thumb-selected.png");
        // Checking an action does not emit the group's triggered signal, so the first page is set
        // by hand above and must match this. Code that wants to switch modes has to trigger the
        // action, not just check it.
        m_thumbnailMode->setChecked(true);
        m_listMode = ModeAction(modes, ":/AssetBrowser/FolderWidget/list-unselected.png", ":/AssetBrowser/FolderWidget/list-selected.png");

        for (QAction* action : { m_thumbnailMode, m_listMode })
        {
            auto* button = new QToolButton(this);
            button->setDefaultAction(action);
            buttons->addWidget(button);
        }
        buttons->addStretch(1);

        m_sizeChooser = new QComboBox(this);
        m_sizeChooser->addItems({ tr("Small"), tr("Medium"), tr("Large") });
        m_sizeChooser->setFrame(false);
        m_sizeChooser->setCurrentIndex(1);
        buttons->addWidget(m_sizeChooser);

        layout->addWidget(m_stack, 0);

        connect(modes, &QActionGroup::triggered, this, [this](QAction* action) {
            const bool thumbnails = action == m_thumbnailMode;
            m_stack->setCurrentWidget(thumbnails ? static_cast<QWidget*>(m_thumbnailView) : static_cast<QWidget*>(m_listView));
            m_sizeChooser->setVisible(thumbnails);
        });
        connect(m_sizeChooser, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
            // The index is cast straight to ThumbnailSize, so the order of the chooser's items
            // must match that enum; Large, for example, is passed as 2. The test keeps out the -1
            // that Qt sends when nothing is selected.
            if (index >= 0 && index <= 2)
            {
                m_thumbnailView->setThumbnailSize(static_cast<VqQtComponents::AssetFolderThumbnailView::ThumbnailSize>(index));
            }
        });
        connect(m_breadcrumbs, &VqQtComponents::BreadCrumbs::pathChanged, this, &AssetBrowserFolderWidget::pathChanged);
    }

    void AssetBrowserFolderWidget::setModel(QAbstractItemModel* model)
    {
        m_listView->setModel(model);
        m_thumbnailView->setModel(model);
    }

    void AssetBrowserFolderWidget::setCurrentPath(const QString& path)
    {
        // A host may hand a path reported by pathChanged straight back; if the breadcrumbs already
        // hold it, nothing is pushed twice.
        if (m_breadcrumbs->currentPath() == path)
        {
            return;
        }
        m_breadcrumbs->pushPath(path);
    }

    QString AssetBrowserFolderWidget::currentPath() const
    {
        return m_breadcrumbs->currentPath();
    }
} // namespace VqToolsFramework::AssetBrowser

#include "moc_AssetBrowserFolderWidget.cpp"
