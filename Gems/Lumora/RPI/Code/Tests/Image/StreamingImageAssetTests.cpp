/*
 * Builds 64-texel test images out of small mip chains and checks how a streaming image asset lays
 * out, trims, validates, saves and reloads them. The helper chains fill each mip with its own byte
 * value, so a single byte read back shows which mip it came from. The fixture's m_chains holds the
 * references that keep the built chains in memory; most checks rely on that, while the last test
 * drops them to make the image fetch a chain from its saved product.
 */
#include <Tests/RPI/ProductAssetFixture.h>

#include <Lumora/RPI.Reflect/Image/ImageMipChainAssetCreator.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAssetCreator.h>

#include <cmath>

namespace RpiTest
{
    namespace
    {
        //! A chain of one slice per mip, whose mips start at firstMip of a 64-texel image; every byte is firstMip + mip + 1.
        Asset<ImageMipChainAsset> Chain(const AssetId& id, uint16_t firstMip, uint16_t mips)
        {
            ImageMipChainAssetCreator creator;
            creator.Begin(id, mips, 1);
            for (uint16_t mip = 0; mip < mips; ++mip)
            {
                // The shift uses the mip's place in the whole image: firstMip 3 and mip 1 give 64
                // >> 4 = 4 texels. The lower bound of 1 keeps a longer chain from getting a
                // zero-sized mip.
                const uint32_t width = std::max(1u, 64u >> (firstMip + mip));
                // At one byte per texel, a row takes width bytes and the slice width * width,
                // which must agree with the buffer passed to AddSubImage.
                creator.BeginMip(VQ::RHI::DeviceImageSubresourceLayout(VQ::RHI::Size(width, width, 1), width, width, width * width, 1, 1, 0));
                const std::vector<uint8_t> bytes(width * width, static_cast<uint8_t>(firstMip + mip + 1));
                creator.AddSubImage(bytes.data(), bytes.size());
                creator.EndMip();
            }
            Asset<ImageMipChainAsset> result;
            // An ASSERT macro returns without a value, so it cannot be used in a function that
            // returns an asset; a failure here is recorded and the caller goes on.
            EXPECT_TRUE(creator.End(result));
            return result;
        }

        // The size stays 64 by 64 whatever the count, so a test can claim a number of mips that
        // its chains do not supply.
        VQ::RHI::ImageDescriptor Descriptor(uint16_t mips)
        {
            VQ::RHI::ImageDescriptor descriptor =
                VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::ShaderRead, 64, 64, VQ::RHI::Format::R8_UNORM);
            descriptor.m_mipLevels = mips;
            return descriptor;
        }
    } // namespace

    class StreamingImageAssetTest : public ProductAssetTest
    {
    protected:
        //! The kept chains go back to their handler while the asset manager still runs.
        void TearDown() override
        {
            m_chains.clear();
            ProductAssetTest::TearDown();
        }

        //! A 7-mip image in chains of 3, 2 and 2 mips (the last the tail).
        Asset<StreamingImageAsset> BuildImage(const char* name)
        {
            // The guid follows from the name, so each test or case needs its own name to keep its
            // assets apart. Sub-id 0 is the image, 1 to 3 are its chains.
            const VQ::Uuid guid = VQ::Uuid::CreateName(name);
            // Each first mip is the sum of the counts before it: 0, then 3, then 3 + 2 = 5.
            m_chains = { Chain(AssetId(guid, 1), 0, 3), Chain(AssetId(guid, 2), 3, 2), Chain(AssetId(guid, 3), 5, 2) };
            StreamingImageAssetCreator creator;
            creator.Begin(AssetId(guid, 0));
            creator.SetImageDescriptor(Descriptor(7));
            // The order of adding decides which mips a chain covers, and the chain added last
            // becomes the tail.
            for (auto& chain : m_chains)
            {
                creator.AddMipChainAsset(*chain.Get());
            }
            // The tag is added twice on purpose: the asset is expected to list it once.
            creator.AddTag(VQ::Name("ui"));
            creator.AddTag(VQ::Name("ui"));
            Asset<StreamingImageAsset> image;
            EXPECT_TRUE(creator.End(image));
            return image;
        }

        std::vector<Asset<ImageMipChainAsset>> m_chains;
    };

    TEST_F(StreamingImageAssetTest, ChainsTileTheMipsAndTheLastIsEmbeddedAsTheTail)
    {
        const Asset<StreamingImageAsset> image = BuildImage("tiles");
        ASSERT_TRUE(image);
        ASSERT_EQ(image->GetMipChainCount(), 3u);
        const std::size_t expectedChain[] = { 0, 0, 0, 1, 1, 2, 2 };
        for (std::size_t level = 0; level < 7; ++level)
        {
            EXPECT_EQ(image->GetMipChainIndex(level), expectedChain[level]) << level;
        }
        EXPECT_EQ(image->GetMipLevel(1), 3);
        EXPECT_EQ(image->GetMipCount(1), 2);
        // With NoLoad, loading the image does not pull in this chain; it is fetched when needed.
        EXPECT_EQ(image->GetMipChainAsset(1).GetAutoLoadBehavior(), VQ::Data::AssetLoadBehavior::NoLoad);
        // The tail is stored inside the image, so its slot refers to no separate asset.
        EXPECT_FALSE(image->GetMipChainAsset(2).GetId().IsValid());
        EXPECT_EQ(image->GetTailMipChain().GetMipLevelCount(), 2);
        const uint32_t total = static_cast<uint32_t>(m_chains[0]->GetImageDataSize() + m_chains[1]->GetImageDataSize() + m_chains[2]->GetImageDataSize());
        EXPECT_EQ(image->GetTotalImageDataSize(), total);
        EXPECT_EQ(image->GetTags(), (VQStd::vector<VQ::Name>{ VQ::Name("ui") }));
        // Mip 6 lives in the tail, mip 4 in the second chain, which the creator's reference still holds.
        EXPECT_EQ(image->GetImageDescriptorForMipLevel(6).m_size.m_width, 1u);
        EXPECT_EQ(image->GetImageDescriptorForMipLevel(4).m_size.m_width, 4u);
        // A per-mip descriptor shrinks the size only; the mip count stays that of the whole image.
        EXPECT_EQ(image->GetImageDescriptorForMipLevel(4).m_mipLevels, 7);
        // Mip 5 is the first of the tail: 64 >> 5 = 2, so 2 * 2 = 4 bytes, each 5 + 1 = 6.
        const auto tail = image->GetSubImageData(5, 0);
        ASSERT_EQ(tail.size(), 4u);
        EXPECT_EQ(tail[0], 6);
        EXPECT_TRUE(image->HasFullMipChainAssets());
    }

    TEST_F(StreamingImageAssetTest, RemovingFrontChainsKeepsTheTailAndRenumbersTheRest)
    {
        struct Case
        {
            std::size_t m_remove;
            std::size_t m_chainsLeft;
            uint16_t m_mipsLeft;
            uint32_t m_width;
        };
        // Removing one chain drops 3 mips, leaving 7 - 3 = 4 and a width of 64 >> 3 = 8. Removing
        // two drops 5, leaving 2 mips and a width of 2. Asking for 9 ends the same as 2, because
        // the tail always stays.
        const Case cases[] = { { 0, 3, 7, 64 }, { 1, 2, 4, 8 }, { 2, 1, 2, 2 }, { 9, 1, 2, 2 } };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            Asset<StreamingImageAsset> image = BuildImage(("remove" + std::to_string(c.m_remove)).c_str());
            image->RemoveFrontMipchains(c.m_remove);
            EXPECT_EQ(image->GetMipChainCount(), c.m_chainsLeft) << c.m_remove;
            EXPECT_EQ(image->GetImageDescriptor().m_mipLevels, c.m_mipsLeft) << c.m_remove;
            EXPECT_EQ(image->GetImageDescriptor().m_size.m_width, c.m_width) << c.m_remove;
            EXPECT_EQ(image->GetMipLevel(0), 0) << c.m_remove;
            EXPECT_EQ(image->GetMipChainIndex(0), 0u) << c.m_remove;
            EXPECT_EQ(image->GetMipChainIndex(c.m_mipsLeft - 1u), c.m_chainsLeft - 1) << c.m_remove;
            // Even the request for 9 chains must be cut down without raising an assert.
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{}) << c.m_remove;
        }
    }

    TEST_F(StreamingImageAssetTest, EndRefusesImagesWhoseChainsDoNotMatchTheDescriptor)
    {
        struct Case
        {
            const char* m_name;
            uint16_t m_descriptorMips;
            StreamingImageFlags m_flags;
            bool m_chainWithoutId;
            // The first chain always has 3 mips, so the image receives 3 plus this many.
            uint16_t m_secondChainMips;
            const char* m_error;
        };
        // The second and third rows declare 5 mips, matching 3 + 2, so the count check cannot be
        // what refuses them.
        const Case cases[] = {
            { "too few mips added", 6, StreamingImageFlags::None, false, 2, "Expected 6 mip levels, but 5 were added through mip chains." },
            { "not streamable with two chains", 5, StreamingImageFlags::NotStreamable, false, 2,
              "Expected only one mip chain asset for non-streamable streaming image" },
            { "chain without id", 5, StreamingImageFlags::None, true, 2, "ImageMipChainAsset does not have a valid id. A valid id is required." },
            { "too many mips", 16, StreamingImageFlags::None, false, 2, "Exceeded the maximum number of mip levels supported by the RHI." },
            // The mip counts add up, but the tail holds no mip: the loader refuses such a product.
            { "tail chain without mips", 3, StreamingImageFlags::None, false, 0,
              "The mip chains do not tile the image's 3 mip levels with at least one mip each." },
        };
        for (const Case& c : cases)
        {
            // Messages from the previous case would otherwise upset the count of exactly one
            // below.
            m_trace.Clear();
            const VQ::Uuid guid = VQ::Uuid::CreateName(c.m_name);
            Asset<ImageMipChainAsset> first = Chain(AssetId(guid, 1), 0, 3);
            Asset<ImageMipChainAsset> second = Chain(AssetId(guid, 2), 3, c.m_secondChainMips);
            // Constructed directly instead of through the creator, which leaves it without an id.
            Asset<ImageMipChainAsset> anonymous(new ImageMipChainAsset(), VQ::Data::AssetLoadBehavior::Default);
            StreamingImageAssetCreator creator;
            creator.Begin(AssetId(guid, 0));
            creator.SetImageDescriptor(Descriptor(c.m_descriptorMips));
            creator.SetFlags(c.m_flags);
            creator.AddMipChainAsset(*first.Get());
            creator.AddMipChainAsset(c.m_chainWithoutId ? *anonymous.Get() : *second.Get());
            Asset<StreamingImageAsset> image;
            EXPECT_FALSE(creator.End(image)) << c.m_name;
            EXPECT_FALSE(image) << c.m_name;
            EXPECT_EQ(Count("error", c.m_error), 1u) << c.m_name;
        }
    }

    TEST_F(StreamingImageAssetTest, AnUnsetAverageColourReadsAsBlackWithAWarning)
    {
        const Asset<StreamingImageAsset> image = BuildImage("colour");
        const VQ::Color colour = image->GetAverageColor();
        EXPECT_EQ(colour.GetR(), 0.0f);
        EXPECT_EQ(colour.GetA(), 0.0f);
        // The trace is not cleared after BuildImage, so this also requires that building the image
        // gave no warning.
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>{ "Streaming Image: Non-finite average color, it probably was never initialized. Returning black." });
    }

    TEST_F(StreamingImageAssetTest, ASubImageOfAnUnloadedChainIsLoadedFromItsProduct)
    {
        VQ::Data::AssetHandler& chainHandler = HandlerOf<ImageMipChainAsset>();
        VQ::Data::AssetHandler& imageHandler = HandlerOf<StreamingImageAsset>();

        // The saved bytes and the chain id must outlive the scope below, which lets go of the
        // image and its chains.
        std::vector<VQ::u8> imageBytes;
        AssetId chainId;
        {
            const Asset<StreamingImageAsset> image = BuildImage("streamed");
            chainId = image->GetMipChainAsset(1).GetId();
            // Only the second chain gets a product. It has to be saved before m_chains is cleared,
            // since it is read from there.
            AddProduct(chainId, "streamed.imagemipchain", Save(chainHandler, *m_chains[1].Get()), ImageMipChainAsset::RTTI_Type());
            imageBytes = Save(imageHandler, *image.Get());
            m_chains.clear();
        }
        // The manager releases the built chains once nobody holds them.
        ASSERT_TRUE(DispatchUntil([&] { return !VQ::Data::AssetManager::Instance().FindAsset(chainId, VQ::Data::AssetLoadBehavior::Default); }));

        Asset<StreamingImageAsset> loaded(new StreamingImageAsset(), VQ::Data::AssetLoadBehavior::Default);
        ASSERT_EQ(Load(imageHandler, *loaded.Get(), imageBytes), VQ::Data::AssetHandler::LoadResult::LoadComplete);
        EXPECT_FALSE(loaded->GetMipChainAsset(1).GetData());
        EXPECT_FALSE(loaded->HasFullMipChainAssets());
        EXPECT_EQ(loaded->GetImageMipChainAsset(4), nullptr);

        // Mip 4 is the second mip of chain 1, 4 * 4 = 16 bytes of value 5. The call returns with
        // the data, so it waits for the chain to load.
        const auto data = loaded->GetSubImageData(4, 0);
        ASSERT_EQ(data.size(), 16u);
        EXPECT_EQ(data[0], 5);
        // The loaded chain stays attached to the image, so the lookup that gave null before now
        // succeeds.
        EXPECT_NE(loaded->GetImageMipChainAsset(4), nullptr);

        // The first chain has no product: its sub-images cannot be had.
        m_trace.Clear();
        EXPECT_TRUE(loaded->GetSubImageData(0, 0).empty());
        // The warning carries the id of the image, not that of the chain that failed to load.
        EXPECT_EQ(Count("warning", std::string("MipChain asset wasn't loaded for assetId ") + loaded->GetId().ToString().c_str()), 1u);
    }
} // namespace RpiTest
