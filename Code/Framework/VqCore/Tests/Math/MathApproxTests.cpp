/*
 * Compares the approximate trigonometric functions with their std:: counterparts over dense
 * sweeps, using small absolute tolerances instead of exact equality. The sine and cosine sweep
 * feeds the scalar and the four-lane form the same angles, so a break in either one shows
 * separately. Points where the choice of a range or a sign decides the result are pinned with
 * fixed values in tests of their own.
 */
#include <VqCore/Math/MathApprox.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace VQ;

    TEST(MathApprox, SineAndCosineStayWithinTheirPolynomialError)
    {
        for (float angle = -20.0f; angle <= 20.0f; angle += 0.0137f)
        {
            float s = 0.0f;
            float c = 0.0f;
            MathApprox::SinCos(angle, s, c);
            EXPECT_NEAR(s, std::sin(angle), 2e-6f) << angle;
            EXPECT_NEAR(c, std::cos(angle), 2e-6f) << angle;

            Simd::Vec4 sines;
            Simd::Vec4 cosines;
            // Lanes 0 and 1 hold opposite angles: the sine must change its sign between them and
            // the cosine must not.
            MathApprox::SinCos(Simd::Load(angle, -angle, angle * 0.5f, 0.0f), sines, cosines);
            EXPECT_NEAR(Simd::Get<0>(sines), std::sin(angle), 2e-6f) << angle;
            EXPECT_NEAR(Simd::Get<1>(sines), std::sin(-angle), 2e-6f) << angle;
            EXPECT_NEAR(Simd::Get<2>(cosines), std::cos(angle * 0.5f), 2e-6f) << angle;
            EXPECT_NEAR(Simd::Get<1>(cosines), std::cos(-angle), 2e-6f) << angle;
        }
    }

    TEST(MathApprox, QuadrantSelectionGivesExactValuesAtTheQuadrantCentres)
    {
        // At multiples of pi/2 the reduced argument is (nearly) zero, so the
        // selected polynomial and its sign alone decide the result.
        struct Case
        {
            float angle;
            float sine;
            float cosine;
        };
        // Example: 4.712389 is three quarter turns, so the sine is -1 and the cosine 0, the same
        // pair as for -pi/2.
        const Case cases[] = {
            { 0.0f, 0.0f, 1.0f },
            { 1.5707964f, 1.0f, 0.0f },
            { 3.1415927f, 0.0f, -1.0f },
            { -1.5707964f, -1.0f, 0.0f },
            { 4.712389f, -1.0f, 0.0f },
        };
        for (const Case& c : cases)
        {
            Simd::Vec4 sines;
            Simd::Vec4 cosines;
            MathApprox::SinCos(Simd::Splat(c.angle), sines, cosines);
            EXPECT_NEAR(Simd::Get<0>(sines), c.sine, 1e-6f) << c.angle;
            EXPECT_NEAR(Simd::Get<0>(cosines), c.cosine, 1e-6f) << c.angle;
            EXPECT_NEAR(Simd::Get<0>(MathApprox::Sin(Simd::Splat(c.angle))), c.sine, 1e-6f) << c.angle;
            EXPECT_NEAR(Simd::Get<0>(MathApprox::Cos(Simd::Splat(c.angle))), c.cosine, 1e-6f) << c.angle;
        }
    }

    TEST(MathApprox, ArcCosineCoversTheWholeRange)
    {
        for (float c = -1.0f; c <= 1.0f; c += 0.001f)
        {
            EXPECT_NEAR(MathApprox::Acos(c), std::acos(c), 3e-6f) << c;
        }
        // The step 0.001 is not exact in a float, so the sweep need not land on 1.0. Both ends are
        // therefore checked on their own, and at 1 the result must be exactly zero.
        EXPECT_FLOAT_EQ(MathApprox::Acos(-1.0f), 3.1415927f);
        EXPECT_EQ(MathApprox::Acos(1.0f), 0.0f);
    }

    TEST(MathApprox, ArcTangentMatchesInEveryRangeAndQuadrant)
    {
        for (float t = -50.0f; t <= 50.0f; t += 0.0731f)
        {
            EXPECT_NEAR(MathApprox::Atan(t), std::atan(t), 2e-6f) << t;
        }
        // The pairs cover all four quadrants with ratios on both sides of 1, from 1/12 to 12. Zero
        // is left out because the axes have their own test.
        const float values[] = { -3.0f, -1.0f, -0.25f, 0.25f, 1.0f, 3.0f };
        for (float y : values)
        {
            for (float x : values)
            {
                EXPECT_NEAR(MathApprox::Atan2(y, x), std::atan2(y, x), 3e-6f) << y << "," << x;
            }
        }
    }

    TEST(MathApprox, Atan2AxisCases)
    {
        EXPECT_FLOAT_EQ(MathApprox::Atan2(2.0f, 0.0f), 1.5707964f);
        EXPECT_FLOAT_EQ(MathApprox::Atan2(-2.0f, 0.0f), -1.5707964f);
        EXPECT_FLOAT_EQ(MathApprox::Atan2(0.0f, -1.0f), 3.1415927f);
        EXPECT_EQ(MathApprox::Atan2(0.0f, 1.0f), 0.0f);
        // With both arguments zero there is no direction and y / x would be NaN; the result is
        // pinned to 0.
        EXPECT_EQ(MathApprox::Atan2(0.0f, 0.0f), 0.0f);
    }
} // namespace
