/*
 * Replays a switch into or out of component mode by broadcasting on the component mode system's
 * bus. Undo sends the opposite of the recorded transition and Redo sends the same one again. Only
 * entering needs the stored builders; leaving passes no arguments.
 */
#include <VqToolsFramework/Commands/ComponentModeCommand.h>

#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>

#include <VqCore/Debug/Report.h>

namespace VqToolsFramework::ComponentModeFramework
{
    ComponentModeCommand::ComponentModeCommand(Transition transition, const VQStd::string& friendlyName,
        const VQStd::vector<EntityAndComponentModeBuilders>& entityAndComponentModeBuilders)
        : URSequencePoint(friendlyName, 0)
        , m_entitiesAndComponentModeBuilders(entityAndComponentModeBuilders)
        , m_transition(transition)
    {
    }

    void ComponentModeCommand::Undo()
    {
        switch (m_transition)
        {
        case Transition::Begin:
            ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::EndComponentMode);
            break;
        // End arrives here, since undoing a leave means entering again with the copied builders.
        // Any other value is reported first and then takes the same path.
        default:
            VQ_Error("ComponentMode", m_transition == Transition::End, "Invalid ComponentMode transition passed");
            ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::BeginComponentMode, m_entitiesAndComponentModeBuilders);
            break;
        }
    }

    void ComponentModeCommand::Redo()
    {
        switch (m_transition)
        {
        case Transition::Begin:
            ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::BeginComponentMode, m_entitiesAndComponentModeBuilders);
            break;
        case Transition::End:
            ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::EndComponentMode);
            break;
        // Unlike Undo, a value that is neither Begin nor End does nothing here.
        default:
            break;
        }
    }
} // namespace VqToolsFramework::ComponentModeFramework
