#include <VqCore/Component/BehaviorEntityBusHandler.h>

#include <VqCore/Debug/Report.h>


namespace VQ
{
    namespace
    {
        //! The argument's entity id, or null when there is none or it is of another type.
        const EntityId* EntityIdOf(BehaviorArgument* argument)
        {
            if (!argument || !argument->ConvertTo(VqTypeInfo<EntityId>::Uuid()))
            {
                return nullptr;
            }
            return static_cast<const EntityId*>(argument->GetValueAddress());
        }
    } // namespace

    BehaviorEntityBusHandler::BehaviorEntityBusHandler()
    {
        m_events.resize(FN_MAX);
        SetEvent<void, const EntityId&>(FN_OnEntityActivated, "OnEntityActivated");
        SetEvent<void, const EntityId&>(FN_OnEntityDeactivated, "OnEntityDeactivated");
    }

    BehaviorEntityBusHandler::~BehaviorEntityBusHandler() { BusDisconnect(); }

    void BehaviorEntityBusHandler::OnEntityActivated(const EntityId& id) { Call(FN_OnEntityActivated, id); }
    void BehaviorEntityBusHandler::OnEntityDeactivated(const EntityId& id) { Call(FN_OnEntityDeactivated, id); }

    int BehaviorEntityBusHandler::GetFunctionIndex(const char* functionName) const { return FindEventIndex(functionName); }

    void BehaviorEntityBusHandler::Connect(BehaviorArgument* id)
    {
        if (const EntityId* entityId = EntityIdOf(id))
        {
            BusConnect(*entityId);
        }
    }

    void BehaviorEntityBusHandler::Disconnect(BehaviorArgument* id)
    {
        if (!id)
        {
            BusDisconnect();
        }
        else if (const EntityId* entityId = EntityIdOf(id))
        {
            BusDisconnect(*entityId);
        }
    }

    bool BehaviorEntityBusHandler::IsConnected() { return BusIsConnected(); }

    bool BehaviorEntityBusHandler::IsConnectedId(BehaviorArgument* id)
    {
        const EntityId* entityId = EntityIdOf(id);
        if (!entityId)
        {
            VQ_Warning("BehaviorContext", false, "Invalid Id argument. Please make sure the type of Id is correct.");
            return false;
        }
        return BusIsConnectedId(*entityId);
    }

    BehaviorEBusHandler* BehaviorEntityBusHandler::Create() { return new BehaviorEntityBusHandler(); }
    void BehaviorEntityBusHandler::Destroy(BehaviorEBusHandler* handler) { delete handler; }
} // namespace VQ
