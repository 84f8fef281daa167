/*
 * Builds and serializes the viewport's mouse events, dispatches them to the two handling passes,
 * and answers pick queries on top of the request buses. A pick by screen point asks the viewport
 * for a world ray, turns it into a start and an end point, and offers that segment to the entity
 * intersector and then the terrain, keeping the closer hit. Bus queries write into a local that
 * already holds a fallback, so an unanswered query yields that fallback. The pick functions share
 * no state between calls.
 */
#include <VqToolsFramework/Viewport/ViewportMessages.h>

#include <VqToolsFramework/Entity/EditorEntityContextBus.h>

#include <VqFramework/Terrain/TerrainDataRequestBus.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::ViewportInteraction
{
    void MouseInteractionEvent::Reflect(VQ::SerializeContext& serializeContext)
    {
        // The captured flag is left out, so an event read into a fresh object has it false
        // whatever it was when written.
        serializeContext.Class<MouseInteractionEvent>()
            ->Field("MouseInteraction", &MouseInteractionEvent::m_mouseInteraction)
            ->Field("MouseEvent", &MouseInteractionEvent::m_mouseEvent)
            ->Field("WheelDelta", &MouseInteractionEvent::m_wheelDelta);
    }

    void ViewportInteractionReflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        // The quoted names identify the fields in serialized data, so renaming one detaches data
        // already written under the old name.
        serialize->Class<KeyboardModifiers>()->Field("KeyboardModifiers", &KeyboardModifiers::m_keyModifiers);
        serialize->Class<MouseButtons>()->Field("MouseButtons", &MouseButtons::m_mouseButtons);
        serialize->Class<InteractionId>()
            ->Field("CameraId", &InteractionId::m_cameraId)
            ->Field("ViewportId", &InteractionId::m_viewportId);
        serialize->Class<MousePick>()
            ->Field("RayOrigin", &MousePick::m_rayOrigin)
            ->Field("RayDirection", &MousePick::m_rayDirection)
            ->Field("ScreenCoordinates", &MousePick::m_screenCoordinates);
        serialize->Class<MouseInteraction>()
            ->Field("MousePick", &MouseInteraction::m_mousePick)
            ->Field("MouseButtons", &MouseInteraction::m_mouseButtons)
            ->Field("InteractionId", &MouseInteraction::m_interactionId)
            ->Field("KeyboardModifiers", &MouseInteraction::m_keyboardModifiers);
        MouseInteractionEvent::Reflect(*serialize);
    }

    MouseInteractionResult InternalMouseViewportRequests::InternalHandleAllMouseInteractions(const MouseInteractionEvent& mouseInteraction)
    {
        // The manipulator pass sees every event passed in here, while the viewport pass misses
        // those a manipulator consumed. It therefore cannot count on getting, for example, the Up
        // that belongs to a Down it handled.
        if (InternalHandleMouseManipulatorInteraction(mouseInteraction))
        {
            return MouseInteractionResult::Manipulator;
        }
        return InternalHandleMouseViewportInteraction(mouseInteraction) ? MouseInteractionResult::Viewport : MouseInteractionResult::None;
    }

    MouseInteraction BuildMouseInteraction(
        const MousePick& mousePick, MouseButtons mouseButtons, InteractionId interactionId, KeyboardModifiers modifiers)
    {
        MouseInteraction interaction;
        interaction.m_mousePick = mousePick;
        interaction.m_mouseButtons = mouseButtons;
        interaction.m_interactionId = interactionId;
        interaction.m_keyboardModifiers = modifiers;
        return interaction;
    }

    MouseInteractionEvent BuildMouseInteractionEvent(const MouseInteraction& mouseInteraction, MouseEvent event, bool captured)
    {
        MouseInteractionEvent interactionEvent;
        interactionEvent.m_mouseInteraction = mouseInteraction;
        interactionEvent.m_mouseEvent = event;
        interactionEvent.m_captured = captured;
        interactionEvent.m_wheelDelta = 0.0f;
        return interactionEvent;
    }

    KeyboardModifiers QueryKeyboardModifiers()
    {
        KeyboardModifiers modifiers;
        // Answers replace each other and are not merged: if one handler returns Alt and a later
        // one Shift, the result is Shift alone.
        EditorModifierKeyRequestBus::BroadcastResult(modifiers, &EditorModifierKeyRequests::QueryKeyboardModifiers);
        return modifiers;
    }

    ProjectedViewportRay ViewportScreenToWorldRay(VqFramework::ViewportId viewportId, const VqFramework::ScreenPoint& screenPoint)
    {
        ProjectedViewportRay ray;
        // If nobody answers, origin and direction both stay zero; a request built from such a ray
        // starts and ends at the world origin, a case the fallback pick below handles separately.
        ViewportInteractionRequestBus::EventResult(ray, viewportId, &ViewportInteractionRequests::ViewportScreenToWorldRay, screenPoint);
        return ray;
    }
} // namespace VqToolsFramework::ViewportInteraction

namespace VqToolsFramework
{
    namespace
    {
        using VqFramework::RenderGeometry::NoHitDistance;
        using VqFramework::RenderGeometry::RayRequest;
        using VqFramework::RenderGeometry::RayResult;

        // Shared by both bound width functions, which differ only in the settings member they pass
        // as the query. The choice between broadcast and addressed event is made here, so
        // AnyViewportId behaves the same for both.
        float BoundWidth(VqFramework::ViewportId viewportId, float (ViewportInteraction::ViewportSettingsRequests::*query)() const)
        {
            float width = 0.0f;
            if (viewportId == ViewportInteraction::AnyViewportId)
            {
                ViewportInteraction::ViewportSettingsRequestBus::BroadcastResult(width, query);
            }
            else
            {
                ViewportInteraction::ViewportSettingsRequestBus::EventResult(width, viewportId, query);
            }
            return width;
        }

        // A later answer replaces the best only when strictly closer, so the
        // entity answer wins a tie with the terrain and a NaN never wins.
        void KeepCloser(RayResult& best, const RayResult& candidate)
        {
            // The first real hit can win only because NoHitDistance, the starting value of best,
            // compares greater than it. With an entity at 7 and terrain at 5, 7 > 5 holds and the
            // terrain replaces the entity; with both at 5 the test fails and the entity stays.
            if (candidate.m_hitDistance != NoHitDistance && best.m_hitDistance > candidate.m_hitDistance)
            {
                best = candidate;
            }
        }

        RayRequest RayRequestUnderScreenPoint(VqFramework::ViewportId viewportId, const VqFramework::ScreenPoint& screenPoint, float rayLength)
        {
            RayRequest request;
            RefreshRayRequest(request, ViewportInteraction::ViewportScreenToWorldRay(viewportId, screenPoint), rayLength);
            return request;
        }
    } // namespace

    VqFramework::ClickDetector::ClickEvent ClickDetectorEventFromViewportInteraction(
        const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
    {
        using ClickEvent = VqFramework::ClickDetector::ClickEvent;
        // This test also works for releases, because an Up event carries the bit of the button
        // that was released.
        if (!mouseInteraction.m_mouseInteraction.m_mouseButtons.Left())
        {
            return ClickEvent::Nil;
        }
        switch (mouseInteraction.m_mouseEvent)
        {
        case ViewportInteraction::MouseEvent::Down:
            return ClickEvent::Down;
        case ViewportInteraction::MouseEvent::Up:
            return ClickEvent::Up;
        // Moves, wheel turns and DoubleClick events give Nil even while the left button is held.
        default:
            return ClickEvent::Nil;
        }
    }

    float ManipulatorLineBoundWidth(VqFramework::ViewportId viewportId)
    {
        return BoundWidth(viewportId, &ViewportInteraction::ViewportSettingsRequests::ManipulatorLineBoundWidth);
    }

    float ManipulatorCicleBoundWidth(VqFramework::ViewportId viewportId)
    {
        return BoundWidth(viewportId, &ViewportInteraction::ViewportSettingsRequests::ManipulatorCircleBoundWidth);
    }

    void RefreshRayRequest(RayRequest& rayRequest, const ViewportInteraction::ProjectedViewportRay& viewportRay, float rayLength)
    {
        // A length of zero would put the end on the start and leave no direction; a negative one
        // would point the segment behind the origin.
        VQ_Assert(rayLength > 0.0f, "Invalid ray length passed to RefreshRayRequest");
        rayRequest.m_rayStart = viewportRay.m_origin;
        // The length is a world distance only if the direction has unit length. Origin (0, 0, 2),
        // direction (0, 1, 0) and length 100 give the end (0, 100, 2).
        rayRequest.m_rayEnd = viewportRay.m_origin + viewportRay.m_direction * rayLength;
    }

    VQStd::optional<VQ::Vector3> FindClosestPickIntersection(const RayRequest& rayRequest)
    {
        RayResult best;
        // Set explicitly, so that the first comparison and the final test for a hit do not depend
        // on the default of RayResult.
        best.m_hitDistance = NoHitDistance;

        // Each query gets its own result object; writing straight into best would let a farther
        // terrain hit overwrite a closer entity hit before they are compared.
        RayResult entityResult;
        VqFramework::RenderGeometry::IntersectorBus::EventResult(
            entityResult, GetEntityContextId(), &VqFramework::RenderGeometry::IntersectorInterface::RayIntersect, rayRequest);
        KeepCloser(best, entityResult);

        RayResult terrainResult;
        VqFramework::Terrain::TerrainDataRequestBus::BroadcastResult(
            terrainResult, &VqFramework::Terrain::TerrainDataRequests::GetClosestIntersection, rayRequest);
        KeepCloser(best, terrainResult);

        // Checked before the position is read, because without a hit the position in best means
        // nothing.
        if (best.m_hitDistance == NoHitDistance)
        {
            return std::nullopt;
        }
        return best.m_hitPosition;
    }

    VQ::Vector3 FindClosestPickIntersection(const RayRequest& rayRequest, float defaultDistance)
    {
        // Calls the overload without a default distance. A real hit is returned wherever it lies,
        // even beyond defaultDistance.
        if (const auto hit = FindClosestPickIntersection(rayRequest))
        {
            return *hit;
        }
        // A ray without length (no viewport answered for the screen point) has no direction to go along:
        // its start is the answer, where plain normalisation would hand back NaN.
        const VQ::Vector3 along = rayRequest.m_rayEnd - rayRequest.m_rayStart;
        const float length = along.GetLength();
        // Dividing by the length makes the step independent of how long the request is. From (0,
        // 0, 0) to (0, 0, 100) with a default distance of 10, the direction is (0, 0, 1) and the
        // result (0, 0, 10). The distance is not clamped, so the point may lie past the end of the
        // request.
        return length > 0.0f ? rayRequest.m_rayStart + along / length * defaultDistance : rayRequest.m_rayStart;
    }

    VQStd::optional<VQ::Vector3> FindClosestPickIntersection(
        VqFramework::ViewportId viewportId, const VqFramework::ScreenPoint& screenPoint, float rayLength)
    {
        return FindClosestPickIntersection(RayRequestUnderScreenPoint(viewportId, screenPoint, rayLength));
    }

    // The two floats are easy to swap: rayLength sets how far the tested segment reaches and must
    // be positive, while defaultDistance matters only when nothing was hit. If the viewport does
    // not answer and nothing is hit, the result is the world origin.
    VQ::Vector3 FindClosestPickIntersection(
        VqFramework::ViewportId viewportId, const VqFramework::ScreenPoint& screenPoint, float rayLength, float defaultDistance)
    {
        return FindClosestPickIntersection(RayRequestUnderScreenPoint(viewportId, screenPoint, rayLength), defaultDistance);
    }
} // namespace VqToolsFramework
