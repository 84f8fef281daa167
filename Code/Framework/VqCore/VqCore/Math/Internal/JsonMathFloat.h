#pragma once
// What the math JSON serializers share: every component of a math value is
// read through the float serializer of the registration context.

#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ::JsonMathInternal
{
    //! The serializer registered for float; null when the context has none.
    BaseJsonSerializer* FindFloatSerializer(const JsonBaseContext& context);

    //! Reads one float through that serializer.
    JsonSerializationResult::Result LoadFloat(BaseJsonSerializer& floatSerializer, float& value, const rapidjson::Value& input,
                                              JsonDeserializerContext& context);

    //! Hands an array or an object to its reader; every other JSON kind is
    //! reported as unsupported (null, booleans, strings, numbers) or unknown.
    template<class LoadArray, class LoadObject>
    JsonSerializationResult::Result LoadArrayOrObject(const rapidjson::Value& inputValue, JsonDeserializerContext& context,
                                                      LoadArray&& loadArray, LoadObject&& loadObject, const char* unsupportedMessage,
                                                      const char* unknownMessage)
    {
        using namespace JsonSerializationResult;
        switch (inputValue.GetType())
        {
        case rapidjson::kArrayType:
            return loadArray();
        case rapidjson::kObjectType:
            return loadObject();
        case rapidjson::kNullType:
        case rapidjson::kFalseType:
        case rapidjson::kTrueType:
        case rapidjson::kStringType:
        case rapidjson::kNumberType:
            return context.Report(Tasks::ReadField, Outcomes::Unsupported, unsupportedMessage);
        default:
            return context.Report(Tasks::ReadField, Outcomes::Unknown, unknownMessage);
        }
    }

    //! True when the result lets the load go on.
    inline bool IsCompleted(const JsonSerializationResult::Result& result)
    {
        return result.GetResultCode().GetProcessing() == JsonSerializationResult::Processing::Completed;
    }
} // namespace VQ::JsonMathInternal
