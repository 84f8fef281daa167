#pragma once
// JSON serializer of pairs and tuples: a JSON array of the members in order;
// a member at its defaults is an empty object, and a tuple whose members are
// all at their defaults is left out.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ
{
    class JsonTupleSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonTupleSerializer, "{1AA0ADC1-395A-4223-8A73-304ACDEE7793}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonTupleSerializer, SystemAllocator)

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;
        OperationsFlags GetOperationsFlags() const override { return OperationsFlags::InitializesNewInstance; }

    private:
        JsonSerializationResult::Result LoadContainer(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                                      bool isExplicitDefault, JsonDeserializerContext& context);
    };
} // namespace VQ
