#pragma once
// The JSON form of a property definition in a material type source. Its
// members are optional and unknown members are reported and skipped; "type"
// decides how "defaultValue" (any valid type), the limits "min", "max",
// "softMin", "softMax" and "step" (Int, UInt and Float only) and
// "vectorLabels" (vectors only) are read. "connection" is one connection
// object or an array of them; the older "id" is read where "name" is absent.
// A missing default becomes the type's default (opaque white for colours).

#include <Lumora/RPI.Edit/Material/MaterialPropertySourceData.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ::RPI
{
    class JsonMaterialPropertySerializer : public VQ::BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonMaterialPropertySerializer, "{1AFEC5BD-AB2E-4BDB-911B-80727EDA0C26}", VQ::BaseJsonSerializer);
        VQ_CLASS_ALLOCATOR(JsonMaterialPropertySerializer, VQ::SystemAllocator);

        VQ::JsonSerializationResult::Result Load(void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
            VQ::JsonDeserializerContext& context) override;
        VQ::JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
            const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context) override;

    private:
        using ResultCode = VQ::JsonSerializationResult::ResultCode;

        template<class T>
        ResultCode LoadNonNumericValues(
            MaterialPropertySourceData& property, const T& defaultValue, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context);
        template<class T>
        ResultCode LoadNumericValues(
            MaterialPropertySourceData& property, const T& defaultValue, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context);
        ResultCode LoadVectorLabels(MaterialPropertySourceData& property, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context);
        //! The value holds a T afterwards: the default, or what of it loaded.
        template<class T>
        ResultCode LoadVariant(
            MaterialPropertyValue& intoValue, const T& defaultValue, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context);
        //! The value changes only when a T loaded with success.
        template<class T>
        ResultCode LoadVariant(MaterialPropertyValue& intoValue, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context);

        template<class T>
        ResultCode StoreNonNumericValues(
            rapidjson::Value& outputValue, const MaterialPropertySourceData& property, const T& defaultValue, VQ::JsonSerializerContext& context);
        template<class T>
        ResultCode StoreNumericValues(
            rapidjson::Value& outputValue, const MaterialPropertySourceData& property, const T& defaultValue, VQ::JsonSerializerContext& context);
        ResultCode StoreVectorLabels(rapidjson::Value& outputValue, const MaterialPropertySourceData& property, VQ::JsonSerializerContext& context);
    };
} // namespace VQ::RPI
