#pragma once
// Gives the editor entity context a render-geometry intersector while active:
// ray queries against the render geometry of the editor's entities are
// answered for the context id read at activation. Activated again for the
// same id it keeps its intersector, and the entities that one knows. No
// settings, no requests of its own.

#include <VqFramework/Render/Intersector.h>

#include <VqCore/Component/Component.h>

#include <memory>

namespace VqToolsFramework::Components
{
    class EditorIntersectorComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(EditorIntersectorComponent, "{8496804C-2CC8-4ABF-B9B1-60845E37FB7A}", VQ::Component);

        static void Reflect(VQ::ReflectContext* context);
        //! Activates after the editor entity context.
        static void GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent);

        void Activate() override;
        void Deactivate() override;

        const VqFramework::RenderGeometry::Intersector* GetIntersector() const { return m_editorIntersector.get(); }

    private:
        std::unique_ptr<VqFramework::RenderGeometry::Intersector> m_editorIntersector;
        //! The context id the intersector serves.
        VQ::Uuid m_contextId = VQ::Uuid::CreateNull();
    };
} // namespace VqToolsFramework::Components
