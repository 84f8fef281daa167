#include <SceneCore/Components/ExportingComponent.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::SceneAPI::SceneCore
{
    void ExportingComponent::Activate()
    {
        ActivateBindings();
    }

    void ExportingComponent::Deactivate()
    {
        DeactivateBindings();
    }

    void ExportingComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ExportingComponent, VQ::Component>()->Version(2);
        }
    }
} // namespace VQ::SceneAPI::SceneCore
