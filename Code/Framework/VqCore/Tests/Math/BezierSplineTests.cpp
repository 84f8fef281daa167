/*
 * Exercises the cubic curve that BezierSpline lays through its vertices, from the placing of its
 * control points to position, tangent, normal, length, search and bounds queries. Most cases build
 * a spline from a short vertex list, change a vertex, an angle, the granularity or the closed
 * state, and then compare m_bezierData or a sampled result with values worked out by hand. The
 * rule running through them is that m_bezierData holds one entry per vertex, so an edit of the
 * vertex container has to carry the control data with it. Some cases write m_bezierData or
 * m_granularity directly to reach states that normal editing does not produce.
 */
#include "SplineTestUtils.h"

#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/BezierSpline.h>
#include <VqCore/Math/LinearSpline.h>
#include <VqCore/Math/Transform.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace VQ;
    using VqTest::ExpectAddressNear;
    using VqTest::ExpectVector3Near;
    using VqTest::MakeSpline;

    // Both sides of the arch are sqrt(2) long, so an arm of a third of a side measures about
    // 0.4714.
    const float Third = std::sqrt(2.0f) / 3.0f;

    // The arch is symmetric about x = 1 with its peak at (1, 1, 0). The expected half length, peak
    // position and mirrored arms in the cases below depend on that, so changing these vertices
    // invalidates their numbers.
    BezierSpline MakeArch()
    {
        return MakeSpline<BezierSpline>({ Vector3(0.0f), Vector3(1.0f, 1.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f) });
    }

    TEST(BezierSpline, BuiltFromATwoVertexSplineHasControlPointsAtTheThirds)
    {
        const LinearSpline linear = MakeSpline<LinearSpline>({ Vector3(0.0f), Vector3(3.0f, 0.0f, 0.0f) });
        const BezierSpline spline(linear);
        // The size is asserted rather than expected, because a failed ASSERT leaves the test
        // before the lines below index into the list.
        ASSERT_EQ(spline.m_bezierData.size(), 2u);
        ExpectVector3Near(spline.m_bezierData[0].m_forward, Vector3(1.0f, 0.0f, 0.0f));
        ExpectVector3Near(spline.m_bezierData[1].m_back, Vector3(2.0f, 0.0f, 0.0f));
        // With control points 1 and 2 between the ends 0 and 3, the cubic at one half gives (0 + 3
        // * 1 + 3 * 2 + 3) / 8 = 1.5, so evenly spaced control points make the curve run at
        // constant speed.
        ExpectVector3Near(spline.GetPosition(SplineAddress(0, 0.5f)), Vector3(1.5f, 0.0f, 0.0f));
        EXPECT_NEAR(spline.GetSplineLength(), 3.0f, 1e-5f);
        EXPECT_EQ(spline.GetSegmentGranularity(), 8u);
    }

    TEST(BezierSpline, InnerVertexArmsAreParallelToTheChordOfItsNeighbours)
    {
        const BezierSpline spline = MakeArch();
        ASSERT_EQ(spline.m_bezierData.size(), 3u);
        // The neighbours of the peak are (0, 0, 0) and (2, 0, 0), so the arms run along X, one to
        // each side: x = 1 - 0.4714 = 0.5286 and x = 1 + 0.4714 = 1.4714, both at the height of
        // the peak.
        ExpectVector3Near(spline.m_bezierData[1].m_back, Vector3(1.0f - Third, 1.0f, 0.0f));
        ExpectVector3Near(spline.m_bezierData[1].m_forward, Vector3(1.0f + Third, 1.0f, 0.0f));
        // The open ends aim a third of the way to their neighbour at its control point.
        ExpectVector3Near(spline.m_bezierData[0].m_back, Vector3(0.0f));
        EXPECT_NEAR(spline.m_bezierData[0].m_forward.GetLength(), Third, 1e-5f);
        // The target of the aim is the back point of the middle vertex, (0.5286, 1, 0), not the
        // vertex itself. The arm of an end therefore depends on the arm of its inner neighbour,
        // which has to be in place first.
        ExpectVector3Near(spline.m_bezierData[0].m_forward.GetNormalized(), Vector3(1.0f - Third, 1.0f, 0.0f).GetNormalized());
        ExpectVector3Near(spline.m_bezierData[2].m_forward, Vector3(2.0f, 0.0f, 0.0f));
        EXPECT_NEAR((spline.m_bezierData[2].m_back - Vector3(2.0f, 0.0f, 0.0f)).GetLength(), Third, 1e-5f);

        // The end of segment 0 and the start of segment 1 are the same vertex, so both addresses
        // must give the same point or the curve would have a gap.
        ExpectVector3Near(spline.GetPosition(SplineAddress(0, 1.0f)), Vector3(1.0f, 1.0f, 0.0f));
        ExpectVector3Near(spline.GetPosition(SplineAddress(1, 0.0f)), Vector3(1.0f, 1.0f, 0.0f));
        // The tangent comes back with unit length, although the arm it follows is only 0.4714
        // long.
        ExpectVector3Near(spline.GetTangent(SplineAddress(1, 0.0f)), Vector3(1.0f, 0.0f, 0.0f));
    }

    TEST(BezierSpline, CoincidentNeighboursPutBothControlPointsOnTheVertex)
    {
        // In a closed pair the vertex before and the vertex after are the same one. The chord
        // between the neighbours then has zero length and gives no direction for the arms.
        const BezierSpline closedPair = MakeSpline<BezierSpline>({ Vector3(0.0f), Vector3(1.0f, 0.0f, 0.0f) }, true);
        for (std::size_t i = 0; i < 2; ++i)
        {
            ExpectVector3Near(closedPair.m_bezierData[i].m_back, closedPair.m_vertexContainer.GetVertices()[i]);
            ExpectVector3Near(closedPair.m_bezierData[i].m_forward, closedPair.m_vertexContainer.GetVertices()[i]);
        }
        // A repeated first vertex leaves its forward point on the vertex instead of dividing by zero.
        const BezierSpline repeated = MakeSpline<BezierSpline>({ Vector3(0.0f), Vector3(0.0f), Vector3(1.0f, 0.0f, 0.0f) });
        ExpectVector3Near(repeated.m_bezierData[0].m_forward, Vector3(0.0f));
        // The first segment has shrunk to a point here, and sampling its middle must still give
        // finite numbers.
        EXPECT_TRUE(repeated.GetPosition(SplineAddress(0, 0.5f)).IsFinite());
    }

    // The angles belong to the vertices and are in degrees. Between two vertices the twist follows
    // an ease rather than a straight line: the expected values fit 4 * t^3 in the first half and
    // its mirror image in the second. At t = 0.25 that is 0.0625 of 90 degrees, or 5.625, where a
    // linear blend would give 22.5; at t = 0.75 it is 0.9375 of 90, or 84.375.
    TEST(BezierSpline, TwistAnglesTurnTheNormalWithAnEasedInterpolation)
    {
        struct Case
        {
            float m_startAngle;
            float m_endAngle;
            float m_fraction;
            // The twist expected at m_fraction, after easing between the two vertex angles.
            float m_twistDegrees;
        };
        const Case cases[] = {
            { 90.0f, 90.0f, 0.0f, 90.0f },
            { 90.0f, 90.0f, 0.3f, 90.0f },
            { 90.0f, 90.0f, 1.0f, 90.0f },
            { 0.0f, 90.0f, 0.5f, 45.0f },
            { 0.0f, 90.0f, 0.25f, 5.625f },
            { 0.0f, 90.0f, 0.75f, 84.375f },
            { 0.0f, 0.0f, 0.4f, 0.0f },
        };
        for (const Case& c : cases)
        {
            BezierSpline spline = MakeSpline<BezierSpline>({ Vector3(0.0f), Vector3(3.0f, 0.0f, 0.0f) });
            spline.m_bezierData[0].m_angle = c.m_startAngle;
            spline.m_bezierData[1].m_angle = c.m_endAngle;
            const float radians = c.m_twistDegrees * Constants::Pi / 180.0f;
            SCOPED_TRACE(c.m_fraction);
            // The curve runs along X and its untwisted normal is +Y, so a twist turns the normal
            // in the YZ plane. A twist of 0 gives (0, 1, 0) and one of 90 degrees gives (0, 0, 1).
            ExpectVector3Near(spline.GetNormal(SplineAddress(0, c.m_fraction)), Vector3(0.0f, std::cos(radians), std::sin(radians)));
        }

        // The untwisted normal is consistent with Z crossed with the tangent: Z x X is Y, but on a
        // curve along Z the product vanishes. The result is then exactly the zero vector, so a
        // caller cannot count on a unit normal.
        const BezierSpline vertical = MakeSpline<BezierSpline>({ Vector3(0.0f), Vector3(0.0f, 0.0f, 1.0f) });
        EXPECT_TRUE(vertical.GetNormal(SplineAddress(0, 0.5f)) == Vector3::CreateZero());
        // Coincident vertices leave no direction at all, and this case answers with the X axis
        // instead of zero.
        const BezierSpline coincident = MakeSpline<BezierSpline>({ Vector3(1.0f), Vector3(1.0f) });
        EXPECT_TRUE(coincident.GetNormal(SplineAddress(0, 0.5f)) == Vector3::CreateAxisX());
    }

    TEST(BezierSpline, ControlDataFollowsTheVertexChanges)
    {
        BezierSpline spline = MakeArch();
        // Different angles on the two outer vertices act as markers that show where each entry
        // ends up after an edit.
        spline.m_bezierData[0].m_angle = 10.0f;
        spline.m_bezierData[2].m_angle = 30.0f;

        // The new entry goes in at the index of the new vertex with an angle of 0. Entry 0 stays
        // where it is, and the old entry 2, with its angle of 30, moves to index 3.
        spline.m_vertexContainer.InsertVertex(1, Vector3(0.5f, 2.0f, 0.0f));
        ASSERT_EQ(spline.m_bezierData.size(), 4u);
        EXPECT_EQ(spline.m_bezierData[0].m_angle, 10.0f);
        EXPECT_EQ(spline.m_bezierData[1].m_angle, 0.0f);
        EXPECT_EQ(spline.m_bezierData[3].m_angle, 30.0f);
        ExpectVector3Near(spline.GetPosition(SplineAddress(1, 0.0f)), Vector3(0.5f, 2.0f, 0.0f));

        // Moving a vertex re-places its neighbours' arms.
        spline.m_vertexContainer.UpdateVertex(3, Vector3(4.0f, 1.0f, 0.0f));
        const BezierSpline rebuilt(spline);
        for (std::size_t i = 0; i < 4; ++i)
        {
            ExpectVector3Near(spline.m_bezierData[i].m_back, rebuilt.m_bezierData[i].m_back);
            ExpectVector3Near(spline.m_bezierData[i].m_forward, rebuilt.m_bezierData[i].m_forward);
        }

        // Removing the first vertex drops its entry and shifts the rest down, so the angle of 30
        // moves from index 3 to index 2.
        spline.m_vertexContainer.RemoveVertex(0);
        ASSERT_EQ(spline.m_bezierData.size(), 3u);
        EXPECT_EQ(spline.m_bezierData[2].m_angle, 30.0f);

        // Setting the whole list places every point afresh and resets the angles.
        spline.OnVerticesSet();
        ASSERT_EQ(spline.m_bezierData.size(), 3u);
        EXPECT_EQ(spline.m_bezierData[2].m_angle, 0.0f);

        spline.m_vertexContainer.Clear();
        EXPECT_TRUE(spline.m_bezierData.empty());
    }

    // The range counts vertices on either side of the index. In a closed spline it runs on across
    // the seam: index 0 with range 1 covers 4, 0 and 1. In an open one it stops at the ends: index
    // 4 with range 2 covers 2, 3 and 4.
    TEST(BezierSpline, CorrectionRangeWrapsWhenClosedAndClipsWhenOpen)
    {
        struct Case
        {
            bool m_closed;
            std::size_t m_index;
            std::size_t m_range;
            bool m_corrected[5];
        };
        const Case cases[] = {
            { false, 0, 1, { true, true, false, false, false } },
            { false, 4, 2, { false, false, true, true, true } },
            { true, 0, 1, { true, true, false, false, true } },
            { true, 4, 1, { true, false, false, true, true } },
        };
        // The value lies far from any control point of this zigzag, so an entry still holding it
        // was not touched by the correction.
        const Vector3 sentinel(9.0f, 9.0f, 9.0f);
        for (const Case& c : cases)
        {
            BezierSpline spline = MakeSpline<BezierSpline>({ Vector3(0.0f), Vector3(1.0f, 1.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f),
                                                               Vector3(3.0f, 1.0f, 0.0f), Vector3(4.0f, 0.0f, 0.0f) },
                c.m_closed);
            for (BezierSpline::BezierData& data : spline.m_bezierData)
            {
                data.m_back = sentinel;
                data.m_forward = sentinel;
            }
            spline.BezierAnglesCorrectionRange(c.m_index, c.m_range);
            for (std::size_t i = 0; i < 5; ++i)
            {
                SCOPED_TRACE(testing::Message() << "closed " << c.m_closed << " index " << c.m_index << " vertex " << i);
                // Checking the back point is enough even at the open start, since its unused arm
                // is put on the vertex (0, 0, 0), which also differs from the sentinel.
                EXPECT_EQ(spline.m_bezierData[i].m_back != sentinel, c.m_corrected[i]);
            }
        }
    }

    TEST(BezierSpline, OpeningOrClosingABuiltSplineRebuildsItsControlPointsAtOnce)
    {
        // Each row turns a built arch to the other state; its control points must match those of an
        // arch built in that state from the start.
        for (const bool closed : { true, false })
        {
            SCOPED_TRACE(testing::Message() << "closed " << closed);
            BezierSpline spline = MakeSpline<BezierSpline>(
                { Vector3(0.0f), Vector3(1.0f, 1.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f) }, !closed);
            // No vertex changes after this call, so SetClosed itself has to re-place the points.
            // Closing gives the two end vertices a neighbour across the seam, and opening takes it
            // away again.
            spline.SetClosed(closed);
            const BezierSpline expected = MakeSpline<BezierSpline>(
                { Vector3(0.0f), Vector3(1.0f, 1.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f) }, closed);
            ASSERT_EQ(spline.m_bezierData.size(), expected.m_bezierData.size());
            for (std::size_t i = 0; i < expected.m_bezierData.size(); ++i)
            {
                SCOPED_TRACE(testing::Message() << "vertex " << i);
                ExpectVector3Near(spline.m_bezierData[i].m_back, expected.m_bezierData[i].m_back);
                ExpectVector3Near(spline.m_bezierData[i].m_forward, expected.m_bezierData[i].m_forward);
            }
            ExpectVector3Near(spline.GetPosition(SplineAddress(1, 0.5f)), expected.GetPosition(SplineAddress(1, 0.5f)));
        }
        // The closing segment of the arch bulges away from the arch's inside.
        BezierSpline arch = MakeArch();
        arch.SetClosed(true);
        // Segment 2 joins (2, 0, 0) back to the origin. Its arms run parallel to the two sloping
        // sides of the arch and both lead below y = 0. With arms a third of the 2 unit gap, the
        // control points sit at about y = -0.47 and the middle at 0.75 * -0.47, about -0.35.
        const Vector3 middle = arch.GetPosition(SplineAddress(2, 0.5f));
        EXPECT_LT(middle.GetY(), -0.1f);
    }

    TEST(BezierSpline, AssignmentFromAnotherKindKeepsAGranularityOfOne)
    {
        BezierSpline target = MakeArch();
        // A granularity of 5 differs from the 8 that a converted spline reports, so the check
        // after the assignment can tell a kept value from a reset one.
        target.m_granularity = 5;
        target.m_bezierData[1].m_angle = 45.0f;
        // A source of another kind supplies only the vertices here: the target keeps its own
        // granularity, while its entries shrink from three to two and are placed anew.
        target = MakeSpline<LinearSpline>({ Vector3(0.0f), Vector3(3.0f, 0.0f, 0.0f) });
        EXPECT_EQ(target.GetSegmentGranularity(), 5u);
        ASSERT_EQ(target.m_bezierData.size(), 2u);
        ExpectVector3Near(target.m_bezierData[0].m_forward, Vector3(1.0f, 0.0f, 0.0f));

        BezierSpline source = MakeArch();
        source.m_granularity = 1;
        source.m_bezierData[1].m_angle = 45.0f;
        // Between two Bezier splines the granularity and the angles are taken over as they are. A
        // granularity of 1 counts as a real setting here and replaces the 5.
        target = source;
        EXPECT_EQ(target.GetSegmentGranularity(), 1u);
        ASSERT_EQ(target.m_bezierData.size(), 3u);
        EXPECT_EQ(target.m_bezierData[1].m_angle, 45.0f);

        // Assignment through the base re-places the points and drops the angles.
        target = static_cast<const Spline&>(source);
        EXPECT_EQ(target.m_bezierData[1].m_angle, 0.0f);
        EXPECT_EQ(target.GetSegmentGranularity(), 1u);
    }

    TEST(BezierSpline, PastTheEndTheTangentIsTheLastSegmentsEndTangent)
    {
        const BezierSpline spline = MakeArch();
        const Vector3 endTangent = spline.GetTangent(SplineAddress(1, 1.0f));
        // The arch has only segments 0 and 1, so segment 6 is past the end. The address resolves
        // to the very end of the curve and its fraction of 0.2 plays no part.
        ExpectVector3Near(spline.GetTangent(SplineAddress(6, 0.2f)), endTangent);
        ExpectVector3Near(spline.GetPosition(SplineAddress(6, 0.2f)), Vector3(2.0f, 0.0f, 0.0f));
        // At its end a cubic heads from its last inner control point to its last vertex, so the
        // back point of the last vertex fixes the direction.
        ExpectVector3Near(endTangent, (Vector3(2.0f, 0.0f, 0.0f) - spline.m_bezierData[2].m_back).GetNormalized());
    }

    TEST(BezierSpline, SearchesAndBoundsSampleTheCurve)
    {
        const BezierSpline spline = MakeArch();
        const PositionSplineQueryResult nearest = spline.GetNearestAddressPosition(Vector3(1.0f, 2.0f, 0.0f));
        // The peak is both the end of segment 0 and the start of segment 1. The search reports the
        // earlier of the two, so the address is segment 0 with fraction 1.
        ExpectAddressNear(nearest.m_splineAddress, 0, 1.0f);
        EXPECT_NEAR(nearest.m_distanceSq, 1.0f, 1e-5f);

        // The sampled length lies between the chords through the vertices and the control polygon.
        const float length = spline.GetSplineLength();
        EXPECT_GT(length, 2.0f * std::sqrt(2.0f));
        EXPECT_LT(length, 3.0f);
        // The two halves of the arch mirror each other, so the peak lies at exactly half the
        // length, whatever the sampling error of each half.
        EXPECT_NEAR(spline.GetLength(SplineAddress(1, 0.0f)), length * 0.5f, 1e-5f);
        ExpectVector3Near(spline.GetPosition(spline.GetAddressByFraction(0.5f)), Vector3(1.0f, 1.0f, 0.0f), 1e-4f);

        Aabb box;
        // The box is taken after the transform, so the flat arch ends up at z = 2. The curve is
        // level at its peak and does not rise above the vertex, which keeps the top at y = 1.
        spline.GetAabb(box, Transform::CreateTranslation(Vector3(0.0f, 0.0f, 2.0f)));
        ExpectVector3Near(box.GetMin(), Vector3(0.0f, 0.0f, 2.0f));
        ExpectVector3Near(box.GetMax(), Vector3(2.0f, 1.0f, 2.0f));
    }

    // A granularity of 0 is sampled as one straight piece per segment: a length of 0 and a search that reports a hit at
    // the start, wherever the point lies, would be wrong answers.
    TEST(BezierSpline, WithoutSamplesEachSegmentIsOneStraightPiece)
    {
        BezierSpline spline = MakeArch();
        BezierSpline onePiece = MakeArch();
        spline.m_granularity = 0;
        onePiece.m_granularity = 1;
        // One straight piece per segment leaves just the two chords of sqrt(2) each, about 2.828
        // together, which is shorter than the sampled curve.
        EXPECT_NEAR(spline.GetSplineLength(), 2.0f * std::sqrt(2.0f), 1e-5f);
        EXPECT_EQ(spline.GetSegmentLength(1), onePiece.GetSegmentLength(1));
        const PositionSplineQueryResult nearest = spline.GetNearestAddressPosition(Vector3(1.0f, 2.0f, 0.0f));
        ExpectAddressNear(nearest.m_splineAddress, 0, 1.0f);
        EXPECT_NEAR(nearest.m_distanceSq, 1.0f, 1e-5f);
        const RaySplineQueryResult ray = spline.GetNearestAddressRay(Vector3(1.0f, 2.0f, 0.0f), Vector3(0.0f, -1.0f, 0.0f));
        const RaySplineQueryResult onePieceRay = onePiece.GetNearestAddressRay(Vector3(1.0f, 2.0f, 0.0f), Vector3(0.0f, -1.0f, 0.0f));
        // The ray meets the arch at the vertex shared by both segments, so the address is compared
        // with that of the one-piece spline instead of a fixed segment.
        ExpectAddressNear(ray.m_splineAddress, onePieceRay.m_splineAddress.m_segmentIndex, onePieceRay.m_splineAddress.m_segmentFraction);
        EXPECT_EQ(ray.m_distanceSq, onePieceRay.m_distanceSq);
        EXPECT_NEAR(ray.m_rayDistance, 1.0f, 1e-4f);
        Aabb box;
        spline.GetAabb(box, Transform::CreateIdentity());
        ExpectVector3Near(box.GetMin(), Vector3(0.0f));
        ExpectVector3Near(box.GetMax(), Vector3(2.0f, 1.0f, 0.0f));
    }
} // namespace

namespace
{
    // Stored data may carry a granularity of 0: the curve still has its length and its points.
    TEST(BezierSpline, AGranularityOfZeroStillSamplesEverySegment)
    {
        BezierSpline spline = MakeSpline<BezierSpline>({ Vector3(0.0f), Vector3(3.0f, 0.0f, 0.0f), Vector3(6.0f, 0.0f, 0.0f) });
        spline.m_granularity = 0;
        EXPECT_NEAR(spline.GetSegmentLength(0), 3.0f, 1e-4f);
        EXPECT_NEAR(spline.GetSplineLength(), 6.0f, 1e-4f);
        // The vertices are evenly spaced on a line, so distance and fraction grow together: 1.5 of
        // the 3 units is fraction 0.5 of segment 0.
        ExpectAddressNear(spline.GetAddressByDistance(1.5f), 0, 0.5f, 1e-4f);
        const PositionSplineQueryResult nearest = spline.GetNearestAddressPosition(Vector3(4.5f, 1.0f, 0.0f));
        EXPECT_EQ(nearest.m_splineAddress.m_segmentIndex, 1u);
        EXPECT_NEAR(nearest.m_distanceSq, 1.0f, 1e-3f);
        Aabb box;
        spline.GetAabb(box, Transform::CreateIdentity());
        ExpectVector3Near(box.GetMax(), Vector3(6.0f, 0.0f, 0.0f));
    }

    // Stored data need not keep one control entry per vertex: a file may hold fewer entries or more. Queries
    // read nothing outside either list, and once a vertex changes the spline has one entry per vertex again.
    TEST(BezierSpline, ControlDataOutOfStepWithTheVerticesIsMendedByTheNextChange)
    {
        // The arch has three vertices, so these sizes stand for no entries, too few and too many.
        for (const std::size_t stored : { std::size_t{ 0 }, std::size_t{ 1 }, std::size_t{ 5 } })
        {
            SCOPED_TRACE(stored);
            BezierSpline spline = MakeArch();
            spline.m_bezierData.resize(stored);
            // Three vertices make two segments when open, so index 2 also covers an address past
            // the end while the lists disagree.
            for (std::size_t segment = 0; segment < 3; ++segment)
            {
                EXPECT_TRUE(spline.GetPosition(SplineAddress(segment, 0.5f)).IsFinite());
                EXPECT_TRUE(spline.GetNormal(SplineAddress(segment, 0.5f)).IsFinite());
                EXPECT_TRUE(spline.GetTangent(SplineAddress(segment, 0.5f)).IsFinite());
            }
            EXPECT_TRUE(std::isfinite(spline.GetSplineLength()));
            // This first edit must bring the list back to four entries from any of the three
            // sizes. The insert, remove and update after it then work on matching lists.
            spline.m_vertexContainer.AddVertex(Vector3(3.0f, 1.0f, 0.0f));
            EXPECT_EQ(spline.m_bezierData.size(), spline.m_vertexContainer.Size());
            spline.m_vertexContainer.InsertVertex(1, Vector3(0.5f, 2.0f, 0.0f));
            spline.m_vertexContainer.RemoveVertex(0);
            spline.m_vertexContainer.UpdateVertex(0, Vector3(0.0f, 2.0f, 0.0f));
            ASSERT_EQ(spline.m_bezierData.size(), spline.m_vertexContainer.Size());
            const BezierSpline rebuilt(spline);
            for (std::size_t i = 0; i < spline.m_vertexContainer.Size(); ++i)
            {
                ExpectVector3Near(spline.m_bezierData[i].m_back, rebuilt.m_bezierData[i].m_back);
                ExpectVector3Near(spline.m_bezierData[i].m_forward, rebuilt.m_bezierData[i].m_forward);
            }
        }
    }

    // The placement holds at every float scale above the coincidence limit: an arch a hundred quintillion units
    // wide gets the control points of the unit arch, scaled, not NaN from squared lengths.
    TEST(BezierSpline, ControlPointsOfAHugeArchAreTheScaledOnesOfTheUnitArch)
    {
        const BezierSpline unit = MakeArch();
        // The square of 1e20 is 1e40, beyond the float maximum of about 3.4e38, so a length taken
        // through plain squares would become infinite. At 3e37 the widest coordinate is 6e37,
        // which still leaves room for the factor of 3 in the cubic.
        for (const float scale : { 1e20f, 3e37f })
        {
            SCOPED_TRACE(scale);
            const BezierSpline scaled =
                MakeSpline<BezierSpline>({ Vector3(0.0f), Vector3(1.0f, 1.0f, 0.0f) * scale, Vector3(2.0f, 0.0f, 0.0f) * scale });
            ASSERT_EQ(scaled.m_bezierData.size(), 3u);
            for (std::size_t i = 0; i < 3; ++i)
            {
                // Dividing by the scale brings the points back to unit size, so the usual
                // tolerance applies.
                ExpectVector3Near(scaled.m_bezierData[i].m_back / scale, unit.m_bezierData[i].m_back);
                ExpectVector3Near(scaled.m_bezierData[i].m_forward / scale, unit.m_bezierData[i].m_forward);
            }
            ExpectVector3Near(scaled.GetPosition(SplineAddress(0, 0.5f)) / scale, unit.GetPosition(SplineAddress(0, 0.5f)));
            // A tangent has unit length at every scale, so it is compared without dividing.
            EXPECT_TRUE(scaled.GetTangent(SplineAddress(1, 0.25f)).IsClose(unit.GetTangent(SplineAddress(1, 0.25f)), 1e-4f));
        }
    }
    // The owner's callbacks run after the spline's own handling and may edit the spline again (remove, update,
    // insert from inside add, remove and update): the control data stays one entry per vertex, placed as a
    // spline built afresh from the final vertices places it.
    TEST(BezierSpline, EditsFromInsideTheOwnersCallbacksKeepTheControlDataInStep)
    {
        for (const bool closed : { false, true })
        {
            BezierSpline spline = MakeSpline<BezierSpline>(
                { Vector3(0.0f), Vector3(1.0f, 2.0f, 0.0f), Vector3(3.0f, 1.0f, 1.0f), Vector3(4.0f, -1.0f, 0.0f) }, closed);
            int adds = 0;
            int removes = 0;
            int updates = 0;
            // Each counter goes up before its nested edit runs, which ends the chain. AddVertex
            // calls the first callback, which removes vertex 0; the remove callback moves the last
            // vertex; the update callback inserts at index 1; that insert calls the first callback
            // again, which now does nothing. The lambdas hold the spline and the counters by
            // reference, so these must outlive the edits.
            spline.SetCallbacks(
                [&](std::size_t) { if (adds++ == 0) { spline.m_vertexContainer.RemoveVertex(0); } },
                [&](std::size_t) { if (removes++ == 0) { spline.m_vertexContainer.UpdateVertex(spline.m_vertexContainer.GetVertices().size() - 1, Vector3(5.0f, 5.0f, 5.0f)); } },
                [&](std::size_t) { if (updates++ == 0) { spline.m_vertexContainer.InsertVertex(1, Vector3(-2.0f, 0.5f, 3.0f)); } },
                {}, {}, {});
            spline.m_vertexContainer.AddVertex(Vector3(6.0f, 0.0f, -2.0f));
            // The outer add and the nested insert both count as adds. The vertices go from 4 to 5,
            // down to 4, and back to 5.
            EXPECT_EQ(adds, 2);
            EXPECT_EQ(removes, 1);
            EXPECT_EQ(updates, 1);

            const auto& vertices = spline.m_vertexContainer.GetVertices();
            ASSERT_EQ(vertices.size(), 5u);
            ASSERT_EQ(spline.m_bezierData.size(), vertices.size()) << closed;
            BezierSpline fresh;
            // The closed state is set before the first vertex, so the reference spline has the
            // same neighbours across the seam as the edited one.
            fresh.SetClosed(closed);
            for (const Vector3& vertex : vertices)
            {
                fresh.m_vertexContainer.AddVertex(vertex);
            }
            // The cast to the base selects the conversion from a general spline, which places the
            // points from the final vertices, so the reference does not depend on the nested
            // edits.
            const BezierSpline rebuilt(static_cast<const Spline&>(fresh));
            for (std::size_t i = 0; i < vertices.size(); ++i)
            {
                ExpectVector3Near(spline.m_bezierData[i].m_back, rebuilt.m_bezierData[i].m_back);
                ExpectVector3Near(spline.m_bezierData[i].m_forward, rebuilt.m_bezierData[i].m_forward);
            }
        }
    }
} // namespace
