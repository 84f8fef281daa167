/*
 * Carries an event from caller to logger in two shapes. A caller fills one of the Args records;
 * the logger copies its views into an EventDesc, adds phase, process, thread and time, and writes
 * that out. Arguments form a tree: a field pairs a name with a value, and a value may hold an
 * array of values or an object of fields. Each level refers to the next through a span, so the
 * storage behind every level must stay alive and unmoved until the recording call returns.
 */
#pragma once
// The vocabulary of metrics events: phases and scopes as the trace event
// format spells them, typed values and fields, the description of one event
// and the records callers fill to record one. Every type here is a view: it
// points at storage the caller owns and allocates nothing, so a whole event,
// nested arguments included, can be built in automatic storage.

#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/containers/span.h>
#include <VqCore/std/parallel/thread.h>
#include <VqCore/std/string/fixed_string.h>

#include <chrono>
#include <optional>
#include <string_view>
#include <variant>

namespace VQ::Metrics
{
    namespace EventPhaseNamespace
    {
        // The character is itself the output: the JSON logger casts the enumerator to char and
        // writes it as the one-letter "ph" value, so changing a letter changes the file format.
        // Case matters: 'B' begins a duration, 'b' starts an async operation.
        enum class EventPhase : char
        {
            DurationBegin = 'B',
            DurationEnd = 'E',
            Complete = 'X',
            Instant = 'i',
            Counter = 'C',
            AsyncStart = 'b',
            AsyncInstant = 'n',
            AsyncEnd = 'e',
            FlowStart = 's',
            FlowInstant = 't',
            FlowEnd = 'f',
            ObjectCreated = 'N',
            ObjectSnapshot = 'O',
            ObjectDestroyed = 'D',
            Metadata = 'M',
            MemoryDumpGlobal = 'V',
            MemoryDumpProcess = 'v',
            Mark = 'R',
            ClockSync = 'c',
            ContextEnter = '(',
            ContentLeave = ')',
        };
    } // namespace EventPhaseNamespace
    using EventPhase = EventPhaseNamespace::EventPhase;

    namespace InstantEventScopeNamespace
    {
        // Written as the "s" value of an instant event. Its 't' is also FlowInstant's letter, but
        // the two go out under different keys.
        enum class InstantEventScope : char
        {
            Global = 'g',
            Process = 'p',
            Thread = 't',
        };
    } // namespace InstantEventScopeNamespace
    using InstantEventScope = InstantEventScopeNamespace::InstantEventScope;

    // Values and fields refer to each other. Declaring both first lets the spans below name them
    // while incomplete, since a span holds a pointer and a length, not the elements.
    struct EventValue;
    struct EventField;

    struct EventArray
    {
        VQStd::span<const EventValue> m_arrayValues;
    };

    // Fields are written in span order, and a repeated name is not filtered out.
    struct EventObject
    {
        VQStd::span<const EventField> m_objectFields;
    };

    // The constructors are implicit, so a plain argument can stand where a value is expected. A
    // plain int does not compile: it converts equally well to bool, s64, u64 and double, so
    // callers cast to the type they mean.
    struct EventValue
    {
        VQ_TYPE_INFO(EventValue, "{7651AE39-D9F3-4F4B-9907-CEA6AD1DE7EC}")

        using ArgsVariant = std::variant<std::string_view, bool, s64, u64, double, EventArray, EventObject>;

        // Holds the variant's first alternative, an empty string, not a null.
        EventValue() = default;
        EventValue(std::string_view value)
            : m_value(value)
        {
        }
        // Without this overload a literal would become a bool, because the built-in pointer
        // conversion ranks above the user-defined one to string_view, and "abc" would be recorded
        // as true. The pointer must not be null, since its length is measured up to the
        // terminator.
        EventValue(const char* value)
            : m_value(std::string_view(value))
        {
        }
        EventValue(bool value)
            : m_value(value)
        {
        }
        EventValue(s64 value)
            : m_value(value)
        {
        }
        EventValue(u64 value)
            : m_value(value)
        {
        }
        EventValue(double value)
            : m_value(value)
        {
        }
        EventValue(EventArray value)
            : m_value(value)
        {
        }
        EventValue(EventObject value)
            : m_value(value)
        {
        }

        // Signed and unsigned are separate alternatives so that a u64 beyond the s64 range, such
        // as 2^63, does not turn negative.
        ArgsVariant m_value;
    };

    struct EventField
    {
        VQ_TYPE_INFO(EventField, "{195BA233-37A9-40E1-B9BA-0282F802E4A4}")

        EventField() = default;
        EventField(std::string_view name, EventValue value)
            : m_name(name)
            , m_value(value)
        {
        }

        std::string_view m_name;
        EventValue m_value;
    };

    //! An event as a logger writes it; "args" always holds an object value.
    class EventDesc
    {
    public:
        EventDesc() = default;

        void SetName(std::string_view name) { m_name = name; }
        std::string_view GetName() const { return m_name; }
        void SetCategory(std::string_view category) { m_cat = category; }
        std::string_view GetCategory() const { return m_cat; }
        // Without an id the logger leaves the key out; an empty string still counts as an id and
        // is written.
        void SetId(std::optional<std::string_view> id) { m_id = id; }
        std::optional<std::string_view> GetId() const { return m_id; }
        void SetTimestamp(std::chrono::microseconds timestamp) { m_timestamp = timestamp; }
        std::chrono::microseconds GetTimestamp() const { return m_timestamp; }
        void SetThreadTimestamp(std::optional<std::chrono::microseconds> timestamp) { m_threadTimestamp = timestamp; }
        std::optional<std::chrono::microseconds> GetThreadTimestamp() const { return m_threadTimestamp; }
        void SetProcessId(u32 processId) { m_processId = processId; }
        u32 GetProcessId() const { return m_processId; }
        void SetThreadId(VQStd::thread_id threadId) { m_threadId = threadId; }
        VQStd::thread_id GetThreadId() const { return m_threadId; }
        void SetEventPhase(EventPhase phase) { m_phase = phase; }
        EventPhase GetEventPhase() const { return m_phase; }

        void SetArgs(VQStd::span<const EventField> fields);
        const EventObject& GetArgs() const&;
        EventObject& GetArgs() &;
        EventObject&& GetArgs() &&;

        // These land beside "args" at the top level of the event, not inside it: "dur" of a
        // complete event and "s" of an instant event travel this way.
        void SetExtraParams(VQStd::span<const EventField> fields) { m_extraParams = fields; }
        VQStd::span<const EventField> GetExtraParams() const { return m_extraParams; }

    private:
        std::string_view m_name;
        std::string_view m_cat;
        std::optional<std::string_view> m_id;
        std::chrono::microseconds m_timestamp{};
        std::optional<std::chrono::microseconds> m_threadTimestamp;
        u32 m_processId = 0;
        VQStd::thread_id m_threadId;
        EventPhase m_phase = EventPhase::Complete;
        // Starts as an object instead of the default empty string, so that GetArgs has an object
        // to refer to before any SetArgs.
        EventField m_args{ "args", EventObject{} };
        VQStd::span<const EventField> m_extraParams;
    };

    // MakeDesc in the JSON logger reads m_name, m_cat, m_args and m_id by name from whichever
    // record it is given, so these names must stay the same across the records.
    struct DurationArgs
    {
        std::string_view m_name;
        std::string_view m_cat;
        VQStd::span<const EventField> m_args;
        std::optional<std::string_view> m_id;
    };

    struct CounterArgs
    {
        std::string_view m_name;
        std::string_view m_cat;
        VQStd::span<const EventField> m_args;
        std::optional<std::string_view> m_id;
    };

    struct CompleteArgs
    {
        std::string_view m_name;
        std::string_view m_cat;
        VQStd::span<const EventField> m_args;
        std::optional<std::string_view> m_id;
        // Written even when zero, as whole microseconds: 2 ms goes out as 2000.
        std::chrono::microseconds m_dur{};
        // When unset, the "tdur" key is left out instead of being written as zero.
        std::optional<std::chrono::microseconds> m_tdur;
    };

    struct InstantArgs
    {
        std::string_view m_name;
        std::string_view m_cat;
        VQStd::span<const EventField> m_args;
        std::optional<std::string_view> m_id;
        InstantEventScope m_scope = InstantEventScope::Thread;
    };

    //! The id is not optional: the start, instants and end of one operation are matched by it.
    struct AsyncArgs
    {
        std::string_view m_name;
        std::string_view m_cat;
        VQStd::span<const EventField> m_args;
        std::string_view m_id;
        std::optional<std::string_view> m_scope;
    };

    //! Names one logger within the logger factory.
    enum class EventLoggerId : u32
    {
    };

    namespace Internal
    {
        //! Turns a logger name (with its own sub-key appended) into the settings key that configures it.
        struct SettingsKey_t
        {
            using KeyString = VQStd::fixed_string<128>;
            // The key comes back by value in a fixed 128-character string, so a name has to leave
            // room for whatever is put around it.
            KeyString operator()(std::string_view name) const;
        };
        inline constexpr SettingsKey_t SettingsKey{};
    } // namespace Internal
} // namespace VQ::Metrics

namespace VQ
{
    // An enum has no body to hold VQ_TYPE_INFO, so its id and name come from free functions,
    // picked at compile time by the type_identity argument.
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Metrics::EventLoggerId>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Metrics::EventLoggerId>);
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Metrics::EventPhase>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Metrics::EventPhase>);
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Metrics::InstantEventScope>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Metrics::InstantEventScope>);
} // namespace VQ
