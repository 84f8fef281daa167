#pragma once
// Held by an editor component that has a component mode. While connected (the
// component's Activate to its Deactivate) it follows its entity's selection,
// visibility and lock; while its entity is selected it listens at its entity
// and component for the viewport's double click on the component's shape and
// for requests to add the modes of a component type. It never builds a mode
// itself: the owning component hands it a callback that adds its mode. Its
// edit reflection supplies the inspector's "Edit" and "Done" buttons.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ComponentMode/ComponentModeBuilders.h>
#include <VqToolsFramework/ComponentMode/ComponentModeDelegateBus.h>
#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/ToolsComponents/EditorLockVisibilityBuses.h>
#include <VqToolsFramework/ViewportSelection/EditorComponentSelectionRequestBus.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>

#include <memory>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework::ComponentModeFramework
{
    //! Whether the entity is selected and every selected entity may enter component mode now.
    bool CouldBeginComponentModeWithEntity(const VQ::EntityId& entityId);

    class ComponentModeDelegate
        : public ComponentModeDelegateRequestBus::Handler
        , private EntitySelectionEventsBus::Handler
        , private EditorEntityVisibilityNotificationBus::Handler
        , private EditorEntityLockComponentNotificationBus::Handler
    {
    public:
        VQ_CLASS_ALLOCATOR(ComponentModeDelegate, VQ::SystemAllocator)
        VQ_RTTI(ComponentModeDelegate, "{635B28F0-601A-43D2-A42A-02C4A88CD9C2}")

        using AddComponentModeCallback = VQStd::function<void(const VQ::EntityComponentIdPair&)>;

        ComponentModeDelegate() = default;
        ~ComponentModeDelegate() override;
        ComponentModeDelegate(const ComponentModeDelegate&) = delete;
        ComponentModeDelegate& operator=(const ComponentModeDelegate&) = delete;

        static void Reflect(VQ::ReflectContext* context);

        //! Connects with a callback that adds one mode of class Mode for the pair.
        template<class Mode>
        void ConnectWithSingleComponentMode(const VQ::EntityComponentIdPair& entityComponentIdPair, const VQ::Uuid& componentType,
            EditorComponentSelectionRequests* handler)
        {
            ConnectInternal(entityComponentIdPair, componentType, handler);
            SetAddComponentModeCallback(
                [componentType](const VQ::EntityComponentIdPair& pair)
                {
                    ComponentModeBuilder builder(pair.GetComponentId(), componentType,
                        [pair, componentType]() -> std::unique_ptr<ComponentMode> { return std::make_unique<Mode>(pair, componentType); });
                    ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::AddComponentModes,
                        EntityAndComponentModeBuilders(pair.GetEntityId(), { builder }));
                });
        }

        //! Stores the pair, type and selection handler, follows the entity and announces the connection.
        void ConnectInternal(
            const VQ::EntityComponentIdPair& entityComponentIdPair, const VQ::Uuid& componentType, EditorComponentSelectionRequests* handler);
        //! Stops following the entity, announces it, and forgets the pair, type and handler.
        void Disconnect();
        void SetAddComponentModeCallback(const AddComponentModeCallback& addComponentModeCallback);
        //! Calls the callback with the pair, if there is one.
        void AddComponentMode();
        bool AddedToComponentMode() const;

        void OnComponentModeEnterButtonPressed();
        void OnComponentModeLeaveButtonPressed();
        //! The "Edit" button is read-only while this is true.
        bool ComponentModeButtonInactive() const;

        const VQ::EntityComponentIdPair& GetEntityComponentIdPair() const { return m_entityComponentIdPair; }
        const VQ::Uuid& GetComponentType() const { return m_componentType; }
        bool IsConnected() const { return m_entityComponentIdPair.GetEntityId().IsValid(); }

        bool DetectEnterComponentModeInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction) override;
        bool DetectLeaveComponentModeInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction) override;
        void AddComponentModeOfType(VQ::Uuid componentType) override;

    private:
        void OnSelected() override;
        void OnDeselected() override;
        void OnEntityVisibilityChanged(bool visibility) override;
        void OnEntityLockChanged(bool locked) override;

        void RefreshComponentProperties() const;

        VQ::Uuid m_componentType = VQ::Uuid::CreateNull();
        VQ::EntityComponentIdPair m_entityComponentIdPair;
        EditorComponentSelectionRequests* m_handler = nullptr;
        AddComponentModeCallback m_addComponentMode;
    };
} // namespace VqToolsFramework::ComponentModeFramework
