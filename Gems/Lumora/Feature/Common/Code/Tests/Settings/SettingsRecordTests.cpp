/*
 * Checks small settings and error records from two sides: the values they hold in C++ and what
 * their Reflect functions register. Each test builds its own context and passes it to Reflect
 * before using it, so no test depends on another. Serialization tests change a record, write it
 * with SaveXml, read it back with LoadXml through the same context and compare the fields. Script
 * tests reflect into a BehaviorContext and look names up by string.
 */
#include <Settings/LightingChannelConfiguration.h>
#include <Settings/SkyBoxFogSettings.h>
#include <Settings/SplashScreenSettings.h>
#include <FrameCapture/FrameCaptureError.h>

#include "XmlRoundTrip.h"

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using VQ::Render::LightingChannelConfiguration;

    using FeatureTest::LoadXml;
    using FeatureTest::SaveXml;

    TEST(LightingChannelConfiguration, TheMaskHoldsFiveChannels)
    {
        LightingChannelConfiguration config;
        EXPECT_EQ(config.GetLightingChannelMask(), 31u);
        // Bits above the lowest five are dropped when the mask is set: 0x25 is binary 100101, bit
        // 5 goes, and 0x5 is left. 0x10 is the highest channel and must survive.
        const struct
        {
            uint32_t m_set, m_get;
        } cases[] = { { 0x25, 0x5 }, { 0, 0 }, { 0xFFFFFFFF, 31 }, { 0x10, 0x10 } };
        for (const auto& c : cases)
        {
            config.SetLightingChannelMask(c.m_set);
            EXPECT_EQ(config.GetLightingChannelMask(), c.m_get) << std::hex << c.m_set;
        }
        EXPECT_EQ(config.GetLabelForIndex(3), "Lighting Channel 3");

        VQ::SerializeContext context;
        LightingChannelConfiguration::Reflect(&context);
        // 0x12 lies within the five bits, so the setter keeps it whole, and it differs from the
        // default 31, so a load that left the default in place would fail.
        config.SetLightingChannelMask(0x12);
        EXPECT_EQ(LoadXml<LightingChannelConfiguration>(SaveXml(config, context), context).GetLightingChannelMask(), 0x12u);
    }

    TEST(SkyBoxFogSettings, ADefaultFogIsOffAndItsColourAndHeightsShowReadOnly)
    {
        VQ::Render::SkyBoxFogSettings fog;
        EXPECT_TRUE(fog.IsFogDisabled());
        fog.m_enable = true;
        EXPECT_FALSE(fog.IsFogDisabled());

        VQ::SerializeContext context;
        // The edit context has to exist before Reflect runs, since the edit data read below is
        // registered there.
        context.CreateEditContext();
        VQ::Render::SkyBoxFogSettings::Reflect(&context);
        const VQ::Edit::ClassData* edit = context.FindClassData(VQ::VqTypeInfo<VQ::Render::SkyBoxFogSettings>::Uuid())->m_editData;
        // A fatal check, because the loop below dereferences the pointer.
        ASSERT_NE(edit, nullptr);
        int readOnly = 0;
        for (const VQ::Edit::ElementData& element : edit->m_elements)
        {
            // Counts elements that carry the attribute, whatever its value.
            readOnly += element.FindAttribute(VQ::Crc32("ReadOnly")) ? 1 : 0;
        }
        EXPECT_EQ(readOnly, 3) << "all but the switch";

        // 0.25 is exact in binary floating point, so the height can be compared exactly after the
        // trip through text; the colour is compared with a tolerance.
        fog.m_topHeight = 0.25f;
        fog.m_color = VQ::Color(0.5f, 0.25f, 1.0f, 1.0f);
        const auto loaded = LoadXml<VQ::Render::SkyBoxFogSettings>(SaveXml(fog, context), context);
        EXPECT_TRUE(loaded.m_enable);
        EXPECT_EQ(loaded.m_topHeight, 0.25f);
        EXPECT_TRUE(loaded.m_color.IsClose(fog.m_color));
    }

    TEST(SkyBoxFogSettings, ScriptsReachTheFogThroughItsBusAndVirtualProperties)
    {
        VQ::BehaviorContext behavior;
        VQ::Render::SkyBoxFogSettings::Reflect(&behavior);
        const VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName("SkyBoxFogRequestBus");
        ASSERT_NE(bus, nullptr);
        for (const char* event : { "SetEnabled", "IsEnabled", "SetColor", "GetColor", "SetTopHeight", "GetTopHeight", "SetBottomHeight", "GetBottomHeight" })
        {
            // A non-fatal check, so one run reports every missing event by name.
            EXPECT_TRUE(bus->m_events.contains(event)) << event;
        }
        for (const char* property : { "Enable", "Color", "TopHeight", "BottomHeight" })
        {
            EXPECT_TRUE(bus->m_virtualProperties.contains(property)) << property;
        }
    }

    TEST(SplashScreenSettings, SavedSettingsReadBack)
    {
        VQ::SerializeContext context;
        VQ::Render::SplashScreenSettings::Reflect(&context);
        VQ::Render::SplashScreenSettings defaults;
        EXPECT_EQ(defaults.m_durationSeconds, 10.0f);
        EXPECT_TRUE(defaults.m_fading);
        VQ::Render::SplashScreenSettings splash;
        splash.m_imagePath = "textures/splash.png";
        // Duration and fading both differ from the defaults checked above, so fields that were not
        // saved or loaded would show.
        splash.m_durationSeconds = 2.5f;
        splash.m_fading = false;
        const auto loaded = LoadXml<VQ::Render::SplashScreenSettings>(SaveXml(splash, context), context);
        EXPECT_EQ(loaded.m_imagePath, "textures/splash.png");
        EXPECT_EQ(loaded.m_durationSeconds, 2.5f);
        EXPECT_FALSE(loaded.m_fading);
    }

    TEST(FrameCaptureError, BothErrorRecordsShowTheirMessageToScripts)
    {
        VQ::BehaviorContext behavior;
        VQ::Render::FrameCaptureError::Reflect(&behavior);
        VQ::Render::FrameCaptureTestError::Reflect(&behavior);
        for (const char* name : { "FrameCaptureError", "FrameCaptureTestError" })
        {
            const VQ::BehaviorClass* behaviorClass = behavior.FindClassByReflectedName(name);
            // Stops the test on a missing class, as the next check reads through the pointer.
            ASSERT_NE(behaviorClass, nullptr) << name;
            EXPECT_TRUE(behaviorClass->m_properties.contains("ErrorMessage")) << name;
        }
    }
} // namespace
