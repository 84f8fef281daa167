/*
 * Implements the feedback for a rejected click: AddInvalidClick starts every behaviour and joins
 * the tick bus, OnTick ages them, and Display2d draws whatever state the last tick left. The
 * message and the circles share one fade rule, FadeStep, so those started by the same click fade
 * at the same rate. Drawing changes no state, so several viewports can draw between two ticks
 * without speeding the fade.
 */
#include <VqToolsFramework/ViewportSelection/EditorInvalidClicks.h>

#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>

#include <VqCore/Console/ConsoleDataWrapper.h>

#include <algorithm>
#include <limits>

VQ_CVAR(float, ed_invalidClickRadius, 10.0f, nullptr, VQ::ConsoleFunctorFlags::Null, "Maximum invalid click radius to expand to");
VQ_CVAR(float, ed_invalidClickDuration, 1.0f, nullptr, VQ::ConsoleFunctorFlags::Null, "Duration to display the invalid click feedback");
VQ_CVAR(float, ed_invalidClickMessageSize, 0.8f, nullptr, VQ::ConsoleFunctorFlags::Null, "Size of text for invalid message");
VQ_CVAR(float, ed_invalidClickMessageVerticalOffset, 30.0f, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Vertical offset from cursor of invalid click message");

namespace VqToolsFramework
{
    namespace
    {
        // Below this the text is still running but no longer worth drawing.
        constexpr float MinimumDrawnOpacity = 0.05f;
        // A circle's radius unit as a fraction of the viewport.
        constexpr float CircleRadiusUnit = 0.005f;

        //! The opacity lost over the elapsed time. A duration of no time or less ends the feedback at once: dividing by it
        //! would raise the opacity (or give no number), and the feedback would never end.
        float FadeStep(float deltaTime)
        {
            // With a duration of 1 second, a tick of 0.25 seconds takes 0.25 off the opacity; with
            // 2 seconds it takes 0.125.
            const float duration = ed_invalidClickDuration;
            return duration > 0.0f ? deltaTime / duration : std::numeric_limits<float>::infinity();
        }
    } // namespace

    void FadingText::Begin(int viewportId, const VqFramework::ScreenPoint& point)
    {
        m_opacity = 1.0f;
        m_invalidClickPosition = point;
        m_viewportId = viewportId;
    }

    void FadingText::Update(float deltaTime)
    {
        // Not clamped at zero, because Updating still counts exactly 0 as running: the value has
        // to go negative for the text to finish. An infinite step does that in one update.
        m_opacity -= FadeStep(deltaTime);
    }

    bool FadingText::Updating()
    {
        return m_opacity >= 0.0f;
    }

    void FadingText::Display(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay)
    {
        if (m_opacity < MinimumDrawnOpacity || viewportInfo.m_viewportId != m_viewportId)
        {
            return;
        }
        debugDisplay.SetColor(VQ::Color(1.0f, 1.0f, 1.0f, m_opacity));
        // Screen y grows downwards, so the offset is subtracted: a click at y 200 with an offset
        // of 30 puts the label at 170.
        debugDisplay.Draw2dTextLabel(static_cast<float>(m_invalidClickPosition.m_x),
            static_cast<float>(m_invalidClickPosition.m_y) - ed_invalidClickMessageVerticalOffset, ed_invalidClickMessageSize, m_message.c_str(),
            true);
    }

    void ExpandingFadingCircles::Begin(int viewportId, const VqFramework::ScreenPoint& point)
    {
        // Earlier circles keep running, so quick clicks overlap, each with its own age.
        FadingCircle circle;
        circle.m_position = point;
        circle.m_viewportId = viewportId;
        m_fadingCircles.push_back(circle);
    }

    void ExpandingFadingCircles::Update(float deltaTime)
    {
        for (FadingCircle& circle : m_fadingCircles)
        {
            // Clamped so that an infinite step also lands on 0, which the removal below takes as
            // finished.
            circle.m_opacity = std::max(0.0f, circle.m_opacity - FadeStep(deltaTime));
            // The console variable acts as a speed in units per second. At 10 over a 1 second
            // fade, a circle ends near 10 units, drawn as 0.05; a 2 second fade would double that.
            circle.m_radius += ed_invalidClickRadius * deltaTime;
        }
        // Removal waits until the loop is over, since erasing inside it would invalidate the
        // iteration. Updating depends on it: the list must become empty for the ticks to stop.
        m_fadingCircles.erase(std::remove_if(m_fadingCircles.begin(), m_fadingCircles.end(),
                                  [](const FadingCircle& circle) { return circle.m_opacity <= 0.0f; }),
            m_fadingCircles.end());
    }

    bool ExpandingFadingCircles::Updating()
    {
        return !m_fadingCircles.empty();
    }

    void ExpandingFadingCircles::Display(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay)
    {
        if (m_fadingCircles.empty())
        {
            return;
        }
        // Queried only once there are circles to draw. The size is that of the viewport being
        // drawn, which suits only circles clicked there; the loop skips the others.
        const VqFramework::CameraState cameraState = GetCameraState(viewportInfo.m_viewportId);
        const float width = static_cast<float>(cameraState.m_viewportSize.m_width);
        const float height = static_cast<float>(cameraState.m_viewportSize.m_height);
        // A viewport that does not tell its size has no normalised coordinates to draw at.
        if (width <= 0.0f || height <= 0.0f)
        {
            return;
        }
        for (const FadingCircle& circle : m_fadingCircles)
        {
            if (circle.m_viewportId != viewportInfo.m_viewportId)
            {
                continue;
            }
            debugDisplay.SetColor(VQ::Color(1.0f, 1.0f, 1.0f, circle.m_opacity));
            // Pixels become fractions of the viewport: a click at 400, 300 in an 800 by 600
            // viewport is drawn at 0.5, 0.5.
            debugDisplay.DrawWireCircle2d(
                VQ::Vector2(circle.m_position.m_x / width, circle.m_position.m_y / height), circle.m_radius * CircleRadiusUnit, 0.0f);
        }
    }

    InvalidClicks::InvalidClicks(VQStd::vector<std::unique_ptr<InvalidClick>> invalidClickBehaviors)
        : m_invalidClickBehaviors(std::move(invalidClickBehaviors))
    {
    }

    InvalidClicks::~InvalidClicks()
    {
        // Destruction can come while feedback still runs, so the bus is left before the behaviours
        // are destroyed.
        VQ::TickBus::Handler::BusDisconnect();
    }

    void InvalidClicks::AddInvalidClick(int viewportId, const VqFramework::ScreenPoint& point)
    {
        // A click during running feedback finds the handler already connected.
        if (!VQ::TickBus::Handler::BusIsConnected())
        {
            VQ::TickBus::Handler::BusConnect();
        }
        for (const auto& invalidClick : m_invalidClickBehaviors)
        {
            invalidClick->Begin(viewportId, point);
        }
    }

    void InvalidClicks::OnTick(float deltaTime, VQ::ScriptTimePoint /*time*/)
    {
        for (const auto& invalidClick : m_invalidClickBehaviors)
        {
            invalidClick->Update(deltaTime);
        }
        // Asked after all updates, so the slowest behaviour decides when ticking ends. With no
        // behaviours this is false and the first tick disconnects.
        const bool updating = std::any_of(m_invalidClickBehaviors.begin(), m_invalidClickBehaviors.end(),
            [](const std::unique_ptr<InvalidClick>& invalidClick) { return invalidClick->Updating(); });
        if (!updating)
        {
            VQ::TickBus::Handler::BusDisconnect();
        }
    }

    void InvalidClicks::Display2d(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay)
    {
        debugDisplay.BeginDrawGroup();
        for (const auto& invalidClick : m_invalidClickBehaviors)
        {
            invalidClick->Display(viewportInfo, debugDisplay);
        }
        debugDisplay.EndDrawGroup();
    }
} // namespace VqToolsFramework
