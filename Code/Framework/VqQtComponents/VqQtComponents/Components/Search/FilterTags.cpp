/*
 * Builds three kinds of small tag frames from the same helpers: a selection count, a filter text
 * with a close button, and a filter criterion that can have one extra button. Each constructor
 * creates the layout first and then adds its parts in left-to-right order. Clicks on the buttons
 * are only passed on as signals; a tag does not remove itself, so that is left to whoever listens.
 */
#include <VqQtComponents/Components/Search/FilterTags.h>

#include <VqQtComponents/Components/Style.h>

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVariant>

namespace VqQtComponents
{
    namespace
    {
        // The tag must not have a layout yet, since Qt refuses a second one. The right margin is
        // 0, so the last part sits against the edge.
        QHBoxLayout* tagLayout(QFrame* tag)
        {
            tag->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            auto* layout = new QHBoxLayout(tag);
            layout->setContentsMargins(4, 1, 0, 1);
            layout->setSpacing(0);
            return layout;
        }

        // The label is returned without being placed; the caller adds it to the layout when its
        // turn comes.
        QLabel* tagText(QFrame* tag, const QString& text)
        {
            auto* label = new QLabel(tag);
            // A tag names a filter (a type from data, the text typed): read as mark-up, "<b>x</b>" would show a
            // bold x, and "<img src=...>" would make the label open that file.
            label->setTextFormat(Qt::PlainText);
            label->setText(text);
            label->setObjectName(QStringLiteral("tagText"));
            label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            label->setMinimumSize(24, 16);
            // Mouse events pass through the text to the tag frame beneath it.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            return label;
        }

        void addIcon(QFrame* tag, QHBoxLayout* layout, const QString& iconPath)
        {
            if (iconPath.isEmpty())
            {
                return;
            }
            Style::initializeResources();
            auto* icon = new QLabel(tag);
            icon->setObjectName(QStringLiteral("tagIcon"));
            // QIcon may return a smaller pixmap than asked for, but not a larger one.
            icon->setPixmap(QIcon(iconPath).pixmap(16, 16));
            layout->addWidget(icon);
        }

        QPushButton* iconButton(QFrame* tag, const QString& objectName)
        {
            auto* button = new QPushButton(tag);
            if (!objectName.isEmpty())
            {
                button->setObjectName(objectName);
            }
            button->setFlat(true);
            button->setMouseTracking(true);
            // Style sheets can select on this property. It is set before the button is first
            // styled, because a later change would need the style to be applied again.
            button->setProperty("iconButton", QStringLiteral("true"));
            return button;
        }
    } // namespace

    SelectionCountButton::SelectionCountButton(QWidget* parent)
        : QFrame(parent)
    {
        QHBoxLayout* layout = tagLayout(this);
        m_label = tagText(this, QString());
        layout->addWidget(m_label);
        SetSelectionCount(0);
    }

    void SelectionCountButton::SetSelectionCount(int count)
    {
        // The number is filled in after translation, so a translation can place it anywhere; 3
        // gives "3 Selected." in the source text.
        m_label->setText(tr("%1 Selected.").arg(count));
    }

    QString SelectionCountButton::text() const
    {
        return m_label->text();
    }

    FilterTextButton::FilterTextButton(const QString& text, QWidget* parent, const QString& iconPath)
        : QFrame(parent)
    {
        QHBoxLayout* layout = tagLayout(this);
        addIcon(this, layout, iconPath);
        m_label = tagText(this, text);
        layout->addWidget(m_label);
        QPushButton* close = iconButton(this, QStringLiteral("closeTag"));
        layout->addWidget(close);
        connect(close, &QPushButton::clicked, this, &FilterTextButton::RequestClose);
    }

    void FilterTextButton::SetText(const QString& text)
    {
        m_label->setText(text);
    }

    QString FilterTextButton::text() const
    {
        return m_label->text();
    }

    FilterCriteriaButton::FilterCriteriaButton(const QString& text, QWidget* parent, ExtraButtonType type, const QString& iconPath)
        : QFrame(parent)
    {
        QHBoxLayout* layout = tagLayout(this);
        // Added before the icon and the text, so the extra button stands at the left end of the
        // tag.
        if (type != ExtraButtonType::None)
        {
            QString name;
            switch (type)
            {
            case ExtraButtonType::Locked:
                name = QStringLiteral("locked");
                break;
            case ExtraButtonType::Unlocked:
                name = QStringLiteral("unlocked");
                break;
            case ExtraButtonType::Visible:
                name = QStringLiteral("visible");
                break;
            // Another type leaves the name empty, so the button gets no object name, yet its click
            // still reports that type.
            default:
                break;
            }
            QPushButton* extra = iconButton(this, name);
            layout->addWidget(extra);
            // The type is captured by value because the constructor's parameter is gone by the
            // time of a click, and clicked itself carries only a checked state.
            connect(extra, &QPushButton::clicked, this, [this, type] { Q_EMIT ExtraButtonClicked(type); });
        }
        addIcon(this, layout, iconPath);
        m_label = tagText(this, text);
        layout->addWidget(m_label);
        QPushButton* close = iconButton(this, QStringLiteral("closeTag"));
        layout->addWidget(close);
        connect(close, &QPushButton::clicked, this, &FilterCriteriaButton::RequestClose);
    }

    QString FilterCriteriaButton::text() const
    {
        return m_label->text();
    }
} // namespace VqQtComponents
