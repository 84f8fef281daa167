#pragma once
// The JSON form of a material property value wherever a material source holds
// one. The reader does not know the property the value belongs to: it picks
// the alternative from the kind of JSON value alone (boolean, integer, number
// with a fraction, array of 2 to 4 numbers, colour object, string), and the
// consumer casts it to the property's type later. So an unsigned value that
// fits a signed 64-bit integer reads back as int32_t, and a colour written as
// four numbers reads back as a Vector4. Empty values, image references, image
// instances and sampler states have no JSON form here and are reported as
// unsupported when stored.

#include <Lumora/RPI.Reflect/Material/MaterialPropertyValue.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ::RPI
{
    class JsonMaterialPropertyValueSerializer : public VQ::BaseJsonSerializer
    {
    public:
        VQ_RTTI(VQ::RPI::JsonMaterialPropertyValueSerializer, "{A52B1ED8-C849-4269-9AA7-9D0814D2EC59}", VQ::BaseJsonSerializer);
        VQ_CLASS_ALLOCATOR(JsonMaterialPropertyValueSerializer, VQ::SystemAllocator);

        VQ::JsonSerializationResult::Result Load(void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
            VQ::JsonDeserializerContext& context) override;
        VQ::JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
            const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context) override;

    private:
        //! Reads the input as a T starting from `defaultValue`; the output holds a T afterwards whatever the result.
        template<class T>
        VQ::JsonSerializationResult::ResultCode LoadVariant(MaterialPropertyValue& intoValue, const T& defaultValue,
            const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context);
    };
} // namespace VQ::RPI
