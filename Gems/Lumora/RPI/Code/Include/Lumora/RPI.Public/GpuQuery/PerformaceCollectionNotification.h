#pragma once
// The bus on which a performance-collection job announces that it has
// finished, and its script handler. One address, any number of handlers and
// no lock: the job sends its event from one thread at a time. The text it
// carries is the broadcaster's business; nothing in the pass system sends it.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/BehaviorEBusHandler.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
} // namespace VQ

namespace VQ::RPI
{
    class PerformaceCollectionNotification : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::Single;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;

        virtual ~PerformaceCollectionNotification() = default;

        virtual void OnPerformanceCollectionJobFinished(const VQStd::string& /*output*/) {}

        //! Reflects the bus and its script handler to a behavior context; other contexts are left alone.
        static void Reflect(VQ::ReflectContext* context);
    };
    using PerformaceCollectionNotificationBus = VQ::EBus<PerformaceCollectionNotification>;

    //! Forwards the bus's one event to the script function bound to it.
    class PerformaceCollectionBehaviorHandler
        : public PerformaceCollectionNotificationBus::Handler
        , public VQ::BehaviorEBusHandler
    {
    public:
        VQ_CLASS_ALLOCATOR(PerformaceCollectionBehaviorHandler, VQ::SystemAllocator)
        VQ_TYPE_INFO(PerformaceCollectionBehaviorHandler, "{3B9A1C57-6E2D-4F08-9B41-7C5D2E8A0F63}")

        enum
        {
            FN_OnPerformanceCollectionJobFinished = 0,
            FN_MAX
        };

        PerformaceCollectionBehaviorHandler();
        ~PerformaceCollectionBehaviorHandler() override;

        void OnPerformanceCollectionJobFinished(const VQStd::string& output) override;

        //! 0 for "OnPerformanceCollectionJobFinished", -1 for any other name.
        int GetFunctionIndex(const char* functionName) const override { return FindEventIndex(functionName); }
        //! The bus has no ids: any argument is ignored and the handler connects once.
        bool Connect(VQ::BehaviorArgument* id = nullptr) override;
        void Disconnect(VQ::BehaviorArgument* id = nullptr) override;
        bool IsConnected() override { return BusIsConnected(); }
        //! Warns that the bus has no ids and answers whether the handler is connected at all.
        bool IsConnectedId(VQ::BehaviorArgument* id) override;

        static VQ::BehaviorEBusHandler* Create() { return new PerformaceCollectionBehaviorHandler(); }
        static void Destroy(VQ::BehaviorEBusHandler* handler) { delete handler; }
    };
} // namespace VQ::RPI
