/*
 * Sets up the binder's bindings on activation and drops them on deactivation; the reflection names
 * the component base but not the binder.
 */
#include <SceneCore/Components/LoadingComponent.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::SceneAPI::SceneCore
{
    void LoadingComponent::Activate()
    {
        ActivateBindings();
    }

    void LoadingComponent::Deactivate()
    {
        DeactivateBindings();
    }

    void LoadingComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<LoadingComponent, VQ::Component>()->Version(2);
        }
    }
} // namespace VQ::SceneAPI::SceneCore
