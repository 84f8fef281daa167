#pragma once
// JSON serializer of VQ::Name: the name's text as a JSON string.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ
{
    class NameJsonSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(NameJsonSerializer, "{81D0889A-A084-44EC-8CCE-61BF9C2A6FA5}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(NameJsonSerializer, SystemAllocator)

        //! Whatever the JSON held, the name is set: to the empty name when no text could be read.
        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;
    };
} // namespace VQ
