/*
 * Carries out a drop of asset browser entries onto a folder. The routine first passes on the drops
 * it does not handle itself, then settles on copy or move, and lastly walks the entries, building
 * a source and a destination path for each and handing them to the move or copy helper. Empty
 * folders branch off to PlaceEmptyFolder, which works on the disk directly.
 */
#include <VqToolsFramework/AssetBrowser/Views/EntryFolderDrop.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntryUtils.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserViewUtils.h>

#include <VqCore/IO/SystemFile.h>

#include <QAbstractProxyModel>
#include <QPointer>

namespace VqToolsFramework::AssetBrowser
{
    void PlaceEmptyFolder(VQStd::string_view folderPath, VQStd::string_view targetFolder, Qt::DropAction action)
    {
        const VQ::IO::PathView folder(folderPath, '/');
        // Dropping "/p/Rocks" onto "/p/Art" makes "/p/Art/Rocks".
        const VQStd::string newFolder = VQStd::string(targetFolder) + "/" + folder.Filename().String();
        VQ::IO::SystemFile::CreateDir(newFolder.c_str());
        if (action == Qt::MoveAction)
        {
            VQ::IO::SystemFile::DeleteDir(VQStd::string(folderPath).c_str());
        }
    }

    bool DropEntriesOntoFolder(QAbstractProxyModel& proxy, const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent, FolderDropChoice choice, const std::function<bool()>& baseDrop)
    {
        using Type = AssetBrowserEntry::AssetEntryType;
        if (action == Qt::IgnoreAction)
        {
            return true;
        }
        // The index belongs to the proxy and must be mapped before the asset browser's model can
        // answer for it. A drop outside the rows has an invalid parent, finds no entry and takes
        // the generic path below.
        const auto* target = proxy.mapToSource(parent).data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>();
        if (!target || target->GetEntryType() != Type::Folder)
        {
            // The qualified call skips the proxy's own override, which would lead straight back
            // here if it uses this routine.
            return proxy.QAbstractItemModel::dropMimeData(data, action, row, column, parent);
        }
        AssetBrowserViewUtils::Entries entries;
        if (!Utils::FromMimeData(data, entries))
        {
            return baseDrop();
        }
        // The question and the moves' report boxes run the event loop, in which the asset database may drop entries
        // from the tree and free them: a target gone refuses the drop, a dragged entry gone is left out.
        const QPointer<const AssetBrowserEntry> targetAlive(target);
        // Both guards must exist before the prompt opens; made afterwards, they would wrap
        // pointers that may already dangle.
        const VQStd::vector<QPointer<const AssetBrowserEntry>> dragged(entries.begin(), entries.end());
        const Qt::DropAction dropAction =
            choice == FolderDropChoice::AlwaysMove ? Qt::MoveAction : AssetBrowserViewUtils::SelectDropActionForEntries(target, entries);
        if ((dropAction != Qt::CopyAction && dropAction != Qt::MoveAction) || !targetAlive)
        {
            return false;
        }

        // Copied into a string of its own, because a report box during the loop may free the
        // target while later entries still need its path.
        const VQStd::string targetPath = target->GetFullPath().c_str();
        for (const QPointer<const AssetBrowserEntry>& entry : dragged)
        {
            if (!entry)
            {
                continue;
            }
            const VQStd::string fullPath = entry->GetFullPath().c_str();
            const VQStd::string name = entry->GetFullPath().Filename().String();
            const bool asFile = entry->GetEntryType() == Type::Source;
            if (entry->GetEntryType() == Type::Folder && AssetBrowserViewUtils::IsFolderEmpty(fullPath))
            {
                PlaceEmptyFolder(fullPath, targetPath, dropAction);
                continue;
            }
            const VQStd::string from = asFile ? fullPath : fullPath + "/*";
            const VQStd::string to = targetPath + "/" + name + (asFile ? "" : "/*");
            if (dropAction == Qt::MoveAction)
            {
                AssetBrowserViewUtils::MoveEntry(from, to, !asFile, nullptr);
            }
            else
            {
                AssetBrowserViewUtils::CopyEntry(from, to, !asFile);
            }
        }
        return true;
    }
} // namespace VqToolsFramework::AssetBrowser
