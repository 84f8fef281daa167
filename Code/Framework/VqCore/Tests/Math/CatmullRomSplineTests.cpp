/*
 * Checks CatmullRomSpline through positions, tangents, normals, lengths, addresses and bounds,
 * using small splines whose results can be worked out by hand. Two helpers build the inputs, a
 * straight line and an uneven wave, and the tests query the spline by SplineAddress, a segment
 * index plus a fraction within that segment. An open spline uses its first and last vertices only
 * as neighbours that shape the curve, so valid segments start at 1; a closed one uses each vertex
 * as a segment start. The knot exponent is a public field set after construction, and several
 * tests repeat the same checks over different exponents, including degenerate ones.
 */
#include "SplineTestUtils.h"

#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/CatmullRomSpline.h>
#include <VqCore/Math/LinearSpline.h>
#include <VqCore/Math/Transform.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    using namespace VQ;
    using VqTest::ExpectAddressNear;
    using VqTest::ExpectVector3Near;
    using VqTest::MakeSpline;

    // Unit spacing along x makes expected values readable from the address: on segment 1, position
    // is x = 1 + fraction and distance equals the fraction.
    CatmullRomSpline MakeLine()
    {
        return MakeSpline<CatmullRomSpline>({ Vector3(0.0f), Vector3(1.0f, 0.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f), Vector3(3.0f, 0.0f, 0.0f) });
    }

    // The vertices are unevenly spaced and not collinear, so a change of knot exponent really
    // changes the curve. Open, its five vertices give segments 1 and 2; closed, they give segments
    // 0 to 4.
    CatmullRomSpline MakeWave(float alpha, bool closed = false)
    {
        CatmullRomSpline spline = MakeSpline<CatmullRomSpline>({ Vector3(0.0f), Vector3(1.0f, 2.0f, 0.0f), Vector3(3.0f, 2.5f, 1.0f),
                                                                   Vector3(4.0f, 0.0f, -1.0f), Vector3(6.0f, 1.0f, 0.0f) },
            closed);
        spline.m_knotParameterization = alpha;
        return spline;
    }

    TEST(CatmullRomSpline, OpenSplineRunsFromTheSecondToTheSecondLastVertex)
    {
        const CatmullRomSpline spline = MakeLine();
        EXPECT_EQ(spline.GetSegmentCount(), 1u);
        ExpectVector3Near(spline.GetPosition(SplineAddress(1, 0.5f)), Vector3(1.5f, 0.0f, 0.0f));
        // Addresses outside the curve clamp to its nearer end and their fraction is dropped:
        // segment 0 yields vertex 1 and segment 4 yields vertex 2.
        ExpectVector3Near(spline.GetPosition(SplineAddress(0, 0.7f)), Vector3(1.0f, 0.0f, 0.0f));
        ExpectVector3Near(spline.GetPosition(SplineAddress(4, 0.2f)), Vector3(2.0f, 0.0f, 0.0f));
        // Segment 0 lies before the curve's start, so it must add nothing to the total length of
        // 1.
        EXPECT_EQ(spline.GetSegmentLength(0), 0.0f);
        EXPECT_NEAR(spline.GetSplineLength(), 1.0f, 1e-5f);
        ExpectAddressNear(spline.GetAddressByDistance(0.25f), 1, 0.25f);
        // A negative distance clamps to the start, which is segment 1 at fraction 0, not segment
        // 0.
        ExpectAddressNear(spline.GetAddressByDistance(-1.0f), 1, 0.0f);
        // The point sits one unit off the line at x = 1.75, so its nearest point is three quarters
        // of the way from vertex 1 to vertex 2.
        ExpectAddressNear(spline.GetNearestAddressPosition(Vector3(1.75f, 1.0f, 0.0f)).m_splineAddress, 1, 0.75f);
    }

    TEST(CatmullRomSpline, UniformKnotsGiveTheClassicCatmullRomCurve)
    {
        const CatmullRomSpline spline = MakeWave(0.0f);
        const auto& v = spline.m_vertexContainer.GetVertices();
        // Segment s needs vertices s - 1 to s + 2, so with five vertices only 1 and 2 have both
        // neighbours.
        for (u64 segment = 1; segment <= 2; ++segment)
        {
            const Vector3& p0 = v[segment - 1];
            const Vector3& p1 = v[segment];
            const Vector3& p2 = v[segment + 1];
            const Vector3& p3 = v[segment + 2];
            for (float t : { 0.0f, 0.2f, 0.5f, 0.9f, 1.0f })
            {
                // The uniform Catmull-Rom polynomial written out independently of the spline. At t
                // = 0 only 2 * p1 remains, and at t = 1 the terms in p0, p1 and p3 cancel to leave
                // 2 * p2; the final half turns these into the segment's two end vertices.
                const Vector3 expected = (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * (t * t) +
                                             (p1 * 3.0f - p0 - p2 * 3.0f + p3) * (t * t * t)) *
                    0.5f;
                SCOPED_TRACE(testing::Message() << "segment " << segment << " t " << t);
                ExpectVector3Near(spline.GetPosition(SplineAddress(segment, t)), expected, 1e-4f);
            }
        }
    }

    TEST(CatmullRomSpline, EveryParameterizationInterpolatesTheVerticesWithItsDerivativeAsTangent)
    {
        for (float alpha : { 0.0f, 0.5f, 1.0f })
        {
            for (bool closed : { false, true })
            {
                const CatmullRomSpline spline = MakeWave(alpha, closed);
                const auto& v = spline.m_vertexContainer.GetVertices();
                const u64 first = closed ? 0 : 1;
                // For five open vertices the range is 1 up to but not including 3, giving two
                // segments; closed it is 0 up to 5, giving five.
                const u64 end = closed ? v.size() : v.size() - 2;
                EXPECT_EQ(spline.GetSegmentCount(), end - first);
                for (u64 segment = first; segment < end; ++segment)
                {
                    SCOPED_TRACE(testing::Message() << "alpha " << alpha << " closed " << closed << " segment " << segment);
                    ExpectVector3Near(spline.GetPosition(SplineAddress(segment, 0.0f)), v[segment], 1e-4f);
                    // The modulo matters for the closing segment: segment 4 of five ends at vertex
                    // 5 % 5 = 0.
                    ExpectVector3Near(spline.GetPosition(SplineAddress(segment, 1.0f)), v[(segment + 1) % v.size()], 1e-4f);
                    for (float t : { 0.1f, 0.5f, 0.8f })
                    {
                        // The sampled fractions stay well away from 0 and 1, so t - h and t + h
                        // remain inside the segment and the difference is centred. The looser 2e-3
                        // tolerance below allows for the error of subtracting two nearby float
                        // positions.
                        const float h = 1e-3f;
                        const Vector3 secant =
                            (spline.GetPosition(SplineAddress(segment, t + h)) - spline.GetPosition(SplineAddress(segment, t - h))).GetNormalized();
                        const Vector3 tangent = spline.GetTangent(SplineAddress(segment, t));
                        ExpectVector3Near(tangent, secant, 2e-3f);
                        const Vector3 normal = spline.GetNormal(SplineAddress(segment, t));
                        // The normal is the tangent's xy part turned a quarter turn
                        // counterclockwise, with z dropped before normalizing: a tangent of (1, 0,
                        // 0) gives (0, 1, 0).
                        ExpectVector3Near(normal, Vector3(-tangent.GetY(), tangent.GetX(), 0.0f).GetNormalized());
                    }
                }
            }
        }
    }

    // A vertex placed on its neighbour (a vertex just duplicated in an editor)
    // gives a zero knot interval once the exponent is above 0: the curve must
    // stay finite and still run through its vertices.
    TEST(CatmullRomSpline, CoincidentVerticesKeepEveryKnotParameterizationFinite)
    {
        const Vector3 a(0.0f), b(1.0f, 2.0f, 0.0f), c(3.0f, 2.5f, 1.0f), d(4.0f, 0.0f, -1.0f);
        // Segments 1 and 2 are both tested, so a shape covers more than its label: in the second
        // one, segment 1 runs from b to c with a coincident vertex after it, and segment 2 runs
        // from c to c.
        const std::vector<Vector3> shapes[] = {
            { a, a, b, c, d }, // the vertex before a segment on its start
            { a, b, c, c, d }, // the vertex after a segment on its end
            { a, b, b, c, d }, // a segment of no length
        };
        // Exponent 0 is left out because a zero distance raised to 0 is 1, so the uniform case has
        // no zero interval.
        for (float alpha : { 0.5f, 1.0f })
        {
            // Iterating by reference is required: the trace message finds the shape's index by
            // subtracting the array start from this element's address, which a copy would not
            // have.
            for (const std::vector<Vector3>& vertices : shapes)
            {
                CatmullRomSpline spline;
                for (const Vector3& vertex : vertices)
                {
                    spline.m_vertexContainer.AddVertex(vertex);
                }
                spline.m_knotParameterization = alpha;
                for (u64 segment = 1; segment < vertices.size() - 2; ++segment)
                {
                    SCOPED_TRACE(testing::Message() << "alpha " << alpha << " segment " << segment << " of shape " << (&vertices - shapes));
                    ExpectVector3Near(spline.GetPosition(SplineAddress(segment, 0.0f)), vertices[segment], 1e-4f);
                    ExpectVector3Near(spline.GetPosition(SplineAddress(segment, 1.0f)), vertices[segment + 1], 1e-4f);
                    for (float t : { 0.25f, 0.5f, 0.75f })
                    {
                        EXPECT_TRUE(spline.GetPosition(SplineAddress(segment, t)).IsFinite()) << t;
                        EXPECT_TRUE(spline.GetTangent(SplineAddress(segment, t)).IsFinite()) << t;
                    }
                }
                // NaN spreads through sums, so one bad point used in measuring the length would
                // show up here even if the fractions above missed it.
                EXPECT_TRUE(std::isfinite(spline.GetSplineLength())) << alpha;
            }
        }
    }

    // The exponent comes from stored data: one that is not a number, a negative one over coincident
    // vertices, or one so large that the knots leave the float range still gives a curve through the
    // vertices, not NaN.
    TEST(CatmullRomSpline, AnyKnotExponentGivesAFiniteCurveThroughTheVertices)
    {
        const Vector3 a(0.0f), b(1.0f, 2.0f, 0.0f), c(3.0f, 2.5f, 1.0f), d(4.0f, 0.0f, -1.0f);
        // The first shape has no coincident neighbours and tests the exponent alone; the other two
        // combine it with a zero distance before a segment and within one.
        const std::vector<Vector3> shapes[] = { { a, b, c, d, a }, { a, a, b, c, d }, { a, b, b, c, d } };
        // Each exponent breaks a plain power differently. Zero distance to the power -0.5 is
        // infinite; c to d is about 3.35 long, and 3.35 to the power 100 is near 1e52, above the
        // float limit of about 3.4e38; NaN spreads to any nonzero distance's power.
        for (float alpha : { -0.5f, 100.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            for (const std::vector<Vector3>& vertices : shapes)
            {
                CatmullRomSpline spline;
                for (const Vector3& vertex : vertices)
                {
                    spline.m_vertexContainer.AddVertex(vertex);
                }
                spline.m_knotParameterization = alpha;
                for (u64 segment = 1; segment < vertices.size() - 2; ++segment)
                {
                    SCOPED_TRACE(testing::Message() << "alpha " << alpha << " segment " << segment << " of shape " << (&vertices - shapes));
                    ExpectVector3Near(spline.GetPosition(SplineAddress(segment, 0.0f)), vertices[segment], 1e-4f);
                    ExpectVector3Near(spline.GetPosition(SplineAddress(segment, 1.0f)), vertices[segment + 1], 1e-4f);
                    EXPECT_TRUE(spline.GetPosition(SplineAddress(segment, 0.5f)).IsFinite());
                    EXPECT_TRUE(spline.GetTangent(SplineAddress(segment, 0.5f)).IsFinite());
                }
                EXPECT_TRUE(std::isfinite(spline.GetSplineLength())) << alpha;
            }
        }
    }

    TEST(CatmullRomSpline, OpenEndsClampTheTangentToTheCurvesEnds)
    {
        const CatmullRomSpline spline = MakeWave(0.5f);
        ExpectVector3Near(spline.GetTangent(SplineAddress(0, 0.6f)), spline.GetTangent(SplineAddress(1, 0.0f)));
        ExpectVector3Near(spline.GetTangent(SplineAddress(3, 0.2f)), spline.GetTangent(SplineAddress(2, 1.0f)));
        // Index 40 is beyond the vertex array, so clamping has to happen before any vertex is
        // looked up.
        ExpectVector3Near(spline.GetTangent(SplineAddress(40, 0.2f)), spline.GetTangent(SplineAddress(2, 1.0f)));
    }

    TEST(CatmullRomSpline, ClosedSquareHasOneSegmentPerVertex)
    {
        const CatmullRomSpline square = MakeSpline<CatmullRomSpline>(
            { Vector3(0.0f), Vector3(1.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f) }, true);
        EXPECT_EQ(square.GetSegmentCount(), 4u);
        // Vertex 0 is both start and end of the loop, yet the full fraction must report the end of
        // segment 3 and not wrap to segment 0.
        ExpectAddressNear(square.GetAddressByFraction(1.0f), 3, 1.0f);
        ExpectAddressNear(square.GetAddressByFraction(0.0f), 0, 0.0f);
        // Past the end of a closed spline: the end of the last segment, vertex 0.
        ExpectVector3Near(square.GetPosition(SplineAddress(9, 0.3f)), Vector3(0.0f));

        // By symmetry every segment has the same length and the curve bulges past the square.
        const float segmentLength = square.GetSegmentLength(0);
        // The segment joins two points one unit apart, so any bend makes it longer than 1. Halfway
        // along segment 0 the curve is at y = -0.125.
        EXPECT_GT(segmentLength, 1.0f);
        EXPECT_NEAR(square.GetSplineLength(), 4.0f * segmentLength, 1e-4f);
        Aabb box;
        square.GetAabb(box, Transform::CreateIdentity());
        EXPECT_LT(box.GetMin().GetX(), 0.0f);
        EXPECT_GT(box.GetMax().GetY(), 1.0f);
        // The square's symmetry makes the overshoot equal on each side, so the minimum matches on
        // x and y, and the maximum exceeds 1 by as much as the minimum falls below 0.
        EXPECT_NEAR(box.GetMin().GetX(), box.GetMin().GetY(), 1e-5f);
        EXPECT_NEAR(box.GetMax().GetX() - 1.0f, -box.GetMin().GetX(), 1e-5f);
    }

    // Copy construction and assignment treat the exponent differently: the copy resets it to 0,
    // while assignment leaves the target's own value. Both take over the granularity.
    TEST(CatmullRomSpline, CopiesStartUniformWhileAssignmentKeepsTheKnotExponent)
    {
        CatmullRomSpline source = MakeWave(0.5f);
        source.m_granularity = 3;
        const CatmullRomSpline copy(source);
        EXPECT_EQ(copy.m_knotParameterization, 0.0f);
        EXPECT_EQ(copy.GetSegmentGranularity(), 3u);

        // The target starts with values that differ from the source (1.0 against 0.5, and 6
        // against 3), so the checks can tell a kept value from a copied one.
        CatmullRomSpline target;
        target.m_knotParameterization = 1.0f;
        target.m_granularity = 6;
        target = source;
        EXPECT_EQ(target.m_knotParameterization, 1.0f);
        EXPECT_EQ(target.GetSegmentGranularity(), 3u);
        // Assigning from another spline type replaces the vertices but leaves the granularity at
        // the 3 taken over earlier.
        target = MakeSpline<LinearSpline>({ Vector3(0.0f), Vector3(1.0f) });
        EXPECT_EQ(target.GetSegmentGranularity(), 3u);
        EXPECT_EQ(target.m_vertexContainer.Size(), 2u);
    }
} // namespace
