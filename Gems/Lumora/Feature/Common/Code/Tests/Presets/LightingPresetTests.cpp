/*
 * Applying a lighting preset is checked against a recorder that implements the four services a
 * preset drives and writes each call as one line of text into a shared log. Because the log is
 * shared, a test can compare the order of calls across services as well as their values. Further
 * tests save a preset to XML and read it back, and look up the reflected classes and properties in
 * a behavior context. The light handles belong to the caller and are passed in by reference, so
 * the tests also check what is left in that list.
 */
#include <Presets/LightingPreset.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include "XmlRoundTrip.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
    using VQ::Render::DirectionalLightHandle;
    using VQ::Render::LightConfig;
    using VQ::Render::LightingPreset;

    // The %g format keeps six significant digits and drops trailing zeros, so -2.0f becomes "-2"
    // and a third becomes "0.333333". The expected texts below depend on that, and a value that
    // differs after the sixth digit gives the same text.
    std::string Number(float value)
    {
        char text[32];
        snprintf(text, sizeof(text), "%g", value);
        return text;
    }

    //! Every service in one, writing each call it receives into one log.
    class RecordingServices final
        : public VQ::Render::ImageBasedLightFeatureProcessorInterface
        , public VQ::Render::SkyBoxFeatureProcessorInterface
        , public VQ::Render::ExposureControlSettingsInterface
        , public VQ::Render::DirectionalLightFeatureProcessorInterface
    {
    public:
        void SetDiffuseImage(const VQ::Data::Asset<VQ::RPI::StreamingImageAsset>& a) override { Log(std::string("diffuse ") + a.GetId().ToString().c_str()); }
        void SetSpecularImage(const VQ::Data::Asset<VQ::RPI::StreamingImageAsset>& a) override { Log(std::string("specular ") + a.GetId().ToString().c_str()); }
        void SetExposure(float e) override { Log("ibl exposure " + Number(e)); }
        void SetCubemap(const VQ::Data::Instance<VQ::RPI::StreamingImage>& image) override { Log(image ? "cubemap" : "no cubemap"); }
        void SetCubemapExposure(float e) override { Log("cubemap exposure " + Number(e)); }
        void SetExposureControlType(uint32_t t) override { Log("type " + std::to_string(t)); }
        void SetManualCompensation(float v) override { Log("compensation " + Number(v)); }
        void SetEyeAdaptationExposureMin(float v) override { Log("min " + Number(v)); }
        void SetEyeAdaptationExposureMax(float v) override { Log("max " + Number(v)); }
        void SetEyeAdaptationSpeedUp(float v) override { Log("up " + Number(v)); }
        void SetEyeAdaptationSpeedDown(float v) override { Log("down " + Number(v)); }
        // The call is logged before the capacity is looked at, so a refused request appears in the
        // log too. With a capacity of 11 the first call logs "acquire 10" and gives handle 10; the
        // second logs "acquire 11" and gives a null handle.
        DirectionalLightHandle AcquireLight() override
        {
            Log("acquire " + std::to_string(m_next));
            return m_next < m_capacity ? DirectionalLightHandle(m_next++) : DirectionalLightHandle();
        }
        bool ReleaseLight(DirectionalLightHandle& handle) override
        {
            // The index has to be logged before the reset, which changes the caller's own handle
            // through the reference.
            Log("release " + std::to_string(handle.GetIndex()));
            handle.Reset();
            return true;
        }
        void SetDirection(DirectionalLightHandle h, const VQ::Vector3& d) override
        {
            Log(Light(h) + "direction " + Number(d.GetX()) + " " + Number(d.GetY()) + " " + Number(d.GetZ()));
        }
        void SetRgbIntensity(DirectionalLightHandle h, const VQ::Color& c) override
        {
            Log(Light(h) + "rgb " + Number(c.GetR()) + " " + Number(c.GetG()) + " " + Number(c.GetB()) + " " + Number(c.GetA()));
        }
        void SetCascadeCount(DirectionalLightHandle h, uint16_t n) override { Log(Light(h) + "cascades " + std::to_string(n)); }
        void SetShadowmapFrustumSplitSchemeRatio(DirectionalLightHandle h, float r) override { Log(Light(h) + "ratio " + Number(r)); }
        void SetShadowFarClipDistance(DirectionalLightHandle h, float d) override { Log(Light(h) + "far " + Number(d)); }
        void SetShadowmapSize(DirectionalLightHandle h, uint16_t s) override { Log(Light(h) + "size " + std::to_string(s)); }
        void SetDebugFlags(DirectionalLightHandle h, uint32_t f) override { Log(Light(h) + "debug " + std::to_string(f)); }
        void SetCameraConfiguration(DirectionalLightHandle h, const Camera::Configuration& c, const VQ::Name& pipeline) override
        {
            // The field of view stands for the whole camera configuration in the log, so a test
            // that wants to recognize its camera has to set that value.
            Log(Light(h) + "camera " + Number(c.m_fovRadians) + " pipeline '" + pipeline.GetStringView().data() + "'");
        }

        std::vector<std::string> m_log;
        // The count starts at 10 so that new handles cannot be confused with the old ones, 1 to 3,
        // that the tests hand in.
        uint16_t m_next = 10;
        //! Handles from this index on are not available: the service hands out a null handle.
        uint16_t m_capacity = 0xFFFF;

    private:
        void Log(std::string call) { m_log.push_back(std::move(call)); }
        // The prefix "light " begins the settings of a light but not "acquire" or "release" lines.
        // The count of settings in the test of the refused light relies on this.
        static std::string Light(DirectionalLightHandle h) { return "light " + std::to_string(h.GetIndex()) + " "; }
    };

    TEST(LightingPreset, ApplyingDrivesEachServiceInOrderAndReplacesTheLights)
    {
        LightingPreset preset;
        preset.m_iblExposure = 1.5f;
        preset.m_skyboxExposure = -2.0f;
        preset.m_exposure.m_exposureControlType = 1;
        preset.m_exposure.m_manualCompensationValue = 0.25f;
        LightConfig light;
        // The color is multiplied by the intensity in all four channels: (1, 0.5, 0, 1) times 4 is
        // logged as "rgb 4 2 0 4", alpha included. The second light keeps its defaults and logs "1
        // 1 1 1".
        light.m_color = VQ::Color(1.0f, 0.5f, 0.0f, 1.0f);
        light.m_intensity = 4.0f;
        // Debug coloring is expected to set all 32 flag bits, logged as 4294967295, while the
        // light without it logs 0.
        light.m_enableShadowDebugColoring = true;
        preset.m_lights = { light, LightConfig() };

        RecordingServices services;
        Camera::Configuration camera;
        camera.m_fovRadians = 0.75f;
        // Three old handles meet two new lights, so a list that was merely overwritten in place
        // would keep a third entry and fail the size check below.
        std::vector<DirectionalLightHandle> held{ DirectionalLightHandle(1), DirectionalLightHandle(2), DirectionalLightHandle(3) };
        VQStd::vector<DirectionalLightHandle> handles(held.begin(), held.end());
        // One object is passed as all four services; each parameter takes it as a different base
        // class, and the calls meet in one log.
        preset.ApplyLightingPreset(&services, &services, &services, &services, camera, handles, true);

        // The preset names no images, so both asset ids are default ones. Their text is asked of
        // the id type and not spelled out here.
        const std::string noAsset = VQ::Data::AssetId().ToString().c_str();
        // The old lights are released together before the first new one is acquired, and a light
        // receives its eight settings before the next is requested.
        const std::vector<std::string> expected{ "diffuse " + noAsset, "specular " + noAsset, "ibl exposure 1.5", "no cubemap",
            "cubemap exposure -2", "type 1", "compensation 0.25", "min -10", "max 10", "up 3", "down 1", "release 1", "release 2", "release 3",
            "acquire 10", "light 10 direction 0.333333 0.333333 -0.333333", "light 10 rgb 4 2 0 4", "light 10 cascades 4", "light 10 ratio 1",
            "light 10 far 20", "light 10 size 2048", "light 10 debug 4294967295", "light 10 camera 0.75 pipeline ''", "acquire 11",
            "light 11 direction 0.333333 0.333333 -0.333333", "light 11 rgb 1 1 1 1", "light 11 cascades 4", "light 11 ratio 1",
            "light 11 far 20", "light 11 size 2048", "light 11 debug 0", "light 11 camera 0.75 pipeline ''" };
        EXPECT_EQ(services.m_log, expected);
        ASSERT_EQ(handles.size(), 2u);
        EXPECT_EQ(handles[0].GetIndex(), 10);
        EXPECT_EQ(handles[1].GetIndex(), 11);
    }

    TEST(LightingPreset, NullServicesAreSkippedAndAPresetWithoutLightsReleasesTheOldOnes)
    {
        LightingPreset preset;
        VQStd::vector<DirectionalLightHandle> handles{ DirectionalLightHandle(1), DirectionalLightHandle(2), DirectionalLightHandle(3) };
        // No light service means nobody to release the handles to. Dropping them here would lose
        // lights that are still held elsewhere.
        preset.ApplyLightingPreset(nullptr, nullptr, nullptr, nullptr, Camera::Configuration(), handles);
        EXPECT_EQ(handles.size(), 3u) << "without a light service the handles are kept";

        RecordingServices lights;
        preset.ApplyLightingPreset(nullptr, nullptr, nullptr, &lights, Camera::Configuration(), handles);
        EXPECT_EQ(lights.m_log, (std::vector<std::string>{ "release 1", "release 2", "release 3" }));
        EXPECT_TRUE(handles.empty());
    }

    TEST(LightingPreset, ALightTheServiceCannotGiveIsReportedAndNeitherConfiguredNorKept)
    {
        VqTest::RecordingTrace trace;
        LightingPreset preset;
        preset.m_lights = { LightConfig(), LightConfig(), LightConfig() };
        RecordingServices lights;
        // The count starts at 10, so a capacity of 11 leaves exactly one light to give to the
        // three that the preset asks for.
        lights.m_capacity = 11;
        VQStd::vector<DirectionalLightHandle> handles;
        preset.ApplyLightingPreset(nullptr, nullptr, nullptr, &lights, Camera::Configuration(), handles);
        ASSERT_EQ(handles.size(), 1u) << "only the light that was given";
        EXPECT_EQ(handles[0].GetIndex(), 10);
        EXPECT_EQ(std::count_if(lights.m_log.begin(), lights.m_log.end(), [](const std::string& call) { return call.rfind("light ", 0) == 0; }), 8)
            << "the eight settings of light 10 and none for a null handle";
        // The third light would have logged a second request for index 11, since a refusal does
        // not advance the count; the eight settings and two requests are therefore the whole log.
        EXPECT_EQ(lights.m_log.back(), "acquire 11") << "no further light is asked for once the service has none";
        EXPECT_EQ(trace.Warnings().size(), 1u);
    }

    TEST(LightingPreset, SavedPresetsReadBackWithTheirLightsAndExposure)
    {
        VQ::SerializeContext context;
        LightingPreset::Reflect(&context);
        LightingPreset stored;
        // The values differ from the defaults, and 0.75 and 2.5 are exact in binary, so they can
        // be compared without a tolerance after the trip through text.
        stored.m_shadowCatcherOpacity = 0.75f;
        stored.m_exposure.m_autoExposureSpeedDown = 2.5f;
        LightConfig light;
        light.m_shadowmapSize = 512;
        stored.m_lights = { LightConfig(), light };
        const std::string text = FeatureTest::SaveXml(stored, context);
        EXPECT_LT(text.find("compensateValue"), text.find("exposureControlType")) << "the compensation is saved first";

        const LightingPreset loaded = FeatureTest::LoadXml<LightingPreset>(text, context);
        EXPECT_EQ(loaded.m_shadowCatcherOpacity, 0.75f);
        EXPECT_EQ(loaded.m_exposure.m_autoExposureSpeedDown, 2.5f);
        ASSERT_EQ(loaded.m_lights.size(), 2u);
        // The first light was saved with its defaults and the second with a size of 512. Checking
        // both shows that the lights keep their order and do not share values.
        EXPECT_EQ(loaded.m_lights[0].m_shadowmapSize, 2048);
        EXPECT_EQ(loaded.m_lights[0].m_shadowCascadeCount, 4);
        EXPECT_EQ(loaded.m_lights[1].m_shadowmapSize, 512);
        // A third has no exact binary form, so the direction is compared with a tolerance.
        EXPECT_TRUE(loaded.m_lights[0].m_direction.IsClose(VQ::Vector3(0.33333334f, 0.33333334f, -0.33333334f)));
    }

    TEST(LightingPreset, ScriptsSeeEveryRecordWithItsFields)
    {
        VQ::BehaviorContext behavior;
        // Two calls have to bring in all the classes looked up below; the exposure and light
        // records get no call of their own.
        LightingPreset::Reflect(&behavior);
        VQ::Render::ModelPreset::Reflect(&behavior);
        const struct
        {
            const char* m_class;
            const char* m_property;
        } cases[] = { { "ExposureControlConfig", "autoExposureSpeedDown" }, { "LightConfig", "shadowRatioLogarithmUniform" },
            { "LightingPreset", "lights" }, { "LightingPreset", "alternateSkyboxImageAsset" }, { "ModelPreset", "modelAsset" } };
        for (const auto& c : cases)
        {
            const VQ::BehaviorClass* behaviorClass = behavior.FindClassByReflectedName(c.m_class);
            // The assert ends the test before a missing class is dereferenced on the next line.
            ASSERT_NE(behaviorClass, nullptr) << c.m_class;
            EXPECT_TRUE(behaviorClass->m_properties.contains(c.m_property)) << c.m_class << "." << c.m_property;
            EXPECT_EQ(behaviorClass->m_constructors.size(), 2u) << c.m_class;
        }
    }
} // namespace
