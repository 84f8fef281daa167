#pragma once
// The common base of concrete component modes: the object that exists while
// the editor is in component mode for one component of one entity. It listens
// at its entity and component on the component-mode request bus for its whole
// life, refreshes itself when prefab propagation ends, and fills in what every
// mode's viewport UI shares: the border with the mode's name and a back button
// that ends component mode, and the registration of the mode's clusters with
// the viewport UI of its component type. Subclasses supply the name, the mode
// type, the refresh, and optionally mouse handling, actions and clusters.

#include <VqToolsFramework/ComponentMode/ComponentModeRequestBus.h>
#include <VqToolsFramework/Prefab/PrefabPublicNotificationBus.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework::ComponentModeFramework
{
    class EditorBaseComponentMode
        : public ComponentModeRequestBus::Handler
        , private Prefab::PrefabPublicNotificationBus::Handler
    {
    public:
        VQ_CLASS_ALLOCATOR(EditorBaseComponentMode, VQ::SystemAllocator)
        VQ_RTTI(EditorBaseComponentMode, "{7E979280-42A5-4D93-BB23-BBA8A5E48146}")

        //! Reports, and builds the mode anyway, for an invalid or inactive entity.
        EditorBaseComponentMode(const VQ::EntityComponentIdPair& entityComponentIdPair, VQ::Uuid componentType);
        ~EditorBaseComponentMode() override;
        EditorBaseComponentMode(const EditorBaseComponentMode&) = delete;
        EditorBaseComponentMode& operator=(const EditorBaseComponentMode&) = delete;

        //! A class without fields or factory: modes are made by their builders, never loaded.
        static void Reflect(VQ::ReflectContext* context);

        //! Consumes nothing.
        bool HandleMouseInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction) override;
        //! Makes this pair's clusters the ones shown for its component type.
        void PostHandleMouseInteraction() override;

        VQStd::vector<ActionOverride> PopulateActions() override;
        //! Registers the clusters, shows or renames the border, and makes this pair the active one.
        VQStd::vector<ViewportUi::ClusterId> PopulateViewportUi() override;
        VQ::ComponentId GetComponentId() const override;
        VQ::Uuid GetComponentType() const override;
        //! Every subclass returns its own type id; the base reports and answers the null id.
        VQ::Uuid GetComponentModeType() const override;

        VQ::EntityId GetEntityId() const { return m_entityComponentIdPair.GetEntityId(); }
        const VQ::EntityComponentIdPair& GetEntityComponentIdPair() const { return m_entityComponentIdPair; }

    protected:
        virtual VQStd::vector<ViewportUi::ClusterId> PopulateViewportUiImpl();
        virtual VQStd::vector<ActionOverride> PopulateActionsImpl();

    private:
        void OnPrefabInstancePropagationEnd() override;

        VQ::EntityComponentIdPair m_entityComponentIdPair;
        VQ::Uuid m_componentType;
    };
} // namespace VqToolsFramework::ComponentModeFramework
