#pragma once
// The JSON form of an editor entity's child order, as prefab files hold it:
// the component id as "Id" and the live order as the array of entity ids
// "Child Entity Order". On loading, the stored entry form
// "ChildEntityOrderEntryArray" (objects with "EntityId" and "SortIndex") is
// read only when the array yields no ids. A member that fails does not stop
// the other; the combined result is reported with one message per direction.
// Stateless; the mapper flag it sets while storing is put back before it returns.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VqToolsFramework::Components
{
    class JsonEditorEntitySortComponentSerializer : public VQ::BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonEditorEntitySortComponentSerializer, "{F2A6C0E5-3B8D-4E71-9A42-6D1C5E0B7F93}", VQ::BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonEditorEntitySortComponentSerializer, VQ::SystemAllocator)

        VQ::JsonSerializationResult::Result Load(void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
            VQ::JsonDeserializerContext& context) override;
        VQ::JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
            const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context) override;
    };
} // namespace VqToolsFramework::Components
