/*
 * Draws manipulator views with hand-made cameras, states and mouse input, then compares what they
 * sent out with numbers worked out in advance. A draw has two outlets: calls on a debug display,
 * recorded with their values, and bounds, which travel over the manager bus to RecordingManager
 * and come back as an id that the view holds. Views find their manager by id, so a
 * RecordingManager has to exist before the draw whose bounds a test checks, and has to outlive a
 * view whose delete it should log. Expected sizes rest on one rule: a screen-sized view is scaled
 * by its depth from the camera divided by 10, so 10 units give 1 and 20 give 2.
 */
#include <VqToolsFramework/Manipulators/LinearManipulator.h>
#include <VqToolsFramework/Manipulators/ManipulatorShapeViews.h>
#include <VqToolsFramework/Manipulators/SelectionManipulator.h>
#include <VqToolsFramework/Viewport/ViewportSettings.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingDebugDisplay.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Process-wide setting that enlarges the pick area of a quad relative to the drawn square. A test
// that changes it has to put it back, since later tests in the same run read the same variable.
VQ_CVAR_EXTERNED(float, ed_planarManipulatorBoundScaleFactor);

namespace ManipulatorViewTests
{
    using namespace VqToolsFramework;
    using UnitTest::RecordingDebugDisplay;
    using UnitTest::ValuesNear;

    const ManipulatorManagerId TestManagerId(77);
    // Passed with each draw but ignored by RecordingManager, so views can share it without
    // affecting the logs.
    const ManipulatorId TestManipulatorId(5);

    // Plays the manager: hands out bound ids and records what views ask of it.
    class RecordingManager : public ManipulatorManagerRequestBus::Handler
    {
    public:
        // The first id must not be 0, because 0 is how a view says that it holds no bound yet. The
        // manager id is a parameter so that two managers can be connected side by side under
        // different ids.
        explicit RecordingManager(ManipulatorManagerId id = TestManagerId, VQ::u64 firstId = 40)
            : m_nextId(firstId)
        {
            BusConnect(id);
        }
        ~RecordingManager() override { BusDisconnect(); }

        // Views are drawn directly here and nothing is checked about registration, so these two
        // only satisfy the interface.
        void RegisterManipulator(VQStd::shared_ptr<BaseManipulator>) override {}
        void UnregisterManipulator(BaseManipulator*) override {}
        void DeleteManipulatorBound(Picking::RegisteredBoundId boundId) override { m_log.push_back("delete " + std::to_string(boundId.Value())); }
        void SetBoundDirty(Picking::RegisteredBoundId boundId) override { m_log.push_back("dirty " + std::to_string(boundId.Value())); }
        bool IsInteracting() const override { return false; }
        Picking::RegisteredBoundId UpdateBound(ManipulatorId, Picking::RegisteredBoundId boundId, const Picking::BoundRequestShapeBase& bound) override
        {
            // Logs the id as the view passed it, before a new one is handed out. A first
            // registration therefore reads "update 0", and the id it was given shows up only in
            // later entries.
            m_log.push_back("update " + std::to_string(boundId.Value()));
            m_lastBound = &bound;
            if (auto* quad = VQ::RttiCast<const Picking::BoundShapeQuad>(&bound))
            {
                // Copied by value because the shape may be a temporary of the caller, as in
                // ScreenSizedView::Draw, and tests read it after the draw has returned. A shape of
                // none of the three kinds, such as a sphere, leaves the copies as they were.
                m_lastQuad = *quad;
            }
            if (auto* line = VQ::RttiCast<const Picking::BoundShapeLineSegment>(&bound))
            {
                m_lastLine = *line;
            }
            if (auto* box = VQ::RttiCast<const Picking::BoundShapeBox>(&bound))
            {
                m_lastBox = *box;
            }
            // A known id is kept and a zero id gets the next number. With a first id of 40, two
            // views that register in turn receive 40 and 41, and their later updates do not use up
            // numbers.
            return boundId.Value() != 0 ? boundId : Picking::RegisteredBoundId(m_nextId++);
        }

        // Calls in order of arrival, each as a verb and a bound id. Tests compare the whole list,
        // so an extra call fails them just as a lacking one does.
        std::vector<std::string> m_log;
        const Picking::BoundRequestShapeBase* m_lastBound = nullptr;
        Picking::BoundShapeQuad m_lastQuad;
        Picking::BoundShapeLineSegment m_lastLine;
        Picking::BoundShapeBox m_lastBox;
        // Public so that a test can move the numbering on and make the ids of two managers differ.
        VQ::u64 m_nextId;
    };

    //! A camera at the given depth in front of the origin, looking along +y.
    VqFramework::CameraState CameraAt(float y, float nearClip = 0.1f)
    {
        // The forward direction is left at the default of CameraState, so a test that needs
        // another one sets m_forward itself.
        VqFramework::CameraState camera;
        camera.m_position = VQ::Vector3(0.0f, y, 0.0f);
        camera.m_nearClip = nearClip;
        return camera;
    }

    ViewportInteraction::MouseInteraction Mouse(VQ::u32 buttons = 0)
    {
        ViewportInteraction::MouseInteraction interaction;
        // The argument is the raw button mask: 0 means no button is held.
        interaction.m_mouseButtons.m_mouseButtons = buttons;
        return interaction;
    }

    ManipulatorState StateAt(const VQ::Transform& worldFromLocal, bool mouseOver = false)
    {
        // Local position and non-uniform scale keep their defaults; tests that depend on them set
        // them on the returned state.
        ManipulatorState state;
        state.m_worldFromLocal = worldFromLocal;
        state.m_mouseOver = mouseOver;
        return state;
    }

    // The smallest possible view: it draws nothing and only offers a bound, so the logs show the
    // base class's handling of bounds and nothing else. Despite its name it can also be of fixed
    // size, depending on the constructor argument.
    class ScreenSizedView : public ManipulatorView
    {
    public:
        explicit ScreenSizedView(bool screenSized) : ManipulatorView(screenSized) {}
        void Draw(ManipulatorManagerId managerId, const ManipulatorManagerState&, ManipulatorId manipulatorId, const ManipulatorState&,
            VqFramework::DebugDisplayRequests&, const VqFramework::CameraState&, const ViewportInteraction::MouseInteraction&) override
        {
            // Hands the shape to the base class, which decides whether the manager hears of it in
            // this draw.
            RefreshBoundInternal(managerId, manipulatorId, Picking::BoundShapeSphere());
        }
    };

    TEST(ManipulatorView, TheScreenSizeFactorIsTheDepthInFrontOrBehindTheCameraAtLeastTheNearClip)
    {
        struct Case
        {
            float cameraY;
            float nearClip;
            float expected;
        };
        // Depth 20 gives 20 / 10 = 2, and the camera at y = 20 has the origin behind it at the
        // same distance, so the sign is dropped. At y = -0.05 the depth 0.05 is below the near
        // clip and is raised to 0.1, giving 0.1 / 10 = 0.01 rather than a size that shrinks to
        // nothing.
        const Case kCases[] = { { -20.0f, 0.1f, 2.0f }, { 20.0f, 0.1f, 2.0f }, { -0.05f, 0.1f, 0.01f } };
        const ScreenSizedView screenSized(true);
        const ScreenSizedView fixedSize(false);
        for (const Case& c : kCases)
        {
            EXPECT_FLOAT_EQ(screenSized.ManipulatorViewScaleMultiplier(VQ::Vector3::CreateZero(), CameraAt(c.cameraY, c.nearClip)), c.expected);
            EXPECT_FLOAT_EQ(fixedSize.ManipulatorViewScaleMultiplier(VQ::Vector3::CreateZero(), CameraAt(c.cameraY, c.nearClip)), 1.0f);
        }
    }

    TEST(ManipulatorView, AScreenSizedViewSendsItsBoundEveryDrawAndAFixedOneOnlyWhenDirty)
    {
        RecordingManager manager;
        ScreenSizedView screenSized(true);
        ScreenSizedView fixedSize(false);
        RecordingDebugDisplay display;
        // Two frames are needed: in the first both views register whatever their kind, and only
        // the second tells them apart.
        for (int frame = 0; frame < 2; ++frame)
        {
            screenSized.Draw(TestManagerId, {}, TestManipulatorId, {}, display, CameraAt(-10.0f), Mouse());
            fixedSize.Draw(TestManagerId, {}, TestManipulatorId, {}, display, CameraAt(-10.0f), Mouse());
        }
        // Frame one registers the screen-sized view as 40 and the fixed one as 41. In frame two
        // only the screen-sized view sends again, because its world size depends on the camera,
        // while the fixed bound is still clean.
        EXPECT_EQ(manager.m_log, (std::vector<std::string>{ "update 0", "update 0", "update 40" }));
        EXPECT_EQ(screenSized.GetBoundId(), Picking::RegisteredBoundId(40));
        EXPECT_EQ(fixedSize.GetBoundId(), Picking::RegisteredBoundId(41));

        manager.m_log.clear();
        // Marking dirty makes the next draw of a fixed view send its bound again, under the same
        // id 41. The invalidate then gives the bound up and resets the held id to 0, which is why
        // the last call logs "dirty 0".
        fixedSize.SetBoundDirty(TestManagerId);
        fixedSize.Draw(TestManagerId, {}, TestManipulatorId, {}, display, CameraAt(-10.0f), Mouse());
        fixedSize.Invalidate(TestManagerId);
        fixedSize.Invalidate(TestManagerId);
        fixedSize.SetBoundDirty(TestManagerId);
        EXPECT_EQ(manager.m_log, (std::vector<std::string>{ "dirty 41", "update 41", "delete 41", "dirty 0" }))
            << "a second invalidate has no bound to delete; marking dirty without a bound still asks";
    }

    TEST(ManipulatorView, ADestroyedViewDeletesItsBoundFromTheManagerItLastUsed)
    {
        // Declared outside the inner block so that it is still connected when the view is
        // destroyed and its delete arrives.
        RecordingManager manager;
        {
            ScreenSizedView view(true);
            RecordingDebugDisplay display;
            view.Draw(TestManagerId, {}, TestManipulatorId, {}, display, CameraAt(-10.0f), Mouse());
        }
        EXPECT_EQ(manager.m_log, (std::vector<std::string>{ "update 0", "delete 40" }));
    }

    // Bound ids are a manager's own: the id a view holds means nothing to another manager, where it may be the bound
    // of some other manipulator. A view that moves to another manager leaves its old bound behind in no manager,
    // and it marks, updates or deletes in a manager only a bound that manager gave it.
    TEST(ManipulatorView, ABoundIsOnlyEverAskedOfTheManagerThatGaveIt)
    {
        const ManipulatorManagerId otherManagerId(78);
        RecordingManager first;
        RecordingManager second(otherManagerId, 40); // hands out the same numbers: 40 there is another bound
        RecordingDebugDisplay display;
        {
            ScreenSizedView view(true);
            view.Draw(TestManagerId, {}, TestManipulatorId, {}, display, CameraAt(-10.0f), Mouse());
            ASSERT_EQ(view.GetBoundId(), Picking::RegisteredBoundId(40));
            // The view already holds 40 from the first manager. Starting the second at 41 makes
            // the id it gets there different, so the check below can tell a new bound from the old
            // one carried over.
            second.m_nextId = 41;

            // Both calls name the second manager, but the view's bound came from the first, so the
            // dirty and the delete have to arrive there.
            view.SetBoundDirty(otherManagerId);
            view.Invalidate(otherManagerId);
            // The message is evaluated only when the check fails, so front() is not reached on an
            // empty log.
            EXPECT_TRUE(second.m_log.empty()) << "bound 40 of the second manager is not this view's: " << second.m_log.front();

            // The invalidate has cleared the held id, so this draw registers afresh with "update
            // 0" instead of updating bound 40 of a manager that never gave it to this view.
            view.Draw(otherManagerId, {}, TestManipulatorId, {}, display, CameraAt(-10.0f), Mouse());
            EXPECT_EQ(view.GetBoundId(), Picking::RegisteredBoundId(41));
        }
        EXPECT_EQ(first.m_log, (std::vector<std::string>{ "update 0", "dirty 40", "delete 40" }));
        EXPECT_EQ(second.m_log, (std::vector<std::string>{ "update 0", "delete 41" }));

        // Drawn for another manager straight away, without an invalidate first.
        first.m_log.clear();
        // The counters are not reset with the logs: the first manager goes on at 41 and the second
        // at 42, which are the ids expected below.
        second.m_log.clear();
        {
            ScreenSizedView view(true);
            view.Draw(TestManagerId, {}, TestManipulatorId, {}, display, CameraAt(-10.0f), Mouse());
            view.Draw(otherManagerId, {}, TestManipulatorId, {}, display, CameraAt(-10.0f), Mouse());
        }
        // The move itself releases the old bound: the second draw deletes 41 from the first
        // manager and registers from 0 with the second, and the destructor then deletes only 42.
        EXPECT_EQ(first.m_log, (std::vector<std::string>{ "update 0", "delete 41" }));
        EXPECT_EQ(second.m_log, (std::vector<std::string>{ "update 0", "delete 42" }));
    }

    TEST(ManipulatorView, AxesPointingAwayFromTheCameraAreFlippedUnlessTheEditorTurnedThatOff)
    {
        const ManipulatorState state = StateAt(VQ::Transform::CreateIdentity());
        const VqFramework::CameraState camera = CameraAt(-10.0f);
        bool flipped = false;
        // The camera looks along +y, so the +y axis points away from it and is turned round to
        // face it.
        EXPECT_TRUE(CameraCorrectAxis(VQ::Vector3(0.0f, 1.0f, 0.0f), state, camera, &flipped).IsClose(VQ::Vector3(0.0f, -1.0f, 0.0f)));
        EXPECT_TRUE(flipped);
        // This axis already faces the camera. The flag still holds true from the call before, so
        // the check also shows that it is written when nothing is flipped.
        EXPECT_TRUE(CameraCorrectAxis(VQ::Vector3(0.0f, -1.0f, 0.0f), state, camera, &flipped).IsClose(VQ::Vector3(0.0f, -1.0f, 0.0f)));
        EXPECT_FALSE(flipped);
        // An axis at right angles to the view direction counts as not pointing away and is kept.
        // The flag argument may be left out.
        EXPECT_TRUE(CameraCorrectAxis(VQ::Vector3(1.0f, 0.0f, 0.0f), state, camera).IsClose(VQ::Vector3(1.0f, 0.0f, 0.0f))) << "sideways";
        EXPECT_TRUE(CameraCorrectAxis(VQ::Vector3::CreateZero(), state, camera).IsClose(VQ::Vector3::CreateZero()));
    }

    TEST(ManipulatorShapeViews, AQuadIsDrawnHalfTransparentAndPickedOverALargerSquareAroundIt)
    {
        RecordingManager manager;
        auto quad = CreateManipulatorViewQuad(VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 1.0f), VQ::Color(0.0f, 1.0f, 0.0f, 1.0f),
            VQ::Color(0.0f, 0.0f, 1.0f, 1.0f), VQ::Vector3(0.5f, 0.0f, 0.5f), 0.06f);
        RecordingDebugDisplay display;
        // The camera 20 away: view scale 2.
        quad->Draw(TestManagerId, {}, TestManipulatorId, StateAt(VQ::Transform::CreateIdentity(), true), display, CameraAt(-20.0f), Mouse());
        // Culling is off just for the quad, so that it can be seen from both sides, and is
        // switched on again for whatever is drawn next.
        EXPECT_EQ(display.Names(), "SetColor CullOff DrawQuad CullOn");
        EXPECT_TRUE(ValuesNear(display.Calls()[0].m_values, { 1, 1, 0, 0.5f })) << "hovered: yellow at half alpha";
        // The offset 0.5 and the edge 0.06 both grow with the view scale 2, so the square runs
        // from 1 to 1 + 0.12 = 1.12 along x and z. The four corners are listed in order around it.
        const auto& drawn = display.Calls()[2].m_values;
        EXPECT_TRUE(ValuesNear(drawn, { 1, 0, 1, 1.12f, 0, 1, 1.12f, 0, 1.12f, 1, 0, 1.12f }));

        // Edge 0.06 * 1.75 * 2 = 0.21, about the same centre (1.06, 0, 1.06).
        const Picking::BoundShapeQuad& bound = manager.m_lastQuad;
        // Half of the edge is 0.105, so the corners lie at 1.06 - 0.105 = 0.955 and 1.06 + 0.105 =
        // 1.165.
        EXPECT_TRUE(bound.m_corner0.IsClose(VQ::Vector3(0.955f, 0.0f, 0.955f), 1e-4f));
        EXPECT_TRUE(bound.m_corner2.IsClose(VQ::Vector3(1.165f, 0.0f, 1.165f), 1e-4f));

        // With a factor of 1 the pick square is the drawn one, from 1 to 1.12.
        ed_planarManipulatorBoundScaleFactor = 1.0f;
        display.Clear();
        quad->Draw(TestManagerId, {}, TestManipulatorId, StateAt(VQ::Transform::CreateIdentity()), display, CameraAt(-20.0f), Mouse());
        // Put back right after the draw and before the checks, to the 1.75 that the numbers above
        // count on.
        ed_planarManipulatorBoundScaleFactor = 1.75f;
        // Without hover the quad takes the first of its two axis colours, again at half alpha.
        EXPECT_TRUE(ValuesNear(display.Calls()[0].m_values, { 0, 1, 0, 0.5f }));
        EXPECT_TRUE(manager.m_lastQuad.m_corner0.IsClose(VQ::Vector3(1.0f, 0.0f, 1.0f), 1e-4f));
        EXPECT_TRUE(manager.m_lastQuad.m_corner2.IsClose(VQ::Vector3(1.12f, 0.0f, 1.12f), 1e-4f));
    }

    TEST(ManipulatorShapeViews, AQuadSeenFromBehindOneAxisFlipsThatEdgeAndThatPartOfItsOffset)
    {
        auto quad = CreateManipulatorViewQuad(VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Color(1.0f),
            VQ::Color(1.0f), VQ::Vector3(0.5f, 0.5f, 0.0f), 0.1f);
        VqFramework::CameraState camera;
        // The camera looks along +x, so the first axis points away and is flipped together with
        // its share of the offset, 0.5 to -0.5. Flipping the edge alone would leave the square on
        // the far side of the handle. The second axis is sideways to the camera and stays.
        camera.m_position = VQ::Vector3(-10.0f, 0.0f, 5.0f);
        camera.m_forward = VQ::Vector3(1.0f, 0.0f, 0.0f);
        RecordingDebugDisplay display;
        quad->Draw(TestManagerId, {}, TestManipulatorId, StateAt(VQ::Transform::CreateIdentity()), display, camera, Mouse());
        EXPECT_TRUE(quad->m_cameraCorrectedAxis1.IsClose(VQ::Vector3(-1.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(quad->m_cameraCorrectedOffsetAxis1.IsClose(VQ::Vector3(-0.5f, 0.0f, 0.0f)));
        EXPECT_TRUE(quad->m_cameraCorrectedAxis2.IsClose(VQ::Vector3(0.0f, 1.0f, 0.0f)));
        EXPECT_TRUE(quad->m_cameraCorrectedOffsetAxis2.IsClose(VQ::Vector3(0.0f, 0.5f, 0.0f)));
    }

    TEST(ManipulatorShapeViews, CorrectedAxesHoldStillWhileADragIsInProgress)
    {
        auto manipulator = LinearManipulator::MakeShared(VQ::Transform::CreateIdentity());
        manipulator->SetAxis(VQ::Vector3(0.0f, 1.0f, 0.0f));
        auto cone = CreateManipulatorViewCone(*manipulator, VQ::Color(1.0f), VQ::Vector3::CreateZero(), 0.5f, 0.1f);
        ManipulatorManagerState dragging;
        // While this flag is set, a draw uses the corrected axis that the view already has and
        // does not work out a new one.
        dragging.m_interacting = true;
        RecordingDebugDisplay display;

        cone->Draw(TestManagerId, dragging, TestManipulatorId, StateAt(VQ::Transform::CreateIdentity()), display, CameraAt(-10.0f), Mouse(1));
        // No draw without the flag has come before, so the corrected axis still has its starting
        // value of zero.
        EXPECT_TRUE(cone->m_cameraCorrectedAxis.IsClose(VQ::Vector3::CreateZero())) << "frozen from the first draw";

        cone->Draw(TestManagerId, {}, TestManipulatorId, StateAt(VQ::Transform::CreateIdentity()), display, CameraAt(-10.0f), Mouse(1));
        EXPECT_TRUE(cone->m_cameraCorrectedAxis.IsClose(VQ::Vector3(0.0f, -1.0f, 0.0f)));
        EXPECT_TRUE(cone->m_axisFlipped);
        // The camera moves behind the handle mid-drag: the cone keeps its direction and its wire look.
        display.Clear();
        cone->Draw(TestManagerId, dragging, TestManipulatorId, StateAt(VQ::Transform::CreateIdentity()), display, CameraAt(10.0f), Mouse(1));
        EXPECT_EQ(display.Names(), "SetColor DrawWireCone");
        display.Clear();
        // Without the flag the axis is worked out again for the camera now at y = 10, and the cone
        // turns solid.
        cone->Draw(TestManagerId, {}, TestManipulatorId, StateAt(VQ::Transform::CreateIdentity()), display, CameraAt(10.0f), Mouse());
        EXPECT_EQ(display.Names(), "SetColor DrawSolidCone");
    }

    TEST(ManipulatorShapeViews, ALineIsWideWhenHoveredAndItsBoundStopsOneWidthShort)
    {
        RecordingManager manager;
        auto manipulator = LinearManipulator::MakeShared(VQ::Transform::CreateIdentity());
        auto line = CreateManipulatorViewLine(*manipulator, VQ::Color(1.0f, 0.0f, 0.0f, 1.0f), 2.0f, 0.1f);
        // Set after the view was made, on purpose: the line keeps the x axis that the manipulator
        // had at creation.
        manipulator->SetAxis(VQ::Vector3(0.0f, 0.0f, 1.0f));
        RecordingDebugDisplay display;
        line->Draw(TestManagerId, {}, TestManipulatorId, StateAt(VQ::Transform::CreateIdentity(), true), display, CameraAt(-20.0f), Mouse());
        EXPECT_EQ(display.Names(), "SetColor SetLineWidth DrawLine");
        // The pen is 4 wide when hovered and 0 otherwise, as the second draw shows. It is separate
        // from the width of the pick bound.
        EXPECT_FLOAT_EQ(display.Calls()[1].m_values[0], 4.0f);
        EXPECT_TRUE(ValuesNear(display.Calls()[2].m_values, { 0, 0, 0, 4, 0, 0 })) << "the view kept the axis it was made with";
        // At view scale 2 the line is 2 * 2 = 4 long and its bound 0.1 * 2 = 0.2 wide, so the
        // bound ends at 4 - 0.2 = 3.8.
        EXPECT_TRUE(manager.m_lastLine.m_end.IsClose(VQ::Vector3(3.8f, 0.0f, 0.0f)));
        EXPECT_FLOAT_EQ(manager.m_lastLine.m_width, 0.2f);

        display.Clear();
        line->Draw(TestManagerId, {}, TestManipulatorId, StateAt(VQ::Transform::CreateIdentity()), display, CameraAt(-20.0f), Mouse());
        EXPECT_FLOAT_EQ(display.Calls()[1].m_values[0], 0.0f);
    }

    TEST(ManipulatorShapeViews, ALinesStartFollowsTheUniformScaleAndItsEndKeepsItsScreenLength)
    {
        auto manipulator = LinearManipulator::MakeShared(VQ::Transform::CreateIdentity());
        auto line = CreateManipulatorViewLine(*manipulator, VQ::Color(1.0f), 1.0f, 0.1f);
        // The uniform scale 2 carries the local height 1 to world height 2. The camera is placed
        // level with that point and 10 units away, so the view scale stays 1 and does not mix with
        // the transform's scale.
        ManipulatorState state = StateAt(VQ::Transform(VQ::Vector3::CreateZero(), VQ::Quaternion::CreateIdentity(), 2.0f));
        state.m_localPosition = VQ::Vector3(0.0f, 0.0f, 1.0f);
        VqFramework::CameraState camera = CameraAt(-10.0f);
        camera.m_position = VQ::Vector3(0.0f, -10.0f, 2.0f);
        RecordingDebugDisplay display;
        line->Draw(TestManagerId, {}, TestManipulatorId, state, display, camera, Mouse());
        EXPECT_TRUE(ValuesNear(display.Named("DrawLine")[0].m_values, { 0, 0, 2, 1, 0, 1 }));
    }

    TEST(ManipulatorShapeViews, ABoxTakesOnlyTheRotationOfItsTransform)
    {
        RecordingManager manager;
        // Translation 5 and scale 3 are there to be ignored. Only the quarter turn about z may
        // show in the result.
        auto box = CreateManipulatorViewBox(VQ::Transform(VQ::Vector3(5.0f, 5.0f, 5.0f), VQ::Quaternion::CreateRotationZ(1.5707963f), 3.0f),
            VQ::Color(1.0f), VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.1f, 0.2f, 0.3f));
        RecordingDebugDisplay display;
        box->Draw(TestManagerId, {}, TestManipulatorId, StateAt(VQ::Transform::CreateIdentity()), display, CameraAt(-10.0f), Mouse());
        // The values are the centre, three axes and the half extents. The turn sends x to (0, 1,
        // 0) and y to (-1, 0, 0), while the centre stays at the given offset (1, 0, 0), without
        // the 5s, and the extents stay unscaled.
        EXPECT_TRUE(ValuesNear(display.Named("DrawSolidOBB")[0].m_values, { 1, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 1, 0.1f, 0.2f, 0.3f }));
        EXPECT_TRUE(manager.m_lastBox.m_orientation.IsClose(VQ::Quaternion::CreateRotationZ(1.5707963f)));
    }

    TEST(ManipulatorShapeViews, ASphereAsksItsColourFunctionAndBracketsItsBallWithDepthTestsOnlyWhenAsked)
    {
        std::vector<bool> asked;
        const auto decide = [&asked](const ViewportInteraction::MouseInteraction&, bool mouseOver, const VQ::Color& color) {
            asked.push_back(mouseOver);
            return mouseOver ? VQ::Color(0.0f, 0.0f, 1.0f, 1.0f) : color;
        };
        ManipulatorState state = StateAt(VQ::Transform::CreateIdentity(), true);
        // The non-uniform scale moves the handle but does not stretch the ball: local x = 1
        // becomes 2, and the radius stays 0.1.
        state.m_nonUniformScale = VQ::Vector3(2.0f, 1.0f, 1.0f);
        state.m_localPosition = VQ::Vector3(1.0f, 0.0f, 0.0f);
        for (bool depthTest : { false, true })
        {
            auto sphere = CreateManipulatorViewSphere(VQ::Color(1.0f), 0.1f, decide, depthTest);
            RecordingDebugDisplay display;
            sphere->Draw(TestManagerId, {}, TestManipulatorId, state, display, CameraAt(-10.0f), Mouse());
            EXPECT_EQ(display.Names(), depthTest ? "DepthTestOn SetColor DrawBall DepthTestOff" : "SetColor DrawBall");
            EXPECT_TRUE(ValuesNear(display.Named("SetColor")[0].m_values, { 0, 0, 1, 1 }));
            EXPECT_TRUE(ValuesNear(display.Named("DrawBall")[0].m_values, { 2, 0, 0, 0.1f, 0 }));
        }
        // One question for each draw, both with the hover flag of the state.
        EXPECT_EQ(asked, (std::vector<bool>{ true, true }));
    }

    //! The colour function is a public member: a function that installs its successor while it runs must
    //! finish on its own captures, and the next draw asks the successor.
    TEST(ManipulatorShapeViews, ASphereColourFunctionMayReplaceItselfWhileItRuns)
    {
        auto sphere = CreateManipulatorViewSphere(VQ::Color(1.0f), 0.1f, {}, false);
        ManipulatorViewSphere* view = sphere.get();
        // A vector keeps its elements on the heap and the lambda captures it by value, so its
        // numbers live exactly as long as the function object that is running.
        const std::vector<float> first{ 0.25f, 0.5f, 0.75f, 1.0f };
        view->m_decideColorFn = [view, first](const ViewportInteraction::MouseInteraction&, bool, const VQ::Color&)
        {
            view->m_decideColorFn = [](const ViewportInteraction::MouseInteraction&, bool, const VQ::Color&)
            { return VQ::Color(0.0f, 1.0f, 0.0f, 1.0f); };
            // Read after the member has been overwritten. This holds only if the draw runs a
            // function object of its own and not the member in place, whose captures the
            // assignment has just destroyed.
            return VQ::Color(first[0], first[1], first[2], first[3]);
        };
        for (const std::vector<float>& expected : { first, std::vector<float>{ 0, 1, 0, 1 } })
        {
            RecordingDebugDisplay display;
            sphere->Draw(TestManagerId, {}, TestManipulatorId, StateAt(VQ::Transform::CreateIdentity()), display, CameraAt(-10.0f), Mouse());
            ASSERT_EQ(display.Named("SetColor").size(), 1u);
            EXPECT_TRUE(ValuesNear(display.Named("SetColor")[0].m_values, expected));
        }
    }

    //! The colour function belongs to the view's owner, which may destroy the view from inside it: by letting it
    //! go, or by giving its manipulator other views. The draw then ends on what it has already read: the ball in
    //! the colour decided, no depth test switched off that was never switched on, and no bound left registered
    //! for a view that is gone.
    TEST(ManipulatorShapeViews, ASphereColourFunctionMayDestroyTheViewWhileItRuns)
    {
        // Declared ahead of both blocks, so it is in force whenever a view is freed in either of
        // them.
        VqTest::ScopedFreedMemoryPoison poison;
        const ManipulatorState state = StateAt(VQ::Transform::CreateIdentity());
        const VQ::Color green(0.0f, 1.0f, 0.0f, 1.0f);
        {
            SCOPED_TRACE("its holder lets it go");
            RecordingManager manager;
            auto holder = CreateManipulatorViewSphere(VQ::Color(1.0f), 0.1f, {}, false);
            ManipulatorViewSphere* view = holder.get();
            int calls = 0;
            view->m_decideColorFn = [&](const ViewportInteraction::MouseInteraction&, bool, const VQ::Color& color)
            {
                // The first draw must pass normally so that bound 40 is registered; the second
                // then has something to give back.
                if (++calls == 2)
                {
                    // Ends the view and its m_decideColorFn with it, while the lambda still has to
                    // reach green through its captures. The draw therefore has to hold the running
                    // function apart from the view.
                    holder.reset();
                    return green;
                }
                return color;
            };
            RecordingDebugDisplay first;
            view->Draw(TestManagerId, {}, TestManipulatorId, state, first, CameraAt(-10.0f), Mouse());
            RecordingDebugDisplay display;
            // The view is gone once this call returns, so the raw pointer must not be used below.
            view->Draw(TestManagerId, {}, TestManipulatorId, state, display, CameraAt(-10.0f), Mouse());
            ASSERT_EQ(holder, nullptr);
            EXPECT_EQ(display.Names(), "SetColor DrawBall");
            ASSERT_EQ(display.Named("SetColor").size(), 1u);
            EXPECT_TRUE(ValuesNear(display.Named("SetColor")[0].m_values, { 0, 1, 0, 1 }));
            // The second draw adds no "update 40" after the delete. A bound sent at that point
            // would stay in the manager with no view left to delete it.
            EXPECT_EQ(manager.m_log, (std::vector<std::string>{ "update 0", "delete 40" }));
        }
        {
            // The manipulator's frame draws the views it began with; the last of them gives its bound back.
            SCOPED_TRACE("its manipulator takes other views");
            RecordingManager manager;
            auto manipulator = SelectionManipulator::MakeShared(VQ::Transform::CreateIdentity(), VQ::Vector3(1.0f));
            int calls = 0;
            const auto replaceOnSecondCall = [&](const ViewportInteraction::MouseInteraction&, bool, const VQ::Color& color)
            {
                if (++calls == 2)
                {
                    // Takes both current views away from the manipulator while the first of them
                    // is in the middle of its draw.
                    manipulator->SetViews(ManipulatorViews{ CreateManipulatorViewSphere(green, 0.1f, {}, false) });
                    return green;
                }
                return color;
            };
            // Only the first view asks the function, so the call count equals the frame number and
            // the swap falls in frame two. The second view shows that the rest of the old list is
            // still drawn after it.
            manipulator->SetViews(ManipulatorViews{ CreateManipulatorViewSphere(VQ::Color(1.0f), 0.1f, replaceOnSecondCall, true),
                                                    CreateManipulatorViewSphere(VQ::Color(1.0f), 0.2f, {}, false) });
            RecordingDebugDisplay first;
            DrawManipulatorViews(manipulator->GetViews(), TestManagerId, {}, TestManipulatorId, state, first, CameraAt(-10.0f), Mouse());
            RecordingDebugDisplay display;
            DrawManipulatorViews(manipulator->GetViews(), TestManagerId, {}, TestManipulatorId, state, display, CameraAt(-10.0f), Mouse());
            EXPECT_EQ(display.Names(), "DepthTestOn SetColor DrawBall DepthTestOff SetColor DrawBall");
            // Both old views finish the frame with their updates of 40 and 41, and only then come
            // the deletes. The list being drawn has to keep its views alive until its end.
            EXPECT_EQ(manager.m_log,
                (std::vector<std::string>{ "update 0", "update 0", "update 40", "update 41", "delete 40", "delete 41" }));
            RecordingDebugDisplay next;
            DrawManipulatorViews(manipulator->GetViews(), TestManagerId, {}, TestManipulatorId, state, next, CameraAt(-10.0f), Mouse());
            ASSERT_EQ(next.Named("SetColor").size(), 1u);
            EXPECT_TRUE(ValuesNear(next.Named("SetColor")[0].m_values, { 0, 1, 0, 1 })) << "the next frame draws the new views";
        }
    }

    TEST(ManipulatorShapeViews, ASphereWithoutAColourFunctionIsDrawnInTheViewColour)
    {
        for (bool hovered : { false, true })
        {
            // An empty function must not be called. The choice then falls to the view's own two
            // colours, by hover.
            auto sphere = CreateManipulatorViewSphere(VQ::Color(1.0f, 0.0f, 0.0f, 1.0f), 0.1f, {}, false);
            sphere->m_mouseOverColor = VQ::Color(0.0f, 1.0f, 0.0f, 1.0f);
            RecordingDebugDisplay display;
            sphere->Draw(TestManagerId, {}, TestManipulatorId, StateAt(VQ::Transform::CreateIdentity(), hovered), display, CameraAt(-10.0f), Mouse());
            EXPECT_EQ(display.Names(), "SetColor DrawBall") << hovered;
            ASSERT_FALSE(display.Named("SetColor").empty()) << hovered;
            EXPECT_TRUE(ValuesNear(display.Named("SetColor")[0].m_values, hovered ? std::vector<float>{ 0, 1, 0, 1 } : std::vector<float>{ 1, 0, 0, 1 }))
                << hovered;
        }
    }

    TEST(ManipulatorShapeViews, ABillboardFacesTheCameraAndACylinderRunsFromTheHandle)
    {
        RecordingDebugDisplay display;
        auto billboard = CreateManipulatorViewQuadBillboard(VQ::Color(1.0f), 0.1f);
        billboard->Draw(TestManagerId, {}, TestManipulatorId, StateAt(VQ::Transform::CreateIdentity()), display, CameraAt(-10.0f), Mouse());
        // The size 0.1 is half the edge: the corners lie 0.1 to either side of the handle in x and
        // z, the plane at right angles to the view along y.
        EXPECT_TRUE(ValuesNear(display.Named("DrawQuad")[0].m_values, { -0.1f, 0, -0.1f, 0.1f, 0, -0.1f, 0.1f, 0, 0.1f, -0.1f, 0, 0.1f }));

        auto manipulator = LinearManipulator::MakeShared(VQ::Transform::CreateIdentity());
        // Set before the view is made, because shape views take their axis at creation.
        manipulator->SetAxis(VQ::Vector3(0.0f, 0.0f, 1.0f));
        auto cylinder = CreateManipulatorViewCylinder(*manipulator, VQ::Color(1.0f), 2.0f, 0.1f);
        cylinder->Draw(TestManagerId, {}, TestManipulatorId, StateAt(VQ::Transform::CreateIdentity()), display, CameraAt(-10.0f), Mouse());
        // The cylinder is recorded by its centre, so starting at the handle with length 2 along z
        // puts that centre at half the length, z = 1. The radius 0.1 and the length are unchanged
        // at view scale 1.
        EXPECT_TRUE(ValuesNear(display.Named("DrawSolidCylinder")[0].m_values, { 0, 0, 1, 0, 0, 1, 0.1f, 2, 0 }));
    }
} // namespace ManipulatorViewTests
