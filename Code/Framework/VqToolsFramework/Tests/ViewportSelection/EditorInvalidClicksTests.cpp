/*
 * Checks the on-screen feedback for invalid clicks: a text that fades and circles that grow and
 * fade. AddInvalidClick starts the items and connects the collection to the tick bus, ticks age
 * them, Display2d draws those of one viewport, and the collection disconnects when nothing is left
 * running. The tests control time with explicit ticks and compare the recorded draw calls as text.
 */
#include "ViewportSelectionTestWorld.h"

#include <VqToolsFramework/ViewportSelection/EditorInvalidClicks.h>

#include <Console/ConsoleFixture.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using namespace ViewportSelectionTest;

    class InvalidClicksTest : public ::testing::Test
    {
    protected:
        InvalidClicksTest()
        {
            // Circles are placed in fractions of this size, so a click at 100, 50 is drawn at 0.5,
            // 0.5.
            m_camera.m_camera.m_viewportSize = { 200, 100 };
            VQStd::vector<std::unique_ptr<InvalidClick>> items;
            // The items draw in this order, so the text comes before the circles in the expected
            // logs.
            items.push_back(std::make_unique<FadingText>("Not in focus"));
            items.push_back(std::make_unique<ExpandingFadingCircles>());
            m_clicks = std::make_unique<InvalidClicks>(std::move(items));
        }

        // Each call records into a new display, so the result holds the calls of one draw alone.
        std::vector<std::string> Draw(int viewportId = ViewportId)
        {
            RecordingDisplay display;
            m_clicks->Display2d(VqFramework::ViewportInfo{ viewportId }, display);
            return display.Log();
        }
        void Tick(float seconds) { VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, seconds, VQ::ScriptTimePoint()); }

        ViewportCamera m_camera;
        std::unique_ptr<InvalidClicks> m_clicks;
    };

    TEST_F(InvalidClicksTest, AClickShowsTheFadingTextAboveTheCursorAndAGrowingCircle)
    {
        EXPECT_EQ(Draw(), (std::vector<std::string>{ "begin", "end" })) << "nothing before the first click";
        EXPECT_FALSE(m_clicks->BusIsConnected());

        m_clicks->AddInvalidClick(ViewportId, VqFramework::ScreenPoint{ 100, 50 });
        EXPECT_TRUE(m_clicks->BusIsConnected());
        EXPECT_EQ(Draw(), (std::vector<std::string>{ "begin", "color 1 1 1 1", "text 100 20 0.8 Not in focus centred", "color 1 1 1 1",
                              "circle2d 0.5 0.5 0 0", "end" }));

        // Half of the one second fade has passed: opacity is 1 - 0.5 = 0.5 and the radius is 0.05
        // * 0.5 = 0.025.
        Tick(0.5f);
        EXPECT_EQ(Draw(), (std::vector<std::string>{ "begin", "color 1 1 1 0.5", "text 100 20 0.8 Not in focus centred", "color 1 1 1 0.5",
                              "circle2d 0.5 0.5 0.025 0", "end" }));

        // Brings the total to 0.97 s. The four calls left are begin, the circle's color, the
        // circle and end.
        Tick(0.47f);
        const std::vector<std::string> faint = Draw();
        EXPECT_EQ(faint.size(), 4u) << "the text at opacity 0.03 still runs but is not drawn";
        EXPECT_TRUE(m_clicks->BusIsConnected());

        Tick(0.1f);
        EXPECT_FALSE(m_clicks->BusIsConnected()) << "no item runs any more";
        EXPECT_EQ(Draw(), (std::vector<std::string>{ "begin", "end" }));
    }

    TEST_F(InvalidClicksTest, ASecondClickRestartsTheTextAndAddsACircle)
    {
        m_clicks->AddInvalidClick(ViewportId, VqFramework::ScreenPoint{ 100, 50 });
        Tick(0.5f);
        // There is one text, which jumps to the new click at full opacity (y is 80 - 30 = 50),
        // while each click gets a circle that ages separately.
        m_clicks->AddInvalidClick(ViewportId, VqFramework::ScreenPoint{ 20, 80 });
        EXPECT_EQ(Draw(), (std::vector<std::string>{ "begin", "color 1 1 1 1", "text 20 50 0.8 Not in focus centred", "color 1 1 1 0.5",
                              "circle2d 0.5 0.5 0.025 0", "color 1 1 1 1", "circle2d 0.1 0.8 0 0", "end" }));
        // The first circle is now 1.1 s old and gone; the second, at 0.6 s, remains.
        Tick(0.6f);
        const std::vector<std::string> drawn = Draw();
        EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [](const std::string& call) { return call.rfind("circle2d", 0) == 0; }), 1)
            << "the first circle ended";

        Tick(5.0f);
        EXPECT_FALSE(m_clicks->BusIsConnected()) << "a tick longer than the duration ends everything at once";
    }

    TEST_F(InvalidClicksTest, EachClickIsDrawnOnlyInTheViewportItHappenedIn)
    {
        constexpr int OtherViewportId = ViewportId + 1;
        ViewportCamera otherCamera(OtherViewportId);
        // Twice the size of the first viewport, so a click at 20, 80 gives 0.05, 0.4 here instead
        // of 0.1, 0.8. The result shows whose size was used.
        otherCamera.m_camera.m_viewportSize = { 400, 200 };
        m_clicks->AddInvalidClick(ViewportId, VqFramework::ScreenPoint{ 100, 50 });
        EXPECT_EQ(Draw(OtherViewportId), (std::vector<std::string>{ "begin", "end" }));

        Tick(0.5f);
        m_clicks->AddInvalidClick(OtherViewportId, VqFramework::ScreenPoint{ 20, 80 });
        EXPECT_EQ(Draw(), (std::vector<std::string>{ "begin", "color 1 1 1 0.5", "circle2d 0.5 0.5 0.025 0", "end" }))
            << "the text moved on to the newer click; the first circle stays where it was made";
        EXPECT_EQ(Draw(OtherViewportId), (std::vector<std::string>{ "begin", "color 1 1 1 1", "text 20 50 0.8 Not in focus centred",
                                              "color 1 1 1 1", "circle2d 0.05 0.4 0 0", "end" }));
    }

    TEST_F(InvalidClicksTest, TheDurationVariableStretchesTheFadeButNotTheGrowth)
    {
        std::unique_ptr<VQ::Console> console = VqTests::CreateRegisteredConsole();
        console->PerformCommand("ed_invalidClickDuration 2");
        m_clicks->AddInvalidClick(ViewportId, VqFramework::ScreenPoint{ 100, 50 });
        // Growth stays at 0.05 per second, so 1.9 s give 0.095. With a duration of one second the
        // circle would have ended by now.
        Tick(1.9f);
        const std::vector<std::string> drawn = Draw();
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), "circle2d 0.5 0.5 0.095 0"), drawn.end());
        // Set back to 1 because the numbers in the other tests rest on a fade of one second.
        console->PerformCommand("ed_invalidClickDuration 1");
        VqTests::DestroyRegisteredConsole(console);
    }

    TEST_F(InvalidClicksTest, ADurationOfNoTimeOrLessEndsTheFeedbackAtTheNextTick)
    {
        std::unique_ptr<VQ::Console> console = VqTests::CreateRegisteredConsole();
        for (const char* duration : { "0", "-1" })
        {
            console->PerformCommand((std::string("ed_invalidClickDuration ") + duration).c_str());
            m_clicks->AddInvalidClick(ViewportId, VqFramework::ScreenPoint{ 100, 50 });
            // The second click makes a second circle, so the tick has to end two items of the same
            // kind at once.
            m_clicks->AddInvalidClick(ViewportId, VqFramework::ScreenPoint{ 20, 80 });
            Tick(0.1f);
            EXPECT_FALSE(m_clicks->BusIsConnected()) << duration;
            EXPECT_EQ(Draw(), (std::vector<std::string>{ "begin", "end" })) << duration << ": no text and no circle left";
        }
        console->PerformCommand("ed_invalidClickDuration 1");
        VqTests::DestroyRegisteredConsole(console);
    }
} // namespace
