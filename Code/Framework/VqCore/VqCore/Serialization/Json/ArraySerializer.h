#pragma once
// JSON serializer of fixed-size arrays: a JSON array of at least N entries
// loads the N elements; a newly created array is filled from explicit
// defaults. Storing writes all N entries, an element at its default as "{}",
// so that every element keeps its position.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ
{
    class JsonArraySerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonArraySerializer, "{4AD184DD-A068-46D4-B364-2DDBCAB697B1}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonArraySerializer, SystemAllocator)

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;
        OperationsFlags GetOperationsFlags() const override { return OperationsFlags::ExplicitDefaultOnNewInstance; }

    private:
        JsonSerializationResult::Result LoadContainer(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                                      bool isNewInstance, JsonDeserializerContext& context);
    };
} // namespace VQ
