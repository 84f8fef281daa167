/*
 * Reflects the fieldless base into a serialize context, the kind of context that
 * BuildSceneSystemEntity searches for classes derived from this type.
 */
#include <SceneCore/Components/SceneSystemComponent.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::SceneAPI::SceneCore
{
    void SceneSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<SceneSystemComponent, VQ::Component>()->Version(1);
        }
    }
} // namespace VQ::SceneAPI::SceneCore
