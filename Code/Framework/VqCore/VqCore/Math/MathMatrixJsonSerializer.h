#pragma once
// JSON serializers of the 3x3, 3x4 and 4x4 matrices. Written as a flat array
// of the elements row by row; read from such an array or from an object that
// describes the matrix by a uniform scale, roll, pitch and yaw in degrees and,
// for the 3x4 and 4x4 matrices, a translation x, y, z.

#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ
{
    class BaseJsonMatrixSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(BaseJsonMatrixSerializer, "{18CA4637-C9B7-454B-9126-107E18A8C096}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(BaseJsonMatrixSerializer, SystemAllocator)

        OperationsFlags GetOperationsFlags() const override { return OperationsFlags::InitializesNewInstance; }
    };

#define VQ_JSON_MATH_MATRIX_SERIALIZER(ClassName, UuidString)                                                                          \
    class ClassName : public BaseJsonMatrixSerializer                                                                                  \
    {                                                                                                                                  \
    public:                                                                                                                            \
        VQ_RTTI(ClassName, UuidString, BaseJsonMatrixSerializer)                                                                       \
        VQ_CLASS_ALLOCATOR(ClassName, SystemAllocator)                                                                                 \
                                                                                                                                       \
        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,     \
                                             JsonDeserializerContext& context) override;                                               \
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,         \
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;                       \
    };

    VQ_JSON_MATH_MATRIX_SERIALIZER(JsonMatrix3x3Serializer, "{8C76CD6A-8576-4604-A746-CF7A7F20F366}")
    VQ_JSON_MATH_MATRIX_SERIALIZER(JsonMatrix3x4Serializer, "{E801333B-4AF1-4F43-976C-579670B02DC5}")
    VQ_JSON_MATH_MATRIX_SERIALIZER(JsonMatrix4x4Serializer, "{46E888FC-248A-4910-9221-4E101A10AEA1}")

#undef VQ_JSON_MATH_MATRIX_SERIALIZER
} // namespace VQ
