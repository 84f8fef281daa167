/*
 * Mouse events enter through HandleMouseInteraction, which opens and closes strokes and sends
 * presses and moves to MovePaintBrush. That casts a ray to the surface, recentres the circles
 * there and, while a stroke is open, applies the current brush mode. The pick helper doubles as
 * the mode flag: while it exists, input and drawing go to it. Size and hardness changes are
 * written to the global settings and come back through OnSettingsChanged, which resizes the
 * circles.
 */
#include <VqToolsFramework/Manipulators/PaintBrushManipulator.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerInterface.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/PaintBrush/GlobalPaintBrushSettings.h>
#include <VqToolsFramework/ViewportSelection/EditorInteractionSystemViewportSelectionRequestBus.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Interface/Interface.h>

#include <cmath>

VQ_CVAR(VQ::Color, ed_paintBrushManipulatorInnerColor, VQ::Color(1.0f, 0.0f, 0.0f, 1.0f), nullptr, VQ::ConsoleFunctorFlags::Null,
    "The color of the paintbrush manipulator.");
VQ_CVAR(VQ::Color, ed_paintBrushManipulatorOuterColor, VQ::Color(1.0f, 0.0f, 0.0f, 1.0f), nullptr, VQ::ConsoleFunctorFlags::Null,
    "The color of the paintbrush manipulator.");
// A surface farther away than this counts as a miss, which hides it from painting and also breaks
// the stroke's segment.
VQ_CVAR(float, ed_paintBrushRayCastMeters, 4096.0f, nullptr, VQ::ConsoleFunctorFlags::Null,
    "The number of meters to raycast to look for a valid surface to paint onto.");

namespace VqToolsFramework
{
    namespace
    {
        constexpr float CircleBoundWidth = 0.05f;
        constexpr float EyedropperInnerShare = 0.02f;

        // Starts from default-constructed settings, which are what the caller gets when nothing
        // answers the broadcast.
        GlobalPaintBrushSettings CurrentSettings()
        {
            GlobalPaintBrushSettings settings;
            GlobalPaintBrushSettingsRequestBus::BroadcastResult(settings, &GlobalPaintBrushSettingsRequests::GetSettings);
            return settings;
        }

        // Needed after each change of pick mode, because the set of keyboard overrides differs
        // between picking and painting.
        void RefreshComponentModeActions()
        {
            ComponentModeFramework::ComponentModeSystemRequestBus::Broadcast(&ComponentModeFramework::ComponentModeSystemRequests::RefreshActions);
        }
    } // namespace

    VQStd::shared_ptr<PaintBrushManipulator> PaintBrushManipulator::MakeShared(
        const VQ::Transform& worldFromLocal, const VQ::EntityComponentIdPair& entityComponentIdPair, PaintBrushColorMode colorMode)
    {
        return VQStd::shared_ptr<PaintBrushManipulator>(new PaintBrushManipulator(worldFromLocal, entityComponentIdPair, colorMode));
    }

    PaintBrushManipulator::PaintBrushManipulator(
        const VQ::Transform& worldFromLocal, const VQ::EntityComponentIdPair& entityComponentIdPair, PaintBrushColorMode colorMode)
        : m_owner(entityComponentIdPair)
        , m_paintBrush(entityComponentIdPair)
    {
        SetSpace(worldFromLocal);
        OpenViewPane(PaintBrushSettingsPaneName);
        // Sent before the settings are read below, so the first radii already reflect whatever the
        // colour mode changes in them.
        GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetBrushColorMode, colorMode);

        const auto [innerRadius, outerRadius] = GetBrushRadii(CurrentSettings());
        const VQ::Color innerColor = ed_paintBrushManipulatorInnerColor;
        const VQ::Color outerColor = ed_paintBrushManipulatorOuterColor;
        SetView(CreateManipulatorViewProjectedCircle(*this, innerColor, innerRadius, CircleBoundWidth),
            CreateManipulatorViewProjectedCircle(*this, outerColor, outerRadius, CircleBoundWidth));

        // Connected only once the views exist. A notification caused by the broadcast above is not
        // received here, and need not be, since the radii were read after it.
        GlobalPaintBrushSettingsNotificationBus::Handler::BusConnect();
        // Pick mode is announced per entity context, so the handler connects with the editor's
        // context id.
        EditorPickModeNotificationBus::Handler::BusConnect(GetEntityContextId());
        m_paintBrush.BeginPaintMode();
    }

    PaintBrushManipulator::~PaintBrushManipulator()
    {
        // An open stroke is closed first so that it ends inside the paint session it began in. The
        // buses are left only after the session has ended.
        if (m_paintBrush.IsInBrushStroke())
        {
            m_paintBrush.EndBrushStroke();
        }
        m_paintBrush.EndPaintMode();
        EditorPickModeNotificationBus::Handler::BusDisconnect();
        GlobalPaintBrushSettingsNotificationBus::Handler::BusDisconnect();
        CloseViewPane(PaintBrushSettingsPaneName);
    }

    VQStd::pair<float, float> PaintBrushManipulator::GetBrushRadii(const GlobalPaintBrushSettings& settings) const
    {
        // With size 10 and hardness 50 the outer radius is 5 and the inner 5 * 50 / 100 = 2.5. In
        // eyedropper mode hardness is ignored and the inner radius is 5 * 0.02 = 0.1.
        const float outerRadius = settings.GetSize() * 0.5f;
        const float innerRadius = settings.GetBrushMode() == PaintBrushMode::Eyedropper
            ? outerRadius * EyedropperInnerShare
            : outerRadius * settings.GetHardnessPercent() / 100.0f;
        return { innerRadius, outerRadius };
    }

    void PaintBrushManipulator::SetView(
        VQStd::shared_ptr<ManipulatorViewProjectedCircle> innerView, VQStd::shared_ptr<ManipulatorViewProjectedCircle> outerView)
    {
        // Either view may be null: Draw then shows neither circle, while resizing and invalidation
        // still reach the one that is there.
        m_innerView = std::move(innerView);
        m_outerView = std::move(outerView);
    }

    bool PaintBrushManipulator::HandleMouseInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
    {
        // While picking, the helper's answer is returned as it is, and the brush neither moves nor
        // paints.
        if (m_pickHelper)
        {
            return m_pickHelper->HandleMouseViewportInteraction(mouseInteraction);
        }
        // The component told of the stroke may end its paint mode from there and drop its brush: the brush stays
        // until the event is handled, and goes then.
        const VQStd::shared_ptr<BaseManipulator> keepAlive = weak_from_this().lock();
        const ViewportInteraction::MouseInteraction& interaction = mouseInteraction.m_mouseInteraction;
        const int viewportId = interaction.m_interactionId.m_viewportId;
        switch (mouseInteraction.m_mouseEvent)
        {
        case ViewportInteraction::MouseEvent::Down:
            if (!interaction.m_mouseButtons.Left())
            {
                return false;
            }
            // Another button pressed while the left one still paints reports the left bit too: the stroke goes on.
            if (!m_paintBrush.IsInBrushStroke())
            {
                m_paintBrush.BeginBrushStroke(CurrentSettings());
            }
            // Comes after the stroke has begun, so the press itself already paints; without an
            // open stroke this call would only move the circles.
            MovePaintBrush(viewportId, interaction.m_mousePick.m_screenCoordinates);
            return true;
        case ViewportInteraction::MouseEvent::Move:
            MovePaintBrush(viewportId, interaction.m_mousePick.m_screenCoordinates);
            // Moves are passed on even while painting, so that other handlers still see them; only
            // left presses and releases are consumed.
            return false;
        case ViewportInteraction::MouseEvent::Up:
            if (!interaction.m_mouseButtons.Left())
            {
                return false;
            }
            if (m_paintBrush.IsInBrushStroke())
            {
                m_paintBrush.EndBrushStroke();
            }
            // Consumed even with no stroke open, as when entity picking started and stopped while
            // the button was held and had already ended the stroke.
            return true;
        default:
            return false;
        }
    }

    void PaintBrushManipulator::MovePaintBrush(int viewportId, const VqFramework::ScreenPoint& screenPoint)
    {
        // On a miss the function returns before SetSpace, so the circles stay at the last surface
        // point that was hit.
        const VQStd::optional<VQ::Vector3> hit = FindClosestPickIntersection(viewportId, screenPoint, ed_paintBrushRayCastMeters);
        if (!hit)
        {
            // The next hit starts a fresh segment rather than joining across the gap.
            m_paintBrush.ResetBrushStrokeTracking();
            return;
        }
        // The space becomes a pure translation: any rotation or scale in the transform given at
        // construction is gone after the first hit.
        SetSpace(VQ::Transform::CreateTranslation(*hit));
        if (!m_paintBrush.IsInBrushStroke())
        {
            return;
        }
        // Read again for each stamp, so a change of size, colour or mode during a stroke applies
        // from the next move, although the stroke was begun with the settings of the press.
        const GlobalPaintBrushSettings settings = CurrentSettings();
        switch (settings.GetBrushMode())
        {
        case PaintBrushMode::Paintbrush:
            m_paintBrush.PaintToLocation(*hit, settings);
            break;
        case PaintBrushMode::Eyedropper:
        {
            const VQ::Color color = m_paintBrush.UseEyedropper(*hit);
            // Nothing is painted in this mode. The sampled colour goes into the global settings,
            // where the next paint stroke finds it.
            GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetColor, color);
            break;
        }
        case PaintBrushMode::Smooth:
            m_paintBrush.SmoothToLocation(*hit, settings);
            break;
        default:
            VQ_Assert(false, "Unsupported brush mode type: %u", static_cast<unsigned>(settings.GetBrushMode()));
            break;
        }
    }

    void PaintBrushManipulator::Draw(const ManipulatorManagerState& managerState, VqFramework::DebugDisplayRequests& debugDisplay,
        const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction)
    {
        // The circles are left out while picking, since the mouse then points at entities and not
        // at a place to paint.
        if (m_pickHelper)
        {
            m_pickHelper->HighlightSelectedEntity();
            return;
        }
        if (!m_innerView || !m_outerView)
        {
            return;
        }
        // Read every frame, so that a console change shows at once.
        m_innerView->m_color = ed_paintBrushManipulatorInnerColor;
        m_outerView->m_color = ed_paintBrushManipulatorOuterColor;
        ManipulatorState state;
        state.m_worldFromLocal = GetSpace();
        state.m_nonUniformScale = GetNonUniformScale();
        // The brush is not a handle to grab, so its circles are never reported as hovered.
        state.m_mouseOver = false;
        // Both pointers are cast to the base type because a braced list needs one common element
        // type.
        for (ManipulatorView* view : { static_cast<ManipulatorView*>(m_innerView.get()), static_cast<ManipulatorView*>(m_outerView.get()) })
        {
            view->Draw(GetManipulatorManagerId(), managerState, GetManipulatorId(), state, debugDisplay, cameraState, mouseInteraction);
        }
    }

    void PaintBrushManipulator::InvalidateImpl()
    {
        // Each view is checked on its own here, so one is still invalidated when the other is
        // missing.
        for (ManipulatorView* view : { static_cast<ManipulatorView*>(m_innerView.get()), static_cast<ManipulatorView*>(m_outerView.get()) })
        {
            if (view)
            {
                view->Invalidate(GetManipulatorManagerId());
            }
        }
    }

    void PaintBrushManipulator::OnSettingsChanged(const GlobalPaintBrushSettings& newSettings)
    {
        // Works from the settings passed in rather than asking the bus again, and resizes the
        // existing views instead of building new ones. Colours need no update here, as Draw sets
        // them.
        const auto [innerRadius, outerRadius] = GetBrushRadii(newSettings);
        if (m_innerView)
        {
            m_innerView->SetRadius(innerRadius);
        }
        if (m_outerView)
        {
            m_outerView->SetRadius(outerRadius);
        }
    }

    void PaintBrushManipulator::OnEntityPickModeStarted()
    {
        const EditorVisibleEntityDataCacheInterface* entityDataCache = nullptr;
        EditorInteractionSystemViewportSelectionRequestBus::EventResult(
            entityDataCache, GetEntityContextId(), &EditorInteractionSystemViewportSelection::GetEntityDataCache);
        auto* modeTracker = VQ::Interface<ViewportEditorModeTrackerInterface>::Get();
        // From here the picker takes the mouse, release included: a stroke left open would go on painting at every move
        // after picking ends, with no button held. It ends as a release would.
        if (m_paintBrush.IsInBrushStroke())
        {
            m_paintBrush.EndBrushStroke();
        }
        // If a second start arrives without a stop between, the old helper is destroyed before its
        // successor is built.
        m_pickHelper.reset();
        m_pickHelper.emplace(entityDataCache, modeTracker);
        // Runs after the helper is in place, because InPickMode() reads it and must already be
        // true when the actions are rebuilt.
        RefreshComponentModeActions();
    }

    void PaintBrushManipulator::OnEntityPickModeStopped()
    {
        // Painting does not resume by itself: the stroke was ended when picking started, so a new
        // left press is needed.
        m_pickHelper.reset();
        RefreshComponentModeActions();
    }

    void PaintBrushManipulator::AdjustSize(float sizeDelta)
    {
        // A change that is not a number (a console amount set so) would make the size one for good: no clamp holds it.
        if (std::isnan(sizeDelta))
        {
            return;
        }
        float size = 0.0f;
        GlobalPaintBrushSettingsRequestBus::BroadcastResult(size, &GlobalPaintBrushSettingsRequests::GetSize);
        // No view is touched here, as the function is static. From size 10, a delta of -2 asks for
        // 8, and the announced change then sets the outer radius to 4.
        GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetSize, size + sizeDelta);
    }

    void PaintBrushManipulator::AdjustHardnessPercent(float hardnessPercentDelta)
    {
        if (std::isnan(hardnessPercentDelta))
        {
            return;
        }
        float hardness = 0.0f;
        GlobalPaintBrushSettingsRequestBus::BroadcastResult(hardness, &GlobalPaintBrushSettingsRequests::GetHardnessPercent);
        // The delta is in percentage points, not a proportion: 50 with a delta of 5 asks for 55,
        // not 52.5. At size 10 that moves the inner radius from 2.5 to 2.75.
        GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetHardnessPercent, hardness + hardnessPercentDelta);
    }
} // namespace VqToolsFramework
