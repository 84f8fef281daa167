// libFuzzer entry point for slice files: any bytes, read as an object stream
// with entities, data patches, slice components and slice metadata records
// reflected, must load or fail with a report, never crash or leak. The
// version converters of older slice references and metadata records run on
// whatever the input holds. Every root that loads is written back in each of
// the three forms, and the reader must take back what the writer wrote. The
// same bytes then go through the slice asset handler's load, which must take a
// slice root into the asset or refuse the input without leaking its entity.

#include "ObjectStreamRoundTrip.h"
#include "QuietTrace.h"

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/DataPatch.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>
#include <VqCore/Slice/SliceAsset.h>
#include <VqCore/Slice/SliceAssetHandler.h>
#include <VqCore/Slice/SliceComponent.h>
#include <VqCore/Slice/SliceMetadataInfoComponent.h>

#include <cstdint>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
    using VQ::ObjectStream;
    using VQ::SerializeContext;
    using VQ::Uuid;

    SerializeContext& Context()
    {
        static VqFuzz::QuietTrace trace;
        static SerializeContext* context = []()
        {
            auto* built = new SerializeContext(true, false);
            VQ::Entity::Reflect(built);
            VQ::DataPatch::Reflect(built);
            VQ::SliceComponent::Reflect(built);
            VQ::SliceMetadataInfoComponent::Reflect(built);
            // The container older slice references kept their instances in, so that their converter runs.
            VQ::SerializeGenericTypeInfo<VQStd::vector<VQ::SliceComponent::SliceInstance>>::GetGenericInfo()->Reflect(built);
            return built;
        }();
        return *context;
    }

    //! The handler, registered with an asset manager so that released slice assets come back to it and are deleted.
    VQ::SliceAssetHandler& Handler()
    {
        static VQ::SliceAssetHandler* handler = []()
        {
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            auto* created = new VQ::SliceAssetHandler(&Context());
            VQ::Data::AssetManager::Instance().RegisterHandler(created, VQ::SliceAsset::RTTI_Type());
            return created;
        }();
        return *handler;
    }

    void LoadThroughTheHandler(const std::uint8_t* data, std::size_t size)
    {
        VQ::SliceAssetHandler& handler = Handler();
        VQ::Data::Asset<VQ::Data::AssetData> asset(
            handler.CreateAsset(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), VQ::SliceAsset::RTTI_Type()), VQ::Data::AssetLoadBehavior::Default);
        auto stream = std::make_shared<VQ::Data::AssetDataStream>();
        stream->Open(VQ::Data::AssetDataStream::Buffer(data, data + size));
        const auto noLoads = [](const VQ::Data::AssetFilterInfo&) { return false; };
        const bool loaded = handler.LoadAssetData(asset, stream, noLoads) == VQ::Data::AssetHandler::LoadResult::LoadComplete;
        auto* slice = static_cast<VQ::SliceAsset*>(asset.GetData());
        if (loaded != (slice->GetEntity() != nullptr && slice->GetComponent() != nullptr))
        {
            std::fprintf(stderr, "the handler's result does not match what the asset holds\n");
            std::abort();
        }
        if (slice->GetComponent())
        {
            // Loaded slices listen to the slices they reference; this one is about to go.
            slice->GetComponent()->Deactivate();
        }
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VqFuzz::ReadAndWriteBack(Context(), data, size);
    LoadThroughTheHandler(data, size);
    return 0;
}
