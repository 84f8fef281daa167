/*
 * Holds the non-template parts of the event bus: one process-lifetime mutex and two warnings about
 * function queuing.
 */
#include <VqCore/EBus/EBus.h>

namespace VQ::Internal
{
    // Built on first use, which C++ makes thread-safe, so callers running during static
    // initialization also get a constructed mutex.
    std::mutex& EBusContextCreationMutex()
    {
        static std::mutex s_mutex;
        return s_mutex;
    }

    void EBusReportQueueingDisabled()
    {
        VQ_Warning("EBus", false,
            "Unable to queue function onto EBus.  This may be due to a previous call to AllowFunctionQueuing(false).  Hint: This is often disabled during shutdown of a ComponentApplication");
    }

    void EBusReportExecuteWhileInactive()
    {
        VQ_Warning("System", false,
            "You are calling execute queued functions on a bus which has not activated its function queuing! Call YourBus::AllowFunctionQueuing(true)!");
    }
} // namespace VQ::Internal
