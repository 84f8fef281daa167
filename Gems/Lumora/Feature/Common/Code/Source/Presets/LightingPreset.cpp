/*
 * Registers the preset types with the serialization and script contexts, and pushes a lighting
 * preset's values into the scene services. Each Reflect tests the context for both kinds and fills
 * in whichever one it is, using the same property names for saved data and scripts. Applying a
 * preset handles image-based lighting, sky box, exposure and directional lights one after another,
 * each independent of the others. Only the lights carry state between calls: the caller's handle
 * list records what was acquired, so the same list must be passed again for the next preset to
 * release those lights.
 */
#include <Presets/LightingPreset.h>

#include <Lumora/RPI.Edit/Common/ReflectMember.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::Render
{
    namespace
    {
        // Turns a member pointer into a type whose Get and Set serve as the script accessors, so
        // no class needs handwritten ones.
        template<auto Member>
        using Access = VQ::RPI::BehaviorMember<Member>;

        //! The scope, category and module every preset class shows scripts, and its two constructors.
        template<class T>
        auto ScriptClass(VQ::BehaviorContext* behavior, const char* name)
        {
            namespace Attributes = VQ::Script::Attributes;
            // The builder's type depends on T, which is why the member template calls in the chain
            // below need the template keyword.
            auto builder = behavior->Class<T>(name);
            // The casts pass the literals as const char* rather than as char arrays, whose type
            // would differ with the length of the text.
            builder->Attribute(Attributes::Scope, Attributes::ScopeFlags::Common)
                ->Attribute(Attributes::Category, static_cast<const char*>("Editor"))
                ->Attribute(Attributes::Module, static_cast<const char*>("render"))
                ->template ConstructorWithClass<T>()
                ->template ConstructorWithClass<T, const T&>();
            // Returned so that each caller can go on chaining its own properties.
            return builder;
        }
    } // namespace

    // The name compensateValue stands for m_manualCompensationValue in both lists. It is the one
    // name here that doesn't follow its member, so searching for the member's name alone misses
    // its use in data and scripts.
    void ExposureControlConfig::Reflect(VQ::ReflectContext* context)
    {
        using C = ExposureControlConfig;
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<C>()
                ->Version(4)
                ->Field("compensateValue", &C::m_manualCompensationValue)
                ->Field("exposureControlType", &C::m_exposureControlType)
                ->Field("autoExposureMin", &C::m_autoExposureMin)
                ->Field("autoExposureMax", &C::m_autoExposureMax)
                ->Field("autoExposureSpeedUp", &C::m_autoExposureSpeedUp)
                ->Field("autoExposureSpeedDown", &C::m_autoExposureSpeedDown);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            ScriptClass<C>(behavior, "ExposureControlConfig")
                ->Property("compensateValue", &Access<&C::m_manualCompensationValue>::Get, &Access<&C::m_manualCompensationValue>::Set)
                ->Property("exposureControlType", &Access<&C::m_exposureControlType>::Get, &Access<&C::m_exposureControlType>::Set)
                ->Property("autoExposureMin", &Access<&C::m_autoExposureMin>::Get, &Access<&C::m_autoExposureMin>::Set)
                ->Property("autoExposureMax", &Access<&C::m_autoExposureMax>::Get, &Access<&C::m_autoExposureMax>::Set)
                ->Property("autoExposureSpeedUp", &Access<&C::m_autoExposureSpeedUp>::Get, &Access<&C::m_autoExposureSpeedUp>::Set)
                ->Property("autoExposureSpeedDown", &Access<&C::m_autoExposureSpeedDown>::Get, &Access<&C::m_autoExposureSpeedDown>::Set);
        }
    }

    // The names in the two lists have to match, so a new member needs an entry in each to be both
    // saved and reachable from scripts.
    void LightConfig::Reflect(VQ::ReflectContext* context)
    {
        using C = LightConfig;
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<C>()
                ->Version(2)
                ->Field("direction", &C::m_direction)
                ->Field("color", &C::m_color)
                ->Field("intensity", &C::m_intensity)
                ->Field("shadowCascadeCount", &C::m_shadowCascadeCount)
                ->Field("shadowRatioLogarithmUniform", &C::m_shadowRatioLogarithmUniform)
                ->Field("shadowFarClipDistance", &C::m_shadowFarClipDistance)
                ->Field("shadowmapSize", &C::m_shadowmapSize)
                ->Field("enableShadowDebugColoring", &C::m_enableShadowDebugColoring);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            ScriptClass<C>(behavior, "LightConfig")
                ->Property("direction", &Access<&C::m_direction>::Get, &Access<&C::m_direction>::Set)
                ->Property("color", &Access<&C::m_color>::Get, &Access<&C::m_color>::Set)
                ->Property("intensity", &Access<&C::m_intensity>::Get, &Access<&C::m_intensity>::Set)
                ->Property("shadowCascadeCount", &Access<&C::m_shadowCascadeCount>::Get, &Access<&C::m_shadowCascadeCount>::Set)
                ->Property("shadowRatioLogarithmUniform", &Access<&C::m_shadowRatioLogarithmUniform>::Get,
                    &Access<&C::m_shadowRatioLogarithmUniform>::Set)
                ->Property("shadowFarClipDistance", &Access<&C::m_shadowFarClipDistance>::Get, &Access<&C::m_shadowFarClipDistance>::Set)
                ->Property("shadowmapSize", &Access<&C::m_shadowmapSize>::Get, &Access<&C::m_shadowmapSize>::Set)
                ->Property("enableShadowDebugColoring", &Access<&C::m_enableShadowDebugColoring>::Get,
                    &Access<&C::m_enableShadowDebugColoring>::Set);
        }
    }

    void LightingPreset::Reflect(VQ::ReflectContext* context)
    {
        // The two record types go first because the preset holds them: one as its exposure member,
        // the other as the element of its light list.
        ExposureControlConfig::Reflect(context);
        LightConfig::Reflect(context);
        using C = LightingPreset;
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The vector of lights is a type of its own to the serializer, so it is registered
            // before the class that has a field of that type.
            VQ::SerializeGenericTypeInfo<VQStd::vector<LightConfig>>::GetGenericInfo()->Reflect(serialize);
            serialize->Class<C>()
                ->Version(6)
                ->Field("iblDiffuseImageAsset", &C::m_iblDiffuseImageAsset)
                ->Field("iblSpecularImageAsset", &C::m_iblSpecularImageAsset)
                ->Field("skyboxImageAsset", &C::m_skyboxImageAsset)
                ->Field("alternateSkyboxImageAsset", &C::m_alternateSkyboxImageAsset)
                ->Field("iblExposure", &C::m_iblExposure)
                ->Field("skyboxExposure", &C::m_skyboxExposure)
                ->Field("shadowCatcherOpacity", &C::m_shadowCatcherOpacity)
                ->Field("exposure", &C::m_exposure)
                ->Field("lights", &C::m_lights);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            ScriptClass<C>(behavior, "LightingPreset")
                ->Property("iblDiffuseImageAsset", &Access<&C::m_iblDiffuseImageAsset>::Get, &Access<&C::m_iblDiffuseImageAsset>::Set)
                ->Property("iblSpecularImageAsset", &Access<&C::m_iblSpecularImageAsset>::Get, &Access<&C::m_iblSpecularImageAsset>::Set)
                ->Property("skyboxImageAsset", &Access<&C::m_skyboxImageAsset>::Get, &Access<&C::m_skyboxImageAsset>::Set)
                ->Property("alternateSkyboxImageAsset", &Access<&C::m_alternateSkyboxImageAsset>::Get,
                    &Access<&C::m_alternateSkyboxImageAsset>::Set)
                ->Property("iblExposure", &Access<&C::m_iblExposure>::Get, &Access<&C::m_iblExposure>::Set)
                ->Property("skyboxExposure", &Access<&C::m_skyboxExposure>::Get, &Access<&C::m_skyboxExposure>::Set)
                ->Property("shadowCatcherOpacity", &Access<&C::m_shadowCatcherOpacity>::Get, &Access<&C::m_shadowCatcherOpacity>::Set)
                ->Property("exposure", &Access<&C::m_exposure>::Get, &Access<&C::m_exposure>::Set)
                ->Property("lights", &Access<&C::m_lights>::Get, &Access<&C::m_lights>::Set);
        }
    }

    // The preset itself isn't changed, so it can be applied repeatedly and to several scenes,
    // provided each scene has its own handle list.
    void LightingPreset::ApplyLightingPreset(ImageBasedLightFeatureProcessorInterface* iblFeatureProcessor,
        SkyBoxFeatureProcessorInterface* skyboxFeatureProcessor, ExposureControlSettingsInterface* exposureControlSettings,
        DirectionalLightFeatureProcessorInterface* directionalLightFeatureProcessor, const Camera::Configuration& cameraConfig,
        VQStd::vector<DirectionalLightHandle>& lightHandles, bool enableAlternateSkybox) const
    {
        if (iblFeatureProcessor)
        {
            // These setters take the assets themselves, unlike the sky box below, which wants a
            // runtime image instance.
            iblFeatureProcessor->SetDiffuseImage(m_iblDiffuseImageAsset);
            iblFeatureProcessor->SetSpecularImage(m_iblSpecularImageAsset);
            iblFeatureProcessor->SetExposure(m_iblExposure);
        }

        if (skyboxFeatureProcessor)
        {
            // The alternate image is used only when it is asked for and has a valid id; asking for
            // it when none is set falls back to the main sky box. Both choices are members of the
            // same type, so the reference binds to the member without a copy.
            const VQ::Data::Asset<VQ::RPI::StreamingImageAsset>& skybox =
                enableAlternateSkybox && m_alternateSkyboxImageAsset.GetId().IsValid() ? m_alternateSkyboxImageAsset : m_skyboxImageAsset;
            // Without an asset there is nothing to find or create: the sky box gets no image.
            VQ::Data::Instance<VQ::RPI::StreamingImage> cubemap =
                skybox.GetId().IsValid() ? VQ::RPI::StreamingImage::FindOrCreate(skybox) : VQ::Data::Instance<VQ::RPI::StreamingImage>();
            // Called for a null image as well, so that a preset without a sky box replaces the
            // image of the one applied before it.
            skyboxFeatureProcessor->SetCubemap(cubemap);
            skyboxFeatureProcessor->SetCubemapExposure(m_skyboxExposure);
        }

        if (exposureControlSettings)
        {
            // All six settings are sent whatever the type is, so none of them keeps a value from
            // an earlier preset.
            exposureControlSettings->SetExposureControlType(m_exposure.m_exposureControlType);
            exposureControlSettings->SetManualCompensation(m_exposure.m_manualCompensationValue);
            exposureControlSettings->SetEyeAdaptationExposureMin(m_exposure.m_autoExposureMin);
            exposureControlSettings->SetEyeAdaptationExposureMax(m_exposure.m_autoExposureMax);
            exposureControlSettings->SetEyeAdaptationSpeedUp(m_exposure.m_autoExposureSpeedUp);
            exposureControlSettings->SetEyeAdaptationSpeedDown(m_exposure.m_autoExposureSpeedDown);
        }

        // Release and acquisition both sit inside this test. Without the service the caller's
        // handles stay as they are and can still be released later.
        if (directionalLightFeatureProcessor)
        {
            // Iterated by reference because ReleaseLight nulls the handle it is given.
            for (DirectionalLightHandle& handle : lightHandles)
            {
                directionalLightFeatureProcessor->ReleaseLight(handle);
            }
            // Drops the nulled handles. Starting from an empty list also makes its size equal to
            // the index of the light being processed in the loop below, which the warning relies
            // on.
            lightHandles.clear();
            for (const LightConfig& light : m_lights)
            {
                // Lights are acquired in the order of m_lights, so the handle at index i belongs
                // to the preset's light i.
                const DirectionalLightHandle handle = directionalLightFeatureProcessor->AcquireLight();
                if (!handle.IsValid())
                {
                    // The service has no light left: a null handle is neither configured nor kept, and asking again
                    // for the remaining lights would not give one either.
                    VQ_Warning("LightingPreset", false, "The directional light service gave no light for the preset's light at index %zu; %zu lights are not applied.",
                        lightHandles.size(), m_lights.size() - lightHandles.size());
                    // Lights set up before this point stay active and listed. With three lights
                    // and a refusal at the second, the list holds one handle, so the warning names
                    // index 1 and counts 3 - 1 = 2 lights as not applied.
                    break;
                }
                directionalLightFeatureProcessor->SetDirection(handle, light.m_direction);
                // Color and intensity travel as one product: red, green and blue of (1, 0.5, 0) at
                // intensity 4 arrive as (4, 2, 0).
                directionalLightFeatureProcessor->SetRgbIntensity(handle, light.m_color * light.m_intensity);
                directionalLightFeatureProcessor->SetCascadeCount(handle, light.m_shadowCascadeCount);
                directionalLightFeatureProcessor->SetShadowmapFrustumSplitSchemeRatio(handle, light.m_shadowRatioLogarithmUniform);
                directionalLightFeatureProcessor->SetShadowFarClipDistance(handle, light.m_shadowFarClipDistance);
                directionalLightFeatureProcessor->SetShadowmapSize(handle, light.m_shadowmapSize);
                // The single switch sets every debug bit or none.
                directionalLightFeatureProcessor->SetDebugFlags(handle, light.m_enableShadowDebugColoring ? 0xFFFFFFFFu : 0u);
                // The empty name addresses every render pipeline, so the cascades follow this one
                // camera in all of them.
                directionalLightFeatureProcessor->SetCameraConfiguration(handle, cameraConfig, VQ::Name());
                // The list is the only record of the light kept here; a handle left out of it
                // could not be released by the next call.
                lightHandles.push_back(handle);
            }
        }
    }

    // Follows the same pattern as the lighting types, with the model asset as the only property;
    // nothing here applies it to a scene.
    void ModelPreset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ModelPreset>()->Version(5)->Field("modelAsset", &ModelPreset::m_modelAsset);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            ScriptClass<ModelPreset>(behavior, "ModelPreset")
                ->Property("modelAsset", &Access<&ModelPreset::m_modelAsset>::Get, &Access<&ModelPreset::m_modelAsset>::Set);
        }
    }
} // namespace VQ::Render
