#pragma once
// Log rows as clipboard text, shared by both families of log tabs: a row reads
// its display texts joined by " - " (a separator only once some text has been
// written) and ends with a line break.

#include <VqCore/std/containers.h>

#include <QModelIndexList>
#include <QString>

class QAbstractItemModel;

namespace VqToolsFramework::LogPanel
{
    QString RowDisplayText(const QAbstractItemModel& model, int row);

    //! Puts the rows' texts, one after another, on the clipboard; an empty text only when `evenWhenEmpty`.
    void CopyRowsToClipboard(const QModelIndexList& rows, const VQStd::function<QString(const QModelIndex&)>& rowText, bool evenWhenEmpty);

    //! Column 0 of every row of the model, in order.
    QModelIndexList AllRows(const QAbstractItemModel& model);
} // namespace VqToolsFramework::LogPanel
