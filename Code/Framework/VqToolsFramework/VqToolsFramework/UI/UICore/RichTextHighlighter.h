#pragma once
// Marks a filter text inside item names and paints the result into an item
// view's cell, the way the outliner and the asset browser show what matched.
// Stateless: both operations are static and run on the GUI thread.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStyleOptionViewItem>

class QPainter;

namespace VqToolsFramework
{
    class RichTextHighlighter
    {
    public:
        RichTextHighlighter() = delete;

        //! The display text as rich text, every case-insensitive occurrence of the
        //! search text on a grey (#707070) background, or on the colour named by
        //! markColour. Occurrences are taken from
        //! the end of the text toward its start, so one that overlaps an occurrence
        //! already marked is left plain. The name's own characters are escaped, so
        //! a name such as "a<b" or "R&D" shows as it stands. An empty search text
        //! gives the escaped display text with nothing marked.
        static QString HighlightText(
            const QString& displayString, const QString& matchingSubstring, const QString& markColour = QStringLiteral("#707070"));

        //! Draws rich text from HighlightText at the rectangle's left plus the
        //! offset, clipped to the rectangle, in the option's font: white for an
        //! enabled item, #7C7C7C for a disabled one. With singleLine the text never
        //! wraps, is cut at the rectangle and its line is centred in the rectangle's
        //! height; otherwise it wraps at its width and starts at the rectangle's top.
        //! The painter's state is restored afterwards.
        static void PaintHighlightedRichText(const QString& highlightedString, QPainter* painter, QStyleOptionViewItem option,
            QRect availableRect, QPoint offset, bool singleLine);
    };
} // namespace VqToolsFramework
