#pragma once
// JSON serializers of the vectors and the quaternion. Written as an array of
// numbers (x, y, z, w); read from such an array, from an object of named
// components (vectors) or from an object of three Euler angles in degrees
// taken by position (quaternion). Components go through the float serializer
// of the registration context, so they read as every other float does.

#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ
{
    class BaseJsonVectorSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(BaseJsonVectorSerializer, "{C188D355-E6DF-4590-8B31-F40591F48A8E}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(BaseJsonVectorSerializer, SystemAllocator)

        OperationsFlags GetOperationsFlags() const override { return OperationsFlags::InitializesNewInstance; }
    };

#define VQ_JSON_MATH_VECTOR_SERIALIZER(ClassName, UuidString)                                                                          \
    class ClassName : public BaseJsonVectorSerializer                                                                                  \
    {                                                                                                                                  \
    public:                                                                                                                            \
        VQ_RTTI(ClassName, UuidString, BaseJsonVectorSerializer)                                                                       \
        VQ_CLASS_ALLOCATOR(ClassName, SystemAllocator)                                                                                 \
                                                                                                                                       \
        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,     \
                                             JsonDeserializerContext& context) override;                                               \
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,         \
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;                       \
    };

    VQ_JSON_MATH_VECTOR_SERIALIZER(JsonVector2Serializer, "{E1EAA209-9682-4120-B26B-3EDD9AD56D6F}")
    VQ_JSON_MATH_VECTOR_SERIALIZER(JsonVector3Serializer, "{BF82BBF3-3CD9-48DA-97CC-E4DF2EF01552}")
    VQ_JSON_MATH_VECTOR_SERIALIZER(JsonVector4Serializer, "{05B45EA7-7102-4281-8AA0-2AC72D74AAFD}")
    VQ_JSON_MATH_VECTOR_SERIALIZER(JsonQuaternionSerializer, "{18604375-3606-49AC-B366-0F6DF9149FF3}")

#undef VQ_JSON_MATH_VECTOR_SERIALIZER
} // namespace VQ
