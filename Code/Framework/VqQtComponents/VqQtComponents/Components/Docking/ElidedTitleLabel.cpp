/*
 * Stores the full title apart from the displayed text and derives the latter afresh on each new
 * title and each resize, so widening the label brings back letters cut earlier.
 */
#include <VqQtComponents/Components/Docking/ElidedTitleLabel.h>

#include <QFontMetrics>

namespace VqQtComponents
{
    ElidedTitleLabel::ElidedTitleLabel(const QString& text, QWidget* parent)
        : QLabel(parent)
    {
        setFullText(text);
    }

    void ElidedTitleLabel::setFullText(const QString& text)
    {
        if (text == m_fullText && !text.isEmpty())
        {
            return;
        }
        m_fullText = text;
        elide();
    }

    QSize ElidedTitleLabel::minimumSizeHint() const
    {
        // The title gives way to the buttons: it may shrink to nothing.
        return QSize(0, QLabel::minimumSizeHint().height());
    }

    void ElidedTitleLabel::resizeEvent(QResizeEvent* event)
    {
        QLabel::resizeEvent(event);
        elide();
    }

    void ElidedTitleLabel::elide()
    {
        // indent() is negative while unset, hence the floor at 0; a label narrower than its indent
        // likewise gives width 0.
        const int available = contentsRect().width() - qMax(indent(), 0);
        setText(fontMetrics().elidedText(m_fullText, Qt::ElideRight, qMax(available, 0)));
    }
} // namespace VqQtComponents
