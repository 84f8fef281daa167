/*
 * Converts an EditorEntitySortComponent to and from a JSON object by handing each member to the
 * context's own serializers and merging their result codes. Both directions check the type id
 * before casting the untyped pointers, then treat the component id and the child order as separate
 * steps. Loading writes straight into the component's private containers, so it has to finish by
 * rebuilding the position cache. Storing reads the live order only, never the entry array, so the
 * entry array need not be current for a save to JSON.
 */
#include <VqToolsFramework/Entity/EditorEntitySortComponentSerializer.h>

#include <VqToolsFramework/Entity/EditorEntitySortComponent.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityIdMapper.h>

#include <VqCore/Component/JsonEntitySerializer.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/JsonSerializationMetadata.h>
#include <VqCore/Serialization/Json/StackedString.h>

#include <algorithm>

namespace VqToolsFramework::Components
{
    using namespace VQ::JsonSerializationResult;

    Result JsonEditorEntitySortComponentSerializer::Load(
        void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context)
    {
        VQ_Assert(outputValueTypeId == EditorEntitySortComponent::RTTI_Type(),
            "Unable to deserialize EditorEntitySortComponent from json because the provided type is %s.",
            outputValueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(outputValue, "Output value for JsonEditorEntitySortComponentSerializer can't be null.");
        // Tests the asserted conditions again, because an assert need not end the call, and the
        // static_cast below is only valid for exactly this type.
        if (!outputValue || outputValueTypeId != EditorEntitySortComponent::RTTI_Type())
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Failed to load EditorEntitySortComponent information.");
        }
        auto* component = static_cast<EditorEntitySortComponent*>(outputValue);

        ResultCode result(Tasks::ReadField);
        // Seeded with the current id, so a read that writes nothing leaves the component's id as
        // it was.
        VQ::u64 componentId = component->GetId();
        result.Combine(
            ContinueLoadingFromJsonObjectField(&componentId, VQ::VqTypeInfo<VQ::u64>::Uuid(), inputValue, rapidjson::StringRef("Id"), context));
        component->SetId(componentId);

        // Ids left from before the load would make the order look filled below and keep the entry
        // form from being read.
        component->m_childEntityOrderArray.clear();
        ResultCode orderResult = ContinueLoadingFromJsonObjectField(&component->m_childEntityOrderArray,
            VQ::VqTypeInfo<EntityOrderArray>::Uuid(), inputValue, rapidjson::StringRef("Child Entity Order"), context);
        // Tests the outcome rather than the presence of the member, so an array that is present
        // but holds no ids also leads to the entry form. The second read's result replaces the
        // first one's, and only that one is combined at the end.
        if (component->m_childEntityOrderArray.empty())
        {
            orderResult = ContinueLoadingFromJsonObjectField(&component->m_childEntityOrderEntryArray,
                VQ::VqTypeInfo<EditorEntitySortComponent::EntityOrderEntryArray>::Uuid(), inputValue,
                rapidjson::StringRef("ChildEntityOrderEntryArray"), context);
            auto& entries = component->m_childEntityOrderEntryArray;
            // Entries may be stored in any order; the sort index alone decides the position. For
            // example (C, 7), (A, 0), (B, 3) becomes A, B, C.
            std::sort(entries.begin(), entries.end(),
                [](const auto& lhs, const auto& rhs) { return lhs.m_sortIndex < rhs.m_sortIndex; });
            // Only the rank survives: the indexes 0, 3 and 7 of that example turn into positions
            // 0, 1 and 2, without gaps. With no entries the live order stays empty.
            component->m_childEntityOrderArray.resize(entries.size());
            for (size_t index = 0; index < entries.size(); ++index)
            {
                component->m_childEntityOrderArray[index] = entries[index].m_entityId;
            }
        }
        // The live order was filled without the component's add and remove methods, so lookups by
        // id would still answer from the old positions without this call. It runs for both stored
        // forms.
        component->RebuildEntityOrderCache();
        result.Combine(orderResult);

        return context.Report(result,
            result.GetProcessing() == Processing::Halted ? "Failed to load EditorEntitySortComponent information."
                                                         : "Successfully loaded EditorEntitySortComponent information.");
    }

    Result JsonEditorEntitySortComponentSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
        const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context)
    {
        VQ_Assert(valueTypeId == EditorEntitySortComponent::RTTI_Type(),
            "Unable to Serialize EditorEntitySortComponent because the provided type is %s.", valueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(inputValue, "Input value for JsonEditorEntitySortComponentSerializer can't be null.");
        if (!inputValue || valueTypeId != EditorEntitySortComponent::RTTI_Type())
        {
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Failed to store EditorEntitySortComponent information.");
        }
        const auto* component = static_cast<const EditorEntitySortComponent*>(inputValue);
        // May be null, when the caller has no default to compare with; each use below checks for
        // that.
        const auto* defaultComponent = static_cast<const EditorEntitySortComponent*>(defaultValue);

        ResultCode result(Tasks::WriteValue);
        {
            VQ::ScopedContextPath path(context, "m_id");
            const VQ::u64 componentId = component->GetId();
            // The 0 only fills the variable. Without a default component a null pointer is passed
            // below, so an id of 0 is not mistaken for a default value.
            const VQ::u64 defaultId = defaultComponent ? defaultComponent->GetId() : 0;
            result.Combine(ContinueStoringToJsonObjectField(outputValue, rapidjson::StringRef("Id"), &componentId,
                defaultComponent ? &defaultId : nullptr, VQ::VqTypeInfo<VQ::u64>::Uuid(), context));
        }
        {
            VQ::ScopedContextPath path(context, "m_childEntityOrderArray");
            // Children outside every prefab instance are written without the mapper's warning.
            auto* mapper = VQ::RttiCast<Prefab::InstanceEntityIdMapper>(VQ::JsonEntityIdSerializer::JsonEntityIdMapper::Find(context.GetMetadata()));
            // The mapper comes from the context's metadata and outlives this call, so its setting
            // is remembered rather than assumed to be false. Without a mapper the value is not
            // used.
            const bool previousFlag = mapper ? mapper->m_acceptUnregisteredEntity : false;
            if (mapper)
            {
                mapper->m_acceptUnregisteredEntity = true;
            }
            result.Combine(ContinueStoringToJsonObjectField(outputValue, rapidjson::StringRef("Child Entity Order"),
                &component->m_childEntityOrderArray, defaultComponent ? &defaultComponent->m_childEntityOrderArray : nullptr,
                VQ::VqTypeInfo<EntityOrderArray>::Uuid(), context));
            // Put back right after the order is written, so entity ids stored later with the same
            // context are treated as the caller set it.
            if (mapper)
            {
                mapper->m_acceptUnregisteredEntity = previousFlag;
            }
        }
        return context.Report(result,
            result.GetProcessing() == Processing::Halted ? "Failed to store EditorEntitySortComponent information."
                                                         : "Successfully stored EditorEntitySortComponent information.");
    }
} // namespace VqToolsFramework::Components
