#pragma once
// Shows one component of one editor entity in the document property editor.
// Beyond the reflection adapter it records the edits of a value change in an
// undo batch named "Modify Entity Property" (begun or resumed by each
// in-progress change, ended by the finished one) and marks the entity dirty
// before the value is written; coalesces every refresh the editor asks for
// into one deferred soft reset of the document (a patch of the differences),
// run only while the component's entity is active and has the component; and
// lets go of the entity when the entity is destroyed. Main thread only.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>

#include <VqFramework/DocumentPropertyEditor/ReflectionAdapter.h>

#include <VqCore/Component/EntityBus.h>
#include <VqCore/Component/EntityId.h>

#include <memory>

class QObject;

namespace VQ
{
    class Component;
}

namespace VqToolsFramework::UndoSystem
{
    class URSequencePoint;
}

namespace VQ::DocumentPropertyEditor
{
    class ComponentAdapter
        : public ReflectionAdapter
        , private VqToolsFramework::PropertyEditorEntityChangeNotificationBus::MultiHandler
        , private VqToolsFramework::ToolsApplicationEventBus::Handler
        , private VqToolsFramework::PropertyEditorGUIMessagesBus::Handler
        , private VQ::EntitySystemBus::Handler
    {
    public:
        ComponentAdapter();
        //! Shows the component at once.
        explicit ComponentAdapter(VQ::Component* componentInstance);
        ~ComponentAdapter() override;

        //! Shows the component, which must outlive the adapter or be replaced first; null shows nothing.
        virtual void SetComponent(VQ::Component* componentInstance);

        //! Whether the component's entity exists, is active and still has the component.
        bool IsComponentValid() const;
        //! A soft reset of the document when the component is valid; otherwise the queued refresh stays queued.
        void DoRefresh();
        //! Queues one deferred refresh; requests until it runs only raise its level.
        void RequestRefresh(VqToolsFramework::PropertyModificationRefreshLevel level) override;

        void CreateLabel(AdapterBuilder* adapterBuilder, VQStd::string_view labelText, VQStd::string_view serializedPath) override;

        //! The deepest level asked for since the last refresh; RefreshNone when none is queued.
        VqToolsFramework::PropertyModificationRefreshLevel GetQueuedRefreshLevel() const { return m_queuedRefreshLevel; }

    protected:
        Dom::Value HandleMessage(const AdapterMessage& message) override;

        void OnEntityComponentPropertyChanged(VQ::ComponentId componentId) override;
        void InvalidatePropertyDisplay(VqToolsFramework::PropertyModificationRefreshLevel level) override;
        void InvalidatePropertyDisplayForComponent(
            VQ::EntityComponentIdPair entityComponentIdPair, VqToolsFramework::PropertyModificationRefreshLevel level) override;
        void OnEntityDestruction(const VQ::EntityId& entityId) override;

        VQ::Component* m_componentInstance = nullptr;
        VQ::EntityId m_entityId;
        VQ::ComponentId m_componentId = 0;
        VqToolsFramework::UndoSystem::URSequencePoint* m_currentUndoBatch = nullptr;

    private:
        void DisconnectFromEntity();

        VqToolsFramework::PropertyModificationRefreshLevel m_queuedRefreshLevel = VqToolsFramework::RefreshNone;
        //! Whether a deferred refresh is waiting for the event loop; a skipped one leaves its level but no timer.
        bool m_refreshTimerPending = false;
        //! A queued refresh holds it weakly and does nothing once the adapter is gone.
        std::unique_ptr<QObject> m_lifetimeToken;
    };
} // namespace VQ::DocumentPropertyEditor
