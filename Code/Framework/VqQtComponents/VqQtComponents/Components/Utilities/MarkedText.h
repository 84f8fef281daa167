#pragma once
// Outside text (names, paths, search texts) put into the little languages that
// Qt reads in texts: rich text, and the '&' that marks a mnemonic in menus, tab
// titles and buttons. Whatever characters the text holds, it shows as it is.

#include <QString>

namespace VqQtComponents
{
    //! Rich text that shows the text as it is, with every case-insensitive occurrence of
    //! the match on a background of the named colour. Occurrences are taken from the end
    //! of the text toward its start, so one that overlaps an occurrence already marked
    //! stays plain. An empty match marks nothing. The pieces are escaped one by one, so
    //! the mark-up never splits an escape sequence.
    QString MarkMatches(const QString& text, const QString& match, const QString& colour);

    //! The text for a menu entry, a tab title or a button: every '&' doubled, so none
    //! marks a mnemonic and "R&D" shows as "R&D".
    QString EscapeMnemonics(const QString& text);

    //! A tool tip that shows a plain text (a name, a path, a sentence holding one) as it is.
    //! Qt takes a tool tip for rich text when its first line looks like mark-up ("a<b>c",
    //! "&lt;"): such a text is made rich text that shows it; any other is left as it is.
    QString PlainToolTip(const QString& text);
} // namespace VqQtComponents
