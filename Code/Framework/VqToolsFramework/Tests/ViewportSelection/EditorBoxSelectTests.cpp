#include "ViewportSelectionTestWorld.h"

#include <VqToolsFramework/ViewportSelection/EditorBoxSelect.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using namespace ViewportSelectionTest;
    using ViewportInteraction::MouseEvent;

    ViewportInteraction::MouseInteractionEvent Mouse(MouseEvent kind, int x, int y, VQ::u32 buttons = 1, VQ::u32 modifiers = 0)
    {
        ViewportInteraction::MouseInteractionEvent event;
        event.m_mouseEvent = kind;
        event.m_mouseInteraction.m_mousePick.m_screenCoordinates = VqFramework::ScreenPoint{ x, y };
        event.m_mouseInteraction.m_mouseButtons.m_mouseButtons = buttons;
        event.m_mouseInteraction.m_keyboardModifiers.m_keyModifiers = modifiers;
        event.m_mouseInteraction.m_interactionId.m_viewportId = ViewportId;
        return event;
    }

    class BoxSelectTest : public ::testing::Test
    {
    protected:
        BoxSelectTest()
        {
            m_box.InstallLeftMouseDown([this](const ViewportInteraction::MouseInteractionEvent& event)
                { m_log.push_back("down at " + std::to_string(event.m_mouseInteraction.m_mousePick.m_screenCoordinates.m_x)); });
            m_box.InstallMouseMove([this](const ViewportInteraction::MouseInteractionEvent&)
                { m_log.push_back("move " + std::to_string(m_box.BoxRegion()->width()) + "x" + std::to_string(m_box.BoxRegion()->height())); });
            m_box.InstallLeftMouseUp([this]() { m_log.push_back("up"); });
        }

        //! Feeds the events one frame apart, as a viewport does, and returns the answers.
        std::vector<bool> Feed(const std::vector<ViewportInteraction::MouseInteractionEvent>& events)
        {
            std::vector<bool> answers;
            for (const auto& event : events)
            {
                answers.push_back(m_box.HandleMouseInteraction(event));
                RecordingDisplay display;
                m_box.Display2d(VqFramework::ViewportInfo{ ViewportId }, display);
            }
            return answers;
        }

        EditorBoxSelect m_box;
        std::vector<std::string> m_log;
    };

    TEST_F(BoxSelectTest, AClickWithoutTravelNeverStartsABox)
    {
        EXPECT_EQ(Feed({ Mouse(MouseEvent::Down, 10, 10), Mouse(MouseEvent::Move, 11, 10), Mouse(MouseEvent::Up, 11, 10) }),
            (std::vector<bool>{ false, false, false }));
        EXPECT_TRUE(m_log.empty());
        EXPECT_FALSE(m_box.BoxRegion().has_value());
    }

    TEST_F(BoxSelectTest, ADragBeyondTheDeadZoneRunsTheCallbacksOnceEachEnd)
    {
        const auto answers = Feed({ Mouse(MouseEvent::Down, 10, 10), Mouse(MouseEvent::Move, 20, 15), Mouse(MouseEvent::Move, 30, 40),
            Mouse(MouseEvent::Up, 30, 40) });
        EXPECT_EQ(answers, (std::vector<bool>{ false, true, true, false }));
        EXPECT_EQ(m_log, (std::vector<std::string>{ "down at 20", "move 10x5", "move 20x30", "up" }));
        EXPECT_FALSE(m_box.BoxRegion().has_value());

        // A second press right after starts a new drag: no double-click interval swallows it.
        m_log.clear();
        Feed({ Mouse(MouseEvent::Down, 50, 50), Mouse(MouseEvent::Move, 40, 45) });
        ASSERT_TRUE(m_box.BoxRegion().has_value());
        EXPECT_EQ(m_log, (std::vector<std::string>{ "down at 40", "move -10x-5" })) << "dragging up and left is left unnormalised";
        EXPECT_EQ(m_box.BoxRegion()->topLeft(), QPoint(50, 50));
    }

    TEST_F(BoxSelectTest, ARightButtonDragNeverStartsABox)
    {
        EXPECT_EQ(Feed({ Mouse(MouseEvent::Down, 10, 10, 4), Mouse(MouseEvent::Move, 60, 60, 4), Mouse(MouseEvent::Up, 60, 60, 4) }),
            (std::vector<bool>{ false, false, false }));
        EXPECT_TRUE(m_log.empty());
    }

    TEST_F(BoxSelectTest, TheModifiersOfTheLastEventAreRemembered)
    {
        m_box.HandleMouseInteraction(Mouse(MouseEvent::Move, 5, 5, 0, 4));
        EXPECT_TRUE(m_box.PreviousModifiers().Ctrl());
        m_box.HandleMouseInteraction(Mouse(MouseEvent::Move, 6, 5, 0, 2));
        EXPECT_TRUE(m_box.PreviousModifiers().Shift());
        EXPECT_FALSE(m_box.PreviousModifiers().Ctrl());
    }

    TEST_F(BoxSelectTest, TheBoxIsDrawnInNormalisedScreenCoordinatesOnlyDuringADrag)
    {
        ViewportCamera camera;
        camera.m_camera.m_viewportSize = { 200, 100 };
        RecordingDisplay display;
        m_box.Display2d(VqFramework::ViewportInfo{ ViewportId }, display);
        EXPECT_TRUE(display.Log().empty());

        Feed({ Mouse(MouseEvent::Down, 20, 10), Mouse(MouseEvent::Move, 120, 60) });
        m_box.Display2d(VqFramework::ViewportInfo{ ViewportId }, display);
        EXPECT_EQ(display.Log(), (std::vector<std::string>{ "begin", "width 2", "color 1 1 1 0.4", "quad2d 0.1 0.1 0.6 0.6 0", "end" }));

        int sceneCalls = 0;
        m_box.InstallDisplayScene([&sceneCalls](const VqFramework::ViewportInfo&, VqFramework::DebugDisplayRequests&) { ++sceneCalls; });
        Feed({ Mouse(MouseEvent::Up, 120, 60) });
        m_box.DisplayScene(VqFramework::ViewportInfo{ ViewportId }, display);
        EXPECT_EQ(sceneCalls, 1) << "the scene callback runs without a drag too";
    }

    TEST(EditorCameraStateTest, AViewportNobodyServesGivesTheDefaultCamera)
    {
        const VqFramework::CameraState camera = GetCameraState(424242);
        EXPECT_EQ(camera.m_viewportSize.m_width, 0);
        EXPECT_EQ(camera.m_viewportSize.m_height, 0);
        EXPECT_FLOAT_EQ(camera.m_nearClip, 0.01f);
    }
} // namespace
