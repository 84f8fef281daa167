/*
 * Checks translation gizmos and surface manipulators: their members and views, the offsets a drag
 * reports, registration, and callbacks that are replaced while they run. Only the registration
 * test creates a manager; elsewhere a test that needs mouse input or drawing calls the member's
 * handler itself, in the order press, move, release. Drawing goes into a recording display whose
 * calls are compared as lists of numbers. For surface drags the mouse is steered through the test
 * viewport's ray, while arrows and squares read the ray inside the interaction.
 */
#include <VqToolsFramework/Manipulators/ManipulatorManager.h>
#include <VqToolsFramework/Manipulators/ManipulatorShapeViews.h>
#include <VqToolsFramework/Manipulators/SurfaceManipulator.h>
#include <VqToolsFramework/Manipulators/TranslationManipulators.h>
#include <VqToolsFramework/Viewport/ViewportSettings.h>

#include "Manipulators/ManipulatorTestViewport.h"

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingDebugDisplay.h>

#include <VqFramework/Viewport/ViewportColors.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using UnitTest::ManipulatorTestViewport;
    using UnitTest::RecordingDebugDisplay;
    using UnitTest::ValuesNear;

    // Turns the ProcessManipulators walk into lists that a test can compare or index. The
    // inherited constructors leave the gizmo itself unchanged, so what is visited here is what a
    // plain TranslationManipulators visits.
    class VisitCounter : public TranslationManipulators
    {
    public:
        using TranslationManipulators::TranslationManipulators;
        std::vector<const char*> Visit()
        {
            std::vector<const char*> visited;
            ProcessManipulators([&visited](BaseManipulator* manipulator) { visited.push_back(manipulator->RTTI_GetTypeName()); });
            return visited;
        }
        // The pointers come in visiting order and carry no ownership; a caller that wants a member
        // to outlive the gizmo must take shared_from_this, as the registration test does.
        std::vector<BaseManipulator*> Members()
        {
            std::vector<BaseManipulator*> members;
            ProcessManipulators([&members](BaseManipulator* manipulator) { members.push_back(manipulator); });
            return members;
        }
    };

    TEST(SurfaceManipulator, ASpaceScaledToNothingGivesNoMovementAndNeverNaN)
    {
        // Every surface point maps to the same local point of a space of scale 0: no drag can move along it.
        const VQ::Transform flat(VQ::Vector3(1.0f, 2.0f, 3.0f), VQ::Quaternion::CreateRotationZ(0.5f), 0.0f);
        // The press point (7, 8, 9) differs from the manipulator's local position (4, 5, 6), so
        // the start has to be worked out through the scale of 0. Only finiteness is required of
        // it, since no local point is more right than another.
        const auto start =
            SurfaceManipulator::CalculateManipulationDataStart(flat, VQ::Vector3(7.0f, 8.0f, 9.0f), VQ::Vector3(4.0f, 5.0f, 6.0f), false, 0.0f, 0);
        EXPECT_TRUE(start.m_localHitPosition.IsFinite());
        // The first point is the one that was pressed, the second lies far away. Both have to give
        // an offset of zero, because in a space of scale 0 even a long drag covers no local
        // distance.
        for (const VQ::Vector3& surface : { VQ::Vector3(7.0f, 8.0f, 9.0f), VQ::Vector3(-20.0f, 0.0f, 5.0f) })
        {
            const auto action = SurfaceManipulator::CalculateManipulationDataAction(start, flat, surface, false, 0.0f, {}, 0);
            EXPECT_TRUE(action.m_current.m_localOffset.IsClose(VQ::Vector3::CreateZero())) << "no movement, not NaN";
        }
    }

    TEST(TranslationManipulators, TheTwoAndThreeDimensionalFormsHaveTheirMembersInOrder)
    {
        VisitCounter three(TranslationManipulators::Dimensions::Three, VQ::Transform::CreateIdentity(), VQ::Vector3(1.0f, 2.0f, 3.0f));
        // Three arrows, three squares and the ball make 7 members. Other tests pick members by
        // their place in this order, such as 3 for the first square.
        const std::vector<std::string> expected3 = { "LinearManipulator", "LinearManipulator", "LinearManipulator", "PlanarManipulator",
            "PlanarManipulator", "PlanarManipulator", "SurfaceManipulator" };
        const auto visited3 = three.Visit();
        // The names are turned into std::string first: comparing the const char pointers would
        // compare addresses, not text.
        EXPECT_EQ(std::vector<std::string>(visited3.begin(), visited3.end()), expected3);
        // The scale given to the constructor has to reach the ball as well, not just the arrows
        // and squares.
        EXPECT_TRUE(three.GetSurfaceManipulator()->GetNonUniformScale().IsClose(VQ::Vector3(1.0f, 2.0f, 3.0f)));

        VisitCounter two(TranslationManipulators::Dimensions::Two, VQ::Transform::CreateIdentity(), VQ::Vector3::CreateOne());
        // The flat form has 3 members and no ball, so GetSurfaceManipulator gives null and callers
        // have to check it.
        EXPECT_EQ(two.Visit().size(), 3u);
        EXPECT_EQ(two.GetSurfaceManipulator(), nullptr);
        // The axes are turned round by one place, so that the defaults cannot pass by luck: the
        // single square spans the first two axes given, here y and z.
        two.SetAxes(VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 1.0f), VQ::Vector3(1.0f, 0.0f, 0.0f));
        EXPECT_TRUE(two.PlanarManipulators()[0]->GetAxis1().IsClose(VQ::Vector3(0.0f, 1.0f, 0.0f)));
        EXPECT_TRUE(two.PlanarManipulators()[0]->GetAxis2().IsClose(VQ::Vector3(0.0f, 0.0f, 1.0f)));
        // These two calls have no expectation of their own. They have to do nothing when there is
        // no ball, instead of using the null pointer.
        two.InstallSurfaceManipulatorMouseDownCallback([](const SurfaceManipulator::Action&) {});
        two.ConfigureSurfaceView(1.0f, VQ::Color(1.0f));
    }

    TEST(TranslationManipulators, SquaresSpanNeighbouringAxesInTheColourOfTheAxisOutsideThem)
    {
        ManipulatorTestViewport viewport;
        TranslationManipulators gizmo(TranslationManipulators::Dimensions::Three, VQ::Transform::CreateIdentity(), VQ::Vector3::CreateOne());
        ConfigureTranslationManipulatorAppearance3d(&gizmo);
        // Listed by square, not by axis: square 0 spans x and y and takes the z colour, square 1
        // spans y and z and takes x, square 2 spans z and x and takes y.
        const VQ::Color colors[] = { VqFramework::ViewportColors::ZAxisColor, VqFramework::ViewportColors::XAxisColor,
            VqFramework::ViewportColors::YAxisColor };
        for (int k = 0; k < 3; ++k)
        {
            PlanarManipulator& square = *gizmo.PlanarManipulators()[k];
            // The second axis of square k is the axis of the next arrow, wrapping at the end: for
            // k = 2, (2 + 1) % 3 = 0, which is x.
            EXPECT_TRUE(square.GetAxis2().IsClose(gizmo.LinearManipulators()[(k + 1) % 3]->GetAxis())) << k;
            RecordingDebugDisplay display;
            // A fresh display for each square means that the first SetColor recorded belongs to
            // this square.
            square.Draw({}, display, viewport.m_camera, {});
            VQ::Color expected = colors[k];
            // The colour parts come from the axis colour, but the opacity expected is 0.5 whatever
            // alpha that colour has.
            EXPECT_TRUE(ValuesNear(display.Named("SetColor")[0].m_values, { expected.GetR(), expected.GetG(), expected.GetB(), 0.5f })) << k;
        }
    }

    TEST(TranslationManipulators, TheSquareSitsAtHalfTheShaftAndTheConeTipAtTheLinesEnd)
    {
        const auto view = CreateManipulatorViewQuadForPlanarTranslationManipulator(
            VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Color(1.0f), VQ::Color(1.0f), 2.0f, 0.4f, 0.4f);
        const auto* quad = VQ::RttiCast<ManipulatorViewQuad>(view.get());
        ASSERT_NE(quad, nullptr);
        // A line of 2.0 less a cone of 0.4 leaves a shaft of 1.6, whose half is 0.8; taking off
        // half of the square's side of 0.4 gives 0.6 along each of the two axes.
        EXPECT_TRUE(quad->m_offset.IsClose(VQ::Vector3(0.6f, 0.6f, 0.0f)));
        EXPECT_FLOAT_EQ(quad->m_size, 0.4f);

        ManipulatorTestViewport viewport;
        TranslationManipulators gizmo(TranslationManipulators::Dimensions::Two, VQ::Transform::CreateIdentity(), VQ::Vector3::CreateOne());
        // Views made before the axes: every head along the default axis x.
        gizmo.ConfigureLinearView(2.0f, 0.4f, 0.1f, VQ::Color(1.0f), VQ::Color(1.0f), VQ::Color(1.0f));
        // Changing the axes does not rebuild views that already exist. The first arrow now has the
        // axis z, yet the drawing below still runs along x; code that wants the heads to follow
        // has to configure the views after SetAxes.
        gizmo.SetAxes(VQ::Vector3(0.0f, 0.0f, 1.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Vector3(1.0f, 0.0f, 0.0f));
        RecordingDebugDisplay display;
        gizmo.LinearManipulators()[0]->Draw({}, display, viewport.m_camera, {});
        // The numbers are base, axis, radius and height. The cone starts at 2.0 - 0.4 = 1.6 and is
        // 0.4 high, so its tip lands at 2.0, where the line recorded below ends.
        EXPECT_TRUE(ValuesNear(display.Named("DrawSolidCone")[0].m_values, { 1.6f, 0, 0, 1, 0, 0, 0.1f, 0.4f, 0 }));
        EXPECT_TRUE(ValuesNear(display.Named("DrawLine")[0].m_values, { 0, 0, 0, 2, 0, 0 }));
    }

    TEST(TranslationManipulators, TheConeTipMeetsTheLinesEndWhateverTheAxisLength)
    {
        ManipulatorTestViewport viewport;
        // Axes that are not unit length are the point here: a cone placed without regard to the
        // length would part from the line's end for 2.0 and 0.5, while 1.0 would hide the mistake.
        for (const float length : { 1.0f, 2.0f, 0.5f })
        {
            TranslationManipulators gizmo(TranslationManipulators::Dimensions::Two, VQ::Transform::CreateIdentity(), VQ::Vector3::CreateOne());
            // Set before the views are configured, the other way round from the test above, so
            // that the views are built with this axis and its length.
            gizmo.SetAxes(VQ::Vector3(length, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 1.0f));
            gizmo.ConfigureLinearView(2.0f, 0.4f, 0.1f, VQ::Color(1.0f), VQ::Color(1.0f), VQ::Color(1.0f));
            RecordingDebugDisplay display;
            gizmo.LinearManipulators()[0]->Draw({}, display, viewport.m_camera, {});
            const auto cone = display.Named("DrawSolidCone")[0].m_values; // base, axis, radius, height
            const auto line = display.Named("DrawLine")[0].m_values;      // start, end
            // The highest index read from the cone is 7, its height. A shorter record has to stop
            // the test here, before the indexing.
            ASSERT_GE(cone.size(), 8u);
            ASSERT_GE(line.size(), 6u);
            // Only x is followed, as the axis has no other part: base x plus axis x times height.
            // For length 1 that is 1.6 + 1 * 0.4 = 2.0, the x of the line's end.
            const float tip = cone[0] + cone[3] * cone[7];
            EXPECT_NEAR(tip, line[3], 1e-4f) << "axis of length " << length;
        }
    }

    TEST(TranslationManipulators, TheBallMovesWithTheTransformButNeverTurns)
    {
        TranslationManipulators gizmo(TranslationManipulators::Dimensions::Three, VQ::Transform::CreateIdentity(), VQ::Vector3::CreateOne());
        // Position and rotation arrive together in this call; the ball has to take the position,
        // here (1, 2, 3).
        gizmo.SetLocalTransform(VQ::Transform(VQ::Vector3(1.0f, 2.0f, 3.0f), VQ::Quaternion::CreateRotationZ(0.5f), 1.0f));
        EXPECT_TRUE(gizmo.GetSurfaceManipulator()->GetLocalPosition().IsClose(VQ::Vector3(1.0f, 2.0f, 3.0f)));
        // The new orientation replaces the one set above and is not combined with it: the arrow
        // and the square must report a turn of 0.25 about x, with nothing left of the 0.5 about z.
        gizmo.SetLocalOrientation(VQ::Quaternion::CreateRotationX(0.25f));
        EXPECT_TRUE(gizmo.LinearManipulators()[2]->GetLocalOrientation().IsClose(VQ::Quaternion::CreateRotationX(0.25f)));
        EXPECT_TRUE(gizmo.PlanarManipulators()[1]->GetLocalOrientation().IsClose(VQ::Quaternion::CreateRotationX(0.25f)));
    }

    TEST(TranslationManipulators, TheHoveredBallIsDrawnInTheMouseOverColourAtTheSurfaceOpacity)
    {
        ManipulatorTestViewport viewport;
        TranslationManipulators gizmo(TranslationManipulators::Dimensions::Three, VQ::Transform::CreateIdentity(), VQ::Vector3::CreateOne());
        gizmo.ConfigureSurfaceView(0.1f, VQ::Color(0.0f, 1.0f, 0.0f, 1.0f));
        // The cast gives null if the ball's view is of another type, so it is asserted before its
        // members are read.
        auto* sphere = VQ::RttiCast<ManipulatorViewSphere>(gizmo.GetSurfaceManipulator()->GetView());
        ASSERT_NE(sphere, nullptr);
        // The view's colour function is called directly, with the mouse-over flag as its second
        // argument, so no ray or hit test is involved.
        const VQ::Color hovered = sphere->m_decideColorFn({}, true, sphere->m_color);
        // Red and green at 1 are the hover colour. The opacity is compared with what
        // SurfaceManipulatorOpacity returns, so the test holds when that value changes.
        EXPECT_TRUE(ValuesNear({ hovered.GetR(), hovered.GetG(), hovered.GetB(), hovered.GetA() }, { 1, 1, 0, SurfaceManipulatorOpacity() }));
        const VQ::Color idle = sphere->m_decideColorFn({}, false, sphere->m_color);
        // Without the mouse over it the ball keeps the configured colour, alpha of 1 included.
        EXPECT_TRUE(ValuesNear({ idle.GetR(), idle.GetG(), idle.GetB(), idle.GetA() }, { 0, 1, 0, 1 }));
    }

    TEST(SurfaceManipulator, WithNothingUnderTheMouseThePointLiesAtThePlacementDistance)
    {
        ManipulatorTestViewport viewport;
        // A space scaled by 2 halves the offset: the point 10 along the ray is (0, 0, 0) in the world.
        auto surface = SurfaceManipulator::MakeShared(
            VQ::Transform(VQ::Vector3(0.0f, 0.0f, 4.0f), VQ::Quaternion::CreateIdentity(), 2.0f));
        // The offsets below are measured from this local position. The test never moves the
        // manipulator, so the second drag starts from (1, 0, 0) as well.
        surface->SetLocalPosition(VQ::Vector3(1.0f, 0.0f, 0.0f));
        // Counts how often the ignore function is asked, which shows when the manipulator looks
        // for a surface point.
        int asked = 0;
        surface->InstallEntityIdsToIgnoreFn([&asked](const ViewportInteraction::MouseInteraction&) {
            ++asked;
            return VQStd::unordered_set<VQ::EntityId>{ VQ::EntityId(9) };
        });
        std::vector<SurfaceManipulator::Action> actions;
        const auto record = [&actions](const SurfaceManipulator::Action& action) { actions.push_back(action); };
        surface->InstallLeftMouseDownCallback(record);
        surface->InstallLeftMouseUpCallback(record);

        ViewportInteraction::MouseInteraction interaction;
        surface->OnLeftMouseDown(interaction, 0.0f);
        // The drag is steered by the viewport's ray, not by the interaction, which stays at its
        // defaults throughout this test.
        viewport.m_ray.m_origin = VQ::Vector3(6.0f, -10.0f, 0.0f);
        // No move callback is installed yet, so this move reports nothing and does not ask the
        // ignore function either.
        surface->OnMouseMove(interaction);
        surface->OnLeftMouseUp(interaction);
        ASSERT_EQ(actions.size(), 2u);
        // The world point (0, 0, 0) is (0, 0, -2) in the space: 4 is taken off z, then the result
        // is halved. Less the start of (1, 0, 0) this gives (-1, 0, -2).
        EXPECT_TRUE(actions[0].m_current.m_localOffset.IsClose(VQ::Vector3(-1.0f, 0.0f, -2.0f))) << "the press already jumps to the surface";
        EXPECT_TRUE(actions[0].m_start.m_localPosition.IsClose(VQ::Vector3(1.0f, 0.0f, 0.0f)));
        // (6, 0, 0) in the world, where the mouse was let go, is (3, 0, -2) in the space.
        EXPECT_TRUE(actions[1].m_current.m_localOffset.IsClose(VQ::Vector3(2.0f, 0.0f, -2.0f)))
            << "without a move callback the release still lands where the mouse was let go";
        // One question for the press and one for the release; the move between them added none.
        EXPECT_EQ(asked, 2);

        surface->InstallMouseMoveCallback(record);
        // The ray goes back to where the first press had it, so the second drag differs from the
        // first only by its move callback.
        viewport.m_ray.m_origin = VQ::Vector3(0.0f, -10.0f, 0.0f);
        surface->OnLeftMouseDown(interaction, 0.0f);
        viewport.m_ray.m_origin = VQ::Vector3(6.0f, -10.0f, 0.0f);
        surface->OnMouseMove(interaction);
        surface->OnLeftMouseUp(interaction);
        // Two actions from the first drag and three from this one: index 2 is the press, 3 the
        // move and 4 the release.
        ASSERT_EQ(actions.size(), 5u);
        EXPECT_TRUE(actions[3].m_current.m_localOffset.IsClose(VQ::Vector3(2.0f, 0.0f, -2.0f)));
        EXPECT_TRUE(actions[4].m_current.m_localOffset.IsClose(VQ::Vector3(2.0f, 0.0f, -2.0f)));
        EXPECT_EQ(asked, 5) << "each press, move and release asks again";
    }

    TEST(SurfaceManipulator, ACallbackMayInstallAnotherWhileItRuns)
    {
        // Declared first so that it covers the whole test: a closure destroyed too early should
        // then show up as wrong values instead of still reading 42.
        const VqTest::ScopedFreedMemoryPoison poison;
        ManipulatorTestViewport viewport;
        auto surface = SurfaceManipulator::MakeShared(VQ::Transform::CreateIdentity());
        std::vector<int> heard;
        const SurfaceManipulator::MouseActionCallback replacement = [&heard](const SurfaceManipulator::Action&) { heard.push_back(7); };
        // Captured by value below, so the numbers live inside the closure itself and are lost with
        // it if the closure is destroyed while it runs.
        const std::array<int, 6> tags{ 42, 43, 44, 45, 46, 47 };
        // The owner swaps the callback from inside it, then goes on with what the running one holds.
        const auto swapping = [&surface, &heard, &replacement, tags](const SurfaceManipulator::Action&)
        {
            // This replaces the very callback that is running. The manipulator has to keep the
            // running one alive until it returns, or the read of tags[0] below touches freed
            // memory.
            surface->InstallMouseMoveCallback(replacement);
            surface->InstallLeftMouseUpCallback(replacement);
            heard.push_back(tags[0]);
        };
        surface->InstallMouseMoveCallback(swapping);
        ViewportInteraction::MouseInteraction interaction;
        surface->OnLeftMouseDown(interaction, 0.0f);
        surface->OnMouseMove(interaction);
        surface->OnMouseMove(interaction);
        // The same closure now goes into the press slot, to check that path too. The release slot
        // already holds the replacement from the first move.
        surface->InstallLeftMouseDownCallback(swapping);
        surface->OnLeftMouseUp(interaction);
        surface->OnLeftMouseDown(interaction, 0.0f);
        surface->OnLeftMouseUp(interaction);
        // The first move gives 42 and swaps, the second move gives 7, and the first release gives
        // 7. The second press runs the swapping closure and gives 42, and the last release gives
        // 7.
        EXPECT_EQ(heard, (std::vector<int>{ 42, 7, 7, 42, 7 }));
    }

    TEST(SurfaceManipulator, TheIgnoreFunctionMayInstallAnotherWhileItRuns)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        ManipulatorTestViewport viewport;
        auto surface = SurfaceManipulator::MakeShared(VQ::Transform::CreateIdentity());
        std::vector<std::string> heard;
        const auto replacement = [&heard](const ViewportInteraction::MouseInteraction&)
        {
            heard.push_back("replacement");
            return VQStd::unordered_set<VQ::EntityId>{};
        };
        // The owner reconfigures what the ray skips from inside the question, then answers with what the running
        // function holds: a name long enough to live on the heap, which freed memory would not give back.
        const std::string name = "the entity being dragged, by its long name";
        surface->InstallEntityIdsToIgnoreFn([&surface, &heard, &replacement, name](const ViewportInteraction::MouseInteraction&)
        {
            // The function being asked is replaced before it has answered. Its captured name is
            // used on the next line, and its return value is still the answer to this question.
            surface->InstallEntityIdsToIgnoreFn(replacement);
            heard.push_back(name);
            return VQStd::unordered_set<VQ::EntityId>{ VQ::EntityId(5) };
        });
        ViewportInteraction::MouseInteraction interaction;
        // An empty move callback is needed: without one, a move does not ask the ignore function,
        // and the replacement would never be heard.
        surface->InstallMouseMoveCallback([](const SurfaceManipulator::Action&) {});
        surface->OnLeftMouseDown(interaction, 0.0f);
        surface->OnMouseMove(interaction);
        // The press asks the first function, which records its name and swaps itself out; the move
        // asks the replacement.
        EXPECT_EQ(heard, (std::vector<std::string>{ name, "replacement" }));
    }

    TEST(TranslationManipulators, RegisteringAndUnregisteringInAnyOrderLeavesEachMemberThereOnceOrNot)
    {
        const ManipulatorManagerId managerId(31);
        // Lives outside the loop, so it outlasts both gizmos and the members held in each round.
        ManipulatorManager manager(managerId);
        for (const auto dimensions : { TranslationManipulators::Dimensions::Two, TranslationManipulators::Dimensions::Three })
        {
            const size_t members = dimensions == TranslationManipulators::Dimensions::Two ? 3u : 7u;
            auto gizmo = std::make_unique<VisitCounter>(dimensions, VQ::Transform::CreateIdentity(), VQ::Vector3::CreateOne());
            // The members outlive the gizmo here, so that they can be asked after it has gone.
            std::vector<VQStd::shared_ptr<BaseManipulator>> held;
            for (BaseManipulator* member : gizmo->Members())
            {
                // Shared ownership taken from the raw pointer. Without it, the check after the
                // gizmo's destruction would read destroyed members.
                held.push_back(member->shared_from_this());
            }
            // Counts the held members that are registered with this manager. Asking each member,
            // not the gizmo, catches one that was left out or left behind.
            const auto registered = [&held, managerId]
            {
                size_t count = 0;
                for (const auto& member : held)
                {
                    count += member->Registered() && member->GetManipulatorManagerId() == managerId ? 1 : 0;
                }
                return count;
            };
            // Makes sure that the walk delivered the full set; otherwise the counts below would be
            // compared over too few members.
            ASSERT_EQ(held.size(), dimensions == TranslationManipulators::Dimensions::Two ? 3u : 7u);
            gizmo->Unregister(); // the stop before any start
            EXPECT_EQ(registered(), 0u);
            gizmo->Register(managerId);
            gizmo->Register(managerId);
            EXPECT_EQ(registered(), members) << "twice is once";
            EXPECT_TRUE(gizmo->Registered());
            gizmo->Unregister();
            gizmo->Unregister();
            EXPECT_EQ(registered(), 0u);
            EXPECT_FALSE(gizmo->Registered());
            gizmo->Register(managerId); // the start after the stop
            EXPECT_EQ(registered(), members);
            // Destroying the gizmo has to unregister its members, even though the held pointers
            // keep them alive.
            gizmo.reset(); // gone while registered
            EXPECT_EQ(registered(), 0u);
        }
    }

    TEST(TranslationManipulators, AnArrowOrSquareCallbackMayInstallAnotherWhileItRuns)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        ManipulatorTestViewport viewport;
        struct Row
        {
            const char* m_what;
            std::size_t m_member; // in the order the gizmo visits its members
        };
        // Arrows fill places 0 to 2 and squares 3 to 5, so 0 is the first arrow and 3 the first
        // square, which spans x and y.
        for (const Row& row : { Row{ "an arrow", 0 }, Row{ "a square", 3 } })
        {
            VisitCounter gizmo(TranslationManipulators::Dimensions::Three, VQ::Transform::CreateIdentity(), VQ::Vector3::CreateOne());
            gizmo.SetAxes(VQ::Vector3::CreateAxisX(), VQ::Vector3::CreateAxisY(), VQ::Vector3::CreateAxisZ());
            std::vector<int> heard;
            const std::array<int, 6> tags{ 42, 43, 44, 45, 46, 47 };
            // The owner swaps the callbacks from inside one, then goes on with what the running one holds.
            gizmo.InstallLinearManipulatorMouseMoveCallback([&gizmo, &heard, tags](const LinearManipulator::Action&) {
                gizmo.InstallLinearManipulatorMouseMoveCallback([&heard](const LinearManipulator::Action&) { heard.push_back(7); });
                gizmo.InstallLinearManipulatorMouseUpCallback([&heard](const LinearManipulator::Action&) { heard.push_back(8); });
                heard.push_back(tags[0]);
            });
            // The same swap for the squares. Both kinds are installed in each round, but only the
            // dragged member is sent events, so only its callbacks are heard.
            gizmo.InstallPlanarManipulatorMouseMoveCallback([&gizmo, &heard, tags](const PlanarManipulator::Action&) {
                gizmo.InstallPlanarManipulatorMouseMoveCallback([&heard](const PlanarManipulator::Action&) { heard.push_back(7); });
                gizmo.InstallPlanarManipulatorMouseUpCallback([&heard](const PlanarManipulator::Action&) { heard.push_back(8); });
                heard.push_back(tags[0]);
            });
            BaseManipulator* dragged = gizmo.Members().at(row.m_member);
            ViewportInteraction::MouseInteraction interaction;
            // The ray comes straight down from z = 10 and meets the plane z = 0 at (0.5, 0.5, 0),
            // which is the distance of 10 passed to the press.
            interaction.m_mousePick.m_rayOrigin = VQ::Vector3(0.5f, 0.5f, 10.0f);
            interaction.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 0.0f, -1.0f);
            dragged->OnLeftMouseDown(interaction, 10.0f);
            dragged->OnMouseMove(interaction);
            dragged->OnMouseMove(interaction);
            dragged->OnLeftMouseUp(interaction);
            // The first move gives 42, the second runs its replacement and gives 7, and the
            // release runs the callback installed during the first move and gives 8. The press has
            // no callback and adds nothing.
            EXPECT_EQ(heard, (std::vector<int>{ 42, 7, 8 })) << row.m_what;
        }
    }
} // namespace
