#pragma once
// The interaction handler the editor runs by default. For every viewport mouse
// event it decides who gets it: the manipulators (manipulator pass), the
// component modes, or the entity selection (viewport pass). It owns the main
// viewport's manipulator manager and the component mode collection, and is the
// one place that switches the editor into and out of component mode: it serves
// the component mode system's requests, suspends the editor's default actions
// while component mode lasts and carries the modes' keyboard actions (the
// action overrides) on an invisible phantom widget. While it lives, the
// Default editor mode is active for the editor entity context. Main thread.

#include <VqToolsFramework/ComponentMode/ComponentModeCollection.h>
#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/Manipulators/ManipulatorManager.h>
#include <VqToolsFramework/ViewportSelection/ActionOverrideRequestBus.h>
#include <VqToolsFramework/ViewportSelection/EditorInteractionSystemViewportSelectionRequestBus.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelection.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

#include <QAction>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace VqToolsFramework
{
    class EditorDefaultSelection
        : public ViewportInteraction::InternalViewportSelectionRequests
        , private ActionOverrideRequestBus::Handler
        , private ComponentModeFramework::ComponentModeSystemRequestBus::Handler
    {
    public:
        VQ_CLASS_ALLOCATOR(EditorDefaultSelection, VQ::SystemAllocator)

        EditorDefaultSelection(const EditorVisibleEntityDataCacheInterface* entityDataCache, ViewportEditorModeTrackerInterface* viewportEditorModeTracker);
        EditorDefaultSelection(const EditorDefaultSelection&) = delete;
        EditorDefaultSelection& operator=(const EditorDefaultSelection&) = delete;
        //! Destroyed in component mode, it leaves it first: the host gets its default actions back.
        ~EditorDefaultSelection() override;

        //! From now on the overrides go to this widget (null: back to the own one); actions added before stay.
        void SetOverridePhantomWidget(QWidget* phantomOverrideWidget);
        QWidget& PhantomWidget();
        //! The entity selection this handler owns; null once torn down.
        EditorTransformComponentSelection* GetTransformComponentSelection() const { return m_transformComponentSelection.get(); }

        // InternalViewportSelectionRequests
        void DisplayViewportSelection(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay) override;
        void DisplayViewportSelection2d(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay) override;
        bool InternalHandleMouseViewportInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction) override;
        bool InternalHandleMouseManipulatorInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction) override;

        // ActionOverrideRequests
        void SetupActionOverrideHandler(QWidget* parent) override;
        void TeardownActionOverrideHandler() override;
        void AddActionOverride(const ActionOverride& actionOverride) override;
        void RemoveActionOverride(const VQ::Crc32& actionOverrideUri) override;
        void ClearActionOverrides() override;

        // ComponentModeSystemRequests
        void BeginComponentMode(const VQStd::vector<ComponentModeFramework::EntityAndComponentModeBuilders>& entityAndComponentModeBuilders) override;
        void AddComponentModes(const ComponentModeFramework::EntityAndComponentModeBuilders& entityAndComponentModeBuilders) override;
        void EndComponentMode() override;
        bool InComponentMode() override;
        void Refresh(const VQ::EntityComponentIdPair& entityComponentIdPair) override;
        bool AddedToComponentMode(const VQ::EntityComponentIdPair& entityComponentIdPair, const VQ::Uuid& componentType) override;
        void AddSelectedComponentModesOfType(const VQ::Uuid& componentType) override;
        void ChangeComponentMode(const VQ::Uuid& componentType) override;
        bool SelectNextActiveComponentMode() override;
        bool SelectPreviousActiveComponentMode() override;
        bool SelectActiveComponentMode(const VQ::Uuid& componentType) override;
        VQ::Uuid ActiveComponentMode() override;
        bool ComponentModeInstantiated(const VQ::EntityComponentIdPair& entityComponentIdPair) override;
        bool HasMultipleComponentTypes() override;
        void RefreshActions() override;

    private:
        struct ActionOverrideMapping
        {
            VQ::Crc32 m_uri;
            VQStd::vector<VQStd::function<void()>> m_callbacks;
            std::unique_ptr<QAction> m_action;
        };

        void TransitionToComponentMode();
        void TransitionFromComponentMode();

        //! Owned, but also a child of the host's widget after SetupActionOverrideHandler: when that widget goes first it
        //! deletes the phantom widget, which this pointer then notices (and PhantomWidget makes a fresh one).
        QPointer<QWidget> m_phantomWidget;
        //! Guarded: the widget's owner may close it while it is still set, and the selection's own widget then serves again.
        QPointer<QWidget> m_overridePhantomWidget;
        ComponentModeFramework::ComponentModeCollection m_componentModeCollection;
        std::unique_ptr<EditorTransformComponentSelection> m_transformComponentSelection;
        VQStd::vector<VQStd::shared_ptr<ActionOverrideMapping>> m_actions;
        VQStd::shared_ptr<ManipulatorManager> m_manipulatorManager;
        ViewportInteraction::MouseInteraction m_currentInteraction;
        ViewportEditorModeTrackerInterface* m_viewportEditorModeTracker = nullptr;
    };
} // namespace VqToolsFramework
