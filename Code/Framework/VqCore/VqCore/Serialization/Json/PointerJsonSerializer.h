#pragma once
// JSON serializer of VQ::PointerObject: the raw address as a number (a text
// in decimal or "0x" hexadecimal also loads) and the type id. The address only
// means something inside the process that wrote it.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ
{
    class PointerJsonSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(PointerJsonSerializer, "{4DC82ED8-1963-4408-980A-E0A512A12EC6}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(PointerJsonSerializer, SystemAllocator)

        //! The output changes only when both members loaded.
        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;
        OperationsFlags GetOperationsFlags() const override { return OperationsFlags::HandlesExplicitDefault; }
    };
} // namespace VQ
