/*
 * Copies each trace report into a queued call on the reporting thread and runs the queued calls
 * from OnTick, where CallResult hands them to script. The event overrides go through Queue, which
 * guards the list with m_queueMutex and bounds its length, and return false so that the trace
 * still prints. Connect joins the tick bus and the trace bus; Disconnect leaves both and empties
 * the queue. A delivered call may disconnect or destroy the handler, so OnTick watches a
 * disconnect counter and a flag on its own stack.
 */
#include <VqCore/Debug/TraceMessageBusHandler.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>

#include <strings.h>

namespace VQ::Debug
{
    namespace
    {
        // Indexed by the FN_ values, so the order must match the enum: GetFunctionIndex returns
        // the position of a name as its event index. A missing name would leave a null entry for
        // strcasecmp to read.
        constexpr const char* EventNames[TraceMessageBusHandler::FN_MAX] = {
            "OnPreAssert", "OnPreError", "OnPreWarning", "OnAssert", "OnError", "OnWarning", "OnException", "OnPrintf", "OnOutput",
        };
    } // namespace

    TraceMessageBusHandler::TraceMessageBusHandler()
    {
        m_events.resize(FN_MAX);
        using Text = const char*;
        // The template arguments give the result type, then the parameters in the order in which
        // the queued call passes them to CallResult. A change to one side needs the same change on
        // the other.
        SetEvent<bool, Text, int, Text, Text>(GetFunctionIndex(EventNames[FN_OnPreAssert]), EventNames[FN_OnPreAssert]);
        SetEvent<bool, Text, Text, int, Text, Text>(GetFunctionIndex(EventNames[FN_OnPreError]), EventNames[FN_OnPreError]);
        SetEvent<bool, Text, Text, int, Text, Text>(GetFunctionIndex(EventNames[FN_OnPreWarning]), EventNames[FN_OnPreWarning]);
        SetEvent<bool, Text>(GetFunctionIndex(EventNames[FN_OnAssert]), EventNames[FN_OnAssert]);
        SetEvent<bool, Text, Text>(GetFunctionIndex(EventNames[FN_OnError]), EventNames[FN_OnError]);
        SetEvent<bool, Text, Text>(GetFunctionIndex(EventNames[FN_OnWarning]), EventNames[FN_OnWarning]);
        SetEvent<bool, Text>(GetFunctionIndex(EventNames[FN_OnException]), EventNames[FN_OnException]);
        SetEvent<bool, Text, Text>(GetFunctionIndex(EventNames[FN_OnPrintf]), EventNames[FN_OnPrintf]);
        SetEvent<bool, Text, Text>(GetFunctionIndex(EventNames[FN_OnOutput]), EventNames[FN_OnOutput]);
    }

    TraceMessageBusHandler::~TraceMessageBusHandler()
    {
        // Non-null only while OnTick is delivering. It points to a local of that OnTick, which
        // stays readable after this object is gone.
        if (m_deliveryAlive != nullptr)
        {
            // Released by a script function during delivery: the delivery stops there.
            *m_deliveryAlive = false;
        }
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            m_pendingCalls.clear();
        }
        if (TickBus::Handler::BusIsConnected())
        {
            TickBus::Handler::BusDisconnect();
        }
        TraceMessageBus::Handler::BusDisconnect();
    }

    void TraceMessageBusHandler::Queue(PendingCall&& call)
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // Makes room before adding, so the list never exceeds the limit: with 10000 calls waiting,
        // the next report discards the oldest, raises m_droppedCalls by one and leaves 10000
        // again.
        if (m_pendingCalls.size() >= MaxPendingCalls)
        {
            m_pendingCalls.pop_front();
            ++m_droppedCalls;
        }
        m_pendingCalls.push_back(std::move(call));
    }

    // Every text is copied: the reporter's buffers are gone by the time the call runs.
    // The script's own result is ignored; a script listener never takes a report over.
    bool TraceMessageBusHandler::OnPreAssert(const char* fileName, int line, const char* func, const char* message)
    {
        // The copies are made here, on the reporting thread, and a null text becomes an empty
        // string. The captured handler pointer does not keep the handler alive, so the call must
        // not run after destruction.
        Queue([this, file = VQStd::string(fileName ? fileName : ""), line, function = VQStd::string(func ? func : ""),
                  text = VQStd::string(message ? message : "")] {
            bool ignored = false;
            CallResult(ignored, FN_OnPreAssert, file.c_str(), line, function.c_str(), text.c_str());
        });
        return false;
    }

    bool TraceMessageBusHandler::OnPreError(const char* window, const char* fileName, int line, const char* func, const char* message)
    {
        return QueueLocated(FN_OnPreError, window, fileName, line, func, message);
    }

    bool TraceMessageBusHandler::OnPreWarning(const char* window, const char* fileName, int line, const char* func, const char* message)
    {
        return QueueLocated(FN_OnPreWarning, window, fileName, line, func, message);
    }

    // Serves both located events, whose parameters are the same; the index alone selects which
    // script function is called.
    bool TraceMessageBusHandler::QueueLocated(int index, const char* window, const char* fileName, int line, const char* func, const char* message)
    {
        Queue([this, index, name = VQStd::string(window ? window : ""), file = VQStd::string(fileName ? fileName : ""), line,
                  function = VQStd::string(func ? func : ""), text = VQStd::string(message ? message : "")] {
            bool ignored = false;
            CallResult(ignored, index, name.c_str(), file.c_str(), line, function.c_str(), text.c_str());
        });
        return false;
    }

    bool TraceMessageBusHandler::OnAssert(const char* message) { return QueueOneText(FN_OnAssert, message); }
    bool TraceMessageBusHandler::OnException(const char* message) { return QueueOneText(FN_OnException, message); }
    bool TraceMessageBusHandler::OnError(const char* window, const char* message) { return QueueTwoTexts(FN_OnError, window, message); }
    bool TraceMessageBusHandler::OnWarning(const char* window, const char* message) { return QueueTwoTexts(FN_OnWarning, window, message); }
    bool TraceMessageBusHandler::OnPrintf(const char* window, const char* message) { return QueueTwoTexts(FN_OnPrintf, window, message); }
    bool TraceMessageBusHandler::OnOutput(const char* window, const char* message) { return QueueTwoTexts(FN_OnOutput, window, message); }

    bool TraceMessageBusHandler::QueueOneText(int index, const char* message)
    {
        Queue([this, index, text = VQStd::string(message ? message : "")] {
            bool ignored = false;
            CallResult(ignored, index, text.c_str());
        });
        return false;
    }

    bool TraceMessageBusHandler::QueueTwoTexts(int index, const char* window, const char* message)
    {
        Queue([this, index, name = VQStd::string(window ? window : ""), text = VQStd::string(message ? message : "")] {
            bool ignored = false;
            CallResult(ignored, index, name.c_str(), text.c_str());
        });
        return false;
    }

    // Returns the table position whatever the case of the name, so "onprintf" gives 7; a null or
    // unknown name gives -1.
    int TraceMessageBusHandler::GetFunctionIndex(const char* functionName) const
    {
        if (!functionName)
        {
            return -1;
        }
        for (int i = 0; i < FN_MAX; ++i)
        {
            if (strcasecmp(EventNames[i], functionName) == 0)
            {
                return i;
            }
        }
        return -1;
    }

    bool TraceMessageBusHandler::Connect(BehaviorArgument*)
    {
        // The tick bus comes first, so a delivery is already arranged when the first report is
        // queued.
        if (!TickBus::Handler::BusIsConnected())
        {
            TickBus::Handler::BusConnect();
        }
        TraceMessageBus::Handler::BusConnect();
        return true;
    }

    void TraceMessageBusHandler::Disconnect(BehaviorArgument*)
    {
        // The trace bus is left before the queue is emptied. In the other order, a report arriving
        // between the two steps would stay queued for the next connection.
        TraceMessageBus::Handler::BusDisconnect();
        if (TickBus::Handler::BusIsConnected())
        {
            TickBus::Handler::BusDisconnect();
        }
        // What was queued belongs to the connection that ended: a script that let go of the bus receives
        // none of it, neither in the delivery running now nor once it connects again.
        ++m_disconnects;
        // The dropped count is reset with the list, so a later connection does not warn of losses
        // from this one.
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_pendingCalls.clear();
        m_droppedCalls = 0;
    }

    // Only the trace bus counts here; the tick bus is just the means of delivery.
    bool TraceMessageBusHandler::IsConnected() { return TraceMessageBus::Handler::BusIsConnected(); }

    bool TraceMessageBusHandler::IsConnectedId(BehaviorArgument*)
    {
        WarnConnectedWithoutId();
        return IsConnected();
    }

    void TraceMessageBusHandler::OnTick(float, ScriptTimePoint)
    {
        VQStd::list<PendingCall> calls;
        std::size_t dropped = 0;
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            // Swapping takes the whole batch and leaves an empty queue, so the lock is held
            // briefly. Running the calls under it would deadlock as soon as a script raised a
            // report, because Queue locks the same non-recursive mutex.
            calls.swap(m_pendingCalls);
            dropped = m_droppedCalls;
            m_droppedCalls = 0;
        }
        // Said here, outside every lock: the warning reaches the other listeners now and this one next tick.
        VQ_Warning("TraceMessageBus", dropped == 0, "%zu trace reports were dropped: more than %zu waited for a tick", dropped,
            MaxPendingCalls);
        // Outside the lock: a report raised by a script now waits for the next tick.
        bool alive = true;
        // Saved because a delivered call may itself cause a tick. The inner delivery then puts its
        // own flag in place, and on destruction passes the news outwards through this pointer.
        bool* const outerAlive = m_deliveryAlive;
        m_deliveryAlive = &alive;
        // A counter also catches a call that disconnects and connects again, which a check of
        // IsConnected after the call would miss.
        const unsigned int disconnects = m_disconnects;
        for (PendingCall& call : calls)
        {
            call();
            // Tested before any member is touched, since the call may have deleted this object.
            // The batch and the flag are locals and remain valid.
            if (!alive)
            {
                // The handler is gone; the rest of its calls name it and are dropped.
                if (outerAlive != nullptr)
                {
                    *outerAlive = false;
                }
                // Leaves without restoring m_deliveryAlive, which no longer exists.
                return;
            }
            if (m_disconnects != disconnects)
            {
                // If the second of five calls disconnects, the last three are discarded. Breaking
                // rather than returning lets the outer flag be restored below.
                break; // disconnected by the call: the rest is dropped
            }
        }
        m_deliveryAlive = outerAlive;
    }

    int TraceMessageBusHandler::GetTickOrder() { return TickOrder; }

    // Allocates with new, to be paired with the delete in Destroy; TraceReflect registers the two
    // together.
    BehaviorEBusHandler* TraceMessageBusHandler::Create() { return new TraceMessageBusHandler(); }
    void TraceMessageBusHandler::Destroy(BehaviorEBusHandler* handler) { delete handler; }

    void TraceReflect(ReflectContext* context)
    {
        auto* behavior = context ? RttiCast<BehaviorContext>(context) : nullptr;
        if (!behavior)
        {
            return;
        }
        behavior->EBus<TraceMessageBus>("TraceMessageBus")
            ->Attribute(Script::Attributes::Module, static_cast<const char*>("debug"))
            ->Attribute(Script::Attributes::Scope, Script::Attributes::ScopeFlags::Automation)
            ->Handler<TraceMessageBusHandler>(&TraceMessageBusHandler::Create, &TraceMessageBusHandler::Destroy);
    }
} // namespace VQ::Debug
