/*
 * Draws one search criterion as a chip and turns mouse input into signals. Whatever changes the
 * look goes through SetFilterEnabled, which rebuilds the label text and the style sheet from the
 * tag, the text, the enabled flag and the hover flag; the constructor, a click and the pointer
 * entering or leaving all end there. The chip changes only itself: whoever listens to its signals
 * recollects the criteria or removes it. Criteria joins tag and text into the form that
 * SplitTagAndText takes apart again.
 */
#include <VqToolsFramework/UI/SearchWidget/SearchCriteriaButton.h>

#include <VqQtComponents/Components/Utilities/MarkedText.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace VqToolsFramework
{
    SearchCriteriaButton::SearchCriteriaButton(QString tag, QString text, QWidget* parent)
        : QFrame(parent)
        , m_tag(tag.toLower())
        , m_criteriaText(std::move(text))
    {
        // Kept apart because SetFilterEnabled sets a whole new sheet each time; appending to the
        // current one would lengthen it at every hover and click.
        m_baseStyleSheet = styleSheet() + QStringLiteral("padding: 0ex; border-radius: 2px;");
        // The tag and the text are what the user typed.
        setToolTip(VqQtComponents::PlainToolTip(QStringLiteral("Filter by ") + m_tag + QStringLiteral(" for \"") + m_criteriaText + QStringLiteral("\"")));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumSize(60, 24);
        auto* layout = new QHBoxLayout(this);
        layout->setSpacing(4);
        layout->setContentsMargins(4, 1, 4, 1);
        m_tagLabel = new QLabel(this);
        m_tagLabel->setTextFormat(Qt::RichText); // the colours are mark-up; the typed tag and text are escaped into it
        m_tagLabel->setStyleSheet(m_tagLabel->styleSheet() + tr("border: 0px; background-color: transparent;"));
        m_tagLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_tagLabel->setMinimumSize(24, 22);
        // Clicks on the text reach the chip.
        m_tagLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* closeButton = new QPushButton(this);
        closeButton->setObjectName(QStringLiteral("closeButton"));
        closeButton->setIcon(QIcon(QStringLiteral("Icons/animation/close.png")));
        closeButton->setStyleSheet(closeButton->styleSheet() + QStringLiteral("border: 0px;"));
        closeButton->setFlat(true);
        closeButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        closeButton->setFixedSize(16, 16);
        closeButton->setProperty("iconButton", QStringLiteral("true"));
        closeButton->setMouseTracking(true);
        layout->addWidget(m_tagLabel);
        layout->addWidget(closeButton);
        setMouseTracking(true);
        // Has to follow the creation of m_tagLabel, which it writes to; it also gives the chip its
        // first text and colours.
        SetFilterEnabled(true);
        connect(closeButton, &QPushButton::clicked, this, &SearchCriteriaButton::OnCloseClicked);
    }

    // Emits nothing, so a caller can switch many chips and report the change once afterwards.
    void SearchCriteriaButton::SetFilterEnabled(bool enabled)
    {
        m_filterEnabled = enabled;
        const QString border = enabled ? QStringLiteral("#808080") : QStringLiteral("#666666");
        const QString background = m_mouseOver ? QStringLiteral("#505050") : QStringLiteral("#404040");
        const QString tag = m_tag.toHtmlEscaped();
        const QString text = m_criteriaText.toHtmlEscaped();
        if (!m_tag.isEmpty())
        {
            // Enabled, the colour covers the tag and its colon only; disabled, the grey covers the
            // text as well.
            m_tagLabel->setText(enabled ? QStringLiteral("<font color=#D9822E>") + tag + QStringLiteral(":</font> ") + text
                                        : QStringLiteral("<font color=#666666>") + tag + QStringLiteral(": ") + text + QStringLiteral("</font>"));
        }
        else
        {
            m_tagLabel->setText(enabled ? text : QStringLiteral("<font color=#666666>") + text + QStringLiteral("</font>"));
        }
        setStyleSheet(m_baseStyleSheet + QStringLiteral("border: 1px solid ") + border + QStringLiteral("; background-color: ") + background + QStringLiteral(";"));
    }

    QString SearchCriteriaButton::Criteria() const
    {
        return m_tag.isEmpty() ? m_criteriaText : m_tag + QStringLiteral(": ") + m_criteriaText;
    }

    QString SearchCriteriaButton::LabelText() const
    {
        return m_tagLabel->text();
    }

    void SearchCriteriaButton::SplitTagAndText(const QString& input, QString& tag, QString& text)
    {
        const int colon = input.indexOf(tr(":"), 0, Qt::CaseSensitive);
        // " Name : a:b " gives the tag "Name" and the text "a:b": later colons belong to the text.
        // The case is kept here, since lower-casing is the constructor's work.
        if (colon < 0)
        {
            tag = QString();
            text = input.trimmed();
            return;
        }
        tag = input.left(colon).trimmed();
        text = input.mid(colon + 1).trimmed();
    }

    void SearchCriteriaButton::OnCloseClicked()
    {
        Q_EMIT CloseRequested(this);
    }

    void SearchCriteriaButton::mouseReleaseEvent(QMouseEvent* event)
    {
        // The release comes to the chip that was pressed wherever the pointer went: one off the chip takes the
        // click back, and the filter stays as it was.
        if (!rect().contains(event->pos()))
        {
            QFrame::mouseReleaseEvent(event);
            return;
        }
        // The flag changes before the signal goes out, because a listener reads IsFilterEnabled to
        // decide whether this criterion counts.
        SetFilterEnabled(!m_filterEnabled);
        Q_EMIT RequestUpdate();
        event->accept();
    }

    void SearchCriteriaButton::enterEvent(QEvent*)
    {
        m_mouseOver = true;
        // Passes the current state back in: nothing is switched, the chip is merely redrawn with
        // the hover background.
        SetFilterEnabled(m_filterEnabled);
    }

    void SearchCriteriaButton::leaveEvent(QEvent*)
    {
        m_mouseOver = false;
        SetFilterEnabled(m_filterEnabled);
    }
} // namespace VqToolsFramework
