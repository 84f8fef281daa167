#pragma once
// The script handler of "EntityBus": a script connected at an entity id is
// told when that entity is activated or deactivated. The bus's other
// notifications stay native.

#include <VqCore/Component/EntityBus.h>
#include <VqCore/RTTI/BehaviorEBusHandler.h>

namespace VQ
{
    class BehaviorEntityBusHandler
        : public EntityBus::Handler
        , public BehaviorEBusHandler
    {
    public:
        VQ_TYPE_INFO(BehaviorEntityBusHandler, "{8DAE4CBE-BF6C-4469-9A9E-47E7DB9E21E3}")

        enum
        {
            FN_OnEntityActivated = 0,
            FN_OnEntityDeactivated,
            FN_MAX
        };

        BehaviorEntityBusHandler();
        ~BehaviorEntityBusHandler() override;

        void OnEntityActivated(const EntityId& id) override;
        void OnEntityDeactivated(const EntityId& id) override;

        //! Exact, case-sensitive names; -1 for any other.
        int GetFunctionIndex(const char* functionName) const override;
        //! Connects at the argument's entity id; a missing or other argument is refused silently.
        bool Connect(BehaviorArgument* id = nullptr) override;
        //! Without an argument from any id; with one only from that very id.
        void Disconnect(BehaviorArgument* id = nullptr) override;
        bool IsConnected() override;
        bool IsConnectedId(BehaviorArgument* id) override;

        static BehaviorEBusHandler* Create();
        static void Destroy(BehaviorEBusHandler* handler);
    };
} // namespace VQ
