/*
 * Turns a product file into a usable spawnable for the asset manager. CreateAsset makes an empty
 * object, LoadAssetData fills that same object from the stream and passes it to
 * ResolveEntityAliases, and DestroyAsset frees it. Both the deserialiser and the loads of alias
 * targets get the caller's asset filter. The remaining methods answer type queries with fixed
 * values, except BuildSubId, which derives a number from a name.
 */
#include <VqFramework/Spawnable/SpawnableAssetHandler.h>

#include <VqFramework/Spawnable/SpawnableAssetUtils.h>

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <chrono>

namespace VqFramework
{
    SpawnableAssetHandler::SpawnableAssetHandler() { VQ::AssetTypeInfoBus::MultiHandler::BusConnect(VQ::VqTypeInfo<Spawnable>::Uuid()); }

    SpawnableAssetHandler::~SpawnableAssetHandler() { VQ::AssetTypeInfoBus::MultiHandler::BusDisconnect(); }

    VQ::Data::AssetData* SpawnableAssetHandler::CreateAsset(const VQ::Data::AssetId& id, const VQ::Data::AssetType& type)
    {
        VQ_Assert(type == VQ::VqTypeInfo<Spawnable>::Uuid(), "Asset handler for Spawnable was given a type that's not a Spawnable: %s",
            type.ToString<VQStd::string>().c_str());
        // The object starts as NotLoaded and belongs to the caller until it comes back through
        // DestroyAsset, which pairs this new with its delete.
        return new Spawnable(id, VQ::Data::AssetStatus::NotLoaded);
    }

    void SpawnableAssetHandler::DestroyAsset(VQ::Data::AssetData* ptr) { delete ptr; }

    void SpawnableAssetHandler::GetHandledAssetTypes(VQ::Data::AssetTypeList& assetTypes)
    {
        assetTypes.push_back(VQ::VqTypeInfo<Spawnable>::Uuid());
    }

    VQ::Data::AssetHandler::LoadResult SpawnableAssetHandler::LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset,
        std::shared_ptr<VQ::Data::AssetDataStream> stream, const VQ::Data::AssetFilterCB& assetLoadFilterCB)
    {
        Spawnable* spawnable = VQ::RttiCast<Spawnable>(asset.GetData());
        if (!spawnable || !stream)
        {
            VQ_Error("Spawnables", false, "Loaded asset data handed to the SpawnableAssetHandler didn't contain a Spawanble.");
            return LoadResult::Error;
        }

        VQ::SerializeContext* context = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
        const VQ::ObjectStream::FilterDescriptor filter(assetLoadFilterCB, 0);
        // The object stream skips an entity whose class it does not know and leaves its place empty: reported
        // loaded, the spawnable would be missing that entity for good.
        const auto entityMissing = [spawnable]
        {
            const Spawnable::EntityList& entities = spawnable->GetEntities();
            return std::any_of(entities.begin(), entities.end(), [](const auto& entity) { return entity == nullptr; });
        };
        // The order matters: without a context the load is not tried, and the entity list is
        // scanned only after a load that succeeded. A failed load may already have written part of
        // the spawnable, since it is filled in place.
        if (!context || !VQ::Utils::LoadObjectFromStreamInPlace(*stream, context, VQ::VqTypeInfo<Spawnable>::Uuid(), spawnable, filter) ||
            entityMissing())
        {
            VQ_Error("Spawnable", false, "Failed to deserialize asset %s.", spawnable->GetId().ToString().c_str());
            return LoadResult::Error;
        }

        // Only whole milliseconds are passed on, so a deadline of 16700 microseconds becomes 16
        // and reaches the alias target loads as 16000.
        const VQ::s64 deadlineMs = std::chrono::duration_cast<std::chrono::microseconds>(stream->GetCurrentDeadline()).count() / 1000;
        SpawnableAssetUtils::ResolveEntityAliases(spawnable, asset.GetHint(), static_cast<VQ::u64>(deadlineMs), stream->GetCurrentPriority(),
            assetLoadFilterCB);
        // Completion does not wait for the alias targets, whose loads are only queued;
        // AreAllSpawnablesReady answers for those.
        return LoadResult::LoadComplete;
    }

    VQ::Data::AssetType SpawnableAssetHandler::GetAssetType() const { return VQ::VqTypeInfo<Spawnable>::Uuid(); }

    const char* SpawnableAssetHandler::GetAssetTypeDisplayName() const { return "Spawnable"; }

    const char* SpawnableAssetHandler::GetGroup() const { return "Prefab"; }

    const char* SpawnableAssetHandler::GetBrowserIcon() const { return "Icons/Components/Viewport/EntityInSlice.png"; }

    void SpawnableAssetHandler::GetAssetTypeExtensions(VQStd::vector<VQStd::string>& extensions)
    {
        extensions.push_back(Spawnable::FileExtension);
    }

    VQ::u32 SpawnableAssetHandler::BuildSubId(VQStd::string_view id)
    {
        if (id.empty())
        {
            return 0;
        }
        // The name-based uuid starts with the first bytes of the name's SHA-1 digest.
        const VQ::Uuid digest = VQ::Uuid::CreateName(std::string_view(id.data(), id.size()));
        // Digest bytes 12 34 56 78 (hex) give 0x78563412 on every platform, because the value is
        // built by shifts. Each byte is widened first: as a promoted int, a byte of 0x80 or more
        // shifted by 24 would run into the sign bit.
        return VQ::u32(digest.m_data[0]) | (VQ::u32(digest.m_data[1]) << 8) | (VQ::u32(digest.m_data[2]) << 16) |
            (VQ::u32(digest.m_data[3]) << 24);
    }
} // namespace VqFramework
