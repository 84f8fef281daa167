/*
 * Implements the loading and storing that the integer serializer classes share, once per width, as
 * templates over the C++ type. Both functions check the type id before they touch the object,
 * since the pointer was cast from void and nothing else proves its width. LoadInt then branches on
 * the JSON type and leaves text and number conversion to helpers that take the target by
 * reference. The explicit instantiations at the end make the templates linkable from the header's
 * classes.
 */
#include <VqCore/Serialization/Json/IntSerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/JsonNumericConversion.h>

namespace VQ::SerializerInternal
{
    using namespace JsonSerializationResult;

    // The order of checks matters: type id, then null target, then explicit default, then the JSON
    // type. The explicit default has to come before the switch, which would otherwise judge it by
    // its plain JSON type.
    template<class T>
    Result LoadInt(T* output, const Uuid& typeId, const rapidjson::Value& input, JsonDeserializerContext& context, const char* typeWord)
    {
        VQ_Assert(typeId == VqTypeInfo<T>::Uuid(), "Unable to deserialize %s to json because the provided type is %s", typeWord,
                  typeId.ToString<VQStd::string>().c_str());
        // Another type's object: writing an integer of this width into it would corrupt it.
        if (typeId != VqTypeInfo<T>::Uuid())
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Unable to load an integer into an object of another type.");
        }
        if (!output)
        {
            return BaseJsonSerializer::ReportMissingOutput(context);
        }
        if (BaseJsonSerializer::IsExplicitDefault(input))
        {
            *output = 0;
            return context.Report(Tasks::ReadField, Outcomes::DefaultsUsed, "Integer value set to default of zero.");
        }
        switch (input.GetType())
        {
        case rapidjson::kNullType:
        case rapidjson::kObjectType:
        case rapidjson::kArrayType:
            return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Unsupported type. Integers can't be read from arrays, objects or null.");
        case rapidjson::kFalseType:
        case rapidjson::kTrueType:
            *output = input.IsTrue() ? 1 : 0;
            return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully converted boolean to integer value.");
        case rapidjson::kStringType:
            // The length goes along with the pointer because a JSON string may contain null
            // characters, at which a plain C string would end early.
            return ParseIntegerText(*output, input.GetString(), input.GetStringLength(), context);
        case rapidjson::kNumberType:
        {
            // The conversion's own code is passed on unchanged; its outcome only selects the
            // message.
            const ResultCode cast = CastJsonNumber(*output, input, context);
            return context.Report(cast, cast.GetOutcome() == Outcomes::Success ? "Successfully read integer value from number field."
                                                                              : "Failed to read integer value from number field.");
        }
        }
        // Reached only when GetType returns something outside the seven RapidJSON types handled
        // above.
        return context.Report(Tasks::ReadField, Outcomes::Unknown, "Unknown json type encountered for integer.");
    }

    // value may not be null, but defaultValue may: null means that the value is written whatever
    // it is.
    template<class T>
    Result StoreInt(rapidjson::Value& output, const T* value, const T* defaultValue, const Uuid& typeId, JsonSerializerContext& context,
                    const char* typeWord)
    {
        VQ_Assert(typeId == VqTypeInfo<T>::Uuid(), "Unable to serialize %s to json because the provided type is %s", typeWord,
                  typeId.ToString<VQStd::string>().c_str());
        // Both tests stand before the first dereference: a foreign type id would make *value read
        // the wrong number of bytes.
        if (typeId != VqTypeInfo<T>::Uuid() || !value)
        {
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Unable to store an integer from a missing object or one of another type.");
        }
        // With value 7 and default 7, output is left untouched and DefaultsUsed tells the caller
        // that there is nothing to write. With default 5, or with a context that keeps defaults, 7
        // is written.
        if (defaultValue && !context.ShouldKeepDefaults() && *value == *defaultValue)
        {
            return context.Report(Tasks::WriteValue, Outcomes::DefaultsUsed, "Skipped integer value because default was used.");
        }
        // Chosen per type at compile time. An unsigned 18446744073709551615 sent through s64 would
        // come out as -1, and a short of -3 sent through u64 as 18446744073709551613. Plain char
        // takes either branch, as its signedness depends on the platform.
        if constexpr (std::is_signed_v<T>)
        {
            output.SetInt64(static_cast<s64>(*value));
        }
        else
        {
            output.SetUint64(static_cast<u64>(*value));
        }
        return context.Report(Tasks::WriteValue, Outcomes::Success, "Successfully stored integer value.");
    }

// The template bodies live in this source file while the classes that call them are defined in a
// header. Without an explicit instantiation for a type, its serializer would compile and then fail
// to link.
#define VQ_JSON_INTEGER_INSTANCES(Type)                                                                                               \
    template Result LoadInt<Type>(Type*, const Uuid&, const rapidjson::Value&, JsonDeserializerContext&, const char*);              \
    template Result StoreInt<Type>(rapidjson::Value&, const Type*, const Type*, const Uuid&, JsonSerializerContext&, const char*);

    // The list has to match the serializers declared in the header. long and long long both appear
    // because they are distinct types even where they have the same size.
    VQ_JSON_INTEGER_INSTANCES(char)
    VQ_JSON_INTEGER_INSTANCES(short)
    VQ_JSON_INTEGER_INSTANCES(int)
    VQ_JSON_INTEGER_INSTANCES(long)
    VQ_JSON_INTEGER_INSTANCES(long long)
    VQ_JSON_INTEGER_INSTANCES(unsigned char)
    VQ_JSON_INTEGER_INSTANCES(unsigned short)
    VQ_JSON_INTEGER_INSTANCES(unsigned int)
    VQ_JSON_INTEGER_INSTANCES(unsigned long)
    VQ_JSON_INTEGER_INSTANCES(unsigned long long)

#undef VQ_JSON_INTEGER_INSTANCES
} // namespace VQ::SerializerInternal
