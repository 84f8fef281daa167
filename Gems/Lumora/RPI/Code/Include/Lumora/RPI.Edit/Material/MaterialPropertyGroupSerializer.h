#pragma once
// The JSON form of a group definition of the older material type layout:
// {"name", "displayName", "description"}, with the older "id" read where
// "name" is absent.

#include <Lumora/RPI.Edit/Material/MaterialTypeSourceData.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ::RPI
{
    class JsonMaterialPropertyGroupSerializer : public VQ::BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonMaterialPropertyGroupSerializer, "{74C56BBC-2084-46AF-9393-04C2FBDF6B20}", VQ::BaseJsonSerializer);
        VQ_CLASS_ALLOCATOR(JsonMaterialPropertyGroupSerializer, VQ::SystemAllocator);

        VQ::JsonSerializationResult::Result Load(void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
            VQ::JsonDeserializerContext& context) override;
        VQ::JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
            const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context) override;
    };
} // namespace VQ::RPI
