/*
 * Checks that each viewport preference goes through the settings registry on every call, falls
 * back to its default when no usable value is stored, and refuses numbers that are not finite. Two
 * tables pair a key with its getter, setter and default, and most tests loop over them, so a new
 * table row is covered without further code. Tests that need storage create a scoped registry
 * before the first getter or setter call; the first test runs with none.
 */
#include <VqToolsFramework/Viewport/ViewportSettings.h>

#include <Common/RecordingTrace.h>
#include <Support/ScopedSettingsRegistry.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
    using namespace VqToolsFramework;

    struct FloatPreference
    {
        // Relative to the prefix that KeyOf puts in front, both here and in BoolPreference.
        const char* m_key;
        float (*m_get)();
        void (*m_set)(float);
        float m_default;
    };
    // The defaults are written out by hand rather than taken from the library, so a default
    // changed there by accident fails these tests.
    const FloatPreference FloatPreferences[] = {
        { "Manipulator/LinearManipulatorAxisLength", &LinearManipulatorAxisLength, &SetLinearManipulatorAxisLength, 2.0f },
        { "Manipulator/PlanarManipulatorAxisLength", &PlanarManipulatorAxisLength, &SetPlanarManipulatorAxisLength, 0.6f },
        { "Manipulator/SurfaceManipulatorRadius", &SurfaceManipulatorRadius, &SetSurfaceManipulatorRadius, 0.1f },
        { "Manipulator/SurfaceManipulatorOpacity", &SurfaceManipulatorOpacity, &SetSurfaceManipulatorOpacity, 0.75f },
        { "Manipulator/LinearManipulatorConeLength", &LinearManipulatorConeLength, &SetLinearManipulatorConeLength, 0.28f },
        { "Manipulator/LinearManipulatorConeRadius", &LinearManipulatorConeRadius, &SetLinearManipulatorConeRadius, 0.1f },
        { "Manipulator/ScaleManipulatorBoxHalfExtent", &ScaleManipulatorBoxHalfExtent, &SetScaleManipulatorBoxHalfExtent, 0.1f },
        { "Manipulator/RotationManipulatorRadius", &RotationManipulatorRadius, &SetRotationManipulatorRadius, 2.0f },
        { "Manipulator/ViewBaseScale", &ManipulatorViewBaseScale, &SetManipulatorViewBaseScale, 1.0f },
    };

    struct BoolPreference
    {
        const char* m_key;
        bool (*m_get)();
        // Null for a preference that can only be read, as ComponentSwitcherEnabled; loops have to
        // check it before the call.
        void (*m_set)(bool);
        bool m_default;
    };
    const BoolPreference BoolPreferences[] = {
        { "Manipulator/FlipManipulatorAxesTowardsView", &FlipManipulatorAxesTowardsView, &SetFlipManipulatorAxesTowardsView, true },
        { "IconsVisible", &IconsVisible, &SetIconsVisible, false },
        { "HelpersVisible", &HelpersVisible, &SetHelpersVisible, false },
        { "OnlyShowHelpersForSelectedEntities", &OnlyShowHelpersForSelectedEntities, &SetOnlyShowHelpersForSelectedEntities, true },
        { "ComponentSwitcherEnabled", &ComponentSwitcherEnabled, nullptr, true },
        { "PrefabEditModeEffectEnabled", &PrefabEditModeEffectEnabled, &SetPrefabEditModeEffectEnabled, false },
    };

    // "IconsVisible" becomes "/Vantor/Preferences/Editor/IconsVisible". The save test dumps
    // "/Vantor/Preferences", so the prefix has to stay below that path.
    std::string KeyOf(const char* name)
    {
        return std::string("/Vantor/Preferences/Editor/") + name;
    }

    TEST(ViewportPreferences, WithoutARegistryGettersAnswerDefaultsAndSettersDoNothing)
    {
        for (const FloatPreference& p : FloatPreferences)
        {
            // 123 is no preference's default, so a setter that kept the value outside the registry
            // would show in the getter.
            p.m_set(123.0f);
            EXPECT_FLOAT_EQ(p.m_get(), p.m_default) << p.m_key;
        }
        for (const BoolPreference& p : BoolPreferences)
        {
            if (p.m_set)
            {
                p.m_set(!p.m_default);
            }
            EXPECT_EQ(p.m_get(), p.m_default) << p.m_key;
        }
    }

    TEST(ViewportPreferences, ValuesAreStoredAtTheirKeysAndReadBackOnEveryCall)
    {
        VqFrameworkTest::ScopedSettingsRegistry registry;
        for (const FloatPreference& p : FloatPreferences)
        {
            EXPECT_FLOAT_EQ(p.m_get(), p.m_default) << p.m_key;
            p.m_set(3.5f);
            // Read as a double, the type the registry is asked for. 3.5 and 0.25 are exact in both
            // float and double, so the plain comparison holds.
            double stored = 0.0;
            ASSERT_TRUE(registry->Get(stored, KeyOf(p.m_key))) << p.m_key;
            EXPECT_EQ(stored, 3.5);
            EXPECT_FLOAT_EQ(p.m_get(), 3.5f) << p.m_key;
            // Goes round the setter: a getter that cached the 3.5 would miss this change.
            ASSERT_TRUE(registry->Set(KeyOf(p.m_key), 0.25));
            EXPECT_FLOAT_EQ(p.m_get(), 0.25f) << p.m_key;
        }
        for (const BoolPreference& p : BoolPreferences)
        {
            EXPECT_EQ(p.m_get(), p.m_default) << p.m_key;
            if (p.m_set)
            {
                p.m_set(!p.m_default);
                bool stored = p.m_default;
                ASSERT_TRUE(registry->Get(stored, KeyOf(p.m_key))) << p.m_key;
                EXPECT_EQ(stored, !p.m_default);
            }
            else
            {
                // Without a setter the value is flipped in the registry itself, so the getter
                // check below holds for both kinds of row.
                ASSERT_TRUE(registry->Set(KeyOf(p.m_key), !p.m_default));
            }
            EXPECT_EQ(p.m_get(), !p.m_default) << p.m_key;
        }
    }

    TEST(ViewportPreferences, AValueOfAnotherTypeAtTheKeyReadsAsTheDefault)
    {
        VqFrameworkTest::ScopedSettingsRegistry registry;
        ASSERT_TRUE(registry->Set(KeyOf("Manipulator/LinearManipulatorAxisLength"), "long"));
        // A number must not be converted to a bool: 1.0 taken as true would differ from the
        // default, false.
        ASSERT_TRUE(registry->Set(KeyOf("IconsVisible"), 1.0));
        EXPECT_FLOAT_EQ(LinearManipulatorAxisLength(), 2.0f);
        EXPECT_FALSE(IconsVisible());
    }

    TEST(ViewportPreferences, ANumberPastTheFloatRangeReadsAsTheDefault)
    {
        VqFrameworkTest::ScopedSettingsRegistry registry;
        for (const FloatPreference& p : FloatPreferences)
        {
            // The largest float is about 3.403e38, so 3.5e38 is only just too big, while the other
            // two are far out on either side.
            for (const double stored : { 1e300, -1e300, 3.5e38 })
            {
                ASSERT_TRUE(registry->Set(KeyOf(p.m_key), stored));
                EXPECT_EQ(p.m_get(), p.m_default) << p.m_key << " holding " << stored;
            }
            // The largest float itself still fits.
            ASSERT_TRUE(registry->Set(KeyOf(p.m_key), static_cast<double>(std::numeric_limits<float>::max())));
            EXPECT_EQ(p.m_get(), std::numeric_limits<float>::max()) << p.m_key;
        }
    }

    TEST(ViewportPreferences, AValueOfNoFiniteNumberIsRefusedAndThePreferencesStillSave)
    {
        VqFrameworkTest::ScopedSettingsRegistry registry;
        for (const FloatPreference& p : FloatPreferences)
        {
            // A value other than the default, so that a refused write which reset the preference
            // would be noticed.
            p.m_set(3.5f);
            for (const float refused : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                     -std::numeric_limits<float>::infinity() })
            {
                // A new trace for each refused value, so the count of one warning belongs to a
                // single setter call.
                VqTest::RecordingTrace trace;
                p.m_set(refused);
                EXPECT_EQ(p.m_get(), 3.5f) << p.m_key << " given " << refused;
                EXPECT_EQ(trace.Warnings().size(), 1u) << p.m_key;
            }
        }
        // JSON has no form for those numbers: one of them in the registry made every save of the preferences fail.
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        EXPECT_TRUE(VQ::SettingsRegistryMergeUtils::DumpSettingsRegistryToStream(
            *registry.operator->(), "/Vantor/Preferences", stream, VQ::SettingsRegistryMergeUtils::DumperSettings{}));
        // Success alone could mean an empty dump; the text has to hold the values set above.
        EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("3.5"), std::string::npos);
    }
} // namespace
