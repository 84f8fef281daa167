/*
 * Exposes the viewport camera bus to scripts, binding the getters and setters of the view matrix,
 * projection matrix and transform as named events.
 */
#include <VqFramework/Render/ViewportRequestBus.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>

namespace VqFramework
{
    // Static, so it needs no viewport to exist. Scripts refer to the quoted names: changing one
    // breaks them although the C++ still compiles.
    void ViewportRequests::Reflect(VQ::ReflectContext* context)
    {
        // For another kind of context, such as the one SceneSystemComponent::Reflect casts to,
        // this is null and nothing is registered.
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // The 3x4 form of the view matrix stays out of scripts.
            behavior->EBus<ViewportRequestBus>("ViewportRequestBus")
                ->Attribute(VQ::Crc32(VQ::Script::Attributes::Category), static_cast<const char*>("Rendering/Viewport"))
                ->Event("GetCameraViewMatrix", &ViewportRequests::GetCameraViewMatrix)
                ->Event("SetCameraViewMatrix", &ViewportRequests::SetCameraViewMatrix)
                ->Event("GetCameraProjectionMatrix", &ViewportRequests::GetCameraProjectionMatrix)
                ->Event("SetCameraProjectionMatrix", &ViewportRequests::SetCameraProjectionMatrix)
                ->Event("GetCameraTransform", &ViewportRequests::GetCameraTransform)
                ->Event("SetCameraTransform", &ViewportRequests::SetCameraTransform);
        }
    }
} // namespace VqFramework
