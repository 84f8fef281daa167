/*
 * Collects the entries behind a list of model indexes into one new mime data object, which is
 * created and written even when no index has an entry.
 */
#include <VqToolsFramework/AssetBrowser/Views/EntryIndexMimeData.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntryUtils.h>

#include <QMimeData>

namespace VqToolsFramework::AssetBrowser
{
    QMimeData* EntryIndexMimeData(const QModelIndexList& indexes)
    {
        auto* mimeData = new QMimeData();
        VQStd::vector<const AssetBrowserEntry*> entries;
        for (const QModelIndex& index : indexes)
        {
            if (!index.isValid())
            {
                continue;
            }
            // A role value without an entry converts to null and is skipped. Duplicates are kept:
            // two indexes that answer with the same entry add it twice.
            if (const auto* entry = index.data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>())
            {
                entries.push_back(entry);
            }
        }
        Utils::ToMimeData(mimeData, entries);
        return mimeData;
    }
} // namespace VqToolsFramework::AssetBrowser
