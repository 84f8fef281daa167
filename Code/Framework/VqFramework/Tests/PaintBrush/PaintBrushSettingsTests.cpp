/*
 * Treats the brush settings as plain values: setters are fed numbers in and out of range and NaN,
 * and the getters must report the limited result. A subclass counts the two change hooks and opens
 * up two percent fields, so a test can write a field directly and then call its change handler.
 * The last test runs the static reflection on a serialize context and then on a behavior context
 * and pins the names registered there, because stored data and scripts find members by name.
 */
#include <VqFramework/PaintBrush/PaintBrushSettings.h>

#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
    using VqFramework::PaintBrushSettings;

    //! Counts the change hooks and lets the tests write what the property editor writes.
    struct ObservedSettings : PaintBrushSettings
    {
        void OnSizeRangeChanged() override { ++m_rangeChanges; }
        VQ::u32 OnSettingsChanged() override
        {
            // Counted before forwarding, so the base hook still runs and its result is returned
            // unchanged.
            ++m_changes;
            return PaintBrushSettings::OnSettingsChanged();
        }
        using PaintBrushSettings::m_intensityPercent;
        using PaintBrushSettings::m_opacityPercent;
        int m_rangeChanges = 0;
        int m_changes = 0;
    };

    TEST(PaintBrushSettings, SizeRangeClampsBoundsAndSize)
    {
        struct Case
        {
            float m_size;
            float m_min;
            float m_max;
            float m_expectedMin;
            float m_expectedMax;
            float m_expectedSize;
        };
        // Row one lowers the minimum of 20 to the maximum of 10. Row two raises -5 to 0 and pulls
        // the size of 500 down to 300. In row three the maximum of -1 becomes 0 and takes both the
        // minimum of 8 and the size of 5 down with it.
        const Case cases[] = {
            { 10.0f, 20.0f, 10.0f, 10.0f, 10.0f, 10.0f },
            { 500.0f, -5.0f, 300.0f, 0.0f, 300.0f, 300.0f },
            { 5.0f, 8.0f, -1.0f, 0.0f, 0.0f, 0.0f },
        };
        for (const Case& c : cases)
        {
            ObservedSettings settings;
            // Set ahead of the range, so that it is the range call that has to move a size outside
            // the new bounds; 500 still fits under the default maximum of 1024.
            settings.SetSize(c.m_size);
            settings.SetSizeRange(c.m_min, c.m_max);
            EXPECT_FLOAT_EQ(settings.GetSizeMin(), c.m_expectedMin);
            EXPECT_FLOAT_EQ(settings.GetSizeMax(), c.m_expectedMax);
            EXPECT_FLOAT_EQ(settings.GetSize(), c.m_expectedSize);
            EXPECT_EQ(settings.m_rangeChanges, 1);
            // Two setter calls make two notices in all: pulling the size into the new range adds
            // none of its own.
            EXPECT_EQ(settings.m_changes, 2);
        }
        // The step is a hundredth of the width of the range: (1024 - 0) / 100 with the default
        // bounds.
        EXPECT_FLOAT_EQ(PaintBrushSettings().GetSizeStep(), 10.24f);
    }

    TEST(PaintBrushSettings, SettersClampTheirValues)
    {
        PaintBrushSettings settings;
        settings.SetSmoothingRadius(0);
        EXPECT_EQ(settings.GetSmoothingRadius(), 1u);
        settings.SetSmoothingRadius(25);
        EXPECT_EQ(settings.GetSmoothingRadius(), 10u);
        settings.SetSmoothingSpacing(80);
        EXPECT_EQ(settings.GetSmoothingSpacing(), 50u);
        settings.SetHardnessPercent(150.0f);
        EXPECT_FLOAT_EQ(settings.GetHardnessPercent(), 100.0f);
        settings.SetFlowPercent(-1.0f);
        EXPECT_FLOAT_EQ(settings.GetFlowPercent(), 0.0f);
        settings.SetDistancePercent(-3.0f);
        EXPECT_FLOAT_EQ(settings.GetDistancePercent(), 0.0f);
        // Distance has a floor of 0 but is not held to 100 like hardness, so stamps may lie
        // farther apart than the brush is wide.
        settings.SetDistancePercent(400.0f);
        EXPECT_FLOAT_EQ(settings.GetDistancePercent(), 400.0f);
        settings.SetSize(5000.0f);
        EXPECT_FLOAT_EQ(settings.GetSize(), 1024.0f);
    }

    // A value that is no number passes every clamp of the setters unchanged (each comparison with it is false), and
    // a size bound of no number let later sizes past both bounds: a size of -5 was stored.
    TEST(PaintBrushSettings, SettersKeepTheirValueForOneThatIsNoNumber)
    {
        using Setter = std::function<void(PaintBrushSettings&, float)>;
        struct Case
        {
            const char* m_name;
            Setter m_set;
        };
        // The two range rows pass the other bound with the value it already has, so a refused NaN
        // has to leave the whole range as it was.
        const Case cases[] = {
            { "size", [](PaintBrushSettings& s, float v) { s.SetSize(v); } },
            { "size minimum", [](PaintBrushSettings& s, float v) { s.SetSizeRange(v, 300.0f); } },
            { "size maximum", [](PaintBrushSettings& s, float v) { s.SetSizeRange(2.0f, v); } },
            { "hardness", [](PaintBrushSettings& s, float v) { s.SetHardnessPercent(v); } },
            { "flow", [](PaintBrushSettings& s, float v) { s.SetFlowPercent(v); } },
            { "distance", [](PaintBrushSettings& s, float v) { s.SetDistancePercent(v); } },
        };
        for (const Case& c : cases)
        {
            for (float nan : { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN() })
            {
                SCOPED_TRACE(c.m_name);
                ObservedSettings settings;
                settings.SetSizeRange(2.0f, 300.0f);
                settings.SetSize(40.0f);
                settings.SetHardnessPercent(30.0f);
                settings.SetFlowPercent(60.0f);
                settings.SetDistancePercent(25.0f);
                c.m_set(settings, nan);
                EXPECT_FLOAT_EQ(settings.GetSizeMin(), 2.0f);
                EXPECT_FLOAT_EQ(settings.GetSizeMax(), 300.0f);
                // (300 - 2) / 100, so a NaN that reached either bound would show here too.
                EXPECT_FLOAT_EQ(settings.GetSizeStep(), 2.98f);
                EXPECT_FLOAT_EQ(settings.GetSize(), 40.0f);
                EXPECT_FLOAT_EQ(settings.GetHardnessPercent(), 30.0f);
                EXPECT_FLOAT_EQ(settings.GetFlowPercent(), 60.0f);
                EXPECT_FLOAT_EQ(settings.GetDistancePercent(), 25.0f);
                // Both bounds have to go on limiting later sizes: -5 rises to 2 and 1e30 drops to
                // 300.
                settings.SetSize(-5.0f);
                EXPECT_FLOAT_EQ(settings.GetSize(), 2.0f);
                settings.SetSize(1e30f);
                EXPECT_FLOAT_EQ(settings.GetSize(), 300.0f);
            }
        }
    }

    TEST(PaintBrushSettings, ColourIntensityAndOpacityStayConsistent)
    {
        ObservedSettings settings;
        settings.SetColor(VQ::Color(0.25f, 0.5f, 0.75f, 0.5f));
        // Intensity follows the red channel, 0.25 here; an average of the three would give 50 and
        // the largest would give 75. Opacity comes from alpha.
        EXPECT_FLOAT_EQ(settings.GetIntensityPercent(), 25.0f);
        EXPECT_FLOAT_EQ(settings.GetOpacityPercent(), 50.0f);
        // Writing the field alone changes nothing else; the handler called next turns 40% into a
        // grey of 0.4 in all three channels and keeps the alpha of 0.5.
        settings.m_intensityPercent = 40.0f;
        EXPECT_EQ(settings.OnIntensityChanged(), PaintBrushSettings::RefreshValues);
        EXPECT_TRUE(settings.GetColor().IsClose(VQ::Color(0.4f, 0.4f, 0.4f, 0.5f)));
        settings.m_opacityPercent = 20.0f;
        settings.OnOpacityChanged();
        EXPECT_FLOAT_EQ(settings.GetColor().GetA(), 0.2f);
    }

    TEST(PaintBrushSettings, ReflectionNamesTheSerializedFieldsAndScriptProperties)
    {
        VQ::SerializeContext serialize;
        PaintBrushSettings::Reflect(&serialize);
        const auto* data = serialize.FindClassData(VQ::VqTypeInfo<PaintBrushSettings>::Uuid());
        ASSERT_NE(data, nullptr);
        std::vector<std::string> fields;
        for (const auto& element : data->m_elements)
        {
            fields.push_back(element.m_name);
        }
        // Compared as a whole list, so a renamed, missing, added or reordered field fails.
        EXPECT_EQ(fields, (std::vector<std::string>{ "Size", "SmoothMode", "SmoothingRadius", "Color", "Intensity", "Opacity", "Hardness", "Flow",
                              "DistancePercent", "BlendMode" }));

        VQ::BehaviorContext behavior;
        PaintBrushSettings::Reflect(&behavior);
        const auto found = behavior.m_classesByName.find("PaintBrushSettings");
        ASSERT_NE(found, behavior.m_classesByName.end());
        for (const char* property : { "size", "color", "hardnessPercent", "flowPercent", "distancePercent", "blendMode", "smoothMode", "smoothingRadius" })
        {
            EXPECT_EQ(found->second->m_properties.count(property), 1u) << property;
        }
    }
} // namespace
