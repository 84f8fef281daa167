#include <VqCore/Math/Transform.h>

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Math/FloatArrayTextSerializer.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/MathUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VQ
{
    namespace
    {
        // Older streams hold a 3x4 matrix (version 0) or a per-axis scale
        // (version 1); every transform is written in the uniform-scale layout.
        constexpr std::size_t MatrixFloatCount = 12;
        constexpr std::size_t AxisScaleFloatCount = 10;
        constexpr std::size_t UniformScaleFloatCount = 8;
        constexpr std::size_t TextBufferSize = 256;

        std::size_t FloatCountOfVersion(unsigned int version)
        {
            switch (version)
            {
            case 0:
                return MatrixFloatCount;
            case 1:
                return AxisScaleFloatCount;
            default:
                return UniformScaleFloatCount;
            }
        }

        Transform FromFloats(const float* values, unsigned int version)
        {
            switch (version)
            {
            case 0:
                return Transform::CreateFromMatrix3x4(Matrix3x4::CreateFromColumnMajorFloat12(values));
            case 1:
            {
                const Quaternion rotation = Quaternion::CreateIdentity() * Quaternion(values[0], values[1], values[2], values[3]);
                const float scale = std::max(values[4], std::max(values[5], values[6]));
                const Vector3 translation = Vector3(values[7], values[8], values[9]) + rotation.TransformVector(Vector3::CreateZero());
                return Transform(translation, rotation, scale);
            }
            default:
                return Transform(Vector3(values[5], values[6], values[7]), Quaternion(values[0], values[1], values[2], values[3]), values[4]);
            }
        }

        void ToFloats(const Transform& transform, float (&values)[UniformScaleFloatCount])
        {
            transform.GetRotation().StoreToFloat4(values);
            values[4] = transform.GetUniformScale();
            transform.GetTranslation().StoreToFloat3(values + 5);
        }

        class TransformSerializer : public Serialize::IDataSerializer
        {
        public:
            std::size_t Save(const void* classPtr, IO::GenericStream& stream, bool isDataBigEndian = false) override
            {
                float values[UniformScaleFloatCount];
                ToFloats(*static_cast<const Transform*>(classPtr), values);
                if (isDataBigEndian)
                {
                    FloatArrayTextSerializer::SwapBytes(values, UniformScaleFloatCount);
                }
                return static_cast<std::size_t>(stream.Write(sizeof(values), values));
            }

            bool Load(void* classPtr, IO::GenericStream& stream, unsigned int version, bool isDataBigEndian = false) override
            {
                const std::size_t count = FloatCountOfVersion(version);
                float values[MatrixFloatCount];
                if (stream.GetLength() < count * sizeof(float) || stream.Read(count * sizeof(float), values) != count * sizeof(float))
                {
                    return false;
                }
                if (isDataBigEndian)
                {
                    FloatArrayTextSerializer::SwapBytes(values, count);
                }
                *static_cast<Transform*>(classPtr) = FromFloats(values, version);
                return true;
            }

            std::size_t DataToText(IO::GenericStream& in, IO::GenericStream& out, bool isDataBigEndian) override
            {
                float values[UniformScaleFloatCount];
                if (in.GetLength() < sizeof(values) || in.Read(sizeof(values), values) != sizeof(values))
                {
                    return 0;
                }
                char text[TextBufferSize];
                const std::size_t length =
                    FloatArrayTextSerializer::DataToText(values, UniformScaleFloatCount, text, sizeof(text), isDataBigEndian);
                return length ? static_cast<std::size_t>(out.Write(length - 1, text)) : 0;
            }

            std::size_t TextToData(const char* text, unsigned int textVersion, IO::GenericStream& stream, bool isDataBigEndian = false) override
            {
                float values[MatrixFloatCount] = {};
                const std::size_t bytes = FloatArrayTextSerializer::TextToData(text, values, FloatCountOfVersion(textVersion), isDataBigEndian);
                stream.Seek(0, IO::GenericStream::SeekMode::Begin);
                return static_cast<std::size_t>(stream.Write(bytes, values));
            }

            bool CompareValueData(const void* lhs, const void* rhs) override
            {
                return static_cast<const Transform*>(lhs)->IsClose(*static_cast<const Transform*>(rhs), GetTransformEpsilon());
            }
        };

        TransformSerializer& GetTransformSerializer()
        {
            static TransformSerializer s_instance;
            return s_instance;
        }
    } // namespace

    void Transform::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<Transform>()->Version(2)->Serializer(&GetTransformSerializer());
        }
    }
} // namespace VQ
