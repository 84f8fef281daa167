/*
 * Checks how meta asset ids are derived from a model's id and name, how morph target deltas pack
 * into words, and how morph target and skin meta assets survive being built, saved and loaded.
 * Reports gather in the fixture's trace for the length of a test, so comparing the whole list also
 * proves that nothing else was reported up to that point. The asset test runs from creator to
 * finished asset, then through the handler's saved form into a fresh instance, whose fields are
 * compared with the input.
 */
#include <Tests/RPI/ProductAssetFixture.h>

#include <Lumora/RPI.Reflect/Model/ModelMetaAssetCreators.h>
#include <Lumora/RPI.Reflect/Model/MorphTargetDelta.h>

namespace RpiTest
{
    using ModelMetaAssetTest = ProductAssetTest;

    TEST_F(ModelMetaAssetTest, MetaIdsComeFromTheCaseFoldedModelNameUnderTheModelsGuid)
    {
        const AssetId model(VQ::Uuid::CreateName("skinned"), 0);
        struct Case
        {
            const char* name;
            uint32_t morphSubId;
            uint32_t skinSubId;
        };
        // Both spellings expect the same ids, which pins the case folding. The two kinds share the
        // low 24 bits, 0x2441C2, and differ in the top byte, 0x30 for morph targets and 0x20 for
        // skins, so one model name gives two distinct ids under one guid.
        const Case cases[] = { { "abc", 0x302441C2u, 0x202441C2u }, { "ABC", 0x302441C2u, 0x202441C2u } };
        for (const Case& c : cases)
        {
            EXPECT_EQ(MorphTargetMetaAsset::ConstructAssetId(model, c.name), AssetId(model.m_guid, c.morphSubId));
            EXPECT_EQ(SkinMetaAsset::ConstructAssetId(model, c.name), AssetId(model.m_guid, c.skinSubId));
        }
        // Must come before the empty names below, so that the two errors compared there can only
        // stem from those calls.
        EXPECT_TRUE(m_trace.Errors().empty());

        // An empty name yields an invalid id and exactly one error per call, listed in call order.
        EXPECT_FALSE(MorphTargetMetaAsset::ConstructAssetId(model, "").IsValid());
        EXPECT_FALSE(SkinMetaAsset::ConstructAssetId(model, "").IsValid());
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{
                                        "MorphTargetMetaAsset: Cannot construct asset id for morph target meta asset. Model asset name is empty.",
                                        "SkinMetaAsset: Cannot construct asset id for skin meta asset. Model asset name is empty." }));
    }

    TEST_F(ModelMetaAssetTest, DeltasPackIntoEightWordsAndBack)
    {
        CompressedMorphTargetDelta delta;
        delta.m_morphedVertexIndex = 0x01020304u;
        delta.m_wide[0] = 0x1111;
        delta.m_wide[1] = 0x2222;
        delta.m_wide[2] = 0x3333;
        // The narrow fields get 1 to 9, all different and non-zero, so a swapped or dropped byte
        // changes the expected words.
        for (uint8_t i = 0; i < 9; ++i)
        {
            delta.m_narrow[i] = static_cast<uint8_t>(i + 1);
        }
        const PackedCompressedMorphTargetDelta packed = PackMorphTargetDelta(delta);
        // Earlier fields take the higher bits. Word 1 is wide 0 then wide 1, and word 2 is wide 2
        // followed by narrow 0 and 1, hence 0x33330102. Word 4 holds only the last three narrow
        // bytes under a zero top byte, and the last three words stay zero.
        const uint32_t expected[8] = { 0x01020304u, 0x11112222u, 0x33330102u, 0x03040506u, 0x00070809u, 0, 0, 0 };
        EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), std::begin(packed.m_words)));
        EXPECT_EQ(UnpackMorphTargetDelta(packed), delta);

        // Every field at its widest value survives, and nothing spills into a neighbour.
        CompressedMorphTargetDelta full;
        full.m_morphedVertexIndex = 0xFFFFFFFFu;
        std::fill(std::begin(full.m_wide), std::end(full.m_wide), uint16_t{ 0xFFFF });
        std::fill(std::begin(full.m_narrow), std::end(full.m_narrow), uint8_t{ 0xFF });
        PackedCompressedMorphTargetDelta fullPacked = PackMorphTargetDelta(full);
        EXPECT_EQ(fullPacked.m_words[4], 0x00FFFFFFu);
        // Dirties bits that carry no field, the top byte of word 4 and all of word 6. Unpacking
        // has to ignore them and still give back the same delta.
        fullPacked.m_words[4] |= 0xAB000000u;
        fullPacked.m_words[6] = 7;
        EXPECT_EQ(UnpackMorphTargetDelta(fullPacked), full);

        // The padding fills the count up to the next multiple of eight: 9 needs 7 to reach 16, 15
        // needs 1, while 0 and 8 need none.
        const std::pair<uint32_t, uint32_t> padding[] = { { 0, 0 }, { 1, 7 }, { 8, 0 }, { 9, 7 }, { 15, 1 } };
        for (const auto& [count, pad] : padding)
        {
            EXPECT_EQ(CalculateJointIdPaddingCount(count), pad) << count;
        }
    }

    TEST_F(ModelMetaAssetTest, MetaAssetsAreBuiltStoredAndReadBack)
    {
        MorphTargetMetaAssetCreator morphCreator;
        // Asking before Begin still answers true, but it also raises an assert.
        EXPECT_TRUE(morphCreator.IsEmpty());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Begin() was not called" });

        MorphTargetMetaAsset::MorphTarget target;
        target.m_meshNodeName = "body";
        target.m_morphTargetName = "smile";
        target.m_meshIndex = 2;
        target.m_startIndex = 40;
        target.m_numVertices = 12;
        target.m_minPositionDelta = -0.5f;
        target.m_maxPositionDelta = 0.25f;
        morphCreator.Begin(AssetId(VQ::Uuid::CreateName("morph"), 1));
        EXPECT_TRUE(morphCreator.IsEmpty());
        morphCreator.AddMorphTarget(target);
        EXPECT_FALSE(morphCreator.IsEmpty());
        // A second Begin in the middle of the build is refused: the target added so far is not dropped.
        morphCreator.Begin(AssetId(VQ::Uuid::CreateName("other"), 1));
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Begin() was not called", "Begin() was already called" }));
        EXPECT_FALSE(morphCreator.IsEmpty());
        Asset<MorphTargetMetaAsset> morphs;
        ASSERT_TRUE(morphCreator.End(morphs));
        // The id is the one given to the first Begin, so the refused call changed neither the
        // targets nor the id.
        EXPECT_EQ(morphs.GetId(), AssetId(VQ::Uuid::CreateName("morph"), 1));
        EXPECT_EQ(morphs->GetMorphTargets().size(), 1u);

        auto& morphHandler = HandlerOf<MorphTargetMetaAsset>();
        // The handler fills an existing object, so the load starts from a new, empty asset and
        // whatever is read below must come from the saved bytes.
        Asset<MorphTargetMetaAsset> loadedMorphs(new MorphTargetMetaAsset(), VQ::Data::AssetLoadBehavior::Default);
        ASSERT_EQ(Load(morphHandler, *loadedMorphs.Get(), Save(morphHandler, *morphs.Get())), VQ::Data::AssetHandler::LoadResult::LoadComplete);
        ASSERT_EQ(loadedMorphs->GetMorphTargets().size(), 1u);
        const auto& read = loadedMorphs->GetMorphTargets()[0];
        EXPECT_EQ(read.m_meshNodeName, "body");
        EXPECT_EQ(read.m_morphTargetName, "smile");
        EXPECT_EQ(read.m_meshIndex, 2u);
        EXPECT_EQ(read.m_startIndex, 40u);
        EXPECT_EQ(read.m_numVertices, 12u);
        // Both deltas are exact binary fractions, so they can be compared without a tolerance.
        EXPECT_EQ(read.m_minPositionDelta, -0.5f);
        EXPECT_EQ(read.m_maxPositionDelta, 0.25f);

        SkinMetaAssetCreator skinCreator;
        skinCreator.Begin(AssetId(VQ::Uuid::CreateName("skin"), 1));
        // The knee's index is 3 although the map has two entries, so a loader that numbered joints
        // by position would be caught.
        skinCreator.SetJointNameToIndexMap({ { "hip", 0 }, { "knee", 3 } });
        Asset<SkinMetaAsset> skin;
        ASSERT_TRUE(skinCreator.End(skin));
        auto& skinHandler = HandlerOf<SkinMetaAsset>();
        Asset<SkinMetaAsset> loadedSkin(new SkinMetaAsset(), VQ::Data::AssetLoadBehavior::Default);
        EXPECT_EQ(loadedSkin->GetJointIndexByName("hip"), SkinMetaAsset::InvalidJointIndex);
        ASSERT_EQ(Load(skinHandler, *loadedSkin.Get(), Save(skinHandler, *skin.Get())), VQ::Data::AssetHandler::LoadResult::LoadComplete);
        EXPECT_EQ(loadedSkin->GetJointIndexByName("knee"), 3u);
        // Joint names are matched by exact case, unlike the model names that ids are built from.
        EXPECT_EQ(loadedSkin->GetJointIndexByName("Knee"), SkinMetaAsset::InvalidJointIndex);
        EXPECT_EQ(loadedSkin->GetJointNameToIndexMap().size(), 2u);
    }
} // namespace RpiTest
