#pragma once
// The native handler that lets scripts handle the tick bus: it forwards
// "OnTick" (delta time, time point) and "GetTickOrder" to the hooks a script
// binding installs. Without a "GetTickOrder" hook the order is 1000.

#include <VqCore/Component/TickBus.h>
#include <VqCore/RTTI/BehaviorEBusHandler.h>

namespace VQ
{
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<ScriptTimePoint>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<ScriptTimePoint>);

    class TickBusBehaviorHandler
        : public TickBus::Handler
        , public BehaviorEBusHandler
    {
    public:
        VQ_TYPE_INFO(TickBusBehaviorHandler, "{EE90D2DA-9339-4CE6-AF98-AF81E00E2AB3}")

        enum
        {
            FN_OnTick = 0,
            FN_GetTickOrder,
            FN_MAX
        };

        TickBusBehaviorHandler();
        ~TickBusBehaviorHandler() override;

        void OnTick(float deltaTime, ScriptTimePoint time) override;
        int GetTickOrder() override;

        int GetFunctionIndex(const char* functionName) const override;
        bool Connect(BehaviorArgument* id = nullptr) override;
        void Disconnect(BehaviorArgument* id = nullptr) override;
        bool IsConnected() override;
        bool IsConnectedId(BehaviorArgument* id) override;

        //! The create-handler and destroy-handler functions of the tick bus's reflection.
        static BehaviorEBusHandler* Create();
        static void Destroy(BehaviorEBusHandler* handler);
    };
} // namespace VQ
