#pragma once
// Shows one editor component in the document property editor. Beyond the
// reflection adapter it knows the component's entity, refreshes when the
// editor asks for that component's display to be rebuilt, and keeps a slot
// for the undo batch of an edit in progress that derived adapters fill.
// Main thread only.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqFramework/DocumentPropertyEditor/ReflectionAdapter.h>

#include <VqCore/Component/EntityId.h>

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
        , private VqToolsFramework::ToolsApplicationEventBus::Handler
    {
    public:
        ComponentAdapter();
        ~ComponentAdapter() override;

        //! Shows the component, which must outlive the adapter or be replaced first; null shows nothing.
        virtual void SetComponent(VQ::Component* componentInstance);

    protected:
        Dom::Value HandleMessage(const AdapterMessage& message) override;

        VQ::Component* m_componentInstance = nullptr;
        VQ::EntityId m_entityId;
        VqToolsFramework::UndoSystem::URSequencePoint* m_currentUndoBatch = nullptr;

    private:
        void InvalidatePropertyDisplayForComponent(
            VQ::EntityComponentIdPair entityComponentIdPair, VqToolsFramework::PropertyModificationRefreshLevel level) override;
    };
} // namespace VQ::DocumentPropertyEditor
