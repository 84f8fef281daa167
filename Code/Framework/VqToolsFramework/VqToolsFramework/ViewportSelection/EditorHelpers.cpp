/*
 * Finds the entity under the mouse cursor and draws the helpers, debug bounds and icons of a
 * viewport, in both cases by walking the cache of visible entities. A pick first collects the
 * nearest hit over the whole cache, then checks that one entity against the focus mode, and last
 * asks the container service which ancestor stands for it. Picking and drawing share the icon size
 * and the view test, so a change to either must serve both. A click refused by the focus mode is
 * stored during the pick and drawn later by the 2d pass. A null cache counts as an empty one in
 * both loops and in the lookups by id.
 */
#include <VqToolsFramework/ViewportSelection/EditorHelpers.h>

#include <VqToolsFramework/ContainerEntity/ContainerEntityInterface.h>
#include <VqToolsFramework/FocusMode/FocusModeInterface.h>
#include <VqToolsFramework/ToolsComponents/EditorEntityIconComponentBus.h>
#include <VqToolsFramework/Viewport/EditorViewportIconDisplayInterface.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>
#include <VqToolsFramework/ViewportSelection/EditorVisibleEntityDataCache.h>

#include <VqFramework/Viewport/ViewportScreen.h>
#include <VqFramework/Visibility/BoundsBus.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <algorithm>
#include <cmath>
#include <limits>

// The four icon settings are read on each GetIconScale call, so a change affects the hit area and
// the drawn size from the next call on.
VQ_CVAR(float, ed_iconMinScale, 0.1f, nullptr, VQ::ConsoleFunctorFlags::Null, "Minimum scale for icons in the distance");
VQ_CVAR(float, ed_iconMaxScale, 1.0f, nullptr, VQ::ConsoleFunctorFlags::Null, "Maximum scale for icons near the camera");
VQ_CVAR(float, ed_iconCloseDist, 3.0f, nullptr, VQ::ConsoleFunctorFlags::Null, "Distance at which icons are at maximum scale");
// Set equal to the close distance, icons drop from maximum to minimum scale just beyond it; set
// below it, they keep the maximum scale at every distance.
VQ_CVAR(float, ed_iconFarDist, 40.0f, nullptr, VQ::ConsoleFunctorFlags::Null, "Distance at which icons are at minimum scale");
// This box and the two below are drawn inside the helper loop of DisplayHelpers, so they appear
// only for entities whose helpers are drawn and not at all while both helper settings are off.
VQ_CVAR(bool, ed_visibility_showAggregateEntitySelectionBounds, false, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Display the aggregate selection bounds for a given entity (the union of all component Aabbs)");
VQ_CVAR(bool, ed_visibility_showAggregateEntityTransformedLocalBounds, false, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Display the aggregate transformed local bounds for a given entity (the union of all local component Aabbs)");
VQ_CVAR(bool, ed_visibility_showAggregateEntityWorldBounds, false, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Display the aggregate world bounds for a given entity (the union of all world component Aabbs)");
VQ_CVAR(bool, ed_useCursorLockIconInFocusMode, false, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Use a lock icon when the cursor is over entities that cannot be interacted with");

namespace VqToolsFramework
{
    namespace
    {
        // Edge length in screen pixels at scale 1. With the default settings an icon goes from 36
        // pixels near the camera down to 3.6 in the distance.
        constexpr float IconBaseSize = 36.0f;
        const VQ::Color SelectionBoundsColor(1.0f, 0.647f, 0.0f, 1.0f);
        const VQ::Color LocalBoundsColor(0.251f, 0.878f, 0.816f, 1.0f);
        const VQ::Color WorldBoundsColor(1.0f, 0.0f, 1.0f, 1.0f);
        const VQ::Color HighlightedIconColor(1.0f, 0.4705883f, 0.0f, 0.8f);

        // Snapshot of one viewport's display settings. A query that gets no answer leaves its
        // field false, which means nothing extra is shown.
        struct ViewportDisplaySettings
        {
            bool m_iconsVisible = false;
            bool m_helpersVisible = false;
            bool m_onlySelectedHelpers = false;
        };

        ViewportDisplaySettings QueryDisplaySettings(int viewportId)
        {
            using ViewportInteraction::ViewportSettingsRequestBus;
            using ViewportInteraction::ViewportSettingsRequests;
            ViewportDisplaySettings settings;
            ViewportSettingsRequestBus::EventResult(settings.m_iconsVisible, viewportId, &ViewportSettingsRequests::IconsVisible);
            ViewportSettingsRequestBus::EventResult(settings.m_helpersVisible, viewportId, &ViewportSettingsRequests::HelpersVisible);
            ViewportSettingsRequestBus::EventResult(
                settings.m_onlySelectedHelpers, viewportId, &ViewportSettingsRequests::OnlyShowHelpersForSelectedEntities);
            return settings;
        }

        void DrawBox(VqFramework::DebugDisplayRequests& debugDisplay, const VQ::Aabb& box, const VQ::Color& color)
        {
            debugDisplay.SetColor(color);
            debugDisplay.DrawWireBox(box.GetMin(), box.GetMax());
        }

        //! Whether an icon at the position is drawn at all: in front of the camera and no nearer than its near clip.
        //! What is not drawn cannot be hit either.
        bool IconInView(const VqFramework::CameraState& cameraState, const VQ::Vector3& position)
        {
            // The length is the straight distance to the camera, not the depth along its forward
            // axis. An entity exactly at the camera passes the first test with a dot product of 0
            // and, with a near clip of 0.1, fails the second because its length is 0.
            const VQ::Vector3 toEntity = position - cameraState.m_position;
            return cameraState.m_forward.Dot(toEntity) >= 0.0f && toEntity.GetLength() >= cameraState.m_nearClip;
        }

        // Gives null when no entity is found for the id, so callers test the result before they
        // compute bounds from it.
        VQ::Entity* FindEntity(VQ::EntityId entityId)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
            return entity;
        }
    } // namespace

    // Falls linearly from maximum to minimum scale between the close and the far distance. With
    // the defaults, a distance of 21.5 gives t = 18.5 / 37 = 0.5 and a scale of 0.5 * 0.9 + 0.1 =
    // 0.55.
    float GetIconScale(float distance)
    {
        // Up to the close distance an icon is at full size, also when the far distance is the same (no division by zero).
        const float beyondClose = std::max(0.0f, distance - ed_iconCloseDist);
        const float t = beyondClose > 0.0f ? beyondClose / (ed_iconFarDist - ed_iconCloseDist) : 0.0f;
        // A negative t arises only when the far distance lies below the close one, and counts as
        // full size. The upper clamp keeps icons beyond the far distance at the minimum scale
        // instead of shrinking to zero or below.
        const float scale = t < 0.0f ? 1.0f : 1.0f - std::min(1.0f, t);
        return scale * (ed_iconMaxScale - ed_iconMinScale) + ed_iconMinScale;
    }

    float GetIconSize(float distance)
    {
        return IconBaseSize * GetIconScale(distance);
    }

    // The cache is kept as a plain pointer and not owned, so it has to outlive this object.
    EditorHelpers::EditorHelpers(const EditorVisibleEntityDataCacheInterface* entityDataCache)
        : m_entityDataCache(entityDataCache)
    {
        m_focusModeInterface = VQ::Interface<FocusModeInterface>::Get();
        VQ_Assert(m_focusModeInterface, "EditorHelpers - Focus Mode Interface could not be found. Check that it is being correctly initialized.");

        // Filled by push_back because the elements of an initializer list can only be copied, and
        // a unique_ptr cannot be.
        VQStd::vector<std::unique_ptr<InvalidClick>> invalidClicks;
        invalidClicks.push_back(std::make_unique<FadingText>("Not in focus"));
        invalidClicks.push_back(std::make_unique<ExpandingFadingCircles>());
        m_invalidClicks = std::make_unique<InvalidClicks>(std::move(invalidClicks));
    }

    bool EditorHelpers::PickEntity(
        VQ::EntityId entityId, const ViewportInteraction::MouseInteraction& mouseInteraction, float& distance, int viewportId)
    {
        // The qualified name is needed: inside the class, a plain PickEntity finds this
        // four-argument member, which hides the free function.
        return VqToolsFramework::PickEntity(
            entityId, mouseInteraction.m_mousePick.m_rayOrigin, mouseInteraction.m_mousePick.m_rayDirection, distance, viewportId);
    }

    // Returns the entity hit together with its container ancestor. Both ids are invalid when the
    // nearest hit lies outside the focus.
    CursorEntityIdQuery EditorHelpers::FindEntityIdUnderCursor(
        const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
    {
        const ViewportInteraction::MouseInteraction& interaction = mouseInteraction.m_mouseInteraction;
        const int viewportId = interaction.m_interactionId.m_viewportId;
        const bool iconsVisible = QueryDisplaySettings(viewportId).m_iconsVisible;

        // Only the icon test projects; a viewport without a size then asks for no projection.
        const VQ::Matrix3x4 cameraView = iconsVisible ? VqFramework::CameraView(cameraState) : VQ::Matrix3x4::CreateIdentity();
        const VQ::Matrix4x4 cameraProjection = iconsVisible ? VqFramework::CameraProjection(cameraState) : VQ::Matrix4x4::CreateIdentity();
        const VqFramework::ScreenPoint& cursor = interaction.m_mousePick.m_screenCoordinates;

        VQ::EntityId candidate;
        // Starts at the largest float so that the first hit is accepted. The comparisons are
        // strict, so on a tie the earlier hit stays.
        float closestDistance = std::numeric_limits<float>::max();
        const size_t count = m_entityDataCache ? m_entityDataCache->VisibleEntityDataCount() : 0;
        for (size_t index = 0; index < count; ++index)
        {
            // Locked and hidden entities do not block the cursor: what lies behind them can still
            // be hit. DisplayHelpers skips only the hidden ones, so a locked entity may be drawn
            // and yet not be picked.
            if (m_entityDataCache->IsVisibleEntityLocked(index) || !m_entityDataCache->IsVisibleEntityVisible(index))
            {
                continue;
            }
            const VQ::EntityId entityId = m_entityDataCache->GetVisibleEntityId(index);
            const VQ::Vector3 position = m_entityDataCache->GetVisibleEntityPosition(index);

            if (iconsVisible && !m_entityDataCache->IsVisibleEntityIconHidden(index) && IsSelectableInViewport(index) &&
                IconInView(cameraState, position))
            {
                const VQ::Vector3 ndc = VqFramework::WorldToScreenNdc(position, cameraView, cameraProjection);
                // Kept as floats: a point close to the camera plane projects far beyond what an int holds.
                const float screenX = std::round(static_cast<float>(cameraState.m_viewportSize.m_width) * ndc.GetX());
                // The projected point runs from 0 to 1 across the view with y pointing up, while
                // screen y points down, hence the flip. In a 1280 by 720 viewport, (0.25, 0.25)
                // lands on pixel (320, 540).
                const float screenY = std::round(static_cast<float>(cameraState.m_viewportSize.m_height) * (1.0f - ndc.GetY()));
                // The icon is centred on the projected point, so the hit square reaches half its
                // size each way. At distance 21.5 the size is 19.8, and an icon centred on x = 320
                // is hit from 311 to 329.
                const float half = GetIconSize(cameraState.m_position.GetDistance(position)) * 0.5f;
                const float cursorX = static_cast<float>(cursor.m_x);
                const float cursorY = static_cast<float>(cursor.m_y);
                const bool insideX = cursorX >= screenX - half && cursorX <= screenX + half;
                const bool insideY = cursorY >= screenY - half && cursorY <= screenY + half;
                if (insideX && insideY && closestDistance > ndc.GetZ())
                {
                    candidate = entityId;
                    closestDistance = ndc.GetZ();
                }
            }

            float distance = 0.0f;
            // Runs whether or not the icon was tested or hit, and without asking
            // IsSelectableInViewport. An entity that cannot be selected individually can therefore
            // become the candidate, and the container lookup at the end gets to replace it by an
            // ancestor.
            if (PickEntity(entityId, interaction, distance, viewportId) && distance < closestDistance)
            {
                candidate = entityId;
                closestDistance = distance;
            }
        }

        // Focus is checked once, on the nearest hit, and not inside the loop. An entity outside
        // the focus thus blocks a focused one behind it instead of letting the click through. A
        // cursor over empty space leaves the candidate invalid and skips this branch.
        if (candidate.IsValid() && !IsSelectableAccordingToFocusMode(candidate))
        {
            // Feedback is limited to presses and double clicks. Mouse moves run through this
            // method as well and would otherwise add a new effect with each event.
            const bool leftPress =
                mouseInteraction.m_mouseEvent == ViewportInteraction::MouseEvent::Down && interaction.m_mouseButtons.Left();
            if (leftPress || mouseInteraction.m_mouseEvent == ViewportInteraction::MouseEvent::DoubleClick)
            {
                m_invalidClicks->AddInvalidClick(viewportId, cursor);
            }
            return CursorEntityIdQuery(VQ::EntityId(), VQ::EntityId());
        }

        ViewportInteraction::ViewportMouseCursorRequestBus::Event(
            viewportId, &ViewportInteraction::ViewportMouseCursorRequests::ClearCursorOverride);

        const auto* containerEntity = VQ::Interface<ContainerEntityInterface>::Get();
        // Also reached with an invalid candidate when nothing was hit. Without the container
        // service the ancestor stays invalid and the caller gets the hit entity alone.
        const VQ::EntityId containerAncestor = containerEntity ? containerEntity->FindHighestSelectableEntity(candidate) : VQ::EntityId();
        return CursorEntityIdQuery(candidate, containerAncestor);
    }

    // Makes two separate passes over the cache, one for helpers and debug boxes and one for icons,
    // because each has its own settings and its own rules for skipping entities.
    void EditorHelpers::DisplayHelpers(const VqFramework::ViewportInfo& viewportInfo, const VqFramework::CameraState& cameraState,
        VqFramework::DebugDisplayRequests& debugDisplay, const VQStd::function<bool(VQ::EntityId)>& showIconCheck)
    {
        const ViewportDisplaySettings settings = QueryDisplaySettings(viewportInfo.m_viewportId);
        const size_t count = m_entityDataCache ? m_entityDataCache->VisibleEntityDataCount() : 0;

        if (settings.m_helpersVisible || settings.m_onlySelectedHelpers)
        {
            for (size_t index = 0; index < count; ++index)
            {
                if (!m_entityDataCache->IsVisibleEntityVisible(index))
                {
                    continue;
                }
                // The setting for selected entities wins when both are on: helpers are then
                // limited to the selection.
                if (settings.m_onlySelectedHelpers && !m_entityDataCache->IsVisibleEntitySelected(index))
                {
                    continue;
                }
                const VQ::EntityId entityId = m_entityDataCache->GetVisibleEntityId(index);
                VqFramework::EntityDebugDisplayEventBus::Event(
                    entityId, &VqFramework::EntityDebugDisplayEvents::DisplayEntityViewport, viewportInfo, debugDisplay);

                if (ed_visibility_showAggregateEntitySelectionBounds)
                {
                    const VQ::Aabb bounds = CalculateEditorEntitySelectionBounds(entityId, viewportInfo);
                    if (bounds.IsValid())
                    {
                        DrawBox(debugDisplay, bounds, SelectionBoundsColor);
                    }
                }
                if (ed_visibility_showAggregateEntityTransformedLocalBounds)
                {
                    if (const VQ::Entity* entity = FindEntity(entityId))
                    {
                        const VQ::Aabb local = VqFramework::CalculateEntityLocalBoundsUnion(entity);
                        if (local.IsValid())
                        {
                            // The union is in the entity's own space and needs the cached
                            // transform to reach the world. The result is again axis aligned, so
                            // it grows under rotation: a unit cube turned 45 degrees about z gives
                            // a box about 1.41 wide in x and y.
                            DrawBox(debugDisplay, local.GetTransformedAabb(m_entityDataCache->GetVisibleEntityTransform(index)), LocalBoundsColor);
                        }
                    }
                }
                if (ed_visibility_showAggregateEntityWorldBounds)
                {
                    if (const VQ::Entity* entity = FindEntity(entityId))
                    {
                        const VQ::Aabb world = VqFramework::CalculateEntityWorldBoundsUnion(entity);
                        if (world.IsValid())
                        {
                            DrawBox(debugDisplay, world, WorldBoundsColor);
                        }
                    }
                }
            }
        }

        auto* iconDisplay = VQ::Interface<EditorViewportIconDisplayInterface>::Get();
        if (!settings.m_iconsVisible || !iconDisplay)
        {
            return;
        }
        for (size_t index = 0; index < count; ++index)
        {
            if (!m_entityDataCache->IsVisibleEntityVisible(index) || !IsSelectableInViewport(index) ||
                m_entityDataCache->IsVisibleEntityIconHidden(index))
            {
                continue;
            }
            const VQ::EntityId entityId = m_entityDataCache->GetVisibleEntityId(index);
            // The callback is asked only about selected entities; the icons of all others do not
            // depend on it.
            if (m_entityDataCache->IsVisibleEntitySelected(index) && !showIconCheck(entityId))
            {
                continue;
            }
            const VQ::Vector3 position = m_entityDataCache->GetVisibleEntityPosition(index);
            if (!IconInView(cameraState, position))
            {
                continue;
            }
            const float distance = cameraState.m_position.GetDistance(position);

            VQ::s32 iconTextureId = 0;
            EditorEntityIconComponentRequestBus::EventResult(iconTextureId, entityId, &EditorEntityIconComponentRequests::GetEntityIconTextureId);

            EditorViewportIconDisplayInterface::DrawParameters drawParameters;
            drawParameters.m_viewport = viewportInfo.m_viewportId;
            drawParameters.m_icon = iconTextureId;
            drawParameters.m_color = m_entityDataCache->GetVisibleEntityAccent(index) == ComponentEntityAccentType::Hover
                ? HighlightedIconColor
                : VQ::Color(1.0f, 1.0f, 1.0f, 1.0f);
            drawParameters.m_position = position;
            drawParameters.m_positionSpace = EditorViewportIconDisplayInterface::CoordinateSpace::WorldSpace;
            // The size is in pixels although the position is given in world space. It must come
            // from the same function as in FindEntityIdUnderCursor, or the clickable square no
            // longer matches the icon.
            const float size = GetIconSize(distance);
            drawParameters.m_size = VQ::Vector2(size, size);
            iconDisplay->DrawIcon(drawParameters);
        }
        // Called once after the loop, even when each entity was skipped, but not when the early
        // return above was taken.
        iconDisplay->FinishedDrawingIcons();
    }

    // Draws the effects that FindEntityIdUnderCursor added for refused clicks, so they become
    // visible only if this is called after the pick.
    void EditorHelpers::Display2d(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay)
    {
        m_invalidClicks->Display2d(viewportInfo, debugDisplay);
    }

    // An entity that is not in the cache, or a missing cache, gives false.
    bool EditorHelpers::IsSelectableInViewport(VQ::EntityId entityId) const
    {
        const auto index = m_entityDataCache ? m_entityDataCache->GetVisibleEntityIndexFromId(entityId) : std::nullopt;
        return index && IsSelectableInViewport(*index);
    }

    // Takes a cache index, not an id, and uses the cache unchecked: call it only with a cache
    // present and an index below its current entity count.
    bool EditorHelpers::IsSelectableInViewport(size_t entityCacheIndex) const
    {
        return m_entityDataCache->IsVisibleEntityIndividuallySelectableInViewport(entityCacheIndex);
    }

    // Prefers the flag stored in the cache and asks the focus service only for entities the cache
    // does not hold. Candidates from FindEntityIdUnderCursor come out of the cache, so they are
    // answered by the flag.
    bool EditorHelpers::IsSelectableAccordingToFocusMode(VQ::EntityId entityId) const
    {
        if (m_entityDataCache)
        {
            if (const auto index = m_entityDataCache->GetVisibleEntityIndexFromId(entityId))
            {
                return m_entityDataCache->IsVisibleEntityInFocusSubTree(*index);
            }
        }
        // Without the service there is no focus to be outside of.
        return !m_focusModeInterface || m_focusModeInterface->IsInFocusSubTree(entityId);
    }

    // False only for an entity under a closed container. Without the container service nothing can
    // be closed, so each entity passes.
    bool EditorHelpers::IsSelectableAccordingToContainerEntities(VQ::EntityId entityId) const
    {
        const auto* containerEntity = VQ::Interface<ContainerEntityInterface>::Get();
        return !containerEntity || !containerEntity->IsUnderClosedContainerEntity(entityId);
    }
} // namespace VqToolsFramework
