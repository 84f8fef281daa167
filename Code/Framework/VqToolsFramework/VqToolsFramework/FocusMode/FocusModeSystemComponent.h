#pragma once
// Holds the editor's one focus root and the list of focused entities (the
// root and all its descendants, or every editor entity without a root), keeps
// that list current as the editor entity model reports children joining and
// leaving, switches the viewports' focus mode on and off as focus starts and
// ends, and announces every change of the root. Published as
// FocusModeInterface. Main thread only; no locks.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/FocusMode/FocusModeInterface.h>
#include <VqToolsFramework/Prefab/PrefabPublicNotificationBus.h>

#include <VqCore/Component/Component.h>

#include <deque>
#include <memory>
#include <utility>

namespace VqToolsFramework
{
    //! Whether the entity is the focus root or lies below it in the transform
    //! hierarchy; false for the invalid entity and for an invalid focus root.
    bool IsInFocusSubTree(VQ::EntityId entityId, VQ::EntityId focusRootId);

    class FocusModeSystemComponent final
        : public VQ::Component
        , public FocusModeInterface
        , private EditorEntityInfoNotificationBus::Handler
        , private Prefab::PrefabPublicNotificationBus::Handler
    {
    public:
        VQ_COMPONENT(FocusModeSystemComponent, "{6CE522FE-2057-4794-BD05-61E04BD8EA30}", VQ::Component, FocusModeInterface);

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services);

        ~FocusModeSystemComponent() override;

        void Init() override {}
        //! Registers the interface, listens to the model and the prefab system, and builds the list.
        void Activate() override;
        void Deactivate() override;

        void SetFocusRoot(VQ::EntityId entityId) override;
        void ClearFocusRoot(VqFramework::EntityContextId entityContextId) override;
        VQ::EntityId GetFocusRoot(VqFramework::EntityContextId entityContextId) override;
        const VQStd::vector<VQ::EntityId>& GetFocusedEntities(VqFramework::EntityContextId entityContextId) override;
        bool IsInFocusSubTree(VQ::EntityId entityId) const override;
        bool IsFocusRoot(VQ::EntityId entityId) const override;

    private:
        // EditorEntityInfoNotifications: only the child itself joins or leaves; its descendants wait for a rebuild.
        void OnEntityInfoUpdatedAddChildEnd(VQ::EntityId parentId, VQ::EntityId childId) override;
        void OnEntityInfoUpdatedRemoveChildEnd(VQ::EntityId parentId, VQ::EntityId childId) override;
        // PrefabPublicNotifications: propagation replaced entities of updated instances.
        void OnPrefabInstancePropagationEnd() override;

        //! Breadth first from the focus root (from the level's top without one).
        void RefreshFocusedEntityIdList();

        VQ::EntityId m_focusRoot;
        VQStd::vector<VQ::EntityId> m_focusedEntities;
        //! Changes still to announce, in the order they were made: a listener may move the focus again while it
        //! hears of a change, and the listeners after it must hear the changes in that order.
        std::deque<std::pair<VQ::EntityId, VQ::EntityId>> m_changesToAnnounce;
        bool m_announcing = false;
        //! Expires with the component: a listener may destroy it while it hears of a change.
        std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    };
} // namespace VqToolsFramework
