/*
 * Checks that a list of pairs, each a component class id and an asset id, survives being written
 * to a QMimeData and read back, and that a failed read leaves the receiving list unchanged. The
 * fixture reflects the id type and both container types into the stub application's serialize
 * context before a test body runs. Each test fills a container, passes it through QMimeData, and
 * compares flattened copies of the lists.
 */
#include <VqToolsFramework/ToolsComponents/ComponentAssetMimeDataContainer.h>
#include <VqToolsFramework/ToolsComponents/EditorAssetMimeDataContainer.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <QMimeData>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
    using VqToolsFramework::ComponentAssetMimeDataContainer;

    class ComponentAssetMimeDataContainerTest : public ::testing::Test
    {
    protected:
        ComponentAssetMimeDataContainerTest()
        {
            VQ::Data::AssetId::Reflect(&m_application.Serialize());
            ComponentAssetMimeDataContainer::Reflect(&m_application.Serialize());
            VqToolsFramework::EditorAssetMimeDataContainer::Reflect(&m_application.Serialize());
        }
        // Flattens the container into standard pairs, so two lists compare by value and in order
        // with one EXPECT_EQ.
        static std::vector<std::pair<VQ::Uuid, VQ::Data::AssetId>> Pairs(const ComponentAssetMimeDataContainer& container)
        {
            std::vector<std::pair<VQ::Uuid, VQ::Data::AssetId>> pairs;
            for (const auto& asset : container.m_assets)
            {
                pairs.emplace_back(asset.m_classId, asset.m_assetId);
            }
            return pairs;
        }
        // Declared ahead of the application, so it is constructed first and destroyed last, and
        // spans the application's whole lifetime.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
        const VQ::Uuid m_meshComponent = VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}");
        const VQ::Data::AssetId m_first{ VQ::Uuid::CreateString("{AAAAAAAA-0000-0000-0000-000000000001}"), 3 };
        const VQ::Data::AssetId m_second{ VQ::Uuid::CreateString("{AAAAAAAA-0000-0000-0000-000000000002}"), 0 };
    };

    TEST_F(ComponentAssetMimeDataContainerTest, PairsRoundTripInOrderThroughMimeData)
    {
        ComponentAssetMimeDataContainer written;
        written.AddComponentAsset(m_meshComponent, m_first);
        written.AddComponentAsset(m_meshComponent, m_second);
        QMimeData mime;
        written.AddToMimeData(&mime);
        // A null target has to be accepted quietly; the data already in mime is what the read
        // below uses.
        written.AddToMimeData(nullptr);
        ComponentAssetMimeDataContainer read;
        ASSERT_TRUE(read.FromMimeData(&mime));
        EXPECT_EQ(Pairs(read), Pairs(written));
    }

    TEST_F(ComponentAssetMimeDataContainerTest, OtherFormatsAndDamagedPayloadsLeaveTheListAsItWas)
    {
        ComponentAssetMimeDataContainer kept;
        kept.AddComponentAsset(m_meshComponent, m_first);
        const auto before = Pairs(kept);

        // Another of the editor's formats, under its own type and under this one.
        VqToolsFramework::EditorAssetMimeDataContainer assets;
        // The asset comes first here and the class second, the reverse of AddComponentAsset.
        assets.AddEditorAsset(m_second, m_meshComponent);
        QMimeData other;
        assets.AddToMimeData(&other);
        EXPECT_FALSE(kept.FromMimeData(&other));
        QMimeData disguised;
        // The format name now matches but the bytes still describe the other container, so the
        // read has to fail on the content itself.
        disguised.setData(ComponentAssetMimeDataContainer::GetMimeType(), other.data(assets.GetMimeType()));
        EXPECT_FALSE(kept.FromMimeData(&disguised));

        QMimeData damaged;
        kept.AddToMimeData(&damaged);
        QByteArray half = damaged.data(ComponentAssetMimeDataContainer::GetMimeType());
        // Cuts the tail off and keeps the front: a payload of 101 bytes would lose 50 and keep 51.
        // The start still looks genuine, so the failure has to come from the missing end.
        half.chop(half.size() / 2);
        damaged.setData(ComponentAssetMimeDataContainer::GetMimeType(), half);
        EXPECT_FALSE(kept.FromMimeData(&damaged));
        EXPECT_FALSE(kept.FromMimeData(nullptr));
        // One comparison covers all four failed reads above, since each of them was given the same
        // container.
        EXPECT_EQ(Pairs(kept), before);
    }
} // namespace
