/*
 * Forwards transform, parent and child notifications of an entity to script functions, through
 * slots that the constructor names and the bus overrides call by the same index. Connect moves the
 * handler from one entity to another, so a script follows the entity it connected to last. Both
 * Connect and Disconnect take the entity id out of a script argument and do nothing when it holds
 * none.
 */
#include <VqCore/Component/BehaviorTransformNotificationBusHandler.h>

namespace VQ
{
    BehaviorTransformNotificationBusHandler::BehaviorTransformNotificationBusHandler()
    {
        // Sized before the SetEvent calls, which address slots 0 to 3. A new notification needs
        // its enum value before FN_MAX, a SetEvent line here and an override that calls it.
        m_events.resize(FN_MAX);
        SetEvent<void, const Transform&, const Transform&>(FN_OnTransformChanged, "OnTransformChanged");
        SetEvent<void, EntityId, EntityId>(FN_OnParentChanged, "OnParentChanged");
        SetEvent<void, EntityId>(FN_OnChildAdded, "OnChildAdded");
        SetEvent<void, EntityId>(FN_OnChildRemoved, "OnChildRemoved");
    }

    BehaviorTransformNotificationBusHandler::~BehaviorTransformNotificationBusHandler() { BusDisconnect(); }

    void BehaviorTransformNotificationBusHandler::OnTransformChanged(const Transform& local, const Transform& world)
    {
        Call(FN_OnTransformChanged, local, world);
    }
    void BehaviorTransformNotificationBusHandler::OnParentChanged(EntityId oldParent, EntityId newParent)
    {
        Call(FN_OnParentChanged, oldParent, newParent);
    }
    void BehaviorTransformNotificationBusHandler::OnChildAdded(EntityId child) { Call(FN_OnChildAdded, child); }
    void BehaviorTransformNotificationBusHandler::OnChildRemoved(EntityId child) { Call(FN_OnChildRemoved, child); }

    int BehaviorTransformNotificationBusHandler::GetFunctionIndex(const char* functionName) const { return FindEventIndex(functionName); }

    bool BehaviorTransformNotificationBusHandler::Connect(BehaviorArgument* id)
    {
        // The argument is unpacked before anything is disconnected, so a refused call keeps the
        // present connection. Connected at A, a call with B leaves A and joins B, while a call
        // with A again skips the disconnect.
        if (const EntityId* entityId = AddressAs<EntityId>(id))
        {
            // A script points its handler at another entity by connecting it there: it leaves the one it heard.
            if (BusIsConnected() && !BusIsConnectedId(*entityId))
            {
                BusDisconnect();
            }
            BusConnect(*entityId);
            return true;
        }
        return false;
    }

    void BehaviorTransformNotificationBusHandler::Disconnect(BehaviorArgument* id)
    {
        // Only a null argument means every id; one of another type changes nothing.
        if (!id)
        {
            BusDisconnect();
        }
        else if (const EntityId* entityId = AddressAs<EntityId>(id))
        {
            BusDisconnect(*entityId);
        }
    }

    bool BehaviorTransformNotificationBusHandler::IsConnected() { return BusIsConnected(); }

    bool BehaviorTransformNotificationBusHandler::IsConnectedId(BehaviorArgument* id)
    {
        const EntityId* entityId = AddressOrWarn<EntityId>(id);
        return entityId && BusIsConnectedId(*entityId);
    }
} // namespace VQ
