#pragma once
// What the asset browser's views do to entries on the user's behalf. Source
// files and folders that hold files are deleted, moved and renamed by the
// asset processor, in two phases: a check request whose report the user sees
// and confirms, then the change request. Empty folders, leftover directories,
// duplicates and copies are handled on the local file system. UI thread only;
// every request blocks until the asset processor answered, every box is modal.

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <QString>
#include <QVariant>

class QWidget;

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserEntry;

    class AssetBrowserViewUtils
    {
    public:
        using Entries = VQStd::vector<const AssetBrowserEntry*>;

        //! Several entries with a folder among them, and the engine or project folder, are refused.
        static void DeleteEntries(const Entries& entries, QWidget* parent);
        //! Asks for a destination folder, then moves every entry there. Several entries with a folder among
        //! them, the engine or project folder, and an empty folder into itself are refused.
        static void MoveEntries(const Entries& entries, QWidget* parent);
        //! A folder is given as its path followed by "/*" on both sides.
        static void MoveEntry(VQStd::string_view fromPath, VQStd::string_view toPath, bool isFolder, QWidget* parent);
        //! Copies a file; onto itself it goes to the first free "-copy" name. Folders are not copied.
        static void CopyEntry(VQStd::string_view fromPath, VQStd::string_view toPath, bool isFolder);
        static void DuplicateEntries(const Entries& entries);
        //! Whether the caller may open the name editor for the one entry; asks the asset processor first.
        static bool RenameEntry(const Entries& entries, QWidget* parent);
        //! Renames the one entry; a file keeps its extension whatever was typed.
        static void AfterRename(QString newVal, const Entries& entries, QWidget* parent);

        static bool IsEngineOrProjectFolder(VQStd::string_view path);

        // How entries look and behave in the views (AssetBrowserEntryPresentation.cpp).

        //! A thumbnail's pixmap, or the path of an icon file; with iconOnly always a path.
        static QVariant GetThumbnail(const AssetBrowserEntry* entry, bool iconOnly = false, bool isFavorite = false);
        //! Adds drag (and for folders drop) to the defaults; never removes a flag.
        static Qt::ItemFlags GetAssetBrowserEntryCommonItemFlags(const AssetBrowserEntry* entry, Qt::ItemFlags defaultFlags);
        //! The name as rich text with every occurrence of the text marked; the plain name without a text.
        static QString GetAssetBrowserEntryNameWithHighlighting(const AssetBrowserEntry* entry, const QString& highlightedText);
        //! Asks the user to move or copy (remembering the choice); ignores drops onto the entries' own folder, and of a folder onto itself or a folder inside it.
        static Qt::DropAction SelectDropActionForEntries(const AssetBrowserEntry* target, const Entries& entries);
        //! A missing path, or one holding only hidden files, counts as empty.
        static bool IsFolderEmpty(VQStd::string_view path);
    };
} // namespace VqToolsFramework::AssetBrowser
