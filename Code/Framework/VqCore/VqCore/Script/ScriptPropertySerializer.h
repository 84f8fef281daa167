#pragma once
// JSON form of a dynamic serializable field, the holder of the object that an
// object-kind script property owns: the held object's type is known only at
// run time, so it is written as "$type" before the object under "value", and
// read back first.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ
{
    class ScriptPropertySerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(ScriptPropertySerializer, "{C7BECA49-84EF-45E6-A89D-052D61766197}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(ScriptPropertySerializer, SystemAllocator)

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;
    };
} // namespace VQ
