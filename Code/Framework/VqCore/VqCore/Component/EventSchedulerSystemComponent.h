#pragma once
// The event scheduler: calls scheduled events on the main thread's tick (tick
// order 500) once their time has come, earliest deadline (execute time plus
// delay) first, within the per-tick budget bg_maxScheduledEventProcessTimeMs.
// Events that the budget leaves over run first on a later tick. Handles and
// the scheduler's own callback events come from pools that only grow while
// the scheduler is active, so a warm scheduler does not allocate per event.
//
// Construction registers the scheduler as IEventScheduler; Activate connects
// it to the tick bus; Deactivate drops everything still scheduled and
// detaches the caller-owned events from their handles.

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Component/IEventScheduler.h>
#include <VqCore/Component/ScheduledEvent.h>
#include <VqCore/Component/ScheduledEventHandle.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Console/ConsoleFunctor.h>

#include <deque>

namespace VQ
{
    class EventSchedulerSystemComponent
        : public Component
        , public TickBus::Handler
        , public IEventSchedulerRequestBus::Handler
    {
    public:
        VQ_COMPONENT(EventSchedulerSystemComponent, "{7D902EAC-A382-4530-8DE2-E7A3D7985DF9}", Component)

        static void Reflect(ReflectContext* context);
        static void GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(ComponentDescriptor::DependencyArrayType& incompatible);

        EventSchedulerSystemComponent();
        ~EventSchedulerSystemComponent() override;

        EventSchedulerSystemComponent(const EventSchedulerSystemComponent&) = delete;
        EventSchedulerSystemComponent& operator=(const EventSchedulerSystemComponent&) = delete;

        void Activate() override;
        void Deactivate() override;

        // TickEvents
        void OnTick(float deltaTime, ScriptTimePoint time) override;
        int GetTickOrder() override { return 500; }

        // IEventScheduler
        ScheduledEventHandle* AddEvent(ScheduledEvent* scheduledEvent, TimeMs delay) override;
        void AddCallback(const VQStd::function<void()>& callback, const Name& eventName, TimeMs delay) override;

        //! Console command: logs the pool and queue sizes at info level.
        void DumpStats(const ConsoleCommandContainer& arguments);

        ScheduledEvent* AllocateManagedEvent(const VQStd::function<void()>& callback, const Name& eventName);
        ScheduledEventHandle* AllocateHandle();
        void FreeHandle(ScheduledEventHandle* handle);

        std::size_t GetHandleCount() const { return m_handles.size(); }
        std::size_t GetFreeHandleCount() const { return m_freeHandles.size(); }
        std::size_t GetQueueSize() const { return m_queue.size(); }

    private:
        void Schedule(ScheduledEventHandle* handle, ScheduledEvent* scheduledEvent, TimeMs delay, bool ownsEvent);
        //! Drops every queued and pending entry and both pools.
        void ReleaseAll();
        //! What the outermost tick keeps on its own stack: pools released by a callback while the
        //! tick still runs one of their handles and events (they go when that tick returns), and
        //! whether a callback destroyed the scheduler itself.
        struct TickFrame
        {
            std::deque<std::deque<ScheduledEventHandle>> m_retiredHandles;
            //! After the handles, so that it goes first: its events point to them.
            std::deque<std::deque<ScheduledEvent>> m_retiredOwnedEvents;
            bool m_schedulerDestroyed = false;
        };
        void RunDueEvents(TickFrame& tick);

        ConsoleFunctor<EventSchedulerSystemComponent, false> m_dumpStatsConsoleCommand;
        VQStd::vector<ScheduledEventHandle*> m_queue; //!< min-heap on execute time
        VQStd::vector<ScheduledEventHandle*> m_pendingQueue; //!< min-heap on execute time plus duration
        std::deque<ScheduledEvent> m_ownedEvents;
        VQStd::vector<ScheduledEvent*> m_freeOwnedEvents;
        std::deque<ScheduledEventHandle> m_handles;
        VQStd::vector<ScheduledEventHandle*> m_freeHandles;
        //! The outermost running tick's frame, null between ticks.
        TickFrame* m_tickFrame = nullptr;
        u64 m_releaseCount = 0;
        bool m_registered = false;
    };
} // namespace VQ
