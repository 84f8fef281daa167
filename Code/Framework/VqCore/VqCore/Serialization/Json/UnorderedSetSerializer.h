#pragma once
// JSON serializer of unordered sets: an array of the elements like any basic
// container, written sorted so that the text does not depend on hashing.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BasicContainerSerializer.h>

namespace VQ
{
    class JsonUnorderedSetContainerSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonUnorderedSetContainerSerializer, "{4229622F-0F18-4A52-BB22-CEE3FD13A21D}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonUnorderedSetContainerSerializer, SystemAllocator)

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        //! A set is always written whole; its default is not used.
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;

    private:
        JsonBasicContainerSerializer m_containerSerializer;
    };
} // namespace VQ
