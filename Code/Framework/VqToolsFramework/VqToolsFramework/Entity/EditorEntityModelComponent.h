#pragma once
// The editor host's system component that owns the one editor entity model
// while it is active, and publishes what the model's entries answer and edit
// per entity to editor automation ("EditorEntityInfoRequestBus",
// "EditorEntityAPIBus" and the start-status constants). At most one exists;
// it activates after the editor entity context.

#include <VqToolsFramework/Entity/EditorEntityModel.h>

#include <VqCore/Component/Component.h>

#include <memory>

namespace VqToolsFramework::Components
{
    class EditorEntityModelComponent final : public VQ::Component
    {
    public:
        VQ_COMPONENT(EditorEntityModelComponent, "{DD029F2E-63E0-41BD-A6BE-B447FDF11A60}", VQ::Component);

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services);
        static void GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& services);

        ~EditorEntityModelComponent() override;

        //! A new model that holds the editor entities already there and learns the rest from the editor's events.
        void Activate() override;
        void Deactivate() override;

        //! Null while inactive.
        EditorEntityModel* GetModel() const { return m_entityModel.get(); }

    private:
        struct Rebuild;

        std::unique_ptr<EditorEntityModel> m_entityModel;
        //! Set while Activate builds a new model and adds the existing entities to it; the model's listeners may deactivate or destroy this component.
        Rebuild* m_rebuild = nullptr;
    };
} // namespace VqToolsFramework::Components
