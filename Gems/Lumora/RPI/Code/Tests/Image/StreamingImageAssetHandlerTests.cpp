#include "../ProductAssetFixture.h"

#include <Lumora/RPI.Reflect/Asset/AssetTagBus.h>
#include <Lumora/RPI.Reflect/Image/ImageMipChainAssetCreator.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAssetCreator.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAssetHandler.h>

#include <map>

namespace RpiTest
{
    namespace
    {
        //! Answers the image tag requests from a fixed table and records the registrations.
        class TagTable : public AssetTagBus<ImageAsset>::Handler
        {
        public:
            explicit TagTable(std::map<std::string, AssetQuality> qualities)
                : m_qualities(std::move(qualities))
            {
                BusConnect();
            }
            ~TagTable() override { BusDisconnect(); }

            AssetQuality GetQuality(VQ::Name tag) const override
            {
                const auto found = m_qualities.find(std::string(tag.GetStringView()));
                return found == m_qualities.end() ? 0 : found->second;
            }
            VQStd::vector<VQ::Name> GetTags() const override { return {}; }
            void RegisterAsset(VQ::Name tag, const AssetId& id) override { m_registered.emplace_back(tag.GetStringView(), id); }
            void RegisterTag(VQ::Name) override {}
            void SetQuality(VQ::Name, AssetQuality) override {}

            std::map<std::string, AssetQuality> m_qualities;
            std::vector<std::pair<std::string, AssetId>> m_registered;
        };
    } // namespace

    class StreamingImageAssetHandlerTest : public ProductAssetTest
    {
    protected:
        //! The saved product of a 6-mip image in chains of 2, 2 and 2 mips (the last the tail), with the given tags.
        std::vector<VQ::u8> Product(const char* name, const std::vector<const char*>& tags)
        {
            const VQ::Uuid guid = VQ::Uuid::CreateName(name);
            std::vector<Asset<ImageMipChainAsset>> chains;
            for (uint16_t chain = 0; chain < 3; ++chain)
            {
                ImageMipChainAssetCreator creator;
                creator.Begin(AssetId(guid, chain + 1u), 2, 1);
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
            }
            StreamingImageAssetCreator creator;
            creator.Begin(AssetId(guid, 0));
            VQ::RHI::ImageDescriptor descriptor =
                VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::ShaderRead, 32, 32, VQ::RHI::Format::R8_UNORM);
            descriptor.m_mipLevels = 6;
            creator.SetImageDescriptor(descriptor);
            for (auto& chain : chains)
            {
                creator.AddMipChainAsset(*chain.Get());
            }
            for (const char* tag : tags)
            {
                creator.AddTag(VQ::Name(tag));
            }
            Asset<StreamingImageAsset> image;
            EXPECT_TRUE(creator.End(image));
            return Save(m_handler, *image.Get());
        }

        StreamingImageAssetHandler m_handler;
    };

    TEST_F(StreamingImageAssetHandlerTest, TheSmallestTagQualityDropsThatManyDetailedChainsButNeverTheTail)
    {
        TagTable table({ { "high", 2 }, { "low", 1 }, { "lowest", 7 } });
        struct Case
        {
            std::vector<const char*> m_tags;
            std::size_t m_chainsLeft;
        };
        const Case cases[] = {
            { {}, 3 },
            { { "high", "low" }, 2 },
            { { "unknown" }, 3 },
            { { "lowest" }, 1 },
        };
        int index = 0;
        for (const Case& c : cases)
        {
            table.m_registered.clear();
            const std::string name = "tagged" + std::to_string(index++);
            const std::vector<VQ::u8> bytes = Product(name.c_str(), c.m_tags);
            Asset<StreamingImageAsset> loaded(AssetId(VQ::Uuid::CreateName(name.c_str()), 0), new StreamingImageAsset(), VQ::Data::AssetLoadBehavior::Default);
            ASSERT_EQ(Load(m_handler, *loaded.Get(), bytes), VQ::Data::AssetHandler::LoadResult::LoadComplete) << name;
            EXPECT_EQ(loaded->GetMipChainCount(), c.m_chainsLeft) << name;
            EXPECT_EQ(loaded->GetImageDescriptor().m_mipLevels, c.m_chainsLeft * 2) << name;
            EXPECT_EQ(table.m_registered.size(), c.m_tags.size()) << name;
            for (const auto& [tag, id] : table.m_registered)
            {
                EXPECT_EQ(id, loaded->GetId()) << name;
            }
            // The embedded tail is usable right after loading.
            const auto tail = loaded->GetSubImageData(static_cast<uint32_t>(c.m_chainsLeft * 2 - 1), 0);
            ASSERT_EQ(tail.size(), 1u) << name;
            EXPECT_EQ(tail[0], 6) << name;
        }
    }

    TEST_F(StreamingImageAssetHandlerTest, EmptyUnreadableOrForeignProductsAreErrors)
    {
        const std::vector<VQ::u8> good = Product("good", {});
        struct Case
        {
            const char* m_name;
            std::vector<VQ::u8> m_bytes;
        };
        const Case cases[] = {
            { "empty", {} },
            { "garbage", { 'x', 'y', 'z' } },
            { "truncated", std::vector<VQ::u8>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 3)) },
        };
        for (const Case& c : cases)
        {
            Asset<StreamingImageAsset> loaded(new StreamingImageAsset(), VQ::Data::AssetLoadBehavior::Default);
            EXPECT_EQ(Load(m_handler, *loaded.Get(), c.m_bytes), VQ::Data::AssetHandler::LoadResult::Error) << c.m_name;
        }
        Asset<ImageMipChainAsset> chain(new ImageMipChainAsset(), VQ::Data::AssetLoadBehavior::Default);
        EXPECT_EQ(Load(m_handler, *chain.Get(), good), VQ::Data::AssetHandler::LoadResult::Error);
        EXPECT_TRUE(m_trace.HasAssert("Asset is of the wrong type."));
    }
} // namespace RpiTest
