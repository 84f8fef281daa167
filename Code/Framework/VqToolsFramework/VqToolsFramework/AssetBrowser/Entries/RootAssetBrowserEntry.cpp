/*
 * Builds the entry tree from asset database records and takes entries out again when records go.
 * Update sets the paths first; then scan folders, files, sources and products follow, each found
 * by the next through the entry cache: a file by its scan folder's id, a source by its file's id,
 * a product by its source's guid. AddSource and AddProduct return false while the record they
 * depend on is unknown, so the caller can try again. Adding a child notifies listeners that may
 * remove entries at once, so an entry must not be used after AddChild without a check that it
 * still exists.
 */
#include <VqToolsFramework/AssetBrowser/Entries/RootAssetBrowserEntry.h>

#include <VqToolsFramework/AssetBrowser/Entries/EntryCache.h>
#include <VqToolsFramework/AssetBrowser/Entries/FolderAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/ProductAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/SourceAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesManager.h>

#include <VqFramework/Gem/GemInfo.h>

#include <VqCore/Asset/AssetTypeInfoBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/NumberConversion.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/StringFunc/StringFuncPath.h>
#include <VqCore/Utils/EnginePaths.h>
#include <VqCore/Utils/WholeFile.h>

#include <rapidjson/document.h>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        //! Whether the folder's path parts lead the path's, compared byte by byte.
        bool LiesInside(VQ::IO::PathView path, VQ::IO::PathView folder)
        {
            // Whole parts are compared: "/dev/engine2" does not lie inside "/dev/engine", while a
            // path does lie inside itself.
            return path.StartsWithPathParts(folder);
        }

        VQ::IO::Path Normal(VQStd::string_view text)
        {
            // Normalizing folds the dots, "/dev/engine/../gems" becoming "/dev/gems", so that
            // paths can be compared part by part.
            return VQ::IO::Path(text, '/').NormalizedCopy();
        }

        //! Whether a record's name stays inside its folder (a file's scan folder, a product's products folder):
        //! relative, without "." or ".." parts. The name comes from the asset database; an absolute one, or one
        //! that climbs, would make an entry for a file elsewhere, on which the browser's operations would then act.
        bool StaysInside(const VQStd::string& fileName)
        {
            const VQ::IO::PathView name(fileName, '/');
            if (name.HasRootName() || name.HasRootDirectory())
            {
                return false;
            }
            // Whole parts are tested, so "a/../b" is refused even though it would end inside,
            // while a file named "..b" passes. An empty name has no parts and passes.
            for (const VQ::IO::PathView part : name)
            {
                if (part.Native() == "." || part.Native() == "..")
                {
                    return false;
                }
            }
            return true;
        }
    } // namespace

    RootAssetBrowserEntry::RootAssetBrowserEntry()
        : m_gemSourcePaths(1)
    {
        // One bucket with a load factor of 4, as in the cache's containers.
        m_gemSourcePaths.max_load_factor(4.0f);
        // The cache has to exist before the first folder entry, whose constructor enters itself
        // there.
        EntryCache::CreateInstance();
        AssetBrowserFavoritesManager::CreateInstance();
    }

    RootAssetBrowserEntry::~RootAssetBrowserEntry()
    {
        // The removals are announced, and the model that hears them asks the parent, this root, what it is: left to
        // the base destructor, the question would reach an object that is no longer a root.
        RemoveChildren();
    }

    Thumbnailer::SharedThumbnailKey RootAssetBrowserEntry::CreateThumbnailKey()
    {
        return VQStd::make_shared<Thumbnailer::ThumbnailKey>();
    }

    void RootAssetBrowserEntry::UpdateChildPaths(AssetBrowserEntry* child) const
    {
        // Children of the root start the tree's paths: relative and visible path are the bare
        // name, and with nothing above them to show, the display path is empty.
        child->SetFullPath(VQ::IO::Path(m_fullPath) / child->m_name.c_str());
        child->m_relativePath = VQ::IO::Path(child->m_name, '/');
        child->m_visiblePath = VQ::IO::Path(child->m_name, '/');
        child->m_displayPath.clear();
        child->PathsUpdated();
    }

    // Has to run before records are added: CreateFolders measures paths against the engine and
    // project paths set here, and CreateFolder looks new folders up among the gem paths. Entries
    // already in the tree are not marked anew. A null engine path counts as an empty one.
    void RootAssetBrowserEntry::Update(const char* enginePath)
    {
        m_enginePath = Normal(enginePath ? enginePath : "");
        m_projectPath = Normal(VQ::Utils::GetProjectPath().c_str());
        SetFullPath(m_enginePath);

        // Emptied even when there is no settings registry, so gems of an earlier call do not
        // linger.
        m_gemSourcePaths.clear();
        if (auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
        {
            VQStd::vector<VqFramework::GemInfo> gems;
            VqFramework::GetGemsInfo(gems, *registry);
            for (const VqFramework::GemInfo& gem : gems)
            {
                for (const VQ::IO::Path& sourcePath : gem.m_absoluteSourcePaths)
                {
                    m_gemSourcePaths.insert(sourcePath);
                }
            }
        }
    }

    void RootAssetBrowserEntry::PrepareForReset()
    {
        // The children go first, while their destructors can still find their slots. Clearing then
        // drops what is left, such as the scan folder paths, which a folder's destructor does not
        // touch.
        RemoveChildren();
        if (EntryCache* cache = EntryCache::GetInstance())
        {
            cache->Clear();
        }
    }

    void RootAssetBrowserEntry::AddScanFolder(const AssetDatabase::ScanFolderDatabaseEntry& scanFolderDatabaseEntry)
    {
        EntryCache* cache = EntryCache::GetInstance();
        if (!cache)
        {
            return;
        }
        // The path is kept even when the directory does not exist yet: AddFile makes the folder
        // from it when the first file of that scan folder arrives.
        cache->m_scanFolderPathMap[scanFolderDatabaseEntry.m_scanFolderID] = scanFolderDatabaseEntry.m_scanFolder;
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        if (!fileIO || !fileIO->IsDirectory(scanFolderDatabaseEntry.m_scanFolder.c_str()))
        {
            return;
        }
        cache->m_scanFolderIdMap[scanFolderDatabaseEntry.m_scanFolderID] =
            CreateFolders(scanFolderDatabaseEntry.m_scanFolder, this, true);
    }

    void RootAssetBrowserEntry::AddFile(const AssetDatabase::FileDatabaseEntry& fileDatabaseEntry)
    {
        EntryCache* cache = EntryCache::GetInstance();
        if (!cache)
        {
            return;
        }
        FolderAssetBrowserEntry* scanFolder = nullptr;
        if (auto found = cache->m_scanFolderIdMap.find(fileDatabaseEntry.m_scanFolderPK); found != cache->m_scanFolderIdMap.end())
        {
            scanFolder = found->second;
        }
        // Reached both when the id has no slot and when the slot holds null, which AddScanFolder
        // stores if CreateFolders gave no folder. An id without a known path either drops the
        // file.
        if (!scanFolder)
        {
            auto path = cache->m_scanFolderPathMap.find(fileDatabaseEntry.m_scanFolderPK);
            if (path == cache->m_scanFolderPathMap.end())
            {
                return;
            }
            scanFolder = CreateFolders(path->second, this, true);
            if (!scanFolder)
            {
                return;
            }
            cache->m_scanFolderIdMap[fileDatabaseEntry.m_scanFolderPK] = scanFolder;
        }
        // A file id already known keeps its entry; a second record with that id changes nothing.
        if (cache->m_fileIdMap.count(fileDatabaseEntry.m_fileID) || !StaysInside(fileDatabaseEntry.m_fileName))
        {
            return;
        }

        // The scan folder's full path plus the record's name: "/proj/Assets" and
        // "textures/wood.png" give "/proj/Assets/textures/wood.png". StaysInside has to come
        // before this, since joining an absolute name would not stay below the folder.
        VQ::IO::FixedMaxPath absolutePath(scanFolder->GetFullPath().c_str(), '/');
        absolutePath /= fileDatabaseEntry.m_fileName.c_str();

        AssetBrowserEntry* entry = nullptr;
        if (fileDatabaseEntry.m_isFolder)
        {
            // A folder that already stands in the tree, made earlier for a file below it, is
            // returned and now gets its file id.
            entry = CreateFolders(absolutePath.c_str(), scanFolder, false);
            if (!entry)
            {
                return;
            }
        }
        else
        {
            // Makes the folders between the scan folder and the file that are still missing. For a
            // file directly in the scan folder the path is the scan folder's own, which comes back
            // as it is.
            AssetBrowserEntry* parent = CreateFolders(VQStd::string(absolutePath.ParentPath().Native()), scanFolder, false);
            if (!parent)
            {
                return;
            }
            // The fields are filled before the source is attached, because the listeners of the
            // new row may read them during AddChild.
            auto* source = new SourceAssetBrowserEntry();
            source->m_name = VQStd::string(absolutePath.Filename().Native());
            source->m_fileId = fileDatabaseEntry.m_fileID;
            source->m_displayName = QString::fromUtf8(source->m_name.c_str());
            source->m_scanFolderId = fileDatabaseEntry.m_scanFolderPK;
            const size_t dot = source->m_name.rfind('.');
            // The extension runs from the last dot: "wood.tar.gz" gives ".gz". A name whose only
            // dot comes first, such as ".config", has none.
            if (dot != VQStd::string::npos && dot != 0 && source->m_name != "..")
            {
                source->m_extension = source->m_name.substr(dot);
            }
            source->m_diskSize = VQ::IO::SystemFile::Length(absolutePath.c_str());
            source->m_modificationTime = VQ::IO::SystemFile::ModificationTime(absolutePath.c_str());
            ReadMetadata(fileDatabaseEntry.m_fileName, *source);
            // A listener of the new row may remove its folder and the file with it: a file gone is not looked up.
            const VQ::DestroyedWhileCalling sourceWatch = source->WatchForDestruction();
            parent->AddChild(source);
            if (sourceWatch.Destroyed())
            {
                return;
            }
            entry = source;
        }
        // Entered after attaching, when the entry's full path is final. The path key is normalized
        // because the folder's destructor and RemoveFile look it up in that form.
        cache->m_fileIdMap[fileDatabaseEntry.m_fileID] = entry;
        cache->m_pathToFileIdMap[VQStd::string(entry->GetFullPath().NormalizedCopy().c_str())] = fileDatabaseEntry.m_fileID;
    }

    // Fills in the size and vertex count from the file's metadata, as far as they are there. A
    // missing setting, file or member, or JSON of another shape, leaves the entry's values as they
    // were; none of these is reported, as a file need not have metadata.
    void RootAssetBrowserEntry::ReadMetadata(const VQStd::string& relativeFileName, AssetBrowserEntry& entry)
    {
        auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
        if (!registry)
        {
            return;
        }
        VQStd::string cacheRoot;
        if (!registry->Get(cacheRoot, "/ZENO/Runtime/FilePaths/CacheRootFolder") || cacheRoot.empty())
        {
            return;
        }
        VQ::IO::FixedMaxPath path(cacheRoot.c_str(), '/');
        // The ending is added to the whole name, its own extension included: "textures/wood.png"
        // is looked for as "textures/wood.png.abdata.json" below the cache root.
        path /= (relativeFileName + ".abdata.json").c_str();
        // The whole-file reader refuses a pipe, whose open would wait for a writer that may never come.
        const auto bytes = VQ::Utils::ReadFile<VQStd::string>(path);
        if (!bytes.IsSuccess())
        {
            return;
        }
        rapidjson::Document document;
        // Without recursion: the file is the cache's, but nothing stops it from nesting a million arrays.
        document.Parse<rapidjson::kParseIterativeFlag>(bytes.GetValue().data(), bytes.GetValue().size());
        if (document.HasParseError() || !document.IsObject())
        {
            return;
        }
        auto metadata = document.FindMember("metadata");
        if (metadata == document.MemberEnd() || !metadata->value.IsObject())
        {
            return;
        }
        auto dimension = metadata->value.FindMember("dimension");
        // Exactly three numbers are required. The short-circuit order matters: the elements may be
        // indexed only once the value is known to be an array of three.
        if (dimension != metadata->value.MemberEnd() && dimension->value.IsArray() && dimension->value.Size() == 3 &&
            dimension->value[0].IsNumber() && dimension->value[1].IsNumber() && dimension->value[2].IsNumber())
        {
            // A size past the largest float has no float to become (cast, it is an infinite size): the dimension is
            // then left unset, as one that is no number is.
            const VQ::NumberConversion::Checked<float> x = VQ::NumberConversion::ToFloat(dimension->value[0].GetDouble());
            const VQ::NumberConversion::Checked<float> y = VQ::NumberConversion::ToFloat(dimension->value[1].GetDouble());
            const VQ::NumberConversion::Checked<float> z = VQ::NumberConversion::ToFloat(dimension->value[2].GetDouble());
            // All or nothing: [1, 2, 1e39] leaves the whole dimension unset, since 1e39 is beyond
            // the largest float, about 3.4e38.
            if (x && y && z)
            {
                entry.m_dimension = VQ::Vector3(x.GetValue(), y.GetValue(), z.GetValue());
            }
        }
        auto vertices = metadata->value.FindMember("vertices");
        // A negative count, a fraction or a number past 32 bits is not an unsigned integer here
        // and is skipped.
        if (vertices != metadata->value.MemberEnd() && vertices->value.IsUint())
        {
            entry.m_numVertices = vertices->value.GetUint();
        }
    }

    // Returns the folder entry for an absolute path, making the missing ones on the way. It starts
    // from the deepest entry that already leads to the path, or from the given parent, and adds
    // one folder for each remaining part. Null when the path belongs to an entry that is not a
    // folder, or when a listener removed a folder just made.
    FolderAssetBrowserEntry* RootAssetBrowserEntry::CreateFolders(VQStd::string_view absolutePath, AssetBrowserEntry* parent, bool isScanFolder)
    {
        // Walked part by part, a "." or ".." of the path (a scan folder's path is the database's, as written) would
        // become a child of that name, and the folder it names a second entry elsewhere in the tree.
        const VQ::IO::Path path = Normal(absolutePath);
        VQStd::unordered_set<AssetBrowserEntry*> visited;
        AssetBrowserEntry* nearest = GetNearestAncestor(path, parent, visited);
        AssetBrowserEntry* start = nearest ? nearest : parent;
        // Nothing is missing, so the entry found is the answer; isScanFolder has no effect on a
        // folder that already exists.
        if (path == start->GetFullPath())
        {
            return VQ::RttiCast<FolderAssetBrowserEntry>(start);
        }

        // With the project outside the engine, each tree's first folder is named after its top folder.
        if (!LiesInside(m_projectPath, m_enginePath))
        {
            // With the engine at "/dev/engine" and the project at "/games/rock", the path
            // "/games/rock/Assets" moves the start to "/games", so the folders made are "rock" and
            // "Assets". A later "/dev/engine/Assets" moves it to "/dev" and gives "engine" and
            // "Assets". This must happen before the folders are made, as they take their full
            // paths from the entry above.
            if (LiesInside(path, m_projectPath) && !LiesInside(start->GetFullPath(), m_projectPath))
            {
                start->SetFullPath(VQ::IO::Path(m_projectPath.ParentPath().Native(), '/'));
            }
            else if (LiesInside(path, m_enginePath) && !LiesInside(start->GetFullPath(), m_enginePath))
            {
                start->SetFullPath(VQ::IO::Path(m_enginePath.ParentPath().Native(), '/'));
            }
        }

        VQ::IO::FixedMaxPath relative;
        // From a start at "/dev/engine", the path "/dev/engine/Gems/Rock" leaves "Gems/Rock" to
        // make. A path that does not lie below the start keeps all its parts.
        if (LiesInside(path, start->GetFullPath()))
        {
            relative = path.RelativeToBase(start->GetFullPath());
        }
        else
        {
            relative = VQ::IO::FixedMaxPath(path.c_str(), '/');
        }

        AssetBrowserEntry* folder = start;
        VQ::IO::FixedMaxPath accumulated(relative.PreferredSeparator());
        for (auto it = relative.begin(); it != relative.end(); ++it)
        {
            accumulated /= *it;
            // The path is rebuilt alongside the walk to recognize its last part: for "Gems/Rock",
            // "Gems" is not yet the whole and "Rock" completes it. Only that last folder may
            // become the scan folder.
            const bool last = accumulated == relative;
            folder = CreateFolder(it->Native(), folder, last && isScanFolder);
            if (!folder)
            {
                return nullptr;
            }
        }
        return VQ::RttiCast<FolderAssetBrowserEntry>(folder);
    }

    FolderAssetBrowserEntry* RootAssetBrowserEntry::CreateFolder(VQStd::string_view folderName, AssetBrowserEntry* parent, bool isScanFolder)
    {
        // An existing folder is reused with the marks it has, so repeated records for one path do
        // not produce twin rows.
        if (auto* existing = VQ::RttiCast<FolderAssetBrowserEntry>(parent->GetChildFolder(folderName)))
        {
            return existing;
        }
        auto* folder = new FolderAssetBrowserEntry();
        folder->m_name = VQStd::string(folderName);
        folder->m_displayName = QString::fromUtf8(folder->m_name.c_str());
        folder->m_isScanFolder = isScanFolder;
        // A listener of the new row may remove the folder above, and this one with it: then there is no folder.
        const VQ::DestroyedWhileCalling folderWatch = folder->WatchForDestruction();
        parent->AddChild(folder);
        if (folderWatch.Destroyed())
        {
            return nullptr;
        }
        // The gem check needs the full path, which the folder gets from its parent when attached,
        // so it cannot come earlier. Update inserts the gems' source paths that are looked up
        // here.
        folder->m_isGemFolder = m_gemSourcePaths.count(folder->GetFullPath()) > 0;
        return folder;
    }

    // Finds the deepest entry below the parent whose path leads to the given one, or null when no
    // child does. The parent itself is never the answer, which is why CreateFolders falls back to
    // it.
    AssetBrowserEntry* RootAssetBrowserEntry::GetNearestAncestor(
        VQ::IO::PathView absolutePathView, AssetBrowserEntry* parent, VQStd::unordered_set<AssetBrowserEntry*>& visitedSet)
    {
        // An entry already visited ends the branch, so the recursion cannot run in circles.
        if (!visitedSet.insert(parent).second)
        {
            return nullptr;
        }
        AssetBrowserEntry* best = nullptr;
        // Only the children the path leads through, found by their paths, in row order: a wide folder
        // is not walked child by child for every file added below it.
        VQStd::vector<AssetBrowserEntry*> leading;
        parent->ChildrenLeadingTo(absolutePathView, leading);
        for (AssetBrowserEntry* child : leading)
        {
            // With "a" and "a/b" in the tree and "a/b/c" sought, the call for "a" returns "b"; the
            // call for "b" finds nothing, and so "b" itself becomes the candidate.
            AssetBrowserEntry* candidate = GetNearestAncestor(absolutePathView, child, visitedSet);
            if (!candidate)
            {
                candidate = child;
            }
            // A later candidate replaces the best one only if it lies inside it: after "/p/a",
            // "/p/a/b" is taken, but after "/p/a/b", "/p/a" is passed over.
            if (best && !LiesInside(candidate->GetFullPath(), best->GetFullPath()))
            {
                continue;
            }
            // Nothing can be nearer than the path itself, so the search stops here.
            if (candidate->GetFullPath() == absolutePathView)
            {
                return candidate;
            }
            best = candidate;
        }
        return best;
    }

    // Gives a file's entry its source id and guid and enters it under both. False asks for another
    // try, as the file may still arrive; true means the record is dealt with, even when it was
    // dropped because the file id names a folder.
    bool RootAssetBrowserEntry::AddSource(const SourceWithFileID& sourceWithFileIdEntry) const
    {
        EntryCache* cache = EntryCache::GetInstance();
        if (!cache)
        {
            return false;
        }
        auto found = cache->m_fileIdMap.find(sourceWithFileIdEntry.first);
        if (found == cache->m_fileIdMap.end())
        {
            VQ_Warning("Asset Browser", false, "Add source failed: file %d not found, retrying later",
                static_cast<int>(sourceWithFileIdEntry.first));
            return false;
        }
        // A folder's file id carries no source: writing source fields there would corrupt the entry.
        auto* source = VQ::RttiCast<SourceAssetBrowserEntry>(found->second);
        if (!source)
        {
            VQ_Warning("Asset Browser", false, "Add source failed: file %d is not a source file",
                static_cast<int>(sourceWithFileIdEntry.first));
            return true;
        }
        const VQ::s64 sourceId = sourceWithFileIdEntry.second.m_sourceID;
        const VQ::Uuid& sourceGuid = sourceWithFileIdEntry.second.m_sourceGuid;
        // A guid and a source id each name one entry: a source record the file held before goes with its
        // products, and an entry that held this guid gives it up, or their slots would outlive what they name.
        if (source->m_sourceId != -1 && source->m_sourceUuid != sourceGuid)
        {
            RemoveSource(source->m_sourceUuid);
        }
        if (const auto other = cache->m_sourceUuidMap.find(sourceGuid);
            other != cache->m_sourceUuidMap.end() && other->second && other->second != source)
        {
            RemoveSource(sourceGuid);
        }
        if (const auto other = cache->m_sourceIdMap.find(sourceId);
            other != cache->m_sourceIdMap.end() && other->second && other->second != source)
        {
            RemoveSource(other->second->m_sourceUuid);
        }
        // Same guid, new id: if the source goes from id 7 to 9, slot 7 is erased and slot 9
        // written below. After a RemoveSource of this entry its id is already -1, and this step is
        // skipped.
        if (source->m_sourceId != -1 && source->m_sourceId != sourceId)
        {
            if (const auto old = cache->m_sourceIdMap.find(source->m_sourceId); old != cache->m_sourceIdMap.end() && old->second == source)
            {
                cache->m_sourceIdMap.erase(old);
            }
        }
        source->m_sourceId = sourceId;
        source->m_sourceUuid = sourceGuid;
        source->PathsUpdated();
        // The slots are written last, after the entries that held them have given them up;
        // RemoveSource on one of those would otherwise erase the new slots.
        cache->m_sourceUuidMap[source->m_sourceUuid] = source;
        cache->m_sourceIdMap[source->m_sourceId] = source;
        return true;
    }

    // Adds a product below its source, or refreshes the one that already has its asset id. False
    // when there is no cache or no usable source slot for the guid; a caller can then offer the
    // record again once the source is there.
    bool RootAssetBrowserEntry::AddProduct(const ProductWithUuid& productWithUuidDatabaseEntry)
    {
        EntryCache* cache = EntryCache::GetInstance();
        if (!cache)
        {
            return false;
        }
        const VQ::Uuid& sourceGuid = productWithUuidDatabaseEntry.first;
        const AssetDatabase::ProductDatabaseEntry& record = productWithUuidDatabaseEntry.second;
        auto sourceSlot = cache->m_sourceUuidMap.find(sourceGuid);
        if (sourceSlot == cache->m_sourceUuidMap.end())
        {
            return false;
        }
        if (!sourceSlot->second)
        {
            VQ_Assert(false, "Source is invalid");
            return false;
        }
        SourceAssetBrowserEntry* source = sourceSlot->second;
        if (!StaysInside(record.m_productName))
        {
            // Its path would lie outside the products folder; the record is dropped, not kept for another try.
            return true;
        }

        // An asset id is the source's guid plus the product's sub id, so the products of one
        // source differ by sub id alone.
        const VQ::Data::AssetId assetId(sourceGuid, record.m_subID);
        ProductAssetBrowserEntry* product = nullptr;
        bool isNew = false;
        // A known product is updated in place and keeps its address and its row, so pointers held
        // elsewhere stay valid.
        if (auto existing = cache->m_productAssetIdMap.find(assetId); existing != cache->m_productAssetIdMap.end() && existing->second)
        {
            product = existing->second;
        }
        else
        {
            product = new ProductAssetBrowserEntry();
            isNew = true;
        }

        VQStd::string folder, fileName, extension;
        // For "pc/textures/wood.dds" the file name is "wood" and the extension ".dds"; together
        // they make the entry's name.
        VQ::StringFunc::Path::Split(record.m_productName.c_str(), nullptr, &folder, &fileName, &extension);
        product->m_name = fileName + extension;
        product->m_productId = record.m_productID;
        product->m_jobId = record.m_jobPK;
        product->m_assetId = assetId;
        product->m_assetType = record.m_assetType;
        product->m_assetTypeString = record.m_assetType.ToFixedString().c_str();

        // The first part of the product name is the platform folder.
        VQ::IO::Path relative('/');
        const VQ::IO::Path productName(record.m_productName, '/');
        bool first = true;
        for (auto it = productName.begin(); it != productName.end(); ++it)
        {
            if (it->Native() == "/")
            {
                continue;
            }
            // The platform folder is left out: "pc/textures/wood.dds" becomes "textures/wood.dds",
            // and the full path "@products@/textures/wood.dds".
            if (first)
            {
                first = false;
                continue;
            }
            relative /= *it;
        }
        product->m_relativePath = relative;
        product->m_visiblePath = relative;
        product->SetFullPath((VQ::IO::Path("@products@", '/') / relative).NormalizedCopy());

        // The pointer starts as null because the bus writes nothing when no handler answers for
        // the type. The group name is then empty and its checksum 0; the same holds for an empty
        // group.
        const char* group = nullptr;
        VQ::AssetTypeInfoBus::EventResult(group, record.m_assetType, &VQ::AssetTypeInfo::GetGroup);
        product->m_groupName = QString::fromUtf8(group ? group : "");
        product->m_groupNameCrc = (group && *group) ? VQ::Crc32(group, strlen(group), true) : VQ::Crc32(0u);
        const char* typeName = nullptr;
        VQ::AssetTypeInfoBus::EventResult(typeName, record.m_assetType, &VQ::AssetTypeInfo::GetAssetTypeDisplayName);
        if (typeName && *typeName)
        {
            // The type name tells apart products with equal file names, as in "wood (Texture)".
            // Without one, the full name with its extension is shown.
            product->m_displayName = QString::asprintf("%s (%s)", fileName.c_str(), typeName);
        }
        else
        {
            product->m_displayName = QString::fromUtf8(product->m_name.c_str());
        }
        product->m_displayPath = QString::fromUtf8(VQStd::string(relative.ParentPath().Native()).c_str());

        // Entered before it is attached: should a listener of the new row remove the product, its
        // destructor finds the slot and clears it. After AddChild the product is not touched
        // again. A product that already existed is attached and must not be added twice.
        cache->m_productAssetIdMap[assetId] = product;
        if (isNew)
        {
            source->AddChild(product);
        }
        return true;
    }

    // Takes a file's entry out of the tree together with its source record, products and slots.
    // The result is true in every case: a file that is not known counts as removed.
    bool RootAssetBrowserEntry::RemoveFile(const VQ::s64& fileId) const
    {
        EntryCache* cache = EntryCache::GetInstance();
        if (!cache)
        {
            return true;
        }
        auto found = cache->m_fileIdMap.find(fileId);
        if (found == cache->m_fileIdMap.end())
        {
            return true;
        }
        AssetBrowserEntry* entry = found->second;
        // The id slot goes first, so no lookup by file id reaches the entry while it is being
        // taken apart.
        cache->m_fileIdMap.erase(found);
        if (!entry)
        {
            return true;
        }
        // A copy, because the entry may no longer be asked for its path once its parent has
        // removed it.
        VQStd::string fullPath = entry->GetFullPath().c_str();
        // The source record goes before the entry, while its guid can still lead to its products
        // and slots. An id of -1 means there is no such record.
        if (auto* source = VQ::RttiCast<SourceAssetBrowserEntry>(entry); source && source->m_sourceId != -1)
        {
            RemoveSource(source->m_sourceUuid);
        }
        if (AssetBrowserEntry* parent = entry->GetParent())
        {
            parent->RemoveChild(entry);
        }
        VQ::StringFunc::Path::Normalize(fullPath);
        // The path may name a newer record of a file made again there by now; that one keeps it.
        if (const auto byPath = cache->m_pathToFileIdMap.find(fullPath); byPath != cache->m_pathToFileIdMap.end() && byPath->second == fileId)
        {
            cache->m_pathToFileIdMap.erase(byPath);
        }
        return true;
    }

    // Takes the source record off a file's entry: its products leave the tree, its two slots are
    // erased and its id and guid are cleared. The entry itself stays as a plain file, which
    // AddSource can give a new record.
    void RootAssetBrowserEntry::RemoveSource(const VQ::Uuid& sourceUuidRef) const
    {
        // A copy: the caller may pass the source's own guid, which is cleared below.
        const VQ::Uuid sourceUuid = sourceUuidRef;
        EntryCache* cache = EntryCache::GetInstance();
        if (!cache)
        {
            return;
        }
        auto found = cache->m_sourceUuidMap.find(sourceUuid);
        if (found == cache->m_sourceUuidMap.end() || !found->second)
        {
            return;
        }
        SourceAssetBrowserEntry* source = found->second;
        // Collected into a list of their own first, because RemoveProduct changes the source's
        // children during the loop.
        VQStd::vector<const ProductAssetBrowserEntry*> products;
        source->GetChildren<ProductAssetBrowserEntry>(products);
        for (const ProductAssetBrowserEntry* product : products)
        {
            RemoveProduct(product->GetAssetId());
        }
        // The id slot is erased before the id is reset, since the id is the key to it.
        cache->m_sourceIdMap.erase(source->m_sourceId);
        source->m_sourceId = -1;
        source->m_sourceUuid = VQ::Uuid();
        cache->m_sourceUuidMap.erase(sourceUuid);
    }

    // Removes the product's row; the slot in the cache is cleared by the product's destructor, not
    // here. An unknown id or a product without a parent is left alone.
    void RootAssetBrowserEntry::RemoveProduct(const VQ::Data::AssetId& assetId) const
    {
        EntryCache* cache = EntryCache::GetInstance();
        if (!cache)
        {
            return;
        }
        auto found = cache->m_productAssetIdMap.find(assetId);
        if (found != cache->m_productAssetIdMap.end() && found->second && found->second->GetParent())
        {
            // The id may be a reference into the product itself, as RemoveSource passes it, so
            // neither it nor the iterator may be used after this call.
            found->second->GetParent()->RemoveChild(found->second);
        }
    }
} // namespace VqToolsFramework::AssetBrowser
