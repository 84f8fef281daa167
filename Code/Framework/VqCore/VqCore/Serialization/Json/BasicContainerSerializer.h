#pragma once
// JSON serializer of growable containers (vectors, fixed vectors, lists,
// sets): a JSON array read element by element through the container's
// adapter, optionally after clearing it; every element written in order.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ
{
    class JsonBasicContainerSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonBasicContainerSerializer, "{3E2D0315-BC21-4127-91A3-E5EFE6826ECE}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonBasicContainerSerializer, SystemAllocator)

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;

    protected:
        //! Whether existing elements go before loading; derived serializers may decide otherwise.
        virtual bool ShouldClearContainer(const JsonDeserializerContext& context) const;

        JsonSerializationResult::Result LoadContainer(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                                      JsonDeserializerContext& context);
    };
} // namespace VQ
