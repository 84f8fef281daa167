#pragma once
// Entries as drag and clipboard data. The payload names each entry by a
// stable identity (a folder's id, a source's guid, a product's asset id), one
// line "<kind>|<identity>//<name>\n" per distinct entry, so that a receiver
// finds the live entry again through the entry cache; the name is only
// informational. Main thread only.
//
// The payload may come from any program through the clipboard: the reader
// accepts only lines of a known kind whose identity names a live entry, and
// reports and skips anything else.

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

class QMimeData;

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserEntry;

    namespace Utils
    {
        //! The entry itself when it is a folder, else its nearest folder ancestor; null when none.
        const AssetBrowserEntry* FolderForEntry(const AssetBrowserEntry* entry);

        //! Writes the payload (under the entry format and as plain text) and one file URL per entry.
        void ToMimeData(QMimeData* mimeData, const VQStd::vector<const AssetBrowserEntry*>& entries);
        VQStd::string ToString(const VQStd::vector<const AssetBrowserEntry*>& entries);
        //! One line without its line feed; empty for null and for kinds without an identity.
        VQStd::string WriteEntryToString(const AssetBrowserEntry* entry);

        //! Appends the live entries the payload names; true when at least one line named one.
        bool FromMimeData(const QMimeData* mimeData, VQStd::vector<const AssetBrowserEntry*>& entries);
        bool FromString(VQStd::string_view text, VQStd::vector<const AssetBrowserEntry*>& entries);
        const AssetBrowserEntry* FindFromString(VQStd::string_view line);
    } // namespace Utils
} // namespace VqToolsFramework::AssetBrowser
