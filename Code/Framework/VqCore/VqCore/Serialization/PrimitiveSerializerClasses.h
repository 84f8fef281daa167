#pragma once
// The serializer classes of the fundamental types. Included by the serialize
// context's built-in reflection and by code that needs a serializer by name;
// everything else reaches them through the class data.

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/NumberConversion.h>
#include <VqCore/Serialization/Locale.h>
#include <VqCore/Serialization/SerializeInterfaces.h>

#include <algorithm>
#include <cfloat>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace VQ
{
    namespace PrimitiveSerialization
    {
        template<class T>
        T ReverseBytes(T value)
        {
            unsigned char bytes[sizeof(T)];
            std::memcpy(bytes, &value, sizeof(T));
            std::reverse(bytes, bytes + sizeof(T));
            std::memcpy(&value, bytes, sizeof(T));
            return value;
        }

        //! Writes what a formatting call put into a buffer of capacity bytes; its result is the length the
        //! whole text would have, which is more than the buffer holds when the text was cut.
        inline std::size_t WriteText(IO::GenericStream& out, const char* text, int length, std::size_t capacity)
        {
            if (length <= 0)
            {
                return 0;
            }
            VQ_Assert(static_cast<std::size_t>(length) < capacity, "Text form of %d characters does not fit its buffer", length);
            const std::size_t size = std::min(static_cast<std::size_t>(length), capacity - 1);
            return static_cast<std::size_t>(out.Write(static_cast<IO::SizeType>(size), text));
        }

        //! The shared byte scheme of the integer and floating-point serializers; the
        //! families differ in text form, parser, version message and comparison.
        template<class T, class Family>
        class BinaryValueSerializer : public Serialize::IDataSerializer
        {
        public:
            std::size_t Save(const void* classPtr, IO::GenericStream& stream, bool isDataBigEndian) override
            {
                T value = *static_cast<const T*>(classPtr);
                if (isDataBigEndian)
                {
                    value = ReverseBytes(value);
                }
                return static_cast<std::size_t>(stream.Write(sizeof(T), &value));
            }

            bool Load(void* classPtr, IO::GenericStream& stream, unsigned int, bool isDataBigEndian) override
            {
                if (stream.GetLength() < sizeof(T))
                {
                    return false;
                }
                T value;
                if (stream.Read(sizeof(T), &value) != sizeof(T))
                {
                    return false;
                }
                *static_cast<T*>(classPtr) = isDataBigEndian ? ReverseBytes(value) : value;
                return true;
            }

            std::size_t DataToText(IO::GenericStream& in, IO::GenericStream& out, bool isDataBigEndian) override
            {
                VQ_Assert(in.GetLength() == sizeof(T), "Invalid data size");
                T value{};
                in.Read(sizeof(T), &value);
                if (isDataBigEndian)
                {
                    value = ReverseBytes(value);
                }
                // "%.7f" of the largest double has its 309 integer digits, a sign, a point and 7 decimals.
                char text[DBL_MAX_10_EXP + 32];
                return WriteText(out, text, Family::Format(text, sizeof(text), value), sizeof(text));
            }

            std::size_t TextToData(const char* text, unsigned int textVersion, IO::GenericStream& stream, bool isDataBigEndian) override
            {
                VQ_Assert(textVersion == 0, "%s", Family::VersionMessage);
                const char* input = text ? text : "";
                const std::optional<T> parsed = Family::template Parse<T>(input);
                if (!parsed)
                {
                    // Any number written instead would load as another value; nothing is written, so the load
                    // of the element fails.
                    VQ_Error("Serialization", false, "The text '%s' is no value of a %d-byte %s", input, static_cast<int>(sizeof(T)),
                        std::is_floating_point_v<T> ? "number" : "integer");
                    return 0;
                }
                T value = *parsed;
                if (isDataBigEndian)
                {
                    value = ReverseBytes(value);
                }
                const std::size_t written = static_cast<std::size_t>(stream.Write(sizeof(T), &value));
                if constexpr (std::is_floating_point_v<T>)
                {
                    VQ_Assert(written == sizeof(T), "Invalid data size");
                }
                return written;
            }

            bool CompareValueData(const void* lhs, const void* rhs) override
            {
                return Family::Equal(*static_cast<const T*>(lhs), *static_cast<const T*>(rhs));
            }

            static BinaryValueSerializer& GetInstance()
            {
                static BinaryValueSerializer s_instance;
                return s_instance;
            }
        };

        template<class T>
        bool ExactlyEqual(T lhs, T rhs)
        {
            return lhs == rhs;
        }

        //! The text without the white space around it, which a hand-edited file may carry.
        inline std::string_view TrimmedText(const char* text)
        {
            std::string_view view(text);
            while (!view.empty() && Locale::IsBlank(view.front()))
            {
                view.remove_prefix(1);
            }
            while (!view.empty() && Locale::IsBlank(view.back()))
            {
                view.remove_suffix(1);
            }
            return view;
        }

        //! The whole text as a base-10 integer the type holds, and nothing otherwise: a text with no digits,
        //! with anything after them ("1e3", "12abc"), a negative one for an unsigned type or one past the range
        //! would otherwise load as another value, 0 or a cut-off one.
        template<class T>
        std::optional<T> ParseInteger(const char* text)
        {
            const NumberConversion::Checked<T> parsed = NumberConversion::ParseInteger<T>(TrimmedText(text));
            if (!parsed)
            {
                return std::nullopt;
            }
            return parsed.GetValue();
        }

        //! The whole text as a number of the type, and nothing for junk or a finite value beyond the type's
        //! largest. The infinities and NaN stay readable: "%.7f" writes them as "inf" and "nan".
        template<class T>
        std::optional<T> ParseFloating(const char* text)
        {
            const std::string_view trimmed = TrimmedText(text);
            if (trimmed.empty())
            {
                return std::nullopt;
            }
            const VQStd::string whole(trimmed.data(), trimmed.size());
            char* end = nullptr;
            errno = 0;
            const double value = Locale::ParseDouble(whole.c_str(), &end);
            if (end != whole.c_str() + whole.size() || (errno == ERANGE && std::isinf(value)))
            {
                return std::nullopt;
            }
            if constexpr (std::is_same_v<T, float>)
            {
                const NumberConversion::Checked<float> narrowed = NumberConversion::ToFloat(value);
                if (!narrowed)
                {
                    return std::nullopt;
                }
                return narrowed.GetValue();
            }
            else
            {
                return value;
            }
        }

        struct SignedFamily
        {
            static constexpr const char* VersionMessage = "Unknown char, short, int version!";
            template<class T>
            static int Format(char* buffer, std::size_t size, T value)
            {
                return std::snprintf(buffer, size, "%d", static_cast<int>(value));
            }
            template<class T>
            static std::optional<T> Parse(const char* text)
            {
                return ParseInteger<T>(text);
            }
            template<class T>
            static bool Equal(T lhs, T rhs)
            {
                return ExactlyEqual(lhs, rhs);
            }
        };

        struct UnsignedFamily
        {
            static constexpr const char* VersionMessage = "Unknown unsigned char, short, int version!";
            template<class T>
            static int Format(char* buffer, std::size_t size, T value)
            {
                return std::snprintf(buffer, size, "%u", static_cast<unsigned int>(value));
            }
            template<class T>
            static std::optional<T> Parse(const char* text)
            {
                return ParseInteger<T>(text);
            }
            template<class T>
            static bool Equal(T lhs, T rhs)
            {
                return ExactlyEqual(lhs, rhs);
            }
        };

        struct LongFamily : UnsignedFamily
        {
            static int Format(char* buffer, std::size_t size, long value) { return std::snprintf(buffer, size, "%ld", value); }
            static int Format(char* buffer, std::size_t size, unsigned long value) { return std::snprintf(buffer, size, "%lu", value); }
        };

        struct LongLongFamily : UnsignedFamily
        {
            static int Format(char* buffer, std::size_t size, long long value) { return std::snprintf(buffer, size, "%lld", value); }
            static int Format(char* buffer, std::size_t size, unsigned long long value)
            {
                return std::snprintf(buffer, size, "%llu", value);
            }
        };

        struct FloatFamily
        {
            static constexpr const char* VersionMessage = "Unknown float/double version!";
            template<class T>
            static int Format(char* buffer, std::size_t size, T value)
            {
                const int length = Locale::Format(buffer, size, "%.7f", static_cast<double>(value));
                if (length < 0 || static_cast<std::size_t>(length) >= size || std::isnan(value) || Parse<T>(buffer) == std::optional<T>(value))
                {
                    return length;
                }
                // Seven decimals are too few for this value (a small one, or one with more digits): the
                // shortest precision that gives every value of the type back exactly takes over.
                return Locale::Format(buffer, size, std::is_same_v<T, float> ? "%.9g" : "%.17g", static_cast<double>(value));
            }
            template<class T>
            static std::optional<T> Parse(const char* text)
            {
                return ParseFloating<T>(text);
            }
            template<class T>
            static bool Equal(T lhs, T rhs)
            {
                // A NaN fails both tests and so compares unequal; an infinity differs from itself by NaN,
                // which the exact test catches first.
                return lhs == rhs || std::fabs(lhs - rhs) <= std::numeric_limits<T>::epsilon();
            }
        };

        class BoolSerializer : public Serialize::IDataSerializer
        {
        public:
            std::size_t Save(const void* classPtr, IO::GenericStream& stream, bool) override
            {
                return static_cast<std::size_t>(stream.Write(1, classPtr));
            }

            bool Load(void* classPtr, IO::GenericStream& stream, unsigned int, bool) override
            {
                if (stream.GetLength() < 1)
                {
                    return false;
                }
                // A stored byte other than 0 or 1 must not become a bool holding it: any non-zero byte reads as true.
                unsigned char value = 0;
                if (stream.Read(1, &value) != 1)
                {
                    return false;
                }
                *static_cast<bool*>(classPtr) = value != 0;
                return true;
            }

            std::size_t DataToText(IO::GenericStream& in, IO::GenericStream& out, bool) override
            {
                VQ_Assert(in.GetLength() == 1, "Invalid data size");
                unsigned char value = 0;
                in.Read(1, &value);
                const char* text = value ? "true" : "false";
                return WriteText(out, text, static_cast<int>(std::strlen(text)), std::strlen(text) + 1);
            }

            std::size_t TextToData(const char* text, unsigned int, IO::GenericStream& stream, bool) override
            {
                // Any other text read as false could be the opposite of what was meant ("True", "1"); nothing is
                // written, so the load of the element fails.
                const std::string_view word = TrimmedText(text ? text : "");
                if (word != "true" && word != "false")
                {
                    VQ_Error("Serialization", false, "The text '%s' is no bool: 'true' or 'false'", text ? text : "");
                    return 0;
                }
                const unsigned char value = word == "true" ? 1 : 0;
                return static_cast<std::size_t>(stream.Write(1, &value));
            }

            bool CompareValueData(const void* lhs, const void* rhs) override
            {
                return *static_cast<const unsigned char*>(lhs) == *static_cast<const unsigned char*>(rhs);
            }

            static BoolSerializer& GetInstance()
            {
                static BoolSerializer s_instance;
                return s_instance;
            }
        };

    } // namespace PrimitiveSerialization

    template<class T>
    using IntSerializer = PrimitiveSerialization::BinaryValueSerializer<T, PrimitiveSerialization::SignedFamily>;
    template<class T>
    using UIntSerializer = PrimitiveSerialization::BinaryValueSerializer<T, PrimitiveSerialization::UnsignedFamily>;
    template<class T>
    using LongSerializer = PrimitiveSerialization::BinaryValueSerializer<T, PrimitiveSerialization::LongFamily>;
    template<class T>
    using ULongSerializer = PrimitiveSerialization::BinaryValueSerializer<T, PrimitiveSerialization::LongFamily>;
    using LongLongSerializer = PrimitiveSerialization::BinaryValueSerializer<long long, PrimitiveSerialization::LongLongFamily>;
    using ULongLongSerializer = PrimitiveSerialization::BinaryValueSerializer<unsigned long long, PrimitiveSerialization::LongLongFamily>;
    //! Values within the type's machine epsilon compare equal.
    template<class T>
    using FloatSerializer = PrimitiveSerialization::BinaryValueSerializer<T, PrimitiveSerialization::FloatFamily>;
    using BoolSerializer = PrimitiveSerialization::BoolSerializer;
} // namespace VQ
