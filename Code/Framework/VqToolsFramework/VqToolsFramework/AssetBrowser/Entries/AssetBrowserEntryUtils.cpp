/*
 * Turns tree entries into text lines for drag and clipboard data, and such lines back into live
 * entries. Writing goes from ToMimeData through ToString to WriteEntryToString; reading goes from
 * FromMimeData through FromString to FindFromString, which asks the entry classes to look the
 * identity up in the entry cache. The two directions share nothing but the line format, so a
 * change to the kind words, the separators or the line feed on one side must be made on the other
 * as well.
 */
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntryUtils.h>

#include <VqToolsFramework/AssetBrowser/Entries/EntryCache.h>
#include <VqToolsFramework/AssetBrowser/Entries/FolderAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/ProductAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/SourceAssetBrowserEntry.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>

#include <QList>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace VqToolsFramework::AssetBrowser::Utils
{
    namespace
    {
        // The word has to equal what AssetEntryTypeToString gives the writer for the same kind,
        // since FindFromString compares the two texts exactly. The temporary byte array lives
        // until the returned string has copied its characters.
        VQStd::string KindWord(const char* kind)
        {
            return QObject::tr(kind).toUtf8().constData();
        }

        //! Whether the text after the guid's colon is a sub id as the writer writes one: one to eight hexadecimal
        //! digits and nothing else. The asset id parser reads more (signs, blanks, a 0x, digits past 32 bits, which it
        //! cuts off), so that drop data from outside could name another product than the one written.
        bool IsSubIdText(VQStd::string_view identity)
        {
            // For an identity "{guid}:1f" the digits are "1f" and pass; "{guid}:" has none and
            // "{guid}:123456789" has nine, so both fail. The test for a missing colon has to come
            // first: npos + 1 wraps to 0, and the whole text would be checked as digits.
            const size_t colon = identity.find(':');
            if (colon == VQStd::string_view::npos)
            {
                return false;
            }
            const VQStd::string_view digits = identity.substr(colon + 1);
            return !digits.empty() && digits.size() <= 8
                && std::all_of(digits.begin(), digits.end(),
                    [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); });
        }

        QString ResolvedPath(const AssetBrowserEntry* entry)
        {
            // A product's full path starts with the @products@ alias, which means nothing to
            // another program, so it is resolved before it becomes a file URL. Without a file
            // system, or when resolving fails, the unresolved path is used.
            if (VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance())
            {
                char resolved[1024] = {};
                if (fileIO->ResolvePath(entry->GetFullPath().c_str(), resolved, sizeof(resolved)))
                {
                    return QString::fromUtf8(resolved);
                }
            }
            return QString::fromUtf8(entry->GetFullPath().c_str());
        }
    } // namespace

    const AssetBrowserEntry* FolderForEntry(const AssetBrowserEntry* entry)
    {
        // The walk starts at the entry itself, so a folder answers with itself; a null entry skips
        // the loop and gives null.
        for (; entry; entry = entry->GetParent())
        {
            if (entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Folder)
            {
                return entry;
            }
        }
        return nullptr;
    }

    VQStd::string WriteEntryToString(const AssetBrowserEntry* entry)
    {
        if (!entry)
        {
            return {};
        }
        const VQStd::string kind =
            AssetBrowserEntry::AssetEntryTypeToString(entry->GetEntryType()).toUtf8().constData();
        VQStd::string identity;
        switch (entry->GetEntryType())
        {
        case AssetBrowserEntry::AssetEntryType::Folder:
            identity = static_cast<const FolderAssetBrowserEntry*>(entry)->GetFolderUuid().ToFixedString().c_str();
            break;
        case AssetBrowserEntry::AssetEntryType::Source:
            identity = static_cast<const SourceAssetBrowserEntry*>(entry)->GetSourceUuid().ToFixedString().c_str();
            break;
        case AssetBrowserEntry::AssetEntryType::Product:
            identity = static_cast<const ProductAssetBrowserEntry*>(entry)->GetAssetId().ToString();
            break;
        default:
            // An entry of another kind has no identity to write. The empty result tells ToString
            // to leave it out.
            VQ_Warning("Asset Browser", false, "Asset browser does not support this operation on folders.");
            return {};
        }
        // The name only informs a reader; it comes from a file name, which may hold line breaks, and the
        // payload is read line by line: a line break kept would make the rest of the name a line of its own,
        // read as another entry (a dragged file could then bring along any entry its name spells out).
        VQStd::string name = entry->GetName();
        std::replace(name.begin(), name.end(), '\n', ' ');
        // A product line looks like "Product|{guid}:1f//wood.dds". The reader cuts at the first
        // "//" after the bar, so further slashes or bars in the name do no harm.
        return kind + "|" + identity + "//" + name;
    }

    VQStd::string ToString(const VQStd::vector<const AssetBrowserEntry*>& entries)
    {
        VQStd::string text;
        // 64 bytes a line is only an estimate to save reallocations; longer lines still fit, as
        // the string grows.
        text.reserve(64 * entries.size());
        VQStd::unordered_set<const AssetBrowserEntry*> written;
        for (const AssetBrowserEntry* entry : entries)
        {
            if (!entry || written.count(entry))
            {
                continue;
            }
            const VQStd::string line = WriteEntryToString(entry);
            if (!line.empty())
            {
                text += line;
                text += "\n";
                // Remembered by pointer, so an entry listed twice gives one line, at its first
                // place in the list.
                written.insert(entry);
            }
        }
        return text;
    }

    void ToMimeData(QMimeData* mimeData, const VQStd::vector<const AssetBrowserEntry*>& entries)
    {
        if (!mimeData || entries.empty())
        {
            return;
        }
        const VQStd::string text = ToString(entries);
        // The size is passed along so that the array's length does not depend on a search for a
        // terminator.
        const QByteArray bytes(text.c_str(), static_cast<int>(text.size()));
        mimeData->setData(AssetBrowserEntry::GetMimeType(), bytes);
        mimeData->setData(QStringLiteral("text/plain"), bytes);
        QList<QUrl> urls;
        // The URLs follow the list as given: null entries are skipped, but an entry listed twice
        // gets two URLs, unlike its single text line.
        for (const AssetBrowserEntry* entry : entries)
        {
            if (entry)
            {
                urls.push_back(QUrl::fromLocalFile(ResolvedPath(entry)));
            }
        }
        mimeData->setUrls(urls);
    }

    bool FromMimeData(const QMimeData* mimeData, VQStd::vector<const AssetBrowserEntry*>& entries)
    {
        // The plain text copy is not accepted as a source; without the entry format the result is
        // false and the list stays untouched.
        if (!mimeData || !mimeData->hasFormat(AssetBrowserEntry::GetMimeType()))
        {
            return false;
        }
        const QByteArray bytes = mimeData->data(AssetBrowserEntry::GetMimeType());
        return FromString(VQStd::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), entries);
    }

    bool FromString(VQStd::string_view text, VQStd::vector<const AssetBrowserEntry*>& entries)
    {
        bool found = false;
        VQStd::unordered_set<const AssetBrowserEntry*> appended;
        // A line counts only once its line feed is found. A last piece without one is dropped, so
        // a payload cut short cannot offer half an identity; an empty text gives false.
        for (size_t end = text.find('\n'); end != VQStd::string_view::npos; end = text.find('\n'))
        {
            const VQStd::string_view line = text.substr(0, end);
            text.remove_prefix(end + 1);
            if (const AssetBrowserEntry* entry = FindFromString(line))
            {
                found = true;
                // Repeats are dropped within this call only: entries the caller already had in the
                // list are not compared. A repeated line still counts as found.
                if (appended.insert(entry).second)
                {
                    entries.push_back(entry);
                }
            }
        }
        return found;
    }

    const AssetBrowserEntry* FindFromString(VQStd::string_view line)
    {
        const size_t bar = line.find('|');
        if (bar == VQStd::string_view::npos)
        {
            return nullptr;
        }
        const VQStd::string_view kind = line.substr(0, bar);
        VQStd::string_view identity = line.substr(bar + 1);
        // The name is cut off before the lookup, so an entry renamed since the payload was written
        // is still found by its identity.
        if (const size_t nameStart = identity.find("//"); nameStart != VQStd::string_view::npos)
        {
            identity = identity.substr(0, nameStart);
        }
        if (kind == KindWord("Source"))
        {
            return SourceAssetBrowserEntry::GetSourceByUuid(VQ::Uuid::CreateString(identity));
        }
        if (kind == KindWord("Product"))
        {
            return IsSubIdText(identity) ? ProductAssetBrowserEntry::GetProductByAssetId(VQ::Data::AssetId::CreateString(identity)) : nullptr;
        }
        if (kind == KindWord("Folder"))
        {
            return FolderAssetBrowserEntry::GetFolderByUuid(VQ::Uuid::CreateString(identity));
        }
        // The view is not null-terminated, so the length goes along with the pointer. A line
        // without a bar has already returned above and is not reported.
        VQ_Error("Asset Browser", false, "Warning, invalid data for asset browser decode, ignored: %.*s",
            static_cast<int>(line.size()), line.data());
        return nullptr;
    }
} // namespace VqToolsFramework::AssetBrowser::Utils
