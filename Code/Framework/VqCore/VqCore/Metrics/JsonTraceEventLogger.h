#pragma once
// The metrics logger that writes each recorded event as one compact JSON
// object of a trace-event array on a stream it owns, one event per line.
// It records only while the boolean "<name>/Active" below "/ZENO/Metrics"
// is true in the settings registry, and follows changes of that key. A name
// too long for that key leaves the logger inactive, reported as an error.
// Recording may happen from any thread; events are composed on the caller's
// stack and only the two writes to the stream are serialised. The stream's own
// code may use the logger while it writes: an event it records then is refused
// (it would land inside another), and a stream reset waits for the write.

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Metrics/IEventLogger.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/std/string/string.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace VQ::Metrics
{
    struct JsonTraceEventLoggerConfig
    {
        std::string_view m_eventLoggerName;
        //! None: the registry registered for the process, looked up at each use.
        SettingsRegistryInterface* m_settingsRegistry = nullptr;
    };

    class JsonTraceEventLogger : public IEventLogger
    {
    public:
        JsonTraceEventLogger();
        explicit JsonTraceEventLogger(const JsonTraceEventLoggerConfig& config);
        explicit JsonTraceEventLogger(std::unique_ptr<IO::GenericStream> stream);
        JsonTraceEventLogger(std::unique_ptr<IO::GenericStream> stream, const JsonTraceEventLoggerConfig& config);
        ~JsonTraceEventLogger() override;
        JsonTraceEventLogger(const JsonTraceEventLogger&) = delete;
        JsonTraceEventLogger& operator=(const JsonTraceEventLogger&) = delete;

        void SetName(std::string_view name) override;
        std::string_view GetName() const override;
        //! Events reach the stream as they are recorded, so there is nothing to push out.
        void Flush() override {}

        ResultOutcome RecordDurationEventBegin(const DurationArgs& args) override;
        ResultOutcome RecordDurationEventEnd(const DurationArgs& args) override;
        ResultOutcome RecordCompleteEvent(const CompleteArgs& args) override;
        ResultOutcome RecordInstantEvent(const InstantArgs& args) override;
        ResultOutcome RecordCounterEvent(const CounterArgs& args) override;
        ResultOutcome RecordAsyncEventStart(const AsyncArgs& args) override;
        ResultOutcome RecordAsyncEventInstant(const AsyncArgs& args) override;
        ResultOutcome RecordAsyncEventEnd(const AsyncArgs& args) override;

        //! Closes the document on the old stream and opens one on the new stream (none detaches). Asked for
        //! from inside a write of the logger's, it takes effect once that write is over.
        void ResetStream(std::unique_ptr<IO::GenericStream> stream);

        static bool Start(IO::GenericStream& stream);
        static bool Complete(IO::GenericStream& stream);
        static bool GetDefaultActiveState() { return false; }

    private:
        struct EventText;

        void ResetSettingsHandler();
        SettingsRegistryInterface* GetSettingsRegistry() const;
        //! None when the name leaves no room for "<name>/Active" in a settings key.
        std::optional<Internal::SettingsKey_t::KeyString> ActiveKey() const;
        //! Writes the event; false when it could not be composed or the stream took less than all of it.
        bool FlushRequest(const EventDesc& desc);
        ResultOutcome RecordAsync(const AsyncArgs& args, EventPhase phase, std::string_view eventWords);
        ResultOutcome Record(EventDesc& desc, std::string_view noStreamMessage, std::string_view flushFailureMessage);

        bool WritingOnThisThread() const;
        //! Under the lock: the stream's write, marked as the logger's own for the stream's code that it runs.
        template<class Write>
        auto WriteAsOwner(Write&& write);
        //! Under the lock: a reset asked for from inside a write takes effect; the streams replaced go to closed.
        void ApplyPendingReset(VQStd::vector<std::unique_ptr<IO::GenericStream>>& closed);

        std::mutex m_mutex;
        std::unique_ptr<IO::GenericStream> m_stream;
        //! The thread writing to the stream under the lock, if any.
        std::atomic<std::thread::id> m_writer{};
        std::unique_ptr<IO::GenericStream> m_pendingStream;
        bool m_resetPending = false;
        VQStd::string m_name;
        std::atomic<bool> m_active{ GetDefaultActiveState() };
        SettingsRegistryInterface* m_settingsRegistry = nullptr;
        SettingsRegistryInterface::NotifyEventHandler m_settingsHandler;
        std::atomic<bool> m_prependComma{ false };
    };
} // namespace VQ::Metrics
