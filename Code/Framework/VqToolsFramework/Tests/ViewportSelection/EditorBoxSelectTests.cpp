/*
 * Feeds made-up mouse events to the box selection and checks when a drag starts, what it answers,
 * which callbacks run and what is drawn. The fixture's callbacks write to a log, which the tests
 * compare in order. The callback test leaves the fixture aside and builds each box in raw storage,
 * so that a callback can destroy the box in the middle of a call and later writes to it can be
 * seen. A last test covers the camera state of a viewport without a handler.
 */
#include "ViewportSelectionTestWorld.h"

#include <VqToolsFramework/ViewportSelection/EditorBoxSelect.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using namespace ViewportSelectionTest;
    using ViewportInteraction::MouseEvent;

    // The defaults make a left-button event without modifier keys. Modifier bit 4 reads back as
    // Ctrl and bit 2 as Shift, as the modifiers test shows.
    ViewportInteraction::MouseInteractionEvent Mouse(MouseEvent kind, int x, int y, VQ::u32 buttons = 1, VQ::u32 modifiers = 0)
    {
        ViewportInteraction::MouseInteractionEvent event;
        event.m_mouseEvent = kind;
        event.m_mouseInteraction.m_mousePick.m_screenCoordinates = VqFramework::ScreenPoint{ x, y };
        event.m_mouseInteraction.m_mouseButtons.m_mouseButtons = buttons;
        event.m_mouseInteraction.m_keyboardModifiers.m_keyModifiers = modifiers;
        // A box belongs to the viewport its drag started in, so every event made here names the
        // same one.
        event.m_mouseInteraction.m_interactionId.m_viewportId = ViewportId;
        return event;
    }

    class BoxSelectTest : public ::testing::Test
    {
    protected:
        BoxSelectTest()
        {
            // The start of a drag is logged with the x of the event handed to the callback, which
            // is the move that left the dead zone and not the press.
            m_box.InstallLeftMouseDown([this](const ViewportInteraction::MouseInteractionEvent& event)
                { m_log.push_back("down at " + std::to_string(event.m_mouseInteraction.m_mousePick.m_screenCoordinates.m_x)); });
            // BoxRegion() is dereferenced unchecked: a move may only be reported while a box
            // exists.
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
                // The drawing is dropped, since only the frame matters here. Tests that look at
                // the output call Display2d with a display of their own.
                RecordingDisplay display;
                m_box.Display2d(VqFramework::ViewportInfo{ ViewportId }, display);
            }
            return answers;
        }

        EditorBoxSelect m_box;
        std::vector<std::string> m_log;
    };

    // One pixel of travel, from x 10 to 11, stays inside the dead zone. The release callback must
    // stay silent too, as no drag was begun.
    TEST_F(BoxSelectTest, AClickWithoutTravelNeverStartsABox)
    {
        EXPECT_EQ(Feed({ Mouse(MouseEvent::Down, 10, 10), Mouse(MouseEvent::Move, 11, 10), Mouse(MouseEvent::Up, 11, 10) }),
            (std::vector<bool>{ false, false, false }));
        EXPECT_TRUE(m_log.empty());
        EXPECT_FALSE(m_box.BoxRegion().has_value());
    }

    TEST_F(BoxSelectTest, ADragBeyondTheDeadZoneRunsTheCallbacksOnceEachEnd)
    {
        // The press is not taken, as it may still be a click. The move to (20, 15) starts the box
        // and is also its first move, 20 - 10 by 15 - 10, hence "down at 20" and then "move 10x5".
        const auto answers = Feed({ Mouse(MouseEvent::Down, 10, 10), Mouse(MouseEvent::Move, 20, 15), Mouse(MouseEvent::Move, 30, 40),
            Mouse(MouseEvent::Up, 30, 40) });
        // The release ends the box and runs its callback, yet answers false like the press.
        EXPECT_EQ(answers, (std::vector<bool>{ false, true, true, false }));
        EXPECT_EQ(m_log, (std::vector<std::string>{ "down at 20", "move 10x5", "move 20x30", "up" }));
        EXPECT_FALSE(m_box.BoxRegion().has_value());

        // A second press right after starts a new drag: no double-click interval swallows it.
        m_log.clear();
        // From (50, 50) to (40, 45) gives a width of -10 and a height of -5. No release follows,
        // so the box is still open for the checks below.
        Feed({ Mouse(MouseEvent::Down, 50, 50), Mouse(MouseEvent::Move, 40, 45) });
        ASSERT_TRUE(m_box.BoxRegion().has_value());
        EXPECT_EQ(m_log, (std::vector<std::string>{ "down at 40", "move -10x-5" })) << "dragging up and left is left unnormalised";
        // The corner stays at the press point, so code that needs a proper rectangle has to
        // normalise the region first.
        EXPECT_EQ(m_box.BoxRegion()->topLeft(), QPoint(50, 50));
    }

    TEST_F(BoxSelectTest, ARightButtonDragNeverStartsABox)
    {
        // 50 pixels of travel are far beyond the dead zone, so only the button can be what keeps
        // the box from starting.
        EXPECT_EQ(Feed({ Mouse(MouseEvent::Down, 10, 10, 4), Mouse(MouseEvent::Move, 60, 60, 4), Mouse(MouseEvent::Up, 60, 60, 4) }),
            (std::vector<bool>{ false, false, false }));
        EXPECT_TRUE(m_log.empty());
    }

    TEST_F(BoxSelectTest, TheModifiersOfTheLastEventAreRemembered)
    {
        // No button is held: the modifiers are followed outside a drag as well.
        m_box.HandleMouseInteraction(Mouse(MouseEvent::Move, 5, 5, 0, 4));
        EXPECT_TRUE(m_box.PreviousModifiers().Ctrl());
        // The new state replaces the old one and is not added to it, so Ctrl is gone once Shift
        // alone is held.
        m_box.HandleMouseInteraction(Mouse(MouseEvent::Move, 6, 5, 0, 2));
        EXPECT_TRUE(m_box.PreviousModifiers().Shift());
        EXPECT_FALSE(m_box.PreviousModifiers().Ctrl());
    }

    TEST_F(BoxSelectTest, TheBoxIsDrawnInNormalisedScreenCoordinatesOnlyDuringADrag)
    {
        ViewportCamera camera;
        // The box is divided by this size: 20 / 200 and 10 / 100 give the corner 0.1 0.1, and 120
        // / 200 and 60 / 100 give 0.6 0.6.
        camera.m_camera.m_viewportSize = { 200, 100 };
        RecordingDisplay display;
        m_box.Display2d(VqFramework::ViewportInfo{ ViewportId }, display);
        EXPECT_TRUE(display.Log().empty());

        // Feed draws to displays of its own, so this log stays empty until the call below.
        Feed({ Mouse(MouseEvent::Down, 20, 10), Mouse(MouseEvent::Move, 120, 60) });
        m_box.Display2d(VqFramework::ViewportInfo{ ViewportId }, display);
        EXPECT_EQ(display.Log(), (std::vector<std::string>{ "begin", "width 2", "color 1 1 1 0.4", "quad2d 0.1 0.1 0.6 0.6 0", "end" }));

        int sceneCalls = 0;
        m_box.InstallDisplayScene([&sceneCalls](const VqFramework::ViewportInfo&, VqFramework::DebugDisplayRequests&) { ++sceneCalls; });
        // Ends the drag first, so the scene callback is seen to run with no box open.
        Feed({ Mouse(MouseEvent::Up, 120, 60) });
        m_box.DisplayScene(VqFramework::ViewportInfo{ ViewportId }, display);
        EXPECT_EQ(sceneCalls, 1) << "the scene callback runs without a drag too";
    }

    //! The rectangle is in the pixels of the viewport it is dragged in: another viewport neither draws it nor
    //! takes the keys it sees as the box's.
    TEST_F(BoxSelectTest, OnlyTheViewportOfTheDragDrawsTheBoxAndRemembersItsModifiers)
    {
        ViewportCamera camera;
        camera.m_camera.m_viewportSize = { 200, 100 };
        constexpr VQ::u32 Ctrl = 4;
        Feed({ Mouse(MouseEvent::Down, 20, 10) });
        // Handed in directly and not through Feed, so no frame of the box's own viewport comes
        // between this event and the other viewport's drawing below.
        ASSERT_TRUE(m_box.HandleMouseInteraction(Mouse(MouseEvent::Move, 120, 60, 1, Ctrl)));
        ASSERT_TRUE(m_box.IsBoxViewport(ViewportId));
        EXPECT_FALSE(m_box.IsBoxViewport(ViewportId + 1));

        RecordingDisplay other;
        m_box.Display2d(VqFramework::ViewportInfo{ ViewportId + 1 }, other);
        EXPECT_TRUE(other.Log().empty());
        EXPECT_EQ(m_box.PreviousModifiers().m_keyModifiers, Ctrl) << "no key is held now, but not in the box's viewport";

        Feed({ Mouse(MouseEvent::Up, 120, 60) });
        EXPECT_FALSE(m_box.IsBoxViewport(ViewportId)) << "no box, no viewport of it";
    }

    //! A drag may end from inside its own start: the release fed to the box there ends the box, and the
    //! start that called back does not open it again behind the release.
    TEST_F(BoxSelectTest, AReleaseFedFromTheStartOfADragEndsTheBox)
    {
        // Takes the place of the fixture's start callback, while its move and release callbacks
        // stay and still write to the log.
        m_box.InstallLeftMouseDown([this](const ViewportInteraction::MouseInteractionEvent&)
            {
                m_log.push_back("down");
                // Runs while the move that started the drag is still being handled, so the box
                // ends before that outer call returns.
                EXPECT_FALSE(m_box.HandleMouseInteraction(Mouse(MouseEvent::Up, 30, 30)));
            });
        // The first move answers false because its box is gone by the time the start callback
        // returns. The later moves hold no button, so they must not open a box again.
        const std::vector<bool> answers = Feed({ Mouse(MouseEvent::Down, 10, 10), Mouse(MouseEvent::Move, 30, 30),
            Mouse(MouseEvent::Move, 50, 40, 0), Mouse(MouseEvent::Move, 60, 45, 0) });
        EXPECT_EQ(answers, (std::vector<bool>{ false, false, false, false }));
        EXPECT_FALSE(m_box.BoxRegion().has_value());
        EXPECT_EQ(m_log, (std::vector<std::string>{ "down", "up" })) << "no move of a box that has ended";
    }

    //! What a callback of the box does from inside itself.
    enum class Inside
    {
        ReplaceItself,
        FeedTheSameEventAgain,
        DestroyTheBox,
        DestroyTheBoxWhileACopyLives,
    };

    // The values index slotNames in the test below, as those of Inside index insideNames; keep the
    // order of enum and array the same.
    enum class Slot
    {
        Down,
        Move,
        Up,
        Scene,
    };

    // Runs every slot with every action, 4 x 4 = 16 cases. In each, the callback acts on its own
    // box while the box is still in the middle of calling it.
    TEST(BoxSelectCallbacksTest, ACallbackMayReplaceItselfFeedTheBoxOrDestroyIt)
    {
        const char* const slotNames[] = { "left mouse down", "mouse move", "left mouse up", "display scene" };
        const char* const insideNames[] = { "replaces itself", "feeds the same event again", "destroys the box",
            "destroys the box while a copy of it lives" };
        for (const Slot slot : { Slot::Down, Slot::Move, Slot::Up, Slot::Scene })
        {
            for (const Inside inside :
                { Inside::ReplaceItself, Inside::FeedTheSameEventAgain, Inside::DestroyTheBox, Inside::DestroyTheBoxWhileACopyLives })
            {
                SCOPED_TRACE(std::string(slotNames[static_cast<int>(slot)]) + " " + insideNames[static_cast<int>(inside)]);
                // The box lives in storage of the test's own, zeroed when the box is destroyed, so that a write the box
                // makes to itself after its callback destroyed it shows.
                alignas(EditorBoxSelect) unsigned char storage[sizeof(EditorBoxSelect)];
                // Placement new leaves the destructor to the test: it has to run exactly once,
                // either inside the callback or at the end of the round.
                EditorBoxSelect* box = new (storage) EditorBoxSelect;
                // What the callback shares with the test. It lives outside the closure, so it can
                // still be reached after the closure is destroyed.
                struct Row
                {
                    // Points to the test's own pointer, so that a callback which destroys the box
                    // can null it and the event loop sees that.
                    EditorBoxSelect** box;
                    unsigned char* storage;
                    std::weak_ptr<int> closure; // expires when the running callback's closure is destroyed
                    bool closureAliveAfterwards = false;
                    int calls = 0;
                } row{ &box, storage, {}, false, 0 };

                // Only the callback under test is installed, and only its closure holds the keeper.
                auto closureKeeper = std::make_shared<int>(0);
                // Taken before the keeper is moved into the closure. From then on the closure
                // holds the shared pointer, and the weak one tells whether it still lives.
                row.closure = closureKeeper;
                Row* const r = &row;
                const auto act = [r, slot, inside](const ViewportInteraction::MouseInteractionEvent* event)
                {
                    Row* const rs = r; // the closure may be gone below: only locals are read after the action
                    // Only the first call acts. Without this, feeding the same event again could
                    // recurse without end.
                    if (++rs->calls > 1)
                    {
                        return;
                    }
                    EditorBoxSelect* const self = *rs->box;
                    switch (inside)
                    {
                    case Inside::ReplaceItself:
                        switch (slot)
                        {
                        // An empty callback replaces the one that is running, which would destroy
                        // its closure at once if the box kept no hold on it during the call.
                        case Slot::Down: self->InstallLeftMouseDown({}); break;
                        case Slot::Move: self->InstallMouseMove({}); break;
                        case Slot::Up: self->InstallLeftMouseUp({}); break;
                        case Slot::Scene: self->InstallDisplayScene({}); break;
                        }
                        // Read while the replaced callback is still on the stack; after it
                        // returns, the closure is free to go.
                        rs->closureAliveAfterwards = !rs->closure.expired();
                        break;
                    case Inside::FeedTheSameEventAgain:
                        // Release and scene callbacks come without an event, so for those two
                        // slots only the region is read.
                        if (event)
                        {
                            self->HandleMouseInteraction(*event);
                        }
                        (void)self->BoxRegion();
                        break;
                    case Inside::DestroyTheBox:
                    case Inside::DestroyTheBoxWhileACopyLives:
                        // Ends the box's lifetime while one of its own member functions is still
                        // on the stack; that function may not touch a member once the callback
                        // returns.
                        self->~EditorBoxSelect();
                        std::memset(rs->storage, 0, sizeof(EditorBoxSelect));
                        *rs->box = nullptr;
                        break;
                    }
                };
                switch (slot)
                {
                case Slot::Down:
                    // Just one case of this switch runs, so the keeper moves into just one
                    // closure.
                    box->InstallLeftMouseDown([act, keeper = std::move(closureKeeper)](const ViewportInteraction::MouseInteractionEvent& e) { act(&e); });
                    break;
                case Slot::Move:
                    box->InstallMouseMove([act, keeper = std::move(closureKeeper)](const ViewportInteraction::MouseInteractionEvent& e) { act(&e); });
                    break;
                case Slot::Up: box->InstallLeftMouseUp([act, keeper = std::move(closureKeeper)] { act(nullptr); }); break;
                case Slot::Scene:
                    box->InstallDisplayScene(
                        [act, keeper = std::move(closureKeeper)](const VqFramework::ViewportInfo&, VqFramework::DebugDisplayRequests&) { act(nullptr); });
                    break;
                }

                // A copy of the box is a box of its own: it never speaks for the original's lifetime.
                std::optional<EditorBoxSelect> copy;
                if (inside == Inside::DestroyTheBoxWhileACopyLives)
                {
                    // Copied after the callback is installed and before the first event, so the
                    // copy is alive when the original is destroyed.
                    copy.emplace(*box);
                }

                RecordingDisplay display;
                // Covers a whole drag: press, a move of 20 pixels that opens the box, another move
                // and the release. That gives each slot its turn, the scene callback with the
                // first frame.
                for (const auto& event : { Mouse(MouseEvent::Down, 10, 10, 1, 2), Mouse(MouseEvent::Move, 30, 30, 1, 2),
                         Mouse(MouseEvent::Move, 40, 35, 1, 2), Mouse(MouseEvent::Up, 40, 35, 1, 2) })
                {
                    if (!box)
                    {
                        break;
                    }
                    box->HandleMouseInteraction(event);
                    // Asked again before each call, since any of the three may run the callback
                    // that destroys the box.
                    if (box)
                    {
                        box->DisplayScene(VqFramework::ViewportInfo{ ViewportId }, display);
                    }
                    if (box)
                    {
                        box->Display2d(VqFramework::ViewportInfo{ ViewportId }, display);
                    }
                }
                // Without this, a callback that was not reached would let the checks below pass
                // with nothing tested.
                EXPECT_GE(row.calls, 1) << "the callback never ran";
                if (inside == Inside::ReplaceItself)
                {
                    EXPECT_TRUE(row.closureAliveAfterwards) << "the running callback was destroyed under itself";
                }
                if (inside == Inside::DestroyTheBox || inside == Inside::DestroyTheBoxWhileACopyLives)
                {
                    ASSERT_EQ(box, nullptr);
                    // The callback left the storage all zero, so any other byte was written after
                    // the destruction.
                    EXPECT_TRUE(std::all_of(storage, storage + sizeof(EditorBoxSelect), [](unsigned char b) { return b == 0; }))
                        << "the box wrote to itself after its callback destroyed it";
                }
                else
                {
                    ASSERT_NE(box, nullptr);
                    // Holds for the replaced and the re-fed callback alike: neither may keep the
                    // release from closing the box.
                    EXPECT_FALSE(box->BoxRegion().has_value()) << "the drag did not end with its release";
                    box->~EditorBoxSelect();
                }
            }
        }
    }

    TEST(EditorCameraStateTest, AViewportNobodyServesGivesTheDefaultCamera)
    {
        // An id that this test connects no handler for. The size stays 0 x 0, so callers that
        // divide by it have to check first.
        const VqFramework::CameraState camera = GetCameraState(424242);
        EXPECT_EQ(camera.m_viewportSize.m_width, 0);
        EXPECT_EQ(camera.m_viewportSize.m_height, 0);
        EXPECT_FLOAT_EQ(camera.m_nearClip, 0.01f);
    }
} // namespace
