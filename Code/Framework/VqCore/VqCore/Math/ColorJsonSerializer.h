#pragma once
// JSON serializer of VQ::Color. Writes an array of floats r, g, b and, unless
// it equals the default's, a. Reads a float array, or an object whose last
// member named RGBA8/RGB8 (byte arrays), RGBA/RGB (float arrays) or HEXA/HEX
// (hex text), in any letter case, decides the colour.

#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ
{
    class Color;

    class JsonColorSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonColorSerializer, "{4C0CF19D-7F92-459A-88C3-47C07BE8BD45}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonColorSerializer, SystemAllocator)

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;
        OperationsFlags GetOperationsFlags() const override { return OperationsFlags::InitializesNewInstance; }

    private:
        enum class LoadAlpha
        {
            Yes = 0,
            No = 1,
            IfAvailable = 2,
        };

        JsonSerializationResult::Result LoadFloatArray(Color& output, const rapidjson::Value& inputValue, LoadAlpha loadAlpha,
                                                       JsonDeserializerContext& context);
        JsonSerializationResult::Result LoadByteArray(Color& output, const rapidjson::Value& inputValue, bool withAlpha,
                                                      JsonDeserializerContext& context);
        JsonSerializationResult::Result LoadHexString(Color& output, const rapidjson::Value& inputValue, bool withAlpha,
                                                      JsonDeserializerContext& context);
        JsonSerializationResult::Result LoadObject(Color& output, const rapidjson::Value& inputValue, JsonDeserializerContext& context);
        static s64 ClampToByteColorRange(s64 value);
    };
} // namespace VQ
