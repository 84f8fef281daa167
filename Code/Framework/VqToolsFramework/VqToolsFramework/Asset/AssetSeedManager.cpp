/*
 * Maintains a list of seeds, each an asset id with a platform mask and a path hint, and reads and
 * writes it as a file. Additions by path first swap an editor-only source for its product, then
 * ask the per-platform catalogs for the id, and end in the AddSeedAsset overload that takes an id,
 * which merges masks instead of listing an id twice. Load goes through that same overload, so it
 * adds to the current list and does not replace it. Removals clear platform bits and drop a seed
 * whose mask becomes zero. Stored paths are hints: the id is what identifies a seed.
 */
#include <VqToolsFramework/Asset/AssetSeedManager.h>

#include <VqToolsFramework/Asset/AssetFileRules.h>
#include <VqToolsFramework/AssetCatalog/PlatformAddressedAssetCatalogBus.h>

#include <VqFramework/FileTag/FileTag.h>

#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonUtils.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <cctype>
#include <cstdlib>
#include <limits>

namespace VqToolsFramework
{
    namespace
    {
        using VQ::PlatformDefaults::PlatformHelper;
        using CatalogBus = AssetCatalog::PlatformAddressedAssetCatalogRequestBus;

        constexpr const char* Window = "AssetSeedManager";
        constexpr int InfoLogLevel = 3;
        constexpr VQ::u32 ReadablePlatformMask = 0x11F; // pc, linux, android, ios, mac and server
        constexpr int ExcludeFileTagType = 1;

        // Guards the purely informative messages, so that a request that changes nothing stays
        // quiet at lower trace levels.
        bool InfoEnabled() { return VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= InfoLogLevel; }

        VQ::u32 Bits(PlatformFlags flags) { return static_cast<VQ::u32>(flags); }
        PlatformFlags Flags(VQ::u32 bits) { return static_cast<PlatformFlags>(bits); }

        // For messages only: the sub id is written in hex here, while AssetIdFromKey reads decimal
        // digits, so this text is not a key to pass back in.
        VQStd::string IdText(const VQ::Data::AssetId& id) { return id.ToString(VQ::Data::AssetId::SubIdDisplayType::Hex); }

        //! "{guid}:decimal sub id"; anything else is the null id.
        VQ::Data::AssetId AssetIdFromKey(const VQStd::string& key)
        {
            const std::size_t colon = key.find(':');
            if (colon == VQStd::string::npos)
            {
                return {};
            }
            const VQ::Uuid guid = VQ::Uuid::CreateStringSkipWarnings(VQStd::string_view(key.data(), colon), true);
            if (guid.IsNull())
            {
                return {};
            }
            // The 64-bit total leaves room for the check after each digit: the largest value
            // carried on is 4294967295, and ten times that plus 9 still fits. So 4294967295 is
            // accepted, and 4294967296 gives the null id.
            VQ::u64 subId = 0;
            for (std::size_t i = colon + 1; i < key.size() && std::isdigit(static_cast<unsigned char>(key[i])); ++i)
            {
                subId = subId * 10 + static_cast<VQ::u64>(key[i] - '0');
                // Cut to 32 bits, a sub id that no asset can have would name another asset of the same guid.
                if (subId > std::numeric_limits<VQ::u32>::max())
                {
                    return {};
                }
            }
            return VQ::Data::AssetId(guid, static_cast<VQ::u32>(subId));
        }

        // Linear search by id. The pointer leads into the list itself, so it holds only until a
        // seed is added or erased; index is written only on a match.
        VqFramework::SeedInfo* FindSeed(AssetSeedManager::SeedList& seeds, const VQ::Data::AssetId& id, std::size_t* index = nullptr)
        {
            for (std::size_t i = 0; i < seeds.size(); ++i)
            {
                if (seeds[i].m_assetId == id)
                {
                    if (index)
                    {
                        *index = i;
                    }
                    return &seeds[i];
                }
            }
            return nullptr;
        }
    } // namespace

    // Asks the catalogs one platform at a time and takes the first path that is not empty, so an
    // asset known on just one of the platforms still gets a path. An empty result means that none
    // knew it, and the warning has then been given.
    VQStd::string GetSeedPath(const VQ::Data::AssetId& assetId, PlatformFlags platformFlags)
    {
        for (const PlatformId platform : PlatformHelper::GetPlatformIndicesInterpreted(platformFlags))
        {
            VQStd::string path;
            CatalogBus::EventResult(path, platform, &VQ::Data::AssetCatalogRequests::GetAssetPathById, assetId);
            if (!path.empty())
            {
                return path;
            }
        }
        VQ_Warning(Window, false, "Unable to resolve path of Seed asset (%s) for the given platforms (%s).\n", IdText(assetId).c_str(),
            PlatformHelper::GetCommaSeparatedPlatformList(platformFlags).c_str());
        return {};
    }

    void AssetSeedManager::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // This describes the manager as an object. Save and Load pass the bare seed list with
            // its own type id, so seed files do not carry this class or its version.
            serialize->Class<AssetSeedManager>()->Version(1)->Field("assetSeedList", &AssetSeedManager::m_assetSeedList);
            AssetFileInfo::Reflect(context);
            AssetFileInfoList::Reflect(context);
            AssetFileDebugInfo::Reflect(context);
            AssetFileDebugInfoList::Reflect(context);
        }
    }

    bool AssetSeedManager::AddSeedAsset(
        const VQ::Data::AssetId& assetId, PlatformFlags platformFlags, VQStd::string path, const VQStd::string& seedListFilePath)
    {
        // An id already listed keeps its path and its seed list file; the arguments for those are
        // ignored and only the mask can grow. Mask 0x1 with 0x2 added becomes 0x3, while adding
        // 0x1 to mask 0x1 returns false.
        if (VqFramework::SeedInfo* seed = FindSeed(m_assetSeedList, assetId))
        {
            if (seed->m_platformFlags == Bits(platformFlags))
            {
                if (InfoEnabled())
                {
                    VQ_Printf(Window, "Seed Asset ( %s ) is already present in the asset seed list.\n", IdText(assetId).c_str());
                }
                return false;
            }
            seed->m_platformFlags |= Bits(platformFlags);
            return true;
        }
        // The lookup can come back empty. The seed is added all the same, since its id is enough
        // to identify it, and UpdateSeedPath can fill in the path later.
        if (path.empty())
        {
            path = GetSeedPath(assetId, platformFlags);
        }
        m_assetSeedList.emplace_back(assetId, platformFlags, path, seedListFilePath);
        return true;
    }

    bool AssetSeedManager::AddSeedAsset(const VQStd::string& path, PlatformFlags platformFlags, const VQStd::string& seedListFilePath)
    {
        const VQStd::string seedPath = AddAssetToSeedListHelper(path);
        if (seedPath.empty())
        {
            return false;
        }
        // All or nothing: one requested platform without the asset gives an invalid id, and no
        // seed is added. AddSeedAssetForValidPlatforms is the variant that takes the platforms
        // that do have it.
        const VQ::Data::AssetId id = GetAssetIdByPath(seedPath, platformFlags);
        if (!id.IsValid())
        {
            VQ_Warning(Window, false, "Unable to add asset ( %s ) to the seed list, could not find it on all requested platforms.\n", seedPath.c_str());
            return false;
        }
        return AddSeedAsset(id, platformFlags, seedPath, seedListFilePath);
    }

    // Tries each platform by itself, so a missing one does not hold back the others. The returned
    // flags are those for which AddSeedAsset reported true, and the id is the last one found. For
    // an unlisted asset requested on pc and linux but known only on pc, the result is its id with
    // the pc flag. A valid id with no flags means that the asset was found but the list did not
    // change.
    std::pair<VQ::Data::AssetId, PlatformFlags> AssetSeedManager::AddSeedAssetForValidPlatforms(const VQStd::string& path, PlatformFlags platformFlags)
    {
        std::pair<VQ::Data::AssetId, PlatformFlags> result{ VQ::Data::AssetId(), PlatformFlags::Platform_NONE };
        if (Bits(platformFlags) == 0)
        {
            VQ_Error(Window, false, "Unable to add asset ( %s ) to the seed list, no platforms were defined.\n", path.c_str());
            return result;
        }
        const VQStd::string seedPath = AddAssetToSeedListHelper(path);
        if (seedPath.empty())
        {
            return result;
        }
        for (const PlatformId platform : PlatformHelper::GetPlatformIndicesInterpreted(platformFlags))
        {
            const PlatformFlags flag = PlatformHelper::GetPlatformFlagFromPlatformIndex(platform);
            const VQ::Data::AssetId id = GetAssetIdByPath(seedPath, flag);
            if (!id.IsValid())
            {
                continue;
            }
            result.first = id;
            // The first platform that has the asset creates the seed, and later ones widen its
            // mask. The empty path makes AddSeedAsset look it up on this one platform, where the
            // id was just found.
            if (AddSeedAsset(id, flag, VQStd::string(), VQStd::string()))
            {
                result.second = result.second | flag;
            }
        }
        return result;
    }

    void AssetSeedManager::RemoveSeedAsset(const VQ::Data::AssetId& assetId, PlatformFlags platformFlags)
    {
        std::size_t index = 0;
        VqFramework::SeedInfo* seed = FindSeed(m_assetSeedList, assetId, &index);
        if (seed == nullptr)
        {
            if (InfoEnabled())
            {
                VQ_Printf(Window, "Seed Asset ( %s ) is not present in the asset seed list.\n", IdText(assetId).c_str());
            }
            return;
        }
        // A seed left without platforms is wanted nowhere: it goes, as it does when removed by its key, rather
        // than stay listed and be saved.
        seed->m_platformFlags &= ~Bits(platformFlags);
        if (seed->m_platformFlags == 0)
        {
            // The erase ends the life of what seed points to, so nothing may use that pointer
            // after this.
            m_assetSeedList.erase(m_assetSeedList.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }

    // Accepts an id key or a relative path. The id form is tried first, and only a key that does
    // not parse as an id is treated as a path. At most one seed is changed, the first that
    // matches.
    void AssetSeedManager::RemoveSeedAsset(const VQStd::string& assetKey, PlatformFlags platformFlags)
    {
        const VQ::Data::AssetId id = AssetIdFromKey(assetKey);
        VQStd::string path;
        bool havePath = false;
        if (!id.IsValid())
        {
            path = assetKey;
            VQ::StringFunc::Path::Normalize(path);
            havePath = VQ::StringFunc::Path::IsValid(path.c_str(), false, false);
            if (!havePath)
            {
                VQ_Warning(Window, false, "Invalid asset key ( %s ). It is neither a valid assetId nor a valid relative path.\n", assetKey.c_str());
            }
        }
        // A key that is neither an id nor a valid path matches nothing here, so the loop runs
        // through and the closing warning follows the first one.
        for (std::size_t i = 0; i < m_assetSeedList.size(); ++i)
        {
            VqFramework::SeedInfo& seed = m_assetSeedList[i];
            bool matches = false;
            if (id.IsValid())
            {
                matches = seed.m_assetId == id;
            }
            else if (havePath)
            {
                // Normalizes the stored hint in place, so that both sides are compared in the same
                // form. Seeds passed on the way to the match keep the normalized path, and a later
                // Save writes it.
                VQ::StringFunc::Path::Normalize(seed.m_assetRelativePath);
                matches = seed.m_assetRelativePath == path;
            }
            if (matches)
            {
                seed.m_platformFlags &= ~Bits(platformFlags);
                if (seed.m_platformFlags == 0)
                {
                    m_assetSeedList.erase(m_assetSeedList.begin() + static_cast<std::ptrdiff_t>(i));
                }
                // Returning straight after the erase matters: the later seeds have moved down by
                // one, and the reference no longer names the seed that was handled.
                return;
            }
        }
        VQ_Warning(Window, false, "Unable to remove asset ( %s ). Please ensure that this asset exists in the seed list file(s).\n", assetKey.c_str());
    }

    void AssetSeedManager::AddPlatformToAllSeeds(PlatformId platform)
    {
        const PlatformFlags flag = PlatformHelper::GetPlatformFlagFromPlatformIndex(platform);
        const bool special = PlatformHelper::IsSpecialPlatform(flag);
        for (VqFramework::SeedInfo& seed : m_assetSeedList)
        {
            // A special platform gets its flag without a catalog query. For other platforms a seed
            // whose asset is not in that catalog keeps its mask, and GetAssetInfoById reports an
            // error naming the seed's list file and hint.
            if (special || GetAssetInfoById(seed.m_assetId, platform, seed.m_seedListPath, seed.m_assetRelativePath).m_assetId.IsValid())
            {
                seed.m_platformFlags |= Bits(flag);
            }
        }
    }

    void AssetSeedManager::RemovePlatformFromAllSeeds(PlatformId platform)
    {
        const VQ::u32 flag = Bits(PlatformHelper::GetPlatformFlagFromPlatformIndex(platform));
        for (VqFramework::SeedInfo& seed : m_assetSeedList)
        {
            // Works out the new mask before storing it, because a seed must not lose its last
            // platform here; unlike RemoveSeedAsset, this never shortens the list. Removing linux
            // from a pc and linux seed leaves pc, while removing pc from a seed with only pc
            // leaves it as it was and warns.
            const VQ::u32 remaining = seed.m_platformFlags & ~flag;
            if (remaining != 0)
            {
                seed.m_platformFlags = remaining;
            }
            else
            {
                VQ_Warning(Window, false, "Cannot remove platform ( %s ) from Seed ( %s ): Seed only has one platform",
                    PlatformHelper::GetPlatformName(platform), IdText(seed.m_assetId).c_str());
            }
        }
    }

    VQ::Outcome<void, VQStd::string> AssetSeedManager::SetSeedPlatformFlags(int index, PlatformFlags platformFlags)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= m_assetSeedList.size())
        {
            return VQ::Outcome<void, VQStd::string>::Failure("Index is out of range");
        }
        // Replaces the whole mask, where AddSeedAsset would merge the new bits into it.
        m_assetSeedList[static_cast<std::size_t>(index)].m_platformFlags = Bits(platformFlags);
        return VQ::Outcome<void, VQStd::string>::Success();
    }

    const VQStd::string& AssetSeedManager::GetReadablePlatformList(const VqFramework::SeedInfo& seed)
    {
        // The cache is keyed by the masked flags and not by the seed, so it needs no update when a
        // seed changes: the new mask simply finds another entry. Bits outside the mask are left
        // out of both key and text: 0x123 becomes 0x103.
        const VQ::u32 key = seed.m_platformFlags & ReadablePlatformMask;
        auto found = m_readablePlatformLists.find(key);
        if (found == m_readablePlatformLists.end())
        {
            found = m_readablePlatformLists.emplace(key, VQStd::string(PlatformHelper::GetCommaSeparatedPlatformList(Flags(key)).c_str())).first;
        }
        return found->second;
    }

    VQ::Data::AssetId AssetSeedManager::GetAssetIdByPath(const VQStd::string& path, PlatformFlags platformFlags) const
    {
        VQ::Data::AssetId result;
        bool failed = false;
        bool anyPlatform = false;
        for (const PlatformId platform : PlatformHelper::GetPlatformIndicesInterpreted(platformFlags))
        {
            anyPlatform = true;
            VQ::Data::AssetId id;
            CatalogBus::EventResult(id, platform, &VQ::Data::AssetCatalogRequests::GetAssetIdByPath, path.c_str(), VQ::Data::AssetType::CreateNull(), false);
            if (!id.IsValid())
            {
                VQ_Warning(Window, false, "Asset catalog does not know about the asset ( %s ) on platform ( %s ).", path.c_str(),
                    PlatformHelper::GetPlatformName(platform));
                // Goes on instead of returning, so that each missing platform gets its own
                // warning. The failure is remembered, because result may already hold, or may yet
                // receive, an id from a platform that does have the asset.
                failed = true;
                continue;
            }
            result = id;
        }
        return failed || !anyPlatform ? VQ::Data::AssetId() : result;
    }

    VQ::Data::AssetId AssetSeedManager::GetAssetIdByAssetKey(const VQStd::string& assetKey, PlatformFlags platformFlags) const
    {
        // An id key is returned as parsed, without asking whether a catalog or the list knows it.
        // Otherwise the catalogs are tried before the hints, so a hint counts only when some
        // requested platform does not resolve the path.
        if (const VQ::Data::AssetId id = AssetIdFromKey(assetKey); id.IsValid())
        {
            return id;
        }
        if (const VQ::Data::AssetId id = GetAssetIdByPath(assetKey, platformFlags); id.IsValid())
        {
            return id;
        }
        return FindAssetIdByPathHint(assetKey);
    }

    VQ::Data::AssetId AssetSeedManager::FindAssetIdByPathHint(const VQStd::string& pathHint) const
    {
        for (const VqFramework::SeedInfo& seed : m_assetSeedList)
        {
            if (VQ::StringFunc::Equal(VQStd::string_view(seed.m_assetRelativePath), VQStd::string_view(pathHint)))
            {
                return seed.m_assetId;
            }
        }
        return {};
    }

    // Failure shows in the invalid m_assetId of the returned info, which is what
    // AddPlatformToAllSeeds tests. The last two arguments serve only the error text.
    VQ::Data::AssetInfo AssetSeedManager::GetAssetInfoById(
        const VQ::Data::AssetId& assetId, PlatformId platform, const VQStd::string& seedListFilePath, const VQStd::string& assetHintPath)
    {
        VQ::Data::AssetInfo info;
        CatalogBus::EventResult(info, platform, &VQ::Data::AssetCatalogRequests::GetAssetInfoById, assetId);
        if (!info.m_assetId.IsValid())
        {
            VQStd::string text = VQStd::string::format(
                "Could not find asset with id (%s) on platform (%s)", IdText(assetId).c_str(), PlatformHelper::GetPlatformName(platform));
            if (!seedListFilePath.empty() || !assetHintPath.empty())
            {
                text = VQStd::string::format("%s from Seed List (%s) Asset Hint (%s)", text.c_str(), seedListFilePath.c_str(), assetHintPath.c_str());
            }
            VQ_Error(Window, false, "%s", text.c_str());
        }
        return info;
    }

    // Returns the path to use as a seed: the given one when it is not tagged editor-only, the
    // product's path when the extension has a known replacement, and an empty string when it has
    // none, which the callers take as a refusal. So "a/b.slice", if tagged, becomes
    // "a/b.dynamicslice". The product is not looked up here; the callers do that through the
    // catalogs.
    VQStd::string AssetSeedManager::AddAssetToSeedListHelper(const VQStd::string& path)
    {
        // The table is filled on first use, and an empty table is the sign that this has not
        // happened yet.
        if (m_editorOnlyExtensions.empty())
        {
            PopulateAssetTypeMap();
        }
        bool editorOnly = false;
        VqFramework::FileTag::QueryFileTagsEventBus::EventResult(editorOnly, ExcludeFileTagType, &VqFramework::FileTag::QueryFileTagsEvent::Match,
            path, VQStd::vector<VQStd::string>{ "editoronly" });
        if (!editorOnly)
        {
            return path;
        }
        VQStd::string extension;
        VQ::StringFunc::Path::GetExtension(path.c_str(), extension, false);
        const auto replacement = m_editorOnlyExtensions.find(extension);
        if (replacement == m_editorOnlyExtensions.end())
        {
            VQ_Warning(Window, false,
                "Invalid seed asset ( %s ). This is an editor only asset. Please note that you can open the asset processor database and find "
                "                    all assets associated with this source asset and add those products instead. \n",
                path.c_str());
            return {};
        }
        VQStd::string productPath = path;
        VQ::StringFunc::Path::ReplaceExtension(productPath, replacement->second.c_str());
        VQ_Warning(Window, false, "( %s ) is an editor only asset. We wil use seed asset( %s ) instead.\n", path.c_str(), productPath.c_str());
        return productPath;
    }

    void AssetSeedManager::PopulateAssetTypeMap()
    {
        VQStd::string slice;
        VQStd::string dynamicSlice;
        // Taken with the same call and arguments as the extension in AddAssetToSeedListHelper, so
        // that the keys have the form that is looked up there.
        VQ::StringFunc::Path::GetExtension("*.slice", slice, false);
        VQ::StringFunc::Path::GetExtension("*.dynamicslice", dynamicSlice, false);
        m_editorOnlyExtensions[slice] = dynamicSlice;
        m_editorOnlyExtensions["zurodivuroda"] = "zurodivuroda_compiled";
        m_editorOnlyExtensions["zurodivuroda_fn"] = "zurodivuroda_fn_compiled";
    }

    void AssetSeedManager::UpdateSeedPath()
    {
        for (VqFramework::SeedInfo& seed : m_assetSeedList)
        {
            VQStd::string path = GetSeedPath(seed.m_assetId, seed.GetPlatformFlags());
            // A failed lookup keeps the old hint, which removal by path and FindAssetIdByPathHint
            // still compare against.
            if (!path.empty())
            {
                seed.m_assetRelativePath = std::move(path);
            }
        }
    }

    void AssetSeedManager::RemoveSeedPath()
    {
        for (VqFramework::SeedInfo& seed : m_assetSeedList)
        {
            // Ids and masks stay, so the seeds remain usable, but they can no longer be found by
            // their former path until UpdateSeedPath fills it in again.
            seed.m_assetRelativePath.clear();
        }
    }

    VQ::Outcome<void, VQStd::string> AssetSeedManager::ValidateSeedFileExtension(const VQStd::string& path)
    {
        return ValidateFileExtension(path, GetSeedFileExtension(),
            "Invalid Seed List file path ( %s ). Invalid file extension, Seed List files can only have ( .%s ) extension.\n");
    }

    bool AssetSeedManager::Save(const VQStd::string& destinationFilePath)
    {
        // The checks come before anything is written, so a refused save leaves the existing file
        // as it is. The first two refusals report an error; the regular-file check returns false
        // without a message.
        if (auto valid = ValidateSeedFileExtension(destinationFilePath); !valid)
        {
            VQ_Error(Window, false, "%s", valid.GetError().c_str());
            return false;
        }
        if (IsExistingReadOnlyFile(destinationFilePath))
        {
            VQ_Error(Window, false, "Unable to save seed file (%s): file is marked Read-Only.\n", destinationFilePath.c_str());
            return false;
        }
        if (!IsRegularFileOrNothing(destinationFilePath))
        {
            return false;
        }
        VQ::JsonSerializerSettings settings;
        settings.m_serializeContext = VQ::EntityUtils::GetApplicationSerializeContext();
        // The type id must be the one ParseSeedList passes when reading, since it tells the
        // serializer what the pointer leads to.
        return VQ::JsonSerializationUtils::SaveObjectToFileByType(
            &m_assetSeedList, VQ::VqTypeInfo<SeedList>::Uuid(), destinationFilePath, nullptr, &settings)
            .IsSuccess();
    }

    bool AssetSeedManager::ParseSeedList(VQStd::string_view text, SeedList& seeds)
    {
        // The first character picks the format: '<' means an object stream in XML, and all else,
        // empty text included, is given to the JSON reader. Save writes JSON, so the XML branch
        // serves reading only. The empty test must come first, because front needs a character.
        if (!text.empty() && text.front() == '<')
        {
            VQ::IO::MemoryStream stream(text.data(), text.size());
            return VQ::Utils::LoadObjectFromStreamInPlace(stream, VQ::EntityUtils::GetApplicationSerializeContext(), VQ::VqTypeInfo<SeedList>::Uuid(), &seeds);
        }
        VQ::JsonDeserializerSettings settings;
        settings.m_serializeContext = VQ::EntityUtils::GetApplicationSerializeContext();
        return VQ::JsonSerializationUtils::LoadObjectFromStringByType(&seeds, VQ::VqTypeInfo<SeedList>::Uuid(), text, &settings).IsSuccess();
    }

    bool AssetSeedManager::Load(const VQStd::string& seedFilePath)
    {
        if (auto valid = ValidateSeedFileExtension(seedFilePath); !valid)
        {
            VQ_Error(Window, false, "%s", valid.GetError().c_str());
            return false;
        }
        // Must come before the stream is constructed, since opening is the step that could block.
        if (!IsRegularFileOrNothing(seedFilePath))
        {
            return false;
        }
        VQ::IO::FileIOStream file(seedFilePath.c_str(), VQ::IO::OpenMode::Read | VQ::IO::OpenMode::Binary);
        if (!file.IsOpen())
        {
            return false;
        }
        VQStd::string text;
        text.resize(static_cast<std::size_t>(file.GetLength()));
        // Cuts the text to the bytes actually read; after a short read, the zero bytes left by the
        // first resize would otherwise reach the parser.
        text.resize(static_cast<std::size_t>(file.Read(text.size(), text.data())));
        // Parsed into a separate list, so that a file that fails halfway leaves the manager's own
        // seeds untouched.
        SeedList seeds;
        if (!ParseSeedList(text, seeds))
        {
            return false;
        }
        for (const VqFramework::SeedInfo& seed : seeds)
        {
            // The result is ignored on purpose of merging: a seed already listed with the same
            // mask is no failure, so loading the same file twice adds nothing. A new seed records
            // this file as its origin, and one stored without a path gets it from the catalogs.
            AddSeedAsset(seed.m_assetId, seed.GetPlatformFlags(), seed.m_assetRelativePath, seedFilePath);
        }
        return true;
    }
} // namespace VqToolsFramework
