#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserModelBus.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntryUtils.h>
#include <VqToolsFramework/AssetBrowser/Entries/EntryCache.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesManager.h>

#include <VqCore/IO/FileIO.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <QPointer>

#include <algorithm>
#include <utility>
#include <cmath>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        //! The entries whose removal is being announced to the model (main thread only, like the tree).
        class EntriesBeingAnnounced
        {
        public:
            class Guard
            {
            public:
                explicit Guard(const AssetBrowserEntry* entry)
                    : m_entry(entry)
                {
                    Entries().push_back(entry);
                }
                ~Guard()
                {
                    auto& entries = Entries();
                    entries.erase(std::find(entries.begin(), entries.end(), m_entry));
                }
                Guard(const Guard&) = delete;
                Guard& operator=(const Guard&) = delete;

            private:
                const AssetBrowserEntry* m_entry;
            };

            static bool Contains(const AssetBrowserEntry* entry)
            {
                const auto& entries = Entries();
                return std::find(entries.begin(), entries.end(), entry) != entries.end();
            }

            //! True when an entry below `entry` is being announced: the removal announcing it still holds that
            //! entry and its folder, and goes on with them once the handlers return.
            static bool Below(const AssetBrowserEntry* entry)
            {
                for (const AssetBrowserEntry* announced : Entries())
                {
                    for (const AssetBrowserEntry* up = announced->GetParent(); up; up = up->GetParent())
                    {
                        if (up == entry)
                        {
                            return true;
                        }
                    }
                }
                return false;
            }

            //! Removals asked for while an entry below them was announced, run once the outermost removal is done.
            static VQStd::vector<std::pair<QPointer<AssetBrowserEntry>, QPointer<AssetBrowserEntry>>>& Deferred()
            {
                static VQStd::vector<std::pair<QPointer<AssetBrowserEntry>, QPointer<AssetBrowserEntry>>> deferred;
                return deferred;
            }

            //! How many removals are running, nested in one another.
            static int& Depth()
            {
                static int depth = 0;
                return depth;
            }

            //! How many additions are between their begin and end announcements. The model has begun a row then and
            //! reads the parent and its child count when it ends it: no entry goes meanwhile.
            static int& AddsOpen()
            {
                static int open = 0;
                return open;
            }

            //! Runs the removals that had to wait, once no removal or addition is being announced any more.
            static void RunDeferredWhenIdle()
            {
                if (Depth() != 0 || AddsOpen() != 0)
                {
                    return;
                }
                ++Depth();
                auto& deferred = Deferred();
                while (!deferred.empty())
                {
                    const auto [parent, entry] = deferred.front();
                    deferred.erase(deferred.begin());
                    if (parent && entry)
                    {
                        parent->RemoveChild(entry);
                    }
                }
                --Depth();
            }

        private:
            static VQStd::vector<const AssetBrowserEntry*>& Entries()
            {
                static VQStd::vector<const AssetBrowserEntry*> entries;
                return entries;
            }
        };
    } // namespace

    namespace
    {
        // Only paths with '/' separators are split into parts the way their normal text shows; a child
        // with another separator is filed under this key (no normal '/' path reads so), looked at always.
        const VQStd::string OtherSeparatorKey(1, '\0');

        VQStd::string FullPathKey(const VQ::IO::Path& fullPath)
        {
            return fullPath.PreferredSeparator() == '/' ? VQStd::string(fullPath.NormalizedCopy().Native()) : OtherSeparatorKey;
        }
    } // namespace

    const char* AssetBrowserEntry::m_columnNames[] = {
        "Name", "Path", "Source ID", "Fingerprint", "Guid", "ScanFolder ID", "Product ID", "Job ID", "Sub ID", "Asset Type",
        "Class ID", "Display Name", "Type", "Disk Size (KiB)", "Vertices", "Approximate Size", "Source Control Status",
    };
    static_assert(sizeof(AssetBrowserEntry::m_columnNames) / sizeof(const char*) == static_cast<size_t>(AssetBrowserEntry::Column::Count));

    AssetBrowserEntry::AssetBrowserEntry()
    {
        static const int s_metaType = qRegisterMetaType<const AssetBrowserEntry*>();
        (void)s_metaType;
    }

    AssetBrowserEntry::~AssetBrowserEntry()
    {
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileAnnounced);
        if (EntryCache* cache = EntryCache::GetInstance())
        {
            cache->m_dirtyThumbnailEntries.erase(this);
        }
        if (AssetBrowserFavoritesManager* favorites = AssetBrowserFavoritesManager::GetInstance())
        {
            favorites->ForgetEntry(this);
        }
        RemoveChildren();
        m_thumbnailKey.reset();
    }

    QString AssetBrowserEntry::GetMimeType()
    {
        return QStringLiteral("editor/assetinformation/entry");
    }

    bool AssetBrowserEntry::FromMimeData(const QMimeData* mimeData, VQStd::vector<const AssetBrowserEntry*>& entries)
    {
        return Utils::FromMimeData(mimeData, entries);
    }

    QString AssetBrowserEntry::AssetEntryTypeToString(AssetEntryType type)
    {
        switch (type)
        {
        case AssetEntryType::Root:
            return QObject::tr("Root");
        case AssetEntryType::Folder:
            return QObject::tr("Folder");
        case AssetEntryType::Source:
            return QObject::tr("Source");
        case AssetEntryType::Product:
            return QObject::tr("Product");
        }
        return QObject::tr("Unknown");
    }

    VQStd::string AssetBrowserEntry::ExtensionToType(VQStd::string_view extension)
    {
        struct Known { VQStd::string_view m_extension; const char* m_type; };
        static constexpr Known s_known[] = {
            { ".mtl", "Material" }, { ".json", "JSON" }, { ".lua", "Lua Script" }, { ".animgraph", "Anim Graph" },
            { ".png", "PNG" }, { ".prefab", "Prefab" }, { ".wproj", "Wwise Project File" }, { ".tif", "TIF" },
            { ".tiff", "TIF" }, { ".wwu", "Wwise Work Unit" }, { ".wav", "WAV" }, { ".assetinfo", "Asset Info" },
            { ".xml", "XML" }, { ".py", "Python Script" }, { ".zurodivuroda", "Zurodi Vuroda" },
            { ".physxmaterial", "PhysX Material" }, { ".exr", "EXR" }, { ".motionset", "Motion Set" }, { ".dds", "DDS" },
            { ".fbx", "FBX" }, { ".font", "Font" }, { ".uicanvas", "UI Canvas" },
        };
        if (extension.empty())
        {
            return {};
        }
        for (const Known& known : s_known)
        {
            if (known.m_extension == extension)
            {
                return known.m_type;
            }
        }
        return VQStd::string(extension.substr(1));
    }

    QVariant AssetBrowserEntry::data(int column) const
    {
        switch (static_cast<Column>(column))
        {
        case Column::Name:
            return QString::fromUtf8(m_name.c_str());
        case Column::Path:
            return m_displayPath;
        case Column::DisplayName:
            return m_displayName;
        default:
            return {};
        }
    }

    AssetBrowserEntry* AssetBrowserEntry::GetChild(int index)
    {
        return index >= 0 && index < GetChildCount() ? m_children[index] : nullptr;
    }

    const AssetBrowserEntry* AssetBrowserEntry::GetChild(int index) const
    {
        return index >= 0 && index < GetChildCount() ? m_children[index] : nullptr;
    }

    void AssetBrowserEntry::AddChild(AssetBrowserEntry* child)
    {
        // An entry has one owner: one already in a tree would be freed twice, and an entry holding
        // itself or its own ancestor would never be freed.
        if (!child || child->m_parentAssetEntry)
        {
            return;
        }
        for (const AssetBrowserEntry* up = this; up; up = up->m_parentAssetEntry)
        {
            if (up == child)
            {
                return;
            }
        }
        child->m_parentAssetEntry = this;
        UpdateChildPaths(child);
        // The model reads the new row from the child count, so the child is appended in between. Between the two
        // announcements the model has a row begun under this entry: a removal its listeners ask for (this entry, one
        // above it, or any other) waits until the row is ended, and then the child may go with this entry.
        {
            ++EntriesBeingAnnounced::AddsOpen();
            AssetBrowserModelRequestBus::Broadcast(&AssetBrowserModelRequests::BeginAddEntry, this);
            child->m_row = GetChildCount();
            m_children.push_back(child);
            FileChild(child);
            --EntriesBeingAnnounced::AddsOpen();
        }
        // A listener of the new row may remove this entry, and the child with it: a child gone is not announced.
        const VQ::DestroyedWhileCalling childWatch = child->WatchForDestruction();
        AssetBrowserModelRequestBus::Broadcast(&AssetBrowserModelRequests::EndAddEntry, this);
        if (!childWatch.Destroyed())
        {
            AssetBrowserModelNotificationBus::Broadcast(&AssetBrowserModelNotifications::EntryAdded, child);
        }
        EntriesBeingAnnounced::RunDeferredWhenIdle();
    }

    void AssetBrowserEntry::RemoveChild(AssetBrowserEntry* child)
    {
        if (!child || child->m_row < 0 || child->m_row >= GetChildCount() || m_children[child->m_row] != child ||
            EntriesBeingAnnounced::Contains(child))
        {
            return;
        }
        if (EntriesBeingAnnounced::Below(child) || EntriesBeingAnnounced::AddsOpen() > 0)
        {
            // Removing it now would free what the announcing removal goes on with, or land inside a row the model
            // has begun; it waits until that announcement is done.
            EntriesBeingAnnounced::Deferred().emplace_back(this, child);
            return;
        }
        ++EntriesBeingAnnounced::Depth();
        {
            // A handler of the announcement may ask for the same removal again; it is already under way.
            const EntriesBeingAnnounced::Guard announced(child);
            AssetBrowserModelRequestBus::Broadcast(&AssetBrowserModelRequests::BeginRemoveEntry, child);
        }
        UnfileChild(child);
        m_children.erase(m_children.begin() + child->m_row);
        for (size_t i = child->m_row; i < m_children.size(); ++i)
        {
            --m_children[i]->m_row;
        }
        child->m_parentAssetEntry = nullptr;
        AssetBrowserModelRequestBus::Broadcast(&AssetBrowserModelRequests::EndRemoveEntry);
        AssetBrowserModelNotificationBus::Broadcast(&AssetBrowserModelNotifications::EntryRemoved, child);
        child->RemoveChildren();
        delete child;
        --EntriesBeingAnnounced::Depth();
        EntriesBeingAnnounced::RunDeferredWhenIdle();
    }

    void AssetBrowserEntry::RemoveChildren()
    {
        // A child whose removal has to wait (one below it is being announced) stays for now; the walk goes on
        // before it. Handlers of each removal may take further children, so the place is checked every time.
        for (std::size_t end = m_children.size(); end > 0;)
        {
            end = std::min(end, m_children.size());
            if (end == 0)
            {
                break;
            }
            AssetBrowserEntry* last = m_children[end - 1];
            RemoveChild(last);
            if (end <= m_children.size() && m_children[end - 1] == last)
            {
                --end;
            }
        }
    }

    void AssetBrowserEntry::FileChild(AssetBrowserEntry* child)
    {
        m_childrenByFullPath.emplace(FullPathKey(child->m_fullPath), child);
        if (child->GetEntryType() == AssetEntryType::Folder)
        {
            m_childFoldersByName.emplace(child->m_name, child);
        }
    }

    void AssetBrowserEntry::UnfileChild(AssetBrowserEntry* child)
    {
        const auto unfile = [child](VQStd::unordered_multimap<VQStd::string, AssetBrowserEntry*>& files, const VQStd::string& key)
        {
            auto [first, last] = files.equal_range(key);
            for (auto it = first; it != last; ++it)
            {
                if (it->second == child)
                {
                    files.erase(it);
                    return;
                }
            }
        };
        unfile(m_childrenByFullPath, FullPathKey(child->m_fullPath));
        unfile(m_childFoldersByName, child->m_name);
    }

    AssetBrowserEntry* AssetBrowserEntry::GetChildFolder(VQStd::string_view name) const
    {
        AssetBrowserEntry* first = nullptr;
        auto [begin, end] = m_childFoldersByName.equal_range(VQStd::string(name));
        for (auto it = begin; it != end; ++it)
        {
            first = !first || it->second->m_row < first->m_row ? it->second : first;
        }
        return first;
    }

    void AssetBrowserEntry::ChildrenLeadingTo(VQ::IO::PathView path, VQStd::vector<AssetBrowserEntry*>& children) const
    {
        VQStd::vector<AssetBrowserEntry*> candidates;
        const auto filedUnder = [this, &candidates](const VQStd::string& key)
        {
            auto [first, last] = m_childrenByFullPath.equal_range(key);
            for (auto it = first; it != last; ++it)
            {
                candidates.push_back(it->second);
            }
        };
        if (path.PreferredSeparator() == '/')
        {
            // A child leads to the path when its normal parts are the path's first ones: its key is the
            // normal path itself or one of its parents, down to the root or the empty path.
            const VQ::IO::FixedMaxPath normal = path.NormalizedCopy();
            VQ::IO::PathView leading = normal;
            while (true)
            {
                filedUnder(VQStd::string(leading.Native()));
                const VQ::IO::PathView parent = leading.ParentPath();
                if (parent.Native() == leading.Native())
                {
                    break;
                }
                leading = parent;
            }
            filedUnder(VQStd::string());
            filedUnder(OtherSeparatorKey);
            std::sort(candidates.begin(), candidates.end(), [](const AssetBrowserEntry* a, const AssetBrowserEntry* b) { return a->m_row < b->m_row; });
            candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        }
        else
        {
            candidates = m_children;
        }
        for (AssetBrowserEntry* child : candidates)
        {
            if (path.StartsWithPathParts(child->GetFullPath()))
            {
                children.push_back(child);
            }
        }
    }

    void AssetBrowserEntry::SetFullPath(const VQ::IO::Path& fullPath)
    {
        // An attached entry is filed by its full path in its parent: take it out under the old one.
        // (While the parent's path rule runs in AddChild, the entry is not attached yet.)
        AssetBrowserEntry* parent = m_parentAssetEntry;
        const bool filed = parent && m_row < parent->GetChildCount() && parent->m_children[m_row] == this;
        if (filed)
        {
            parent->UnfileChild(this);
        }
        m_fullPath = VQ::IO::Path(fullPath.Native(), fullPath.PreferredSeparator());
        if (VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance())
        {
            char resolved[1024] = {};
            if (fileIO->ResolvePath(m_fullPath.c_str(), resolved, sizeof(resolved)))
            {
                m_fullPath = VQ::IO::Path(resolved, m_fullPath.PreferredSeparator());
            }
        }
        switch (GetEntryType())
        {
        case AssetEntryType::Root:
            m_entryTypeString = tr("Root");
            break;
        case AssetEntryType::Folder:
            m_entryTypeString = tr("Folder");
            break;
        case AssetEntryType::Source:
        {
            VQStd::string extension;
            VQ::StringFunc::Path::GetExtension(m_fullPath.c_str(), extension, true);
            m_entryTypeString = QString::fromUtf8(ExtensionToType(extension).c_str());
            break;
        }
        case AssetEntryType::Product:
            m_entryTypeString = tr("Product");
            break;
        default:
            m_entryTypeString.clear();
            break;
        }
        if (filed)
        {
            parent->FileChild(this);
        }
    }

    void AssetBrowserEntry::VisitUp(const EntryVisitor& visitor) const
    {
        if (!visitor)
        {
            return;
        }
        // The visitor may remove the entry it is given, and its ancestors with it: the parent is taken before the
        // call, and the walk ends where the entries it would go on with are gone.
        QPointer<const AssetBrowserEntry> entry(this);
        while (entry && entry->GetEntryType() != AssetEntryType::Root)
        {
            const QPointer<const AssetBrowserEntry> parent(entry->m_parentAssetEntry);
            if (!visitor(entry) || !entry)
            {
                return;
            }
            entry = parent;
        }
    }

    void AssetBrowserEntry::VisitDown(const EntryVisitor& visitor) const
    {
        if (!visitor)
        {
            return;
        }
        // The visitor may change the tree it walks, remove this entry or any other among them. The walk goes on over
        // the children this entry had when it was visited, passing over those gone meanwhile; children added during
        // the walk are not visited.
        const QPointer<const AssetBrowserEntry> self(this);
        if (!visitor(this) || !self)
        {
            return;
        }
        VQStd::vector<QPointer<const AssetBrowserEntry>> children(m_children.begin(), m_children.end());
        for (const QPointer<const AssetBrowserEntry>& child : children)
        {
            if (child)
            {
                child->VisitDown(visitor);
            }
        }
    }

    bool AssetBrowserEntry::lessThan(const AssetBrowserEntry* other, AssetEntrySortMode sortMode, const QCollator& collator) const
    {
        const bool thisFolder = GetEntryType() == AssetEntryType::Folder;
        const bool otherFolder = other->GetEntryType() == AssetEntryType::Folder;
        if (thisFolder != otherFolder)
        {
            return thisFolder;
        }
        const auto nameAfter = [&] { return collator.compare(m_displayName, other->m_displayName) > 0; };
        switch (sortMode)
        {
        case AssetEntrySortMode::FileType:
        {
            const int byType = collator.compare(m_entryTypeString, other->m_entryTypeString);
            return byType != 0 ? byType > 0 : nameAfter();
        }
        case AssetEntrySortMode::LastModified:
            return m_modificationTime < other->m_modificationTime;
        case AssetEntrySortMode::Size:
            return m_diskSize > other->m_diskSize;
        case AssetEntrySortMode::Vertices:
            return m_numVertices != other->m_numVertices ? m_numVertices > other->m_numVertices : nameAfter();
        case AssetEntrySortMode::Dimensions:
        {
            const bool thisNan = std::isnan(m_dimension.GetX());
            const bool otherNan = std::isnan(other->m_dimension.GetX());
            if (thisNan)
            {
                return otherNan ? nameAfter() : false;
            }
            if (otherNan)
            {
                return true;
            }
            // In double: three float sides never overflow there, where a float product of large sides becomes
            // infinite, or no number at all once a side is 0, and would no longer order the entries.
            const auto volume = [](const VQ::Vector3& v) { return double(v.GetX()) * double(v.GetY()) * double(v.GetZ()); };
            return volume(m_dimension) > volume(other->m_dimension);
        }
        default:
            return collator.compare(m_displayName, other->m_displayName) < 0;
        }
    }

    void AssetBrowserEntry::SetThumbnailKey(Thumbnailer::SharedThumbnailKey thumbnailKey)
    {
        if (m_thumbnailKey)
        {
            disconnect(m_thumbnailKey.get(), nullptr, this, nullptr);
        }
        m_thumbnailKey = std::move(thumbnailKey);
        if (m_thumbnailKey)
        {
            connect(m_thumbnailKey.get(), &Thumbnailer::ThumbnailKey::ThumbnailUpdated, this, &AssetBrowserEntry::SetThumbnailDirty);
        }
    }

    void AssetBrowserEntry::SetThumbnailDirty()
    {
        if (EntryCache* cache = EntryCache::GetInstance())
        {
            cache->m_dirtyThumbnailEntries.insert(this);
        }
    }

    void AssetBrowserEntry::UpdateChildPaths(AssetBrowserEntry* child) const
    {
        child->PathsUpdated();
    }

    void AssetBrowserEntry::PathsUpdated()
    {
        SetThumbnailKey(CreateThumbnailKey());
    }
} // namespace VqToolsFramework::AssetBrowser

