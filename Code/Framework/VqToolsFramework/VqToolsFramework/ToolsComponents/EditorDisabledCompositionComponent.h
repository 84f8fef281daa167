#pragma once
// Owns the components the user switched off on an editor entity. They are not
// in the entity's component list and never activate; the editor's entity
// actions move them in and out.

#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/ToolsComponents/EditorCompositionBuses.h>
#include <VqToolsFramework/ToolsComponents/EditorHeldComponents.h>

namespace VqToolsFramework::Components
{
    class EditorDisabledCompositionComponent
        : public EditorComponentBase
        , public EditorDisabledCompositionRequestBus::Handler
    {
    public:
        VQ_COMPONENT(EditorDisabledCompositionComponent, "{E77AE6AC-897D-4035-8353-637449B6DCFB}", EditorComponentBase)

        ~EditorDisabledCompositionComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services);

        void Init() override;

        void GetDisabledComponents(VQStd::vector<VQ::Component*>& components) override;
        //! Takes ownership unless the component has no identifier or its identifier is taken.
        void AddDisabledComponent(VQ::Component* component) override;
        //! Gives the entry under the component's identifier back to the caller.
        void RemoveDisabledComponent(VQ::Component* component) override;
        bool IsComponentDisabled(const VQ::Component* component) override;

    private:
        friend class EditorDisabledCompositionComponentSerializer;

        HeldComponents::ComponentMap m_disabledComponents;
    };
} // namespace VqToolsFramework::Components
