#pragma once
// The shader of each downsample step of a mip-chain downsample pass.

#include <Lumora/RPI.Reflect/Asset/AssetReference.h>
#include <Lumora/RPI.Reflect/Pass/PassData.h>

namespace VQ::RPI
{
    struct DownsampleMipChainPassData : public PassData
    {
        VQ_RTTI(DownsampleMipChainPassData, "{EB240B6F-91CB-401A-A099-8F06329BDF35}", PassData)
        static void Reflect(VQ::ReflectContext* context);

        ~DownsampleMipChainPassData() override = default;

        AssetReference m_shaderAsset;
    };
} // namespace VQ::RPI
