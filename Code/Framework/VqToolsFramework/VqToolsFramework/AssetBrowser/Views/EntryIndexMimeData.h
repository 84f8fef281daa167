#pragma once
// The drag data of rows of the asset browser's model or of any proxy over it:
// the entries the valid rows answer for EntryRole, in order, written in the
// entry format. The caller owns the result.

#include <QModelIndexList>

class QMimeData;

namespace VqToolsFramework::AssetBrowser
{
    QMimeData* EntryIndexMimeData(const QModelIndexList& indexes);
} // namespace VqToolsFramework::AssetBrowser
