/*
 * Checks the manipulator helpers that combine transforms, snap distances, turn rays into a local
 * frame, read viewport settings and draw the grid and axes. Most cases feed in small numbers whose
 * result can be worked out by hand. The viewport tests get their answers through a test viewport
 * registered under an id, and the drawing tests compare the calls and values kept by a recording
 * display. The grid tests share one console variable, the square count: the default-grid test
 * expects it to be 20, so tests that write it set 20 again.
 */
#include <VqToolsFramework/Manipulators/LinearManipulator.h>
#include <VqToolsFramework/Manipulators/ManipulatorSnapping.h>
#include <VqToolsFramework/Manipulators/ManipulatorSpace.h>
#include <VqToolsFramework/Manipulators/ScaleManipulators.h>

#include "Manipulators/ManipulatorTestMath.h"
#include "Manipulators/ManipulatorTestViewport.h"

#include <Common/RecordingDebugDisplay.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

VQ_CVAR_EXTERNED(int, cl_viewportGridSquareCount);

namespace
{
    using namespace VqToolsFramework;
    using UnitTest::RecordingDebugDisplay;
    using UnitTest::ValuesNear;

    using UnitTest::Near;

    // Radians. This turn about z carries +x to +y and +y to -x, which is what the expected points
    // below rely on.
    const float QuarterTurn = 1.5707963f;

    // With an identity space only the non-uniform scale acts: x goes from 1 to 2, while the local
    // rotation and the uniform scale of 3 come through unchanged.
    TEST(ManipulatorSpace, TheNonUniformScaleMovesTheLocalTranslationOnly)
    {
        const VQ::Transform local(VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Quaternion::CreateRotationZ(0.5f), 3.0f);
        const VQ::Transform result = ApplySpace(local, VQ::Transform::CreateIdentity(), VQ::Vector3(2.0f, 1.0f, 1.0f));
        EXPECT_TRUE(Near(result.GetTranslation(), VQ::Vector3(2.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(result.GetRotation().IsClose(local.GetRotation()));
        EXPECT_FLOAT_EQ(result.GetUniformScale(), 3.0f);

        // The space turns, scales and moves the translation; the rotations combine with the local one applied first.
        const VQ::Transform space(VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Quaternion::CreateRotationZ(QuarterTurn), 2.0f);
        ManipulatorSpaceWithLocalTransform spaced;
        spaced.SetSpace(space);
        spaced.SetNonUniformScale(VQ::Vector3(1.0f, 1.0f, 1.0f));
        // Order matters: (1, 0, 0) is scaled by 2 to (2, 0, 0), turned to (0, 2, 0), then moved by
        // (1, 0, 0) to (1, 2, 0). Translating before turning would end elsewhere. The uniform
        // scales multiply, 2 × 3 = 6.
        const VQ::Transform moved = spaced.ApplySpace(local);
        EXPECT_TRUE(Near(moved.GetTranslation(), VQ::Vector3(1.0f, 2.0f, 0.0f)));
        EXPECT_TRUE(moved.GetRotation().IsClose(VQ::Quaternion::CreateRotationZ(QuarterTurn + 0.5f)));
        EXPECT_FLOAT_EQ(moved.GetUniformScale(), 6.0f);
    }

    // Each setter is followed by a check of the part it must not touch: the orientation after the
    // position is set, then the position after the orientation is set. The uniform scale of 2 has
    // to survive both.
    TEST(ManipulatorSpace, LocalPositionAndOrientationReplaceTheirPartOfTheLocalTransformOnly)
    {
        ManipulatorSpaceWithLocalTransform space;
        space.SetLocalTransform(VQ::Transform(VQ::Vector3(1.0f, 2.0f, 3.0f), VQ::Quaternion::CreateRotationX(0.3f), 2.0f));
        space.SetLocalPosition(VQ::Vector3(4.0f, 5.0f, 6.0f));
        EXPECT_TRUE(space.GetLocalOrientation().IsClose(VQ::Quaternion::CreateRotationX(0.3f)));
        space.SetLocalOrientation(VQ::Quaternion::CreateRotationY(0.2f));
        EXPECT_TRUE(Near(space.GetLocalPosition(), VQ::Vector3(4.0f, 5.0f, 6.0f)));
        EXPECT_FLOAT_EQ(space.GetLocalTransform().GetUniformScale(), 2.0f);
    }

    TEST(ManipulatorSpace, AnEntityNothingAnswersForHasTheIdentitySpaceAndUnitScale)
    {
        EXPECT_TRUE(WorldFromLocalWithUniformScale(VQ::EntityId(1234)).IsClose(VQ::Transform::CreateIdentity()));
        // One is the neutral value for a scale that is multiplied in; zero would collapse
        // positions onto the origin.
        EXPECT_TRUE(Near(GetNonUniformScale(VQ::EntityId(1234)), VQ::Vector3::CreateOne()));
    }

    TEST(ManipulatorSpace, TheViewDirectionIsTakenIntoTheAggregatesFrame)
    {
        // The space and local translations add up, 5 + 5 = 10 along y. The direction runs from the
        // view position at zero towards the aggregate; the reverse would give (-1, 0, 0).
        ScaleManipulators manipulators(VQ::Transform::CreateTranslation(VQ::Vector3(0.0f, 5.0f, 0.0f)));
        manipulators.SetLocalTransform(VQ::Transform(VQ::Vector3(0.0f, 5.0f, 0.0f), VQ::Quaternion::CreateRotationZ(QuarterTurn), 1.0f));
        // The aggregate sits at (0, 10, 0), turned a quarter about z: world +y is its local +x.
        EXPECT_TRUE(Near(CalculateViewDirection(manipulators, VQ::Vector3::CreateZero()), VQ::Vector3(1.0f, 0.0f, 0.0f)));
    }

    TEST(ManipulatorSnapping, SnappingMovesPositionsAlongTheAxesToTheNearestMultiple)
    {
        const VQ::Vector3 x(1.0f, 0.0f, 0.0f);
        // 1.26 / 0.5 = 2.52, which rounds to 3 steps, so 3 × 0.5 = 1.5. The amount is the snapped
        // distance itself, while the offset below is what must be added to get there, 1.5 - 1.26 =
        // 0.24.
        EXPECT_TRUE(Near(CalculateSnappedAmount(VQ::Vector3(1.26f, 0.0f, 0.0f), x, 0.5f), VQ::Vector3(1.5f, 0.0f, 0.0f)));
        EXPECT_TRUE(Near(CalculateSnappedOffset(VQ::Vector3(1.26f, 0.0f, 0.0f), x, 0.5f), VQ::Vector3(0.24f, 0.0f, 0.0f)));
        // The y of 7 is dropped, because the amount holds only the part along the given axis.
        EXPECT_TRUE(Near(CalculateSnappedAmount(VQ::Vector3(2.5f, 7.0f, 0.0f), x, 1.0f), VQ::Vector3(3.0f, 0.0f, 0.0f))) << "halves go up";
        // -2.52 steps go to -3. Cutting off the fraction would give -1.0 instead.
        EXPECT_TRUE(Near(CalculateSnappedAmount(VQ::Vector3(-1.26f, 0.0f, 0.0f), x, 0.5f), VQ::Vector3(-1.5f, 0.0f, 0.0f)));

        const VQ::Vector3 axes[] = { x, VQ::Vector3(0.0f, 1.0f, 0.0f) };
        // x goes from 0.4 to 0 and y from 1.6 to 2. No axis covers z, so 7 stays as it is.
        EXPECT_TRUE(Near(CalculateSnappedPosition(VQ::Vector3(0.4f, 1.6f, 7.0f), axes, 2, 1.0f), VQ::Vector3(0.0f, 2.0f, 7.0f)));
        // The axis count decides, not the array: with a count of 0 nothing is snapped and the
        // offset is zero.
        EXPECT_TRUE(Near(CalculateSnappedOffset(VQ::Vector3(0.4f, 1.6f, 7.0f), axes, 0, 1.0f), VQ::Vector3::CreateZero()));
    }

    // A step of no size, of no number or infinite made the snapped distance no number (0 × infinity), and a step far
    // below the distance overflowed the quotient, which snapped to infinity: such a drag wrote that into the entity.
    TEST(ManipulatorSnapping, AStepThatCannotSnapLeavesTheDistanceAndATinyOneSnapsFinely)
    {
        const VQ::Vector3 x(1.0f, 0.0f, 0.0f);
        const float inf = std::numeric_limits<float>::infinity();
        struct Case
        {
            float along;
            float step;
            float snapped;
        };
        // Where no usable multiple exists, the distance comes back unchanged and the offset is
        // zero. 1.26 divided by the smallest denormal exceeds the float range. For 3e38 by 2e38
        // the quotient 1.5 is harmless, but two steps would be 4e38, above the float maximum of
        // about 3.4e38, so the product needs guarding as well as the quotient. The last row is an
        // ordinary snap, showing that the guards don't switch snapping off.
        const Case cases[] = {
            { 1.26f, 0.0f, 1.26f }, { 1.26f, -0.0f, 1.26f }, { 0.0f, 0.0f, 0.0f }, { 1.26f, std::numeric_limits<float>::quiet_NaN(), 1.26f },
            { 1.26f, inf, 1.26f }, { -1.26f, -inf, -1.26f }, { 1.26f, std::numeric_limits<float>::denorm_min(), 1.26f },
            { 3e38f, 2e38f, 3e38f }, { 1.26f, 0.5f, 1.5f },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << c.along << " by " << c.step);
            // The 7 in y lies off the axis and must not leak into the amount, checked at the end
            // of the loop.
            const VQ::Vector3 position(c.along, 7.0f, 0.0f);
            const VQ::Vector3 amount = CalculateSnappedAmount(position, x, c.step);
            const VQ::Vector3 offset = CalculateSnappedOffset(position, x, c.step);
            EXPECT_TRUE(amount.IsFinite() && offset.IsFinite());
            EXPECT_FLOAT_EQ(amount.GetX(), c.snapped);
            EXPECT_FLOAT_EQ(offset.GetX(), c.snapped - c.along);
            EXPECT_EQ(amount.GetY(), 0.0f);
        }
    }

    TEST(ManipulatorSnapping, TheLocalRayLeavesTheNonUniformScaleInAndRoundsTheInverseScales)
    {
        // The inverse of this space is applied to the ray. The origin (1, 2, 0) less the
        // translation is (0, 2, 0), turned back is (2, 0, 0), and halved is (1, 0, 0). The
        // direction (0, 3, 0) is only turned and scaled, never translated, and comes out with unit
        // length.
        const VQ::Transform space(VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Quaternion::CreateRotationZ(QuarterTurn), 2.0f);
        const ManipulatorInteraction local =
            BuildManipulatorInteraction(space, VQ::Vector3(1.0f, 4.0f, 3.0f), VQ::Vector3(1.0f, 2.0f, 0.0f), VQ::Vector3(0.0f, 3.0f, 0.0f));
        EXPECT_TRUE(Near(local.m_localOrigin, VQ::Vector3(1.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(Near(local.m_localDirection, VQ::Vector3(1.0f, 0.0f, 0.0f)));
        // The inverses are taken per axis and rounded to three decimals: 1/4 stays 0.25, while 1/3
        // becomes 0.333.
        EXPECT_TRUE(Near(local.m_inverseNonUniformScale, VQ::Vector3(1.0f, 0.25f, 0.333f), 0.0f));
        EXPECT_FLOAT_EQ(local.m_inverseScale, 0.5f);

        const VQ::Transform thirds(VQ::Vector3::CreateZero(), VQ::Quaternion::CreateIdentity(), 3.0f);
        EXPECT_FLOAT_EQ(BuildManipulatorInteraction(thirds, VQ::Vector3::CreateOne(), VQ::Vector3::CreateZero(), VQ::Vector3::CreateZero())
                            .m_inverseScale,
            0.333f);
        EXPECT_FLOAT_EQ(RoundToThreeDecimals(-1.0f / 3.0f), -0.333f);
        // 0.0015 is 1.5 thousandths, which rounds up to 2 thousandths.
        EXPECT_FLOAT_EQ(RoundToThreeDecimals(0.0015f), 0.002f);
    }

    TEST(ManipulatorSnapping, ARayMeetsAPlaneOnlyInFrontOfItsOrigin)
    {
        struct Case
        {
            VQ::Vector3 origin;
            VQ::Vector3 direction;
            bool hit;
            VQ::Vector3 point;
        };
        // A marker that no hit here can produce. On a miss the function must leave its output
        // argument alone, so the marker has to come back.
        const VQ::Vector3 untouched(9.0f, 9.0f, 9.0f);
        // The plane is z = 0 and each ray starts at height 5. Pointing down, it hits after 5
        // units; pointing up, the plane lies behind it; pointing along x, it is parallel and never
        // meets the plane.
        const Case kCases[] = {
            { VQ::Vector3(1.0f, 2.0f, 5.0f), VQ::Vector3(0.0f, 0.0f, -1.0f), true, VQ::Vector3(1.0f, 2.0f, 0.0f) },
            { VQ::Vector3(1.0f, 2.0f, 5.0f), VQ::Vector3(0.0f, 0.0f, 1.0f), false, untouched },
            { VQ::Vector3(1.0f, 2.0f, 5.0f), VQ::Vector3(1.0f, 0.0f, 0.0f), false, untouched },
        };
        for (const Case& c : kCases)
        {
            // Set afresh for each case, so that the point of an earlier hit can't pass for an
            // untouched output.
            VQ::Vector3 point = untouched;
            EXPECT_EQ(Internal::CalculateRayPlaneIntersectingPoint(
                          c.origin, c.direction, VQ::Vector3::CreateZero(), VQ::Vector3(0.0f, 0.0f, 1.0f), point),
                c.hit);
            EXPECT_TRUE(Near(point, c.point));
        }
    }

    TEST(ManipulatorSnapping, AHitBeyondTheFarClipFallsBackToTheStart)
    {
        VqFramework::CameraState camera;
        camera.m_farClip = 1000.0f;
        const VQ::Vector3 fallback(1.0f, 1.0f, 1.0f);
        const VQ::Transform identity = VQ::Transform::CreateIdentity();
        // 1001 is past the far clip of 1000, so the start position is returned whole; the hit is
        // not pulled back to the clip distance. 999 is within it and is kept.
        EXPECT_TRUE(Near(Internal::TryConstrainHitPositionToView(VQ::Vector3(0.0f, 1001.0f, 0.0f), fallback, identity, camera), fallback));
        EXPECT_TRUE(Near(Internal::TryConstrainHitPositionToView(VQ::Vector3(0.0f, 999.0f, 0.0f), fallback, identity, camera),
            VQ::Vector3(0.0f, 999.0f, 0.0f)));
        // The camera is brought into the local frame first: a frame scaled by 1/2 halves the distance.
        const VQ::Transform half(VQ::Vector3::CreateZero(), VQ::Quaternion::CreateIdentity(), 0.5f);
        EXPECT_TRUE(Near(Internal::TryConstrainHitPositionToView(VQ::Vector3(0.0f, 999.0f, 0.0f), fallback, half, camera),
            VQ::Vector3(0.0f, 999.0f, 0.0f)));
    }

    TEST(ManipulatorSnapping, ViewportSettingsAreAskedOfTheViewportAndDefaultToOff)
    {
        // No viewport has been created yet, so these calls show the values used when nothing
        // answers.
        EXPECT_FALSE(AngleSnapping(0));
        EXPECT_FLOAT_EQ(AngleStep(0), 0.0f);
        EXPECT_FALSE(ShowingGrid(0));
        EXPECT_FALSE(GridSnapSettings(0).m_gridSnap);

        // Answers for id 3 only, which is why id 0 still reads as off further down.
        UnitTest::ManipulatorTestViewport viewport(3);
        viewport.m_angleSnapping = true;
        viewport.m_showGrid = true;
        viewport.m_angleStep = 22.5f;
        EXPECT_TRUE(AngleSnapping(3));
        EXPECT_FLOAT_EQ(AngleStep(3), 22.5f);
        EXPECT_TRUE(ShowingGrid(3));
        EXPECT_FALSE(AngleSnapping(0));

        // The size must exceed a small threshold in magnitude: 0.01 is off and 0.02 is on. The
        // sign doesn't matter, so -0.5 snaps too.
        struct Case
        {
            bool snapping;
            float size;
            bool snaps;
        };
        // An infinite grid has no step to snap to: it snapped every drag to no number.
        const Case kCases[] = { { true, 0.01f, false }, { true, -0.01f, false }, { true, 0.02f, true }, { true, -0.5f, true }, { false, 1.0f, false },
            { true, std::numeric_limits<float>::infinity(), false }, { true, -std::numeric_limits<float>::infinity(), false },
            { true, std::numeric_limits<float>::quiet_NaN(), false } };
        for (const Case& c : kCases)
        {
            viewport.m_gridSnapping = c.snapping;
            viewport.m_gridSize = c.size;
            const GridSnapParameters parameters = GridSnapSettings(3);
            EXPECT_EQ(parameters.m_gridSnap, c.snaps) << c.size;
            // NaN compares unequal even to itself, so it is left out. Otherwise the size is handed
            // back as set, sign included, even when snapping is off.
            if (!std::isnan(c.size))
            {
                EXPECT_FLOAT_EQ(parameters.m_gridSize, c.size);
            }
        }
    }

    TEST(ManipulatorSnapping, TheGridDrawsItsLinesAndFadeLinesInTheTransformsFrame)
    {
        RecordingDebugDisplay display;
        DrawSnappingGrid(display, VQ::Transform::CreateTranslation(VQ::Vector3(5.0f, 0.0f, 0.0f)), 1.0f);
        const auto calls = display.Calls();
        // Stops the test before the fixed indexes below could read past the end.
        ASSERT_GE(calls.size(), 4u);
        EXPECT_EQ(calls.front().m_name, "PushMatrix");
        EXPECT_TRUE(ValuesNear(calls.front().m_values, { 5, 0, 0, 0, 0, 0, 1, 1 }));
        EXPECT_EQ(calls[1].m_name, "SetLineWidth");
        EXPECT_EQ(calls[2].m_name, "SetAlpha");
        EXPECT_FLOAT_EQ(calls[2].m_values[0], 0.5f);
        // The pop must balance the push, or the grid's transform would stay in force for whatever
        // is drawn next.
        EXPECT_EQ(calls.back().m_name, "PopMatrix");

        const auto fades = display.Named("DrawGradientLine");
        // 20 squares need 21 lines in each of two directions, and each line has a fade line at
        // both ends: 21 × 2 × 2 = 84.
        ASSERT_EQ(fades.size(), 84u);
        // The first line runs down from the grid's corner to the fade distance, main colour fading out.
        EXPECT_TRUE(ValuesNear(fades[0].m_values,
            { -10, -10, 0, -10, -11, 0, 26.0f / 255, 26.0f / 255, 26.0f / 255, 127.0f / 255, 127.0f / 255, 127.0f / 255, 127.0f / 255, 0 }));
        const auto grid = display.Named("DrawLines");
        ASSERT_EQ(grid.size(), 1u);
        // 42 grid lines have 84 end points of three floats each, followed by four colour values.
        ASSERT_EQ(grid[0].m_values.size(), 84u * 3 + 4);
        float largest = 0.0f;
        // Leaves out the four trailing colour values. Adding to the index, rather than subtracting
        // from the unsigned size, avoids wrapping below zero.
        for (size_t i = 0; i + 4 < grid[0].m_values.size(); ++i)
        {
            largest = std::max(largest, std::fabs(grid[0].m_values[i]));
        }
        // Half of 20 squares of size 1. The points are in the local frame: had the translation of
        // 5 been added to them as well as pushed, the largest would be 15.
        EXPECT_FLOAT_EQ(largest, 10.0f);
    }

    // Zero squares still leave one line in each direction, shrunk to a point, so (0 + 1) × 4 = 4
    // fade lines remain. Each is one square size long, here 2.
    TEST(ManipulatorSnapping, AGridOfNoSquaresDrawsFourFadeLinesFromTheOrigin)
    {
        cl_viewportGridSquareCount = 0;
        RecordingDebugDisplay display;
        DrawSnappingGrid(display, VQ::Transform::CreateIdentity(), 2.0f);
        // Restored before the assertions, because a failed ASSERT returns at once and would leave
        // the changed count to later tests.
        cl_viewportGridSquareCount = 20;
        const auto fades = display.Named("DrawGradientLine");
        ASSERT_EQ(fades.size(), 4u);
        for (const auto& fade : fades)
        {
            EXPECT_TRUE(ValuesNear({ fade.m_values[0], fade.m_values[1], fade.m_values[2] }, { 0, 0, 0 }));
            EXPECT_FLOAT_EQ(VQ::Vector3(fade.m_values[3], fade.m_values[4], fade.m_values[5]).GetLength(), 2.0f);
        }

        // A negative count from the console draws the same.
        cl_viewportGridSquareCount = -3;
        RecordingDebugDisplay negative;
        DrawSnappingGrid(negative, VQ::Transform::CreateIdentity(), 2.0f);
        cl_viewportGridSquareCount = 20;
        EXPECT_EQ(negative.Named("DrawGradientLine").size(), 4u);
    }

    //! The count comes from the console: however large, a frame's grid stays a bounded drawing of the largest
    //! grid drawn, square lines and fade lines in step, instead of an overflowing count and a failed allocation.
    TEST(ManipulatorSnapping, AHugeSquareCountDrawsTheLargestGrid)
    {
        cl_viewportGridSquareCount = MaxSnappingGridSquareCount;
        RecordingDebugDisplay largest;
        DrawSnappingGrid(largest, VQ::Transform::CreateIdentity(), 1.0f);
        // One more line than squares, in two directions with two ends each.
        const size_t fadeLines = (MaxSnappingGridSquareCount + 1) * 4u;
        ASSERT_EQ(largest.Named("DrawGradientLine").size(), fadeLines);

        // Just over the limit, then values that break int arithmetic at different points: (2^29 +
        // 1) × 4 no longer fits, 0x7FFFFFFE survives adding one but not the multiplication, and
        // 0x7FFFFFFF overflows on adding one. The count therefore has to be limited before it is
        // used in any sum.
        const int kCounts[] = { MaxSnappingGridSquareCount + 1, 1 << 29, 0x7FFFFFFE, 0x7FFFFFFF };
        for (const int count : kCounts)
        {
            cl_viewportGridSquareCount = count;
            RecordingDebugDisplay display;
            DrawSnappingGrid(display, VQ::Transform::CreateIdentity(), 1.0f);
            const auto fades = display.Named("DrawGradientLine");
            ASSERT_EQ(fades.size(), fadeLines) << count;
            // Comparing the last fade line shows that the extent matches the largest grid, not
            // just the number of lines.
            EXPECT_TRUE(ValuesNear(fades.back().m_values, largest.Named("DrawGradientLine").back().m_values)) << count;
            const auto grid = display.Named("DrawLines");
            ASSERT_EQ(grid.size(), 1u) << count;
            // Every grid line end has one fade line, so the number of points equals the number of
            // fade lines.
            EXPECT_EQ(grid[0].m_values.size(), fadeLines * 3 + 4) << count;
        }
        cl_viewportGridSquareCount = 20;
    }

    TEST(ManipulatorSnapping, TransformAxesAreHalfUnitLinesWhateverTheScale)
    {
        RecordingDebugDisplay display;
        // The quarter turn sends the x axis to +y, ending at (1, 2.5, 3), and the y axis to -x,
        // ending at (0.5, 2, 3). If the scale of 5 were applied, the lines would be 2.5 long
        // instead of 0.5.
        DrawTransformAxes(display, VQ::Transform(VQ::Vector3(1.0f, 2.0f, 3.0f), VQ::Quaternion::CreateRotationZ(QuarterTurn), 5.0f));
        EXPECT_EQ(display.Names(), "SetLineWidth SetColor DrawLine SetColor DrawLine SetColor DrawLine SetLineWidth");
        const auto lines = display.Named("DrawLine");
        EXPECT_TRUE(ValuesNear(lines[0].m_values, { 1, 2, 3, 1, 2.5f, 3 }));
        EXPECT_TRUE(ValuesNear(lines[1].m_values, { 1, 2, 3, 0.5f, 2, 3 }));
        EXPECT_TRUE(ValuesNear(lines[2].m_values, { 1, 2, 3, 1, 2, 3.5f }));
        // Each colour is set just before its line, so the second one, opaque green, belongs to the
        // y axis.
        EXPECT_TRUE(ValuesNear(display.Named("SetColor")[1].m_values, { 0, 1, 0, 1 }));
    }
} // namespace
