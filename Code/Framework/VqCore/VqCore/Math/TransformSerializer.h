#pragma once
// JSON serializer of VQ::Transform: an object with "Translation" (a vector),
// "Rotation" (a quaternion) and "Scale" (a float), each in its own type's JSON
// form. A missing member keeps the field; "{}" is the identity.

#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ
{
    class JsonTransformSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonTransformSerializer, "{51C321B8-9214-4E85-AA5C-B720428A3B17}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonTransformSerializer, SystemAllocator)

        static constexpr const char* TranslationTag = "Translation";
        static constexpr const char* RotationTag = "Rotation";
        static constexpr const char* ScaleTag = "Scale";

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;
        OperationsFlags GetOperationsFlags() const override { return OperationsFlags::InitializesNewInstance; }
    };
} // namespace VQ
