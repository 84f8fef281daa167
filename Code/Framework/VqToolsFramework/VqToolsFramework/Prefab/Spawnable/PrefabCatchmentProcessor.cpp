#include <VqToolsFramework/Prefab/Spawnable/PrefabCatchmentProcessor.h>

#include <VqToolsFramework/Prefab/Spawnable/PrefabDocument.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabProcessorContext.h>
#include <VqToolsFramework/Prefab/Spawnable/ProcessedObjectStore.h>
#include <VqToolsFramework/Prefab/Spawnable/SpawnableUtils.h>

#include <VqFramework/Spawnable/Spawnable.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <VqCore/std/containers.h>

#include <algorithm>

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    void PrefabCatchmentProcessor::Process(PrefabProcessorContext& context)
    {
        const VQ::DataStream::StreamType serializationFormat =
            m_serializationFormat == SerializationFormats::Binary ? VQ::DataStream::StreamBinary : VQ::DataStream::StreamXml;
        // A listener of a product's post-processing may add a document; the listing takes it in only once it
        // has ended, so the documents are listed again until none is new, or that one would be left without a product.
        VQStd::unordered_set<VQStd::string> caught;
        bool foundNew = true;
        while (foundNew)
        {
            foundNew = false;
            context.ListPrefabs(
                [&context, &caught, &foundNew, serializationFormat](PrefabDocument& prefab)
                {
                    if (caught.insert(prefab.GetName()).second)
                    {
                        foundNew = true;
                        ProcessPrefab(context, prefab, serializationFormat);
                    }
                });
        }
    }

    void PrefabCatchmentProcessor::ProcessPrefab(
        PrefabProcessorContext& context, PrefabDocument& prefab, VQ::DataStream::StreamType serializationFormat)
    {
        VQStd::string uniqueName = prefab.GetName() + "." + VqFramework::Spawnable::FileExtension;
        // The document was caught already (a stack that names this processor twice): its entities are in that
        // product, and a second one under the same id and asset id would hold none and be written over the first.
        const PrefabProcessorContext::ProcessedObjectStoreContainer& products = context.GetProcessedObjects();
        if (std::any_of(products.begin(), products.end(), [&uniqueName](const ProcessedObjectStore& product) { return product.GetId() == uniqueName; }))
        {
            VQ_Warning("Prefabs", false, "Prefab '%s' has been made into the product '%s' already; it is not made into another one.",
                prefab.GetName().c_str(), uniqueName.c_str());
            return;
        }

        auto serializer = [serializationFormat](VQStd::vector<VQ::u8>& output, const ProcessedObjectStore& object) -> bool
        {
            // The object stream needs a context: the application's is the one the product is read back with.
            VQ::SerializeContext* serializeContext = VQ::EntityUtils::GetApplicationSerializeContext();
            if (!serializeContext || !object.HasAsset())
            {
                return false;
            }
            // Products can be large; growing by up to 5 MiB at a time keeps their many small writes from reallocating each time.
            VQ::IO::ByteContainerStream stream(&output, 0x500000);
            const VQ::Data::AssetData& asset = object.GetAsset();
            return VQ::Utils::SaveObjectToStream(stream, serializationFormat, &asset, asset.RTTI_GetType(), serializeContext);
        };

        auto&& [object, spawnable] =
            ProcessedObjectStore::Create<VqFramework::Spawnable>(std::move(uniqueName), context.GetSourceUuid(), std::move(serializer));
        if (!spawnable)
        {
            VQ_Assert(false, "Failed to create a new spawnable.");
            return;
        }

        object.GetReferencedAssets() = prefab.GetReferencedAssets();

        Instance& instance = prefab.GetInstance();
        context.ResolveSpawnableEntityAliases(prefab.GetName(), *spawnable, instance);

        VqFramework::Spawnable::EntityList& entities = spawnable->GetEntities();
        instance.DetachAllEntitiesInHierarchy(
            [&entities, &context](std::unique_ptr<VQ::Entity> entity)
            {
                if (!entity)
                {
                    return;
                }
                entity->InvalidateDependencies();
                const VQ::Entity::DependencySortOutcome evaluation = entity->EvaluateDependenciesGetDetails();
                if (evaluation.IsSuccess())
                {
                    entities.push_back(std::move(entity));
                    return;
                }
                VQ_Error("Prefabs", false, "Entity '%s' [%llu] cannot be activated for the following reason: %s", entity->GetName().c_str(),
                    static_cast<unsigned long long>(static_cast<VQ::u64>(entity->GetId())), evaluation.GetError().m_message.c_str());
                context.ErrorEncountered();
            });

        SpawnableUtils::SortEntitiesByTransformHierarchy(*spawnable);

        context.SendSpawnablePostProcessEvent(prefab.GetName(), *spawnable);
        context.GetProcessedObjects().push_back(std::move(object));
    }

    void PrefabCatchmentProcessor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Enum<SerializationFormats>()->Value("Binary", SerializationFormats::Binary)->Value("Text", SerializationFormats::Text);
            serialize->Class<PrefabCatchmentProcessor, PrefabProcessor>()->Version(3)->Field(
                "SerializationFormat", &PrefabCatchmentProcessor::m_serializationFormat);
        }
    }
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
