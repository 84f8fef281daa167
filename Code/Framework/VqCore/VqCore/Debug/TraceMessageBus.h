#pragma once
// Listeners of the trace: every report is offered to them before the trace
// prints it, and a listener that returns true takes the message over (the
// trace then does not print it). A report raised while the listeners of the
// same thread run is printed without being offered again.

#include <VqCore/EBus/EBus.h>

#include <atomic>
#include <mutex>

namespace VQ::Debug
{
    class TraceMessageEvents : public EBusTraits
    {
    public:
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Multiple;
        using MutexType = std::recursive_mutex;

        TraceMessageEvents() { s_listenerObjects.fetch_add(1, std::memory_order_relaxed); }
        TraceMessageEvents(const TraceMessageEvents&) { s_listenerObjects.fetch_add(1, std::memory_order_relaxed); }
        TraceMessageEvents& operator=(const TraceMessageEvents&) = default;
        virtual ~TraceMessageEvents() { s_listenerObjects.fetch_sub(1, std::memory_order_relaxed); }

        virtual bool OnPreAssert(const char* /*fileName*/, int /*line*/, const char* /*func*/, const char* /*message*/) { return false; }
        virtual bool OnAssert(const char* /*message*/) { return false; }
        virtual bool OnException(const char* /*message*/) { return false; }
        virtual bool OnPreError(const char* /*window*/, const char* /*fileName*/, int /*line*/, const char* /*func*/, const char* /*message*/)
        {
            return false;
        }
        virtual bool OnError(const char* /*window*/, const char* /*message*/) { return false; }
        virtual bool OnPreWarning(const char* /*window*/, const char* /*fileName*/, int /*line*/, const char* /*func*/, const char* /*message*/)
        {
            return false;
        }
        virtual bool OnWarning(const char* /*window*/, const char* /*message*/) { return false; }
        virtual bool OnPrintf(const char* /*window*/, const char* /*message*/) { return false; }
        virtual bool OnOutput(const char* /*window*/, const char* /*message*/) { return false; }

        //! Whether any listener object exists; the trace leaves the bus alone otherwise.
        static bool AnyListenerObjects() { return s_listenerObjects.load(std::memory_order_relaxed) > 0; }

    private:
        static inline std::atomic<int> s_listenerObjects{ 0 };
    };

    using TraceMessageBus = EBus<TraceMessageEvents>;
} // namespace VQ::Debug
