#pragma once
// The background loader of variant trees and baked variants, as the shader
// products and runtime shaders reach it; and the bus on which the owners of a
// shader asset hear, on the main thread, that its tree or one of its variants
// arrived or failed. The queue operations never block on loading and answer
// false once the loader is shut down; the get operations start no load.

#include <Lumora/RPI.Reflect/Shader/ShaderVariantAsset.h>
#include <Lumora/RPI.Reflect/Shader/ShaderVariantTreeAsset.h>

#include <Lumora/RHI.Reflect/Handle.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/TypeInfo.h>

#include <mutex>

namespace VQ::RPI
{
    class ShaderAsset;

    //! Index of a supervariant in the running back end's list; 0 is the nameless default.
    using SupervariantIndex = VQ::RHI::Handle<uint32_t, ShaderAsset>;
    inline constexpr SupervariantIndex DefaultSupervariantIndex{ 0u };
    inline constexpr SupervariantIndex InvalidSupervariantIndex{};

    class IShaderVariantFinder
    {
    public:
        VQ_TYPE_INFO(IShaderVariantFinder, "{A7B2C3D4-1E5F-4A6B-9C8D-7E6F5A4B3C2D}")

        virtual ~IShaderVariantFinder() = default;

        virtual bool QueueLoadShaderVariantAssetByVariantId(
            VQ::Data::Asset<ShaderAsset> shaderAsset, const ShaderVariantId& shaderVariantId, SupervariantIndex supervariantIndex) = 0;
        virtual bool QueueLoadShaderVariantTreeAsset(const VQ::Data::AssetId& shaderAssetId) = 0;
        virtual bool QueueLoadShaderVariantAsset(
            const VQ::Data::AssetId& shaderVariantTreeAssetId, ShaderVariantStableId variantStableId, const VQ::Name& supervariantName) = 0;

        virtual VQ::Data::Asset<ShaderVariantAsset> GetShaderVariantAssetByVariantId(
            VQ::Data::Asset<ShaderAsset> shaderAsset, const ShaderVariantId& shaderVariantId, SupervariantIndex supervariantIndex) = 0;
        virtual VQ::Data::Asset<ShaderVariantAsset> GetShaderVariantAssetByStableId(
            VQ::Data::Asset<ShaderAsset> shaderAsset, ShaderVariantStableId shaderVariantStableId, SupervariantIndex supervariantIndex) = 0;
        virtual VQ::Data::Asset<ShaderVariantTreeAsset> GetShaderVariantTreeAsset(const VQ::Data::AssetId& shaderAssetId) = 0;
        virtual VQ::Data::Asset<ShaderVariantAsset> GetShaderVariantAsset(
            const VQ::Data::AssetId& shaderVariantTreeAssetId, ShaderVariantStableId variantStableId, SupervariantIndex supervariantIndex) = 0;

        //! Drops every request and reference and starts again empty.
        virtual void Reset() = 0;
    };

    class ShaderVariantFinderNotification : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;
        //! The id of the shader asset concerned.
        using BusIdType = VQ::Data::AssetId;
        using MutexType = std::recursive_mutex;

        virtual void OnShaderVariantTreeAssetReady(VQ::Data::Asset<ShaderVariantTreeAsset> shaderVariantTreeAsset, bool isError)
        {
            VQ_UNUSED(shaderVariantTreeAsset);
            VQ_UNUSED(isError);
        }
        virtual void OnShaderVariantAssetReady(VQ::Data::Asset<ShaderVariantAsset> shaderVariantAsset, bool isError)
        {
            VQ_UNUSED(shaderVariantAsset);
            VQ_UNUSED(isError);
        }

        virtual ~ShaderVariantFinderNotification() = default;
    };

    using ShaderVariantFinderNotificationBus = VQ::EBus<ShaderVariantFinderNotification>;
} // namespace VQ::RPI
