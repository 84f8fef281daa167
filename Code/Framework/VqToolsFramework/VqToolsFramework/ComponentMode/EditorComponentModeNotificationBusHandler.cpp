/*
 * Lets script handlers receive the active component type notification, using an editor context id
 * as the bus address. The constructor fills the event table, and the connect, disconnect and query
 * calls unpack the id from a behavior argument first.
 */
#include <VqToolsFramework/ComponentMode/EditorComponentModeNotificationBusHandler.h>

namespace VqToolsFramework::ComponentModeFramework::Internal
{
    EditorComponentModeNotificationBusHandler::EditorComponentModeNotificationBusHandler()
    {
        // The table is sized first because SetEvent fills a slot by index.
        m_events.resize(FN_MAX);
        SetEvent<void, const VQ::Uuid&>(FN_ActiveComponentModeChanged, "ActiveComponentModeChanged");
    }

    EditorComponentModeNotificationBusHandler::~EditorComponentModeNotificationBusHandler()
    {
        BusDisconnect();
    }

    bool EditorComponentModeNotificationBusHandler::Connect(VQ::BehaviorArgument* id)
    {
        const VQ::Uuid* contextId = id ? AddressAs<VQ::Uuid>(id) : nullptr;
        if (!contextId)
        {
            return false;
        }
        BusConnect(*contextId);
        return true;
    }

    // A null argument leaves every address, while an argument that doesn't hold a Uuid changes
    // nothing.
    void EditorComponentModeNotificationBusHandler::Disconnect(VQ::BehaviorArgument* id)
    {
        const VQ::Uuid* contextId = id ? AddressAs<VQ::Uuid>(id) : nullptr;
        if (contextId)
        {
            BusDisconnect(*contextId);
        }
        else if (!id)
        {
            BusDisconnect();
        }
    }

    bool EditorComponentModeNotificationBusHandler::IsConnectedId(VQ::BehaviorArgument* id)
    {
        const VQ::Uuid* contextId = AddressOrWarn<VQ::Uuid>(id);
        return contextId && BusIsConnectedId(*contextId);
    }
} // namespace VqToolsFramework::ComponentModeFramework::Internal
