#pragma once
// Short-lived feedback at the cursor when the user clicks an entity that
// cannot be interacted with (outside the focus): a message fading out above
// the cursor and circles expanding and fading around it. InvalidClicks owns
// the items, starts them on each invalid click, advances them on the tick bus
// only while one of them still runs, and draws them in the viewport's 2D
// pass of the viewport that was clicked. Durations, sizes and offsets come from console variables read at each
// use. Main thread only.

#include <VqFramework/Entity/EntityDebugDisplayBus.h>
#include <VqFramework/Viewport/ScreenGeometry.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <memory>

namespace VqToolsFramework
{
    //! One kind of feedback. A click's point is in the pixels of the viewport it happened in, so each item draws a
    //! click only in that viewport.
    class InvalidClick
    {
    public:
        virtual ~InvalidClick() = default;
        virtual void Begin(int viewportId, const VqFramework::ScreenPoint& point) = 0;
        virtual void Update(float deltaTime) = 0;
        //! Still running.
        virtual bool Updating() = 0;
        virtual void Display(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay) = 0;
    };

    //! A message above the click that fades out; a new click restarts it at the new point.
    class FadingText : public InvalidClick
    {
    public:
        explicit FadingText(VQStd::string message)
            : m_message(std::move(message))
        {
        }
        void Begin(int viewportId, const VqFramework::ScreenPoint& point) override;
        void Update(float deltaTime) override;
        bool Updating() override;
        void Display(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay) override;

    private:
        VQStd::string m_message;
        float m_opacity = 0.0f; //!< below 0 the text has finished
        VqFramework::ScreenPoint m_invalidClickPosition;
        int m_viewportId = 0; //!< the viewport the click happened in
    };

    //! One circle per click, growing and fading until transparent.
    class ExpandingFadingCircles : public InvalidClick
    {
    public:
        void Begin(int viewportId, const VqFramework::ScreenPoint& point) override;
        void Update(float deltaTime) override;
        bool Updating() override;
        void Display(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay) override;

    private:
        struct FadingCircle
        {
            VqFramework::ScreenPoint m_position;
            int m_viewportId = 0; //!< the viewport the click happened in
            float m_radius = 0.0f; //!< in units of 0.005 of the viewport size
            float m_opacity = 1.0f;
        };
        VQStd::vector<FadingCircle> m_fadingCircles;
    };

    class InvalidClicks : public VQ::TickBus::Handler
    {
    public:
        //! Not ticked until the first click.
        explicit InvalidClicks(VQStd::vector<std::unique_ptr<InvalidClick>> invalidClickBehaviors);
        ~InvalidClicks() override;

        //! A click at the point, in the pixels of the given viewport.
        void AddInvalidClick(int viewportId, const VqFramework::ScreenPoint& point);
        void Display2d(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay);

        // TickEvents
        void OnTick(float deltaTime, VQ::ScriptTimePoint time) override;

    private:
        VQStd::vector<std::unique_ptr<InvalidClick>> m_invalidClickBehaviors;
    };
} // namespace VqToolsFramework
