#include <VqToolsFramework/UI/UICore/RichTextHighlighter.h>

#include <VqQtComponents/Components/Utilities/MarkedText.h>

#include <QPainter>
#include <QStyle>
#include <QTextDocument>

namespace VqToolsFramework
{
    namespace
    {
        //! Wide enough that no item name wraps.
        constexpr qreal UnwrappedTextWidth = 1000000.0;
    } // namespace

    QString RichTextHighlighter::HighlightText(const QString& displayString, const QString& matchingSubstring, const QString& markColour)
    {
        return VqQtComponents::MarkMatches(displayString, matchingSubstring, markColour);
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

        textDocument.setTextWidth(singleLine ? UnwrappedTextWidth : availableRect.width());
        // One line sits in the middle of its row, the document's margin above and below it given up
        // where the row is lower than line and margins: a row is often no taller than the line itself.
        const qreal top = singleLine ? qRound((availableRect.height() - textDocument.size().height()) / 2.0) : 0.0;
        painter->translate(availableRect.topLeft() + offset + QPointF(0, top));
        textDocument.drawContents(painter, QRectF(0, -top, availableRect.width(), availableRect.height()));

        painter->restore();
    }
} // namespace VqToolsFramework
