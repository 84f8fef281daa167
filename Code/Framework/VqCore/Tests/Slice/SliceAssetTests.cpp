#include "Slice/SliceTestFixture.h"

#include <VqCore/Slice/SliceAsset.h>

#include <memory>

namespace SliceAssetTests
{
    using VQ::SliceAsset;
    using VQ::SliceComponent;
    using VQ::Data::AssetId;
    using VQ::Data::AssetStatus;

    const AssetId SliceId(VQ::Uuid::CreateString("{C0FFEE00-1111-2222-3333-444444444444}"), 3);

    //! A slice asset whose status a test can put where the loader would.
    class StagedSliceAsset : public SliceAsset
    {
    public:
        using SliceAsset::SliceAsset;
        void Stage(AssetStatus status) { ExchangeStatus(status); }
    };

    //! A root entity carrying a slice component, as a slice file holds it.
    std::pair<VQ::Entity*, SliceComponent*> SliceRoot(const char* name)
    {
        auto* entity = new VQ::Entity(name);
        auto* component = new SliceComponent();
        entity->AddComponent(component);
        return { entity, component };
    }

    class SliceAssetTest : public VqSliceTest::SliceTest
    {
    };

    TEST_F(SliceAssetTest, SettingDataInstallsTheRootAndMarksItReadyAndTwoNullsEmptyIt)
    {
        SliceAsset asset(SliceId);
        EXPECT_EQ(asset.GetStatus(), AssetStatus::NotLoaded);
        EXPECT_EQ(asset.GetEntity(), nullptr);

        auto [entity, component] = SliceRoot("root");
        ASSERT_TRUE(asset.SetData(entity, component));
        EXPECT_EQ(asset.GetEntity(), entity);
        EXPECT_EQ(asset.GetComponent(), component);
        EXPECT_EQ(asset.GetStatus(), AssetStatus::Ready);

        auto [other, otherComponent] = SliceRoot("other");
        ASSERT_TRUE(asset.SetData(other, otherComponent, false)) << "the first root stays the caller's";
        delete entity;

        ASSERT_TRUE(asset.SetData(nullptr, nullptr, true)) << "deletes the current root";
        EXPECT_EQ(asset.GetEntity(), nullptr);
        EXPECT_EQ(asset.GetComponent(), nullptr);
        EXPECT_EQ(asset.GetStatus(), AssetStatus::NotLoaded);

        auto* plain = new VQ::Entity("no slice");
        ASSERT_TRUE(asset.SetData(plain, nullptr));
        EXPECT_EQ(asset.GetStatus(), AssetStatus::NotLoaded) << "ready needs both the root and its component";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    //! A root entity that counts how often it is destroyed.
    class CountedRoot : public VQ::Entity
    {
    public:
        VQ_CLASS_ALLOCATOR(CountedRoot, VQ::SystemAllocator)
        explicit CountedRoot(int& destroyed)
            : VQ::Entity("counted")
            , m_destroyed(destroyed)
        {
        }
        ~CountedRoot() override { ++m_destroyed; }

    private:
        int& m_destroyed;
    };

    TEST_F(SliceAssetTest, SettingTheRootItAlreadyHoldsKeepsItAlive)
    {
        for (bool deleteExisting : { true, false })
        {
            int destroyed = 0;
            {
                SliceAsset asset(SliceId);
                auto* entity = new CountedRoot(destroyed);
                auto* component = new SliceComponent();
                entity->AddComponent(component);
                ASSERT_TRUE(asset.SetData(entity, component, deleteExisting));
                ASSERT_TRUE(asset.SetData(entity, component, deleteExisting));
                EXPECT_EQ(destroyed, 0) << deleteExisting;
                EXPECT_EQ(asset.GetEntity(), entity);
                EXPECT_EQ(asset.GetStatus(), AssetStatus::Ready);
                if (destroyed != 0)
                {
                    // Keep the freed root from being deleted a second time by the asset.
                    asset.SetData(nullptr, nullptr, false);
                }
            }
            EXPECT_EQ(destroyed, 1) << deleteExisting << ": the asset deletes its root once";
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    TEST_F(SliceAssetTest, SettingDataWhileQueuedOrLoadingChangesNothing)
    {
        for (AssetStatus status : { AssetStatus::Queued, AssetStatus::StreamComplete, AssetStatus::Loading, AssetStatus::LoadedAwaitingReady })
        {
            StagedSliceAsset asset(SliceId);
            auto [entity, component] = SliceRoot("root");
            ASSERT_TRUE(asset.SetData(entity, component));
            asset.Stage(status);
            auto [next, nextComponent] = SliceRoot("next");
            EXPECT_FALSE(asset.SetData(next, nextComponent)) << status;
            EXPECT_EQ(asset.GetEntity(), entity);
            EXPECT_EQ(asset.GetComponent(), component);
            EXPECT_EQ(asset.GetStatus(), status);
            delete next;
        }
    }

    TEST_F(SliceAssetTest, AComponentOfAnotherEntityIsAssertedAndInstalledAnyway)
    {
        SliceAsset asset(SliceId);
        auto [entity, component] = SliceRoot("root");
        auto [stranger, strangerComponent] = SliceRoot("stranger");
        EXPECT_TRUE(asset.SetData(entity, strangerComponent));
        ASSERT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Slice component doesn't belong to the entity!" });
        EXPECT_EQ(asset.GetComponent(), strangerComponent);

        SliceAsset orphan(SliceId);
        EXPECT_TRUE(orphan.SetData(nullptr, component, false));
        EXPECT_EQ(m_trace.Asserts().size(), 2u) << "a component without its entity fails the check too";
        orphan.SetData(nullptr, nullptr, false);
        delete stranger;
    }

    TEST_F(SliceAssetTest, AnIgnoredReloadIsSkippedOnce)
    {
        SliceAsset asset(SliceId);
        EXPECT_TRUE(asset.HandleAutoReload());
        asset.SetIgnoreNextAutoReload(true);
        EXPECT_FALSE(asset.HandleAutoReload());
        EXPECT_TRUE(asset.HandleAutoReload());
    }

    TEST_F(SliceAssetTest, DynamicSlicesAreSlicesThatCloneIntoPlainEmptySlices)
    {
        VQ::DynamicSliceAsset dynamic(SliceId);
        auto [entity, component] = SliceRoot("root");
        dynamic.SetData(entity, component);
        EXPECT_TRUE(dynamic.RTTI_IsTypeOf(SliceAsset::RTTI_Type()));
        EXPECT_TRUE(dynamic.RTTI_IsTypeOf(VQ::Data::AssetData::RTTI_Type()));
        EXPECT_FALSE(SliceAsset(SliceId).RTTI_IsTypeOf(VQ::DynamicSliceAsset::RTTI_Type()));

        std::unique_ptr<SliceAsset> clone(dynamic.Clone());
        EXPECT_EQ(clone->RTTI_GetType(), SliceAsset::RTTI_Type());
        EXPECT_EQ(clone->GetId(), SliceId);
        EXPECT_EQ(clone->GetEntity(), nullptr);
        EXPECT_EQ(clone->GetComponent(), nullptr);
        EXPECT_EQ(clone->GetStatus(), AssetStatus::NotLoaded);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(clone.get()) % 16, 0u);
    }

    TEST_F(SliceAssetTest, TheSourceSliceFilterLetsOnlySliceDependenciesLoad)
    {
        using VQ::Data::AssetFilterInfo;
        using VQ::Data::AssetLoadBehavior;
        EXPECT_TRUE(VQ::Data::AssetFilterSourceSlicesOnly(AssetFilterInfo(SliceId, SliceAsset::RTTI_Type(), AssetLoadBehavior::PreLoad)));
        EXPECT_TRUE(VQ::Data::AssetFilterSourceSlicesOnly(AssetFilterInfo(SliceId, SliceAsset::RTTI_Type(), AssetLoadBehavior::NoLoad)));
        EXPECT_FALSE(VQ::Data::AssetFilterSourceSlicesOnly(AssetFilterInfo(SliceId, VQ::DynamicSliceAsset::RTTI_Type(), AssetLoadBehavior::PreLoad)));
        EXPECT_FALSE(VQ::Data::AssetFilterSourceSlicesOnly(AssetFilterInfo(SliceId, VQ::Data::AssetData::RTTI_Type(), AssetLoadBehavior::PreLoad)));
    }

    TEST_F(SliceAssetTest, TheSliceComponentAnswersAsItselfAnAssetEventsHandlerAndAComponent)
    {
        SliceComponent component;
        const VQ::Uuid assetEvents = VQ::Uuid::CreateString("{5EA1F709-A268-4C60-BEC0-7CFEED3BA114}");
        EXPECT_STREQ(component.RTTI_GetTypeName(), "SliceComponent");
        EXPECT_EQ(component.RTTI_GetType(), VQ::Uuid::CreateString("{AFD304E4-1773-47C8-855A-8B622398934F}"));
        EXPECT_TRUE(component.RTTI_IsTypeOf(assetEvents));
        EXPECT_TRUE(component.RTTI_IsTypeOf(VQ::Component::RTTI_Type()));
        EXPECT_EQ(component.RTTI_AddressOf(assetEvents), static_cast<VQ::Data::AssetEvents*>(&component));
        EXPECT_EQ(VQ::RttiCast<VQ::Component>(&component), static_cast<VQ::Component*>(&component));

        std::vector<VQ::Uuid> hierarchy;
        component.RTTI_EnumTypes([](const VQ::Uuid& id, void* out) { static_cast<std::vector<VQ::Uuid>*>(out)->push_back(id); }, &hierarchy);
        ASSERT_EQ(hierarchy.size(), 3u);
        EXPECT_EQ(hierarchy[1], assetEvents);
        EXPECT_EQ(hierarchy[2], VQ::Component::RTTI_Type());
    }
} // namespace SliceAssetTests
