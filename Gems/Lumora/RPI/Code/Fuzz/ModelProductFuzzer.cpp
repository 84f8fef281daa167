// libFuzzer entry point for model products: any bytes handed to the model,
// model LOD, morph-target meta and skin meta loaders must be refused or give
// a product whose queries answer without reading outside its data. There is
// no asset manager here, so referenced LODs and buffers never load: a model's
// ray queries then see LODs without data, and a LOD's meshes buffers without
// bytes, whatever their views claim.

#include "../../../../../Code/Framework/VqCore/Fuzz/QuietTrace.h"
#include "../../../../../Code/TestSupport/Tests/Common/ReflectionApplicationStub.h"

#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelAssetHandler.h>
#include <Lumora/RPI.Reflect/Model/ModelKdTree.h>
#include <Lumora/RPI.Reflect/Model/ModelLodAsset.h>
#include <Lumora/RPI.Reflect/Model/MorphTargetMetaAsset.h>
#include <Lumora/RPI.Reflect/Model/SkinMetaAsset.h>

#include <Lumora/RHI/ReflectSystemComponent.h>

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Name/NameDictionary.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
    using namespace VQ::RPI;

    struct Setup
    {
        Setup()
        {
            VQ::NameDictionary::Create();
            VQ::SerializeContext* context = &m_application.Serialize();
            VQ::Data::AssetData::Reflect(context);
            VQ::Name::Reflect(context);
            VQ::RHI::ReflectSystemComponent::Reflect(context);
            StreamingImageAsset::Reflect(context);
            BufferAsset::Reflect(context);
            BufferAssetView::Reflect(context);
            ModelLodAsset::Reflect(context);
            ModelAsset::Reflect(context);
            MorphTargetMetaAsset::Reflect(context);
            SkinMetaAsset::Reflect(context);
            m_models = std::make_unique<ModelAssetHandler>();
            m_lods = std::make_unique<AssetHandler<ModelLodAsset>>();
            m_morphs = std::make_unique<AssetHandler<MorphTargetMetaAsset>>();
            m_skins = std::make_unique<AssetHandler<SkinMetaAsset>>();
        }
        VqFuzz::QuietTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
        std::unique_ptr<ModelAssetHandler> m_models;
        std::unique_ptr<AssetHandler<ModelLodAsset>> m_lods;
        std::unique_ptr<AssetHandler<MorphTargetMetaAsset>> m_morphs;
        std::unique_ptr<AssetHandler<SkinMetaAsset>> m_skins;
    };

    Setup& Instance()
    {
        static Setup setup;
        return setup;
    }

    //! Loads the bytes into a new T that holds one use of its own, so its owner deletes it.
    template<class T>
    std::unique_ptr<T> Load(VQ::Data::AssetHandler& handler, const uint8_t* data, size_t size)
    {
        auto asset = std::make_unique<T>();
        asset->Acquire();
        auto stream = std::make_shared<VQ::Data::AssetDataStream>();
        stream->Open(VQStd::vector<VQ::u8>(data, data + size));
        const VQ::Data::Asset<VQ::Data::AssetData> reference(asset.get(), VQ::Data::AssetLoadBehavior::Default);
        if (handler.LoadAssetData(reference, stream, {}) != VQ::Data::AssetHandler::LoadResult::LoadComplete)
        {
            return nullptr;
        }
        return asset;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty product is the generated fallback model, which needs the asset manager.
    if (size == 0)
    {
        return 0;
    }
    Setup& setup = Instance();
    volatile unsigned sink = 0;
    const VQ::Vector3 start(0, 0, 10);
    const VQ::Vector3 direction(0, 0, -20);

    if (auto model = Load<ModelAsset>(*setup.m_models, data, size))
    {
        if (model->GetLodCount() > ModelAsset::MaxLodCount)
        {
            std::abort(); // a model never holds more LODs than its list's capacity
        }
        for (const auto& [id, slot] : model->GetMaterialSlots())
        {
            sink = sink + model->FindMaterialSlot(id).m_stableId;
        }
        sink = sink + static_cast<unsigned>(model->CalculateTriangleCount());
        float distance = 0;
        VQ::Vector3 normal;
        sink = sink + model->BruteForceRayIntersect(start, direction, distance, normal);
        ModelKdTree tree;
        tree.Build(model.get());
        sink = sink + tree.RayIntersection(start, direction, distance, normal);
    }

    if (auto lod = Load<ModelLodAsset>(*setup.m_lods, data, size))
    {
        for (const ModelLodAsset::Mesh& mesh : lod->GetMeshes())
        {
            sink = sink + mesh.GetVertexCount() + mesh.GetIndexCount();
            sink = sink + static_cast<unsigned>(ModelKdTree::GetPositionsBuffer(mesh).size());
            for (const auto& stream : mesh.GetStreamBufferInfoList())
            {
                sink = sink + static_cast<unsigned>(mesh.GetBufferTyped<float>(stream.m_bufferAssetView).size());
            }
        }
    }

    if (auto morphs = Load<MorphTargetMetaAsset>(*setup.m_morphs, data, size))
    {
        for (const auto& target : morphs->GetMorphTargets())
        {
            sink = sink + target.m_numVertices + static_cast<unsigned>(target.m_morphTargetName.size());
        }
    }

    if (auto skin = Load<SkinMetaAsset>(*setup.m_skins, data, size))
    {
        for (const auto& [name, index] : skin->GetJointNameToIndexMap())
        {
            if (skin->GetJointIndexByName(name) != index)
            {
                std::abort(); // every stored joint is found under its own name
            }
        }
    }
    return 0;
}
