/*
 * Sends hand-built mouse rays through planar and multi-linear manipulators as press, move and
 * release, and checks the actions their callbacks receive. The tests set axes first, install a
 * callback that records, send the events in order and then compare the recorded offsets with
 * values that can be worked out by hand. The planar tests deal with rays, grids, scales and axes
 * that leave no usable plane or number. The multi-linear tests deal with axes, callbacks and drags
 * that change while a drag is under way, often from inside a callback, where the order of the
 * calls is the thing being tested.
 */
#include <VqToolsFramework/Manipulators/MultiLinearManipulator.h>
#include <VqToolsFramework/Manipulators/PlanarManipulator.h>

#include "Manipulators/ManipulatorTestMath.h"
#include "Manipulators/ManipulatorTestViewport.h"

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using UnitTest::ManipulatorTestViewport;

    using UnitTest::Near;

    //! A ray from 10 above the xy plane, straight down through (x, y, 0).
    ViewportInteraction::MouseInteraction FromAbove(float x, float y)
    {
        // The ray meets z = 0 at (x, y) after a distance of 10, the same distance the tests pass
        // with the press. A press at (0, 0) followed by a move to (1.2, 2.6) therefore gives a raw
        // offset of (1.2, 2.6, 0).
        ViewportInteraction::MouseInteraction interaction;
        interaction.m_mousePick.m_rayOrigin = VQ::Vector3(x, y, 10.0f);
        interaction.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 0.0f, -1.0f);
        return interaction;
    }

    // Each row is one complete drag pressed at the origin, so the point moved to is also the
    // offset before snapping. With a grid of 1, 1.2 goes to 1 and 2.6 goes to 3 separately;
    // snapping the offset's length of about 2.86 could not give (1, 3, 0).
    TEST(PlanarManipulator, TheOffsetStaysInThePlaneAndEachAxisSnapsOnItsOwn)
    {
        struct Case
        {
            const char* name;
            bool snapping;
            float gridSize;
            // Only the second axis varies, since the first is x in every row. A second axis of (2,
            // 0, 0) is parallel to it, so their cross product is zero and there is no normal to
            // build a plane from.
            VQ::Vector3 axis2;
            ViewportInteraction::MouseInteraction move;
            VQ::Vector3 expected;
        };
        // This ray starts 10 above the plane and runs along x, so it never reaches z = 0. The drag
        // must then report no movement rather than a point at infinity.
        ViewportInteraction::MouseInteraction parallel = FromAbove(0.0f, 0.0f);
        parallel.m_mousePick.m_rayDirection = VQ::Vector3(1.0f, 0.0f, 0.0f);
        const Case kCases[] = {
            { "unsnapped", false, 1.0f, VQ::Vector3(0.0f, 1.0f, 0.0f), FromAbove(1.2f, 2.6f), VQ::Vector3(1.2f, 2.6f, 0.0f) },
            { "snapped per axis", true, 1.0f, VQ::Vector3(0.0f, 1.0f, 0.0f), FromAbove(1.2f, 2.6f), VQ::Vector3(1.0f, 3.0f, 0.0f) },
            { "a grid of 0.01 does not snap", true, 0.01f, VQ::Vector3(0.0f, 1.0f, 0.0f), FromAbove(1.2f, 2.6f), VQ::Vector3(1.2f, 2.6f, 0.0f) },
            { "a ray along the plane", false, 1.0f, VQ::Vector3(0.0f, 1.0f, 0.0f), parallel, VQ::Vector3::CreateZero() },
            { "parallel axes have no plane", false, 1.0f, VQ::Vector3(2.0f, 0.0f, 0.0f), FromAbove(1.2f, 2.6f), VQ::Vector3::CreateZero() },
        };
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(c.name);
            ManipulatorTestViewport viewport;
            // The manipulator is never handed the viewport, yet these two settings decide whether
            // and how it snaps, so they are set before the first mouse event.
            viewport.m_gridSnapping = c.snapping;
            viewport.m_gridSize = c.gridSize;
            auto manipulator = PlanarManipulator::MakeShared(VQ::Transform::CreateIdentity());
            manipulator->SetAxes(VQ::Vector3(1.0f, 0.0f, 0.0f), c.axis2);
            std::vector<PlanarManipulator::Action> actions;
            // The actions are copied out so that they can be checked once the drag is over.
            manipulator->InstallMouseMoveCallback([&actions](const PlanarManipulator::Action& action) { actions.push_back(action); });
            manipulator->OnLeftMouseDown(FromAbove(0.0f, 0.0f), 10.0f);
            manipulator->OnMouseMove(c.move);
            manipulator->OnLeftMouseUp(c.move);
            // Exactly one action shows that neither the press nor the release reaches the move
            // callback. The assertion also guards the index below, and when it fails it leaves the
            // whole test, so later rows do not run.
            ASSERT_EQ(actions.size(), 1u);
            EXPECT_TRUE(Near(actions[0].m_current.m_localOffset, c.expected));
        }
    }

    // A scale of zero cannot be undone by division, as 1.2 / 0 is infinite and 0 / 0 is NaN. The
    // rows demand that such an axis contributes 0 while the other one keeps its full movement,
    // with snapping and without.
    TEST(PlanarManipulator, AZeroScaleStopsMovementAlongItsAxisOnlyAndNeverGivesNaN)
    {
        struct Case
        {
            const char* name;
            VQ::Vector3 nonUniformScale;
            bool snapping;
            VQ::Vector3 expected;
        };
        // A zero z scale flattens only the normal of the xy plane, so both in-plane axes still
        // move. A zero x scale removes the 1.2 but must leave 2.6, or 3 when snapped.
        const Case kCases[] = {
            { "a flat normal leaves the plane free", VQ::Vector3(1.0f, 1.0f, 0.0f), false, VQ::Vector3(1.2f, 2.6f, 0.0f) },
            { "a flat normal leaves the plane snapping", VQ::Vector3(1.0f, 1.0f, 0.0f), true, VQ::Vector3(1.0f, 3.0f, 0.0f) },
            { "a flat x stops x", VQ::Vector3(0.0f, 1.0f, 1.0f), false, VQ::Vector3(0.0f, 2.6f, 0.0f) },
            { "a flat x stops snapped x", VQ::Vector3(0.0f, 1.0f, 1.0f), true, VQ::Vector3(0.0f, 3.0f, 0.0f) },
        };
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(c.name);
            ManipulatorTestViewport viewport;
            // The grid size stays at the viewport's default here; the snapped rows expect whole
            // units.
            viewport.m_gridSnapping = c.snapping;
            auto manipulator = PlanarManipulator::MakeShared(VQ::Transform::CreateIdentity());
            manipulator->SetAxes(VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f));
            // The scale is in place before the press, so the start and the move are measured under
            // the same one.
            manipulator->SetNonUniformScale(c.nonUniformScale);
            std::vector<PlanarManipulator::Action> actions;
            manipulator->InstallMouseMoveCallback([&actions](const PlanarManipulator::Action& action) { actions.push_back(action); });
            manipulator->OnLeftMouseDown(FromAbove(0.0f, 0.0f), 10.0f);
            manipulator->OnMouseMove(FromAbove(1.2f, 2.6f));
            manipulator->OnLeftMouseUp(FromAbove(1.2f, 2.6f));
            ASSERT_EQ(actions.size(), 1u);
            EXPECT_TRUE(Near(actions[0].m_current.m_localOffset, c.expected));
        }
    }

    // The first three rows have a ray with no usable hit and expect a zero offset. The last two
    // have a good ray and an odd grid: -1 must snap 1.2 and 2.6 to 1 and 3 just as 1 does, and
    // with 1e30 the nearest grid line to both is 0.
    TEST(PlanarManipulator, HostileRaysAndGridsGiveFiniteOffsetsAndNegativeGridsSnapLikePositiveOnes)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        struct Case
        {
            const char* name;
            // Zero stands for snapping turned off, so the rows that test only the ray need no
            // separate flag.
            float gridSize;
            VQ::Vector3 moveOrigin;
            VQ::Vector3 moveDirection;
            VQ::Vector3 expected;
        };
        const VQ::Vector3 down(0.0f, 0.0f, -1.0f);
        const Case kCases[] = {
            { "a NaN direction", 0.0f, VQ::Vector3(1.0f, 1.0f, 10.0f), VQ::Vector3(nan, 0.0f, -1.0f), VQ::Vector3::CreateZero() },
            { "a zero direction", 0.0f, VQ::Vector3(1.0f, 1.0f, 10.0f), VQ::Vector3::CreateZero(), VQ::Vector3::CreateZero() },
            { "an infinite origin", 0.0f, VQ::Vector3(inf, 0.0f, 10.0f), down, VQ::Vector3::CreateZero() },
            { "a negative grid", -1.0f, VQ::Vector3(1.2f, 2.6f, 10.0f), down, VQ::Vector3(1.0f, 3.0f, 0.0f) },
            { "a huge grid", 1.0e30f, VQ::Vector3(1.2f, 2.6f, 10.0f), down, VQ::Vector3::CreateZero() },
        };
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(c.name);
            ManipulatorTestViewport viewport;
            viewport.m_gridSnapping = c.gridSize != 0.0f;
            viewport.m_gridSize = c.gridSize;
            auto manipulator = PlanarManipulator::MakeShared(VQ::Transform::CreateIdentity());
            manipulator->SetAxes(VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f));
            std::vector<PlanarManipulator::Action> actions;
            manipulator->InstallMouseMoveCallback([&actions](const PlanarManipulator::Action& action) { actions.push_back(action); });
            manipulator->OnLeftMouseDown(FromAbove(0.0f, 0.0f), 10.0f);
            // The move is put together by hand because FromAbove can only point straight down. The
            // press before it is an ordinary one, so the drag has a valid start and only the move
            // is hostile.
            ViewportInteraction::MouseInteraction move;
            move.m_mousePick.m_rayOrigin = c.moveOrigin;
            move.m_mousePick.m_rayDirection = c.moveDirection;
            manipulator->OnMouseMove(move);
            manipulator->OnLeftMouseUp(move);
            ASSERT_EQ(actions.size(), 1u);
            const VQ::Vector3& offset = actions[0].m_current.m_localOffset;
            // Finiteness is checked apart from the comparison, so this demand does not depend on
            // how Near treats a NaN.
            EXPECT_TRUE(std::isfinite(offset.GetX()) && std::isfinite(offset.GetY()) && std::isfinite(offset.GetZ()))
                << offset.GetX() << " " << offset.GetY() << " " << offset.GetZ();
            EXPECT_TRUE(Near(offset, c.expected)) << offset.GetX() << " " << offset.GetY() << " " << offset.GetZ();
        }
    }

    // With no hit to start from, the press falls back on the handle's own position. Its local
    // position (1, 1, 0) under the scale (2, 3, 1) gives a start hit of (1 * 2, 1 * 3, 0 * 1) =
    // (2, 3, 0), while the stored local position stays unscaled.
    TEST(PlanarManipulator, APressAlongThePlaneStartsAtTheScaledLocalTranslation)
    {
        ManipulatorTestViewport viewport;
        auto manipulator = PlanarManipulator::MakeShared(VQ::Transform::CreateIdentity());
        manipulator->SetNonUniformScale(VQ::Vector3(2.0f, 3.0f, 1.0f));
        manipulator->SetLocalPosition(VQ::Vector3(1.0f, 1.0f, 0.0f));
        ViewportInteraction::MouseInteraction press = FromAbove(0.0f, 0.0f);
        // Turned along y, the ray stays 10 above the plane and never crosses it.
        press.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 1.0f, 0.0f);
        // The start is calculated directly, without a drag or a callback. The default Fixed
        // supplies the axes, and the manipulator serves only as the source of the space, scale and
        // local transform.
        const PlanarManipulator::StartInternal start = PlanarManipulator::CalculateManipulationDataStart(PlanarManipulator::Fixed(),
            manipulator->GetSpace(), manipulator->GetNonUniformScale(), manipulator->GetLocalTransform(), press, 10.0f);
        EXPECT_TRUE(Near(start.m_localHitPosition, VQ::Vector3(2.0f, 3.0f, 0.0f)));
        EXPECT_TRUE(Near(start.m_localPosition, VQ::Vector3(1.0f, 1.0f, 0.0f)));
    }

    // The same press and move go to one multi-linear manipulator and then to a separate linear one
    // for each axis, and the results have to agree. An extra axis added after the press checks
    // that the set of dragged axes is settled by the press.
    TEST(MultiLinearManipulator, EachAxisIsDraggedAsALinearManipulatorWouldDragIt)
    {
        ManipulatorTestViewport viewport;
        auto multi = MultiLinearManipulator::MakeShared(VQ::Transform::CreateIdentity());
        multi->AddAxes({ VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f) });
        std::vector<MultiLinearManipulator::Action> actions;
        multi->InstallMouseMoveCallback([&actions](const MultiLinearManipulator::Action& action) { actions.push_back(action); });

        ViewportInteraction::MouseInteraction press;
        // From (0, -10, 10) the diagonal ray reaches the origin after 10 * sqrt(2), about
        // 14.142136, which is the distance given with the press. Being diagonal, it is parallel to
        // neither the x nor the y axis, so both can be dragged.
        press.m_mousePick.m_rayOrigin = VQ::Vector3(0.0f, -10.0f, 10.0f);
        press.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 1.0f, -1.0f).GetNormalized();
        press.m_interactionId.m_viewportId = 0;
        ViewportInteraction::MouseInteraction move = press;
        // The origin shifts by 1.5 in x and 1 in y, so both axes have movement to report from this
        // single move.
        move.m_mousePick.m_rayOrigin = VQ::Vector3(1.5f, -9.0f, 10.0f);
        multi->OnLeftMouseDown(press, 14.142136f);
        // This axis has no start, because the press came before it. The action below must hold two
        // entries, not three.
        multi->AddAxis(VQ::Vector3(0.0f, 0.0f, 1.0f));
        multi->OnMouseMove(move);
        multi->OnLeftMouseUp(move);
        ASSERT_EQ(actions.size(), 1u);
        ASSERT_EQ(actions[0].m_actions.size(), 2u) << "the axis added mid-drag joins the next drag";

        for (int axis = 0; axis < 2; ++axis)
        {
            auto linear = LinearManipulator::MakeShared(VQ::Transform::CreateIdentity());
            linear->SetAxis(axis == 0 ? VQ::Vector3(1.0f, 0.0f, 0.0f) : VQ::Vector3(0.0f, 1.0f, 0.0f));
            // Holds the latest move only, which is enough as each linear drag sends a single move.
            LinearManipulator::Action single;
            linear->InstallMouseMoveCallback([&single](const LinearManipulator::Action& action) { single = action; });
            linear->OnLeftMouseDown(press, 14.142136f);
            linear->OnMouseMove(move);
            linear->OnLeftMouseUp(move);
            EXPECT_TRUE(Near(actions[0].m_actions[axis].m_current.m_localPositionOffset, single.m_current.m_localPositionOffset)) << axis;
            EXPECT_TRUE(Near(actions[0].m_actions[axis].m_start.m_localHitPosition, single.m_start.m_localHitPosition)) << axis;
        }
        // The loop above would also pass if both kinds of manipulator were wrong in the same way,
        // so one offset is tied to a known number: the ray moved 1.5 along x.
        EXPECT_TRUE(Near(actions[0].m_actions[0].m_current.m_localPositionOffset, VQ::Vector3(1.5f, 0.0f, 0.0f)));
    }

    // An axis can be dragged only with the start its press recorded. Clearing the axes has to drop
    // those starts too, or new axes at the same positions would be measured from starts that
    // belong to others.
    TEST(MultiLinearManipulator, AxesClearedMidDragTakeTheirStartsWithThem)
    {
        ManipulatorTestViewport viewport;
        auto multi = MultiLinearManipulator::MakeShared(VQ::Transform::CreateIdentity());
        multi->AddAxes({ VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f) });
        std::vector<MultiLinearManipulator::Action> moves;
        multi->InstallMouseMoveCallback([&moves](const MultiLinearManipulator::Action& action) { moves.push_back(action); });

        ViewportInteraction::MouseInteraction press;
        press.m_mousePick.m_rayOrigin = VQ::Vector3(0.0f, -10.0f, 10.0f);
        press.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 1.0f, -1.0f).GetNormalized();
        press.m_interactionId.m_viewportId = 0;
        ViewportInteraction::MouseInteraction move = press;
        move.m_mousePick.m_rayOrigin = VQ::Vector3(1.5f, -9.0f, 10.0f);
        multi->OnLeftMouseDown(press, 14.142136f);
        // The owner replaces the axes in the middle of the drag: the new ones were not pressed on.
        multi->ClearAxes();
        // Two axes replace two, so comparing counts would not reveal the swap. The x axis also
        // moves from index 0 to index 1, where the old start was that of y.
        multi->AddAxes({ VQ::Vector3(0.0f, 0.0f, 1.0f), VQ::Vector3(1.0f, 0.0f, 0.0f) });
        multi->OnMouseMove(move);
        multi->OnLeftMouseUp(move);
        ASSERT_EQ(moves.size(), 1u);
        // The move callback still fires during this drag, but with no axis entries in its action.
        EXPECT_TRUE(moves[0].m_actions.empty()) << "axes added during a drag join the next drag, whatever was there before";

        // A fresh press records starts for the replacement axes. The x axis now reports its 1.5 at
        // index 1, following the order in which the axes were added.
        multi->OnLeftMouseDown(press, 14.142136f);
        multi->OnMouseMove(move);
        ASSERT_EQ(moves.size(), 2u);
        ASSERT_EQ(moves[1].m_actions.size(), 2u);
        EXPECT_TRUE(Near(moves[1].m_actions[1].m_current.m_localPositionOffset, VQ::Vector3(1.5f, 0.0f, 0.0f)));
        multi->OnLeftMouseUp(move);
    }

    // Installing a callback from inside the running one must not destroy the closure being
    // executed. The check is that the closure can still read its own captures after the swap.
    TEST(MultiLinearManipulator, ACallbackMayInstallAnotherWhileItRuns)
    {
        // In force for the whole test, so that a read from a closure already freed is unlikely to
        // give the expected 42 by luck.
        const VqTest::ScopedFreedMemoryPoison poison;
        ManipulatorTestViewport viewport;
        auto multi = MultiLinearManipulator::MakeShared(VQ::Transform::CreateIdentity());
        multi->AddAxis(VQ::Vector3(1.0f, 0.0f, 0.0f));
        std::vector<int> heard;
        const MultiLinearManipulator::MouseActionCallback replacement = [&heard](const MultiLinearManipulator::Action&) { heard.push_back(7); };
        // Captured by value, these numbers live inside the closure itself, so they can be read
        // only as long as the closure exists.
        const std::array<int, 6> tags{ 42, 43, 44, 45, 46, 47 };
        // The owner swaps the callback from inside it, then goes on with what the running one holds.
        const auto swapping = [&multi, &heard, &replacement, tags](const MultiLinearManipulator::Action&)
        {
            multi->InstallMouseMoveCallback(replacement);
            multi->InstallLeftMouseUpCallback(replacement);
            // This read has to come after the two installs, as it is the use of a capture that a
            // destroyed closure would spoil.
            heard.push_back(tags[0]);
        };
        multi->InstallMouseMoveCallback(swapping);
        ViewportInteraction::MouseInteraction press;
        press.m_mousePick.m_rayOrigin = VQ::Vector3(1.0f, -10.0f, 0.0f);
        press.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 1.0f, 0.0f);
        multi->OnLeftMouseDown(press, 10.0f);
        multi->OnMouseMove(press);
        multi->OnMouseMove(press);
        // Installed after the first press, so that press is silent and only the second one is
        // heard. The swap replaces the move and release callbacks but leaves the press callback
        // alone.
        multi->InstallLeftMouseDownCallback(swapping);
        multi->OnLeftMouseUp(press);
        multi->OnLeftMouseDown(press, 10.0f);
        multi->OnLeftMouseUp(press);
        // The first move pushes 42 and swaps, the second move pushes 7 and the release pushes 7.
        // The second press then pushes 42 from the swapping callback, and its release pushes 7.
        EXPECT_EQ(heard, (std::vector<int>{ 42, 7, 7, 42, 7 }));
    }

    // The new press runs while the old release is still on the stack. If the release cleared its
    // starts after calling back, it would wipe those the new press had just recorded.
    TEST(MultiLinearManipulator, APressFromInsideTheReleaseCallbackKeepsItsOwnStarts)
    {
        // The owner chains a new drag as the last one ends, from inside its release callback.
        ManipulatorTestViewport viewport;
        auto multi = MultiLinearManipulator::MakeShared(VQ::Transform::CreateIdentity());
        multi->AddAxes({ VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 1.0f) });
        ViewportInteraction::MouseInteraction press;
        press.m_mousePick.m_rayOrigin = VQ::Vector3(1.0f, -10.0f, 0.0f);
        press.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 1.0f, 0.0f);
        press.m_interactionId.m_viewportId = 0;
        ViewportInteraction::MouseInteraction move = press;
        move.m_mousePick.m_rayOrigin = VQ::Vector3(3.0f, -10.0f, 0.0f);
        bool chained = false;
        multi->InstallLeftMouseUpCallback(
            [&](const MultiLinearManipulator::Action& action)
            {
                // Checked for both releases: each must hand over the two axes of its own drag,
                // even though the first callback goes on to start another.
                EXPECT_EQ(action.m_actions.size(), 2u) << "the release ends the drag measured from its own press";
                // The exchange returns the old value, so only the first release starts a new drag.
                // Without this, the release that ends the test would press again.
                if (!std::exchange(chained, true))
                {
                    multi->OnLeftMouseDown(press, 10.0f);
                }
            });
        std::vector<MultiLinearManipulator::Action> moves;
        multi->InstallMouseMoveCallback([&moves](const MultiLinearManipulator::Action& action) { moves.push_back(action); });
        multi->OnLeftMouseDown(press, 10.0f);
        multi->OnLeftMouseUp(press);
        ASSERT_TRUE(chained);
        // No press is sent from here, so this move can belong only to the drag started inside the
        // callback.
        multi->OnMouseMove(move);
        ASSERT_EQ(moves.size(), 1u);
        ASSERT_EQ(moves[0].m_actions.size(), 2u) << "the chained drag lost the starts of its press";
        // The chained press was at x = 1 and the move is at x = 3, so the offset is 2.
        EXPECT_TRUE(Near(moves[0].m_actions[0].m_current.m_localPositionOffset, VQ::Vector3(2.0f, 0.0f, 0.0f)));
        multi->OnLeftMouseUp(move);
    }

    // A second press without a release replaces the first drag instead of adding to it. The press
    // callback is heard both times, and the second action holds one start, not two.
    TEST(MultiLinearManipulator, EveryPressMeasuresFromItselfEvenWithoutAnEarlierRelease)
    {
        VqTest::RecordingTrace trace;
        ManipulatorTestViewport viewport;
        auto multi = MultiLinearManipulator::MakeShared(VQ::Transform::CreateIdentity());
        multi->AddAxis(VQ::Vector3(1.0f, 0.0f, 0.0f));
        std::vector<MultiLinearManipulator::Action> downs;
        multi->InstallLeftMouseDownCallback([&downs](const MultiLinearManipulator::Action& action) { downs.push_back(action); });
        ViewportInteraction::MouseInteraction press;
        press.m_mousePick.m_rayOrigin = VQ::Vector3(1.0f, -10.0f, 0.0f);
        press.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 1.0f, 0.0f);
        press.m_interactionId.m_viewportId = 0;
        multi->OnLeftMouseDown(press, 10.0f);
        press.m_mousePick.m_rayOrigin = VQ::Vector3(3.0f, -10.0f, 0.0f);
        // The first drag is still open here, which is what the single expected warning is about.
        multi->OnLeftMouseDown(press, 10.0f);
        multi->OnLeftMouseUp(press);
        ASSERT_EQ(downs.size(), 2u);
        EXPECT_EQ(trace.Warnings().size(), 1u) << "the second press is reported";
        ASSERT_EQ(downs[1].m_actions.size(), 1u);
        // The hit is at x = 3, where the second press was made, not at x = 1, where the first one
        // was.
        EXPECT_TRUE(Near(downs[1].m_actions[0].m_start.m_localHitPosition, VQ::Vector3(3.0f, 0.0f, 0.0f)));

        // Without axes there is nothing to drag, yet the release is still reported with an empty
        // list and the viewport's id. The id is set to 4 so that it differs from the 0 used above.
        auto empty = MultiLinearManipulator::MakeShared(VQ::Transform::CreateIdentity());
        std::vector<MultiLinearManipulator::Action> emptyActions;
        empty->InstallLeftMouseUpCallback([&emptyActions](const MultiLinearManipulator::Action& action) { emptyActions.push_back(action); });
        press.m_interactionId.m_viewportId = 4;
        empty->OnLeftMouseDown(press, 10.0f);
        empty->OnLeftMouseUp(press);
        ASSERT_EQ(emptyActions.size(), 1u);
        EXPECT_TRUE(emptyActions[0].m_actions.empty());
        EXPECT_EQ(emptyActions[0].m_viewportId, 4);
    }

    // Axes come from the owner's data (a shape's edited extents, a scale gone to zero): a usable axis beside a broken
    // one still follows the mouse with numbers.
    TEST(MultiLinearManipulator, AGoodAxisBesideAHostileOneKeepsFollowingTheMouse)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        // Each row breaks the projection in its own way. In single precision the square of 1e30
        // overflows to infinity and that of 1e-30 underflows to zero, so a length taken from
        // either is unusable. The last axis is parallel to the ray, so no point on it is nearest.
        const struct Row
        {
            const char* m_name;
            VQ::Vector3 m_axis;
        } rows[] = {
            { "zero", VQ::Vector3::CreateZero() },
            { "not a number", VQ::Vector3(nan, 0.0f, 0.0f) },
            { "infinite", VQ::Vector3(inf, 0.0f, 0.0f) },
            { "huge", VQ::Vector3(1e30f, 0.0f, 0.0f) },
            { "tiny", VQ::Vector3(1e-30f, 0.0f, 0.0f) },
            { "along the ray", VQ::Vector3(0.0f, 1.0f, 0.0f) },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            ManipulatorTestViewport viewport;
            auto multi = MultiLinearManipulator::MakeShared(VQ::Transform::CreateIdentity());
            // The hostile axis comes first, so anything it spoiled in passing would show in the
            // good axis after it.
            multi->AddAxes({ row.m_axis, VQ::Vector3(0.0f, 0.0f, 1.0f) });
            std::vector<MultiLinearManipulator::Action> moves;
            multi->InstallMouseMoveCallback([&moves](const MultiLinearManipulator::Action& action) { moves.push_back(action); });
            ViewportInteraction::MouseInteraction press;
            press.m_mousePick.m_rayOrigin = VQ::Vector3(1.0f, -10.0f, 0.0f);
            press.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 1.0f, 0.0f);
            ViewportInteraction::MouseInteraction move = press;
            // The ray moves by 2 in both x and z; the good axis may report only its own part, (0,
            // 0, 2).
            move.m_mousePick.m_rayOrigin = VQ::Vector3(3.0f, -10.0f, 2.0f);
            multi->OnLeftMouseDown(press, 10.0f);
            multi->OnMouseMove(move);
            multi->OnLeftMouseUp(move);
            ASSERT_EQ(moves.size(), 1u);
            ASSERT_EQ(moves[0].m_actions.size(), 2u);
            // The broken axis's own numbers are the linear projection's; the axis beside it is this manipulator's care.
            const LinearManipulator::Action& good = moves[0].m_actions[1];
            for (const VQ::Vector3& v : { good.m_current.m_localPositionOffset, good.m_start.m_localHitPosition, good.m_start.m_localPosition })
            {
                EXPECT_TRUE(std::isfinite(float(v.GetX())) && std::isfinite(float(v.GetY())) && std::isfinite(float(v.GetZ())));
            }
            EXPECT_TRUE(Near(moves[0].m_actions[1].m_current.m_localPositionOffset, VQ::Vector3(0.0f, 0.0f, 2.0f)));
        }
    }

    // Whatever the owner's axes are, a drag hands over numbers, never NaN or infinity.
    TEST(PlanarManipulator, HostileAxesGiveFiniteOffsets)
    {
        // As the first axis is a sound x, what goes wrong comes from the second alone. The huge
        // and tiny rows do point along y, but their squared lengths overflow or vanish in single
        // precision.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        const std::pair<const char*, VQ::Vector3> rows[] = {
            { "zero", VQ::Vector3::CreateZero() },
            { "not a number", VQ::Vector3(0.0f, nan, 0.0f) },
            { "infinite", VQ::Vector3(0.0f, inf, 0.0f) },
            { "huge", VQ::Vector3(0.0f, 1e30f, 0.0f) },
            { "tiny", VQ::Vector3(0.0f, 1e-30f, 0.0f) },
        };
        for (const auto& [name, axis2] : rows)
        {
            SCOPED_TRACE(name);
            ManipulatorTestViewport viewport;
            auto manipulator = PlanarManipulator::MakeShared(VQ::Transform::CreateIdentity());
            manipulator->SetAxes(VQ::Vector3(1.0f, 0.0f, 0.0f), axis2);
            std::vector<PlanarManipulator::Action> actions;
            manipulator->InstallMouseMoveCallback([&actions](const PlanarManipulator::Action& action) { actions.push_back(action); });
            manipulator->OnLeftMouseDown(FromAbove(0.0f, 0.0f), 10.0f);
            manipulator->OnMouseMove(FromAbove(1.2f, 2.6f));
            manipulator->OnLeftMouseUp(FromAbove(1.2f, 2.6f));
            ASSERT_EQ(actions.size(), 1u);
            const VQ::Vector3 offset = actions[0].m_current.m_localOffset;
            // Only finiteness is required, so the rows do not settle which offset a broken axis
            // should give.
            EXPECT_TRUE(std::isfinite(float(offset.GetX())) && std::isfinite(float(offset.GetY())) && std::isfinite(float(offset.GetZ())))
                << float(offset.GetX()) << " " << float(offset.GetY()) << " " << float(offset.GetZ());
        }
    }

    TEST(MultiLinearManipulator, ADragReleasedFromInsideItsPressCallbackIsOver)
    {
        // The owner refuses the drag as soon as it hears of the press: the release it sends from there ends the drag
        // it measured, and a move afterwards belongs to no drag.
        const VqTest::ScopedFreedMemoryPoison poison;
        VqTest::RecordingTrace trace;
        ManipulatorTestViewport viewport;
        auto multi = MultiLinearManipulator::MakeShared(VQ::Transform::CreateIdentity());
        multi->AddAxes({ VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 1.0f) });
        ViewportInteraction::MouseInteraction press;
        press.m_mousePick.m_rayOrigin = VQ::Vector3(1.0f, -10.0f, 0.0f);
        press.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 1.0f, 0.0f);
        std::vector<size_t> released;
        int moves = 0;
        // This release runs inside OnLeftMouseDown, before the press has returned to its caller.
        multi->InstallLeftMouseDownCallback([&](const MultiLinearManipulator::Action&) { multi->OnLeftMouseUp(press); });
        multi->InstallLeftMouseUpCallback([&](const MultiLinearManipulator::Action& action) { released.push_back(action.m_actions.size()); });
        multi->InstallMouseMoveCallback([&](const MultiLinearManipulator::Action&) { ++moves; });
        multi->OnLeftMouseDown(press, 10.0f);
        // The braces make a list with the single value 2, not two elements: one release was heard,
        // and it carried both axes.
        EXPECT_EQ(released, std::vector<size_t>{ 2 });
        // The press goes on after its callback returns, and it must not mark the drag as running
        // again.
        EXPECT_FALSE(multi->PerformingAction());
        multi->OnMouseMove(press);
        EXPECT_EQ(moves, 0);
    }
} // namespace
