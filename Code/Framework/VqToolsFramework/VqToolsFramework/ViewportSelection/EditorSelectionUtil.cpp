/*
 * Answers the viewport selection code's questions about an entity, a ray or a viewport, mostly by
 * sending a bus event and combining the replies. Each reply variable starts with a default that
 * stands when nobody answers. Picking has two stages: the ray is tested against the union of the
 * components' selection bounds, and only after a hit there are the components asked for their own
 * intersection. The pivot offset and the viewport settings are separate lookups that share no
 * state with picking.
 */
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>

#include <VqToolsFramework/Viewport/ViewportMessages.h>
#include <VqToolsFramework/ViewportSelection/EditorComponentSelectionRequestBus.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqFramework/Visibility/BoundsBus.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Math/Intersect.h>
#include <VqCore/Math/Vector4.h>

#include <VqCore/Console/ConsoleDataWrapper.h>

#include <algorithm>
#include <cmath>
#include <limits>

VQ_CVAR(float, ed_defaultEntityPlacementDistance, 10.0f, nullptr, VQ::ConsoleFunctorFlags::Null,
    "The default distance to place an entity from the camera if no intersection is found");

namespace VqToolsFramework
{
    float CalculateScreenToWorldMultiplier(const VQ::Vector3& worldPosition, const VqFramework::CameraState& cameraState)
    {
        // Depth along the view direction, not straight-line distance, so points on a plane
        // parallel to the screen share one multiplier. The absolute value treats a point behind
        // the camera like one in front.
        const float depth = std::fabs((cameraState.m_position - worldPosition).Dot(cameraState.m_forward));
        // A depth of 25 gives 2.5. The near clip distance is the floor, so a point level with the
        // camera does not bring the multiplier down to zero.
        return std::max(depth, cameraState.m_nearClip) / 10.0f;
    }

    bool IsDrawnByCamera(const VQ::Vector3& worldPosition, const VQ::Matrix3x4& cameraView, const VQ::Matrix4x4& cameraProjection)
    {
        // In front: clip-space w is positive; not nearer than the near plane: clip-space z is at least -w.
        const VQ::Vector4 clip = cameraProjection * VQ::Vector4::CreateFromVector3AndFloat(cameraView * worldPosition, 1.0f);
        // The comparisons are negated so that a w or z that is not a number also counts as not
        // drawn; the plain opposite tests would let it through.
        if (!(clip.GetW() > 0.0f) || !(clip.GetZ() >= -clip.GetW()))
        {
            return false;
        }
        // Far outside the view the projection still leaves the screen's integer range.
        constexpr float Reach = 1.0e6f;
        // Comparing against Reach * w avoids dividing; this works because w is known to be
        // positive here. With w = 2, x may go up to 2,000,000 either way.
        return std::abs(clip.GetX()) <= Reach * clip.GetW() && std::abs(clip.GetY()) <= Reach * clip.GetW();
    }

    VqFramework::CameraState GetCameraState(VqFramework::ViewportId viewportId)
    {
        VqFramework::CameraState cameraState;
        ViewportInteraction::ViewportInteractionRequestBus::EventResult(
            cameraState, viewportId, &ViewportInteraction::ViewportInteractionRequests::GetCameraState);
        return cameraState;
    }

    float GetDefaultEntityPlacementDistance()
    {
        // The console reads "nan" and "inf" as numbers; a point placed that far along the ray would be no place.
        constexpr float DefaultDistance = 10.0f;
        const float distance = ed_defaultEntityPlacementDistance;
        // Only finiteness is checked; any finite value is returned as set.
        if (!std::isfinite(distance))
        {
            VQ_Warning("EditorSelectionUtil", false, "ed_defaultEntityPlacementDistance is not a finite number; the default of 10 is used.");
            return DefaultDistance;
        }
        return distance;
    }

    namespace
    {
        // Directions are unit vectors; the box test runs over a segment this long.
        constexpr float PickRayLength = 1000.0f;

        bool IsFinite(const VQ::Vector3& v)
        {
            return std::isfinite(v.GetX()) && std::isfinite(v.GetY()) && std::isfinite(v.GetZ());
        }

        bool IntersectScaledRay(const VQ::Vector3& origin, const VQ::Vector3& direction, const VQ::Aabb& aabb, float& distance)
        {
            // The slab test passes over components that are not numbers, so such a ray would start inside every box.
            if (!IsFinite(origin) || !IsFinite(direction))
            {
                return false;
            }
            const VQ::Vector3 scaledDirection = direction * PickRayLength;
            float start = 0.0f;
            float end = 0.0f;
            VQ::Vector3 startNormal;
            const auto result =
                VQ::Intersect::IntersectRayAABB(origin, scaledDirection, scaledDirection.GetReciprocal(), aabb, start, end, startNormal);
            if (static_cast<int>(result) > 0)
            {
                // start is a fraction of the stretched direction: a box entered 25 units away
                // gives 0.025 * 1000 = 25. On a miss the caller's distance stays untouched.
                distance = start * PickRayLength;
                return true;
            }
            return false;
        }
    } // namespace

    bool AabbIntersectRay(const VQ::Vector3& origin, const VQ::Vector3& direction, const VQ::Aabb& aabb, float& distance)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "VqToolsFramework::AabbIntersectRay");
        return IntersectScaledRay(origin, direction, aabb, distance);
    }

    bool AabbIntersectMouseRay(const ViewportInteraction::MouseInteraction& mouseInteraction, const VQ::Aabb& aabb)
    {
        // Needed only for the call; callers learn whether the ray hits, not where.
        float distance = 0.0f;
        return AabbIntersectRay(mouseInteraction.m_mousePick.m_rayOrigin, mouseInteraction.m_mousePick.m_rayDirection, aabb, distance);
    }

    VQ::Aabb CalculateEditorEntitySelectionBounds(VQ::EntityId entityId, const VqFramework::ViewportInfo& viewportInfo)
    {
        VQ::Aabb bounds = VQ::Aabb::CreateNull();
        EditorComponentSelectionRequestsBus::Event(entityId,
            [&bounds, &viewportInfo](EditorComponentSelectionRequests* handler)
            {
                const VQ::Aabb componentBounds = handler->GetEditorSelectionBoundsViewport(viewportInfo);
                // Merges corner by corner: boxes spanning x 0 to 1 and 4 to 6 become 0 to 6. With
                // no handler the box stays null, which PickEntity detects with IsValid.
                bounds = VQ::Aabb::CreateFromMinMax(
                    bounds.GetMin().GetMin(componentBounds.GetMin()), bounds.GetMax().GetMax(componentBounds.GetMax()));
            });
        return bounds;
    }

    bool PickEntity(VQ::EntityId entityId, const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, float& distance, int viewportId)
    {
        VQ_PROFILE_SCOPE(Entity, "VqToolsFramework::PickEntity");
        // Set before the first return, so false always comes with the largest float in distance.
        // Whatever the caller passed in is overwritten.
        distance = std::numeric_limits<float>::max();

        VqFramework::ViewportInfo viewportInfo;
        viewportInfo.m_viewportId = viewportId;
        const VQ::Aabb bounds = CalculateEditorEntitySelectionBounds(entityId, viewportInfo);
        if (!bounds.IsValid())
        {
            return false;
        }
        float boxDistance = 0.0f;
        // The box only decides whether to go on; boxDistance is not used. Component bounds must
        // therefore enclose all that their ray test can hit, since a hit outside the union is
        // never tried.
        if (!IntersectScaledRay(rayOrigin, rayDirection, bounds, boxDistance))
        {
            return false;
        }

        bool picked = false;
        EditorComponentSelectionRequestsBus::Event(entityId,
            [&](EditorComponentSelectionRequests* handler)
            {
                if (!handler->SupportsRayIntersectionInViewport(viewportInfo))
                {
                    // Leaves only this callback; the entity's other components still get their
                    // turn.
                    return;
                }
                float candidate = std::numeric_limits<float>::max();
                // The nearest hit wins in whatever order the handlers run: 12 and 7 leave 7. A
                // component that reports a hit but leaves candidate at its start value is not
                // counted, as that is not below distance.
                if (handler->EditorSelectionIntersectRayViewport(viewportInfo, rayOrigin, rayDirection, candidate) && candidate < distance)
                {
                    picked = true;
                    distance = candidate;
                }
            });
        return picked;
    }

    VQ::Vector3 CalculateCenterOffset(VQ::EntityId entityId, EditorTransformComponentSelectionRequests::Pivot pivot)
    {
        if (pivot != EditorTransformComponentSelectionRequests::Pivot::Center)
        {
            return VQ::Vector3::CreateZero();
        }
        VQ::Entity* entity = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
        // An entity that is not found gets a zero offset, so its pivot falls back to the Object
        // one.
        if (!entity)
        {
            return VQ::Vector3::CreateZero();
        }
        const VQ::Aabb bounds = VqFramework::CalculateEntityLocalBoundsUnion(entity);
        // Corners (-1, 0, 0) and (3, 2, 0) give (1, 1, 0). Validity is checked first because an
        // entity without bounds has no corners to average.
        return bounds.IsValid() ? (bounds.GetMin() + bounds.GetMax()) * 0.5f : VQ::Vector3::CreateZero();
    }

    bool StickySelectEnabled(VqFramework::ViewportId viewportId)
    {
        bool stickySelect = false;
        ViewportInteraction::ViewportSettingsRequestBus::EventResult(
            stickySelect, viewportId, &ViewportInteraction::ViewportSettingsRequests::StickySelectEnabled);
        return stickySelect;
    }

    float GetScreenDisplayScaling(int viewportId)
    {
        // 1 leaves sizes multiplied by it unchanged when no viewport answers; zero would make them
        // vanish.
        float scaling = 1.0f;
        ViewportInteraction::ViewportInteractionRequestBus::EventResult(
            scaling, viewportId, &ViewportInteraction::ViewportInteractionRequests::GetScreenScalingFactor);
        return scaling;
    }
} // namespace VqToolsFramework
