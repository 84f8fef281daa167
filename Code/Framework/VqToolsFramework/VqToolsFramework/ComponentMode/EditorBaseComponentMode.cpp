/*
 * Gives every concrete component mode its shared behaviour, with virtual hooks that a subclass
 * replaces where it needs to. While the object lives it answers requests addressed to its entity
 * and component pair, and it forwards UI state to the listener for its component type.
 * PopulateViewportUi collects the subclass's clusters, registers them, sets up the border and then
 * makes the pair active. Later mouse interactions repeat only that last step.
 */
#include <VqToolsFramework/ComponentMode/EditorBaseComponentMode.h>

#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/ComponentMode/ComponentModeViewportUiRequestBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/ViewportUi/ViewportUiRequestBus.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::ComponentModeFramework
{
    EditorBaseComponentMode::EditorBaseComponentMode(const VQ::EntityComponentIdPair& entityComponentIdPair, VQ::Uuid componentType)
        : m_entityComponentIdPair(entityComponentIdPair)
        , m_componentType(componentType)
    {
        // Both asserts only report: construction carries on and the buses below are still
        // connected. An entity that can't be found skips the state check.
        VQ_Assert(m_entityComponentIdPair.GetEntityId().IsValid(), "Attempting to create a Component Mode with an invalid EntityId");
        if (const VQ::Entity* entity = GetEntityById(m_entityComponentIdPair.GetEntityId()))
        {
            VQ_Assert(entity->GetState() == VQ::Entity::State::Active,
                "Attempting to create a Component Mode for an Entity which is not currently active. Its current state is %u",
                static_cast<unsigned>(entity->GetState()));
        }
        ComponentModeRequestBus::Handler::BusConnect(m_entityComponentIdPair);
        Prefab::PrefabPublicNotificationBus::Handler::BusConnect();
    }

    EditorBaseComponentMode::~EditorBaseComponentMode()
    {
        Prefab::PrefabPublicNotificationBus::Handler::BusDisconnect();
        ComponentModeRequestBus::Handler::BusDisconnect();
    }

    void EditorBaseComponentMode::Reflect(VQ::ReflectContext* context)
    {
        // The cast gives null for any other kind of reflection context, so those passes register
        // nothing here.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorBaseComponentMode>(nullptr);
        }
    }

    bool EditorBaseComponentMode::HandleMouseInteraction(const ViewportInteraction::MouseInteractionEvent& /*mouseInteraction*/)
    {
        return false;
    }

    void EditorBaseComponentMode::PostHandleMouseInteraction()
    {
        // The address is the component type, which modes on several entities can share, so the
        // pair travels as the argument. With entities A and B both in this mode, a click handled
        // by B hides A's clusters and shows B's.
        ComponentModeViewportUiRequestBus::Event(
            m_componentType, &ComponentModeViewportUiRequests::SetViewportUiActiveEntityComponentId, m_entityComponentIdPair);
    }

    VQStd::vector<ActionOverride> EditorBaseComponentMode::PopulateActions()
    {
        return PopulateActionsImpl();
    }

    VQStd::vector<ViewportUi::ClusterId> EditorBaseComponentMode::PopulateViewportUi()
    {
        VQStd::vector<ViewportUi::ClusterId> clusters = PopulateViewportUiImpl();
        // Registration has to come before the activation at the end, which looks the pair's group
        // up in the map and would find no new clusters to show.
        ComponentModeViewportUiRequestBus::Event(
            m_componentType, &ComponentModeViewportUiRequests::RegisterViewportElementGroup, m_entityComponentIdPair, clusters);

        using ViewportUi::ViewportUiRequestBus;
        using ViewportUi::ViewportUiRequests;
        // Stays false if nobody answers the query, which selects the create branch.
        bool borderVisible = false;
        ViewportUiRequestBus::EventResult(borderVisible, ViewportUi::DefaultViewportId, &ViewportUiRequests::GetViewportBorderVisible);
        const VQStd::string name = GetComponentModeName();
        // An existing border is only renamed, so it keeps the back button callback it was created
        // with. That works for any mode because the callback captures nothing and ends component
        // mode as a whole, even after the mode that created the border is gone.
        if (borderVisible)
        {
            ViewportUiRequestBus::Event(ViewportUi::DefaultViewportId, &ViewportUiRequests::ChangeViewportBorderText, name);
        }
        else
        {
            ViewportUiRequestBus::Event(ViewportUi::DefaultViewportId, &ViewportUiRequests::CreateViewportBorder, name,
                VQStd::optional<VQStd::function<void()>>(
                    []() { ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::EndComponentMode); }));
        }

        ComponentModeViewportUiRequestBus::Event(
            m_componentType, &ComponentModeViewportUiRequests::SetViewportUiActiveEntityComponentId, m_entityComponentIdPair);
        return clusters;
    }

    VQ::ComponentId EditorBaseComponentMode::GetComponentId() const
    {
        return m_entityComponentIdPair.GetComponentId();
    }

    VQ::Uuid EditorBaseComponentMode::GetComponentType() const
    {
        return m_componentType;
    }

    VQ::Uuid EditorBaseComponentMode::GetComponentModeType() const
    {
        VQ_Assert(false,
            "Classes derived from EditorBaseComponentMode need to override this function and return their typeid."
            "Example: \"return vqrtti_typeid<DerivedComponentMode>();\"");
        return VQ::Uuid::CreateNull();
    }

    VQStd::vector<ViewportUi::ClusterId> EditorBaseComponentMode::PopulateViewportUiImpl()
    {
        // An empty group is skipped at registration, so a mode without clusters still gets its
        // border.
        return {};
    }

    VQStd::vector<ActionOverride> EditorBaseComponentMode::PopulateActionsImpl()
    {
        return {};
    }

    void EditorBaseComponentMode::OnPrefabInstancePropagationEnd()
    {
        // The notification doesn't say what changed, so the subclass's Refresh runs after every
        // propagation, whether or not this entity was involved.
        Refresh();
    }
} // namespace VqToolsFramework::ComponentModeFramework
