/*
 * Pins exact results of the sphere tessellator, the conversions between segments and rays, the
 * 48-bit random generator and the random quaternions drawn from it. Vertices arrive as a flat list
 * in which three consecutive entries form one triangle, so the tests step through it by three and
 * check both order and winding. The random tests rely on equal seeds giving equal sequences:
 * several generators start from one seed, are driven in different ways and must then agree.
 * Changing the face order, the number of draws or the seeding therefore fails here even if the
 * result still looks plausible.
 */
#include <VqCore/Math/Geometry3DUtils.h>
#include <VqCore/Math/LineSegment.h>
#include <VqCore/Math/RandomRotation.h>
#include <VqCore/Math/Ray.h>
#include <VqCore/Math/SimpleLcgRandom.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace VQ;

    // The squares of these two add up to 1 (0.2764 + 0.7236), so a vertex built from one A, one B
    // and a zero already lies on the unit sphere without normalising.
    const float A = 0.525731146f;
    const float B = 0.850650847f;

    TEST(IcoSphere, DepthZeroIsTheIcosahedronInFaceOrder)
    {
        const VQStd::vector<Vector3> vertices = Geometry3dUtils::GenerateIcoSphere(0);
        // 20 faces with three corners each; corners are repeated per face and not shared through
        // an index.
        ASSERT_EQ(vertices.size(), 60u);
        EXPECT_EQ(vertices[0], Vector3(-B, A, 0.0f));
        EXPECT_EQ(vertices[1], Vector3(-A, 0.0f, B));
        EXPECT_EQ(vertices[2], Vector3(0.0f, B, A));
        // Last face (9, 8, 1).
        EXPECT_EQ(vertices[57], Vector3(A, 0.0f, B));
        EXPECT_EQ(vertices[58], Vector3(A, 0.0f, -B));
        EXPECT_EQ(vertices[59], Vector3(B, A, 0.0f));
        for (size_t i = 0; i < vertices.size(); i += 3)
        {
            // Every face is wound outwards.
            const Vector3 normal = (vertices[i + 1] - vertices[i]).Cross(vertices[i + 2] - vertices[i]);
            // The solid is centred on the origin, so the sum of a face's corners points outwards
            // through its middle. A positive dot product means the corners run counter-clockwise
            // seen from outside; swapping two corners flips the sign. The message gives the face
            // index.
            EXPECT_GT(normal.Dot(vertices[i] + vertices[i + 1] + vertices[i + 2]), 0.0f) << i / 3;
        }
    }

    TEST(IcoSphere, SubdivisionQuadruplesTheTrianglesOnTheUnitSphere)
    {
        const VQStd::vector<Vector3> depth1 = Geometry3dUtils::GenerateIcoSphere(1);
        ASSERT_EQ(depth1.size(), 240u);
        EXPECT_EQ(depth1[0], Vector3(-B, A, 0.0f));
        // A new corner is the midpoint of an edge pushed out to the sphere. The sum needs no
        // halving, since normalising removes any scale.
        EXPECT_EQ(depth1[1], (Vector3(-B, A, 0.0f) + Vector3(-A, 0.0f, B)).GetNormalized());
        EXPECT_EQ(depth1[2], (Vector3(-B, A, 0.0f) + Vector3(0.0f, B, A)).GetNormalized());
        // The second child starts at the parent's second vertex; the fourth at its third.
        EXPECT_EQ(depth1[3], Vector3(-A, 0.0f, B));
        EXPECT_EQ(depth1[9], Vector3(0.0f, B, A));

        const VQStd::vector<Vector3> depth3 = Geometry3dUtils::GenerateIcoSphere(3);
        // Each level multiplies the triangles by four: 4^3 = 64, hence 3840 vertices or 1280
        // triangles.
        ASSERT_EQ(depth3.size(), 60u * 64u);
        for (size_t i = 0; i < depth3.size(); i += 3)
        {
            ASSERT_NEAR(depth3[i].GetLength(), 1.0f, 1e-6f);
            const Vector3 normal = (depth3[i + 1] - depth3[i]).Cross(depth3[i + 2] - depth3[i]);
            // On a unit sphere around the origin a corner is its own outward direction, so a
            // single corner replaces the sum used at depth zero.
            ASSERT_GT(normal.Dot(depth3[i]), 0.0f) << i / 3;
        }
    }

    TEST(IcoSphere, DepthIsCappedAtNine)
    {
        // One generation only: a depth-9 sphere takes a quarter of a gigabyte.
        const VQStd::vector<Vector3> capped = Geometry3dUtils::GenerateIcoSphere(200);
        // The requested 200 comes back as 9 levels: 4^9 = 2^18 = 262144 triangles per base face,
        // 15728640 vertices in total.
        ASSERT_EQ(capped.size(), 60u * (1u << 18));
        EXPECT_EQ(capped.front(), Vector3(-B, A, 0.0f));
        EXPECT_NEAR(capped.back().GetLength(), 1.0f, 1e-6f);
        // The front, middle and back stand in for a walk over the whole list.
        EXPECT_NEAR(capped[capped.size() / 2].GetLength(), 1.0f, 1e-6f);
    }

    TEST(LineSegment, PointsAlongTheSegmentAndRays)
    {
        const LineSegment segment(Vector3(1.0f, 2.0f, 3.0f), Vector3(3.0f, 2.0f, -1.0f));
        EXPECT_EQ(segment.GetPoint(0.0f), segment.GetStart());
        EXPECT_EQ(segment.GetPoint(0.5f), Vector3(2.0f, 2.0f, 1.0f));
        // The parameter is not clamped: 2 runs one full difference (2, 0, -4) past the end.
        EXPECT_EQ(segment.GetPoint(2.0f), Vector3(5.0f, 2.0f, -5.0f));
        EXPECT_EQ(segment.GetDifference(), Vector3(2.0f, 0.0f, -4.0f));

        // The ray's direction is the unit vector along the segment, so the segment's
        // own length takes the ray back to its end.
        const Ray ray = Ray::CreateFromLineSegment(segment);
        EXPECT_EQ(ray.GetOrigin(), segment.GetStart());
        // The difference (2, 0, -4) has squared length 4 + 0 + 16 = 20.
        const float length = std::sqrt(20.0f);
        EXPECT_EQ(ray.GetDirection(), Vector3(2.0f / length, 0.0f, -4.0f / length));
        EXPECT_NEAR(ray.GetDirection().GetLength(), 1.0f, 1e-6f);
        const LineSegment back = LineSegment::CreateFromRayAndLength(ray, length);
        EXPECT_EQ(back.GetStart(), segment.GetStart());
        // The end is rebuilt from a rounded direction times a rounded length, so it needs a
        // tolerance, while the start is carried through unchanged.
        EXPECT_TRUE(back.GetEnd().IsClose(segment.GetEnd(), 1e-5f));

        const Ray axis = Ray::CreateFromLineSegment(LineSegment(Vector3(1.0f, 2.0f, 3.0f), Vector3(1.0f, 2.0f, 7.0f)));
        EXPECT_EQ(axis.GetOrigin(), Vector3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(axis.GetDirection(), Vector3(0.0f, 0.0f, 1.0f));

        // Equal ends give no direction. The result is NaN rather than a zero vector, so a caller
        // that may hold such a segment has to test for it; isnan is needed because NaN compares
        // unequal even to itself.
        const Ray degenerate = Ray::CreateFromLineSegment(LineSegment(Vector3(1.0f), Vector3(1.0f)));
        EXPECT_TRUE(std::isnan(degenerate.GetDirection().GetX()));
    }

    TEST(LineSegment, RaysOfVeryLongAndVeryShortSegmentsHaveAUnitDirection)
    {
        // The squared lengths of these segments lie past the float range or below its smallest normal value.
        struct Case
        {
            Vector3 m_start;
            Vector3 m_end;
            Vector3 m_direction;
        };
        // The second segment is 5e19 long and its square, 2.5e39, exceeds the largest float of
        // about 3.4e38; 1e-25 squared is 1e-50, which rounds to zero. Dividing by a length taken
        // from such squares would give a zero or infinite direction. The 0.6 and 0.8 come from
        // 3-4-5 triangles.
        const Case cases[] = {
            { Vector3(-1e20f, 0.0f, 0.0f), Vector3(1e20f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f) },
            { Vector3(0.0f), Vector3(3e19f, -4e19f, 0.0f), Vector3(0.6f, -0.8f, 0.0f) },
            { Vector3(0.0f, 0.0f, 1e38f), Vector3(0.0f, 0.0f, -2e38f), Vector3(0.0f, 0.0f, -1.0f) },
            { Vector3(0.0f), Vector3(1e-25f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f) },
            { Vector3(0.0f), Vector3(3e-30f, 4e-30f, 0.0f), Vector3(0.6f, 0.8f, 0.0f) },
            { Vector3(0.0f), Vector3(0.0f, -1e-40f, 0.0f), Vector3(0.0f, -1.0f, 0.0f) },
            // Finite ends whose difference itself lies past the float range.
            { Vector3(-3e38f, 0.0f, 0.0f), Vector3(3e38f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f) },
            { Vector3(-3e38f, 3e38f, 1.0f), Vector3(3e38f, -3e38f, 1.0f), Vector3(0.70710678f, -0.70710678f, 0.0f) },
        };
        for (const Case& c : cases)
        {
            const Ray ray = Ray::CreateFromLineSegment(LineSegment(c.m_start, c.m_end));
            EXPECT_TRUE(ray.GetDirection().IsClose(c.m_direction, 1e-6f))
                << ray.GetDirection().GetX() << " " << ray.GetDirection().GetY() << " " << ray.GetDirection().GetZ();
        }
    }

    TEST(SimpleLcgRandom, FollowsThe48BitRecurrence)
    {
        // Reference recurrence written out independently of the class.
        unsigned long long state = (42ULL & ((1ULL << 48) - 1)) ^ 0x5DEECE66DULL;
        SimpleLcgRandom random(42);
        for (int i = 0; i < 5; ++i)
        {
            // The product can wrap at 64 bits without harm: 2^48 divides 2^64, so the low 48 bits
            // that the mask keeps are still right.
            state = (state * 0x5DEECE66DULL + 0xBULL) & ((1ULL << 48) - 1);
            // The state advances before it is read, and the output is its upper 32 bits: a value
            // below 2^48 shifted by 16 fits an unsigned int exactly.
            EXPECT_EQ(random.GetRandom(), static_cast<unsigned int>(state >> 16));
        }
        // Pins 1234 as the seed used when none is given.
        SimpleLcgRandom defaulted;
        SimpleLcgRandom seeded(1234);
        EXPECT_EQ(defaulted.GetRandom(), seeded.GetRandom());
        // Seeds differing only above bit 48 give the same sequence.
        SimpleLcgRandom high(42ULL | (1ULL << 50));
        SimpleLcgRandom low(42);
        EXPECT_EQ(high.GetRandom(), low.GetRandom());

        SimpleLcgRandom floats(7);
        // Starting at the opposite ends of the range lets the first draw replace both.
        float minimum = 1.0f, maximum = 0.0f;
        for (int i = 0; i < 1000; ++i)
        {
            const float f = floats.GetRandomFloat();
            ASSERT_GE(f, 0.0f);
            ASSERT_LT(f, 1.0f);
            minimum = std::fmin(minimum, f);
            maximum = std::fmax(maximum, f);
        }
        // With 1000 uniform draws the chance of none falling below 0.01 is about 0.99^1000, or
        // 0.00004. The fixed seed makes the outcome the same on each run.
        EXPECT_LT(minimum, 0.01f);
        EXPECT_GT(maximum, 0.99f);
    }

    TEST(RandomRotation, UnitReproducibleAndThreeDrawsLong)
    {
        // Two of these generators build quaternions side by side to show equal results; the third
        // only consumes numbers, to measure how many a quaternion takes.
        SimpleLcgRandom a(99);
        SimpleLcgRandom b(99);
        SimpleLcgRandom c(99);
        double meanW = 0.0;
        for (int i = 0; i < 200; ++i)
        {
            const Quaternion qa = CreateRandomQuaternion(a);
            const Quaternion qb = CreateRandomQuaternion(b);
            EXPECT_EQ(qa, qb);
            EXPECT_NEAR(qa.GetLength(), 1.0f, 1e-3f);
            c.GetRandomFloat();
            c.GetRandomFloat();
            c.GetRandomFloat();
            // A quaternion and its negation describe the same rotation, so the sign of w carries
            // no meaning and is dropped before averaging.
            meanW += std::fabs(qa.GetW());
        }
        // After 200 quaternions against 600 plain floats both generators must stand at the same
        // place. One draw more or less per quaternion would shift everything that later uses the
        // same generator.
        EXPECT_EQ(a.GetRandom(), c.GetRandom());

        // The first draw decides the split between the two halves.
        SimpleLcgRandom probe(5);
        const float u1 = probe.GetRandomFloat();
        SimpleLcgRandom again(5);
        const Quaternion q = CreateRandomQuaternion(again);
        // The first draw is the squared length of the x and y part, which leaves 1 - u1 for z and
        // w.
        EXPECT_NEAR(q.GetX() * q.GetX() + q.GetY() * q.GetY(), u1, 1e-3f);
        // Uniform rotations have E|w| = 4 / (3 pi), not the 0.5 of a uniform number.
        EXPECT_NEAR(meanW / 200.0, 4.0 / (3.0 * 3.14159265), 0.06);
    }
} // namespace
