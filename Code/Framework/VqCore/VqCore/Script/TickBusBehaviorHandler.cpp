/*
 * Joins two sides: the tick bus calls the virtual OnTick and GetTickOrder, and each passes the
 * call to the script hook in the event slot of the same index. Create makes the handler
 * unconnected; Connect starts the flow, and Disconnect or destruction ends it.
 */
#include <VqCore/Script/TickBusBehaviorHandler.h>


namespace VQ
{
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<ScriptTimePoint>)
    {
        static const Uuid s_id = Uuid::CreateString("{4C0F6AD4-0D4F-4354-AD4A-0C01E948245C}");
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<ScriptTimePoint>) { return TypeNameString("ScriptTimePoint"); }

    TickBusBehaviorHandler::TickBusBehaviorHandler()
    {
        // FN_MAX is 2, which gives one slot per event before SetEvent fills them by index.
        m_events.resize(FN_MAX);
        SetEvent<void, float, ScriptTimePoint>(FN_OnTick, "OnTick");
        SetEvent<int>(FN_GetTickOrder, "GetTickOrder");
    }

    TickBusBehaviorHandler::~TickBusBehaviorHandler() { Disconnect(); }

    void TickBusBehaviorHandler::OnTick(float deltaTime, ScriptTimePoint time) { Call(FN_OnTick, deltaTime, time); }

    int TickBusBehaviorHandler::GetTickOrder()
    {
        // Stays as the answer when no hook writes a result.
        int order = TickEvents::DefaultTickOrder;
        CallResult(order, FN_GetTickOrder);
        return order;
    }

    int TickBusBehaviorHandler::GetFunctionIndex(const char* functionName) const { return FindEventIndex(functionName); }

    bool TickBusBehaviorHandler::Connect(BehaviorArgument*)
    {
        if (!BusIsConnected())
        {
            BusConnect();
        }
        return true;
    }

    void TickBusBehaviorHandler::Disconnect(BehaviorArgument*)
    {
        // The check makes repeated calls harmless, as when a script disconnects and the destructor
        // does so again.
        if (BusIsConnected())
        {
            BusDisconnect();
        }
    }

    bool TickBusBehaviorHandler::IsConnected() { return BusIsConnected(); }

    bool TickBusBehaviorHandler::IsConnectedId(BehaviorArgument*)
    {
        WarnConnectedWithoutId();
        return IsConnected();
    }

    BehaviorEBusHandler* TickBusBehaviorHandler::Create() { return new TickBusBehaviorHandler(); }
    void TickBusBehaviorHandler::Destroy(BehaviorEBusHandler* handler) { delete handler; }
} // namespace VQ
