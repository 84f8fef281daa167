#pragma once
// JSON serializers of the framework's two string types, VQStd::string and the
// string on the OS allocator. Each writes a JSON string; reads a string, and
// leniently a boolean or a number, so that a field that changed type still
// loads. Lengths come from the values, so embedded zero bytes survive.

#include <VqCore/Serialization/Json/BaseJsonSerializer.h>
#include <VqCore/std/string/osstring.h>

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

    class JsonOSStringSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonOSStringSerializer, "{A44A1650-9013-4DDA-9212-24CA38CA0476}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonOSStringSerializer, SystemAllocator)

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                              JsonSerializerContext& context) override;
    };
} // namespace VQ
