#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <QPainter>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextOption>
#include <QTimerEvent>

namespace VqQtComponents
{
    namespace
    {
        const QString& ellipsis()
        {
            static const QString text = QStringLiteral("...");
            return text;
        }

        // One document serves every label's rich text; its default option is taken on first use.
        QTextDocument& sharedDocument()
        {
            static QTextDocument document;
            return document;
        }

        const QTextOption& sharedTextOption()
        {
            static const QTextOption option = [] {
                QTextOption o = sharedDocument().defaultTextOption();
                o.setWrapMode(QTextOption::NoWrap);
                return o;
            }();
            return option;
        }

        const int ThrottleMilliseconds = 200;
    } // namespace

    ElidingLabel::ElidingLabel(const QString& text, QWidget* parent)
        : QLabel(parent)
        , m_metricsLabel(new QLabel(this))
    {
        m_metricsLabel->hide();
        // The label shows names: of entities, properties, map keys, files. Read as mark-up, a name holding
        // "<img src=...>" would make the label open that file (a FIFO there blocks the GUI thread for good),
        // and "<b>x</b>" would show as a bold x. A caller that builds rich text of its own, with the names in it
        // escaped, asks for Qt::RichText.
        QLabel::setTextFormat(Qt::PlainText);
        setText(text);
    }

    void ElidingLabel::setTextFormat(Qt::TextFormat format)
    {
        if (format == textFormat())
        {
            return;
        }
        QLabel::setTextFormat(format);
        m_metricsLabel->setTextFormat(format);
        if (!m_text.isEmpty())
        {
            // The text was measured and cut as the old format reads it: a name cut as plain text and then
            // shown as rich text would show its mark-up half cut.
            m_metricsLabel->setText(QString());
            m_metricsLabel->setText(m_text);
            requestElide(true);
        }
    }

    void ElidingLabel::setText(const QString& text)
    {
        if (text == m_text)
        {
            return;
        }
        m_text = text;
        m_metricsLabel->setTextFormat(textFormat());
        m_metricsLabel->setText(m_text);
        requestElide(true);
    }

    void ElidingLabel::setDescription(const QString& description)
    {
        m_description = description;
        // The text need not be cut again for it, and may not be for a while (a pooled label keeps its name):
        // the tool tip would go on describing what the label showed before.
        updateToolTip();
    }

    void ElidingLabel::setElideMode(Qt::TextElideMode mode)
    {
        if (mode == m_elideMode)
        {
            return;
        }
        m_elideMode = mode;
        // The text shown was cut in the old mode; nothing else cuts it again until the label is resized.
        requestElide(false);
    }

    void ElidingLabel::setFilter(const QString& filter)
    {
        m_filterString = filter;
        // The filter is the text a user typed to find names, matched as the property filters
        // match it: every character stands for itself ("c++" finds "c++", "a.b" not "axb").
        m_filterRegex = QRegularExpression(QRegularExpression::escape(filter), QRegularExpression::CaseInsensitiveOption);
        // The highlight is painted behind the text: a label on screen shows the new one (or none) only when
        // it paints again, and nothing else asks it to while the user types.
        update();
    }

    bool ElidingLabel::isRichText() const
    {
        return textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(m_text));
    }

    QString ElidingLabel::visibleText() const
    {
        // A filter looks for what the user reads: the mark-up of a rich name ("<b>", "&amp;") is not part of it.
        return isRichText() ? QTextDocumentFragment::fromHtml(m_text).toPlainText() : m_text;
    }

    bool ElidingLabel::TextMatchesFilter() const
    {
        return m_filterString.isEmpty() || (m_filterRegex.isValid() && visibleText().contains(m_filterRegex));
    }

    void ElidingLabel::setObjectName(const QString& name)
    {
        m_metricsLabel->setObjectName(name);
        QLabel::setObjectName(name);
    }

    void ElidingLabel::refreshStyle()
    {
        style()->unpolish(this);
        style()->polish(this);
        update();
    }

    void ElidingLabel::requestElide(bool updateGeometry)
    {
        if (updateGeometry)
        {
            m_geometryUpdatePending = true;
        }
        if (m_elideTimerId != 0)
        {
            m_elidePending = true;
            return;
        }
        handleElision();
        // The elision may have asked for one of its own (the first polish gives the label its class font) and
        // started the throttle then: a second timer would take the id, and the first would tick for good.
        if (m_elideTimerId == 0)
        {
            m_elideTimerId = startTimer(ThrottleMilliseconds, Qt::CoarseTimer);
        }
    }

    void ElidingLabel::handleElision()
    {
        m_elidedText.clear();
        elide();
        if (m_geometryUpdatePending)
        {
            m_geometryUpdatePending = false;
            updateGeometry();
        }
    }

    void ElidingLabel::timerEvent(QTimerEvent* event)
    {
        if (event->timerId() != m_elideTimerId)
        {
            QLabel::timerEvent(event);
            return;
        }
        if (m_elidePending)
        {
            m_elidePending = false;
            handleElision();
            return;
        }
        killTimer(m_elideTimerId);
        m_elideTimerId = 0;
    }

    QRect ElidingLabel::TextRect()
    {
        QRect rect = contentsRect();
        if (indent() == -1 && frameWidth() != 0)
        {
            const int margin = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
            rect.adjust(margin, 0, -margin, 0);
        }
        return rect;
    }

    void ElidingLabel::elide()
    {
        ensurePolished();
        // A label set to plain text (names, paths) never reads its text as mark-up; only an
        // automatic one guesses, as QLabel itself does.
        if (isRichText())
        {
            const int available = TextRect().width();
            QTextDocument& document = sharedDocument();
            const QTextOption& option = sharedTextOption();
            const auto load = [&]() {
                document.setHtml(m_text);
                document.setDefaultFont(font());
                document.setDocumentMargin(0);
                document.setDefaultTextOption(option);
            };
            load();
            document.adjustSize();
            if (document.size().width() <= available)
            {
                m_elidedText = m_text;
            }
            else
            {
                QTextCursor end(&document);
                end.movePosition(QTextCursor::End);
                const int length = end.position();
                const int ellipsisWidth = m_elideMode == Qt::ElideRight ? fontMetrics().horizontalAdvance(ellipsis()) : 0;
                // The document keeping its first `keep` characters.
                const auto cutTo = [&](int keep) {
                    load();
                    QTextCursor cursor(&document);
                    cursor.setPosition(keep);
                    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
                    cursor.removeSelectedText();
                    document.adjustSize();
                    return cursor;
                };
                // The longest start that fits with the ellipsis (none: nothing is kept), found by halving:
                // taking one character off at a time laid the whole text out again per character, which
                // froze a label with a long text for many seconds.
                int lo = 0;
                int hi = length - 1;
                while (lo < hi)
                {
                    const int mid = lo + (hi - lo + 1) / 2;
                    cutTo(mid);
                    if (available >= document.size().width() + ellipsisWidth)
                    {
                        lo = mid;
                    }
                    else
                    {
                        hi = mid - 1;
                    }
                }
                QTextCursor cursor = cutTo(lo);
                if (m_elideMode == Qt::ElideRight)
                {
                    cursor.insertText(ellipsis());
                }
                m_elidedText = document.toHtml();
            }
        }
        else
        {
            m_elidedText = fontMetrics().elidedText(m_text, m_elideMode, TextRect().width());
        }
        QLabel::setText(m_elidedText);
        updateToolTip();
    }

    void ElidingLabel::updateToolTip()
    {
        if (m_elidedText == m_text)
        {
            setToolTip(m_description);
            return;
        }
        if (isRichText())
        {
            setToolTip(m_description.isEmpty() ? m_text : QStringLiteral("%1\n%2").arg(m_text, m_description));
            return;
        }
        // The tool tip of a plain name is made rich text from the plain one, so Qt cannot take a name that
        // looks like mark-up for mark-up there either. The description is the editor's own help text: mark-up
        // in it (a bold word, a line break) stays mark-up, as it does when the name is shown whole.
        QString toolTip = Qt::convertFromPlainText(m_text, Qt::WhiteSpaceNormal);
        if (!m_description.isEmpty())
        {
            toolTip += Qt::mightBeRichText(m_description) ? m_description : Qt::convertFromPlainText(m_description, Qt::WhiteSpaceNormal);
        }
        setToolTip(toolTip);
    }

    QSize ElidingLabel::sizeHint() const
    {
        const QMargins margins = contentsMargins();
        return m_metricsLabel->sizeHint() + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    }

    QSize ElidingLabel::minimumSizeHint() const
    {
        QSize size = QWidget::minimumSizeHint();
        size.setWidth(qMin(size.width(), 0));
        return size;
    }

    void ElidingLabel::resizeEvent(QResizeEvent* event)
    {
        QLabel::resizeEvent(event);
        requestElide(false);
    }

    void ElidingLabel::changeEvent(QEvent* event)
    {
        QLabel::changeEvent(event);
        // A restyle changes the font without a resize: the cut made for the old font would clip the
        // text or shorten one that now fits. The first polish runs inside an elision and is left to it.
        if (event->type() == QEvent::FontChange && testAttribute(Qt::WA_WState_Polished))
        {
            requestElide(true);
        }
    }

    void ElidingLabel::paintEvent(QPaintEvent* event)
    {
        if (m_filterString.isEmpty())
        {
            QLabel::paintEvent(event);
            return;
        }
        const QRect rect = TextRect();
        QPainter painter(this);
        painter.save();
        const QFontMetrics metrics = fontMetrics();
        if (m_filterRegex.isValid())
        {
            const QString text = visibleText();
            int from = 0;
            for (QRegularExpressionMatch match = m_filterRegex.match(text, from); match.hasMatch();
                 match = m_filterRegex.match(text, from))
            {
                const int position = match.capturedStart();
                const int x = rect.left() + metrics.horizontalAdvance(text.left(position));
                if (x >= rect.right())
                {
                    // Every later match starts further right and is clipped away as well. Measuring each
                    // of them anew from the start made a paint cost the square of the text's length: a
                    // ten-thousand-letter text with a one-letter filter froze the label for seconds.
                    break;
                }
                const int width = metrics.horizontalAdvance(text.mid(position, m_filterString.size()));
                painter.fillRect(QRect(QPoint(x, rect.top()), QPoint(x + qMin(width, rect.right() - x) - 1, rect.bottom())),
                                 m_filterHighlightColor);
                from = position + 1;
                if (from > text.size())
                {
                    break;
                }
            }
        }
        painter.restore();
        painter.end();
        QLabel::paintEvent(event);
    }
} // namespace VqQtComponents
