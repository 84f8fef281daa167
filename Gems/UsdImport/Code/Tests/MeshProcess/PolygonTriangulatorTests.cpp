// Triangulation of polygon faces: winding about the normal, concave and
// degenerate polygons, and the z-order index of large polygons.

#include <Common/MeshProcess/PolygonTriangulator.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <set>

namespace
{
    using namespace pxr;

    double SignedArea2d(const std::vector<std::array<double, 2>>& p, uint32_t a, uint32_t b, uint32_t c)
    {
        return (p[b][0] - p[a][0]) * (p[c][1] - p[a][1]) - (p[b][1] - p[a][1]) * (p[c][0] - p[a][0]);
    }

    struct FaceCase
    {
        const char* name;
        std::vector<GfVec3f> points;
        GfVec3f normal;
        std::size_t triangles; // expected count
    };

    // Corners in face order; the normal as a caller computes it from the first three corners.
    std::vector<FaceCase> FaceCases()
    {
        const std::vector<GfVec3f> pentagonXy{ { 0, 0, 0 }, { 2, 0, 0 }, { 3, 1, 0 }, { 1, 3, 0 }, { -1, 1, 0 } };
        std::vector<GfVec3f> reversed(pentagonXy.rbegin(), pentagonXy.rend());
        const std::vector<GfVec3f> pentagonXz{ { 0, 0, 0 }, { 0, 0, 2 }, { 1, 0, 3 }, { 3, 0, 1 }, { 1, 0, -1 } };
        std::vector<GfVec3f> pentagonXzReversed(pentagonXz.rbegin(), pentagonXz.rend());
        const std::vector<GfVec3f> pentagonYz{ { 0, 0, 0 }, { 0, 2, 0 }, { 0, 3, 1 }, { 0, 1, 3 }, { 0, -1, 1 } };
        // An arrow head: concave at corner 3, counter-clockwise about +z.
        const std::vector<GfVec3f> arrow{ { 0, 0, 0 }, { 4, 0, 0 }, { 4, 4, 0 }, { 2, 1, 0 }, { 0, 4, 0 } };
        // A star of ten corners, concave at every other one.
        std::vector<GfVec3f> star;
        for (int i = 0; i < 10; ++i)
        {
            const double angle = i * 3.14159265358979 / 5;
            const float r = i % 2 ? 1.0f : 3.0f;
            star.emplace_back(static_cast<float>(r * std::cos(angle)), static_cast<float>(r * std::sin(angle)), 0.0f);
        }
        const std::vector<GfVec3f> repeated{ { 0, 0, 0 }, { 2, 0, 0 }, { 2, 0, 0 }, { 2, 2, 0 }, { 0, 2, 0 } };
        const std::vector<GfVec3f> collinear{ { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 }, { 2, 2, 0 }, { 0, 2, 0 } };
        const std::vector<GfVec3f> flat{ { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 }, { 3, 0, 0 }, { 4, 0, 0 } };
        return {
            { "convex pentagon, +z", pentagonXy, { 0, 0, 1 }, 3 },
            { "reversed pentagon, -z", reversed, { 0, 0, -1 }, 3 },
            { "pentagon in xz, +y", pentagonXz, { 0, 1, 0 }, 3 },
            { "reversed pentagon in xz, -y", pentagonXzReversed, { 0, -1, 0 }, 3 },
            { "pentagon in yz, +x", pentagonYz, { 1, 0, 0 }, 3 },
            { "concave arrow, +z", arrow, { 0, 0, 1 }, 3 },
            { "concave star, +z", star, { 0, 0, 1 }, 8 },
            { "repeated corner", repeated, { 0, 0, 1 }, 2 },
            { "three collinear corners", collinear, { 0, 0, 1 }, 3 },
            { "zero area", flat, { 0, 0, 1 }, 0 },
        };
    }

    TEST(PolygonTriangulatorTest, FacesTriangulateInTheirOwnWinding)
    {
        for (const FaceCase& c : FaceCases())
        {
            const VtVec3fArray points(c.points.begin(), c.points.end());
            std::vector<int32_t> corners(points.size());
            std::iota(corners.begin(), corners.end(), 0);
            VQStd::vector<uint32_t> out{ 99 };
            UsdImport::TriangulateFace(points, corners, static_cast<uint32_t>(corners.size()), out, c.normal);
            ASSERT_EQ(out.size(), 3 * c.triangles) << c.name;

            double area = 0.0;
            for (std::size_t t = 0; t < out.size(); t += 3)
            {
                for (std::size_t k = 0; k < 3; ++k)
                {
                    EXPECT_LT(out[t + k], points.size()) << c.name;
                }
                const GfVec3f a = points[out[t]], b = points[out[t + 1]], cc = points[out[t + 2]];
                const GfVec3f n = GfCross(b - a, cc - a);
                // Every triangle turns about the face normal as the face does.
                EXPECT_GT(n * c.normal, 0.0f) << c.name << " triangle " << t / 3;
                area += 0.5 * std::sqrt(static_cast<double>(n * n));
            }
            if (std::string(c.name) == "concave arrow, +z")
            {
                // The triangles cover the polygon exactly (16 - 6 = 10) and never the notch.
                EXPECT_NEAR(area, 10.0, 1e-9);
            }
            if (std::string(c.name) == "concave star, +z")
            {
                double polygonArea = 0.0;
                for (std::size_t i = 0; i < points.size(); ++i)
                {
                    const GfVec3f& p = points[i];
                    const GfVec3f& q = points[(i + 1) % points.size()];
                    polygonArea += 0.5 * (p[0] * q[1] - q[0] * p[1]);
                }
                EXPECT_NEAR(area, polygonArea, 1e-5);
            }
        }
    }

    TEST(PolygonTriangulatorTest, LargeRingsUseTheZOrderIndexAndStayValid)
    {
        // A ring of 81 points (hashed ear test) and one of 80 (plain test), both concave combs.
        for (std::size_t n : { 80u, 81u, 1000u })
        {
            UsdImport::PolygonRing ring;
            for (std::size_t i = 0; i < n; ++i)
            {
                const double angle = 2.0 * 3.14159265358979 * static_cast<double>(i) / static_cast<double>(n);
                const double r = i % 2 ? 0.7 : 1.0;
                ring.push_back({ r * std::cos(angle), r * std::sin(angle) });
            }
            const std::vector<uint32_t> triangles = UsdImport::TriangulatePolygon({ ring });
            ASSERT_EQ(triangles.size(), 3 * (n - 2)) << n;
            std::set<uint32_t> used;
            for (std::size_t t = 0; t < triangles.size(); t += 3)
            {
                EXPECT_GT(SignedArea2d(ring, triangles[t], triangles[t + 1], triangles[t + 2]), 0.0) << n;
                used.insert(triangles.begin() + t, triangles.begin() + t + 3);
            }
            EXPECT_EQ(used.size(), n);
        }
        EXPECT_TRUE(UsdImport::TriangulatePolygon({}).empty());
        EXPECT_TRUE(UsdImport::TriangulatePolygon({ { { 0, 0 }, { 1, 0 } } }).empty());
    }

    TEST(PolygonTriangulatorTest, LargeRingsWithPointsThatAreNotNumbersStillTriangulate)
    {
        // A ring past the hashing threshold with one corner that is not a number,
        // or an infinite one that makes the extent infinite: its z-order values
        // come from a bounded grid (the sanitized build reports any conversion
        // of such a value to an integer) and the result names only ring points.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        for (const std::array<double, 2>& odd : { std::array<double, 2>{ nan, nan }, { inf, 0.0 }, { 0.0, -inf }, { nan, 0.5 } })
        {
            UsdImport::PolygonRing ring;
            for (std::size_t i = 0; i < 100; ++i)
            {
                const double angle = 2.0 * 3.14159265358979 * static_cast<double>(i) / 100.0;
                ring.push_back({ std::cos(angle), std::sin(angle) });
            }
            ring[50] = odd;
            const std::vector<uint32_t> triangles = UsdImport::TriangulatePolygon({ ring });
            EXPECT_EQ(triangles.size() % 3, 0u);
            EXPECT_LE(triangles.size(), 3u * 98u);
            for (uint32_t index : triangles)
            {
                EXPECT_LT(index, ring.size()) << odd[0] << " " << odd[1];
            }
        }
    }
} // namespace
