#pragma once
// The script handler of the prefab notifications: scripts hear propagation and
// root-prefab loading; template dirty flags and removals are not forwarded.

#include <VqToolsFramework/Prefab/PrefabPublicNotificationBus.h>

#include <VqCore/RTTI/BehaviorEBusHandler.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework::Prefab
{
    class PrefabPublicNotificationHandler
        : public PrefabPublicNotificationBus::Handler
        , public VQ::BehaviorEBusHandler
    {
    public:
        VQ_TYPE_INFO(PrefabPublicNotificationHandler, "{F6E1F8C1-7E5B-4C4A-9E0A-3C2D1B0A9F88}")

        enum
        {
            FN_OnPrefabInstancePropagationBegin = 0,
            FN_OnPrefabInstancePropagationEnd,
            FN_OnRootPrefabInstanceLoaded,
            FN_MAX
        };

        PrefabPublicNotificationHandler();
        ~PrefabPublicNotificationHandler() override;

        //! Reflects the notification bus with this handler for scripts.
        static void Reflect(VQ::ReflectContext* context);

        void OnPrefabInstancePropagationBegin() override { Call(FN_OnPrefabInstancePropagationBegin); }
        void OnPrefabInstancePropagationEnd() override { Call(FN_OnPrefabInstancePropagationEnd); }
        void OnRootPrefabInstanceLoaded() override { Call(FN_OnRootPrefabInstanceLoaded); }

        int GetFunctionIndex(const char* functionName) const override { return FindEventIndex(functionName); }
        bool Connect(VQ::BehaviorArgument* id = nullptr) override;
        void Disconnect(VQ::BehaviorArgument* id = nullptr) override;
        bool IsConnected() override { return BusIsConnected(); }
        //! The bus has no ids: warns and answers whether the handler is connected at all.
        bool IsConnectedId(VQ::BehaviorArgument* id) override;

        static VQ::BehaviorEBusHandler* Create() { return new PrefabPublicNotificationHandler(); }
        static void Destroy(VQ::BehaviorEBusHandler* handler) { delete handler; }
    };
} // namespace VqToolsFramework::Prefab
