#pragma once
// The scene services a lighting preset drives: image-based lighting, the sky
// box, exposure control and directional lights. Their feature processors are
// not part of this program; these are the operations a preset relies on.

#include <Presets/CameraConfiguration.h>

#include <Lumora/RPI.Public/Image/StreamingImage.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAsset.h>

#include <Lumora/RHI.Reflect/Handle.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Name/Name.h>

#include <cstdint>

namespace VQ::Render
{
    class DirectionalLight;
    using DirectionalLightHandle = VQ::RHI::Handle<uint16_t, DirectionalLight>;

    class ImageBasedLightFeatureProcessorInterface
    {
    public:
        virtual ~ImageBasedLightFeatureProcessorInterface() = default;
        virtual void SetDiffuseImage(const VQ::Data::Asset<VQ::RPI::StreamingImageAsset>& imageAsset) = 0;
        virtual void SetSpecularImage(const VQ::Data::Asset<VQ::RPI::StreamingImageAsset>& imageAsset) = 0;
        virtual void SetExposure(float exposure) = 0;
    };

    class SkyBoxFeatureProcessorInterface
    {
    public:
        virtual ~SkyBoxFeatureProcessorInterface() = default;
        //! A null image is taken as it is.
        virtual void SetCubemap(const VQ::Data::Instance<VQ::RPI::StreamingImage>& cubemap) = 0;
        virtual void SetCubemapExposure(float exposure) = 0;
    };

    class ExposureControlSettingsInterface
    {
    public:
        virtual ~ExposureControlSettingsInterface() = default;
        virtual void SetExposureControlType(uint32_t type) = 0;
        virtual void SetManualCompensation(float compensation) = 0;
        virtual void SetEyeAdaptationExposureMin(float minimum) = 0;
        virtual void SetEyeAdaptationExposureMax(float maximum) = 0;
        virtual void SetEyeAdaptationSpeedUp(float speed) = 0;
        virtual void SetEyeAdaptationSpeedDown(float speed) = 0;
    };

    class DirectionalLightFeatureProcessorInterface
    {
    public:
        virtual ~DirectionalLightFeatureProcessorInterface() = default;
        virtual DirectionalLightHandle AcquireLight() = 0;
        //! Releases the light and nulls the handle.
        virtual bool ReleaseLight(DirectionalLightHandle& handle) = 0;
        virtual void SetDirection(DirectionalLightHandle handle, const VQ::Vector3& direction) = 0;
        virtual void SetRgbIntensity(DirectionalLightHandle handle, const VQ::Color& rgbIntensity) = 0;
        virtual void SetCascadeCount(DirectionalLightHandle handle, uint16_t cascadeCount) = 0;
        virtual void SetShadowmapFrustumSplitSchemeRatio(DirectionalLightHandle handle, float ratio) = 0;
        virtual void SetShadowFarClipDistance(DirectionalLightHandle handle, float farDistance) = 0;
        virtual void SetShadowmapSize(DirectionalLightHandle handle, uint16_t size) = 0;
        virtual void SetDebugFlags(DirectionalLightHandle handle, uint32_t flags) = 0;
        //! The camera the cascades follow, for the pipeline of the name (every pipeline for the empty name).
        virtual void SetCameraConfiguration(DirectionalLightHandle handle, const Camera::Configuration& cameraConfig, const VQ::Name& renderPipelineName) = 0;
    };
} // namespace VQ::Render
