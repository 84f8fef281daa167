/*
 * Builds models with ModelAssetCreator and checks the result together with the messages recorded
 * on the way. A build runs from Begin through the Add calls to End, which hands out a ready asset
 * or returns false; one creator can run several builds in turn. Raising the fixture's sub id
 * before each Begin gives each model an id of its own in the asset manager. Clone does its work in
 * one static call and numbers the copied LODs and buffers upwards from the id it is given.
 */
#include "ModelTestFixture.h"

#include <Lumora/RPI.Reflect/Model/ModelAssetCreator.h>

namespace RpiTest
{
    using ModelAssetCreatorTest = ModelTest;

    namespace
    {
        // Slots made here share stable id 4, so two of them added to one creator compete for the
        // same entry. Equal material names must give equal ids, or adding the same slot twice
        // would warn about the material.
        ModelMaterialSlot Slot(const char* name, const char* material)
        {
            ModelMaterialSlot slot;
            slot.m_stableId = 4;
            slot.m_displayName = VQ::Name(name);
            slot.m_defaultMaterialAsset =
                Asset<MaterialAsset>(AssetId(VQ::Uuid::CreateName(material), 0), VQ::VqTypeInfo<MaterialAsset>::Uuid());
            return slot;
        }
    } // namespace

    TEST_F(ModelAssetCreatorTest, ASlotAddedAgainReplacesTheFirstAndWarnsAboutEachDifference)
    {
        struct Case
        {
            ModelMaterialSlot second;
            std::vector<std::string> warnings;
        };
        // The first slot is paint with red each time. The same again differs in nothing, a new
        // name gives one warning, and a new name with a new material gives two, the name first.
        const Case cases[] = {
            { Slot("paint", "red"), {} },
            { Slot("lacquer", "red"), { "ModelAsset: Material slot 4 was already added with a different name." } },
            { Slot("lacquer", "blue"),
                { "ModelAsset: Material slot 4 was already added with a different name.",
                    "ModelAsset: Material slot 4 was already added with a different default MaterialAsset." } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.second.m_displayName.GetCStr());
            // Messages pile up from case to case, and the comparison below is with the whole list.
            m_trace.Clear();
            ModelAssetCreator creator;
            creator.Begin(AssetId(m_guid, ++m_subId));
            creator.AddMaterialSlot(Slot("paint", "red"));
            creator.AddMaterialSlot(c.second);
            // End refuses a model without a LOD, so one is added although only the slots matter
            // here.
            creator.AddLodAsset(Lod({ Strip(1) }));
            Asset<ModelAsset> model;
            ASSERT_TRUE(creator.End(model));
            EXPECT_EQ(m_trace.Warnings(), c.warnings);
            EXPECT_EQ(creator.GetWarningCount(), static_cast<int>(c.warnings.size()));
            ASSERT_EQ(model->GetMaterialSlots().size(), 1u);
            EXPECT_EQ(model->FindMaterialSlot(4).m_displayName, c.second.m_displayName);
            EXPECT_EQ(model->FindMaterialSlot(4).m_defaultMaterialAsset.GetId(), c.second.m_defaultMaterialAsset.GetId());
        }
    }

    TEST_F(ModelAssetCreatorTest, EndNeedsALodAndTakesTheBoxOfTheLods)
    {
        ModelAssetCreator creator;
        creator.Begin(AssetId(m_guid, ++m_subId));
        creator.SetName("empty");
        Asset<ModelAsset> untouched;
        EXPECT_FALSE(creator.End(untouched));
        EXPECT_FALSE(untouched);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "ModelAsset: No valid ModelLodAssets have been added to this ModelAsset." });

        creator.Begin(AssetId(m_guid, ++m_subId));
        creator.SetName("tagged");
        creator.AddTag(VQ::Name("a"));
        creator.AddTag(VQ::Name("b"));
        // A tag given twice is kept once, at its first place: a, b, a becomes a, b.
        creator.AddTag(VQ::Name("a"));
        const Asset<ModelLodAsset> lod = Lod({ Strip(1) });
        creator.AddLodAsset(Asset<ModelLodAsset>(lod));
        Asset<ModelAsset> model;
        ASSERT_TRUE(creator.End(model));
        EXPECT_EQ(model->GetName(), VQ::Name("tagged"));
        EXPECT_EQ(model->GetTags(), (VQStd::vector<VQ::Name>{ VQ::Name("a"), VQ::Name("b") }));
        EXPECT_EQ(model->GetAabb(), lod->GetAabb());
        EXPECT_TRUE(model.IsReady());

        // An eleventh LOD is refused and fails the build.
        creator.Begin(AssetId(m_guid, ++m_subId));
        // The bound is inclusive, so with a limit of 10 this runs 11 times, i from 0 to 10. The
        // same LOD is added each time: the limit counts additions, not distinct LODs.
        for (std::size_t i = 0; i <= ModelAsset::MaxLodCount; ++i)
        {
            creator.AddLodAsset(Asset<ModelLodAsset>(lod));
        }
        EXPECT_FALSE(creator.End(model));
        EXPECT_EQ(creator.GetErrorCount(), 2);
    }

    TEST_F(ModelAssetCreatorTest, ALodWithoutDataFailsTheBuildAndNoModelIsHandedOut)
    {
        ModelAssetCreator creator;
        creator.Begin(AssetId(m_guid, ++m_subId));
        creator.AddLodAsset(Lod({ Strip(1) }));
        // Has an id and a type but no data, like a reference whose asset has not been loaded.
        const Asset<ModelLodAsset> unloaded(AssetId(VQ::Uuid::CreateName("unloaded lod"), 7), VQ::VqTypeInfo<ModelLodAsset>::Uuid());
        creator.AddLodAsset(Asset<ModelLodAsset>(unloaded));
        Asset<ModelAsset> model;
        EXPECT_FALSE(creator.End(model));
        EXPECT_FALSE(model);
        // LODs are counted from 0 in the message, so the second one added is LOD 1. The whole list
        // is compared, so the failing End must not record a further error.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "ModelAsset: LOD 1 (" + std::string(unloaded.ToString().c_str()) + ") has no data: it is not loaded." });
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_FALSE(creator.End(model)) << "the failed build stays failed";
        EXPECT_FALSE(model);
    }

    TEST_F(ModelAssetCreatorTest, ACloneNumbersItsLodsAndBuffersAfterItsOwnIdAndDropsTheTags)
    {
        ModelAssetCreator creator;
        creator.Begin(AssetId(m_guid, ++m_subId));
        creator.SetName("source");
        creator.AddLodAsset(Lod({ Strip(2) }));
        creator.AddLodAsset(Lod({ Strip(1) }));
        creator.AddMaterialSlot(Slot("paint", "red"));
        creator.AddTag(VQ::Name("hero"));
        Asset<ModelAsset> source;
        ASSERT_TRUE(creator.End(source));

        // With a sub id of 20 rather than 0, the checks show that numbering goes on from the
        // clone's own id: the first LOD gets 21, not 1.
        const AssetId cloneId(VQ::Uuid::CreateName("clone"), 20);
        Asset<ModelAsset> clone;
        ASSERT_TRUE(ModelAssetCreator::Clone(source, clone, cloneId));
        EXPECT_EQ(clone.GetId(), cloneId);
        EXPECT_EQ(clone->GetName(), VQ::Name("source"));
        ASSERT_EQ(clone->GetLodCount(), 2u);
        // LOD, index buffer and stream buffer take three sub ids each.
        EXPECT_EQ(clone->GetLodAssets()[0].GetId(), AssetId(cloneId.m_guid, 21));
        // LOD 0 takes 21, its index buffer 22 and its stream buffer 23. LOD 1 therefore starts at
        // 24, with its index buffer at 25 and its stream buffer at 26.
        EXPECT_EQ(clone->GetLodAssets()[1].GetId(), AssetId(cloneId.m_guid, 24));
        const auto& mesh = clone->GetLodAssets()[1]->GetMeshes()[0];
        EXPECT_EQ(mesh.GetStreamBufferInfoList()[0].m_bufferAssetView.GetBufferAsset().GetId(), AssetId(cloneId.m_guid, 26));
        EXPECT_TRUE(clone->GetTags().empty());
        EXPECT_EQ(clone->FindMaterialSlot(4).m_displayName, VQ::Name("paint"));
        EXPECT_EQ(clone->GetAabb(), source->GetAabb());

        // Constructed but never built, so it is not ready to be copied. It is refused like the
        // empty handle below, and the result stays empty.
        Asset<ModelAsset> unready(AssetId(m_guid, ++m_subId), new ModelAsset(), VQ::Data::AssetLoadBehavior::Default);
        Asset<ModelAsset> none;
        EXPECT_FALSE(ModelAssetCreator::Clone(unready, none, cloneId));
        EXPECT_FALSE(ModelAssetCreator::Clone(Asset<ModelAsset>(), none, cloneId));
        EXPECT_FALSE(none);
    }

    // The result reference may be the source's own, and the last one holding it: the source is read whole before the
    // reference takes the clone.
    TEST_F(ModelAssetCreatorTest, ACloneIntoTheSourcesOwnReferenceIsWholeAndTheSourceGoes)
    {
        ModelAssetCreator creator;
        creator.Begin(AssetId(m_guid, ++m_subId));
        creator.SetName("aliased");
        creator.AddLodAsset(Lod({ Strip(2) }));
        creator.AddLodAsset(Lod({ Strip(1) }));
        creator.AddMaterialSlot(Slot("paint", "red"));
        Asset<ModelAsset> model;
        ASSERT_TRUE(creator.End(model));
        // Copied out before the call, because afterwards the handle leads to the clone and the
        // source can no longer be asked.
        const VQ::Aabb box = model->GetAabb();
        const AssetId sourceId = model.GetId();

        const AssetId cloneId(VQ::Uuid::CreateName("aliasedClone"), 40);
        ASSERT_TRUE(ModelAssetCreator::Clone(model, model, cloneId));
        EXPECT_EQ(model.GetId(), cloneId);
        EXPECT_EQ(model->GetName(), VQ::Name("aliased"));
        ASSERT_EQ(model->GetLodCount(), 2u);
        EXPECT_EQ(model->GetLodAssets()[0].GetId(), AssetId(cloneId.m_guid, 41));
        EXPECT_EQ(model->FindMaterialSlot(4).m_displayName, VQ::Name("paint"));
        EXPECT_EQ(model->GetAabb(), box);
        // NoLoad keeps the lookup from bringing the asset back. The handle was the source's last
        // holder, so finding no data shows that the clone does not keep it alive.
        EXPECT_EQ(VQ::Data::AssetManager::Instance().FindAsset(sourceId, VQ::Data::AssetLoadBehavior::NoLoad).GetData(), nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A clone that fails at its second LOD has made the first LOD and its buffers already: they must not stay in the
    // manager under the clone's ids, where a later clone or load of those ids would find them.
    TEST_F(ModelAssetCreatorTest, ACloneFailingAtALaterLodLeavesNothingUnderItsIds)
    {
        ModelAssetCreator creator;
        creator.Begin(AssetId(m_guid, ++m_subId));
        creator.AddLodAsset(Lod({ Strip(2) }));
        Asset<ModelLodAsset> second = Lod({ Strip(1) });
        creator.AddLodAsset(Asset<ModelLodAsset>(second));
        Asset<ModelAsset> source;
        ASSERT_TRUE(creator.End(source));
        // The source was finished before its second LOD lost the buffers, so Clone can start and
        // copy LOD 0 before it finds nothing to copy in LOD 1.
        second->ReleaseBufferAssets();
        const AssetId cloneId(VQ::Uuid::CreateName("failed clone"), 0);
        Asset<ModelAsset> clone;
        const bool cloned = ModelAssetCreator::Clone(source, clone, cloneId);
        // Sub id 0 is the clone itself, 1 to 3 are LOD 0 and its buffers, 4 to 6 are LOD 1 and its
        // buffers, and 7 is one past the last.
        for (VQ::u32 sub = 0; sub < 8; ++sub)
        {
            const auto found = VQ::Data::AssetManager::Instance().FindAsset(AssetId(cloneId.m_guid, sub), VQ::Data::AssetLoadBehavior::Default);
            EXPECT_FALSE(found.GetData()) << "sub id " << sub << " cloned " << cloned;
        }
        EXPECT_FALSE(cloned);
        EXPECT_FALSE(clone);
    }
} // namespace RpiTest
