/*
 * Checks how a slice component files data flags by entity and address, refuses them before
 * instantiation, and works out their effect through parent addresses and instantiated slices. The
 * fixture wires references, instances and id maps by hand, so a test decides with MarkInstantiated
 * when the owner counts as instantiated. Tests then set flags on one slice of the chain and read
 * them back raw, as an effect or from the merged cache. Reads repeated after a change show that a
 * cache once built does not go on answering with old flags.
 */
#include "Slice/SliceTestFixture.h"

#include <VqCore/Asset/AssetManager.h>

#include <memory>


namespace
{
    using VQ::EntityId;
    using VQ::SliceComponent;
    using VQ::SliceComponentTestAccess;
    using Address = VQ::DataPatch::AddressType;
    using FlagsMap = VQ::DataPatch::FlagsMap;

    // Makes one element per key, outermost first: { 1, 2 } is field 2 inside field 1. The elements
    // differ in their key alone.
    Address FieldAddress(std::initializer_list<VQ::u64> keys)
    {
        Address address;
        for (VQ::u64 key : keys)
        {
            address.emplace_back(key, nullptr, nullptr, VQ::DataPatch::AddressTypeElement::ElementType::Legacy);
        }
        return address;
    }

    // The three ids differ, so a merge that forgets to translate 7 into 42 reads nothing instead
    // of passing by luck.
    const EntityId BaseEntity(7);
    const EntityId InstanceEntity(42);
    const EntityId OwnEntity(100);
    const Address A = FieldAddress({ 1 });
    const Address AB = FieldAddress({ 1, 2 });

    //! A base slice with one entity (7) whose field [1] is locked, and an owner slice with its own entity 100 and
    //! one instance of the base, holding 42 as the copy of 7.
    class SliceComponentDataFlagsTest : public VqSliceTest::SliceTest
    {
    protected:
        void SetUp() override
        {
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            VQ::Data::AssetManager::Instance().RegisterHandler(new VqSliceTest::ReleasingSliceHandler(), VQ::SliceAsset::RTTI_Type());

            auto* baseAsset = new VQ::SliceAsset(VQ::Data::AssetId(VQ::Uuid::CreateString("{BA5E0000-0000-4000-8000-000000000001}"), 0));
            auto* root = new VQ::Entity("base root");
            m_base = new SliceComponent();
            root->AddComponent(m_base);
            SliceComponentTestAccess::AddOwnEntity(*m_base, new VQ::Entity(BaseEntity, "base"));
            baseAsset->SetData(root, m_base);
            // Has to precede the flag: on a slice not yet instantiated the setter returns false
            // and stores nothing, and the base would have no lock.
            SliceComponentTestAccess::MarkInstantiated(*m_base);
            m_base->SetEntityDataFlagsAtAddress(BaseEntity, A, VQ::DataPatch::LockSet);

            SliceComponentTestAccess::AddOwnEntity(m_owner, new VQ::Entity(OwnEntity, "own"));
            SliceComponent::SliceReference& reference = m_owner.GetSlices().emplace_back();
            reference.m_owner = &m_owner;
            reference.m_asset = VQ::Data::Asset<VQ::SliceAsset>(baseAsset, VQ::Data::AssetLoadBehavior::Default);
            m_instance = reference.CreateEmptyInstance();
            m_instance->m_container = new SliceComponent::InstantiatedContainer();
            m_instance->m_container->m_entities.push_back(new VQ::Entity(InstanceEntity, "copy"));
            // Runs from base id to copy id; flags of 7 come out under 42 by this map.
            m_instance->m_baseToNewIdMap = { { BaseEntity, InstanceEntity } };
        }

        void TearDown() override
        {
            // Lets go of the base asset while its manager still exists. m_owner is a fixture
            // member and would otherwise keep the handle until after TearDown.
            m_owner.GetSlices().clear();
            VQ::Data::AssetManager::Destroy();
        }

        SliceComponent* m_base = nullptr;
        SliceComponent m_owner;
        SliceComponent::SliceInstance* m_instance = nullptr;
    };

    // The owner is never marked here. Each of the five accessors gives its neutral value (null,
    // false or 0) and asserts once, and since both setters fail, the owner's flags stay empty.
    TEST_F(SliceComponentDataFlagsTest, BeforeInstantiationFlagsAreRefused)
    {
        const char* refusal = "Data flag access is only permitted after slice is instantiated.";
        EXPECT_EQ(m_owner.GetCorrectBundleOfDataFlags(OwnEntity), nullptr);
        EXPECT_FALSE(m_owner.SetEntityDataFlagsAtAddress(OwnEntity, A, 1));
        EXPECT_FALSE(m_owner.SetEntityDataFlags(OwnEntity, FlagsMap{ { A, 1 } }));
        EXPECT_EQ(m_owner.GetEntityDataFlagsAtAddress(OwnEntity, A), 0);
        EXPECT_EQ(m_owner.GetEffectOfEntityDataFlagsAtAddress(OwnEntity, A), 0);
        // Compares the whole list, so it catches a silent refusal as well as an accessor that
        // asserts twice by calling another.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>(5, refusal));
        EXPECT_TRUE(m_owner.GetDataFlagsForNewEntities().GetAllEntityDataFlags().empty());

        // Unlike the accessors, the build asserts but still does its work: the lock on 7 can then
        // be read as LockEffect on 42.
        m_owner.BuildDataFlagsForInstances();
        EXPECT_EQ(m_trace.Asserts().back(), "Slice must be instantiated before the ancestry of its data flags can be calculated.");
        EXPECT_EQ(m_owner.GetDataFlagsForInstances().GetEntityDataFlagsAtAddress(InstanceEntity, A), VQ::DataPatch::LockEffect)
            << "the cache is built anyway";
    }

    // The store is chosen by who holds the entity: the instance for 42, the component's new
    // entities for 100, neither for 5. A write must land in the chosen store and leave the other
    // alone.
    TEST_F(SliceComponentDataFlagsTest, FlagsGoToTheBundleThatHoldsTheEntity)
    {
        SliceComponentTestAccess::MarkInstantiated(m_owner);
        EXPECT_EQ(m_owner.GetCorrectBundleOfDataFlags(InstanceEntity), &m_instance->GetDataFlags());
        EXPECT_EQ(m_owner.GetCorrectBundleOfDataFlags(OwnEntity), &m_owner.GetDataFlagsForNewEntities());
        EXPECT_EQ(m_owner.GetCorrectBundleOfDataFlags(EntityId(5)), nullptr);
        EXPECT_FALSE(m_owner.SetEntityDataFlags(EntityId(5), FlagsMap{ { A, 1 } }));
        EXPECT_EQ(&m_owner.GetEntityDataFlags(EntityId(5)), &m_owner.GetEntityDataFlags(EntityId(6))) << "one shared empty map";

        ASSERT_TRUE(m_owner.SetEntityDataFlags(InstanceEntity, FlagsMap{ { A, VQ::DataPatch::ForceStoreSet } }));
        EXPECT_EQ(m_instance->GetDataFlags().GetEntityDataFlagsAtAddress(InstanceEntity, A), VQ::DataPatch::ForceStoreSet);
        EXPECT_TRUE(m_owner.GetDataFlagsForNewEntities().GetAllEntityDataFlags().empty());

        ASSERT_TRUE(m_owner.SetEntityDataFlagsAtAddress(OwnEntity, AB, VQ::DataPatch::MarkSet));
        EXPECT_EQ(m_owner.GetEntityDataFlagsAtAddress(OwnEntity, AB), VQ::DataPatch::MarkSet);
        EXPECT_EQ(m_owner.GetEntityDataFlagsAtAddress(OwnEntity, A), 0) << "only the exact address counts";
        // Replaces the entity's whole map with an empty one, which is how its flags are erased.
        ASSERT_TRUE(m_owner.SetEntityDataFlags(OwnEntity, {}));
        EXPECT_EQ(m_owner.GetEntityDataFlagsAtAddress(OwnEntity, AB), 0);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // An effect is the OR of the flags on the address, what its parents pass down and what the
    // instantiated slice passes up. MarkSet goes on the root of 100 and ForceStoreSet on its field
    // 1, so depths 0, 1 and 2 differ in what is set and what is inherited.
    TEST_F(SliceComponentDataFlagsTest, TheEffectCombinesTheAncestorsSourceFlagsOwnTargetFlagsAndParentAddresses)
    {
        SliceComponentTestAccess::MarkInstantiated(m_owner);
        using P = VQ::DataPatch;
        m_owner.SetEntityDataFlagsAtAddress(OwnEntity, A, P::ForceStoreSet);
        m_owner.SetEntityDataFlagsAtAddress(OwnEntity, Address(), P::MarkSet);
        struct Case
        {
            EntityId m_entity;
            Address m_address;
            P::Flags m_effect;
        };
        // For 100 at { 1, 2 } nothing is set on the address itself: the root passes down MarkSet,
        // and { 1 } passes down ForceStoreSet with ForceStoreEffect. For 42 the base's lock starts
        // at { 1 }, so the root gets 0 and both addresses from there on get LockEffect.
        const Case cases[] = {
            { OwnEntity, Address(), P::MarkSet },
            { OwnEntity, A, P::MarkSet | P::ForceStoreSet | P::ForceStoreEffect },
            { OwnEntity, AB, P::ForceStoreSet | P::ForceStoreEffect | P::MarkSet },
            { InstanceEntity, Address(), 0 },
            { InstanceEntity, A, P::LockEffect },
            { InstanceEntity, AB, P::LockEffect },
            { EntityId(5), A, 0 },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(m_owner.GetEffectOfEntityDataFlagsAtAddress(c.m_entity, c.m_address), c.m_effect)
                << static_cast<VQ::u64>(c.m_entity) << " at depth " << c.m_address.size();
        }
    }

    TEST_F(SliceComponentDataFlagsTest, TheCacheMergesOwnAncestorAndInstanceFlagsOnce)
    {
        SliceComponentTestAccess::MarkInstantiated(m_owner);
        m_owner.SetEntityDataFlagsAtAddress(OwnEntity, A, VQ::DataPatch::ForceStoreSet);
        m_owner.SetEntityDataFlagsAtAddress(InstanceEntity, A, VQ::DataPatch::MarkSet);

        // The cache keeps an entity's own flags as they were set, without working out their
        // effect: 100 shows plain ForceStoreSet here, where the effect query would add
        // ForceStoreEffect.
        const SliceComponent::DataFlagsPerEntity& cache = m_owner.GetDataFlagsForInstances();
        EXPECT_EQ(cache.GetEntityDataFlagsAtAddress(OwnEntity, A), VQ::DataPatch::ForceStoreSet);
        EXPECT_EQ(cache.GetEntityDataFlagsAtAddress(InstanceEntity, A), VQ::DataPatch::LockEffect | VQ::DataPatch::MarkSet)
            << "the base's lock arrives as its effect under the instance's id, ORed with the instance's own flag";
        EXPECT_EQ(cache.GetEntityDataFlagsAtAddress(BaseEntity, A), 0) << "base ids do not reach this slice's cache";

        // Set once the cache has been built, then read through a new GetDataFlagsForInstances
        // call. It stays LockSet, being the instance's own flag; the base's lock above arrived as
        // LockEffect.
        m_owner.SetEntityDataFlagsAtAddress(InstanceEntity, AB, VQ::DataPatch::LockSet);
        EXPECT_EQ(m_owner.GetDataFlagsForInstances().GetEntityDataFlagsAtAddress(InstanceEntity, AB), VQ::DataPatch::LockSet)
            << "a flag set after the merge reaches it";
    }

    TEST_F(SliceComponentDataFlagsTest, FlagsChangedInTheBaseReachTheSlicesThatInstantiateIt)
    {
        SliceComponentTestAccess::MarkInstantiated(m_owner);
        // Reading first gives the owner a reason to build its cache, so the cases test whether a
        // change in the base gets past one already there.
        EXPECT_EQ(m_owner.GetEffectOfEntityDataFlagsAtAddress(InstanceEntity, A), VQ::DataPatch::LockEffect);
        struct Case
        {
            const char* m_change;
            bool (*m_apply)(SliceComponent&);
            VQ::DataPatch::Flags m_effect;
        };
        // The cases run in order on one base, each from the state the last one left: lock,
        // nothing, lock, mark. SetEntityDataFlags swaps the whole map, so the last one drops the
        // lock as it sets the mark.
        const Case cases[] = {
            { "erase the base's flags", [](SliceComponent& base) { return base.SetEntityDataFlags(BaseEntity, {}); }, 0 },
            { "lock the field again",
                [](SliceComponent& base) { return base.SetEntityDataFlagsAtAddress(BaseEntity, A, VQ::DataPatch::LockSet); },
                VQ::DataPatch::LockEffect },
            { "replace the lock by a mark",
                [](SliceComponent& base) { return base.SetEntityDataFlags(BaseEntity, FlagsMap{ { A, VQ::DataPatch::MarkSet } }); },
                VQ::DataPatch::GetEffectOfSourceFlagsOnThisAddress(VQ::DataPatch::MarkSet) },
        };
        for (const Case& c : cases)
        {
            ASSERT_TRUE(c.m_apply(*m_base)) << c.m_change;
            EXPECT_EQ(m_owner.GetEffectOfEntityDataFlagsAtAddress(InstanceEntity, A), c.m_effect) << c.m_change;
        }
    }
    // A chain of three ids: 7, 42, 900. The top refers only to the middle, so a change in the base
    // has to come up through the middle's merged flags.
    TEST_F(SliceComponentDataFlagsTest, FlagsChangedTwoLevelsDownReachTheSliceAtTheTop)
    {
        // middle instantiates the base (7 becomes 42); top instantiates middle (42 becomes 900).
        auto* middleAsset = new VQ::SliceAsset(VQ::Data::AssetId(VQ::Uuid::CreateString("{BA5E0000-0000-4000-8000-000000000002}"), 0));
        auto* middleRoot = new VQ::Entity("middle root");
        auto* middle = new SliceComponent();
        middleRoot->AddComponent(middle);
        middleAsset->SetData(middleRoot, middle);
        SliceComponent::SliceReference& toBase = middle->GetSlices().emplace_back();
        toBase.m_owner = middle;
        toBase.m_asset = m_owner.GetSlices().front().m_asset;
        SliceComponent::SliceInstance* middleInstance = toBase.CreateEmptyInstance();
        middleInstance->m_container = new SliceComponent::InstantiatedContainer();
        middleInstance->m_container->m_entities.push_back(new VQ::Entity(InstanceEntity, "middle copy"));
        middleInstance->m_baseToNewIdMap = { { BaseEntity, InstanceEntity } };
        SliceComponentTestAccess::MarkInstantiated(*middle);

        const EntityId TopEntity(900);
        SliceComponent top;
        SliceComponent::SliceReference& toMiddle = top.GetSlices().emplace_back();
        toMiddle.m_owner = &top;
        toMiddle.m_asset = VQ::Data::Asset<VQ::SliceAsset>(middleAsset, VQ::Data::AssetLoadBehavior::Default);
        SliceComponent::SliceInstance* topInstance = toMiddle.CreateEmptyInstance();
        topInstance->m_container = new SliceComponent::InstantiatedContainer();
        topInstance->m_container->m_entities.push_back(new VQ::Entity(TopEntity, "top copy"));
        // Keyed by the middle's id, not the base's 7: each level translates one step.
        topInstance->m_baseToNewIdMap = { { InstanceEntity, TopEntity } };
        SliceComponentTestAccess::MarkInstantiated(top);

        // The lock is converted twice on its way up. LockSet on 7 becomes LockEffect on 42, and
        // this is what LockEffect becomes on 900.
        const VQ::DataPatch::Flags lockFromBelow = VQ::DataPatch::GetEffectOfSourceFlagsOnThisAddress(VQ::DataPatch::LockEffect);
        // If the second step passed nothing on, the expected value would be 0 and erasing the lock
        // would prove nothing.
        ASSERT_NE(lockFromBelow, 0);
        ASSERT_EQ(top.GetEffectOfEntityDataFlagsAtAddress(TopEntity, A), lockFromBelow) << "the base's lock, through both merges";
        struct Case
        {
            const char* m_change;
            bool (*m_apply)(SliceComponent& base, SliceComponent& middle);
            VQ::DataPatch::Flags m_effect;
        };
        const Case cases[] = {
            { "erase the base's flags", [](SliceComponent& base, SliceComponent&) { return base.SetEntityDataFlags(BaseEntity, {}); }, 0 },
            { "lock the base's field again",
                [](SliceComponent& base, SliceComponent&) { return base.SetEntityDataFlagsAtAddress(BaseEntity, A, VQ::DataPatch::LockSet); },
                lockFromBelow },
            { "erase them again, then mark the middle's copy",
                [](SliceComponent& base, SliceComponent& mid)
                {
                    // The lock must go before the mark is set, so that only the middle's own flag
                    // is left to reach the top.
                    return base.SetEntityDataFlags(BaseEntity, {}) &&
                        mid.SetEntityDataFlagsAtAddress(InstanceEntity, A, VQ::DataPatch::MarkSet);
                },
                VQ::DataPatch::GetEffectOfSourceFlagsOnThisAddress(VQ::DataPatch::MarkSet) },
        };
        for (const Case& c : cases)
        {
            ASSERT_TRUE(c.m_apply(*m_base, *middle)) << c.m_change;
            EXPECT_EQ(top.GetEffectOfEntityDataFlagsAtAddress(TopEntity, A), c.m_effect) << c.m_change;
        }
        top.GetSlices().clear();
    }
} // namespace
