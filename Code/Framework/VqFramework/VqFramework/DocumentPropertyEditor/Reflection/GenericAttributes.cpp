/*
 * Turns a reflection attribute into a document value by asking the attribute itself, and goes the
 * other way for scalars and strings, which become data attributes of the matching C++ type. The
 * two directions share no state.
 */
#include <VqFramework/DocumentPropertyEditor/Reflection/GenericAttributes.h>

#include <VqCore/std/string/string.h>

namespace VQ::Reflection
{
    std::optional<Dom::Value> ReadGenericAttributeToDomValue(PointerObject instance, Attribute* attribute)
    {
        Dom::Value value = attribute->GetAsDomValue(instance);
        if (value.IsNull())
        {
            return std::nullopt;
        }
        return value;
    }

    VQStd::shared_ptr<Attribute> WriteDomValueToGenericAttribute(const Dom::Value& value)
    {
        switch (value.GetType())
        {
        case Dom::Type::Bool:
            return std::make_shared<AttributeData<bool>>(value.GetBool());
        case Dom::Type::String:
            {
                // Built from pointer and size, so the attribute owns its text and a string with
                // embedded zeros keeps its full length.
                const VQStd::string_view text = value.GetString();
                return std::make_shared<AttributeData<VQStd::string>>(VQStd::string(text.data(), text.size()));
            }
        case Dom::Type::Int64:
            return std::make_shared<AttributeData<long long>>(static_cast<long long>(value.GetInt64()));
        case Dom::Type::Uint64:
            return std::make_shared<AttributeData<unsigned long long>>(static_cast<unsigned long long>(value.GetUint64()));
        case Dom::Type::Double:
            return std::make_shared<AttributeData<double>>(value.GetDouble());
        // Every kind not listed above, null included, gives an empty pointer, which the caller has
        // to test for.
        default:
            return {};
        }
    }
} // namespace VQ::Reflection
