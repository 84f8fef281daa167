/*
 * Refuses to load or store the types it is registered for. The base class supplies both operations
 * and reports Invalid, while the derived classes differ just in the text that GetMessage returns.
 * Neither operation looks at the value or changes its output.
 */
#include <VqCore/Serialization/Json/UnsupportedTypesSerializer.h>

namespace VQ
{
    using namespace JsonSerializationResult;

    Result JsonUnsupportedTypesSerializer::Load(void*, const Uuid&, const rapidjson::Value&, JsonDeserializerContext& context)
    {
        // The arguments other than the context are unnamed because nothing is read from them;
        // outputValue keeps what it held before the call.
        return context.Report(Tasks::ReadField, Outcomes::Invalid, GetMessage());
    }

    Result JsonUnsupportedTypesSerializer::Store(rapidjson::Value&, const void*, const void*, const Uuid&, JsonSerializerContext& context)
    {
        // Differs from Load in the reported task alone, so a log shows which direction failed.
        return context.Report(Tasks::WriteValue, Outcomes::Invalid, GetMessage());
    }

    VQStd::string_view JsonVariantSerializer::GetMessage() const
    {
        return "The Json Serialization doesn't support VQStd::variant by design. The Json Serialization attempts to minimize the use of $type, in "
               "particular the guid version. While combinations of VQStd::variant can be constructed that don't require a $type, this cannot be "
               "guaranteed in general.";
    }

    VQStd::string_view JsonOptionalSerializer::GetMessage() const
    {
        return "The Json Serialization doesn't support VQStd::optional by design. No JSON format has yet been found that wasn't deemed too complex "
               "or overly verbose.";
    }

    VQStd::string_view JsonBitsetSerializer::GetMessage() const
    {
        return "The Json Serialization doesn't support VQStd::bitset by design. No JSON format has yet been found that is content creator friendly "
               "i.e., easy to comprehend the intent.";
    }
} // namespace VQ
