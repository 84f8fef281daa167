#pragma once
// JSON serializer of the enum constant records of the edit context (a value
// and its description) for every enumeration: {"value": 5, "description": "Five"}.
// A missing member keeps the record's field.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ
{
    class EnumConstantJsonSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(EnumConstantJsonSerializer, "{8E0C1B04-7F3A-4B1E-9D5C-2A6F4E8B1C37}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(EnumConstantJsonSerializer, SystemAllocator)

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;
    };
} // namespace VQ
