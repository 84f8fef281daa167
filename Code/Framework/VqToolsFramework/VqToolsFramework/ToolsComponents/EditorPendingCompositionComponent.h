#pragma once
// Owns the components an editor entity holds back as pending, for example
// while what they need is missing. They are not in the entity's component
// list and never activate; the editor's entity actions move them in and out.

#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/ToolsComponents/EditorCompositionBuses.h>
#include <VqToolsFramework/ToolsComponents/EditorHeldComponents.h>

namespace VqToolsFramework::Components
{
    class EditorPendingCompositionComponent
        : public EditorComponentBase
        , public EditorPendingCompositionRequestBus::Handler
    {
    public:
        VQ_COMPONENT(EditorPendingCompositionComponent, "{D40FCB35-153D-45B3-AF6D-7BA576D8AFBB}", EditorComponentBase)

        ~EditorPendingCompositionComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services);

        void Init() override;

        void GetPendingComponents(VQStd::vector<VQ::Component*>& components) override;
        //! Takes ownership unless the component has no identifier or its identifier is taken.
        void AddPendingComponent(VQ::Component* component) override;
        //! Gives the entry under the component's identifier back to the caller.
        void RemovePendingComponent(VQ::Component* component) override;
        bool IsComponentPending(const VQ::Component* component) override;

    private:
        friend class EditorPendingCompositionComponentSerializer;

        HeldComponents::ComponentMap m_pendingComponents;
    };
} // namespace VqToolsFramework::Components
