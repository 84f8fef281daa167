#pragma once
// Keeps the viewport's selection accents in step with the editor's selection
// and hover state: selected entities get Selected, their descendants that are
// not selected themselves get ParentSelected, and hovered entities get Hover,
// which wins over both. Changes of selection or highlighting queue one refresh
// on the next tick, so a burst of changes costs one recalculation; a refresh
// clears exactly the entities accented before. Main thread only.

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Component/Component.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VqToolsFramework::Components
{
    //! One address, one handler: the selection accent system component.
    class EditorSelectionAccentingRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        //! Clears and reapplies the accents now; a refresh already queued still runs.
        virtual void ForceSelectionAccentRefresh() = 0;

        virtual ~EditorSelectionAccentingRequests() = default;
    };
    using EditorSelectionAccentingRequestBus = VQ::EBus<EditorSelectionAccentingRequests>;

    class EditorSelectionAccentSystemComponent
        : public VQ::Component
        , public ToolsApplicationEventBus::Handler
        , public EditorSelectionAccentingRequestBus::Handler
    {
    public:
        VQ_COMPONENT(EditorSelectionAccentSystemComponent, "{6E0F0E2C-1FE5-4AFB-9672-DC92B3D2D844}", VQ::Component)

        using ComponentEntityAccentType = VqToolsFramework::ComponentEntityAccentType;

        ~EditorSelectionAccentSystemComponent() override;

        static void Reflect(VQ::ReflectContext* context);

        void Activate() override;
        void Deactivate() override;

        // ToolsApplicationEvents
        void BeforeEntitySelectionChanged() override {}
        void AfterEntitySelectionChanged(const EntityIdList& newlySelected, const EntityIdList& newlyDeselected) override;
        void BeforeEntityHighlightingChanged() override {}
        void AfterEntityHighlightingChanged() override;

        // EditorSelectionAccentingRequests
        void ForceSelectionAccentRefresh() override;

    private:
        void QueueAccentRefresh();
        //! Both return false when an entity's editor object destroyed the component while it heard its accent.
        bool InvalidateAccents();
        bool RecalculateAndApplyAccents();
        bool SendAccent(const VQ::EntityId& id, ComponentEntityAccentType accent);

        VQStd::unordered_set<VQ::EntityId> m_accentedEntities;
        bool m_accentRefreshQueued = false;
        //! A queued refresh checks it, so that one queued before destruction or deactivation does nothing.
        std::shared_ptr<EditorSelectionAccentSystemComponent*> m_self = std::make_shared<EditorSelectionAccentSystemComponent*>(this);
        //! Expires with the component alone (not with a deactivation): a pass checks it after every accent it sends.
        std::shared_ptr<char> m_lifetime = std::make_shared<char>();
    };
} // namespace VqToolsFramework::Components
