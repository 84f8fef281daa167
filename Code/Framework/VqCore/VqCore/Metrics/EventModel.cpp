/*
 * Gives access to the args object inside an event description, builds the settings key for a
 * logger name, and supplies type ids and names for the metrics enums. The args sit in a general
 * event value, so the accessors depend on that value holding an EventObject.
 */
#include <VqCore/Metrics/EventModel.h>

#include <VqCore/Debug/Report.h>

namespace VQ::Metrics
{
    namespace
    {
        constexpr const char* ArgsNotObjectMessage = "The \"args\" field on the event description should be a JSON Object ";
    }

    // Replaces the whole field list; nothing is appended or merged. If the args hold another kind
    // of value, they stay unchanged after the assertion.
    void EventDesc::SetArgs(VQStd::span<const EventField> fields)
    {
        auto* object = std::get_if<EventObject>(&m_args.m_value.m_value);
        if (!object)
        {
            VQ_Assert(false, "%s", ArgsNotObjectMessage);
            return;
        }
        object->m_objectFields = fields;
    }

    const EventObject& EventDesc::GetArgs() const&
    {
        return std::get<EventObject>(m_args.m_value.m_value);
    }

    EventObject& EventDesc::GetArgs() &
    {
        // Reports the mismatch in words before std::get would throw std::bad_variant_access.
        VQ_Assert(std::holds_alternative<EventObject>(m_args.m_value.m_value), "%s", ArgsNotObjectMessage);
        return std::get<EventObject>(m_args.m_value.m_value);
    }

    // Returns a reference into this description, not a new object, so the result must be consumed
    // before the expiring description is gone.
    EventObject&& EventDesc::GetArgs() &&
    {
        return std::move(std::get<EventObject>(m_args.m_value.m_value));
    }

    namespace Internal
    {
        SettingsKey_t::KeyString SettingsKey_t::operator()(std::string_view name) const
        {
            constexpr std::string_view root = "/ZENO/Metrics";
            // Room left after the 13-character root and one slash, so the longest name is
            // max_size() - 14. The name "Core" gives "/ZENO/Metrics/Core".
            constexpr size_t maxNameLength = KeyString::max_size() - 1 - root.size();
            VQ_Assert(name.size() <= maxNameLength, "The size of the event logger name \"%.*s\" is too long. It must be <= %zu characters",
                      static_cast<int>(name.size()), name.data(), maxNameLength);
            KeyString key(root);
            key += '/';
            // Same limit as the assertion, tested again for builds where that does not stop. A
            // longer name is left out whole, not cut, and the key ends at the slash.
            if (key.size() + name.size() <= KeyString::max_size())
            {
                key += name;
            }
            return key;
        }
    } // namespace Internal
} // namespace VQ::Metrics

namespace VQ
{
    // The type_identity parameter carries no data; it only selects the overload for the enum. The
    // static parses the id text once, on the first call.
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Metrics::EventLoggerId>)
    {
        static const Uuid s_id = Uuid::CreateString("{C7D72622-922A-4A9E-8216-12B0B8149A64}");
        return s_id;
    }
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Metrics::EventLoggerId>)
    {
        return TypeNameString("EventLoggerId");
    }
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Metrics::EventPhase>)
    {
        static const Uuid s_id = Uuid::CreateString("{FBB53668-D422-4787-B8B3-527D8F4C649A}");
        return s_id;
    }
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Metrics::EventPhase>)
    {
        return TypeNameString("EventPhase");
    }
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Metrics::InstantEventScope>)
    {
        static const Uuid s_id = Uuid::CreateString("{F396C6ED-225D-44C4-B2C3-AF5A0D06797F}");
        return s_id;
    }
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Metrics::InstantEventScope>)
    {
        return TypeNameString("InstantEventScope");
    }
} // namespace VQ
