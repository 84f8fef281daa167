/*
 * Shows the chosen tags as closable buttons in wrapped rows, above an editable combo box that
 * offers the rest. Choosing an item or calling SelectTag adds to the container, whose TagsChanged
 * makes the selector refill the combo box and then emit its own TagsChanged. A click on a close
 * icon takes the same way back through RemoveTag. The container's m_tags holds the selection, and
 * the buttons are rebuilt from it whenever it changes. SelectTags fills the container without that
 * signal, so it refills the combo box and emits by itself.
 */
#include <VqQtComponents/Components/Widgets/TagSelector.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace VqQtComponents
{
    TagWidget::TagWidget(const QString& text, QWidget* parent)
        // A tag name is outside text: an ampersand in it is shown, not taken as the mark of a shortcut.
        : QPushButton(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), parent)
    {
        setAttribute(Qt::WA_MouseTracking);
        // Right-to-left order puts the icon after the text, at the right edge, where
        // IsOverCloseButton looks for it.
        setLayoutDirection(Qt::RightToLeft);
        setIcon(QIcon(QStringLiteral(":/stylesheet/img/titlebarmenu/close.png")));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(this, &QPushButton::clicked, this, &TagWidget::OnClicked);
    }

    bool TagWidget::IsOverCloseButton(int x, int) const
    {
        // The zone reaches one and a half icon widths in from the right edge and covers the full
        // height, as y is not used. A tag 100 wide with an icon 16 wide needs x > 76, so 77 to 99
        // count as the icon.
        return x > width() - 1.5 * iconSize().width() && x < width();
    }

    void TagWidget::mouseMoveEvent(QMouseEvent* event)
    {
        m_lastMouseX = qRound(event->localPos().x());
        m_lastMouseY = qRound(event->localPos().y());
    }

    void TagWidget::mouseReleaseEvent(QMouseEvent* event)
    {
        // The click is decided where the button is released; a click from the keyboard or from code
        // has no place on the tag and only ever means the tag, never its close icon.
        m_lastMouseX = qRound(event->localPos().x());
        m_lastMouseY = qRound(event->localPos().y());
        // A listener of the removal may delete the tag with its container.
        const QPointer<TagWidget> alive(this);
        // The base handler emits clicked before it returns, so OnClicked runs while the flag is
        // set and reads the position stored just above.
        m_releasing = true;
        QPushButton::mouseReleaseEvent(event);
        if (alive)
        {
            m_releasing = false;
        }
    }

    void TagWidget::OnClicked()
    {
        if (m_releasing && IsOverCloseButton(m_lastMouseX, m_lastMouseY))
        {
            Q_EMIT DeleteClicked();
        }
    }

    TagWidgetContainer::TagWidgetContainer(QWidget* parent)
        : QWidget(parent)
        , m_mainLayout(new QVBoxLayout(this))
    {
        m_mainLayout->setContentsMargins(0, 0, 0, 0);
    }

    // Rebuilds the rows at once for the new width; no signal follows, since the tags stay the
    // same.
    void TagWidgetContainer::SetWrapWidth(int width)
    {
        m_width = width;
        Reinit(m_tags);
    }

    void TagWidgetContainer::Reinit(const QVector<QString>& tags)
    {
        m_tags = QVector<QString>(tags);
        // The call may come from a close click on a button in these old rows, by way of RemoveTag.
        // They are hidden now and deleted once control is back in the event loop; deleting them
        // here would destroy a button that is still emitting.
        if (m_widget)
        {
            m_widget->hide();
            m_widget->deleteLater();
        }
        m_widget = new QWidget(this);
        auto* rows = new QVBoxLayout();
        rows->setAlignment(Qt::AlignLeft);
        rows->setContentsMargins(0, 0, 0, 0);
        QHBoxLayout* row = nullptr;
        int used = 0;
        for (const QString& tag : m_tags)
        {
            auto* tagWidget = new TagWidget(tag, m_widget);
            const int w = tagWidget->minimumSizeHint().width();
            // A tag that fills the row exactly still fits: at a width of 250 with 180 used, a tag
            // of 70 stays and one of 71 starts a new row. A tag wider than the limit is placed all
            // the same, so no row is left empty.
            if (!row || m_width - (used + w) < 0)
            {
                if (row)
                {
                    auto* spacer = new QWidget(m_widget);
                    spacer->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
                    row->addWidget(spacer);
                }
                row = new QHBoxLayout();
                row->setAlignment(Qt::AlignLeft);
                row->setContentsMargins(0, 0, 0, 0);
                rows->addLayout(row);
                used = 0;
            }
            row->addWidget(tagWidget);
            // The lambda keeps its own copy of the name. The button's text has its ampersands
            // doubled, and the entry in m_tags goes away during RemoveTag.
            connect(tagWidget, &TagWidget::DeleteClicked, this, [this, tag]() { RemoveTag(tag); });
            used += row->spacing() + w;
        }
        m_widget->setLayout(rows);
        m_mainLayout->addWidget(m_widget);
    }

    int TagWidgetContainer::GetNumTags() const
    {
        return m_tags.size();
    }

    QString TagWidgetContainer::GetTag(int index) const
    {
        // An index out of range gives an empty string.
        return m_tags.value(index);
    }

    const QVector<QString>& TagWidgetContainer::GetTags() const
    {
        return m_tags;
    }

    bool TagWidgetContainer::Contains(const QString& tag) const
    {
        return m_tags.contains(tag);
    }

    void TagWidgetContainer::AddTag(const QString& tag)
    {
        // A duplicate causes neither a rebuild nor a signal.
        if (Contains(tag))
        {
            return;
        }
        m_tags.append(tag);
        Reinit(m_tags);
        Q_EMIT TagsChanged();
    }

    void TagWidgetContainer::AddTags(const QVector<QString>& tags)
    {
        bool added = false;
        for (const QString& tag : tags)
        {
            // Contains also sees names appended earlier in this loop, so {A, A, B} adds A and B
            // once each, with one rebuild and one signal at the end.
            if (!Contains(tag))
            {
                m_tags.append(tag);
                added = true;
            }
        }
        if (added)
        {
            Reinit(m_tags);
            Q_EMIT TagsChanged();
        }
    }

    void TagWidgetContainer::RemoveTag(const QString& tag)
    {
        m_tags.removeAll(tag);
        Reinit(m_tags);
        Q_EMIT TagsChanged();
    }

    TagSelector::TagSelector(QWidget* parent)
        : QWidget(parent)
    {
        build();
    }

    TagSelector::TagSelector(const QVector<QString>& availableTags, QWidget* parent)
        : QWidget(parent)
    {
        // This has to come first: Reinit uses the container and the combo box made here.
        build();
        Reinit(availableTags);
    }

    TagSelector::~TagSelector()
    {
        ClosedInCall::releaseWithOwner(this, m_combo);
    }

    bool TagSelector::event(QEvent* event)
    {
        // The hold sees the event first; when it answers true, QWidget does not get the event.
        return ClosedInCall::hold(this, event) || QWidget::event(event);
    }

    void TagSelector::build()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_selectedTagsContainer = new TagWidgetContainer(this);
        layout->addWidget(m_selectedTagsContainer);
        m_combo = new QComboBox(this);
        m_combo->setEditable(true);
        m_combo->lineEdit()->setPlaceholderText(tr("Enter tag name..."));
        m_combo->lineEdit()->setClearButtonEnabled(true);
        layout->addWidget(m_combo);
        connect(m_combo, QOverload<int>::of(&QComboBox::activated), this, &TagSelector::OnComboActivated);
        connect(m_selectedTagsContainer, &TagWidgetContainer::TagsChanged, this, [this]() {
            // The combo box is refilled before the selector's own signal, so a listener finds the
            // offer and the selection in agreement.
            Reinit();
            Q_EMIT TagsChanged();
        });
    }

    void TagSelector::Reinit(const QVector<QString>& availableTags)
    {
        m_availableTags = availableTags;
        Reinit();
    }

    void TagSelector::Reinit()
    {
        // Clearing and refilling change the current item and text; the blocker keeps these steps
        // from the combo box's listeners.
        const QSignalBlocker blocker(m_combo);
        m_combo->clear();
        for (const QString& tag : m_availableTags)
        {
            if (!m_selectedTagsContainer->Contains(tag))
            {
                m_combo->addItem(QIcon(), tag);
            }
        }
        // A combo box makes the first item added to an empty list current and shows it in the edit
        // field; emptying the text brings the placeholder back.
        m_combo->setCurrentText(QString());
    }

    bool TagSelector::IsTagSelected(const QString& tag) const
    {
        return m_selectedTagsContainer->Contains(tag);
    }

    void TagSelector::SelectTag(const QString& tag)
    {
        if (m_availableTags.contains(tag))
        {
            m_selectedTagsContainer->AddTag(tag);
        }
    }

    void TagSelector::SelectTags(const QVector<QString>& tags)
    {
        QVector<QString> available;
        for (const QString& tag : tags)
        {
            if (m_availableTags.contains(tag))
            {
                available.append(tag);
            }
        }
        // The container replaces its tags silently, so the refill and a single TagsChanged have to
        // follow here.
        m_selectedTagsContainer->Reinit(available);
        Reinit();
        Q_EMIT TagsChanged();
    }

    void TagSelector::GetSelectedTagStrings(QVector<QString>& outTags) const
    {
        outTags = m_selectedTagsContainer->GetTags();
    }

    void TagSelector::OnComboActivated(int index)
    {
        if (index < 0 || index >= m_combo->count())
        {
            return;
        }
        // A copy is needed, because adding the tag refills the combo box and this item is then
        // gone.
        const QString text = m_combo->itemText(index);
        if (text.isEmpty())
        {
            return;
        }
        // A selected tag is never offered, so an item naming one was typed: it goes like any
        // other typed item, and the offer stays the unselected tags.
        if (m_availableTags.contains(text) && !m_selectedTagsContainer->Contains(text))
        {
            // Whoever hears the new selection may close the selector under the key press that chose the tag; the
            // combo box that is still handling it outlives the selector until it is done.
            if (!ClosedInCall::run(this, m_combo, [this, &text] { m_selectedTagsContainer->AddTag(text); }))
            {
                // On false the method leaves without touching another member.
                return;
            }
            m_combo->setCurrentText(QString());
        }
        else
        {
            // Enter in the edit field has turned the typed text into an item; it is taken out
            // again so that the list does not collect typed names.
            m_combo->removeItem(index);
            m_combo->setCurrentText(QString());
        }
    }
} // namespace VqQtComponents
