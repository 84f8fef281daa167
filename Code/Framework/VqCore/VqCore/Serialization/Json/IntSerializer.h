/*
 * Generates one serializer class per integer type from a single macro, so the classes differ only
 * in C++ type, name text and UUID. Each generated Load and Store casts the void pointers and
 * forwards at once to the LoadInt and StoreInt templates, which do the checking and converting.
 * The classes derive from a common base that supplies the operation flags, and none of them holds
 * state.
 */
#pragma once
// JSON serializers of the ten built-in integer types. Loading accepts
// numbers, booleans, integer text in base 10, 16, 8 or 2 and the explicit
// default (zero); every value is range-checked. Storing writes a plain JSON
// integer and leaves out a value equal to its default.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ
{
    // Gives the integer serializers one flag setting. With InitializesNewInstance, an explicit
    // default in JSON reaches LoadInt for a new object and sets it to zero; for an existing field
    // the deserializer answers without calling the serializer, and the field keeps its value.
    class BaseJsonIntegerSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(BaseJsonIntegerSerializer, "{FD060F54-D3B5-4D5B-B64A-AFE371CD6F20}", BaseJsonSerializer)

        OperationsFlags GetOperationsFlags() const override { return OperationsFlags::InitializesNewInstance; }
    };

    namespace SerializerInternal
    {
        //! typeWord names T in the assertion of a mismatched type id.
        template<class T>
        JsonSerializationResult::Result LoadInt(T* output, const Uuid& typeId, const rapidjson::Value& input, JsonDeserializerContext& context,
                                                const char* typeWord);
        // value and defaultValue are pointers so that null can be told apart from a number: a null
        // value is an error, a null defaultValue means that there is nothing to compare with.
        template<class T>
        JsonSerializationResult::Result StoreInt(rapidjson::Value& output, const T* value, const T* defaultValue, const Uuid& typeId,
                                                 JsonSerializerContext& context, const char* typeWord);
    } // namespace SerializerInternal

// The static_cast comes before the type check, but the pointer is not dereferenced until LoadInt
// or StoreInt has compared the type id with that of Type, so the id must be passed on as received.
// The backslashes join the body into one line, so a line comment inside it would swallow
// everything after it. TypeWord only feeds the assertion text.
#define VQ_JSON_INTEGER_SERIALIZER(ClassName, Type, TypeWord, UuidText)                                                                   \
    class ClassName : public BaseJsonIntegerSerializer                                                                                    \
    {                                                                                                                                     \
    public:                                                                                                                               \
        VQ_RTTI(ClassName, UuidText, BaseJsonIntegerSerializer)                                                                           \
        VQ_CLASS_ALLOCATOR(ClassName, SystemAllocator)                                                                                    \
                                                                                                                                          \
        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,       \
                                             JsonDeserializerContext& context) override                                                  \
        {                                                                                                                                 \
            return SerializerInternal::LoadInt(static_cast<Type*>(outputValue), outputValueTypeId, inputValue, context, TypeWord);       \
        }                                                                                                                                 \
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,           \
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override                           \
        {                                                                                                                                 \
            return SerializerInternal::StoreInt(outputValue, static_cast<const Type*>(inputValue), static_cast<const Type*>(defaultValue), \
                                                valueTypeId, context, TypeWord);                                                          \
        }                                                                                                                                 \
    };

    // Type and UuidText are what must not be mixed up: Type selects the template instance and the
    // width written, while the UUID is the identity of the serializer class itself, not of the
    // integer type, and has to differ in each row. A new row also needs its instantiation in the
    // source file.
    VQ_JSON_INTEGER_SERIALIZER(JsonCharSerializer, char, "char", "{CA2A4AAC-3068-40B2-94F8-A537FBA8236E}")
    VQ_JSON_INTEGER_SERIALIZER(JsonShortSerializer, short, "short", "{3D6789BD-231B-4E5D-B81D-609E71A2BCB5}")
    VQ_JSON_INTEGER_SERIALIZER(JsonIntSerializer, int, "int", "{29E26946-0F1F-44B0-A098-1171B7B0C8FA}")
    VQ_JSON_INTEGER_SERIALIZER(JsonLongSerializer, long, "long", "{0EB432D0-A0C8-43B2-9D65-A73A4D6DFE3E}")
    VQ_JSON_INTEGER_SERIALIZER(JsonLongLongSerializer, long long, "long long", "{5E7967DE-A4DC-40E1-81A1-2896A054BB8A}")
    VQ_JSON_INTEGER_SERIALIZER(JsonUnsignedCharSerializer, unsigned char, "unsigned char", "{1E6D606F-8490-4736-AAFF-91046FDEA2BB}")
    VQ_JSON_INTEGER_SERIALIZER(JsonUnsignedShortSerializer, unsigned short, "unsigned short", "{3C92D2CC-CB13-4A40-B779-47562EE36451}")
    VQ_JSON_INTEGER_SERIALIZER(JsonUnsignedIntSerializer, unsigned int, "unsigned int", "{70C0714A-690D-4F30-8986-ABC9DEFE9D62}")
    VQ_JSON_INTEGER_SERIALIZER(JsonUnsignedLongSerializer, unsigned long, "unsigned long", "{28E5499F-6AF4-4778-AE14-66BA40B56247}")
    VQ_JSON_INTEGER_SERIALIZER(JsonUnsignedLongLongSerializer, unsigned long long, "unsigned long long", "{AB048BB3-C280-4166-9E2E-54CE2C3413CA}")

#undef VQ_JSON_INTEGER_SERIALIZER
} // namespace VQ
