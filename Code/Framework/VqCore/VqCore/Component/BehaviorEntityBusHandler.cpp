/*
 * Passes two native entity notifications on to script functions. The constructor gives each a
 * numbered, named slot, and the bus overrides forward their id to the slot with the same number.
 * Scripts choose what they hear through Connect and Disconnect, which unpack an entity id from a
 * script argument.
 */
#include <VqCore/Component/BehaviorEntityBusHandler.h>

namespace VQ
{
    BehaviorEntityBusHandler::BehaviorEntityBusHandler()
    {
        // The slots must exist before SetEvent fills them by index: FN_MAX is 2, for indices 0 and
        // 1.
        m_events.resize(FN_MAX);
        SetEvent<void, const EntityId&>(FN_OnEntityActivated, "OnEntityActivated");
        SetEvent<void, const EntityId&>(FN_OnEntityDeactivated, "OnEntityDeactivated");
    }

    BehaviorEntityBusHandler::~BehaviorEntityBusHandler() { BusDisconnect(); }

    void BehaviorEntityBusHandler::OnEntityActivated(const EntityId& id) { Call(FN_OnEntityActivated, id); }
    void BehaviorEntityBusHandler::OnEntityDeactivated(const EntityId& id) { Call(FN_OnEntityDeactivated, id); }

    int BehaviorEntityBusHandler::GetFunctionIndex(const char* functionName) const { return FindEventIndex(functionName); }

    bool BehaviorEntityBusHandler::Connect(BehaviorArgument* id)
    {
        if (const EntityId* entityId = AddressAs<EntityId>(id))
        {
            BusConnect(*entityId);
            return true;
        }
        return false;
    }

    void BehaviorEntityBusHandler::Disconnect(BehaviorArgument* id)
    {
        // A non-null argument that holds no entity id matches neither branch, so existing
        // connections stay.
        if (!id)
        {
            BusDisconnect();
        }
        else if (const EntityId* entityId = AddressAs<EntityId>(id))
        {
            BusDisconnect(*entityId);
        }
    }

    bool BehaviorEntityBusHandler::IsConnected() { return BusIsConnected(); }

    bool BehaviorEntityBusHandler::IsConnectedId(BehaviorArgument* id)
    {
        const EntityId* entityId = AddressOrWarn<EntityId>(id);
        // The null test must come first, since the id is dereferenced after it.
        return entityId && BusIsConnectedId(*entityId);
    }

    BehaviorEBusHandler* BehaviorEntityBusHandler::Create() { return new BehaviorEntityBusHandler(); }
    void BehaviorEntityBusHandler::Destroy(BehaviorEBusHandler* handler) { delete handler; }
} // namespace VQ
