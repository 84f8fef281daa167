/*
 * Checks that a list of asset id and type pairs survives a trip through a byte buffer and through
 * Qt mime data, and that bytes holding no such list are refused. The fixture reflects the types
 * into a stub application's serialize context before a test writes or reads anything. Containers
 * are compared as plain pairs, in order. The refusal test reads into a container that already has
 * an entry, so a failed read that cleared or half filled the list would show.
 */
#include <VqToolsFramework/ToolsComponents/EditorAssetMimeDataContainer.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Asset/AssetCommon.h>

#include <QMimeData>

#include <gtest/gtest.h>

namespace
{
    using VqToolsFramework::EditorAssetMimeDataContainer;

    class EditorAssetMimeDataContainerTest : public ::testing::Test
    {
    protected:
        EditorAssetMimeDataContainerTest()
        {
            VQ::Data::AssetId::Reflect(&m_application.Serialize());
            EditorAssetMimeDataContainer::Reflect(&m_application.Serialize());
        }
        // Flattens the container to standard pairs, which compare with one expectation and keep
        // the order of the entries.
        static std::vector<std::pair<VQ::Data::AssetId, VQ::Uuid>> Pairs(const EditorAssetMimeDataContainer& container)
        {
            std::vector<std::pair<VQ::Data::AssetId, VQ::Uuid>> pairs;
            for (const auto& asset : container.m_assets)
            {
                pairs.emplace_back(asset.m_assetId, asset.m_assetType);
            }
            return pairs;
        }
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
        const VQ::Uuid m_meshType = VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}");
        const VQ::Data::AssetId m_first{ VQ::Uuid::CreateString("{AAAAAAAA-0000-0000-0000-000000000001}"), 3 };
        const VQ::Data::AssetId m_second{ VQ::Uuid::CreateString("{AAAAAAAA-0000-0000-0000-000000000002}"), 0 };
    };

    TEST_F(EditorAssetMimeDataContainerTest, AssetsRoundTripInOrderThroughBuffersAndMimeData)
    {
        EditorAssetMimeDataContainer written;
        written.AddEditorAsset(m_first, m_meshType);
        // The null type id must come back as an entry like the first one, not be dropped.
        written.AddEditorAsset(m_second, VQ::Uuid());
        VQStd::vector<char> buffer;
        ASSERT_TRUE(written.ToBuffer(buffer)) << (m_trace.Errors().empty() ? std::string() : m_trace.Errors().front())
                                              << (m_trace.Asserts().empty() ? std::string() : m_trace.Asserts().front());
        EditorAssetMimeDataContainer read;
        ASSERT_TRUE(read.FromBuffer(buffer));
        EXPECT_EQ(Pairs(read), Pairs(written));

        QMimeData mime;
        written.AddToMimeData(&mime);
        written.AddToMimeData(nullptr);
        EditorAssetMimeDataContainer fromMime;
        ASSERT_TRUE(fromMime.FromMimeData(&mime));
        EXPECT_EQ(Pairs(fromMime), Pairs(written));

        VQ::SerializeContext& serialize = m_application.Serialize();
        EXPECT_EQ(serialize.FindClassData(VQ::VqTypeInfo<EditorAssetMimeDataContainer>::Uuid())->m_version, 2u);
        EXPECT_EQ(serialize.FindClassData(VQ::VqTypeInfo<VqToolsFramework::EditorAssetMimeData>::Uuid())->m_version, 1u);

        // The container read still holds the two entries from above, so an empty list afterwards
        // shows that a read replaces the contents and does not append to them.
        EditorAssetMimeDataContainer empty;
        ASSERT_TRUE(empty.ToBuffer(buffer));
        ASSERT_TRUE(read.FromBuffer(buffer));
        EXPECT_TRUE(read.m_assets.empty());
    }

    TEST_F(EditorAssetMimeDataContainerTest, PayloadsOfAnotherKindLeaveTheListAsItWas)
    {
        EditorAssetMimeDataContainer kept;
        kept.AddEditorAsset(m_first, m_meshType);
        const auto before = Pairs(kept);

        VQStd::vector<char> garbage{ 'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'r', 'e', 'a', 'm' };
        VQStd::vector<char> truncated;
        ASSERT_TRUE(kept.ToBuffer(truncated));
        // Half of a valid stream begins like a readable one and then breaks off, unlike the
        // garbage, which is wrong from its first byte.
        truncated.resize(truncated.size() / 2);
        for (const VQStd::vector<char>* bytes : { &garbage, &truncated })
        {
            EXPECT_FALSE(kept.FromBuffer(*bytes));
            EXPECT_EQ(Pairs(kept), before);
        }
        EXPECT_FALSE(kept.FromBuffer(nullptr, 0));

        QMimeData other;
        // Mime data that is present but carries the cut stream is refused just as null mime data
        // is.
        other.setData("editor/componentasset", QByteArray(truncated.data(), int(truncated.size())));
        EXPECT_FALSE(kept.FromMimeData(&other));
        EXPECT_FALSE(kept.FromMimeData(nullptr));
        EXPECT_EQ(Pairs(kept), before);
    }
} // namespace
