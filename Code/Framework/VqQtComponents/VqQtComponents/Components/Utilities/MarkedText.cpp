#include <VqQtComponents/Components/Utilities/MarkedText.h>

#include <QStringList>
#include <QTextDocument>

#include <algorithm>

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
        // Each later search starts just before the previous match and must end before it. The pieces come
        // from the end toward the start and are joined once: prepending each would copy the text so far
        // at every match, and a long name full of matches would take minutes.
        QStringList pieces;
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
                pieces.append(text.mid(atEnd, plainEnd - atEnd).toHtmlEscaped());
                pieces.append(open + text.mid(at, match.size()).toHtmlEscaped() + close);
                plainEnd = at;
            }
            // -1 would mean "from the end" again: -2 ends the loop after a match at 0.
            from = at == 0 ? -2 : at - 1;
        }
        pieces.append(text.left(plainEnd).toHtmlEscaped());
        std::reverse(pieces.begin(), pieces.end());
        return pieces.join(QString());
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
