#include <VqToolsFramework/AssetBrowser/AssetPicker/AssetPickerDialogForm.h>

#include <VqToolsFramework/AssetBrowser/Previewer/PreviewerFrame.h>
#include <VqToolsFramework/AssetBrowser/Search/SearchWidget.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserListView.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeView.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QMetaObject>
#include <QSplitter>
#include <QVBoxLayout>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        QSizePolicy Policy(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical, QWidget* widget, int horizontalStretch = 0)
        {
            QSizePolicy policy(horizontal, vertical);
            policy.setHorizontalStretch(horizontalStretch);
            policy.setVerticalStretch(0);
            policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
            return policy;
        }

        QFrame* Line(QWidget* parent, const char* name)
        {
            auto* line = new QFrame(parent);
            line->setObjectName(QString::fromUtf8(name));
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            return line;
        }
    } // namespace

    void AssetPickerDialogClass::SetupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
        {
            dialog->setObjectName(QStringLiteral("AssetPickerDialogClass"));
        }
        dialog->resize(650, 400);
        dialog->setSizePolicy(Policy(QSizePolicy::Minimum, QSizePolicy::Preferred, dialog));
        dialog->setMinimumSize(QSize(650, 400));

        verticalLayout_2 = new QVBoxLayout(dialog);
        verticalLayout_2->setSpacing(0);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setContentsMargins(6, 6, 6, 6);

        m_headerLayout = new QVBoxLayout();
        m_headerLayout->setObjectName(QStringLiteral("m_headerLayout"));
        m_searchWidget = new SearchWidget(dialog);
        m_searchWidget->setObjectName(QStringLiteral("m_searchWidget"));
        m_searchWidget->setSizePolicy(Policy(QSizePolicy::Expanding, QSizePolicy::Preferred, m_searchWidget));
        m_searchWidget->setMinimumSize(QSize(0, 32));
        m_headerLayout->addWidget(m_searchWidget);
        verticalLayout_2->addLayout(m_headerLayout);

        m_line = Line(dialog, "m_line");
        verticalLayout_2->addWidget(m_line);

        m_splitter = new QSplitter(dialog);
        m_splitter->setObjectName(QStringLiteral("m_splitter"));
        m_splitter->setSizePolicy(Policy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding, m_splitter));
        m_splitter->setOrientation(Qt::Horizontal);
        m_splitter->setOpaqueResize(true);
        m_splitter->setChildrenCollapsible(true);

        m_leftLayout = new QWidget(m_splitter);
        m_leftLayout->setObjectName(QStringLiteral("m_leftLayout"));
        m_leftLayout->setSizePolicy(Policy(QSizePolicy::Expanding, QSizePolicy::Preferred, m_leftLayout));
        m_leftLayout->setMinimumSize(QSize(200, 200));
        m_leftLayout->setStyleSheet(QStringLiteral("vertical-align: top"));
        verticalLayout_4 = new QVBoxLayout(m_leftLayout);
        verticalLayout_4->setSpacing(0);
        verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
        verticalLayout_4->setContentsMargins(0, 0, 0, 0);

        m_assetBrowserListViewWidget = new AssetBrowserListView(m_leftLayout);
        m_assetBrowserListViewWidget->setObjectName(QStringLiteral("m_assetBrowserListViewWidget"));
        verticalLayout_4->addWidget(m_assetBrowserListViewWidget);

        m_assetBrowserTreeViewWidget = new AssetBrowserTreeView(m_leftLayout);
        m_assetBrowserTreeViewWidget->setObjectName(QStringLiteral("m_assetBrowserTreeViewWidget"));
        m_assetBrowserTreeViewWidget->setSizePolicy(
            Policy(QSizePolicy::Preferred, QSizePolicy::Expanding, m_assetBrowserTreeViewWidget, 1));
        m_assetBrowserTreeViewWidget->setMinimumSize(QSize(200, 200));
        m_assetBrowserTreeViewWidget->setMaximumSize(QSize(16777215, 16777215));
        m_assetBrowserTreeViewWidget->setEditTriggers(QAbstractItemView::EditKeyPressed);
        m_assetBrowserTreeViewWidget->setDragDropMode(QAbstractItemView::DragOnly);
        verticalLayout_4->addWidget(m_assetBrowserTreeViewWidget);
        m_splitter->addWidget(m_leftLayout);

        verticalLayoutWidget = new QWidget(m_splitter);
        verticalLayoutWidget->setObjectName(QStringLiteral("verticalLayoutWidget"));
        verticalLayout = new QVBoxLayout(verticalLayoutWidget);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        m_previewerFrame = new PreviewerFrame(verticalLayoutWidget);
        m_previewerFrame->setObjectName(QStringLiteral("m_previewerFrame"));
        m_previewerFrame->setStyleSheet(QString());
        m_previewerFrame->setFrameShape(QFrame::StyledPanel);
        m_previewerFrame->setFrameShadow(QFrame::Raised);
        verticalLayout->addWidget(m_previewerFrame);
        m_splitter->addWidget(verticalLayoutWidget);
        verticalLayout_2->addWidget(m_splitter);

        line = Line(dialog, "line");
        verticalLayout_2->addWidget(line);

        m_buttonBox = new QDialogButtonBox(dialog);
        m_buttonBox->setObjectName(QStringLiteral("m_buttonBox"));
        m_buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        verticalLayout_2->addWidget(m_buttonBox);

        dialog->setWindowTitle(QCoreApplication::translate("AssetPickerDialogClass", "Select [unknown]", nullptr));
        QMetaObject::connectSlotsByName(dialog);
    }
} // namespace VqToolsFramework::AssetBrowser
