#include <VqToolsFramework/Prefab/PrefabDomMetadata.h>

#include <Asset/AssetTestFixture.h>

namespace
{
    using namespace VqToolsFramework::Prefab::PrefabDomUtils;
    using VQ::Data::Asset;
    using VQ::Data::AssetData;
    using VQ::Data::AssetId;

    TEST(PrefabDomMetadataTest, MarkersAreOnlyOfTheirOwnType)
    {
        LinkIdMetadata linkId;
        InstanceDomMetadata instanceDom;
        EXPECT_STREQ(linkId.RTTI_GetTypeName(), "LinkIdMetadata");
        EXPECT_STREQ(instanceDom.RTTI_GetTypeName(), "InstanceDomMetadata");
        EXPECT_TRUE(linkId.RTTI_IsTypeOf(VQ::Uuid::CreateString("{8FF7D299-14E3-41D4-90C5-393A240FAE7C}")));
        EXPECT_FALSE(linkId.RTTI_IsTypeOf(InstanceDomMetadata::RTTI_Type()));
        EXPECT_FALSE(instanceDom.RTTI_IsTypeOf(LinkIdMetadata::RTTI_Type()));
    }

    class PrefabAssetFixUpTest : public VqAssetTest::AssetFixture
    {
    protected:
        Asset<AssetData> Reference(const AssetId& id, const char* hint)
        {
            Asset<AssetData> asset;
            asset.m_assetId = id;
            asset.SetType(VqAssetTest::TextAsset::RTTI_Type());
            asset.SetHint(hint);
            asset.SetAutoLoadBehavior(VQ::Data::AssetLoadBehavior::QueueLoad);
            return asset;
        }
    };

    TEST_F(PrefabAssetFixUpTest, ReferencesByPathAloneGetTheCatalogsId)
    {
        const AssetId known = AddTextAsset("wheel.txt", "round");
        const AssetId other = AddTextAsset("door.txt", "square");
        struct Case
        {
            AssetId m_id;
            const char* m_hint;
            AssetId m_expected;
        };
        const Case cases[] = {
            { AssetId(), "wheel.txt", known },
            { other, "wheel.txt", other },
            { AssetId(), "unknown.txt", AssetId() },
            { AssetId(), "", AssetId() },
        };
        for (const Case& c : cases)
        {
            Asset<AssetData> asset = Reference(c.m_id, c.m_hint);
            Internal::FixUpAssetReference(asset);
            EXPECT_EQ(asset.GetId(), c.m_expected) << c.m_hint;
            EXPECT_EQ(asset.GetHint(), c.m_hint);
            EXPECT_EQ(asset.GetAutoLoadBehavior(), VQ::Data::AssetLoadBehavior::QueueLoad);
        }
    }
} // namespace
