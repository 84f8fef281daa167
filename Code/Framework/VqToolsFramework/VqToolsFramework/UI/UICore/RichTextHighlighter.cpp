#include <VqToolsFramework/UI/UICore/RichTextHighlighter.h>

#include <QPainter>
#include <QStyle>
#include <QTextDocument>

namespace VqToolsFramework
{
    namespace
    {
        const QString HighlightClose = QStringLiteral("</span>");

        //! Wide enough that no item name wraps.
        constexpr qreal UnwrappedTextWidth = 1000000.0;
    } // namespace

    QString RichTextHighlighter::HighlightText(const QString& displayString, const QString& matchingSubstring, const QString& markColour)
    {
        if (matchingSubstring.isEmpty())
        {
            return displayString.toHtmlEscaped();
        }
        const QString highlightOpen = QStringLiteral("<span style=\"background-color: %1\">").arg(markColour.toHtmlEscaped());

        // Matches are found on the plain name, from its end toward its start; each
        // later search starts just before the previous match and must end before
        // it, so overlapping occurrences are not marked twice. The pieces are
        // escaped one by one, so the mark-up never splits an escape sequence.
        QString result;
        int plainEnd = displayString.size();
        int from = -1;
        while (from != -2)
        {
            const int match = displayString.lastIndexOf(matchingSubstring, from, Qt::CaseInsensitive);
            if (match < 0)
            {
                break;
            }
            const int matchEnd = match + matchingSubstring.size();
            if (matchEnd <= plainEnd)
            {
                result.prepend(displayString.mid(matchEnd, plainEnd - matchEnd).toHtmlEscaped());
                result.prepend(highlightOpen + displayString.mid(match, matchingSubstring.size()).toHtmlEscaped() + HighlightClose);
                plainEnd = match;
            }
            // -1 would mean "from the end" again: -2 ends the loop after a match at 0.
            from = match == 0 ? -2 : match - 1;
        }
        result.prepend(displayString.left(plainEnd).toHtmlEscaped());
        return result;
    }

    void RichTextHighlighter::PaintHighlightedRichText(const QString& highlightedString, QPainter* painter, QStyleOptionViewItem option,
        QRect availableRect, QPoint offset, bool singleLine)
    {
        if (!painter)
        {
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);

        QTextDocument textDocument;
        textDocument.setDefaultFont(option.font);
        textDocument.setDefaultStyleSheet(
            (option.state & QStyle::State_Enabled) ? QStringLiteral("body {color: white}") : QStringLiteral("body {color: #7C7C7C}"));
        textDocument.setHtml(QStringLiteral("<body>") + highlightedString + QStringLiteral("</body>"));

        painter->translate(availableRect.topLeft() + offset);
        textDocument.setTextWidth(singleLine ? UnwrappedTextWidth : availableRect.width());
        textDocument.drawContents(painter, QRectF(0, 0, availableRect.width(), availableRect.height()));

        painter->restore();
    }
} // namespace VqToolsFramework
