#pragma once
// Lets scripts listen to EditorComponentModeNotifications at an editor entity
// context id: the one event "ActiveComponentModeChanged" goes to the script
// function bound to it.

#include <VqToolsFramework/ComponentMode/EditorComponentModeBus.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/BehaviorEBusHandler.h>

namespace VqToolsFramework::ComponentModeFramework::Internal
{
    class EditorComponentModeNotificationBusHandler
        : public EditorComponentModeNotificationBus::Handler
        , public VQ::BehaviorEBusHandler
    {
    public:
        VQ_CLASS_ALLOCATOR(EditorComponentModeNotificationBusHandler, VQ::SystemAllocator)
        VQ_TYPE_INFO(EditorComponentModeNotificationBusHandler, "{AD2F4204-0913-4FC9-9A10-492538F60C70}")

        enum
        {
            FN_ActiveComponentModeChanged = 0,
            FN_MAX
        };

        EditorComponentModeNotificationBusHandler();
        ~EditorComponentModeNotificationBusHandler() override;

        void ActiveComponentModeChanged(const VQ::Uuid& componentType) override { Call(FN_ActiveComponentModeChanged, componentType); }

        //! 0 for "ActiveComponentModeChanged", -1 for any other name.
        int GetFunctionIndex(const char* functionName) const override { return FindEventIndex(functionName); }
        //! Connects at the context id the argument holds; false without connecting when it holds none.
        bool Connect(VQ::BehaviorArgument* id = nullptr) override;
        void Disconnect(VQ::BehaviorArgument* id = nullptr) override;
        bool IsConnected() override { return BusIsConnected(); }
        bool IsConnectedId(VQ::BehaviorArgument* id) override;

        static VQ::BehaviorEBusHandler* Create() { return new EditorComponentModeNotificationBusHandler(); }
        static void Destroy(VQ::BehaviorEBusHandler* handler) { delete handler; }
    };
} // namespace VqToolsFramework::ComponentModeFramework::Internal
