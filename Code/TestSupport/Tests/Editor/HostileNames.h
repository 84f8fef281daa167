#pragma once
// Names that mean something to the places an editor puts text into: HTML tags
// and entities, QString::arg's place markers, a menu's '&' mnemonics, quotes,
// and text beyond ASCII. Wherever such a name is shown it must show exactly as
// it is, and a link or a filter built from it must lead to it and nothing else.
// None holds a '/' or begins or ends with a space, so each is one file or folder
// name as it stands.

#include <Editor/AnswerModal.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QString>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace VqTest
{
    inline constexpr const char* HostileNames[] = {
        "a<b", "R&amp;D", "say\"hi", "%1", "%4", "50%2off", "a<b>c", "'", "R&D", "<i>it", "\u00DCml\u00E4ut \u65E5\u672C",
    };

    //! The text that rich text shows once laid out, as a rich-text label or a painted cell has it:
    //! non-breaking spaces stay what they are, the marks that open and close tables and their cells
    //! go, and each paragraph or line break is a newline.
    inline QString ShownText(const QString& richText)
    {
        QTextDocument document;
        document.setHtml(richText);
        QString shown;
        for (const QChar c : document.toRawText())
        {
            if (c == QChar(QChar::ParagraphSeparator) || c == QChar(QChar::LineSeparator))
            {
                shown += QLatin1Char('\n');
            }
            else if (c != QChar(0xFDD0) && c != QChar(0xFDD1)) // the beginning and end of a frame
            {
                shown += c;
            }
        }
        return shown;
    }

    //! The text as the label reads it: as it stands when the label takes it for plain text, laid
    //! out when it takes it for rich text (by its format, or, for Qt::AutoText, by Qt's guess).
    //! For a label that shortens its text, this is the whole text as the reader would see it.
    inline QString ReadsAs(const QLabel& label, const QString& text)
    {
        const bool rich = label.textFormat() == Qt::RichText || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        return rich ? ShownText(text) : text;
    }

    //! The text a label shows: its text as it stands when the label reads it as plain text, the
    //! laid-out text when it reads it as rich text (by its format, or, for Qt::AutoText, by Qt's
    //! guess from the text).
    inline QString LabelShows(const QLabel& label) { return ReadsAs(label, label.text()); }

    //! The text a tool tip shows for its text: Qt's tool tip reads it as rich text when Qt guesses
    //! that it is, from its first line. A rich tool tip made from plain text keeps its spaces as
    //! non-breaking ones, which read as the spaces they stand for.
    inline QString ToolTipShows(const QString& toolTip)
    {
        return Qt::mightBeRichText(toolTip) ? ShownText(toolTip).replace(QChar(0x00A0), QLatin1Char(' ')) : toolTip;
    }

    //! The text a menu entry, a tab or a button shows for its text: a '&' marks the next
    //! character as the mnemonic and is not shown, "&&" shows one '&'.
    inline QString MnemonicShows(const QString& text)
    {
        QString shown;
        for (int i = 0; i < text.size(); ++i)
        {
            if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            {
                ++i;
            }
            shown += text[i];
        }
        return shown;
    }

    //! The text a message box shows in its main text label (empty when it has none).
    inline QString MessageBoxShows(const QMessageBox& box)
    {
        const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        return label ? LabelShows(*label) : QString();
    }

    //! Answers the next modal window, which must be a message box, with the button, and keeps
    //! what its text label showed in `shown`.
    inline void AnswerNextMessageBox(QMessageBox::StandardButton button, QString& shown)
    {
        AnswerNextModal(
            [button, &shown](QWidget* window)
            {
                auto* box = qobject_cast<QMessageBox*>(window);
                ASSERT_NE(box, nullptr);
                shown = MessageBoxShows(*box);
                box->button(button)->click();
            });
    }
} // namespace VqTest
