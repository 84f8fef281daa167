/*
 * Sets up the binder's bindings on activation and drops them on deactivation; the reflection names
 * the binder as a base beside the component, so the serialize context knows both relations.
 */
#include <SceneCore/Components/GenerationComponent.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::SceneAPI::SceneCore
{
    void GenerationComponent::Activate()
    {
        ActivateBindings();
    }

    void GenerationComponent::Deactivate()
    {
        DeactivateBindings();
    }

    void GenerationComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<GenerationComponent, VQ::Component, Events::CallProcessorBinder>()->Version(1);
        }
    }
} // namespace VQ::SceneAPI::SceneCore
