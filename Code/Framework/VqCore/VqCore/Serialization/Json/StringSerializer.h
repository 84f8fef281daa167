#pragma once
// JSON serializer of VQStd::string. Writes a JSON string; reads a string,
// and leniently a boolean or a number, so that a field that changed type
// still loads. Lengths come from the values, so embedded zero bytes survive.

#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ
{
    class JsonStringSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonStringSerializer, "{4818998C-C796-47AC-AD93-A6F55C52E029}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonStringSerializer, SystemAllocator)

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                              JsonSerializerContext& context) override;
    };
} // namespace VQ
