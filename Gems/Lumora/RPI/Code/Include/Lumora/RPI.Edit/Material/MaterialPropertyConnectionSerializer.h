#pragma once
// The JSON form of one output connection of a property definition:
// {"type": "ShaderInput" | "ShaderOption" | "ShaderEnabled" | "InternalProperty",
// "name": text}, with the older "id" read where "name" is absent.

#include <Lumora/RPI.Edit/Material/MaterialPropertySourceData.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ::RPI
{
    class JsonMaterialPropertyConnectionSerializer : public VQ::BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonMaterialPropertyConnectionSerializer, "{2B7F00CF-51F7-4409-9C0E-914E59696FB9}", VQ::BaseJsonSerializer);
        VQ_CLASS_ALLOCATOR(JsonMaterialPropertyConnectionSerializer, VQ::SystemAllocator);

        VQ::JsonSerializationResult::Result Load(void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
            VQ::JsonDeserializerContext& context) override;
        VQ::JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
            const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context) override;
    };
} // namespace VQ::RPI
