/*
 * Drives a PaintBrushManipulator with made-up mouse events and checks what it tells the rest of
 * the editor. A test aims the viewport's ray with Mouse(), hands the event to the brush, and the
 * brush's ray query is answered by Ground, so the hit point decides where the circles go and
 * whether paint lands. The brush's notifications arrive at Paintable and its pane requests at
 * PaneLog; both append to string logs whose exact order the tests compare. Size, hardness, mode
 * and colour are shared through GlobalPaintBrushSettingsRequestBus, and the adjust amounts and
 * circle colour are console variables that outlive a single test. A test that writes one of those
 * variables therefore has to put it back before it ends.
 */
#include <VqToolsFramework/ActionManager/Action/ActionManager.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManager.h>
#include <VqToolsFramework/ActionManager/Menu/MenuManager.h>
#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Manipulators/PaintBrushManipulator.h>
#include <VqToolsFramework/PaintBrush/GlobalPaintBrushSettingsSystemComponent.h>

#include "Manipulators/ManipulatorTestViewport.h"

#include <Common/RecordingDebugDisplay.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>

#include <VqFramework/PaintBrush/PaintBrushNotificationBus.h>
#include <VqFramework/Render/IntersectorInterface.h>

#include <VqCore/Console/ConsoleDataWrapper.h>

#include "../ViewportSelection/ViewportSelectionTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

// These are defined outside the tests and keep a written value from one test to the next. The
// values the tests count on are 0.25 for the size step and 5 for the hardness step.
VQ_CVAR_EXTERNED(VQ::Color, ed_paintBrushManipulatorOuterColor);
VQ_CVAR_EXTERNED(float, ed_paintBrushSizeAdjustAmount);
VQ_CVAR_EXTERNED(float, ed_paintBrushHardnessPercentAdjustAmount);

namespace
{
    using namespace VqToolsFramework;
    using Strings = std::vector<std::string>;
    using Event = ViewportInteraction::MouseEvent;

    // Paintable listens at this address and the brushes are made with it. Were the two to differ,
    // the brush would paint and the log would stay empty.
    const VQ::EntityComponentIdPair Owner(VQ::EntityId(808), 4);

    //! The ground: the plane z = 0 for x below 10; beyond that, sky.
    struct Ground : VqFramework::RenderGeometry::IntersectorBus::Handler
    {
        // Ray queries are addressed by entity context, so the ground has to connect under the
        // context the brush works in; the pick mode events below use the same id.
        Ground() { BusConnect(GetEntityContextId()); }
        ~Ground() override { BusDisconnect(); }
        void OnEntityConnected(VQ::EntityId) override {}
        void OnEntityDisconnected(VQ::EntityId) override {}
        void OnGeometryChanged(VQ::EntityId) override {}
        // Solves for the point where the ray meets z = 0. A ray from (2, 3, 10) to (2, 3, -10) has
        // along.z = -20, so t = 10 / 20 = 0.5, the hit is (2, 3, 0) and the distance is 0.5 * 20 =
        // 10.
        VqFramework::RenderGeometry::RayResult RayIntersect(const VqFramework::RenderGeometry::RayRequest& ray) override
        {
            VqFramework::RenderGeometry::RayResult result;
            const VQ::Vector3 along = ray.m_rayEnd - ray.m_rayStart;
            // A level or rising ray, or one that starts on or under the plane, cannot come down
            // onto it. Turning these away first also keeps the division below from dividing by
            // zero.
            if (along.GetZ() >= 0.0f || ray.m_rayStart.GetZ() <= 0.0f)
            {
                // A miss is the result left just as it was constructed, with no position, distance
                // or entity filled in.
                return result;
            }
            // A fraction of the ray from start (0) to end (1), not a distance.
            const float t = -ray.m_rayStart.GetZ() / along.GetZ();
            const VQ::Vector3 hit = ray.m_rayStart + along * t;
            // Above 1 the ray ends before it reaches the plane. The edge itself counts as sky: x =
            // 9.9 hits, x = 10 misses.
            if (t > 1.0f || hit.GetX() >= 10.0f)
            {
                return result;
            }
            result.m_hitPosition = hit;
            // Scaled by the ray's length, because t alone is only a share of it.
            result.m_hitDistance = t * along.GetLength();
            // The surface belongs to entity 77 while the painted component is on entity 808, so a
            // hit need not be on the brush's owner.
            result.m_hitEntityComponent = VQ::EntityComponentIdPair(VQ::EntityId(77), 1);
            return result;
        }
    };

    //! The paintable component: logs what the brush tells it.
    struct Paintable : VqFramework::PaintBrushNotificationBus::Handler
    {
        Paintable() { BusConnect(Owner); }
        ~Paintable() override { BusDisconnect(); }
        // Entering and leaving are logged without going through Heard, so m_onEvent does not run
        // for them; it runs for "stroke", "paint" and "finish".
        void OnPaintModeEntered() override { m_log.push_back("enter"); }
        void OnPaintModeExited() override { m_log.push_back("exit"); }
        void OnBrushStrokeStarted(const VQ::Color&) override { Heard("stroke"); }
        void OnBrushStrokeFinished() override { Heard("finish"); }
        void OnPaintStamps(const VQ::Color&, const VQ::Aabb& area, PointsInStrokeFn&, BlendFn&) override
        {
            m_lastArea = area;
            Heard("paint");
        }
        // The event is logged before the callback runs, so whatever the callback sets off is
        // listed after the event that caused it.
        void Heard(const std::string& event)
        {
            m_log.push_back(event);
            // Most tests set no callback, and calling an empty std::function throws.
            if (m_onEvent)
            {
                m_onEvent(event);
            }
        }
        // The same colour for every position, so the eyedropper check does not depend on where the
        // mouse is.
        VQ::Color OnEyedropperSample(const VQ::Vector3&) const override { return VQ::Color(0.2f, 0.4f, 0.6f, 0.8f); }
        void OnSmoothStamps(const VQ::Color&, const VQ::Aabb&, PointsInStrokeFn&, VQStd::span<const VQ::Vector3>, SmoothingFn&) override
        {
            m_log.push_back("smooth");
        }
        // Grows for the whole test, starting with the "enter" of the first brush. Tests that want
        // to see just one step clear it right before that step.
        Strings m_log;
        VQ::Aabb m_lastArea;
        std::function<void(const std::string&)> m_onEvent; //!< run from inside the stroke's events
    };

    // Takes the editor's place on EditorRequestBus, so that the brush opening and closing its
    // settings pane becomes text a test can compare. The remaining requests do nothing or answer
    // with an empty string.
    struct PaneLog : EditorRequestBus::Handler
    {
        PaneLog() { BusConnect(); }
        ~PaneLog() override { BusDisconnect(); }
        void AddViewPane(const char*, const char*, const ViewPaneSettings&, const WidgetCreationFunc&) override {}
        void OpenLuaEditor(const char*) override {}
        VQStd::string GetDefaultEntityIcon() override { return {}; }
        VQStd::string GetComponentIconPath(const VQ::Uuid&, VQ::Crc32, VQ::Component*) override { return {}; }
        // The prefix has to be a std::string first, since two character pointers cannot be added.
        void ShowViewPane(const char* name) override { m_log.push_back(std::string("open ") + name); }
        void CloseViewPane(const char* name) override { m_log.push_back(std::string("close ") + name); }
        Strings m_log;
    };

    // Holds the services a brush needs. Members are built in the order they are declared and
    // destroyed in reverse, and a brush made in a test body lives entirely within that span, so
    // its first and last notifications still find their listeners.
    class PaintBrushManipulatorTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            // The settings type is reflected before the settings component is activated; keep this
            // order when adding to the setup.
            VqFramework::PaintBrushSettings::Reflect(&m_app.Serialize());
            m_settings.Activate();
        }
        void TearDown() override
        {
            // Deactivated before the asserts are compared, so an assert raised while the settings
            // shut down fails the test as well.
            m_settings.Deactivate();
            EXPECT_EQ(m_trace.Asserts(), Strings{});
        }

        //! A mouse event whose ray comes straight down onto (x, y).
        ViewportInteraction::MouseInteractionEvent Mouse(Event kind, float x, float y, VQ::u32 buttons = 1)
        {
            // The position travels in the viewport's ray, not in the returned event. An event must
            // therefore be handled before the next call to Mouse(), or it will be taken to be at
            // the later position.
            m_viewport.m_ray.m_origin = VQ::Vector3(x, y, 10.0f);
            m_viewport.m_ray.m_direction = VQ::Vector3(0.0f, 0.0f, -1.0f);
            ViewportInteraction::MouseInteractionEvent event;
            event.m_mouseEvent = kind;
            // A bit mask of the buttons held: the default 1 is the left button, and 0 is a mouse
            // moved with nothing pressed.
            event.m_mouseInteraction.m_mouseButtons.m_mouseButtons = buttons;
            return event;
        }

        static PaintBrushMode Mode()
        {
            PaintBrushMode mode = PaintBrushMode::Paintbrush;
            GlobalPaintBrushSettingsRequestBus::BroadcastResult(mode, &GlobalPaintBrushSettingsRequests::GetBrushMode);
            return mode;
        }

        // Declared first, so it already records while the members after it are being built.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        GlobalPaintBrushSettingsSystemComponent m_settings;
        UnitTest::ManipulatorTestViewport m_viewport;
        //! The entity picker of pick mode reads focus and containers from the editor's services.
        ViewportSelectionTest::WorldServices m_editorServices;
        // Ground, Paintable and PaneLog connect in their constructors, before a test body can make
        // its brush. That is why the "enter" and "open" sent during creation are caught.
        Ground m_ground;
        Paintable m_paintable;
        PaneLog m_panes;
    };

    // The radii come as inner, then outer. The outer one is half the size, so 10 gives 5, and the
    // inner one is the hardness percentage of that: 100% gives 5 and 50% gives 2.5.
    TEST_F(PaintBrushManipulatorTest, TheCirclesAreHalfTheSizeAndTheHardnessShareOfIt)
    {
        auto brush = PaintBrushManipulator::MakeShared(VQ::Transform::CreateIdentity(), Owner, PaintBrushColorMode::Monochrome);
        // A separate settings object: changing it does not touch the global settings, as
        // GetBrushRadii works from the object it is given.
        GlobalPaintBrushSettings settings;
        EXPECT_EQ(brush->GetBrushRadii(settings), (VQStd::pair<float, float>(5.0f, 5.0f)));
        settings.SetHardnessPercent(50.0f);
        EXPECT_EQ(brush->GetBrushRadii(settings), (VQStd::pair<float, float>(2.5f, 5.0f)));
        settings.SetBrushMode(PaintBrushMode::Eyedropper);
        // In eyedropper mode the inner radius no longer follows the hardness, which is still 50%
        // here and would give 2.5.
        EXPECT_FLOAT_EQ(brush->GetBrushRadii(settings).first, 0.1f);

        // A change of the global settings resizes the circles at once.
        GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetHardnessPercent, 20.0f);
        // The global size is still 10, so the outer radius stays 5 and the inner one becomes 20%
        // of it.
        EXPECT_FLOAT_EQ(brush->GetInnerView()->m_radius, 1.0f);
        EXPECT_FLOAT_EQ(brush->GetOuterView()->m_radius, 5.0f);
    }

    TEST_F(PaintBrushManipulatorTest, StrokesPaintWhereTheyHitTheSurfaceFromPressToRelease)
    {
        // Set to the opposite of what the brush is created with, so that reading Monochrome
        // afterwards shows the brush wrote it.
        GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetBrushColorMode, PaintBrushColorMode::FullColor);
        {
            // The brush lives in its own block so that its destruction happens at a known point,
            // with the logs still there to be checked.
            auto brush = PaintBrushManipulator::MakeShared(VQ::Transform::CreateIdentity(), Owner, PaintBrushColorMode::Monochrome);
            // Starts with the wrong answer, so the check cannot pass on a value nobody filled in.
            PaintBrushColorMode colorMode = PaintBrushColorMode::FullColor;
            GlobalPaintBrushSettingsRequestBus::BroadcastResult(colorMode, &GlobalPaintBrushSettingsRequests::GetBrushColorMode);
            EXPECT_EQ(colorMode, PaintBrushColorMode::Monochrome) << "the owner's colour mode reaches the settings";
            EXPECT_EQ(m_panes.m_log, (Strings{ "open Paint Brush Settings" }));
            EXPECT_EQ(m_paintable.m_log, (Strings{ "enter" }));

            // A plain move answers false, which leaves the event free for others, yet the circles
            // have already moved.
            EXPECT_FALSE(brush->HandleMouseInteraction(Mouse(Event::Move, 2.0f, 3.0f, 0)));
            EXPECT_TRUE(brush->GetSpace().GetTranslation().IsClose(VQ::Vector3(2.0f, 3.0f, 0.0f))) << "the circles follow the surface";
            EXPECT_EQ(m_paintable.m_log.size(), 1u) << "no stroke: nothing painted";

            EXPECT_FALSE(brush->HandleMouseInteraction(Mouse(Event::Down, 2.0f, 3.0f, 4))) << "the right button paints nothing";
            // x = 20 lies past the ground's edge at 10, so the ray misses. The stroke starts
            // without a stamp and the circles stay at the last hit, (2, 3, 0).
            EXPECT_TRUE(brush->HandleMouseInteraction(Mouse(Event::Down, 20.0f, 3.0f))) << "a press over the sky starts the stroke";
            EXPECT_EQ(m_paintable.m_log, (Strings{ "enter", "stroke" }));
            EXPECT_TRUE(brush->GetSpace().GetTranslation().IsClose(VQ::Vector3(2.0f, 3.0f, 0.0f)));
            // This is the first hit since the press, so the first stamp lands here. A move answers
            // false even when it paints.
            EXPECT_FALSE(brush->HandleMouseInteraction(Mouse(Event::Move, 4.0f, 3.0f)));
            EXPECT_EQ(m_paintable.m_log.back(), "paint");
            EXPECT_TRUE(brush->HandleMouseInteraction(Mouse(Event::Up, 4.0f, 3.0f)));
            EXPECT_EQ(m_paintable.m_log.back(), "finish");
            EXPECT_TRUE(brush->HandleMouseInteraction(Mouse(Event::Up, 4.0f, 3.0f))) << "a release without a stroke is still used";

            GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetBrushMode, PaintBrushMode::Smooth);
            // No release follows this press, so its stroke is still running when the brush is
            // destroyed at the end of the block.
            brush->HandleMouseInteraction(Mouse(Event::Down, 1.0f, 1.0f));
            EXPECT_EQ(m_paintable.m_log.back(), "smooth");

            GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetBrushMode, PaintBrushMode::Eyedropper);
            // In eyedropper mode a move over the surface is enough to sample; the value comes from
            // Paintable::OnEyedropperSample.
            brush->HandleMouseInteraction(Mouse(Event::Move, 1.5f, 1.0f));
            VQ::Color color;
            GlobalPaintBrushSettingsRequestBus::BroadcastResult(color, &GlobalPaintBrushSettingsRequests::GetColor);
            EXPECT_TRUE(color.IsClose(VQ::Color(0.2f, 0.4f, 0.6f, 0.8f))) << "the picked colour becomes the brush colour";
            // Cleared as the last step in the block, so that what is compared next comes from the
            // destructor alone.
            m_paintable.m_log.clear();
        }
        EXPECT_EQ(m_paintable.m_log, (Strings{ "finish", "exit" })) << "destruction ends the stroke, then the paint session";
        EXPECT_EQ(m_panes.m_log.back(), "close Paint Brush Settings");
        GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetBrushMode, PaintBrushMode::Paintbrush);
    }

    // A press event reports every button that is down, so the left bit being set does not mean the
    // left button was just pressed. Starting a stroke on that bit alone would start a second one
    // inside the first.
    TEST_F(PaintBrushManipulatorTest, APressWhileTheLeftButtonIsStillDownKeepsTheRunningStroke)
    {
        auto brush = PaintBrushManipulator::MakeShared(VQ::Transform::CreateIdentity(), Owner, PaintBrushColorMode::Monochrome);
        EXPECT_TRUE(brush->HandleMouseInteraction(Mouse(Event::Down, 1.0f, 1.0f)));
        // The right button goes down while the left one still paints: the event carries both bits.
        EXPECT_TRUE(brush->HandleMouseInteraction(Mouse(Event::Down, 2.0f, 1.0f, 1 | 2)));
        // TearDown checks this too, but looking here ties a failure to the second press.
        EXPECT_EQ(m_trace.Asserts(), Strings{});
        EXPECT_EQ(std::count(m_paintable.m_log.begin(), m_paintable.m_log.end(), "stroke"), 1);
        EXPECT_TRUE(brush->HandleMouseInteraction(Mouse(Event::Up, 2.0f, 1.0f)));
        EXPECT_EQ(m_paintable.m_log.back(), "finish");
        // The move still carries the left bit, as Mouse() sets it by default. Nothing is painted,
        // because painting needs a running stroke and not just a held button.
        EXPECT_FALSE(brush->HandleMouseInteraction(Mouse(Event::Move, 3.0f, 1.0f)));
        EXPECT_EQ(m_paintable.m_log.back(), "finish") << "one release ends the one stroke";
    }

    // The component told of the stroke may end its paint mode from there and so drop the only owner of the
    // brush: the mouse event it was handling still finishes on a living brush, and the brush goes afterwards.
    TEST_F(PaintBrushManipulatorTest, ABrushItsStrokeListenerDropsFinishesTheMouseEventFirst)
    {
        struct Case
        {
            const char* m_event; //!< the stroke event whose listener drops the brush
            Event m_mouse; //!< the mouse event that brings it, after a press for the later ones
            bool m_used; //!< what handling that mouse event answers
            // What Paintable hears from the tested mouse event onwards, including what the brush's
            // destruction adds.
            Strings m_log;
        };
        // A brush dropped at "stroke" still stamps at the hit point, and its destruction then adds
        // "finish" and "exit". Dropped at "finish", the stroke is already over, so destruction
        // adds just "exit".
        const Case cases[] = {
            { "stroke", Event::Down, true, { "stroke", "paint", "finish", "exit" } },
            { "paint", Event::Move, false, { "paint", "finish", "exit" } },
            { "finish", Event::Up, true, { "finish", "exit" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_event);
            auto brush = PaintBrushManipulator::MakeShared(VQ::Transform::CreateIdentity(), Owner, PaintBrushColorMode::Monochrome);
            // The "stroke" case brings its own press; a press made here would use up the event it
            // waits for.
            if (c.m_mouse != Event::Down)
            {
                brush->HandleMouseInteraction(Mouse(Event::Down, 20.0f, 1.0f)); // over the sky: the stroke paints from the next hit
            }
            // Removes "enter" and the "stroke" of the preparing press, so the log starts at the
            // tested event.
            m_paintable.m_log.clear();
            const std::string event = c.m_event;
            // Lets the test see when the brush is gone without being an owner that keeps it alive.
            std::weak_ptr<PaintBrushManipulator> watched = brush;
            // The brush is captured by reference, because the reset has to empty the test's own
            // pointer. A captured copy would be a second owner.
            m_paintable.m_onEvent = [&brush, event](const std::string& heard)
            {
                if (heard == event)
                {
                    brush.reset();
                }
            };
            // A plain pointer, since the shared one is emptied in the middle of the call. Holding
            // another shared pointer would keep the brush alive and hide whether the brush does so
            // itself.
            PaintBrushManipulator* raw = brush.get();
            EXPECT_EQ(raw->HandleMouseInteraction(Mouse(c.m_mouse, 2.0f, 1.0f)), c.m_used);
            // The callback refers to this round's brush variable, while m_paintable outlives it,
            // so it has to go before the round ends.
            m_paintable.m_onEvent = nullptr;
            EXPECT_TRUE(watched.expired());
            EXPECT_EQ(m_paintable.m_log, c.m_log) << "the brush goes once the event is handled";
        }
    }

    TEST_F(PaintBrushManipulatorTest, TheCirclesAreDrawnInTheConsoleColoursAtTheSurfacePoint)
    {
        auto brush = PaintBrushManipulator::MakeShared(VQ::Transform::CreateTranslation(VQ::Vector3(1.0f, 2.0f, 3.0f)), Owner,
            PaintBrushColorMode::Monochrome);
        // With the size at 10, this gives the radii 2.5 and 5 that are expected below.
        GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetHardnessPercent, 50.0f);
        // Just the outer colour is changed, so the two circles can be told apart: the inner one
        // stays red and the outer one turns blue.
        const VQ::Color before = ed_paintBrushManipulatorOuterColor;
        ed_paintBrushManipulatorOuterColor = VQ::Color(0.0f, 0.0f, 1.0f, 1.0f);
        UnitTest::RecordingDebugDisplay display;
        brush->Draw({}, display, m_viewport.m_camera, {});
        // Put back before the first ASSERT, which leaves the test on failure and would otherwise
        // let the blue reach later tests.
        ed_paintBrushManipulatorOuterColor = before;
        const auto circles = display.Named("DrawCircle");
        // Has to be an ASSERT, as the lines below index both entries.
        ASSERT_EQ(circles.size(), 2u);
        // The inner circle is drawn first. Its centre is the origin because the brush's position
        // is in the pushed matrix, whose values begin with 1, 2, 3.
        EXPECT_TRUE(UnitTest::ValuesNear(circles[0].m_values, { 0, 0, 0, 2.5f, 2 }));
        EXPECT_TRUE(UnitTest::ValuesNear(circles[1].m_values, { 0, 0, 0, 5, 2 }));
        const auto colors = display.Named("SetColor");
        ASSERT_EQ(colors.size(), 2u);
        EXPECT_TRUE(UnitTest::ValuesNear(colors[0].m_values, { 1, 0, 0, 1 }));
        EXPECT_TRUE(UnitTest::ValuesNear(colors[1].m_values, { 0, 0, 1, 1 }));
        EXPECT_TRUE(UnitTest::ValuesNear(display.Named("PushMatrix")[0].m_values, { 1, 2, 3, 0, 0, 0, 1, 1 }));
    }

    // While an entity is being picked the brush steps aside in three ways: its four actions give
    // way to a single one on Escape, presses no longer start strokes, and nothing is drawn.
    // Stopping pick mode brings the actions back.
    TEST_F(PaintBrushManipulatorTest, DuringEntityPickModeTheMouseGoesToThePickerAndEscapeStopsIt)
    {
        auto brush = PaintBrushManipulator::MakeShared(VQ::Transform::CreateIdentity(), Owner, PaintBrushColorMode::Monochrome);
        ASSERT_EQ(brush->PopulateActionsImpl().size(), 4u);
        // Sent to the entity context's id, the address at which the brush hears of pick mode.
        EditorPickModeNotificationBus::Event(GetEntityContextId(), &EditorPickModeNotifications::OnEntityPickModeStarted);
        EXPECT_TRUE(brush->InPickMode());
        const auto overrides = brush->PopulateActionsImpl();
        ASSERT_EQ(overrides.size(), 1u);
        EXPECT_EQ(overrides[0].m_title, QStringLiteral("Stop Entity Pick Mode"));
        EXPECT_EQ(overrides[0].m_keySequence, QKeySequence(Qt::Key_Escape));

        // The point is on the ground, where the same press would start a stroke outside pick mode.
        brush->HandleMouseInteraction(Mouse(Event::Down, 1.0f, 1.0f));
        EXPECT_FALSE(brush->GetPaintBrush().IsInBrushStroke()) << "the press picks instead of painting";
        UnitTest::RecordingDebugDisplay display;
        brush->Draw({}, display, m_viewport.m_camera, {});
        EXPECT_TRUE(display.Calls().empty());

        EditorPickModeNotificationBus::Event(GetEntityContextId(), &EditorPickModeNotifications::OnEntityPickModeStopped);
        EXPECT_FALSE(brush->InPickMode());
        EXPECT_EQ(brush->PopulateActionsImpl()[0].m_title, QStringLiteral("Increase Size"));
    }

    // The release of a button held when picking starts goes to the picker, so the brush cannot
    // wait for it. If the stroke were left open, the first move after picking would paint with no
    // button held.
    TEST_F(PaintBrushManipulatorTest, AStrokeRunningWhenPickModeStartsEndsThereAndLaterMovesPaintNothing)
    {
        auto brush = PaintBrushManipulator::MakeShared(VQ::Transform::CreateIdentity(), Owner, PaintBrushColorMode::Monochrome);
        EXPECT_TRUE(brush->HandleMouseInteraction(Mouse(Event::Down, 1.0f, 1.0f)));
        ASSERT_TRUE(brush->GetPaintBrush().IsInBrushStroke());
        EditorPickModeNotificationBus::Event(GetEntityContextId(), &EditorPickModeNotifications::OnEntityPickModeStarted);
        EXPECT_FALSE(brush->GetPaintBrush().IsInBrushStroke()) << "the release goes to the picker: the stroke ends as a release would";
        EXPECT_EQ(m_paintable.m_log.back(), "finish");
        // Arrives in pick mode and so does not end a stroke; the "finish" checked above came from
        // the start of pick mode.
        brush->HandleMouseInteraction(Mouse(Event::Up, 1.0f, 1.0f));
        EditorPickModeNotificationBus::Event(GetEntityContextId(), &EditorPickModeNotifications::OnEntityPickModeStopped);

        m_paintable.m_log.clear();
        // Far enough from the press for a stroke to stamp again.
        EXPECT_FALSE(brush->HandleMouseInteraction(Mouse(Event::Move, 8.0f, 1.0f, 0)));
        EXPECT_EQ(m_paintable.m_log, Strings{}) << "no button is held: a move only moves the circles";
        EXPECT_TRUE(brush->GetSpace().GetTranslation().IsClose(VQ::Vector3(8.0f, 1.0f, 0.0f)));
    }

    TEST_F(PaintBrushManipulatorTest, TheSizeAndHardnessKeysChangeTheGlobalSettingsWithinTheirLimits)
    {
        ActionManager actions;
        HotKeyManager hotKeys;
        // RegisterActions takes no arguments, so the managers and the context have to exist before
        // it is called.
        actions.RegisterActionContext("zeno.context.editor.mainwindow", { "Main" });
        PaintBrushManipulator::RegisterActions();
        // Starts at 0, which none of the checks expect, so a read that fills nothing in shows up
        // as a failure.
        const auto size = []() {
            float value = 0.0f;
            GlobalPaintBrushSettingsRequestBus::BroadcastResult(value, &GlobalPaintBrushSettingsRequests::GetSize);
            return value;
        };
        const auto hardness = []() {
            float value = 0.0f;
            GlobalPaintBrushSettingsRequestBus::BroadcastResult(value, &GlobalPaintBrushSettingsRequests::GetHardnessPercent);
            return value;
        };
        // From the default size of 10, one step of 0.25 gives 10.25.
        actions.TriggerAction("zeno.action.paintBrushManipulator.increaseSize");
        EXPECT_FLOAT_EQ(size(), 10.25f);
        // Changed after the actions were registered, which shows that the amount is read when the
        // action runs: 10.25 + 1 = 11.25.
        ed_paintBrushSizeAdjustAmount = 1.0f;
        actions.TriggerAction("zeno.action.paintBrushManipulator.increaseSize");
        ed_paintBrushSizeAdjustAmount = 0.25f;
        EXPECT_FLOAT_EQ(size(), 11.25f);

        // With the minimum at 11, the first decrease goes from 11.25 to exactly 11, and the second
        // would reach 10.75 but is held at 11.
        GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetSizeRange, 11.0f, 100.0f);
        actions.TriggerAction("zeno.action.paintBrushManipulator.decreaseSize");
        actions.TriggerAction("zeno.action.paintBrushManipulator.decreaseSize");
        EXPECT_FLOAT_EQ(size(), 11.0f) << "held at the minimum";

        // 98 + 5 would be 103 and is held at 100.
        GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetHardnessPercent, 98.0f);
        actions.TriggerAction("zeno.action.paintBrushManipulator.increaseHardness");
        EXPECT_FLOAT_EQ(hardness(), 100.0f);
        // A second step at the limit shows that no excess is kept: the decrease after it gives 95
        // straight away.
        actions.TriggerAction("zeno.action.paintBrushManipulator.increaseHardness");
        EXPECT_FLOAT_EQ(hardness(), 100.0f);
        actions.TriggerAction("zeno.action.paintBrushManipulator.decreaseHardness");
        EXPECT_FLOAT_EQ(hardness(), 95.0f);

        // The per-mode overrides do the same.
        auto brush = PaintBrushManipulator::MakeShared(VQ::Transform::CreateIdentity(), Owner, PaintBrushColorMode::Monochrome);
        // The actions come in the order increase size, decrease size, increase hardness, decrease
        // hardness, so index 3 takes 95 down to 90.
        brush->PopulateActionsImpl()[3].m_callback();
        EXPECT_FLOAT_EQ(hardness(), 90.0f);
        GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetSizeRange, 0.0f, 1024.0f);
    }

    // Any sum with NaN is NaN, and comparisons with it are false, so a limit check made of
    // comparisons may let it through. Once stored, no later step could bring the setting back to a
    // number.
    TEST_F(PaintBrushManipulatorTest, AnAdjustAmountThatIsNotANumberLeavesTheSizeAndHardnessAsTheyWere)
    {
        ActionManager actions;
        HotKeyManager hotKeys;
        actions.RegisterActionContext("zeno.context.editor.mainwindow", { "Main" });
        PaintBrushManipulator::RegisterActions();
        // Takes the getter as a member pointer, so one lambda reads either the size or the
        // hardness.
        const auto read = [](float (GlobalPaintBrushSettingsRequests::*getter)() const) {
            float value = 0.0f;
            GlobalPaintBrushSettingsRequestBus::BroadcastResult(value, getter);
            return value;
        };
        struct Case
        {
            const char* m_action;
            float (GlobalPaintBrushSettingsRequests::*m_getter)() const;
        };
        const float notANumber = std::numeric_limits<float>::quiet_NaN();
        ed_paintBrushSizeAdjustAmount = notANumber;
        ed_paintBrushHardnessPercentAdjustAmount = notANumber;
        for (const Case& test : { Case{ "zeno.action.paintBrushManipulator.increaseSize", &GlobalPaintBrushSettingsRequests::GetSize },
                 Case{ "zeno.action.paintBrushManipulator.decreaseSize", &GlobalPaintBrushSettingsRequests::GetSize },
                 Case{ "zeno.action.paintBrushManipulator.increaseHardness", &GlobalPaintBrushSettingsRequests::GetHardnessPercent },
                 Case{ "zeno.action.paintBrushManipulator.decreaseHardness", &GlobalPaintBrushSettingsRequests::GetHardnessPercent } })
        {
            const float before = read(test.m_getter);
            actions.TriggerAction(test.m_action);
            // This would catch a stored NaN too, because NaN does not compare equal even to
            // itself.
            EXPECT_EQ(read(test.m_getter), before) << test.m_action << ": a value that is not a number would stick for good";
        }
        // The loop uses EXPECT and not ASSERT, so a failed check does not skip putting the steps
        // back.
        ed_paintBrushSizeAdjustAmount = 0.25f;
        ed_paintBrushHardnessPercentAdjustAmount = 5.0f;
    }

    //! A component mode whose serialized class name is Foo.
    struct Foo
    {
        // Gives the type the id that BindActionsToMode is called with below.
        VQ_TYPE_INFO(Foo, "{5C0A77D1-2B3E-4C2D-9E61-0A6B8F1D2E33}")
    };

    TEST_F(PaintBrushManipulatorTest, TheActionsJoinTheEditMenuInOrderAndOnlyTheirComponentModesMode)
    {
        ActionManager actions;
        HotKeyManager hotKeys;
        MenuManager menus(nullptr);
        actions.RegisterActionContext("zeno.context.editor.mainwindow", { "Main" });
        // The mode's identifier ends in the class name Foo, and it has to be registered before
        // actions can be bound to it.
        actions.RegisterActionContextMode("zeno.context.editor.mainwindow", "zeno.context.mode.Foo");
        MenuProperties menuProperties;
        menuProperties.m_name = "Edit";
        menus.RegisterMenu("zeno.menu.editor.edit", menuProperties);
        // BindActionsToMode is given just a type id. Registering the class lets that id be turned
        // into the name Foo, and so into the mode's identifier.
        m_app.Serialize().Class<Foo>();

        PaintBrushManipulator::RegisterActions();
        PaintBrushManipulator::BindActionsToMenus();
        PaintBrushManipulator::BindActionsToMode(VQ::VqTypeInfo<Foo>::Uuid());
        // Listed in the order the menu should show them, since the expected sort key grows with
        // the position in this array.
        const char* const identifiers[] = { "zeno.action.paintBrushManipulator.increaseSize", "zeno.action.paintBrushManipulator.decreaseSize",
            "zeno.action.paintBrushManipulator.increaseHardness", "zeno.action.paintBrushManipulator.decreaseHardness" };
        // The keys run 6000, 6010, 6020, 6030.
        int expectedSortKey = 6000;
        for (const char* identifier : identifiers)
        {
            const auto sortKey = menus.GetSortKeyOfActionInMenu("zeno.menu.editor.edit", identifier);
            // GetValue is meaningful only on success, so a failed lookup stops the test here.
            ASSERT_TRUE(sortKey.IsSuccess()) << identifier;
            EXPECT_EQ(sortKey.GetValue(), expectedSortKey);
            expectedSortKey += 10;
            // No mode has been set yet, so this is the state of an editor outside any component
            // mode.
            EXPECT_FALSE(actions.IsActionActiveInCurrentMode(identifier).GetValue()) << "outside Foo's mode";
        }
        // Switching the context to Foo's mode is the one thing that changes between the two
        // checks, so the binding alone accounts for the action becoming active.
        actions.SetActiveActionContextMode("zeno.context.editor.mainwindow", "zeno.context.mode.Foo");
        EXPECT_TRUE(actions.IsActionActiveInCurrentMode(identifiers[0]).GetValue());
    }
} // namespace
