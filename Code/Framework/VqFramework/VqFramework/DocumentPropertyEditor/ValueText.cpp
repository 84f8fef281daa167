#include <VqFramework/DocumentPropertyEditor/ValueText.h>

#include <charconv>
#include <limits>
#include <system_error>

namespace VQ::DocumentPropertyEditor
{
    namespace
    {
        template<class Number, class... Format>
        VQStd::string NumberText(Number number, Format... format)
        {
            // A fixed-point double writes every digit of its integer part: the largest takes 309, then the sign, the
            // point and six decimals. A shorter buffer would cut large numbers, and 1e69 and 1e70 would read alike.
            char text[std::numeric_limits<double>::max_exponent10 + 16];
            const std::to_chars_result written = std::to_chars(text, text + sizeof(text), number, format...);
            if (written.ec != std::errc())
            {
                return VQStd::string();
            }
            return VQStd::string(text, static_cast<std::size_t>(written.ptr - text));
        }
    } // namespace

    VQStd::string ScalarValueText(const Dom::Value& value)
    {
        switch (value.GetType())
        {
        case Dom::Type::Null:
            return "null";
        case Dom::Type::Bool:
            return value.GetBool() ? "true" : "false";
        case Dom::Type::Int64:
            return NumberText(value.GetInt64());
        case Dom::Type::Uint64:
            return NumberText(value.GetUint64());
        case Dom::Type::Double:
            return NumberText(value.GetDouble(), std::chars_format::fixed, 6);
        case Dom::Type::String:
        {
            const VQStd::string_view string = value.GetString();
            return VQStd::string(string.data(), string.size());
        }
        default:
            return VQStd::string();
        }
    }
} // namespace VQ::DocumentPropertyEditor
