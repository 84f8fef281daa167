#include <VqCore/Serialization/Json/PathSerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Path/PathReflect.h>

#include <algorithm>
#include <cstdio>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace JsonPathSerializerInternal
    {
        template<class PathType>
        Result Load(PathType* output, const rapidjson::Value& input, JsonDeserializerContext& context)
        {
            switch (input.GetType())
            {
            case rapidjson::kStringType:
            {
                const VQStd::string_view text(input.GetString(), input.GetStringLength());
                if constexpr (std::is_same_v<PathType, IO::FixedMaxPath>)
                {
                    if (text.size() > IO::MaxPathLength)
                    {
                        char message[256];
                        snprintf(message, sizeof(message),
                                 "Json string value is too large to fit within path type %s. It needs to be less than %zu code points",
                                 VqTypeInfo<IO::FixedMaxPath>::Uuid().ToString<VQStd::string>().c_str(), IO::MaxPathLength);
                        return context.Report(Tasks::ReadField, Outcomes::Invalid, message);
                    }
                }
                *output = PathType(text, IO::PosixPathSeparator);
                return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully read path.");
            }
            case rapidjson::kNullType:
            case rapidjson::kFalseType:
            case rapidjson::kTrueType:
            case rapidjson::kObjectType:
            case rapidjson::kArrayType:
            case rapidjson::kNumberType:
                return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Unsupported type. String values can't be read from arrays, objects or null.");
            }
            return context.Report(Tasks::ReadField, Outcomes::Unknown, "Unknown json type encountered for string value.");
        }

        template<class PathType>
        Result Store(rapidjson::Value& output, const PathType& value, const PathType* defaultValue, JsonSerializerContext& context)
        {
            if (defaultValue && !context.ShouldKeepDefaults() && IO::PathView(value).Compare(IO::PathView(*defaultValue)) == 0)
            {
                return context.Report(Tasks::WriteValue, Outcomes::DefaultsUsed, "Default Path used.");
            }
            typename PathType::string_type text = value.Native();
            std::replace(text.begin(), text.end(), '\\', '/');
            output.SetString(text.data(), static_cast<rapidjson::SizeType>(text.size()), context.GetJsonAllocator());
            return context.Report(Tasks::WriteValue, Outcomes::Success, "Path successfully stored.");
        }

        VQStd::string Braced(const Uuid& id)
        {
            return id.ToString<VQStd::string>();
        }
    } // namespace JsonPathSerializerInternal

    Result JsonPathSerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                    JsonDeserializerContext& context)
    {
        using namespace JsonPathSerializerInternal;
        const bool isPath = outputValueTypeId == VqTypeInfo<IO::Path>::Uuid();
        if (!isPath && outputValueTypeId != VqTypeInfo<IO::FixedMaxPath>::Uuid())
        {
            const VQStd::string id = Braced(outputValueTypeId);
            VQ_Assert(false, "Unable to serialize json string to a path of type %s", id.c_str());
            char message[128];
            snprintf(message, sizeof(message), "Output value type ID %s is not a valid Path type", id.c_str());
            return context.Report(Tasks::ReadField, Outcomes::TypeMismatch, message);
        }
        VQ_Assert(outputValue, "Expected a valid pointer to load from json value.");
        if (!outputValue)
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Expected a valid pointer to load from json value.");
        }
        return isPath ? JsonPathSerializerInternal::Load(static_cast<IO::Path*>(outputValue), inputValue, context)
                      : JsonPathSerializerInternal::Load(static_cast<IO::FixedMaxPath*>(outputValue), inputValue, context);
    }

    Result JsonPathSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                     JsonSerializerContext& context)
    {
        using namespace JsonPathSerializerInternal;
        if (valueTypeId == VqTypeInfo<IO::Path>::Uuid())
        {
            return JsonPathSerializerInternal::Store(outputValue, *static_cast<const IO::Path*>(inputValue), static_cast<const IO::Path*>(defaultValue),
                                                     context);
        }
        if (valueTypeId == VqTypeInfo<IO::FixedMaxPath>::Uuid())
        {
            return JsonPathSerializerInternal::Store(outputValue, *static_cast<const IO::FixedMaxPath*>(inputValue),
                                                     static_cast<const IO::FixedMaxPath*>(defaultValue), context);
        }
        const VQStd::string id = Braced(valueTypeId);
        VQ_Assert(false, "Unable to serialize path type %s to a json string", id.c_str());
        char message[128];
        snprintf(message, sizeof(message), "Input value type ID %s is not a valid Path type", id.c_str());
        return context.Report(Tasks::WriteValue, Outcomes::TypeMismatch, message);
    }
} // namespace VQ
