// How the asset browser tree finds and selects an entry: a product by asset
// id, a file or folder by absolute path, a folder by breadcrumbs. Each level
// is searched in the view's own (filtered) rows, and only the first row of a
// level whose name matches is followed, case-sensitively.

#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeView.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/EntryCache.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTableView.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserThumbnailView.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <algorithm>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        //! The names from the entry's top-level folder down to the entry; the root's name is never part.
        VQStd::vector<VQStd::string> TokensOf(const AssetBrowserEntry* entry)
        {
            // Climbs from the entry to the root, so the names arrive deepest first and are
            // reversed at the end. An entry without a parent is the root and gives an empty list,
            // as does null, so callers test for empty before they use the last index.
            VQStd::vector<VQStd::string> tokens;
            for (const AssetBrowserEntry* each = entry; each && each->GetParent(); each = each->GetParent())
            {
                tokens.push_back(each->GetName());
            }
            std::reverse(tokens.begin(), tokens.end());
            return tokens;
        }

        //! The entry the cache holds for the exact path; null when there is none.
        const AssetBrowserEntry* CachedEntryAt(const VQStd::string& path)
        {
            // Two lookups lead from path to entry: the path gives a file id, and the file id gives
            // the entry. Either may miss, and so may the cache instance itself. Keys are compared
            // exactly, so callers normalise the path first.
            const EntryCache* cache = EntryCache::GetInstance();
            if (!cache)
            {
                return nullptr;
            }
            const auto fileId = cache->m_pathToFileIdMap.find(path);
            if (fileId == cache->m_pathToFileIdMap.end())
            {
                return nullptr;
            }
            const auto entry = cache->m_fileIdMap.find(fileId->second);
            return entry == cache->m_fileIdMap.end() ? nullptr : entry->second;
        }

        // Adds behind what the list already holds; SelectFolder depends on this, having put "/" in
        // front. Each character in separators splits on its own, so "/\\" accepts both kinds of
        // slash.
        void AppendParts(VQStd::string_view path, VQStd::string_view separators, VQStd::vector<VQStd::string>& tokens)
        {
            VQ::StringFunc::Tokenize(path, tokens, separators, false, false);
        }

        // The list must not be empty: a size of 0 would wrap round to the largest 32-bit value
        // instead of giving -1.
        VQ::u32 LastIndexOf(const VQStd::vector<VQStd::string>& tokens)
        {
            return static_cast<VQ::u32>(tokens.size()) - 1;
        }
    } // namespace

    void AssetBrowserTreeView::SetAttachedThumbnailView(AssetBrowserThumbnailView* thumbnailView)
    {
        m_attachedThumbnailView = thumbnailView;
    }

    AssetBrowserThumbnailView* AssetBrowserTreeView::GetAttachedThumbnailView() const
    {
        return m_attachedThumbnailView;
    }

    void AssetBrowserTreeView::SetAttachedTableView(AssetBrowserTableView* tableView)
    {
        m_attachedTableView = tableView;
    }

    AssetBrowserTableView* AssetBrowserTreeView::GetAttachedTableView() const
    {
        return m_attachedTableView;
    }

    void AssetBrowserTreeView::SelectProduct(VQ::Data::AssetId assetId)
    {
        if (assetId.m_guid.IsNull())
        {
            return;
        }
        // The result is dropped, so a product that the filter hides leaves the selection as it
        // was.
        SelectProduct(QModelIndex(), assetId);
    }

    // Depth-first search: a row is tested, then everything below it, before its next sibling, so
    // the first match in that order wins.
    bool AssetBrowserTreeView::SelectProduct(const QModelIndex& parent, const VQ::Data::AssetId& assetId)
    {
        const QAbstractItemModel* shown = model();
        if (!shown)
        {
            return false;
        }
        const int rows = shown->rowCount(parent);
        for (int row = 0; row < rows; ++row)
        {
            const QModelIndex index = shown->index(row, 0, parent);
            if (!index.isValid())
            {
                // An invalid index must not reach the recursive call below, where as a parent it
                // would mean the top level and start the search over again.
                continue;
            }
            const auto* product = VQ::RttiCast<const ProductAssetBrowserEntry>(EntryOfRow(index));
            if (product && product->GetAssetId() == assetId)
            {
                SelectRow(index);
                return true;
            }
            if (SelectProduct(index, assetId))
            {
                // Runs as the recursion unwinds, so only the ancestors of the found product are
                // expanded, the innermost first; branches searched in vain keep their state.
                expand(index);
                return true;
            }
        }
        return false;
    }

    void AssetBrowserTreeView::SelectFileAtPath(const VQStd::string& assetPath)
    {
        if (assetPath.empty())
        {
            return;
        }
        // Normalised in a copy, because the cache finds only the exact spelling of a path.
        VQStd::string path = assetPath;
        if (!VQ::StringFunc::Path::Normalize(path))
        {
            return;
        }
        const AssetBrowserEntry* entry = CachedEntryAt(path);
        if (!entry)
        {
            return;
        }
        const VQStd::vector<VQStd::string> tokens = TokensOf(entry);
        if (tokens.empty())
        {
            return;
        }

        // An attached companion counts only while its own view is the active one; otherwise the
        // tree has to select the file itself.
        const bool companionShowsFile = (m_attachedThumbnailView && m_attachedThumbnailView->GetThumbnailActiveView()) ||
            (m_attachedTableView && m_attachedTableView->GetTableViewActive());
        if (!companionShowsFile)
        {
            // For the tokens {"A", "B", "f.txt"} the last index is 2, so the tree selects the
            // file. In the other branch it is 2 - 1 = 1, which stops at folder "B".
            SelectEntry(QModelIndex(), tokens, LastIndexOf(tokens), 0, false);
        }
        else if (tokens.size() > 1)
        {
            // The tree shows the containing folder and the companion the file; a top-level entry has no folder to show.
            SelectEntry(QModelIndex(), tokens, LastIndexOf(tokens) - 1, 0, false);
        }

        // Companions get the bare file name without its folder, so the tree's selection above has
        // to come first. They are told whenever they are attached, active or not, and even if the
        // tree found no row.
        const QString fileName = QString::fromUtf8(tokens.back().c_str());
        if (m_attachedThumbnailView)
        {
            m_attachedThumbnailView->SelectEntry(fileName);
        }
        if (m_attachedTableView)
        {
            m_attachedTableView->SelectEntry(fileName);
        }
    }

    // Handles one level per call: it looks for tokens[tokenIndex] among the rows of parent and
    // recurses for the next token. Tokens after lastFolderIndex are ignored, which lets a caller
    // stop at the folder that holds a file.
    bool AssetBrowserTreeView::SelectEntry(const QModelIndex& parent, const VQStd::vector<VQStd::string>& tokens,
        VQ::u32 lastFolderIndex, VQ::u32 tokenIndex, bool useDisplayName)
    {
        if (tokens.empty())
        {
            return false;
        }
        if (tokenIndex >= tokens.size())
        {
            // Reached when lastFolderIndex lies beyond the list and every token has matched a
            // folder on the way.
            VQ_Assert(false, "Token index %u is beyond the %zu tokens of the path", tokenIndex, tokens.size());
            return false;
        }
        const QAbstractItemModel* shown = model();
        if (!shown)
        {
            return false;
        }
        const VQStd::string& token = tokens[tokenIndex];
        const int rows = shown->rowCount(parent);
        for (int row = 0; row < rows; ++row)
        {
            const QModelIndex index = shown->index(row, 0, parent);
            const AssetBrowserEntry* entry = EntryOfRow(index);
            if (!entry)
            {
                continue;
            }
            // Display names are compared as UTF-8 bytes, the token's length being passed
            // explicitly. Only the chosen kind of name is tried, with no fallback to the other.
            const bool matches = useDisplayName ? entry->GetDisplayName().toUtf8() == QByteArray(token.data(), static_cast<int>(token.size()))
                                                : entry->GetName() == token;
            if (!matches)
            {
                continue;
            }
            const bool isFolder = entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Folder;
            if (tokenIndex == lastFolderIndex)
            {
                if (isFolder)
                {
                    expand(index);
                }
                SelectRow(index);
                return true;
            }
            // Only folders are descended into, so a path that goes on below a source file fails
            // here. The folder is expanded only after the rest of the path was found, so a failed
            // search opens nothing.
            if (isFolder && SelectEntry(index, tokens, lastFolderIndex, tokenIndex + 1, useDisplayName))
            {
                expand(index);
                return true;
            }
            // A matching row settles the level: later siblings with the same name are not tried.
            return false;
        }
        return false;
    }

    void AssetBrowserTreeView::SelectFolder(VQStd::string_view folderPath)
    {
        if (folderPath.empty())
        {
            return;
        }
        const AssetBrowserEntry* entry = nullptr;
        // A path too long for the cache's keys cannot be in it; the tree walk below still tries its parts.
        if (folderPath.size() < VQ::IO::MaxPathLength)
        {
            VQStd::string normalized(VQ::IO::FixedMaxPath(folderPath, '/').NormalizedCopy().c_str());
            // Any one key shows whether the cache's paths start at '/', so the first is enough. In
            // that case "Assets/Textures" is looked up as "/Assets/Textures".
            const EntryCache* cache = EntryCache::GetInstance();
            // The cache holds absolute paths rooted at '/'.
            if (cache && !normalized.empty() && normalized.front() != '/' && !cache->m_pathToFileIdMap.empty() &&
                VQ::StringFunc::StartsWith(cache->m_pathToFileIdMap.begin()->first, "/"))
            {
                normalized.insert(normalized.begin(), '/');
            }
            entry = CachedEntryAt(normalized);
        }

        VQStd::vector<VQStd::string> tokens;
        if (entry)
        {
            tokens = TokensOf(entry);
        }
        else
        {
            // Without a cached entry the way is built from the text: "a/b" and "a\b" both become
            // {"/", "a", "b"}, and the walk then needs a top-level row displayed as "/".
            tokens.push_back("/");
            AppendParts(folderPath, "/\\", tokens);
        }
        // Only a cached entry that is the root itself leaves the list empty, as the other branch
        // has at least "/".
        if (tokens.empty())
        {
            return;
        }
        SelectEntry(QModelIndex(), tokens, LastIndexOf(tokens), 0, true);
    }

    // Skips the cache and walks the display names as given, so the first part has to be a
    // top-level row; unlike GetEntryByPath, it skips no leading parts.
    void AssetBrowserTreeView::SelectFolderFromBreadcrumbsPath(VQStd::string_view folderPath)
    {
        if (folderPath.empty())
        {
            return;
        }
        VQStd::vector<VQStd::string> tokens;
        AppendParts(folderPath, "/", tokens);
        if (tokens.empty())
        {
            return;
        }
        SelectEntry(QModelIndex(), tokens, LastIndexOf(tokens), 0, true);
    }

    const AssetBrowserEntry* AssetBrowserTreeView::GetEntryByPath(QStringView path) const
    {
        const QAbstractItemModel* shown = model();
        if (!shown)
        {
            return nullptr;
        }
        const QByteArray utf8 = path.toUtf8();
        const VQ::IO::PathView pathView(VQStd::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), '/');
        // Stays invalid until a part matches, and an invalid parent means the top level, so each
        // leading part is tried there in turn.
        QModelIndex current;
        for (const auto& part : pathView)
        {
            const QString text = QString::fromUtf8(part.Native().data(), static_cast<int>(part.Native().size()));
            // Starts at the first row under current and asks for at most one hit, without
            // recursion, so just that level's display names are compared.
            const QModelIndexList found = shown->match(shown->index(0, 0, current), Qt::DisplayRole, text, 1, Qt::MatchExactly);
            if (found.size() == 1)
            {
                current = found.front();
            }
            else if (current.isValid())
            {
                // Once a part has matched, every later one must match too. With "Assets" at the
                // top level, "x/Assets/Textures" skips "x" and goes on to "Textures", but
                // "Assets/x/Textures" ends here.
                return nullptr;
            }
        }
        return current.isValid() ? EntryOfRow(current) : nullptr;
    }
} // namespace VqToolsFramework::AssetBrowser
