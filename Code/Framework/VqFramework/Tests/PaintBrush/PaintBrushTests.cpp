/*
 * Tests one brush directly, with recorders listening at its address. Paint mode encloses a stroke,
 * and a stroke encloses the paint and smooth calls. Such a call turns the way since the last stamp
 * into new stamp centres and their region, then hands listeners two functions: one that tells
 * which points the stamps cover and how strongly, and one that blends or smooths a value. The
 * later tests call the brush again from inside its own notifications, where its state, the news
 * heard last and its destruction have to agree.
 */
#include "PaintableRecorder.h"

#include <VqFramework/PaintBrush/PaintBrush.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <functional>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>
#include <limits>
#include <memory>
#include <numeric>

namespace
{
    using VqFramework::PaintBrush;
    using VqFramework::PaintBrushBlendMode;
    using VqFramework::PaintBrushSettings;
    using VqFramework::PaintBrushSmoothMode;
    using Events = std::vector<std::string>;

    // Brushes and listeners have to use the same pair: a brush sends its news to this address, and
    // a listener connected elsewhere hears nothing of it.
    const VQ::EntityComponentIdPair Owner(VQ::EntityId(42), 7);

    struct PaintBrushTest : ::testing::Test
    {
        VqTest::RecordingTrace m_trace;
        VqFrameworkTest::PaintableRecorder m_paintable{ Owner };
        PaintBrushSettings m_settings; // size 10, distance 25%: stamps 2.5 apart
    };

    TEST_F(PaintBrushTest, StampsKeepTheirSpacingAcrossCalls)
    {
        PaintBrush brush(Owner);
        brush.BeginPaintMode();
        brush.BeginBrushStroke(m_settings);
        std::vector<VQ::Vector3> stamps;
        VQ::Aabb region;
        // The first call of a stroke has no way behind it and stamps at the location itself, with
        // the height of 9 dropped to 0.
        brush.CalculateBrushStampCentersAndStrokeRegion(VQ::Vector3(0, 0, 9), m_settings, stamps, region);
        ASSERT_EQ(stamps.size(), 1u);
        EXPECT_TRUE(stamps[0].IsClose(VQ::Vector3(0, 0, 0)));
        EXPECT_TRUE(region.GetMin().IsClose(VQ::Vector3(-5, -5, -5)) && region.GetMax().IsClose(VQ::Vector3(5, 5, 5)));

        // From 0 to 6.25 there is room for stamps at 2.5 and 5, and 1.25 is left over. The list
        // holds those two alone, so the call replaces its former content.
        brush.CalculateBrushStampCentersAndStrokeRegion(VQ::Vector3(6.25f, 0, 0), m_settings, stamps, region);
        ASSERT_EQ(stamps.size(), 2u);
        EXPECT_TRUE(stamps[0].IsClose(VQ::Vector3(2.5f, 0, 0)));
        EXPECT_TRUE(stamps[1].IsClose(VQ::Vector3(5.0f, 0, 0)));
        // The region covers this call's stamps and not the whole stroke: 2.5 - 5 gives -2.5 and 5
        // + 5 gives 10.
        EXPECT_TRUE(region.GetMin().IsClose(VQ::Vector3(-2.5f, -5, -5)) && region.GetMax().IsClose(VQ::Vector3(10, 5, 5)));

        // The half stamp distance left over is used up first.
        brush.CalculateBrushStampCentersAndStrokeRegion(VQ::Vector3(7.5f, 0, 0), m_settings, stamps, region);
        // The last stamp is at 5, so the 1.25 left over plus the 1.25 moved now make one full
        // distance of 2.5.
        ASSERT_EQ(stamps.size(), 1u);
        EXPECT_TRUE(stamps[0].IsClose(VQ::Vector3(7.5f, 0, 0)));
        brush.EndBrushStroke();
        brush.EndPaintMode();
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(PaintBrushTest, SettingsThatPaintNothingStampNothingAndTrackNothing)
    {
        struct Case
        {
            const char* m_name;
            void (*m_change)(PaintBrushSettings&);
        };
        const Case cases[] = {
            { "opacity", [](PaintBrushSettings& s) { s.SetColor(VQ::Color(1, 1, 1, 0)); } },
            { "flow", [](PaintBrushSettings& s) { s.SetFlowPercent(0); } },
            { "size", [](PaintBrushSettings& s) { s.SetSize(0); } },
            { "distance", [](PaintBrushSettings& s) { s.SetDistancePercent(0); } },
        };
        for (const Case& c : cases)
        {
            PaintBrushSettings settings;
            // The change leaves one factor at zero: no opacity, no flow, no area, or no distance
            // between stamps, with which a walk along the track would not advance.
            c.m_change(settings);
            PaintBrush brush(Owner);
            brush.BeginPaintMode();
            brush.BeginBrushStroke(settings);
            // Drops the entered and started news, along with the closing news that the brush of
            // the row before sent when it was destroyed.
            m_paintable.m_events.clear();
            brush.PaintToLocation(VQ::Vector3(1, 1, 0), settings);
            EXPECT_TRUE(m_paintable.m_events.empty()) << c.m_name;
            // Tracking was not restarted by the empty call: the next real call starts a track.
            std::vector<VQ::Vector3> stamps;
            VQ::Aabb region;
            // Had the empty call stored (1, 1), the way to (3, 3) would be about 2.83 long and the
            // one stamp would fall 2.5 along it, near (2.77, 2.77), instead of at (3, 3).
            brush.CalculateBrushStampCentersAndStrokeRegion(VQ::Vector3(3, 3, 0), m_settings, stamps, region);
            ASSERT_EQ(stamps.size(), 1u) << c.m_name;
            EXPECT_TRUE(stamps[0].IsClose(VQ::Vector3(3, 3, 0))) << c.m_name;
        }
    }

    TEST_F(PaintBrushTest, FarAndNonFiniteMovesStampABoundedTrack)
    {
        // A brush position from a ray that misses can be far away or not finite at all: the
        // stamps along such a move would never end (the leftover distance no longer shrinks
        // in float) or would not fit in memory.
        struct Case
        {
            const char* m_name;
            VQ::Vector3 m_to;
            std::size_t m_stamps; // 1: the track restarts there; 0: the move is ignored
        };
        const float inf = std::numeric_limits<float>::infinity();
        // At 2.5 apart, the first row would need 400 million stamps. In the second the coordinates
        // are finite but their squared length overflows float, so a length worked out that way is
        // infinite. Both are still places and restart the track, while the last two name no place
        // at all.
        const Case cases[] = {
            { "far", VQ::Vector3(1e9f, 0, 0), 1 },
            { "past float range", VQ::Vector3(3e38f, 3e38f, 0), 1 },
            { "infinite", VQ::Vector3(inf, 0, 0), 0 },
            { "nan", VQ::Vector3(std::numeric_limits<float>::quiet_NaN(), 0, 0), 0 },
        };
        for (const Case& c : cases)
        {
            PaintBrush brush(Owner);
            brush.BeginPaintMode();
            brush.BeginBrushStroke(m_settings);
            std::vector<VQ::Vector3> stamps;
            VQ::Aabb region;
            // Puts the track near the end of the float range, so that the very next move, back to
            // the origin, is already too long to be stamped.
            brush.CalculateBrushStampCentersAndStrokeRegion(VQ::Vector3(-3e38f, 0, 0), m_settings, stamps, region);
            brush.CalculateBrushStampCentersAndStrokeRegion(VQ::Vector3(0, 0, 0), m_settings, stamps, region);
            ASSERT_EQ(stamps.size(), 1u) << c.m_name << ": from past the float range the track restarts";
            EXPECT_TRUE(stamps[0].IsClose(VQ::Vector3(0, 0, 0))) << c.m_name;

            brush.CalculateBrushStampCentersAndStrokeRegion(c.m_to, m_settings, stamps, region);
            ASSERT_EQ(stamps.size(), c.m_stamps) << c.m_name;
            if (c.m_stamps == 1)
            {
                EXPECT_TRUE(stamps[0] == c.m_to) << c.m_name;
                continue;
            }
            // An ignored move hands back an empty list and a region that is not valid, so the
            // region of the call before can't be mistaken for a new one.
            EXPECT_FALSE(region.IsValid()) << c.m_name;
            // The ignored move left the track where it was.
            brush.CalculateBrushStampCentersAndStrokeRegion(VQ::Vector3(2.5f, 0, 0), m_settings, stamps, region);
            ASSERT_EQ(stamps.size(), 1u) << c.m_name;
            EXPECT_TRUE(stamps[0].IsClose(VQ::Vector3(2.5f, 0, 0))) << c.m_name;
        }
    }

    TEST_F(PaintBrushTest, PointOpacitiesFollowHardnessAndFlow)
    {
        const std::vector<VQ::Vector3> stamp{ VQ::Vector3(0, 0, 0) };
        // Relative to the radius of 5 the points lie on the rim, in the centre, outside and half
        // way out. The first is at height 3, which makes it 5.83 from the stamp in space but 5 in
        // the plane, and the plane distance decides.
        const std::vector<VQ::Vector3> points{ VQ::Vector3(5, 0, 3), VQ::Vector3(0, 0, 1), VQ::Vector3(6, 0, 0), VQ::Vector3(2.5f, 0, 0) };
        std::vector<VQ::Vector3> valid;
        std::vector<float> opacities;

        m_settings.SetHardnessPercent(0);
        PaintBrush::CalculatePointsInBrush(m_settings, stamp, points, valid, opacities);
        // With hardness 0 the opacity falls to 0 at the rim, and a point with none is left out
        // just like the one at 6, so the centre and the half way point remain, in input order.
        ASSERT_EQ(valid.size(), 2u);
        EXPECT_TRUE(valid[0].IsClose(VQ::Vector3(0, 0, 1))); // the input point, Z kept
        EXPECT_FLOAT_EQ(opacities[0], 1.0f);
        EXPECT_FLOAT_EQ(opacities[1], 0.5f); // half way out: smooth step 0.5

        m_settings.SetHardnessPercent(100);
        m_settings.SetFlowPercent(50);
        PaintBrush::CalculatePointsInBrush(m_settings, stamp, points, valid, opacities);
        ASSERT_EQ(valid.size(), 3u); // the rim point now counts, at full flow
        EXPECT_FLOAT_EQ(opacities[0], 0.5f);

        const std::vector<VQ::Vector3> twice{ VQ::Vector3(0, 0, 0), VQ::Vector3(0, 0, 0) };
        // The second stamp covers part of what the first left open: 0.5 + (1 - 0.5) * 0.5 = 0.75.
        PaintBrush::CalculatePointsInBrush(m_settings, twice, std::vector<VQ::Vector3>{ VQ::Vector3(0, 0, 0) }, valid, opacities);
        ASSERT_EQ(opacities.size(), 1u);
        EXPECT_FLOAT_EQ(opacities[0], 0.75f);
    }

    TEST_F(PaintBrushTest, PointsNoStampCoversAreLeftOut)
    {
        // A component's points are its own data, and the settings may be written past their setters; neither a
        // point with no place nor a brush with no size may come back as painted.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        struct Case
        {
            const char* what;
            VQ::Vector3 point;
            float size;
        };
        // A NaN distance compares false with any radius, so a check that drops points farther out
        // than the radius would let it through. With size 0 a point on the stamp has distance 0
        // and radius 0, where a ratio of the two is NaN as well.
        const Case cases[] = {
            { "a point with a NaN coordinate", VQ::Vector3(nan, 0, 0), 10.0f },
            { "a point with NaN in both plane coordinates", VQ::Vector3(nan, nan, 0), 10.0f },
            { "a point at infinity", VQ::Vector3(inf, 0, 0), 10.0f },
            { "a point on the stamp of a brush of size 0", VQ::Vector3(0, 0, 0), 0.0f },
            { "a point near the stamp of a brush of negative size", VQ::Vector3(1, 0, 0), -10.0f },
        };
        struct Unchecked : PaintBrushSettings
        {
            void WriteSize(float size) { m_size = size; }
        };
        const std::vector<VQ::Vector3> stamp{ VQ::Vector3(0, 0, 0) };
        for (const Case& c : cases)
        {
            Unchecked settings;
            settings.SetHardnessPercent(0);
            settings.WriteSize(c.size);
            std::vector<VQ::Vector3> valid;
            std::vector<float> opacities;
            PaintBrush::CalculatePointsInBrush(settings, stamp, std::vector<VQ::Vector3>{ c.point }, valid, opacities);
            EXPECT_TRUE(valid.empty()) << c.what << ": opacity " << (opacities.empty() ? 0.0f : opacities[0]);
            // An opacity belongs to the point at the same index, so the lists have to be equally
            // long even when nothing is covered.
            EXPECT_EQ(valid.size(), opacities.size()) << c.what;
        }
    }

    // Stored settings are read past the setters: a hardness or flow that is no number made the stamp's opacity NaN,
    // which the limit to 1 passed as full opacity, whatever the flow. Such a stamp covers nothing.
    TEST_F(PaintBrushTest, AHardnessOrFlowThatIsNoNumberPaintsNoPointFully)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        struct Unchecked : PaintBrushSettings
        {
            void Write(float hardness, float flow)
            {
                m_hardnessPercent = hardness;
                m_flowPercent = flow;
            }
        };
        const struct
        {
            const char* what;
            float hardness;
            float flow;
        } cases[] = {
            { "hardness NaN at flow 50%", nan, 50.0f },
            { "flow NaN", 50.0f, nan },
            { "both NaN", nan, nan },
        };
        // Two overlapping stamps and points within 5 of both, so with real numbers all three would
        // be covered and the opacity built up over more than one stamp is in play.
        const std::vector<VQ::Vector3> stamps{ VQ::Vector3(0, 0, 0), VQ::Vector3(1, 0, 0) };
        const std::vector<VQ::Vector3> points{ VQ::Vector3(0, 0, 0), VQ::Vector3(0.5f, 0, 0), VQ::Vector3(4, 0, 0) };
        for (const auto& c : cases)
        {
            Unchecked settings;
            settings.Write(c.hardness, c.flow);
            std::vector<VQ::Vector3> valid;
            std::vector<float> opacities;
            PaintBrush::CalculatePointsInBrush(settings, stamps, points, valid, opacities);
            EXPECT_TRUE(valid.empty()) << c.what << ": " << ::testing::PrintToString(opacities);
            EXPECT_EQ(valid.size(), opacities.size()) << c.what;
        }
    }

    TEST_F(PaintBrushTest, BlendModes)
    {
        struct Case
        {
            PaintBrushBlendMode m_mode;
            float m_base;
            float m_intensity;
            float m_opacity;
            float m_expected;
        };
        using M = PaintBrushBlendMode;
        // Results stay within 0..1 and are mixed with the base by opacity. Normal at 0.5 gives 0.2
        // + (0.6 - 0.2) * 0.5 = 0.4, and Add of 0.8 and 0.5 stops at 1. Overlay depends on the
        // base: 2 * 0.25 * 0.5 = 0.25 below one half, 1 - 2 * 0.25 * 0.5 = 0.75 above. At opacity
        // 0 the base comes back.
        const Case cases[] = {
            { M::Normal, 0.2f, 0.6f, 1.0f, 0.6f }, { M::Normal, 0.2f, 0.6f, 0.5f, 0.4f }, { M::Add, 0.8f, 0.5f, 1.0f, 1.0f },
            { M::Subtract, 0.3f, 0.5f, 1.0f, 0.0f }, { M::Multiply, 0.5f, 0.5f, 1.0f, 0.25f }, { M::Screen, 0.5f, 0.5f, 1.0f, 0.75f },
            { M::Darken, 0.3f, 0.6f, 1.0f, 0.3f }, { M::Lighten, 0.3f, 0.6f, 1.0f, 0.6f }, { M::Average, 0.2f, 0.6f, 1.0f, 0.4f },
            { M::Overlay, 0.25f, 0.5f, 1.0f, 0.25f }, { M::Overlay, 0.75f, 0.5f, 1.0f, 0.75f }, { M::Add, 0.2f, 0.4f, 0.0f, 0.2f },
        };
        for (const Case& c : cases)
        {
            const auto blend = PaintBrush::GetBlendFunction(c.m_mode);
            ASSERT_TRUE(blend);
            EXPECT_FLOAT_EQ(blend(c.m_base, c.m_intensity, c.m_opacity), c.m_expected) << int(c.m_mode);
        }
        // An unknown mode yields an empty function, so a caller has to test it before the call.
        // The single assert expected next also shows that the modes in the table raised none.
        EXPECT_FALSE(PaintBrush::GetBlendFunction(PaintBrushBlendMode(9)));
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Unknown PaintBrushBlendMode type: 9" }));
    }

    TEST_F(PaintBrushTest, GaussianWeightsAreNormalisedAndPeakInTheCentre)
    {
        // A radius of r gives (2r + 1) squared weights: 9 for 1, 49 for 3. Index 4 is the centre
        // of the 3 by 3 grid, 0 and 8 are opposite corners, and 1 is the middle of an edge, nearer
        // to the centre than a corner.
        const std::vector<float> weights = PaintBrush::CalculateGaussianWeights(1);
        ASSERT_EQ(weights.size(), 9u);
        EXPECT_NEAR(std::accumulate(weights.begin(), weights.end(), 0.0f), 1.0f, 1e-6f);
        EXPECT_EQ(std::max_element(weights.begin(), weights.end()) - weights.begin(), 4);
        EXPECT_FLOAT_EQ(weights[0], weights[8]);
        EXPECT_GT(weights[1], weights[0]);
        EXPECT_EQ(PaintBrush::CalculateGaussianWeights(3).size(), 49u);
    }

    TEST_F(PaintBrushTest, PaintingAndSmoothingHandTheComponentTheirFunctions)
    {
        PaintBrush brush(Owner);
        brush.BeginPaintMode();
        brush.BeginBrushStroke(m_settings);
        m_paintable.m_probePoints = { VQ::Vector3(1, 1, 0), VQ::Vector3(50, 0, 0) };
        brush.PaintToLocation(VQ::Vector3(0, 0, 0), m_settings);
        ASSERT_EQ(m_paintable.m_events, (Events{ "entered", "started", "paint" }));
        ASSERT_EQ(m_paintable.m_validPoints.size(), 1u);
        EXPECT_TRUE(m_paintable.m_validPoints[0].IsClose(VQ::Vector3(1, 1, 0)));
        EXPECT_FLOAT_EQ(m_paintable.m_blend(0.0f, 1.0f, 1.0f), 1.0f);

        struct Case
        {
            PaintBrushSmoothMode m_mode;
            std::vector<float> m_kernel;
            float m_expected;
        };
        // Mean is 1.0 / 4. Median sorts to 0.1, 0.2, 0.3, 0.4 and, with an even count, takes the
        // upper of the middle two, not their average of 0.25. The nine Gaussian weights sum to 1,
        // so equal values of 0.5 stay 0.5; nine fits the radius of 1.
        const Case cases[] = {
            { PaintBrushSmoothMode::Mean, { 0.1f, 0.2f, 0.3f, 0.4f }, 0.25f },
            { PaintBrushSmoothMode::Median, { 0.4f, 0.1f, 0.3f, 0.2f }, 0.3f },
            { PaintBrushSmoothMode::Gaussian, std::vector<float>(9, 0.5f), 0.5f },
        };
        for (const Case& c : cases)
        {
            m_settings.SetSmoothMode(c.m_mode);
            // The brush does not move between these calls; without the reset the next one would
            // find no way to cover and make no stamp, and the recorder would keep the functions of
            // the call before.
            brush.ResetBrushStrokeTracking();
            brush.SmoothToLocation(VQ::Vector3(0, 0, 0), m_settings);
            ASSERT_TRUE(m_paintable.m_smooth);
            std::vector<float> kernel = c.m_kernel;
            EXPECT_FLOAT_EQ(m_paintable.m_smooth(0.0f, kernel, 1.0f), c.m_expected) << int(c.m_mode);
        }
        ASSERT_EQ(m_paintable.m_offsets.size(), 9u);
        EXPECT_TRUE(m_paintable.m_offsets.front().IsClose(VQ::Vector3(-1, -1, 0)));

        m_settings.SetSmoothingRadius(2);
        // Spacing counts the positions skipped between neighbours, so 1 makes steps of 2. Radius 2
        // then gives 5 by 5 offsets from -2 * 2 = -4 to 4, with X running fastest: the second
        // offset is (-2, -4).
        m_settings.SetSmoothingSpacing(1);
        brush.ResetBrushStrokeTracking();
        brush.SmoothToLocation(VQ::Vector3(0, 0, 0), m_settings);
        ASSERT_EQ(m_paintable.m_offsets.size(), 25u);
        EXPECT_TRUE(m_paintable.m_offsets.front().IsClose(VQ::Vector3(-4, -4, 0)));
        EXPECT_TRUE(m_paintable.m_offsets[1].IsClose(VQ::Vector3(-2, -4, 0)));
        EXPECT_TRUE(m_paintable.m_offsets.back().IsClose(VQ::Vector3(4, 4, 0)));

        // Red and green match the X and Y asked for, while the height of 9 does not show in the
        // colour.
        EXPECT_TRUE(brush.UseEyedropper(VQ::Vector3(0.25f, 0.5f, 9)).IsClose(VQ::Color(0.25f, 0.5f, 0, 1)));
        EXPECT_TRUE(PaintBrush(VQ::EntityComponentIdPair(VQ::EntityId(1), 1)).UseEyedropper(VQ::Vector3(1, 1, 1)).IsClose(VQ::Color(0, 0, 0, 0)));
    }

    TEST_F(PaintBrushTest, ASmoothingRadiusWrittenPastItsRangeIsLimitedByTheBrush)
    {
        // Scripts and serialized settings write the radius without the setter's clamping: the
        // kernel of a huge radius does not fit in memory (or its float walk never ends).
        struct Unchecked : PaintBrushSettings
        {
            void WriteRadius(size_t radius) { m_smoothingRadius = radius; }
        };
        struct Case
        {
            size_t m_radius;
            std::size_t m_offsets;
        };
        // The brush holds the radius to 1..10: the two huge values count as 10, giving 21 * 21 =
        // 441 offsets, and 0 counts as 1, giving 9. A radius of 3 passes as it is.
        for (const Case& c : { Case{ 1000000, 441 }, Case{ size_t(1) << 40, 441 }, Case{ 0, 9 }, Case{ 3, 49 } })
        {
            Unchecked settings;
            settings.WriteRadius(c.m_radius);
            PaintBrush brush(Owner);
            brush.BeginPaintMode();
            brush.BeginBrushStroke(settings);
            brush.SmoothToLocation(VQ::Vector3(0, 0, 0), settings);
            EXPECT_EQ(m_paintable.m_offsets.size(), c.m_offsets) << c.m_radius;
            ASSERT_TRUE(m_paintable.m_smooth) << c.m_radius;
            // One value per offset; weights made for the radius as written would not match them in
            // number.
            std::vector<float> kernel(c.m_offsets, 0.5f);
            EXPECT_FLOAT_EQ(m_paintable.m_smooth(0.0f, kernel, 1.0f), 0.5f) << c.m_radius << ": the weights fit the offsets";
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(PaintBrushTest, AModeWrittenPastItsEnumerationPaintsNothingInsteadOfHandingOverAnEmptyFunction)
    {
        // The setters take any value (scripts and serialized settings write them too); the component
        // would call whatever function it is handed, and an empty one throws.
        struct Case
        {
            bool m_smooth;
            PaintBrushBlendMode m_blendMode;
            PaintBrushSmoothMode m_smoothMode;
            const char* m_assert;
        };
        const Case cases[] = {
            { false, PaintBrushBlendMode(9), PaintBrushSmoothMode::Gaussian, "Unknown PaintBrushBlendMode type: 9" },
            { true, PaintBrushBlendMode::Normal, PaintBrushSmoothMode(7), "Unknown PaintBrushSmoothMode type: 7" },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            // The brush of the row before closed itself at the end of its scope, and that news
            // would otherwise head this row's list.
            m_paintable.m_events.clear();
            PaintBrushSettings settings;
            settings.SetBlendMode(c.m_blendMode);
            settings.SetSmoothMode(c.m_smoothMode);
            PaintBrush brush(Owner);
            brush.BeginPaintMode();
            brush.BeginBrushStroke(settings);
            c.m_smooth ? brush.SmoothToLocation(VQ::Vector3(0, 0, 0), settings) : brush.PaintToLocation(VQ::Vector3(0, 0, 0), settings);
            EXPECT_EQ(m_paintable.m_events, (Events{ "entered", "started" })) << c.m_assert;
            EXPECT_TRUE(m_trace.HasAssert(c.m_assert)) << c.m_assert;
        }
    }

    TEST_F(PaintBrushTest, CallsOutOfOrderAreReportedAndSkipped)
    {
        {
            PaintBrush brush(Owner);
            // One call, two reports: missing paint mode and missing stroke are checked apart.
            brush.PaintToLocation(VQ::Vector3(0, 0, 0), m_settings);
            // Refused, so no stroke is open when paint mode begins; the second BeginPaintMode is
            // refused likewise and sends no second entered.
            brush.BeginBrushStroke(m_settings);
            brush.BeginPaintMode();
            brush.BeginPaintMode();
            brush.BeginBrushStroke(m_settings);
            // Refused while the stroke is open, so the brush stays in paint mode and its
            // destructor has both left to close.
            brush.EndPaintMode();
            EXPECT_TRUE(brush.IsInPaintMode());
        }
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "PaintToLocation() called on a brush that isn't in paint mode.",
                                         "PaintToLocation() called on a brush that isn't in a brush stroke.",
                                         "BeginBrushStroke() called on a brush that isn't in paint mode.",
                                         "BeginPaintMode() called on a brush that's already in paint mode.",
                                         "EndPaintMode() called while a brush stroke is still active." }));
        // Destruction closed the stroke and paint mode.
        EXPECT_EQ(m_paintable.m_events, (Events{ "entered", "started", "finished", "exited" }));
    }

    // A listener may switch the brush back from inside the news of its switch: the listeners after it are then
    // last told what the brush is, not what it was a moment before.
    TEST_F(PaintBrushTest, ABrushSwitchedBackByAListenerOfItsNewsIsLastToldAsItIs)
    {
        // Runs one action on one chosen event. The function is moved out before the call, because
        // the action makes the brush send news that comes back here.
        struct Switcher : VqFramework::PaintBrushNotificationBus::MultiHandler
        {
            Switcher() { BusConnect(Owner); }
            ~Switcher() override { BusDisconnect(); }
            void OnPaintModeEntered() override { Hear("entered"); }
            void OnPaintModeExited() override { Hear("exited"); }
            void OnBrushStrokeStarted(const VQ::Color&) override { Hear("started"); }
            void OnBrushStrokeFinished() override { Hear("finished"); }
            void Hear(const std::string& news)
            {
                if (m_act && news == m_on)
                {
                    std::exchange(m_act, nullptr)();
                }
            }
            std::string m_on;
            std::function<void()> m_act;
        };
        const struct
        {
            const char* m_row;
            const char* m_on;
            bool m_paintModeFirst;
            bool m_strokeFirst;
            // The first function is the call under test, the second what the listener does from
            // inside it; the fields after them give the state the brush must end in and the last
            // news the later recorder must have heard.
            void (*m_call)(PaintBrush&, const PaintBrushSettings&);
            void (*m_act)(PaintBrush&, const PaintBrushSettings&);
            bool m_inPaintMode;
            bool m_inStroke;
            const char* m_last;
        } rows[] = {
            { "paint mode ended by a listener of its start", "entered", false, false, [](PaintBrush& b, const PaintBrushSettings&) { b.BeginPaintMode(); },
                [](PaintBrush& b, const PaintBrushSettings&) { b.EndPaintMode(); }, false, false, "exited" },
            { "paint mode begun again by a listener of its end", "exited", true, false, [](PaintBrush& b, const PaintBrushSettings&) { b.EndPaintMode(); },
                [](PaintBrush& b, const PaintBrushSettings&) { b.BeginPaintMode(); }, true, false, "entered" },
            { "a stroke ended by a listener of its start", "started", true, false,
                [](PaintBrush& b, const PaintBrushSettings& s) { b.BeginBrushStroke(s); }, [](PaintBrush& b, const PaintBrushSettings&) { b.EndBrushStroke(); },
                true, false, "finished" },
            { "a stroke begun again by a listener of its end", "finished", true, true,
                [](PaintBrush& b, const PaintBrushSettings&) { b.EndBrushStroke(); },
                [](PaintBrush& b, const PaintBrushSettings& s) { b.BeginBrushStroke(s); }, true, true, "started" },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_row);
            {
                PaintBrush brush(Owner);
                if (row.m_paintModeFirst)
                {
                    brush.BeginPaintMode();
                }
                if (row.m_strokeFirst)
                {
                    brush.BeginBrushStroke(m_settings);
                }
                // The listeners come after the preparing calls, so they hear the tested switch
                // alone, and the switcher connects ahead of the recorder because the recorder
                // stands for a listener told after it.
                Switcher switcher;
                VqFrameworkTest::PaintableRecorder later(Owner);
                switcher.m_on = row.m_on;
                const PaintBrushSettings& settings = m_settings;
                switcher.m_act = [&brush, &row, &settings] { row.m_act(brush, settings); };
                row.m_call(brush, m_settings);
                EXPECT_EQ(switcher.m_act, nullptr) << "the listener did not act";
                EXPECT_EQ(brush.IsInPaintMode(), row.m_inPaintMode);
                EXPECT_EQ(brush.IsInBrushStroke(), row.m_inStroke);
                ASSERT_FALSE(later.m_events.empty());
                EXPECT_EQ(later.m_events.back(), row.m_last) << ::testing::PrintToString(later.m_events);
                // No news may come twice in a row: "entered", "exited" would pass, "exited",
                // "exited" would not.
                EXPECT_TRUE(std::adjacent_find(later.m_events.begin(), later.m_events.end()) == later.m_events.end())
                    << ::testing::PrintToString(later.m_events);
            }
            // The nested call is in order at the time it is made: the brush has changed its state
            // before it tells anyone, so ending paint mode from "entered" raises no assert.
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        }
    }
    TEST_F(PaintBrushTest, StampsAreHandedOnlyToListenersStillInTheStrokeTheyWereMadeIn)
    {
        // A paintable that ends the stroke (or the session, with the brush) when it is handed stamps: the
        // listeners after it have heard the stroke finish, and stamps after that would be painted outside
        // any stroke, past whatever they closed on its end.
        struct Ender : VqFramework::PaintBrushNotificationBus::MultiHandler
        {
            Ender() { BusConnect(Owner); }
            ~Ender() override { BusDisconnect(); }
            void OnPaintStamps(const VQ::Color&, const VQ::Aabb&, PointsInStrokeFn&, BlendFn&) override { Act(); }
            void OnSmoothStamps(const VQ::Color&, const VQ::Aabb&, PointsInStrokeFn&, VQStd::span<const VQ::Vector3>, SmoothingFn&) override
            {
                Act();
            }
            void Act()
            {
                if (m_act)
                {
                    std::exchange(m_act, nullptr)();
                }
            }
            std::function<void()> m_act;
        };
        const struct
        {
            const char* m_row;
            bool m_smooth;
            int m_act; // 0 ends the stroke, 1 ends it and begins another, 2 destroys the brush
            // No row lists a paint or smooth event: the recorder connects after the listener that
            // ends the stroke, and by its turn the stroke the stamps belong to is over. This holds
            // even when another stroke is open by then.
            Events m_heard;
        } rows[] = {
            { "painting, the stroke ended", false, 0, { "entered", "started", "finished" } },
            { "smoothing, the stroke ended", true, 0, { "entered", "started", "finished" } },
            { "painting, another stroke begun", false, 1, { "entered", "started", "finished", "started" } },
            { "smoothing, the brush destroyed", true, 2, { "entered", "started", "finished", "exited" } },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_row);
            // Held by pointer, so that the listener can destroy the brush in the middle of its own
            // call.
            auto brush = std::make_unique<PaintBrush>(Owner);
            Ender ender;
            VqFrameworkTest::PaintableRecorder later(Owner);
            brush->BeginPaintMode();
            brush->BeginBrushStroke(m_settings);
            ender.m_act = [&brush, &row, this]
            {
                if (row.m_act == 2)
                {
                    brush.reset();
                    return;
                }
                brush->EndBrushStroke();
                if (row.m_act == 1)
                {
                    brush->BeginBrushStroke(m_settings);
                }
            };
            // Taken before the call because the owning pointer may be emptied during it.
            // Afterwards it may point to a destroyed brush, so it is not used again.
            PaintBrush* const painting = brush.get();
            if (row.m_smooth)
            {
                painting->SmoothToLocation(VQ::Vector3::CreateZero(), m_settings);
            }
            else
            {
                painting->PaintToLocation(VQ::Vector3::CreateZero(), m_settings);
            }
            EXPECT_EQ(ender.m_act, nullptr) << "the listener did not act";
            EXPECT_EQ(later.m_events, row.m_heard);
            // Comes after the comparison, since destroying a living brush sends its closing news
            // to the recorder; on an emptied pointer it does nothing.
            brush.reset();
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        }
    }
} // namespace

namespace
{
    // The closing news a brush sends as it is destroyed reaches code that may begin a stroke or paint mode again
    // on it: the brush is going all the same, so the component is still last told that both have ended.
    TEST_F(PaintBrushTest, ABrushBegunAgainFromTheNewsOfItsDestructionStillClosesEverything)
    {
        struct Restarter : VqFramework::PaintBrushNotificationBus::MultiHandler
        {
            Restarter() { BusConnect(Owner); }
            ~Restarter() override { BusDisconnect(); }
            void OnPaintModeExited() override { Hear("exited"); }
            void OnBrushStrokeFinished() override { Hear("finished"); }
            void Hear(const std::string& news)
            {
                if (m_act && news == m_on)
                {
                    std::exchange(m_act, nullptr)();
                }
            }
            std::string m_on;
            std::function<void()> m_act;
        };
        const struct
        {
            const char* m_on;
            // Whether a stroke is open when the brush goes. In the last row the destructor sends
            // finished first, and the restart comes with the exit after it.
            bool m_stroke;
            void (*m_act)(PaintBrush&, const PaintBrushSettings&);
        } rows[] = {
            { "finished", true, [](PaintBrush& b, const PaintBrushSettings& s) { b.BeginBrushStroke(s); } },
            { "exited", false, [](PaintBrush& b, const PaintBrushSettings&) { b.BeginPaintMode(); } },
            { "exited", true, [](PaintBrush& b, const PaintBrushSettings&) { b.BeginPaintMode(); } },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(std::string("begun again on ") + row.m_on);
            // Both listeners outlive the block with the brush, so they are still connected when
            // its destructor sends news.
            Restarter restarter;
            VqFrameworkTest::PaintableRecorder later(Owner);
            {
                PaintBrush brush(Owner);
                brush.BeginPaintMode();
                if (row.m_stroke)
                {
                    brush.BeginBrushStroke(m_settings);
                }
                restarter.m_on = row.m_on;
                const PaintBrushSettings& settings = m_settings;
                PaintBrush* const going = &brush;
                // Fires at the closing brace, inside the destructor, where the begin call is
                // refused with an assert.
                restarter.m_act = [going, &row, &settings] { row.m_act(*going, settings); };
            }
            EXPECT_EQ(restarter.m_act, nullptr) << "the listener did not act";
            const auto count = [&later](const char* news) { return std::count(later.m_events.begin(), later.m_events.end(), news); };
            EXPECT_EQ(count("entered"), count("exited")) << ::testing::PrintToString(later.m_events);
            EXPECT_EQ(count("started"), count("finished")) << ::testing::PrintToString(later.m_events);
            ASSERT_FALSE(later.m_events.empty());
            EXPECT_EQ(later.m_events.back(), "exited") << ::testing::PrintToString(later.m_events);
            // Only the first row tries to begin a stroke; the two that act on the exit try to
            // begin paint mode.
            const std::string refused = row.m_stroke && std::string(row.m_on) == "finished" ? "BeginBrushStroke() called on a brush that is being destroyed."
                                                                                             : "BeginPaintMode() called on a brush that is being destroyed.";
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ refused });
            // The trace belongs to the fixture, so without this the next row would find two
            // entries where it expects one.
            m_trace.Clear();
        }
    }
} // namespace
