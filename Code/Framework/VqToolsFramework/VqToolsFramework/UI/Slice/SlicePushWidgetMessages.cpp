#include <VqToolsFramework/UI/Slice/SlicePushWidget.h>

#include <VqToolsFramework/UI/UICore/ClickableLabel.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace VqToolsFramework
{
    namespace
    {
        //! The icon at its first available size; an empty pixmap for an icon without sizes.
        QPixmap FirstSize(const QIcon& icon)
        {
            const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
            return sizes.isEmpty() ? QPixmap() : icon.pixmap(sizes.first(), QIcon::Normal, QIcon::Off);
        }

        QWidget* Line(const char* name)
        {
            auto* line = new QWidget();
            line->setObjectName(name);
            line->setFixedHeight(1);
            line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            return line;
        }

        QString ConflictText()
        {
            return SlicePushWidget::tr(
                "You can't save the same component or property override to the same slice. Deselect conflicting overrides before saving.");
        }
    } // namespace

    void SlicePushWidget::AddStatusMessage(StatusMessageType type, const QString& text)
    {
        m_statusMessages.emplace_back(type, text);
    }

    QWidget* SlicePushWidget::CreateMessageWidget()
    {
        auto* widget = new QWidget();
        auto* layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setAlignment(Qt::AlignTop);
        return widget;
    }

    void SlicePushWidget::CreateWarningLayout()
    {
        m_warningWidget = CreateMessageWidget();
        auto* layout = static_cast<QVBoxLayout*>(m_warningWidget->layout());
        CreateWarningLayoutHeader(layout);
        CreateWarningFoldout(layout);
    }

    void SlicePushWidget::CreateConflictLayout()
    {
        m_conflictWidget = CreateMessageWidget();
        CreateConflictMessage(static_cast<QVBoxLayout*>(m_conflictWidget->layout()));
    }

    void SlicePushWidget::CreateWarningLayoutHeader(QVBoxLayout* layout)
    {
        if (!layout)
        {
            return;
        }
        m_warningTitle = new QLabel(tr("One or more slice files have missing file references. Cancel to update your references or "
                                       "\"Save...\" to remove the missing references."));
        m_warningTitle->setObjectName("SlicePushWidget.m_warningTitle");
        SetupTopAreaMessage(layout, m_warningTitle, true);
    }

    void SlicePushWidget::CreateWarningFoldout(QVBoxLayout* layout)
    {
        if (!layout)
        {
            return;
        }
        m_warningFoldout = new QWidget();
        auto* foldoutLayout = new QVBoxLayout(m_warningFoldout);
        foldoutLayout->setContentsMargins(0, 0, 0, 0);

        m_warningTree = new QTreeWidget();
        m_warningTree->setObjectName("WarningTreeWidget");
        m_warningTree->setUniformRowHeights(true);
        m_warningTree->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        m_warningTree->setColumnCount(2);
        m_warningTree->setHeaderLabels({ tr("Slice file"), tr("Description") });
        m_warningTree->setDragDropMode(QAbstractItemView::NoDragDrop);
        m_warningTree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
        m_warningTree->header()->setSectionResizeMode(1, QHeaderView::Stretch);
        connect(m_warningTree, &QTreeWidget::itemSelectionChanged, this, &SlicePushWidget::OnWarningMessageSelectionChanged);

        foldoutLayout->addWidget(m_warningTree);
        foldoutLayout->addStretch(1);
        m_warningFoldout->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
        m_warningFoldout->hide();
        layout->addWidget(m_warningFoldout);
    }

    void SlicePushWidget::CreateConflictMessage(QVBoxLayout* layout)
    {
        if (!layout)
        {
            return;
        }
        m_conflictMessage = new QLabel(ConflictText());
        SetupTopAreaMessage(layout, m_conflictMessage, false);
    }

    void SlicePushWidget::SetupTopAreaMessage(QVBoxLayout* layout, QLabel* message, bool isWarning)
    {
        if (!layout)
        {
            return;
        }
        auto* row = new QHBoxLayout();
        row->setContentsMargins(24, 3, 3, 3);
        auto* icon = new QLabel();
        icon->setAlignment(Qt::AlignLeft);
        icon->setPixmap(FirstSize(m_iconCantSave));
        icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(icon, 1);
        message->setAlignment(Qt::AlignLeft);
        message->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        row->addWidget(message, 1);
        if (isWarning)
        {
            auto* details = new ClickableLabel();
            details->setText(tr("Details"));
            details->setAlignment(Qt::AlignRight);
            details->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
            row->addWidget(details, 2);
            connect(details, &ClickableLabel::clicked, this, &SlicePushWidget::OnToggleWarningClicked);

            m_toggleWarningButton = new ClickableLabel();
            m_toggleWarningButton->setPixmap(FirstSize(m_iconCloseArrow));
            m_toggleWarningButton->setFixedSize(24, 24);
            m_toggleWarningButton->setAlignment(Qt::AlignCenter);
            m_toggleWarningButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            row->addWidget(m_toggleWarningButton, 2);
            connect(m_toggleWarningButton, &ClickableLabel::clicked, this, &SlicePushWidget::OnToggleWarningClicked);
        }
        layout->addWidget(Line("WarningTopLine"));
        layout->addLayout(row);
        layout->addWidget(Line("WarningBottomLine"));
    }

    void SlicePushWidget::FinalizeWarningLayout()
    {
        if (m_warningTree->topLevelItemCount() == 0)
        {
            m_warningWidget->hide();
            return;
        }
        m_warningWidget->show();
        m_warningTitle->setText(tr("%1 missing reference(s). To update your references, click Cancel. To remove the missing references, "
                                   "click Save.")
                                    .arg(m_entityToInvalidReferenceSlice.size()));
        // The fold-out may never have been shown yet, so the header is measured by its size hint, not its geometry.
        int height = m_warningTree->header()->sizeHint().height() + 6;
        const int shown = std::min(5, m_warningTree->topLevelItemCount());
        for (int i = 0; i < shown; ++i)
        {
            height += m_warningTree->visualItemRect(m_warningTree->topLevelItem(i)).height();
        }
        m_warningTree->setMaximumHeight(height);
    }

    void SlicePushWidget::ShowConflictMessage()
    {
        if (const std::size_t conflicts = CountConflictingPairs())
        {
            m_conflictMessage->setText(QString("<font color=\"red\">%1 ").arg(conflicts) + tr("conflict: ") + "</font>" + ConflictText());
            m_conflictWidget->show();
            m_pushButton->setEnabled(false);
        }
        else
        {
            m_conflictWidget->hide();
            m_pushButton->setEnabled(true);
        }
    }

    void SlicePushWidget::OnToggleWarningClicked()
    {
        if (m_warningFoldout->isHidden())
        {
            m_toggleWarningButton->setPixmap(FirstSize(m_iconOpenArrow));
            m_warningFoldout->show();
        }
        else
        {
            m_toggleWarningButton->setPixmap(FirstSize(m_iconCloseArrow));
            m_warningFoldout->hide();
        }
    }

    void SlicePushWidget::OnWarningMessageSelectionChanged()
    {
        const QList<QTreeWidgetItem*> selected = m_warningTree->selectedItems();
        if (selected.isEmpty())
        {
            return;
        }
        const auto found = m_warningItemToFieldItem.find(selected.first());
        if (found == m_warningItemToFieldItem.end())
        {
            return;
        }
        m_fieldTree->scrollToItem(found->second);
        m_fieldTree->setCurrentItem(found->second);
    }

    void SlicePushWidget::DisplayStatusMessages()
    {
        for (std::size_t i = 0; i < m_statusMessages.size(); ++i)
        {
            auto* row = new QHBoxLayout();
            row->setAlignment(Qt::AlignBottom);
            auto* icon = new QLabel();
            const QPixmap pixmap = FirstSize(m_iconWarning);
            if (!pixmap.isNull())
            {
                icon->setPixmap(pixmap);
            }
            icon->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
            icon->setContentsMargins(3, 3, 3, 3);
            icon->setAlignment(Qt::AlignCenter);
            row->addWidget(icon);
            auto* text = new QLabel(m_statusMessages[i].second);
            text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
            text->setWordWrap(true);
            row->addWidget(text);
            m_bottomLayout->insertLayout(static_cast<int>(i), row, 1);
        }
    }
} // namespace VqToolsFramework
