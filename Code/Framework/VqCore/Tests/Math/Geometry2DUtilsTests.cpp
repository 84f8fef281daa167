#include <VqCore/Math/Geometry2DUtils.h>

#include <Support/RandomRounds.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
    using namespace VQ;
    using namespace VQ::Geometry2DUtils;

    TEST(Geometry2DUtils, PointSegmentDistance)
    {
        struct Case
        {
            Vector2 point, start, end;
            float distanceSq;
        };
        const Case cases[] = {
            { Vector2(0.0f, 1.0f), Vector2(0.0f, 0.0f), Vector2(2.0f, 0.0f), 1.0f },
            { Vector2(1.0f, -3.0f), Vector2(0.0f, 0.0f), Vector2(2.0f, 0.0f), 9.0f },
            { Vector2(3.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(2.0f, 0.0f), 1.0f },
            { Vector2(-1.0f, 1.0f), Vector2(0.0f, 0.0f), Vector2(2.0f, 0.0f), 2.0f },
            { Vector2(1.0f, 1.0f), Vector2(0.0f, 0.0f), Vector2(2.0f, 2.0f), 0.0f },
            // Shorter than epsilon: the start point stands for the segment.
            { Vector2(0.00005f, 1.0f), Vector2(0.0f, 0.0f), Vector2(0.00005f, 0.0f), 1.0f + 0.00005f * 0.00005f },
        };
        for (const Case& c : cases)
        {
            EXPECT_FLOAT_EQ(ShortestDistanceSqPointSegment(c.point, c.start, c.end, 0.0001f), c.distanceSq) << c.point.GetX() << "," << c.point.GetY();
        }
    }

    // With no epsilon to stand for it, a segment of no length is still its start point: the projection onto it has
    // nothing to divide by.
    TEST(Geometry2DUtils, PointToASegmentOfNoLengthWithoutEpsilon)
    {
        const Vector2 point(3.0f, 4.0f);
        const Vector2 start(0.0f, 0.0f);
        for (const float epsilon : { 0.0f, -0.0f })
        {
            EXPECT_FLOAT_EQ(ShortestDistanceSqPointSegment(point, start, start, epsilon), 25.0f) << epsilon;
            EXPECT_FLOAT_EQ(ShortestDistanceSqPointSegment(start, start, start, epsilon), 0.0f) << epsilon;
        }
    }

    TEST(Geometry2DUtils, SignedAreaAndSegmentDistance)
    {
        EXPECT_FLOAT_EQ(Signed2DTriangleArea(Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(0.0f, 1.0f)), 0.5f);
        EXPECT_FLOAT_EQ(Signed2DTriangleArea(Vector2(0.0f, 0.0f), Vector2(0.0f, 1.0f), Vector2(1.0f, 0.0f)), -0.5f);
        EXPECT_FLOAT_EQ(Signed2DTriangleArea(Vector2(1.0f, 1.0f), Vector2(5.0f, 1.0f), Vector2(1.0f, 4.0f)), 6.0f);

        struct Case
        {
            Vector2 a, b, c, d;
            float distanceSq;
        };
        const Case cases[] = {
            { Vector2(0.0f, 0.0f), Vector2(2.0f, 2.0f), Vector2(0.0f, 2.0f), Vector2(2.0f, 0.0f), 0.0f },
            { Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), 1.0f },
            { Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(3.0f, 1.0f), Vector2(3.0f, -1.0f), 4.0f },
            { Vector2(0.0f, 0.0f), Vector2(4.0f, 0.0f), Vector2(2.0f, 3.0f), Vector2(2.0f, 1.0f), 1.0f },
            // Crossing far from every end point: only the crossing test gives 0.
            { Vector2(-10.0f, 0.0f), Vector2(10.0f, 0.0f), Vector2(0.0f, -10.0f), Vector2(0.0f, 10.0f), 0.0f },
            { Vector2(0.0f, 0.0f), Vector2(2.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(1.0f, 5.0f), 0.0f },
        };
        for (const Case& c : cases)
        {
            EXPECT_FLOAT_EQ(ShortestDistanceSqSegmentSegment(c.a, c.b, c.c, c.d), c.distanceSq) << c.c.GetX() << "," << c.c.GetY();
            EXPECT_FLOAT_EQ(ShortestDistanceSqSegmentSegment(c.c, c.d, c.a, c.b), c.distanceSq) << c.c.GetX() << "," << c.c.GetY();
        }
    }

    TEST(Geometry2DUtils, SimpleAndConvexPolygons)
    {
        const std::vector<Vector2> square = { Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(0.0f, 1.0f) };
        const std::vector<Vector2> clockwise(square.rbegin(), square.rend());
        const std::vector<Vector2> bowTie = { Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 0.0f), Vector2(0.0f, 1.0f) };
        // A thin notch: the edges 1-2 and 3-4 come within 0.01 of each other.
        const std::vector<Vector2> notch = { Vector2(0.0f, 0.0f), Vector2(2.0f, 0.0f), Vector2(2.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 0.01f),
                                             Vector2(0.99f, 0.01f), Vector2(0.99f, 1.0f), Vector2(0.0f, 1.0f) };
        const std::vector<Vector2> pentagram = { Vector2(0.0f, 1.0f), Vector2(-0.588f, -0.809f), Vector2(0.951f, 0.309f), Vector2(-0.951f, 0.309f),
                                                 Vector2(0.588f, -0.809f) };
        const std::vector<Vector2> collinearRun = { Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(2.0f, 0.0f), Vector2(2.0f, 1.0f), Vector2(0.0f, 1.0f) };
        const std::vector<Vector2> degenerateTriangle = { Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(2.0f, 0.0f) };
        const std::vector<Vector2> twoPoints = { Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f) };

        struct Case
        {
            const char* what;
            const std::vector<Vector2>& vertices;
            float epsilon;
            bool simple;
            bool convex;
        };
        const Case cases[] = {
            { "square", square, 0.0001f, true, true },
            { "clockwise square", clockwise, 0.0001f, true, false },
            { "bow tie", bowTie, 1e-6f, false, false },
            { "notch, small epsilon", notch, 0.005f, true, false },
            { "notch, large epsilon", notch, 0.02f, false, false },
            { "pentagram", pentagram, 0.0001f, false, false },
            { "collinear run", collinearRun, 0.0001f, true, true },
            { "degenerate triangle", degenerateTriangle, 0.0001f, true, true },
            { "two points", twoPoints, 0.0001f, false, false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(IsSimplePolygon(c.vertices, c.epsilon), c.simple) << c.what;
            EXPECT_EQ(IsConvex(c.vertices), c.convex) << c.what;
        }

        // A gap exactly equal to epsilon still counts as simple.
        const std::vector<Vector2> gapOfOne = { Vector2(0.0f, 0.0f), Vector2(4.0f, 0.0f), Vector2(4.0f, 4.0f), Vector2(3.0f, 4.0f), Vector2(3.0f, 1.0f),
                                                Vector2(2.0f, 1.0f), Vector2(2.0f, 4.0f), Vector2(0.0f, 4.0f) };
        EXPECT_TRUE(IsSimplePolygon(gapOfOne, 1.0f));
        EXPECT_FALSE(IsSimplePolygon(gapOfOne, 1.001f));
    }
    // A star polygon turns left at every corner but winds round its centre more than once: it is not convex,
    // although no single turn is clockwise. The convex polygon on the same corners is.
    TEST(Geometry2DUtils, StarPolygonsThatWindMoreThanOnceAreNotConvex)
    {
        struct Case
        {
            int m_corners;
            int m_step; //!< 1: the convex polygon; more: the star that takes every step-th corner
            bool m_convex;
        };
        const Case cases[] = { { 5, 1, true }, { 5, 2, false }, { 7, 1, true }, { 7, 2, false }, { 7, 3, false }, { 8, 3, false }, { 12, 5, false },
                               { 3, 1, true }, { 40, 1, true }, { 40, 19, false } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "{" << c.m_corners << "/" << c.m_step << "}");
            std::vector<Vector2> star;
            for (int i = 0; i < c.m_corners; ++i)
            {
                const double angle = 2.0 * 3.14159265358979323846 * static_cast<double>((i * c.m_step) % c.m_corners) / c.m_corners;
                star.push_back(Vector2(static_cast<float>(std::cos(angle)) * 10.0f, static_cast<float>(std::sin(angle)) * 10.0f));
            }
            EXPECT_EQ(IsConvex(star), c.m_convex);
        }
    }

    // Coordinates whose products leave the float range, or that are not numbers at all, make every
    // measure NaN; a polygon the tests cannot measure must not pass as simple or convex.
    TEST(Geometry2DUtils, UnmeasurablePolygonsAreNeitherSimpleNorConvex)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float big = 1e20f;
        const float huge = 3e38f; // finite, but the edges' own lengths overflow
        const std::vector<std::vector<Vector2>> polygons = {
            { Vector2(0.0f, 0.0f), Vector2(big, big), Vector2(big, 0.0f), Vector2(0.0f, big) }, // a bow-tie
            { Vector2(-huge, -huge), Vector2(huge, huge), Vector2(huge, -huge), Vector2(-huge, huge) }, // a bow-tie
            { Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(nan, 1.0f), Vector2(0.0f, 1.0f) },
            { Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(nan, nan) },
        };
        for (size_t i = 0; i < polygons.size(); ++i)
        {
            EXPECT_FALSE(IsSimplePolygon(polygons[i], 0.001f)) << i;
            EXPECT_FALSE(IsConvex(polygons[i])) << i;
        }
        // The crossing diagonals of both bow-ties still cross, although a shortcut of the crossing test overflows.
        for (const float scale : { big, huge })
        {
            EXPECT_EQ(ShortestDistanceSqSegmentSegment(Vector2(-scale, -scale), Vector2(scale, scale), Vector2(scale, -scale), Vector2(-scale, scale)),
                0.0f)
                << scale;
        }
    }

    namespace
    {
        //! The sign of the turn a, b, c in exact integer arithmetic.
        int Turn(const int* a, const int* b, const int* c)
        {
            const long long v = static_cast<long long>(b[0] - a[0]) * (c[1] - a[1]) - static_cast<long long>(b[1] - a[1]) * (c[0] - a[0]);
            return (v > 0) - (v < 0);
        }

        bool WithinBox(const int* a, const int* b, const int* p)
        {
            return std::min(a[0], b[0]) <= p[0] && p[0] <= std::max(a[0], b[0]) && std::min(a[1], b[1]) <= p[1] && p[1] <= std::max(a[1], b[1]);
        }

        //! Whether segments pq and rt share a point, crossing or touching, decided exactly.
        bool SegmentsMeet(const int* p, const int* q, const int* r, const int* t)
        {
            const int o1 = Turn(p, q, r);
            const int o2 = Turn(p, q, t);
            const int o3 = Turn(r, t, p);
            const int o4 = Turn(r, t, q);
            if (o1 * o2 < 0 && o3 * o4 < 0)
            {
                return true;
            }
            return (o1 == 0 && WithinBox(p, q, r)) || (o2 == 0 && WithinBox(p, q, t)) || (o3 == 0 && WithinBox(r, t, p)) ||
                (o4 == 0 && WithinBox(r, t, q));
        }
    } // namespace

    TEST(Geometry2DUtils, SimplicityAgreesWithAnExactTestOnSmallIntegerPolygons)
    {
        // On a 5 x 5 grid every float step is exact, so with a small epsilon a polygon is simple exactly when no
        // two edges that are not neighbours cross or touch (neighbours are never compared).
        VqTest::ForEachRandomCase(2500, [](std::uint32_t seed, std::size_t round, std::mt19937& random)
        {
            const auto below = [&random](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
            const int n = 4 + below(4);
            int points[7][2];
            std::vector<Vector2> polygon;
            std::string text;
            for (int i = 0; i < n; ++i)
            {
                points[i][0] = below(5);
                points[i][1] = below(5);
                polygon.emplace_back(static_cast<float>(points[i][0]), static_cast<float>(points[i][1]));
                text += "(" + std::to_string(points[i][0]) + "," + std::to_string(points[i][1]) + ")";
            }
            bool simple = true;
            for (int i = 0; i < n && simple; ++i)
            {
                for (int j = 0; j < n && simple; ++j)
                {
                    const bool neighbours = j == i || j == (i + 1) % n || (j + 1) % n == i;
                    simple = neighbours || !SegmentsMeet(points[i], points[(i + 1) % n], points[j], points[(j + 1) % n]);
                }
            }
            EXPECT_EQ(IsSimplePolygon(polygon, 0.001f), simple) << "seed " << seed << " round " << round << ": " << text;
            return IsSimplePolygon(polygon, 0.001f) == simple;
        });
    }
} // namespace
