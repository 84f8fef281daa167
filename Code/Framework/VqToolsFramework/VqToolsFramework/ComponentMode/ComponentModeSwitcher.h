#pragma once
// A switcher in the top-left corner of the editor viewport: "Transform" for
// ordinary editing, then one button per component type of the selection that
// can enter component mode. Pressing a component's button enters component
// mode for its type (or switches to it inside component mode); "Transform"
// leaves it. The highlight follows the editor: "Transform" outside component
// mode, the active type inside. Buttons are built while one entity is
// selected; each further selected entity narrows them to the types it shares.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ComponentMode/ComponentModeDelegateBus.h>
#include <VqToolsFramework/ComponentMode/EditorComponentModeBus.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerNotificationBus.h>
#include <VqToolsFramework/ViewportUi/ViewportUiIds.h>

#include <VqFramework/Viewport/ViewportImGuiNotificationBus.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/EBus/Event.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

namespace VQ
{
    class Entity;
}

namespace VqToolsFramework::ComponentModeFramework
{
    //! One component button of the switcher.
    struct ComponentData
    {
        ComponentData() = default;
        //! Looks the component up for its name and icon; the button id stays invalid.
        explicit ComponentData(const VQ::EntityComponentIdPair& entityComponentIdPair);

        VQ::EntityComponentIdPair m_pair;
        VQStd::string m_componentName;
        VQStd::string m_iconPath;
        ViewportUi::ButtonId m_buttonId;
    };

    class ComponentModeSwitcher
        : private EditorComponentModeNotificationBus::Handler
        , private ViewportEditorModeNotificationsBus::Handler
        , private ToolsApplicationEventBus::Handler
        , private VqFramework::ViewportImGuiNotificationBus::Handler
        , private VqFramework::ComponentModeDelegateNotificationBus::Handler
    {
    public:
        VQ_CLASS_ALLOCATOR(ComponentModeSwitcher, VQ::SystemAllocator)

        ComponentModeSwitcher();
        ~ComponentModeSwitcher() override;
        ComponentModeSwitcher(const ComponentModeSwitcher&) = delete;
        ComponentModeSwitcher& operator=(const ComponentModeSwitcher&) = delete;

        void UpdateSwitcher(const EntityIdList& newlySelectedEntityIds, const EntityIdList& newlyDeselectedEntityIds);
        void ClearSwitcher();
        //! Drops the buttons of component types the entity lacks.
        void RemoveNonCommonComponents(const VQ::Entity& entity);
        //! At most one button per component type: the first one added stays.
        void AddComponentButton(const VQ::EntityComponentIdPair& pairId);
        void RemoveComponentButton(const VQ::EntityComponentIdPair& pairId);
        void AddSwitcherButton(ComponentData& component);
        void ActivateComponentMode(ViewportUi::ButtonId buttonId);

        ViewportUi::SwitcherId GetSwitcherId() const { return m_switcherId; }
        ViewportUi::ButtonId GetTransformButtonId() const { return m_transformButtonId; }
        const VQStd::vector<ComponentData>& GetComponents() const { return m_addedComponents; }

    private:
        void ActiveComponentModeChanged(const VQ::Uuid& componentType) override;
        void OnEditorModeActivated(const ViewportEditorModesInterface& editorModeState, ViewportEditorMode mode) override;
        void OnEditorModeDeactivated(const ViewportEditorModesInterface& editorModeState, ViewportEditorMode mode) override;
        void AfterEntitySelectionChanged(const EntityIdList& newlySelectedEntities, const EntityIdList& newlyDeselectedEntities) override;
        void OnImGuiDropDownShown() override;
        void OnImGuiDropDownHidden() override;
        void OnImGuiActivated() override;
        void OnImGuiDeactivated() override;
        void OnComponentModeDelegateConnect(const VQ::EntityComponentIdPair& pairId) override;
        void OnComponentModeDelegateDisconnect(const VQ::EntityComponentIdPair& pairId) override;

        //! Runs once on the next tick; owned by the switcher, so it never outlives it.
        class NextTick : public VQ::TickBus::Handler
        {
        public:
            void Queue(VQStd::function<void()> function);
            ~NextTick() override { BusDisconnect(); }

        private:
            void OnTick(float deltaTime, VQ::ScriptTimePoint time) override;
            VQStd::function<void()> m_function;
        };

        void Highlight(ViewportUi::ButtonId buttonId) const;
        void SetSwitcherVisible(bool visible) const;
        void RemoveEntry(size_t index);
        //! Whether delegate changes may edit the buttons: outside component mode, for selected entities.
        bool FollowsDelegateOf(const VQ::EntityComponentIdPair& pairId) const;

        VQStd::vector<ComponentData> m_addedComponents;
        ViewportUi::ButtonId m_transformButtonId;
        VQ::EventHandler<ViewportUi::ButtonId> m_handler;
        ViewportUi::SwitcherId m_switcherId;
        bool m_hiddenForDropDown = false;
        NextTick m_nextTick;
    };
} // namespace VqToolsFramework::ComponentModeFramework
