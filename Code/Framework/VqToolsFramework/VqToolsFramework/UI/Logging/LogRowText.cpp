/*
 * Turns top-level model rows into text and puts it on the clipboard; the caller picks the rows and
 * the function that words each one.
 */
#include <VqToolsFramework/UI/Logging/LogRowText.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>

namespace VqToolsFramework::LogPanel
{
    QString RowDisplayText(const QAbstractItemModel& model, int row)
    {
        QString text;
        for (int column = 0; column < model.columnCount(); ++column)
        {
            // Tests the text so far, not the cell: "", "10:02", "Core" gives "10:02 - Core", while
            // an empty cell after some text still gets its separator.
            if (column > 0 && !text.isEmpty())
            {
                text += QStringLiteral(" - ");
            }
            text += model.index(row, column).data(Qt::DisplayRole).toString();
        }
        text += QLatin1Char('\n');
        return text;
    }

    // Adds nothing between rows, so `rowText` must end each with its own line break, as
    // RowDisplayText does. An unwanted empty text leaves the clipboard's present content in place.
    void CopyRowsToClipboard(const QModelIndexList& rows, const VQStd::function<QString(const QModelIndex&)>& rowText, bool evenWhenEmpty)
    {
        QString text;
        for (const QModelIndex& row : rows)
        {
            text += rowText(row);
        }
        if ((evenWhenEmpty || !text.isEmpty()) && QApplication::clipboard() != nullptr)
        {
            QApplication::clipboard()->setText(text);
        }
    }

    QModelIndexList AllRows(const QAbstractItemModel& model)
    {
        QModelIndexList rows;
        for (int row = 0; row < model.rowCount(); ++row)
        {
            rows << model.index(row, 0);
        }
        return rows;
    }
} // namespace VqToolsFramework::LogPanel
