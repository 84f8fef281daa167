#pragma once
// The system component that gives the editor its own scene: on activation, when
// an editor entity context exists, it creates the scene "Editor" under the
// application's scene "Main" and stores that context in it; on deactivation it
// removes the scene again. It orders itself after the framework's configuration,
// the scene system and the editor entity context through its dependent services,
// and remembers which scene it made (the scene system owns it).
// Scripts get the editor settings bus, which an editor host answers.
//
// Failures are assertions; the component stays active without an editor scene.

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/std/containers.h>

namespace VqFramework
{
    class Scene;
}

namespace VqToolsFramework
{
    class VqToolsFrameworkConfigurationSystemComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(VqToolsFrameworkConfigurationSystemComponent, "{088BE6DC-C01C-415F-AE6D-83C6C0CDB108}", VQ::Component)

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);
        static void GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent);

        //! Takes away the editor scene it made when destroyed while active.
        ~VqToolsFrameworkConfigurationSystemComponent() override;

        void Activate() override;
        void Deactivate() override;

    private:
        //! Whether the active component made the editor scene; only such a scene is taken away again.
        bool m_createdEditorScene = false;
        //! While the editor scene is being made: the scene system tells of it from inside, and may be answered with an Activate.
        bool m_creatingEditorScene = false;
        //! The scene it made: the name alone may by then be another's scene.
        VQStd::weak_ptr<VqFramework::Scene> m_editorScene;
    };
} // namespace VqToolsFramework
