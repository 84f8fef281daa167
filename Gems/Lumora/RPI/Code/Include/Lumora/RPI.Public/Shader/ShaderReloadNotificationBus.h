#pragma once
// What a shader tells the users of its asset when it changes: the asset was
// re-initialised, the shader re-initialised after a reload, or one baked
// variant arrived, changed or failed (a variant in its default state).
// Addressed by the shader asset's id; no bus mutex, events run on the thread
// that sends them.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>

namespace VQ::RPI
{
    class Shader;
    class ShaderAsset;
    class ShaderVariant;

    class ShaderReloadNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;
        using BusIdType = VQ::Data::AssetId;

        virtual ~ShaderReloadNotifications() = default;

        virtual void OnShaderAssetReinitialized(const VQ::Data::Asset<ShaderAsset>& shaderAsset) { (void)shaderAsset; }
        virtual void OnShaderReinitialized(const Shader& shader) { (void)shader; }
        virtual void OnShaderVariantReinitialized(const ShaderVariant& shaderVariant) { (void)shaderVariant; }
    };

    using ShaderReloadNotificationBus = VQ::EBus<ShaderReloadNotifications>;
} // namespace VQ::RPI
