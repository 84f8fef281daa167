/*
 * Makes the procedural prefab asset and the prefab document holder known to the reflection
 * contexts, and moves the holder's document in and out of JSON. Load checks the input and passes
 * it to CopyValue, which rebuilds it in a document of its own; Store copies that document into the
 * output using the context's allocator. Both directions report their outcome through the context.
 */
#include <VqToolsFramework/Prefab/Procedural/ProceduralPrefabAsset.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::Prefab
{
    using namespace VQ::JsonSerializationResult;

    ProceduralPrefabAsset::ProceduralPrefabAsset(const VQ::Data::AssetId& assetId)
        : VQ::Data::AssetData(assetId)
    {
    }

    void ProceduralPrefabAsset::Reflect(VQ::ReflectContext* context)
    {
        // Stands outside the cast so that a JSON registration context, for which the cast below
        // gives null, still reaches the serializer registration.
        PrefabDomData::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ProceduralPrefabAsset, VQ::Data::AssetData>()
                ->Version(1)
                ->Field("Template Name", &ProceduralPrefabAsset::m_templateName)
                ->Field("Template ID", &ProceduralPrefabAsset::m_templateId);
        }
    }

    void PrefabDomData::Reflect(VQ::ReflectContext* context)
    {
        // Each call handles one kind of context. The serialize context learns the type without its
        // document as a field, since the JSON serializer carries the content.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<PrefabDomData>()->Version(1);
        }
        else if (auto* json = VQ::RttiCast<VQ::JsonRegistrationContext>(context))
        {
            // Bound by type id, so JSON for a PrefabDomData is handled by Load and Store below.
            json->Serializer<PrefabDomDataJsonSerializer>()->HandlesTypeId(VQ::VqTypeInfo<PrefabDomData>::Uuid());
        }
    }

    void PrefabDomData::CopyValue(const VqToolsFramework::Prefab::PrefabDomValue& value)
    {
        // Copied before the old document goes: the value may lie inside it. The fresh document's pool
        // replaces the old one, which goes with it.
        VqToolsFramework::Prefab::PrefabDom copy;
        // The copy has to use its own document's allocator, because the move that follows carries
        // that allocator along with the values.
        copy.CopyFrom(value, copy.GetAllocator());
        m_dom = std::move(copy);
    }

    // The held document is replaced only after every check has passed. An array or a string is
    // rejected as not being an object, and {} is rejected for having 0 members; a single member is
    // enough to be accepted.
    Result PrefabDomDataJsonSerializer::Load(
        void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context)
    {
        VQ_Assert(outputValueTypeId == VQ::VqTypeInfo<PrefabDomData>::Uuid(),
            "PrefabDomDataJsonSerializer Load against output typeID that was not PrefabDomData");
        VQ_Assert(outputValue, "PrefabDomDataJsonSerializer Load against null output");

        ResultCode result(Tasks::ReadField);
        if (!inputValue.IsObject())
        {
            // Combining the first report's code into result lets the returned report carry the
            // missing outcome too.
            result.Combine(context.Report(Tasks::ReadField, Outcomes::Missing, "Missing object").GetResultCode());
            return context.Report(result, "Prefab should be an object.");
        }
        if (inputValue.MemberCount() < 1)
        {
            result.Combine(context.Report(Tasks::ReadField, Outcomes::Missing, "Missing members").GetResultCode());
            return context.Report(result, "Prefab should have multiple members.");
        }
        // Repeats the asserted conditions as a real check, because execution can go on after an
        // assert. The cast below is from void*, so nothing else would catch a wrong type.
        if (!outputValue || outputValueTypeId != VQ::VqTypeInfo<PrefabDomData>::Uuid())
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "PrefabDomDataJsonSerializer has no PrefabDomData to load into.");
        }
        static_cast<PrefabDomData*>(outputValue)->CopyValue(inputValue);
        return context.Report(result, "Loaded procedural prefab");
    }

    // The default value is ignored: the document is written whole even when it equals the default.
    Result PrefabDomDataJsonSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, [[maybe_unused]] const void* defaultValue,
        const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context)
    {
        VQ_Assert(inputValue, "Input value for PrefabDomDataJsonSerializer can't be null.");
        VQ_Assert(valueTypeId == VQ::VqTypeInfo<PrefabDomData>::Uuid(), "Unable to Serialize because the provided type is not PrefabGroup::PrefabDomData.");
        if (!inputValue || valueTypeId != VQ::VqTypeInfo<PrefabDomData>::Uuid())
        {
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "PrefabDomDataJsonSerializer has no PrefabDomData to store.");
        }
        ResultCode result(Tasks::WriteValue, Outcomes::Success);
        // The output belongs to the context's JSON document, so its memory has to come from that
        // document's allocator and not from the holder's.
        outputValue.CopyFrom(static_cast<const PrefabDomData*>(inputValue)->GetValue(), context.GetJsonAllocator());
        return context.Report(result, "Stored procedural prefab");
    }
} // namespace VQ::Prefab
