#pragma once
// The seed list of an asset bundle build: the assets from which asset lists
// are grown, each with the platforms it is wanted on. Seeds are resolved
// through the asset catalog of each platform; editor-only sources are
// replaced by the products that stand for them. Seed lists are stored in
// ".seed" files (JSON, or an older XML object stream); asset lists are the
// seeds and all their product dependencies for one platform, checked against
// the platform's cache and stored in ".assetlist" files.
//
// Every report goes to window "AssetSeedManager"; nothing throws. A manager is
// used from one thread at a time; Load merges into what is there.

#include <VqToolsFramework/Asset/AssetFileInfoList.h>
#include <VqToolsFramework/AssetBundle/AssetFileDebugInfoList.h>

#include <VqFramework/Asset/AssetSeedList.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/PlatformId/PlatformDefaults.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <utility>

namespace VqToolsFramework
{
    using VQ::PlatformDefaults::PlatformFlags;
    using VQ::PlatformDefaults::PlatformId;

    //! The first path a catalog of the flags' platforms knows for the asset; empty, with a warning, when none does.
    VQStd::string GetSeedPath(const VQ::Data::AssetId& assetId, PlatformFlags platformFlags);

    class AssetSeedManager
    {
    public:
        VQ_TYPE_INFO(AssetSeedManager, "{24F3C1C7-4E0C-4E5E-9E84-5D7A6B4C2F11}");

        using SeedList = VQStd::vector<VqFramework::SeedInfo>;
        using AssetsInfoList = VQStd::vector<VQ::Data::AssetInfo>;
        using ExclusionList = VQStd::unordered_set<VQ::Data::AssetId>;
        using WildcardPatterns = VQStd::vector<VQStd::string>;
        using DependencyOutcome = AssetFileDebugInfoList::DependencyOutcome;

        static void Reflect(VQ::ReflectContext* context);

        // Seeds ------------------------------------------------------------------

        //! Adds a seed or widens the flags of the seed with that id; false when it already has exactly these flags.
        //! An empty path is resolved through the catalogs.
        bool AddSeedAsset(const VQ::Data::AssetId& assetId, PlatformFlags platformFlags, VQStd::string path, const VQStd::string& seedListFilePath = {});
        //! Adds the asset at the path, known on every platform of the flags.
        bool AddSeedAsset(const VQStd::string& path, PlatformFlags platformFlags, const VQStd::string& seedListFilePath = {});
        //! Adds the asset on each platform of the flags whose catalog knows it; the id and the platforms it was added on.
        std::pair<VQ::Data::AssetId, PlatformFlags> AddSeedAssetForValidPlatforms(const VQStd::string& path, PlatformFlags platformFlags);

        //! Erases the seed when the flags are exactly its own, else clears those bits.
        void RemoveSeedAsset(const VQ::Data::AssetId& assetId, PlatformFlags platformFlags);
        //! The key is an asset id ("{guid}:decimal sub id") or a relative path compared with the normalised path hints.
        void RemoveSeedAsset(const VQStd::string& assetKey, PlatformFlags platformFlags);

        //! Adds the platform to every seed its catalog knows (a group flag to every seed).
        void AddPlatformToAllSeeds(PlatformId platform);
        //! Removes the platform from every seed that keeps another one.
        void RemovePlatformFromAllSeeds(PlatformId platform);
        VQ::Outcome<void, VQStd::string> SetSeedPlatformFlags(int index, PlatformFlags platformFlags);

        const SeedList& GetAssetSeedList() const { return m_assetSeedList; }
        //! The names of pc, linux, android, ios, mac and server among the seed's flags; valid while the manager lives.
        const VQStd::string& GetReadablePlatformList(const VqFramework::SeedInfo& seed);

        //! The id every platform of the flags knows for the path; the null id when any does not.
        VQ::Data::AssetId GetAssetIdByPath(const VQStd::string& path, PlatformFlags platformFlags) const;
        //! The key as an asset id, else as a catalog path, else as a seed's path hint.
        VQ::Data::AssetId GetAssetIdByAssetKey(const VQStd::string& assetKey, PlatformFlags platformFlags) const;
        //! The first seed whose path hint equals the text ignoring case.
        VQ::Data::AssetId FindAssetIdByPathHint(const VQStd::string& pathHint) const;
        //! The platform catalog's answer; an unknown asset is reported as an error.
        static VQ::Data::AssetInfo GetAssetInfoById(
            const VQ::Data::AssetId& assetId, PlatformId platform, const VQStd::string& seedListFilePath, const VQStd::string& assetHintPath);

        //! The path to add: itself, the product that stands for an editor-only source, or empty when there is none.
        VQStd::string AddAssetToSeedListHelper(const VQStd::string& path);
        void PopulateAssetTypeMap();
        void UpdateSeedPath();
        void RemoveSeedPath();

        // Seed-list files ------------------------------------------------------------

        bool Save(const VQStd::string& destinationFilePath);
        //! Merges the file's seeds into the list; the list is unchanged when the file cannot be read.
        bool Load(const VQStd::string& seedFilePath);
        static const char* GetSeedFileExtension() { return "seed"; }
        static VQ::Outcome<void, VQStd::string> ValidateSeedFileExtension(const VQStd::string& path);
        //! Reads the text of a seed-list file: an XML object stream when it starts with '<', else JSON.
        static bool ParseSeedList(VQStd::string_view text, SeedList& seeds);

        // Asset lists ------------------------------------------------------------------

        DependencyOutcome GetAllProductDependencies(const VQ::Data::AssetId& assetId, PlatformId platform, const ExclusionList& exclusionList,
            AssetFileDebugInfoList* debugList, VQStd::unordered_set<VQ::Data::AssetId>& cycleSet, const WildcardPatterns& wildcardPatterns) const;
        //! The seeds on the platform and their dependencies, in first-seen order, each asset once.
        AssetsInfoList GetDependenciesInfo(
            PlatformId platform, const ExclusionList& exclusionList, AssetFileDebugInfoList* debugList, const WildcardPatterns& wildcardPatterns) const;
        //! The same, checked against the platform's cache and hashed; files that fail a check are reported and left out.
        AssetFileInfoList GetDependencyList(
            PlatformId platform, const ExclusionList& exclusionList, AssetFileDebugInfoList* debugList, const WildcardPatterns& wildcardPatterns) const;
        //! Writes the asset list of exactly one platform, and the debug list when a debug file path is given.
        bool SaveAssetFileInfo(const VQStd::string& destinationFilePath, PlatformFlags platformFlags, const ExclusionList& exclusionList,
            const VQStd::string& debugFilePath = {}, const WildcardPatterns& wildcardPatterns = {});
        static VQ::Outcome<AssetFileInfoList, VQStd::string> LoadAssetFileInfo(const VQStd::string& assetListFilePath);
        static const char* GetAssetListFileExtension() { return AssetFileInfoList::GetAssetListFileExtension(); }

    private:
        SeedList m_assetSeedList;
        VQStd::unordered_map<VQStd::string, VQStd::string> m_editorOnlyExtensions;
        VQStd::unordered_map<VQ::u32, VQStd::string> m_readablePlatformLists;
    };
} // namespace VqToolsFramework
