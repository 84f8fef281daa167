/*
 * Builds one row of a slice hierarchy menu: an indent and L-shaped icon for nested levels, the
 * slice icon, the name and a hint on the right. The source row is disabled and always shows
 * "From"; the other rows show "To" only while the pointer is over them. The enter and leave
 * handlers switch that hint and the name's colour together.
 */
#include <VqToolsFramework/Slice/DetachMenuActionWidget.h>
#include <VqToolsFramework/Slice/SliceItemStyle.h>

#include <VqQtComponents/Components/Style.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace VqToolsFramework
{
    namespace SliceUtilities
    {
        namespace
        {
            QLabel* MakeHintLabel(QWidget* parent, const QString& richText)
            {
                QLabel* label = new QLabel(richText, parent);
                label->setTextFormat(Qt::RichText);
                label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                label->setObjectName("ContextLabelEnabled");
                return label;
            }

            QLabel* MakeIconLabel(QWidget* parent, const char* path, const QSize& size)
            {
                QLabel* label = new QLabel(parent);
                label->setPixmap(QPixmap(path));
                label->setFixedSize(size);
                return label;
            }
        } // namespace

        DetachMenuActionWidget::DetachMenuActionWidget(QWidget* parent, const int& level, const QString& sliceName, const bool& isSourceRow)
            : QWidget(parent)
        {
            setObjectName("SliceHierarchyMenuItem");
            VqQtComponents::Style::addClass(this, "WidgetAction");
            // Installed on this widget, so each label added to it is reparented here, although it
            // was created with the outer parent.
            QHBoxLayout* layout = new QHBoxLayout(this);

            if (level > 0)
            {
                const QMargins margins = layout->contentsMargins();
                QLabel* indent = new QLabel(parent);
                // Level 1 gets 5 pixels, and each deeper level adds the two margins plus 12. With
                // margins of 9, level 3 gives (9 + 9 + 12) * 2 + 5 = 65.
                indent->setFixedSize((margins.left() + margins.right() + 12) * (level - 1) + 5, 16);
                layout->addWidget(indent);
                layout->addWidget(MakeIconLabel(parent, GetLShapeIconPath(), GetLShapeIconSize()));
            }
            layout->addWidget(MakeIconLabel(parent, GetSliceItemIconPath(), GetSliceItemIconSize()));

            m_sliceLabel = new QLabel(sliceName + " ", parent);
            m_sliceLabel->setTextFormat(Qt::PlainText); // a slice's name, whatever characters it holds
            layout->addWidget(m_sliceLabel, 1);

            if (isSourceRow)
            {
                setEnabled(false);
                layout->addWidget(MakeHintLabel(parent, tr("<i>From</i>")));
            }
            else
            {
                // Created only for rows that are not the source, so the event handlers test the
                // pointer before using it.
                m_toLabel = MakeHintLabel(parent, tr("<i>To</i>"));
                layout->addWidget(m_toLabel);
                m_toLabel->hide();
            }
        }

        DetachMenuActionWidget::~DetachMenuActionWidget() = default;

        void DetachMenuActionWidget::setsliceLabelTextColor(const QString& colorName)
        {
            // Replaces the label's whole style sheet, so any other rule set on the label itself
            // would be lost.
            m_sliceLabel->setStyleSheet(QString("QLabel{color : %1;}").arg(colorName));
        }

        void DetachMenuActionWidget::enterEvent(QEvent* event)
        {
            if (m_toLabel)
            {
                m_toLabel->show();
            }
            setsliceLabelTextColor("#4285F4");
            QWidget::enterEvent(event);
        }

        void DetachMenuActionWidget::leaveEvent(QEvent* event)
        {
            if (m_toLabel)
            {
                m_toLabel->hide();
            }
            // Sets a fixed white; the colour the label had before the pointer entered is not
            // remembered.
            setsliceLabelTextColor("#ffffff");
            QWidget::leaveEvent(event);
        }
    } // namespace SliceUtilities
} // namespace VqToolsFramework
