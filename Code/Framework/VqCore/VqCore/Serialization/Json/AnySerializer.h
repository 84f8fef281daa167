#pragma once
// JSON serializer of VQStd::any: an object naming the held type in "$type"
// and holding the value in "Value" ("value" is read as well); an empty any is
// the explicit default "{}".

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ
{
    class JsonAnySerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonAnySerializer, "{699A0864-C4E2-4266-8141-99793C76870F}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonAnySerializer, SystemAllocator)

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;
    };
} // namespace VQ
