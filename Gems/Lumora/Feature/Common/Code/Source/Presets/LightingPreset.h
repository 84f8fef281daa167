#pragma once
// Saved looks for viewers and tools: a lighting preset bundles image-based
// lighting, a sky box, exposure settings and directional lights, and applies
// them to a scene's feature processors; a model preset names a model.

#include <Presets/PresetFeatureInterfaces.h>

#include <Lumora/RPI.Reflect/Image/StreamingImageAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/RTTI/ReflectContext.h>
#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::Render
{
    struct ExposureControlConfig
    {
        VQ_TYPE_INFO(ExposureControlConfig, "{C6FD75F7-58BA-46CE-8FBA-2D64CB4ECFF9}")
        static void Reflect(VQ::ReflectContext* context);

        uint32_t m_exposureControlType = 0;
        float m_manualCompensationValue = 0.0f;
        float m_autoExposureMin = -10.0f;
        float m_autoExposureMax = 10.0f;
        float m_autoExposureSpeedUp = 3.0f;
        float m_autoExposureSpeedDown = 1.0f;
    };

    struct LightConfig
    {
        VQ_TYPE_INFO(LightConfig, "{02644F52-9483-47A8-9028-37671695C34E}")
        static void Reflect(VQ::ReflectContext* context);

        //! Stored as given, not normalised.
        VQ::Vector3 m_direction = VQ::Vector3(0.33333334f, 0.33333334f, -0.33333334f);
        VQ::Color m_color = VQ::Color(1.0f, 1.0f, 1.0f, 1.0f);
        float m_intensity = 1.0f;
        uint16_t m_shadowCascadeCount = 4;
        float m_shadowRatioLogarithmUniform = 1.0f;
        float m_shadowFarClipDistance = 20.0f;
        uint16_t m_shadowmapSize = 2048;
        bool m_enableShadowDebugColoring = false;
    };

    struct LightingPreset final
    {
        VQ_RTTI(LightingPreset, "{6EEACBC0-2D97-414C-8E87-088E7BA231A9}")
        VQ_CLASS_ALLOCATOR(LightingPreset, VQ::SystemAllocator)

        //! Also reflects the exposure and light records and the light list.
        static void Reflect(VQ::ReflectContext* context);

        //! Pushes the preset into the services; a null service is skipped. The lights of the handles are released
        //! first, and the handles of the new lights replace them. The shadow catcher opacity is not applied here.
        void ApplyLightingPreset(ImageBasedLightFeatureProcessorInterface* iblFeatureProcessor,
            SkyBoxFeatureProcessorInterface* skyboxFeatureProcessor, ExposureControlSettingsInterface* exposureControlSettings,
            DirectionalLightFeatureProcessorInterface* directionalLightFeatureProcessor, const Camera::Configuration& cameraConfig,
            VQStd::vector<DirectionalLightHandle>& lightHandles, bool enableAlternateSkybox = false) const;

        VQ::Data::Asset<VQ::RPI::StreamingImageAsset> m_iblDiffuseImageAsset{ VQ::Data::AssetLoadBehavior::QueueLoad };
        VQ::Data::Asset<VQ::RPI::StreamingImageAsset> m_iblSpecularImageAsset{ VQ::Data::AssetLoadBehavior::QueueLoad };
        VQ::Data::Asset<VQ::RPI::StreamingImageAsset> m_skyboxImageAsset{ VQ::Data::AssetLoadBehavior::QueueLoad };
        VQ::Data::Asset<VQ::RPI::StreamingImageAsset> m_alternateSkyboxImageAsset{ VQ::Data::AssetLoadBehavior::QueueLoad };
        float m_iblExposure = 0.0f;
        float m_skyboxExposure = 0.0f;
        float m_shadowCatcherOpacity = 0.5f;
        ExposureControlConfig m_exposure;
        VQStd::vector<LightConfig> m_lights;
    };

    struct ModelPreset final
    {
        VQ_RTTI(ModelPreset, "{7F6A2B1C-3D4E-4F50-9A8B-1C2D3E4F5A6B}")
        VQ_CLASS_ALLOCATOR(ModelPreset, VQ::SystemAllocator)

        static void Reflect(VQ::ReflectContext* context);

        VQ::Data::Asset<VQ::RPI::ModelAsset> m_modelAsset{ VQ::Data::AssetLoadBehavior::QueueLoad };
    };
} // namespace VQ::Render
