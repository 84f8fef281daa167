/*
 * Ties the binder's bindings to the component's active time, and gives serialize and behavior
 * contexts different reflections.
 */
#include <SceneCore/Components/ExportingComponent.h>
#include <SceneCore/Events/ExportProductList.h>

#include <VqCore/RTTI/BehaviorContext.h>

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
            // CallProcessorBinder is not named as a base here, so this registration does not tell
            // the serialize context of that relation.
            serialize->Class<ExportingComponent, VQ::Component>()->Version(2);
        }
        else if (VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // Scripts reach the products of an export only; serializing them carries nothing.
            Events::ExportProductList::Reflect(context);
        }
    }
} // namespace VQ::SceneAPI::SceneCore
