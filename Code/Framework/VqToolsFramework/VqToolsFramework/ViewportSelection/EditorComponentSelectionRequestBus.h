#pragma once
// What an editor component with a shape answers about being picked in the
// viewport, addressed by its entity id.

#include <VqFramework/Entity/EntityDebugDisplayBus.h>

#include <VqCore/Component/ComponentBus.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Vector3.h>

namespace VqToolsFramework
{
    class EditorComponentSelectionRequests : public VQ::ComponentBus
    {
    public:
        //! Whether the ray hits the component's shape; the hit's distance along the ray when it does.
        virtual bool EditorSelectionIntersectRayViewport(
            const VqFramework::ViewportInfo& viewportInfo, const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, float& distance) = 0;
    };
    using EditorComponentSelectionRequestsBus = VQ::EBus<EditorComponentSelectionRequests>;
} // namespace VqToolsFramework
