#pragma once
// The script handler of "TransformNotificationBus": a script connected at an
// entity id hears that entity's transform and parent change and its children
// come and go. The editor-only notifications stay native.

#include <VqCore/Component/TransformBus.h>
#include <VqCore/RTTI/BehaviorEBusHandler.h>

namespace VQ
{
    class BehaviorTransformNotificationBusHandler
        : public TransformNotificationBus::Handler
        , public BehaviorEBusHandler
    {
    public:
        VQ_TYPE_INFO(BehaviorTransformNotificationBusHandler, "{9CEF4DAD-B451-4D4A-9D41-7F1C9B1C6E2A}")

        enum
        {
            FN_OnTransformChanged = 0,
            FN_OnParentChanged,
            FN_OnChildAdded,
            FN_OnChildRemoved,
            FN_MAX
        };

        BehaviorTransformNotificationBusHandler();
        ~BehaviorTransformNotificationBusHandler() override;

        void OnTransformChanged(const Transform& local, const Transform& world) override;
        void OnParentChanged(EntityId oldParent, EntityId newParent) override;
        void OnChildAdded(EntityId child) override;
        void OnChildRemoved(EntityId child) override;

        //! Exact, case-sensitive names; -1 for any other.
        int GetFunctionIndex(const char* functionName) const override;
        //! Connects at the argument's entity id, leaving the one it was connected at; a missing or other argument is
        //! refused silently.
        bool Connect(BehaviorArgument* id = nullptr) override;
        //! Without an argument from any id; with one only from that very id.
        void Disconnect(BehaviorArgument* id = nullptr) override;
        bool IsConnected() override;
        bool IsConnectedId(BehaviorArgument* id) override;
    };
} // namespace VQ
