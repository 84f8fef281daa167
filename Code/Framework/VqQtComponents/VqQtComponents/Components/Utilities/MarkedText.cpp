#include <VqQtComponents/Components/Utilities/MarkedText.h>

#include <QTextDocument>

namespace VqQtComponents
{
    QString MarkMatches(const QString& text, const QString& match, const QString& colour)
    {
        if (match.isEmpty())
        {
            return text.toHtmlEscaped();
        }
        const QString open = QStringLiteral("<span style=\"background-color: %1\">").arg(colour.toHtmlEscaped());
        const QString close = QStringLiteral("</span>");
        // Each later search starts just before the previous match and must end before it.
        QString result;
        int plainEnd = text.size();
        int from = -1;
        while (from != -2)
        {
            const int at = text.lastIndexOf(match, from, Qt::CaseInsensitive);
            if (at < 0)
            {
                break;
            }
            const int atEnd = at + match.size();
            if (atEnd <= plainEnd)
            {
                result.prepend(text.mid(atEnd, plainEnd - atEnd).toHtmlEscaped());
                result.prepend(open + text.mid(at, match.size()).toHtmlEscaped() + close);
                plainEnd = at;
            }
            // -1 would mean "from the end" again: -2 ends the loop after a match at 0.
            from = at == 0 ? -2 : at - 1;
        }
        result.prepend(text.left(plainEnd).toHtmlEscaped());
        return result;
    }

    QString EscapeMnemonics(const QString& text)
    {
        return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
    }

    QString PlainToolTip(const QString& text)
    {
        return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
    }
} // namespace VqQtComponents
