/*
 * Reflects the component base, without fields, into a serialize context; for another kind of
 * context the cast gives null and nothing happens.
 */
#include <SceneCore/Components/BehaviorComponent.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::SceneAPI::SceneCore
{
    void BehaviorComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<BehaviorComponent, VQ::Component>()->Version(1);
        }
    }
} // namespace VQ::SceneAPI::SceneCore
