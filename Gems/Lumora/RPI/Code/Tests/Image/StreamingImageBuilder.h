#pragma once
// A streaming image product built in memory for the image tests: 32 x 32 and
// 6 mips in three chains of two mips each, the last the tail. Every texel of
// mip m holds the value m + 1. The chain products stay alive in `chains`, so
// the asset manager keeps them for loads by id. The image has the sub id
// `imageSubId`, its chains' sub ids count up from `firstChainSubId`; the
// chains carry the guid of `chainSourceName` when one is given, else the image's.

#include <Lumora/RPI.Reflect/Image/ImageMipChainAssetCreator.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAssetCreator.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace RpiTest
{
    inline VQ::Data::Asset<VQ::RPI::StreamingImageAsset> BuildStreamingImage(const char* name,
        std::vector<VQ::Data::Asset<VQ::RPI::ImageMipChainAsset>>& chains, const std::vector<const char*>& tags = {},
        uint32_t firstChainSubId = 1, uint32_t imageSubId = 0, const VQ::Data::AssetId& poolAssetId = {},
        const char* chainSourceName = nullptr)
    {
        using namespace VQ::RPI;
        const VQ::Uuid guid = VQ::Uuid::CreateName(name);
        const VQ::Uuid chainGuid = chainSourceName ? VQ::Uuid::CreateName(chainSourceName) : guid;
        StreamingImageAssetCreator imageCreator;
        imageCreator.Begin(VQ::Data::AssetId(guid, imageSubId));
        VQ::RHI::ImageDescriptor descriptor =
            VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::ShaderRead, 32, 32, VQ::RHI::Format::R8_UNORM);
        descriptor.m_mipLevels = 6;
        imageCreator.SetImageDescriptor(descriptor);
        if (poolAssetId.IsValid())
        {
            imageCreator.SetPoolAssetId(poolAssetId);
        }
        for (uint16_t chain = 0; chain < 3; ++chain)
        {
            ImageMipChainAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(chainGuid, firstChainSubId + chain), 2, 1);
            for (uint16_t mip = 0; mip < 2; ++mip)
            {
                const uint32_t width = 32u >> (chain * 2 + mip);
                creator.BeginMip(VQ::RHI::DeviceImageSubresourceLayout(VQ::RHI::Size(width, width, 1), width, width, width * width, 1, 1, 0));
                const std::vector<uint8_t> bytes(width * width, static_cast<uint8_t>(chain * 2 + mip + 1));
                creator.AddSubImage(bytes.data(), bytes.size());
                creator.EndMip();
            }
            chains.emplace_back();
            EXPECT_TRUE(creator.End(chains.back()));
            imageCreator.AddMipChainAsset(*chains.back().Get());
        }
        for (const char* tag : tags)
        {
            imageCreator.AddTag(VQ::Name(tag));
        }
        VQ::Data::Asset<StreamingImageAsset> image;
        EXPECT_TRUE(imageCreator.End(image));
        return image;
    }
} // namespace RpiTest
