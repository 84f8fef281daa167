/*
 * Holds an object in a dynamic serializable field until the attribute is destroyed, and turns it
 * into a DOM value on request, with the base attribute's answer as the fallback.
 */
#include <VqCore/Serialization/AttributeDynamicScriptValue.h>

#include <VqCore/DOM/DomUtils.h>

namespace VQ::Edit
{
    AttributeDynamicScriptValue::AttributeDynamicScriptValue(const DynamicSerializableField& value)
        : m_value(value)
    {
    }

    AttributeDynamicScriptValue::~AttributeDynamicScriptValue()
    {
        m_value.DestroyData();
    }

    Dom::Value AttributeDynamicScriptValue::GetAsDomValue(const PointerObject& instance)
    {
        if (m_value.IsValid())
        {
            JsonSerializerSettings quiet;
            // Handing the result code back unchanged lets the serialization go on as it would,
            // while the message texts are dropped.
            quiet.m_issueCallback = [](VQStd::string_view, JsonSerializationResult::ResultCode result, VQStd::string_view) { return result; };
            quiet.m_keepDefaults = true;
            Dom::Value stored;
            const auto result = Dom::Utils::StoreViaJsonSerialization(m_value.m_data, nullptr, m_value.m_typeId, stored, quiet);
            // Any outcome short of a halt is taken, a partial one included; after a halt the
            // half-written value is left behind and the base class answers.
            if (result.GetProcessing() != JsonSerializationResult::Processing::Halted)
            {
                return stored;
            }
        }
        return Attribute::GetAsDomValue(instance);
    }
} // namespace VQ::Edit
