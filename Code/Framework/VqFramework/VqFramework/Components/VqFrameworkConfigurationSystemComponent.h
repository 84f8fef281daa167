#pragma once
// The system component that puts the game world into the scene system: on
// activation it creates the scene "Main" and stores the game entity context in
// it; on deactivation it removes that scene again. It orders itself after the
// scene system and the game entity context through its dependent services.
// It keeps only a weak link to the scene it made, so that deactivating never
// removes a "Main" that another owner created. Scripts get the global
// "Terminate", which ends the process with an exit code.
//
// Failures are assertions; the component stays active. Main thread only.

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/std/containers.h>

namespace VqFramework
{
    class Scene;

    class VqFrameworkConfigurationSystemComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(VqFrameworkConfigurationSystemComponent, "{19BB423E-B7FD-45D3-8673-A7FA5A4C92F6}", VQ::Component)

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);
        static void GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent);

        void Activate() override;
        void Deactivate() override;

    private:
        //! Set by the first activation that made "Main"; later deactivations then report a scene that is gone.
        bool m_madeMainScene = false;
        VQStd::weak_ptr<Scene> m_mainScene;
    };
} // namespace VqFramework
