#pragma once
// Object-stream data serializer of every value type that is a fixed number of
// floats (vectors, quaternion, colour, matrices): the binary form is the N
// floats with no header, byte-reversed for big-endian data; the text form is
// the float-array text. Include it only where a math type reflects itself.

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Math/FloatArrayTextSerializer.h>
#include <VqCore/Math/MathUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cmath>

namespace VQ
{
    template<class T, T (*CreateFromFloats)(const float*), void (T::*StoreToFloats)(float*) const, float (*GetEpsilon)(), std::size_t N>
    class FloatBasedContainerSerializer : public Serialize::IDataSerializer
    {
    public:
        static constexpr std::size_t ByteCount = N * sizeof(float);
        // The text of every float-based value fits this buffer; longer text is cut at its end.
        static constexpr std::size_t TextBufferSize = N * FloatArrayTextSerializer::MaxFloatTextLength + 1;

        std::size_t Save(const void* classPtr, IO::GenericStream& stream, bool isDataBigEndian = false) override
        {
            float values[N];
            (static_cast<const T*>(classPtr)->*StoreToFloats)(values);
            if (isDataBigEndian)
            {
                FloatArrayTextSerializer::SwapBytes(values, N);
            }
            return static_cast<std::size_t>(stream.Write(ByteCount, values));
        }

        bool Load(void* classPtr, IO::GenericStream& stream, unsigned int, bool isDataBigEndian = false) override
        {
            float values[N];
            if (!ReadFloats(stream, values))
            {
                return false;
            }
            if (isDataBigEndian)
            {
                FloatArrayTextSerializer::SwapBytes(values, N);
            }
            *static_cast<T*>(classPtr) = CreateFromFloats(values);
            return true;
        }

        std::size_t DataToText(IO::GenericStream& in, IO::GenericStream& out, bool isDataBigEndian) override
        {
            float values[N];
            if (!ReadFloats(in, values))
            {
                return 0;
            }
            char text[TextBufferSize];
            const std::size_t length = FloatArrayTextSerializer::DataToText(values, N, text, sizeof(text), isDataBigEndian);
            return length ? static_cast<std::size_t>(out.Write(length - 1, text)) : 0;
        }

        std::size_t TextToData(const char* text, unsigned int, IO::GenericStream& stream, bool isDataBigEndian = false) override
        {
            float values[N] = {};
            const std::size_t bytes = FloatArrayTextSerializer::TextToData(text, values, N, isDataBigEndian);
            stream.Seek(0, IO::GenericStream::SeekMode::Begin);
            return static_cast<std::size_t>(stream.Write(bytes, values));
        }

        bool CompareValueData(const void* lhs, const void* rhs) override
        {
            float left[N];
            float right[N];
            (static_cast<const T*>(lhs)->*StoreToFloats)(left);
            (static_cast<const T*>(rhs)->*StoreToFloats)(right);
            const float epsilon = GetEpsilon();
            for (std::size_t i = 0; i < N; ++i)
            {
                // The same infinity on both sides differs by NaN: the exact test keeps it equal.
                if (!(left[i] == right[i] || std::fabs(left[i] - right[i]) <= epsilon))
                {
                    return false;
                }
            }
            return true;
        }

        static FloatBasedContainerSerializer& GetInstance()
        {
            static FloatBasedContainerSerializer s_instance;
            return s_instance;
        }

    private:
        static bool ReadFloats(IO::GenericStream& stream, float (&values)[N])
        {
            return stream.GetLength() >= ByteCount && stream.Read(ByteCount, values) == ByteCount;
        }
    };

    //! Registers T with the serialize context as a primitive stored by its
    //! float-based serializer; other contexts are left alone.
    template<class T, T (*CreateFromFloats)(const float*), void (T::*StoreToFloats)(float*) const, std::size_t N>
    void ReflectFloatBasedType(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<T>()->Serializer(
                &FloatBasedContainerSerializer<T, CreateFromFloats, StoreToFloats, &GetTransformEpsilon, N>::GetInstance());
        }
    }
} // namespace VQ
