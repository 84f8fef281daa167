#pragma once
// JSON serializer of bool: reads booleans, numbers (non-zero is true) and
// the texts "true", "false" in any case or an integer; writes true or false.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ
{
    class JsonBoolSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonBoolSerializer, "{54A80CAA-1A01-4EED-9F99-D5809A17D310}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonBoolSerializer, SystemAllocator)

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;
        OperationsFlags GetOperationsFlags() const override { return OperationsFlags::InitializesNewInstance; }
    };
} // namespace VQ
