#pragma once
// The script-side listener of the trace: it offers the nine trace events to
// the script functions bound to them, but never on the reporting thread and
// never under the trace's lock. Each report is copied into a pending call and
// the calls run on the next tick, on the ticking thread, so a script sees
// every report in arrival order and can never take one over.

#include <VqCore/Component/TickBus.h>
#include <VqCore/Debug/TraceMessageBus.h>
#include <VqCore/RTTI/BehaviorEBusHandler.h>
#include <VqCore/std/containers.h>

#include <atomic>
#include <cstddef>
#include <mutex>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::Debug
{
    class TraceMessageBusHandler
        : public TraceMessageBus::Handler
        , public BehaviorEBusHandler
        , public TickBus::Handler
    {
    public:
        VQ_TYPE_INFO(TraceMessageBusHandler, "{5CDBAF09-5EB0-48AC-B327-2AF8601BB550}")

        //! Event indices; scripts address the events by these numbers.
        enum
        {
            FN_OnPreAssert = 0,
            FN_OnPreError,
            FN_OnPreWarning,
            FN_OnAssert,
            FN_OnError,
            FN_OnWarning,
            FN_OnException,
            FN_OnPrintf,
            FN_OnOutput,
            FN_MAX
        };

        //! Delivered after the tick handlers of lower order.
        static constexpr int TickOrder = 100000;

        //! Reports kept for the next tick. A host that never ticks would otherwise keep every report it
        //! ever heard; past this many the oldest go, and the next delivery warns how many were lost.
        static constexpr std::size_t MaxPendingCalls = 10000;

        TraceMessageBusHandler();
        ~TraceMessageBusHandler() override;

        bool OnPreAssert(const char* fileName, int line, const char* func, const char* message) override;
        bool OnPreError(const char* window, const char* fileName, int line, const char* func, const char* message) override;
        bool OnPreWarning(const char* window, const char* fileName, int line, const char* func, const char* message) override;
        bool OnAssert(const char* message) override;
        bool OnError(const char* window, const char* message) override;
        bool OnWarning(const char* window, const char* message) override;
        bool OnException(const char* message) override;
        bool OnPrintf(const char* window, const char* message) override;
        bool OnOutput(const char* window, const char* message) override;

        //! Case-insensitive; -1 for a name of no event.
        int GetFunctionIndex(const char* functionName) const override;
        bool Connect(BehaviorArgument* id = nullptr) override;
        void Disconnect(BehaviorArgument* id = nullptr) override;
        bool IsConnected() override;
        bool IsConnectedId(BehaviorArgument* id) override;

        void OnTick(float deltaTime, ScriptTimePoint time) override;
        int GetTickOrder() override;

        static BehaviorEBusHandler* Create();
        static void Destroy(BehaviorEBusHandler* handler);

    private:
        using PendingCall = VQStd::function<void()>;

        void Queue(PendingCall&& call);
        bool QueueLocated(int index, const char* window, const char* fileName, int line, const char* func, const char* message);
        bool QueueOneText(int index, const char* message);
        bool QueueTwoTexts(int index, const char* window, const char* message);

        VQStd::list<PendingCall> m_pendingCalls;
        //! Reports dropped from the front of a full queue since the last delivery.
        std::size_t m_droppedCalls = 0;
        std::mutex m_queueMutex;
        //! Set while a tick delivers; cleared by the destructor so the delivery stops.
        bool* m_deliveryAlive = nullptr;
        //! Counts the disconnects, so that a delivery learns of one made by the calls it runs.
        std::atomic<unsigned int> m_disconnects{ 0 };
    };

    //! Reflects "TraceMessageBus" and its script handler into a behavior context (second script scope only);
    //! other contexts and a null context are left alone.
    void TraceReflect(ReflectContext* context);
} // namespace VQ::Debug
