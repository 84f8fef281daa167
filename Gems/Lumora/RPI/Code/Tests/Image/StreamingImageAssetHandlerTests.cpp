#include <Tests/RPI/ProductAssetFixture.h>
#include "StreamingImageBuilder.h"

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
            std::vector<Asset<ImageMipChainAsset>> chains;
            const Asset<StreamingImageAsset> image = BuildStreamingImage(name, chains, tags);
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
