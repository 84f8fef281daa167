#pragma once
// JSON serializer of the two path types: a JSON string in, a path with '/'
// separators out; paths are always written with forward slashes so that
// documents are the same on every platform.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ
{
    class JsonPathSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonPathSerializer, "{F6FBA901-07E0-4F03-A0B6-72A9A6CE1E96}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonPathSerializer, SystemAllocator)

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;
    };
} // namespace VQ
