#pragma once
// Serializers for types that have no JSON form by design (variants,
// optionals, bitsets). They claim those types so that the value does not fall
// through to the generic class handling, and refuse it with a message that
// tells the document author why.

#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ
{
    class JsonUnsupportedTypesSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonUnsupportedTypesSerializer, "{AFCC76B9-1F28-429D-8B4E-020BFD95ADAC}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonUnsupportedTypesSerializer, SystemAllocator)

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                              JsonSerializerContext& context) override;

    protected:
        virtual VQStd::string_view GetMessage() const = 0;
    };

    class JsonVariantSerializer : public JsonUnsupportedTypesSerializer
    {
    public:
        VQ_RTTI(JsonVariantSerializer, "{08F8E746-F8A4-4E83-8902-713E90F3F498}", JsonUnsupportedTypesSerializer)
        VQ_CLASS_ALLOCATOR(JsonVariantSerializer, SystemAllocator)

    protected:
        VQStd::string_view GetMessage() const override;
    };

    class JsonOptionalSerializer : public JsonUnsupportedTypesSerializer
    {
    public:
        VQ_RTTI(JsonOptionalSerializer, "{F8AF1C95-BD1B-44D2-9B4A-F5726133A104}", JsonUnsupportedTypesSerializer)
        VQ_CLASS_ALLOCATOR(JsonOptionalSerializer, SystemAllocator)

    protected:
        VQStd::string_view GetMessage() const override;
    };

    class JsonBitsetSerializer : public JsonUnsupportedTypesSerializer
    {
    public:
        VQ_RTTI(JsonBitsetSerializer, "{10CE969D-D69E-4B3F-8593-069736F8F705}", JsonUnsupportedTypesSerializer)
        VQ_CLASS_ALLOCATOR(JsonBitsetSerializer, SystemAllocator)

    protected:
        VQStd::string_view GetMessage() const override;
    };
} // namespace VQ
