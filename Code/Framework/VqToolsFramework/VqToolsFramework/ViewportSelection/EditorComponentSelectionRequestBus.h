#pragma once
// What an editor component with a shape answers about being picked in the
// viewport, addressed by its entity id.

#include <VqToolsFramework/API/EditorRequestBus.h>

#include <VqFramework/Entity/EntityDebugDisplayBus.h>

#include <VqCore/Component/ComponentBus.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Vector3.h>

namespace VqToolsFramework
{
    class EditorComponentSelectionRequests : public VQ::ComponentBus
    {
    public:
        //! The component's selection box; a component that claims ray intersection must answer it.
        virtual VQ::Aabb GetEditorSelectionBoundsViewport(const VqFramework::ViewportInfo& /*viewportInfo*/)
        {
            VQ_Assert(!SupportsRayIntersection(),
                "Component claims to support ray intersection but GetEditorSelectionBoundsViewport has not been implemented in the derived class");
            return VQ::Aabb::CreateNull();
        }
        //! Whether the ray hits the component's shape; the hit's distance along the ray when it does.
        virtual bool EditorSelectionIntersectRayViewport(
            const VqFramework::ViewportInfo& /*viewportInfo*/, const VQ::Vector3& /*rayOrigin*/, const VQ::Vector3& /*rayDirection*/, float& /*distance*/)
        {
            VQ_Assert(!SupportsRayIntersection(),
                "Component claims to support ray intersection but EditorSelectionIntersectRayViewport has not been implemented in the derived class");
            return false;
        }
        virtual bool SupportsRayIntersection() { return false; }
        virtual bool SupportsRayIntersectionInViewport(const VqFramework::ViewportInfo& /*viewportInfo*/) { return SupportsRayIntersection(); }
    };
    using EditorComponentSelectionRequestsBus = VQ::EBus<EditorComponentSelectionRequests>;

    //! Addressed by entity id: the viewport accent of the entity changed.
    class EditorComponentSelectionNotifications : public VQ::ComponentBus
    {
    public:
        virtual void OnAccentTypeChanged(ComponentEntityAccentType /*accent*/) {}
    };
    using EditorComponentSelectionNotificationsBus = VQ::EBus<EditorComponentSelectionNotifications>;
} // namespace VqToolsFramework
