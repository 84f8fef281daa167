/*
 * Checks the pieces slice data is built from: address pairs, entity containers, instances with
 * their ids and maps, and what scripts see of addresses. A probe component counts deletions and a
 * bus handler records announcements, so a test can tell what was deleted from what was announced.
 * Deleting a container's entities is the delicate path, because active metadata entities are
 * announced along the way and a listener may delete the container or call it again from there.
 * Counters and containers are declared in an order that lets each counter outlive the entities
 * that report to it.
 */
#include "Slice/SliceTestFixture.h"

#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Slice/SliceBus.h>

#include <functional>
#include <utility>
#include <vector>

namespace SliceDataModelTests
{
    using VQ::EntityId;
    using VQ::SliceComponent;
    using Address = SliceComponent::SliceInstanceAddress;
    using Instance = SliceComponent::SliceInstance;
    using Container = SliceComponent::InstantiatedContainer;
    using VqSliceTest::Bytes;

    const VQ::Uuid InstanceId = VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}");
    const VQ::Uuid SliceGuid = VQ::Uuid::CreateString("{A0A0A0A0-B1B1-C2C2-D3D3-E4E4E4E4E4E4}");

    VQ::DataPatch::AddressType FieldAddress(VQ::u64 key)
    {
        VQ::DataPatch::AddressType address;
        address.emplace_back(key, nullptr, nullptr, VQ::DataPatch::AddressTypeElement::ElementType::Legacy);
        return address;
    }

    //! Records its own destruction, so that tests see which entities a container deleted.
    class DestructionProbe : public VQ::Component
    {
    public:
        VQ_RTTI(DestructionProbe, "{5E11CE00-0000-4000-8000-000000000001}", VQ::Component)
        explicit DestructionProbe(int* destroyed)
            : m_destroyed(destroyed)
        {
        }
        // Writes through a pointer the probe does not own, so the counter must outlive every
        // entity that carries a probe.
        ~DestructionProbe() override { ++*m_destroyed; }
        void Activate() override {}
        void Deactivate() override {}

    private:
        int* m_destroyed;
    };

    // The entity takes the probe with it when it is deleted, so one deleted entity adds one to the
    // counter. The entity itself is the caller's to delete or to place in a container that will.
    VQ::Entity* ProbedEntity(int* destroyed)
    {
        auto* entity = new VQ::Entity("probed");
        entity->AddComponent(new DestructionProbe(destroyed));
        return entity;
    }

    // Listens from construction to destruction, so it must exist before the deletion a test wants
    // to observe. Ids are kept in order of arrival, repeats included.
    struct InstanceEventsRecorder : VQ::SliceInstanceNotificationBus::Handler
    {
        InstanceEventsRecorder() { BusConnect(); }
        ~InstanceEventsRecorder() override { BusDisconnect(); }
        void OnMetadataEntityDestroyed(EntityId entityId) override { m_destroyed.push_back(entityId); }
        std::vector<EntityId> m_destroyed;
    };

    struct LoadRecorder : VQ::SliceAssetSerializationNotificationBus::Handler
    {
        LoadRecorder() { BusConnect(); }
        ~LoadRecorder() override { BusDisconnect(); }
        void OnSliceComponentLoaded(SliceComponent& component) override { m_components.push_back(&component); }
        void OnSliceEntitiesLoaded(const VQStd::vector<VQ::Entity*>& entities) override { m_entityLists.push_back(entities.size()); }
        std::vector<SliceComponent*> m_components;
        std::vector<std::size_t> m_entityLists;
    };

    // Adds nothing to the shared fixture; it gives these tests a suite name of their own.
    class SliceDataModelTest : public VqSliceTest::SliceTest
    {
    };

    TEST_F(SliceDataModelTest, AddressesAreValidWithBothPartsAndEqualWhenBothPointersAre)
    {
        SliceComponent::SliceReference reference;
        Instance first(InstanceId);
        Instance second;
        struct Case
        {
            Address m_lhs;
            Address m_rhs;
            bool m_lhsValid;
            bool m_equal;
        };
        // Validity needs both pointers, equality only compares them. A reference without an
        // instance is therefore invalid yet equal to its like, while an instance without a
        // reference is invalid and still differs from the empty address.
        const Case cases[] = {
            { Address(), Address(), false, true },
            { Address(&reference, nullptr), Address(&reference, nullptr), false, true },
            { Address(nullptr, &first), Address(), false, false },
            { Address(&reference, &first), Address(&reference, &first), true, true },
            { Address(&reference, &first), Address(&reference, &second), true, false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.m_lhs.IsValid(), c.m_lhsValid);
            EXPECT_EQ(static_cast<bool>(c.m_lhs), c.m_lhsValid);
            EXPECT_EQ(c.m_lhs == c.m_rhs, c.m_equal);
            EXPECT_EQ(c.m_lhs != c.m_rhs, !c.m_equal);
        }
        Address address;
        // Each setter fills one half and must leave the other as it was, which the two getters
        // below confirm.
        address.SetReference(&reference);
        address.SetInstance(&second);
        EXPECT_EQ(address.GetReference(), &reference);
        EXPECT_EQ(address.GetInstance(), &second);
    }

    TEST_F(SliceDataModelTest, ContainersDeleteTheirEntitiesOnlyWhileTheyOwnThem)
    {
        int destroyed = 0;
        VQ::Entity* kept = ProbedEntity(&destroyed);
        {
            Container borrowed(false);
            // The same entity passes through three containers in turn, so the counter shows which
            // of them deleted it.
            borrowed.m_entities.push_back(kept);
        }
        EXPECT_EQ(destroyed, 0) << "a container that does not own its entities leaves them alive";
        {
            Container released(true);
            released.m_entities.push_back(kept);
            released.m_metadataEntities.push_back(ProbedEntity(&destroyed));
            // Taken before ownership is released, because afterwards the container's list is empty
            // and this pointer is the only way left to delete the entity.
            VQ::Entity* metadata = released.m_metadataEntities.back();
            // Empties both lists without deleting anything, so whoever calls this has to have kept
            // the pointers.
            released.ClearAndReleaseOwnership();
            EXPECT_TRUE(released.m_entities.empty());
            EXPECT_TRUE(released.m_metadataEntities.empty());
            delete metadata;
        }
        EXPECT_EQ(destroyed, 1) << "only the metadata entity the test deleted itself is gone";
        {
            Container owning;
            EXPECT_TRUE(owning.m_ownsEntities) << "containers made by the serializer own their entities";
            // The null next to the real entity checks that an owning container passes over empty
            // slots when it deletes.
            owning.m_entities = { kept, nullptr };
            owning.m_metadataEntities.push_back(ProbedEntity(&destroyed));
        }
        // One from the block before, plus the kept entity and the new metadata entity.
        EXPECT_EQ(destroyed, 3);
    }

    TEST_F(SliceDataModelTest, DeletingEntitiesAnnouncesActiveMetadataEntitiesOnly)
    {
        InstanceEventsRecorder recorder;
        int destroyed = 0;
        // Ownership governs only what the destructor does. An explicit request to delete takes the
        // entities even from a container that does not own them.
        Container container(false);
        container.m_entities.push_back(ProbedEntity(&destroyed));
        // Activation sorts components by their descriptors; an entity without components needs none.
        auto* active = new VQ::Entity("active");
        active->Init();
        active->Activate();
        ASSERT_EQ(active->GetState(), VQ::Entity::State::Active);
        // Initialized but never activated, so it must be deleted without an announcement.
        VQ::Entity* initialized = ProbedEntity(&destroyed);
        initialized->Init();
        container.m_metadataEntities = { initialized, active };
        // Read now, because the entity no longer exists once the container has deleted it.
        const EntityId activeId = active->GetId();

        container.DeleteEntities();
        // The ordinary entity and the initialized metadata entity carry probes. The active one has
        // none, so its end shows only in the recorder.
        EXPECT_EQ(destroyed, 2) << "the entities go whatever the container's ownership";
        EXPECT_EQ(recorder.m_destroyed, std::vector<EntityId>{ activeId });
        EXPECT_TRUE(container.m_entities.empty());
        EXPECT_TRUE(container.m_metadataEntities.empty());
    }

    //! Acts once, the first time it hears of a metadata entity's end.
    struct ActingOnMetadataEnd : InstanceEventsRecorder
    {
        void OnMetadataEntityDestroyed(EntityId entityId) override
        {
            // Records before acting, so the order of ids stays right even when the action causes
            // further announcements from inside this one.
            InstanceEventsRecorder::OnMetadataEntityDestroyed(entityId);
            // The action is moved out of the member before it runs. An announcement that arrives
            // while it runs finds the member empty and only records, which keeps the action from
            // calling itself again.
            if (const std::function<void()> act = std::exchange(m_act, nullptr))
            {
                act();
            }
        }
        std::function<void()> m_act;
    };

    TEST_F(SliceDataModelTest, AListenerToldOfAMetadataEntitysEndMayDeleteOrEmptyTheContainer)
    {
        // One that removes the instance when its metadata entity goes deletes the very container that is
        // deleting; one may also have it delete its entities again. Each entity still goes, and is announced, once.
        struct Case
        {
            const char* m_name;
            // Takes the pointer by reference so that an action that deletes the container can also
            // clear the test's own pointer.
            std::function<void(Container*&)> m_act;
        };
        const Case cases[] = {
            { "the container deleted", [](Container*& container) { delete std::exchange(container, nullptr); } },
            { "its entities deleted again", [](Container*& container) { container->DeleteEntities(); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            int destroyed = 0;
            // On the heap, because one of the cases deletes the container while its own method is
            // still running.
            auto* container = new Container(true);
            container->m_entities.push_back(ProbedEntity(&destroyed));
            std::vector<EntityId> metadataIds;
            // Two metadata entities are needed: the action runs at the announcement of the first,
            // and the second shows whether the rest of the work is still done.
            for (const char* name : { "first", "second" })
            {
                auto* metadata = new VQ::Entity(name);
                metadata->Init();
                metadata->Activate();
                container->m_metadataEntities.push_back(metadata);
                metadataIds.push_back(metadata->GetId());
            }
            ActingOnMetadataEnd listener;
            // Captures by reference, which holds because the case and the pointer both outlive the
            // call that triggers the action.
            listener.m_act = [&c, &container] { c.m_act(container); };

            container->DeleteEntities();
            // Comparing whole lists catches an id that is missing, announced twice or out of
            // order.
            EXPECT_EQ(listener.m_destroyed, metadataIds);
            EXPECT_EQ(destroyed, 1);
            // Where the listener has already deleted the container the pointer is null, and
            // deleting null does nothing.
            delete container;
        }
    }

    TEST_F(SliceDataModelTest, InstancesAreKeyedByTheFirstEightBytesOfTheirIds)
    {
        VQ::Uuid sameStart = InstanceId;
        // Byte 15 lies outside the first eight and leaves the key unchanged. Byte 0, flipped
        // below, lies inside them and makes a new key.
        sameStart.m_data[15] ^= 0xFF;
        VQ::Uuid otherStart = InstanceId;
        otherStart.m_data[0] ^= 0xFF;

        SliceComponent::SliceInstances instances;
        EXPECT_TRUE(instances.emplace(InstanceId).second);
        // A refused insertion keeps the instance already there, so code that inserts must look at
        // the returned flag.
        EXPECT_FALSE(instances.emplace(sameStart).second) << "ids that share their first eight bytes are one instance";
        EXPECT_TRUE(instances.emplace(otherStart).second);
        EXPECT_EQ(instances.size(), 2u);

        EXPECT_NE(Instance().GetId(), Instance().GetId()) << "a default instance draws a random id";
        // The upper half of byte 6 holds the UUID version, and 4 marks a random one. That byte is
        // among the first eight, so these four bits do not help to tell random instances apart.
        EXPECT_EQ(Instance().GetId().m_data[6] >> 4, 4);
    }

    TEST_F(SliceDataModelTest, AMovedInstanceTakesTheContainerAndTheIdAndAnsweringForEntitiesBuildsTheReverseMap)
    {
        int destroyed = 0;
        Instance source(InstanceId);
        source.m_container = new Container();
        source.m_container->m_entities.push_back(ProbedEntity(&destroyed));
        source.m_baseToNewIdMap = { { EntityId(1), EntityId(101) }, { EntityId(2), EntityId(102) } };
        source.GetDataFlags().SetEntityDataFlagsAtAddress(EntityId(101), FieldAddress(9), 1);
        // Kept to show that the move hands over this same container and does not build another.
        Container* container = source.m_container;

        Instance moved(std::move(source));
        EXPECT_EQ(moved.GetInstantiated(), container);
        // The source has to let go, or two instances would hold one container and its entities.
        EXPECT_EQ(source.GetInstantiated(), nullptr);
        EXPECT_EQ(moved.GetId(), InstanceId);
        // The source's id is reset as well, so after the move only one instance carries the old
        // id.
        EXPECT_EQ(source.GetId(), VQ::Uuid());
        EXPECT_EQ(moved.GetDataFlags().GetEntityDataFlagsAtAddress(EntityId(101), FieldAddress(9)), 1);

        EXPECT_TRUE(moved.m_newToBaseCache.empty());
        // The first question about an entity fills the reverse map, here 101 to 1 and 102 to 2.
        // The check looks among the new ids, so 102 is known while its base id 2 is not.
        EXPECT_TRUE(moved.IsValidEntity(EntityId(102)));
        EXPECT_FALSE(moved.IsValidEntity(EntityId(2))) << "base ids are not the instance's own";
        EXPECT_EQ(moved.GetEntityIdToBaseMap().at(EntityId(101)), EntityId(1));
        // The function is made from the address of this instance, so it is called here while the
        // instance still lives in the same place.
        const auto isValid = Instance::GenerateValidEntityFunction(&moved);
        EXPECT_TRUE(isValid(EntityId(101)));
        EXPECT_FALSE(isValid(EntityId(7)));

        {
            // The copy gets the id map but no container. It ends with this block, before the
            // checks that the original still has its container and entities.
            Instance copy(moved);
            EXPECT_EQ(copy.GetInstantiated(), nullptr) << "a copy takes no part in the container";
            EXPECT_EQ(copy.GetEntityIdMap(), moved.GetEntityIdMap());
        }
        EXPECT_EQ(moved.GetInstantiated(), container);
        EXPECT_EQ(destroyed, 0) << "the copy's end leaves the entities to the instance that holds them";
    }

    TEST_F(SliceDataModelTest, ScriptsOfTheSecondScopeSeeInstanceAddressesAndTheirValidity)
    {
        VQ::BehaviorContext behavior;
        SliceComponent::Reflect(&behavior);
        VQ::BehaviorClass* address = behavior.FindClassByReflectedName("SliceInstanceAddress");
        ASSERT_NE(address, nullptr);
        // The count together with the name check shows that IsValid is the only method scripts
        // get.
        EXPECT_EQ(address->m_methods.size(), 1u);
        EXPECT_EQ(address->m_methods.count("IsValid"), 1u);
        EXPECT_TRUE(VQ::Internal::IsInScope(address->m_attributes, VQ::Script::Attributes::ScopeFlags::Automation));
        EXPECT_FALSE(VQ::Internal::IsInScope(address->m_attributes, VQ::Script::Attributes::ScopeFlags::Launcher));
        const char* module = nullptr;
        // Fatal on failure, because the string comparison that follows needs a pointer that has
        // been filled in.
        ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(VQ::Internal::FindBehaviorAttribute(address->m_attributes, VQ::Script::Attributes::Module), module));
        EXPECT_STREQ(module, "slice");
    }
} // namespace SliceDataModelTests
