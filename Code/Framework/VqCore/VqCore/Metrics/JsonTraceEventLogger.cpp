/*
 * Turns recorded events into JSON objects and appends them to a stream that holds one JSON array.
 * A recording call builds an EventDesc, Record checks the on/off switch and the stream, and
 * FlushRequest formats the text in a local buffer before it takes m_mutex for the write. The mutex
 * guards the stream and its pending replacement; m_writer marks the thread inside a stream write,
 * so that a stream calling back into the logger is refused or deferred instead of locking twice.
 * The array is opened when a stream is installed and closed, outside the lock, after it has been
 * replaced.
 */
#include <VqCore/Metrics/JsonTraceEventLogger.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/RapidJSONStreamWriter.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Platform/Platform.h>
#include <VqCore/Serialization/Json/RapidjsonStackAllocator.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>
#include <VqCore/std/containers/fixed_vector.h>
#include <VqCore/std/time.h>

#include <rapidjson/writer.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace VQ::Metrics
{
    namespace
    {
        // Limits the text of one event, separator not counted; a longer event is dropped whole.
        constexpr size_t EventTextCapacity = 1024;
        // Fits the longest separator, a comma, a newline and two spaces. A longer separator needs
        // this raised, or FlushRequest would copy it to before the start of its buffer.
        constexpr size_t SeparatorRoom = 4;
        constexpr size_t WriterArenaSize = 2048;
        constexpr size_t WriterLevelDepth = 32;
        // The writer's level stack starts at 32 levels of 16 bytes and grows by half; in the arena it can reach
        // 1728 bytes (108 levels) before the next growth would not fit, so deeper values are refused up front
        // instead of letting the writer run out of stack in the middle of an event.
        constexpr size_t MaxNestingDepth = 100;
        // Must cover the most extra fields one event adds; a complete event needs two, "dur" and
        // "tdur".
        constexpr size_t MaxExtraParams = 8;
        constexpr std::string_view ActiveSubKey = "/Active";

        //! The longest name whose "<name>/Active" still fits a settings key below the metrics root.
        size_t MaxNameLength()
        {
            // The key of an empty name shows how much the fixed part takes. If that were 20
            // characters, 128 - 20 - 7 would leave 101 for the name. The result cannot change, so
            // it is computed once.
            static const size_t s_length =
                Internal::SettingsKey_t::KeyString::max_size() - Internal::SettingsKey(std::string_view()).size() - ActiveSubKey.size();
            return s_length;
        }

        //! Holds the event text in a fixed buffer; past its end it drops characters and remembers that it did.
        class EventTextStream : public IO::RapidJSONWriteStreamUnbuffered
        {
        public:
            explicit EventTextStream(IO::MemoryStream& stream)
                : RapidJSONWriteStreamUnbuffered(&stream)
            {
            }

            void Put(char c) override
            {
                // Position 1023 still takes a character, so exactly 1024 fit and the next one is
                // dropped.
                if (m_stream->GetCurPos() >= EventTextCapacity)
                {
                    // The flag is its own condition: the first dropped character fires the report,
                    // later ones of the same event pass silently.
                    VQ_Assert(m_overflowed, "New string size of %zu cannot fit in a fixed_string of size %zu",
                              static_cast<size_t>(m_stream->GetCurPos()) + 1, EventTextCapacity);
                    m_overflowed = true;
                    return;
                }
                RapidJSONWriteStreamUnbuffered::Put(c);
            }

            // Put returns nothing, so the JSON writer cannot notice a cut text; FlushRequest has
            // to ask here before it uses the buffer.
            bool Overflowed() const { return m_overflowed; }

        private:
            bool m_overflowed = false;
        };

        using EventJsonWriter = rapidjson::Writer<EventTextStream, rapidjson::UTF8<>, rapidjson::UTF8<>, Json::RapidjsonStackAllocator<WriterArenaSize>>;

        //! Writes fields and values; every refused writer call is reported and spoils the event, writing goes on.
        class EventWriter
        {
        public:
            explicit EventWriter(EventJsonWriter& writer)
                : m_writer(writer)
            {
            }

            template<class... Args>
            void Check(bool accepted, const char* format, Args... args)
            {
                // The failure flag is never cleared, so one refused call spoils the event whatever
                // succeeds afterwards. Each event therefore gets an EventWriter of its own.
                if (!accepted)
                {
                    VQ_Assert(false, format, args...);
                    m_failed = true;
                }
            }

            // The format must contain "%.*s", which takes an int length and then the pointer; a
            // string_view need not end in a terminator.
            void CheckText(bool accepted, const char* format, std::string_view text)
            {
                Check(accepted, format, static_cast<int>(text.size()), text.data());
            }

            void AppendEventField(const EventField& field)
            {
                CheckText(m_writer.Key(field.m_name.data(), static_cast<rapidjson::SizeType>(field.m_name.size())),
                          "Unable to add key \"%.*s\" to trace event string", field.m_name);
                // Depth counts the containers already open around the value. The event's own
                // object is one, so top-level values such as "args" start at 1.
                VisitField(field.m_value, 1);
            }

            // The alternative's type picks the Write overload. Arrays and objects call back here
            // for their elements with depth + 1, while scalars ignore the depth.
            void VisitField(const EventValue& value, size_t depth)
            {
                std::visit([this, depth](const auto& alternative) { Write(alternative, depth); }, value.m_value);
            }

            bool Failed() const { return m_failed; }

        private:
            void Write(std::string_view text, size_t)
            {
                CheckText(m_writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size())),
                          "Failed to write string with value \"%.*s\" to event string", text);
            }
            void Write(bool flag, size_t)
            {
                Check(m_writer.Bool(flag), "Failed to write double with bool %s to event string", flag ? "true" : "false");
            }
            void Write(s64 number, size_t) { Check(m_writer.Int64(number), "Failed to write int64 to event string"); }
            void Write(u64 number, size_t) { Check(m_writer.Uint64(number), "Failed to write uint64 to event string"); }
            void Write(double number, size_t)
            {
                // The writer would already have put the separator out before refusing the number.
                Check(std::isfinite(number) && m_writer.Double(number), "Failed to write double with value %f to event string", number);
            }
            void Write(const EventArray& array, size_t depth)
            {
                // Tested before the bracket is written, so a refused array leaves no opening
                // without its end. The same test bounds the recursion of these functions.
                if (!EnterNesting(depth))
                {
                    return;
                }
                Check(m_writer.StartArray(), "Failed to start a new array for event string");
                for (const EventValue& element : array.m_arrayValues)
                {
                    VisitField(element, depth + 1);
                }
                Check(m_writer.EndArray(), "Failed to end array for event string");
            }
            void Write(const EventObject& object, size_t depth)
            {
                if (!EnterNesting(depth))
                {
                    return;
                }
                Check(m_writer.StartObject(), "Failed to start a new object for event string");
                for (const EventField& field : object.m_objectFields)
                {
                    CheckText(m_writer.Key(field.m_name.data(), static_cast<rapidjson::SizeType>(field.m_name.size())),
                              "Unable to add child field key \"%.*s\" to event string", field.m_name);
                    VisitField(field.m_value, depth + 1);
                }
                Check(m_writer.EndObject(), "Failed to end object for event string");
            }

            bool EnterNesting(size_t depth)
            {
                // Depth 99 passes and opens the writer's 100th level, within the 108 that the
                // arena can hold. Depth 100 is refused and reported as (100 + 1) * 16 = 1616
                // bytes.
                if (depth < MaxNestingDepth)
                {
                    return true;
                }
                Check(false, "Rapidjson stack allocator cannot fulfill allocation. Requested size %zu. Size remaining %lld", (depth + 1) * 16,
                      static_cast<long long>(0));
                return false;
            }

            EventJsonWriter& m_writer;
            bool m_failed = false;
        };

        // Works for any record that has m_name, m_cat, m_args and m_id. Only views are copied, so
        // the description must not outlive the storage behind the record.
        template<class Args>
        EventDesc MakeDesc(const Args& args, EventPhase phase)
        {
            EventDesc desc;
            desc.SetName(args.m_name);
            desc.SetCategory(args.m_cat);
            desc.SetEventPhase(phase);
            desc.SetProcessId(static_cast<u32>(Platform::GetCurrentProcessId()));
            desc.SetThreadId(VQStd::this_thread::get_id());
            desc.SetTimestamp(std::chrono::microseconds(VQStd::GetTimeUTCMicroSecond()));
            desc.SetArgs(args.m_args);
            // The id of an AsyncArgs is a plain string_view and becomes a filled optional here, so
            // async events carry an "id" even if it is empty.
            desc.SetId(args.m_id);
            return desc;
        }
    } // namespace

    // Looks up no setting and registers no notifier; that first happens when SetName brings in a
    // different name.
    JsonTraceEventLogger::JsonTraceEventLogger() = default;

    JsonTraceEventLogger::JsonTraceEventLogger(const JsonTraceEventLoggerConfig& config)
        : JsonTraceEventLogger(nullptr, config)
    {
    }

    JsonTraceEventLogger::JsonTraceEventLogger(std::unique_ptr<IO::GenericStream> stream)
        : JsonTraceEventLogger(std::move(stream), JsonTraceEventLoggerConfig{})
    {
    }

    // The other constructors with parameters end up here. The name and registry are set before the
    // body runs because ResetSettingsHandler builds its key from the one and reads the other.
    JsonTraceEventLogger::JsonTraceEventLogger(std::unique_ptr<IO::GenericStream> stream, const JsonTraceEventLoggerConfig& config)
        : m_stream(std::move(stream))
        , m_name(config.m_eventLoggerName)
        , m_settingsRegistry(config.m_settingsRegistry)
    {
        m_prependComma = false;
        ResetSettingsHandler();
        if (m_stream)
        {
            // Handed over like any later stream, so that its code may use the logger while it writes.
            ResetStream(std::move(m_stream));
        }
    }

    // Detaching the stream writes the closing bracket and destroys it. The notifier captures this,
    // so it must be disconnected before the members go away.
    JsonTraceEventLogger::~JsonTraceEventLogger()
    {
        ResetStream(nullptr);
        m_settingsHandler.Disconnect();
    }

    void JsonTraceEventLogger::SetName(std::string_view name)
    {
        // An unchanged name keeps the present switch state and notifier; going on would turn the
        // logger off for a moment while the setting is read again.
        if (name == std::string_view(m_name))
        {
            return;
        }
        m_name = name;
        ResetSettingsHandler();
    }

    // The view points into m_name, so the next SetName may change the text under it.
    std::string_view JsonTraceEventLogger::GetName() const
    {
        return m_name;
    }

    // Needs no lock: a thread's id is stored only by that thread, so a concurrent change by
    // another thread cannot make this true by mistake. A default id stands for no writer and
    // equals no running thread.
    bool JsonTraceEventLogger::WritingOnThisThread() const
    {
        return m_writer.load() == std::this_thread::get_id();
    }

    // Call with m_mutex held, since there is one m_writer for the whole logger. The mark must be
    // gone before the lock is released, or this thread's later events would be refused as nested.
    template<class Write>
    auto JsonTraceEventLogger::WriteAsOwner(Write&& write)
    {
        m_writer = std::this_thread::get_id();
        const auto result = write();
        m_writer = std::thread::id();
        return result;
    }

    // Call with m_mutex held. Replaced streams are moved into closed, null ones included, so that
    // the caller can finish and destroy them after unlocking.
    void JsonTraceEventLogger::ApplyPendingReset(VQStd::vector<std::unique_ptr<IO::GenericStream>>& closed)
    {
        // Starting the new document may ask for another reset.
        while (m_resetPending)
        {
            // Cleared before Start, so that a request made during the opening write is seen by the
            // loop. If stream B asks for C while writing its bracket, the next round moves B to
            // closed and installs C.
            m_resetPending = false;
            closed.push_back(std::move(m_stream));
            m_stream = std::move(m_pendingStream);
            // The new array is empty, so its first event must not be preceded by a comma.
            m_prependComma = false;
            if (m_stream)
            {
                WriteAsOwner([this] { return Start(*m_stream); });
            }
        }
    }

    // Installs a stream, or detaches the present one when given null. Events recorded after the
    // swap go to the new stream even while the old one is still being completed.
    void JsonTraceEventLogger::ResetStream(std::unique_ptr<IO::GenericStream> stream)
    {
        if (WritingOnThisThread())
        {
            // The stream is inside its own write: replacing it now would destroy it under that write.
            m_pendingStream = std::move(stream);
            // Acted on by ApplyPendingReset once the running write has returned. A second request
            // inside the same write replaces the first, whose stream is then destroyed without
            // being used.
            m_resetPending = true;
            return;
        }
        // Declared outside the locked block so that the old streams are also destroyed after the
        // mutex is released.
        VQStd::vector<std::unique_ptr<IO::GenericStream>> closed;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pendingStream = std::move(stream);
            m_resetPending = true;
            ApplyPendingReset(closed);
        }
        // Outside the lock: the old streams' code may record to the logger again.
        for (const std::unique_ptr<IO::GenericStream>& old : closed)
        {
            // Null when there was no stream before, as on the constructor's first call.
            if (old)
            {
                Complete(*old);
            }
        }
    }

    bool JsonTraceEventLogger::Start(IO::GenericStream& stream)
    {
        // Events bring their own leading newline, so two of them give "[", newline, event, comma,
        // newline, event, and then Complete's newline and "]". With no events the result is still
        // a valid empty array.
        return stream.Write(1, "[") == 1;
    }

    bool JsonTraceEventLogger::Complete(IO::GenericStream& stream)
    {
        return stream.Write(2, "\n]") == 2;
    }

    // The configured registry wins over the process-wide one. The latter is looked up on each call
    // and may be null, so callers check the result.
    SettingsRegistryInterface* JsonTraceEventLogger::GetSettingsRegistry() const
    {
        return m_settingsRegistry ? m_settingsRegistry : Interface<SettingsRegistryInterface>::Get();
    }

    // Empty when the name is too long. Otherwise a logger named "Core" gets the settings key of
    // "Core/Active".
    std::optional<Internal::SettingsKey_t::KeyString> JsonTraceEventLogger::ActiveKey() const
    {
        if (m_name.size() > MaxNameLength())
        {
            return std::nullopt;
        }
        VQStd::fixed_string<Internal::SettingsKey_t::KeyString::max_size()> name{ std::string_view(m_name) };
        name += ActiveSubKey;
        return Internal::SettingsKey(name);
    }

    void JsonTraceEventLogger::ResetSettingsHandler()
    {
        // Off until a setting says otherwise, so each early return below leaves the logger
        // inactive.
        m_active = false;
        const auto key = ActiveKey();
        if (!key)
        {
            // Cut short, the key would be the metrics root's, which is no switch of this logger's: it stays off,
            // and the old name's notifier goes with the old name.
            m_settingsHandler.Disconnect();
            VQ_Error("Metrics", false,
                     "The event logger name \"%.*s\" is too long for its settings key. It must be <= %zu characters; the logger stays inactive",
                     static_cast<int>(m_name.size()), m_name.data(), MaxNameLength());
            return;
        }
        SettingsRegistryInterface* registry = GetSettingsRegistry();
        if (!registry)
        {
            return;
        }
        bool active = false;
        // A missing or non-boolean setting makes Get fail, and the logger stays off.
        if (registry->Get(active, *key))
        {
            m_active = active;
        }
        // The old notifier goes first, so that two are not connected at once after a rename.
        m_settingsHandler.Disconnect();
        m_settingsHandler = registry->RegisterNotifier(
            [this](const SettingsRegistryInterface::NotifyEventArgs& args)
            {
                // Rebuilt on each notification from the current name, not captured.
                const auto key = ActiveKey();
                // Ancestors count too: merging or removing the whole settings object of the logger
                // changes the switch without naming its key.
                if (!key || !SettingsRegistryMergeUtils::IsPathAncestorDescendantOrEqual(*key, args.m_jsonKeyPath))
                {
                    return;
                }
                SettingsRegistryInterface* current = GetSettingsRegistry();
                if (!current)
                {
                    return;
                }
                // A removed key turns the logger off.
                if (current->GetType(*key).m_type == SettingsRegistryInterface::Type::NoType)
                {
                    m_active = false;
                    return;
                }
                bool value = false;
                // If the key now holds something other than a boolean, the read fails and the last
                // state is kept.
                if (current->Get(value, *key))
                {
                    m_active = value;
                }
            });
    }

    // Formats without the lock, so threads hold each other up only for the write itself. False
    // means that the event was spoilt or too long, that no stream was there, or that the stream
    // took fewer bytes than offered.
    bool JsonTraceEventLogger::FlushRequest(const EventDesc& desc)
    {
        // Room for the separator in front, so that both go out in one write (see below).
        char buffer[SeparatorRoom + EventTextCapacity];
        char* const text = buffer + SeparatorRoom;
        IO::MemoryStream textStream(text, EventTextCapacity, 0);
        EventTextStream output(textStream);
        Json::RapidjsonStackAllocator<WriterArenaSize> arena;
        // The writer uses the arena and the output stream by pointer, so both are declared before
        // it and outlive it.
        EventJsonWriter writer(output, &arena, WriterLevelDepth);
        EventWriter fields(writer);

        // One character without a terminator, which is why its length is passed along below.
        const char phase[1] = { static_cast<char>(desc.GetEventPhase()) };
        fields.Check(writer.StartObject(), "Failed to start a new object for event string");
        fields.AppendEventField(EventField("name", desc.GetName()));
        if (const auto id = desc.GetId())
        {
            fields.AppendEventField(EventField("id", *id));
        }
        fields.AppendEventField(EventField("cat", desc.GetCategory()));
        fields.AppendEventField(EventField("ph", std::string_view(phase, 1)));
        fields.AppendEventField(EventField("ts", static_cast<s64>(desc.GetTimestamp().count())));
        fields.AppendEventField(EventField("pid", static_cast<u64>(desc.GetProcessId())));
        fields.AppendEventField(EventField("tid", static_cast<u64>(desc.GetThreadId().m_id)));
        fields.AppendEventField(EventField("args", desc.GetArgs()));
        // Written after "args" as its siblings, at the same depth as the fixed fields.
        for (const EventField& extra : desc.GetExtraParams())
        {
            fields.AppendEventField(extra);
        }
        fields.Check(writer.EndObject(), "Failed to end object for event string");

        // A spoilt or cut event is dropped whole, so the document on the stream stays valid JSON.
        if (fields.Failed() || output.Overflowed())
        {
            return false;
        }
        const auto length = textStream.GetCurPos();

        VQStd::vector<std::unique_ptr<IO::GenericStream>> closed;
        bool whole = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Checked again although Record has looked already: another thread may have detached
            // the stream since that check released the lock.
            if (!m_stream)
            {
                return false;
            }
            bool expected = false;
            // Only the first event after a reset finds the flag false. It sets the flag and gets
            // the separator without a comma.
            const bool first = m_prependComma.compare_exchange_strong(expected, true);
            const std::string_view separator = first ? std::string_view("\n  ") : std::string_view(",\n  ");
            // One write: a stream that refuses it leaves the document as it was, and the next event must not
            // carry a comma after nothing.
            char* const start = text - separator.size();
            // Copied directly in front of the text. For a 200-byte event, the first in the array
            // starts at buffer + 1 and totals 203 bytes; a later one starts at buffer and totals
            // 204.
            std::memcpy(start, separator.data(), separator.size());
            const auto total = static_cast<IO::SizeType>(separator.size() + length);
            const IO::SizeType written = WriteAsOwner([&] { return m_stream->Write(total, start); });
            // Only the first event has to undo the flag. For a later one an earlier event is
            // already on the stream, and after a partial write there is something in front as
            // well, so the comma stays due.
            if (written == 0 && first)
            {
                m_prependComma = false;
            }
            whole = written == total;
            // Carries out a reset that the stream asked for during the write above, now that the
            // write has returned. It comes after the flag is restored, because a new stream sets
            // the flag for itself.
            ApplyPendingReset(closed);
        }
        for (const std::unique_ptr<IO::GenericStream>& old : closed)
        {
            if (old)
            {
                Complete(*old);
            }
        }
        return whole;
    }

    IEventLogger::ResultOutcome JsonTraceEventLogger::Record(EventDesc& desc, std::string_view noStreamMessage, std::string_view flushFailureMessage)
    {
        // An inactive logger answers success, so callers need not treat a switched-off logger as
        // an error.
        if (!m_active)
        {
            return ResultOutcome::Success();
        }
        // Must come before the lock: this thread already holds m_mutex during its stream write,
        // and a std::mutex cannot be locked twice by one thread.
        if (WritingOnThisThread())
        {
            return ResultOutcome::Failure(ErrorString("Logger is writing to its stream; an event recorded from inside that write cannot be recorded"));
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Gives a missing stream its own message and saves the formatting. The lock is
            // released before FlushRequest, which takes it again.
            if (!m_stream)
            {
                // ErrorString holds its own characters, so a message built in a caller's local
                // buffer may be passed here.
                return ResultOutcome::Failure(ErrorString(noStreamMessage));
            }
        }
        if (!FlushRequest(desc))
        {
            return ResultOutcome::Failure(ErrorString(flushFailureMessage));
        }
        return ResultOutcome::Success();
    }

    IEventLogger::ResultOutcome JsonTraceEventLogger::RecordDurationEventBegin(const DurationArgs& args)
    {
        EventDesc desc = MakeDesc(args, EventPhase::DurationBegin);
        return Record(desc, "Logger has no output stream associated. The duration begin event cannot be recorded",
                      "Logger has failed to flush duration begin event to stream");
    }

    IEventLogger::ResultOutcome JsonTraceEventLogger::RecordDurationEventEnd(const DurationArgs& args)
    {
        EventDesc desc = MakeDesc(args, EventPhase::DurationEnd);
        return Record(desc, "Logger has no output stream associated. The duration end event cannot be recorded",
                      "Logger has failed to flush duration end event to stream");
    }

    IEventLogger::ResultOutcome JsonTraceEventLogger::RecordCompleteEvent(const CompleteArgs& args)
    {
        EventDesc desc = MakeDesc(args, EventPhase::Complete);
        // Local storage is enough because Record finishes with the fields before it returns. The
        // description holds only a span, so the vector must be filled before SetExtraParams and
        // left alone afterwards.
        VQStd::fixed_vector<EventField, MaxExtraParams> extra;
        extra.emplace_back("dur", static_cast<s64>(args.m_dur.count()));
        if (args.m_tdur)
        {
            extra.emplace_back("tdur", static_cast<s64>(args.m_tdur->count()));
        }
        desc.SetExtraParams(VQStd::span<const EventField>(extra.data(), extra.size()));
        return Record(desc, "Logger has no output stream associated. The complete event cannot be recorded",
                      "Logger has failed to flush complete event to stream");
    }

    IEventLogger::ResultOutcome JsonTraceEventLogger::RecordInstantEvent(const InstantArgs& args)
    {
        EventDesc desc = MakeDesc(args, EventPhase::Instant);
        // Must live until Record returns, since the "s" field only views it.
        const char scope[1] = { static_cast<char>(args.m_scope) };
        const EventField extra[1] = { EventField("s", std::string_view(scope, 1)) };
        desc.SetExtraParams(extra);
        return Record(desc, "Logger has no output stream associated. The instant event cannot be recorded",
                      "Logger has failed to flush instant event to stream");
    }

    IEventLogger::ResultOutcome JsonTraceEventLogger::RecordCounterEvent(const CounterArgs& args)
    {
        EventDesc desc = MakeDesc(args, EventPhase::Counter);
        return Record(desc, "Logger has no output stream associated. The counter event cannot be recorded",
                      "Logger has failed to flush counter event to stream");
    }

    // Shared by the three async phases; eventWords only goes into the error messages.
    IEventLogger::ResultOutcome JsonTraceEventLogger::RecordAsync(const AsyncArgs& args, EventPhase phase, std::string_view eventWords)
    {
        EventDesc desc = MakeDesc(args, phase);
        VQStd::fixed_vector<EventField, MaxExtraParams> extra;
        // Without a scope the span is empty and no "scope" key is written.
        if (args.m_scope)
        {
            extra.emplace_back("scope", *args.m_scope);
        }
        desc.SetExtraParams(VQStd::span<const EventField>(extra.data(), extra.size()));
        // The fixed wording takes 69 characters, so with "async instant" the message is 82 long.
        // The flush message comes to 43 + 13 = 56. Longer words would be cut by snprintf, not
        // overrun the buffers.
        char noStream[160];
        char flushFailure[96];
        snprintf(noStream, sizeof(noStream), "Logger has no output stream associated. The %.*s event cannot be recorded",
                 static_cast<int>(eventWords.size()), eventWords.data());
        snprintf(flushFailure, sizeof(flushFailure), "Logger has failed to flush %.*s event to stream", static_cast<int>(eventWords.size()),
                 eventWords.data());
        return Record(desc, noStream, flushFailure);
    }

    IEventLogger::ResultOutcome JsonTraceEventLogger::RecordAsyncEventStart(const AsyncArgs& args)
    {
        return RecordAsync(args, EventPhase::AsyncStart, "async start");
    }

    IEventLogger::ResultOutcome JsonTraceEventLogger::RecordAsyncEventInstant(const AsyncArgs& args)
    {
        return RecordAsync(args, EventPhase::AsyncInstant, "async instant");
    }

    IEventLogger::ResultOutcome JsonTraceEventLogger::RecordAsyncEventEnd(const AsyncArgs& args)
    {
        return RecordAsync(args, EventPhase::AsyncEnd, "async end");
    }
} // namespace VQ::Metrics
