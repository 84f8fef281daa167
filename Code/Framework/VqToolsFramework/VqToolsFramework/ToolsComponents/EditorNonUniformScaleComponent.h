#pragma once
// A per-axis scale on top of the uniform scale of an editor entity's
// transform, for this entity only: it does not reach the children. Every
// value set through the requests is kept within [0.0001, 1000000000] per axis
// (with a warning when it had to be limited) and announced through the
// scale-changed event, also when it did not change. The component offers a
// component mode that edits the scale in the viewport, and becomes the
// runtime non-uniform scale component when the entity is built for run time.

#include <VqToolsFramework/ComponentMode/ComponentModeDelegate.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/ToolsComponents/EditorNonUniformScaleComponentUuid.h>

#include <VqCore/Component/NonUniformScaleBus.h>

namespace VqToolsFramework::Components
{
    class EditorNonUniformScaleComponent
        : public EditorComponentBase
        , public VQ::NonUniformScaleRequestBus::Handler
    {
    public:
        VQ_EDITOR_COMPONENT(EditorNonUniformScaleComponent, EditorNonUniformScaleComponentUuid, EditorComponentBase)

        ~EditorNonUniformScaleComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);
        static void GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent);

        //! Answers the requests and offers the component mode; the cached editor transform of the base is not taken.
        void Activate() override;
        void Deactivate() override;
        //! Adds a runtime non-uniform scale with this scale; nothing happens when the entity refuses it.
        void BuildGameEntity(VQ::Entity* gameEntity) override;

        VQ::Vector3 GetScale() const override { return m_scale; }
        void SetScale(const VQ::Vector3& scale) override;
        void RegisterScaleChangedEvent(VQ::EventHandler<const VQ::Vector3&>& handler) override;

        //! Whether the component mode is offered (while active).
        const ComponentModeFramework::ComponentModeDelegate& GetComponentModeDelegate() const { return m_componentModeDelegate; }

    private:
        //! The inspector edited the scale; its row's limits bound the value, so it is announced as it is.
        void OnScaleChanged();

        VQ::Vector3 m_scale = VQ::Vector3::CreateOne();
        VQ::Event<const VQ::Vector3&> m_scaleChangedEvent;
        ComponentModeFramework::ComponentModeDelegate m_componentModeDelegate;
    };
} // namespace VqToolsFramework::Components
