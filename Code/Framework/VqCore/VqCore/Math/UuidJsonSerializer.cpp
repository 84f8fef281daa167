/*
 * Reads and writes a Uuid as a JSON string. Load and Store do their work through UnreportedLoad
 * and UnreportedStore, which return a result code with its message, and then report that pair to
 * the context once. Loading first sorts out defaults and zero ids, then non-string values, and
 * finally searches the string with the regular expression before Uuid parses the match. The
 * strings and the expression built in the constructor are only read afterwards.
 */
#include <VqCore/Math/UuidJsonSerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Uuid.h>

#include <cstring>

namespace VQ
{
    using namespace JsonSerializationResult;

    // Prepares the two spellings of the zero id, 38 characters with dashes and 34 without, and
    // compiles the expression once so that loads don't pay for it. Braces are required and each
    // dash is optional by itself. Ignoring case matters because Store writes upper-case digits
    // while the pattern lists lower-case ones.
    JsonUuidSerializer::JsonUuidSerializer()
        : m_zeroUuidString(Uuid::CreateNull().ToString<VQStd::string>())
        , m_zeroUuidStringNoDashes("{" + VQStd::string(32, '0') + "}")
        , m_uuidRegex(R"(\{[a-f0-9]{8}-?[a-f0-9]{4}-?[a-f0-9]{4}-?[a-f0-9]{4}-?[a-f0-9]{12}\})",
              std::regex::ECMAScript | std::regex::icase | std::regex::optimize)
    {
    }

    Result JsonUuidSerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                    JsonDeserializerContext& context)
    {
        const MessageResult result = UnreportedLoad(outputValue, outputValueTypeId, inputValue);
        return context.Report(result.m_result, result.m_message);
    }

    Result JsonUuidSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                     JsonSerializerContext& context)
    {
        const MessageResult result = UnreportedStore(outputValue, inputValue, defaultValue, valueTypeId, context);
        return context.Report(result.m_result, result.m_message);
    }

    // Has no context parameter and so can't report by itself; the caller has to pass the result
    // on. The output is written only for a default or a successful parse and keeps its value in
    // the other cases.
    JsonUuidSerializer::MessageResult JsonUuidSerializer::UnreportedLoad(void* outputValue, const Uuid& outputValueTypeId,
                                                                         const rapidjson::Value& inputValue)
    {
        VQ_Assert(outputValueTypeId == VqTypeInfo<Uuid>::Uuid(), "Unable to deserialize Uuid to json because the provided type is %s",
                  outputValueTypeId.ToFixedString().c_str());
        // Another type's object: sixteen bytes written over it would corrupt it.
        if (outputValueTypeId != VqTypeInfo<Uuid>::Uuid())
        {
            return { "Unable to load a Uuid into an object of another type.", ResultCode(Tasks::ReadField, Outcomes::Catastrophic) };
        }
        if (!outputValue)
        {
            VQ_Assert(false, "Expected a valid pointer to load from json value.");
            return { "Expected a valid pointer to load from json value.", ResultCode(Tasks::ReadField, Outcomes::Catastrophic) };
        }
        Uuid& output = *static_cast<Uuid*>(outputValue);

        // Lengths are compared first, so memcmp never reads past the shorter text.
        const auto isText = [&inputValue](const VQStd::string& text)
        {
            return inputValue.IsString() && inputValue.GetStringLength() == text.size()
                && std::memcmp(inputValue.GetString(), text.data(), text.size()) == 0;
        };
        // Zero ids are caught here because a null result from the parser further down counts as a
        // failure. The whole string must match: a zero id with other text around it is not a
        // default and ends as Unsupported.
        if (IsExplicitDefault(inputValue) || isText(m_zeroUuidString) || isText(m_zeroUuidStringNoDashes))
        {
            output = Uuid::CreateNull();
            return { "Uuid value set to default of null.", ResultCode(Tasks::ReadField, Outcomes::DefaultsUsed) };
        }

        switch (inputValue.GetType())
        {
        // Listed one by one so that default is left for type values outside the known set.
        case rapidjson::kNullType:
        case rapidjson::kFalseType:
        case rapidjson::kTrueType:
        case rapidjson::kObjectType:
        case rapidjson::kArrayType:
        case rapidjson::kNumberType:
            return { "Unsupported type. Uuids can only be read from strings.", ResultCode(Tasks::ReadField, Outcomes::Unsupported) };
        case rapidjson::kStringType:
            break;
        default:
            return { "Unknown json type encountered in Uuid.", ResultCode(Tasks::ReadField, Outcomes::Unknown) };
        }

        const char* text = inputValue.GetString();
        std::cmatch match;
        // A search, not a full match: an id in braces is found inside longer text such as "asset
        // {...} main", and the first one is used. Passing the end pointer makes the string's own
        // length count, not a terminator.
        if (!std::regex_search(text, text + inputValue.GetStringLength(), match, m_uuidRegex))
        {
            return { "No part of the string could be interpreted as a uuid.", ResultCode(Tasks::ReadField, Outcomes::Unsupported) };
        }
        VQ_Assert(!match.empty(), "Regex found uuid pattern, but zero matches were returned.");
        // Only the matched part is parsed, as a view into the JSON string. The parser is stricter
        // about dashes than the expression: with the first dash present but a later one missing,
        // the text matches here and still comes back null.
        const Uuid parsed = Uuid::CreateStringSkipWarnings(std::string_view(match[0].first, static_cast<std::size_t>(match[0].length())), false);
        if (parsed.IsNull())
        {
            return { "Failed to create uuid from string.", ResultCode(Tasks::ReadField, Outcomes::Unsupported) };
        }
        output = parsed;
        return { "Successfully read uuid.", ResultCode(Tasks::ReadField, Outcomes::Success) };
    }

    // On a default or an error outputValue is left as it was passed in, so the caller has to look
    // at the result code.
    JsonUuidSerializer::MessageResult JsonUuidSerializer::UnreportedStore(rapidjson::Value& outputValue, const void* inputValue,
                                                                          const void* defaultValue, const Uuid& valueTypeId,
                                                                          JsonSerializerContext& context)
    {
        VQ_Assert(valueTypeId == VqTypeInfo<Uuid>::Uuid(), "Unable to serialize Uuid to json because the provided type is %s",
                  valueTypeId.ToFixedString().c_str());
        // Repeats the asserted condition as a real branch, so the cast below isn't reached with
        // another type even if the assert lets execution continue.
        if (valueTypeId != VqTypeInfo<Uuid>::Uuid())
        {
            return { "Unable to store a Uuid from an object of another type.", ResultCode(Tasks::WriteValue, Outcomes::Catastrophic) };
        }
        if (!inputValue)
        {
            VQ_Assert(false, "Expected a valid pointer to store to json value.");
            return { "Expected a valid pointer to store to json value.", ResultCode(Tasks::WriteValue, Outcomes::Catastrophic) };
        }
        const Uuid& input = *static_cast<const Uuid*>(inputValue);
        // Skipping needs a default to compare with and a context that doesn't keep defaults.
        // Without a default, a null id is written out as zeros, which Load recognizes again.
        if (defaultValue && !context.ShouldKeepDefaults() && input == *static_cast<const Uuid*>(defaultValue))
        {
            return { "Default Uuid used.", ResultCode(Tasks::WriteValue, Outcomes::DefaultsUsed) };
        }
        const auto text = input.ToFixedString();
        // The allocator makes rapidjson copy the characters; a mere reference would dangle once
        // the local text goes out of scope.
        outputValue.SetString(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), context.GetJsonAllocator());
        return { "Uuid successfully stored.", ResultCode(Tasks::WriteValue, Outcomes::Success) };
    }
} // namespace VQ
