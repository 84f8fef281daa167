/*
 * Checks the component that records which entities a metadata entity depends on, in one set of
 * associated ids and one of child ids. Tests fill the sets directly or through the manipulation
 * bus, then remove ids or destroy the entities behind them. When both sets have become empty, an
 * active and non-persistent record is expected to send one notification on the address of its
 * entity, which small listeners count or react to. The remaining tests cover the request bus,
 * misuse, saving and loading, older data, export and the edit reflection.
 */
#include "Slice/SliceTestFixture.h"

#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Slice/SliceMetadataInfoComponent.h>

#include <Tests/Support/CallbackMatrix.h>

#include <functional>
#include <memory>

namespace
{
    using VQ::EntityId;
    using VQ::SliceMetadataInfoComponent;

    // Connects to the address of one entity, so records on other entities do not change the count.
    // The connection depends on the id alone and outlasts a deactivation of that entity.
    struct DependencyRecorder : VQ::SliceMetadataInfoNotificationBus::Handler
    {
        explicit DependencyRecorder(EntityId id) { BusConnect(id); }
        ~DependencyRecorder() override { BusDisconnect(); }
        void OnMetadataDependenciesRemoved() override { ++m_count; }
        int m_count = 0;
    };

    //! A metadata entity carrying the info component, active unless a test says otherwise.
    class SliceMetadataInfoTest : public VqSliceTest::SliceTest
    {
    protected:
        SliceMetadataInfoTest()
        {
            // The fixture's context has to know the component before a test can save or load it.
            SliceMetadataInfoComponent::Reflect(&m_context);
        }
        ~SliceMetadataInfoTest() override
        {
            // The entity must go before the descriptor of its component is released. Left to the
            // member destructors, it would be destroyed after this body, when the descriptor is
            // already gone.
            m_metadata.reset();
            m_descriptor->ReleaseDescriptor();
        }

        // Replaces the entity of an earlier call, which destroys that entity and its component.
        // The returned pointer belongs to the new entity and is valid until the next call or the
        // end of the test.
        SliceMetadataInfoComponent* MakeMetadataEntity(bool persistent, bool activate)
        {
            m_metadata = std::make_unique<VQ::Entity>("metadata");
            auto* info = new SliceMetadataInfoComponent(persistent);
            m_metadata->AddComponent(info);
            m_metadata->Init();
            // Without activation the entity stays initialized only, which gives the tests a record
            // that may change but must not notify.
            if (activate)
            {
                m_metadata->Activate();
                EXPECT_EQ(m_metadata->GetState(), VQ::Entity::State::Active);
            }
            return info;
        }

        // Created by the member initializer, and therefore before the constructor body reflects
        // the component.
        VQ::ComponentDescriptor* m_descriptor = SliceMetadataInfoComponent::CreateDescriptor();
        std::unique_ptr<VQ::Entity> m_metadata;
    };

    TEST_F(SliceMetadataInfoTest, RemovingTheLastDependencyTellsOnlyActiveNonPersistentMetadataEntities)
    {
        struct Case
        {
            bool m_persistent;
            bool m_active;
            int m_notifications;
        };
        // The first case is the one that notifies; each of the others changes a single condition,
        // persistence or activity, and expects silence. In all three the count goes from two to
        // one to zero.
        for (const Case& c : { Case{ false, true, 1 }, Case{ true, true, 0 }, Case{ false, false, 0 } })
        {
            SliceMetadataInfoComponent* info = MakeMetadataEntity(c.m_persistent, c.m_active);
            // Each pass makes a new metadata entity, so the recorder is also made anew for its id
            // and starts from zero.
            DependencyRecorder recorder(m_metadata->GetId());
            info->AddAssociatedEntity(EntityId(5));
            info->AddAssociatedEntity(EntityId(6));
            info->RemoveAssociatedEntity(EntityId(5));
            EXPECT_EQ(recorder.m_count, 0) << "one dependency is left";
            info->RemoveAssociatedEntity(EntityId(6));
            EXPECT_EQ(recorder.m_count, c.m_notifications) << c.m_persistent << c.m_active;
        }
        // Ids 5 and 6 have no entity behind them, and recording or removing them is still no
        // misuse.
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Nobody calls a remove function here: the record has to notice the destruction itself, for
    // associated and child entities alike. The count goes from two to one when the child dies,
    // without a notification, and to zero with the associated entity, which sends it.
    TEST_F(SliceMetadataInfoTest, DestroyingAWatchedEntityCountsAsRemovingIt)
    {
        SliceMetadataInfoComponent* info = MakeMetadataEntity(false, true);
        DependencyRecorder recorder(m_metadata->GetId());
        auto associated = std::make_unique<VQ::Entity>("associated");
        auto child = std::make_unique<VQ::Entity>("child");
        // Entities announce their destruction once they are initialized.
        associated->Init();
        child->Init();
        // The ids are added through the bus, which reaches the record because its entity is
        // active.
        VQ::SliceMetadataInfoManipulationBus::Event(m_metadata->GetId(), &VQ::SliceMetadataInfoManipulationRequests::AddAssociatedEntity, associated->GetId());
        VQ::SliceMetadataInfoManipulationBus::Event(m_metadata->GetId(), &VQ::SliceMetadataInfoManipulationRequests::AddChildMetadataEntity, child->GetId());
        EXPECT_EQ(info->GetAssociationCount(), 2u);

        child.reset();
        EXPECT_EQ(info->GetAssociationCount(), 1u);
        EXPECT_EQ(recorder.m_count, 0);
        associated.reset();
        EXPECT_EQ(info->GetAssociationCount(), 0u);
        EXPECT_EQ(recorder.m_count, 1);
    }

    // Tools deactivate metadata entities (undo, slice pushes) while the entities they list are deleted: a record
    // that stopped watching then keeps the dead ids for good, and its last live dependency never counts as the last.
    TEST_F(SliceMetadataInfoTest, AnEntityDestroyedWhileTheMetadataEntityIsInactiveLeavesTheRecord)
    {
        SliceMetadataInfoComponent* info = MakeMetadataEntity(false, true);
        DependencyRecorder recorder(m_metadata->GetId());
        auto gone = std::make_unique<VQ::Entity>("gone");
        auto kept = std::make_unique<VQ::Entity>("kept");
        auto child = std::make_unique<VQ::Entity>("child");
        gone->Init();
        kept->Init();
        child->Init();
        info->AddAssociatedEntity(gone->GetId());
        info->AddAssociatedEntity(kept->GetId());
        info->AddChildMetadataEntity(child->GetId());

        m_metadata->Deactivate();
        // The id is copied now because the pointer is empty after the reset, while the check below
        // still needs it.
        const EntityId goneId = gone->GetId();
        gone.reset();
        child.reset();
        EXPECT_EQ(recorder.m_count, 0) << "an inactive record tells nobody";
        EXPECT_FALSE(info->IsAssociated(goneId));
        // Of the three ids recorded, the destroyed associated entity and the destroyed child are
        // gone, which leaves the kept one.
        EXPECT_EQ(info->GetAssociationCount(), 1u);

        m_metadata->Activate();
        // Reactivation must find the count at one, so that this destruction takes it to zero and
        // triggers the notification. A dead id left in either set would hold the count above zero.
        kept.reset();
        EXPECT_EQ(info->GetAssociationCount(), 0u);
        EXPECT_EQ(recorder.m_count, 1) << "the last live dependency went";
    }

    // One watch serves both sets: taking an id out of one of them must not stop the watch the other still needs.
    TEST_F(SliceMetadataInfoTest, AnIdLeftInTheOtherSetIsStillWatched)
    {
        using Remove = void (SliceMetadataInfoComponent::*)(EntityId);
        // Each pass puts the same id in both sets and takes it out of one, first the associated
        // set and then the child set, so the watch is tested from either side.
        for (const Remove remove : { &SliceMetadataInfoComponent::RemoveAssociatedEntity, &SliceMetadataInfoComponent::RemoveChildMetadataEntity })
        {
            SliceMetadataInfoComponent* info = MakeMetadataEntity(false, true);
            DependencyRecorder recorder(m_metadata->GetId());
            auto watched = std::make_unique<VQ::Entity>("watched");
            watched->Init();
            info->AddAssociatedEntity(watched->GetId());
            info->AddChildMetadataEntity(watched->GetId());
            (info->*remove)(watched->GetId());
            // The id counted once for each set, so one removal leaves one, and the notification is
            // still due.
            EXPECT_EQ(info->GetAssociationCount(), 1u);

            watched.reset();
            EXPECT_EQ(info->GetAssociationCount(), 0u) << "the destroyed entity is gone from the other set too";
            EXPECT_EQ(recorder.m_count, 1);
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    //! An active metadata entity whose last dependency is added and removed on demand.
    struct WatchedMetadata
    {
        WatchedMetadata()
        {
            // Not persistent, since a persistent record would never tell the listeners that its
            // last dependency went.
            m_info = new SliceMetadataInfoComponent(false);
            m_entity.AddComponent(m_info);
            m_entity.Init();
            m_entity.Activate();
        }
        // The entity owns the component and destroys it along with this struct; m_info is just a
        // way to reach it.
        VQ::Entity m_entity{ "metadata" };
        SliceMetadataInfoComponent* m_info = nullptr;
    };

    //! Calls its function when the metadata entity it listens to has lost its last dependency.
    struct DependencyListener : VQ::SliceMetadataInfoNotificationBus::Handler
    {
        DependencyListener(EntityId id, std::function<void()> callback)
            : m_callback(std::move(callback))
        {
            // Connecting comes after the callback is stored, so no notification can meet an empty
            // function.
            BusConnect(id);
        }
        ~DependencyListener() override { BusDisconnect(); }
        void OnMetadataDependenciesRemoved() override { m_callback(); }
        std::function<void()> m_callback;
    };

    // What a listener may do when told a metadata entity lost its last dependency: the same again, ask the record,
    // stop listening itself or another, deactivate and activate the entity (its notification address goes and comes
    // back), or destroy the metadata entity, as an owner that removes unused metadata does.
    TEST_F(SliceMetadataInfoTest, WhatAListenerDoesWhenTheLastDependencyGoesLeavesTheRecordWorking)
    {
        VqTest::CallbackCalls<WatchedMetadata> calls;
        calls.make = [] { return std::make_unique<WatchedMetadata>(); };
        // The listener is the subscription: it hears notifications until the last shared pointer
        // to it is released.
        calls.subscribe = [](WatchedMetadata& metadata, std::function<void()> callback)
        { return std::make_shared<DependencyListener>(metadata.m_entity.GetId(), std::move(callback)); };
        calls.trigger = [](WatchedMetadata& metadata)
        {
            // The id is copied first because the listener may destroy the metadata object during
            // the removal below. Nothing here touches the object after that, and an event sent to
            // an id with no handler simply reaches nobody.
            const EntityId id = metadata.m_entity.GetId();
            // Adding id 5 and removing it at once takes the count from zero to one and back, so
            // each trigger ends in the loss of the last dependency and can be repeated.
            VQ::SliceMetadataInfoManipulationBus::Event(id, &VQ::SliceMetadataInfoManipulationRequests::AddAssociatedEntity, EntityId(5));
            VQ::SliceMetadataInfoManipulationBus::Event(id, &VQ::SliceMetadataInfoManipulationRequests::RemoveAssociatedEntity, EntityId(5));
        };
        calls.ask = [](WatchedMetadata& metadata)
        {
            // Starts at a value the record would not return, so a request that nobody answers
            // fails the check instead of passing as zero.
            VQ::u64 count = 99;
            VQ::SliceMetadataInfoRequestBus::EventResult(count, metadata.m_entity.GetId(), &VQ::SliceMetadataInfoRequests::GetAssociationCount);
            EXPECT_EQ(count, 0u);
        };
        calls.clear = [](WatchedMetadata& metadata)
        {
            metadata.m_entity.Deactivate();
            metadata.m_entity.Activate();
        };
        VqTest::RunCallbackMatrix(calls);
        // The message is evaluated only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    // Reads the record as other code would, by the id of its entity. The ids go in as 9, then 3,
    // then an invalid one that is dropped; the parent is stored too but does not add to the count.
    TEST_F(SliceMetadataInfoTest, TheRecordAnswersThroughItsRequestBusWhileActive)
    {
        SliceMetadataInfoComponent* info = MakeMetadataEntity(false, true);
        const EntityId id = m_metadata->GetId();
        info->AddAssociatedEntity(EntityId(9));
        info->AddAssociatedEntity(EntityId(3));
        info->AddAssociatedEntity(EntityId());
        info->AddChildMetadataEntity(EntityId(77));
        info->SetParentMetadataEntity(EntityId(70));

        VQ::u64 count = 0;
        VQ::SliceMetadataInfoRequestBus::EventResult(count, id, &VQ::SliceMetadataInfoRequests::GetAssociationCount);
        EXPECT_EQ(count, 3u) << "two associated entities and one child; the invalid id is ignored";
        bool associated = false;
        VQ::SliceMetadataInfoRequestBus::EventResult(associated, id, &VQ::SliceMetadataInfoRequests::IsAssociated, EntityId(3));
        EXPECT_TRUE(associated);
        EXPECT_FALSE(info->IsAssociated(EntityId(77))) << "children are not associated entities";
        // The set starts with an id the record does not hold, to show that the request adds to the
        // caller's set and does not replace it: 1 joined by 3 and 9.
        VQ::SliceMetadataEntityIdSet ids{ EntityId(1) };
        VQ::SliceMetadataInfoRequestBus::Event(id, &VQ::SliceMetadataInfoRequests::GetAssociatedEntities, ids);
        EXPECT_EQ(ids, (VQ::SliceMetadataEntityIdSet{ EntityId(1), EntityId(3), EntityId(9) }));
        VQStd::unordered_set<EntityId> children;
        info->GetChildIDs(children);
        EXPECT_EQ(children, VQStd::unordered_set<EntityId>{ EntityId(77) });
        EntityId parent;
        VQ::SliceMetadataInfoRequestBus::EventResult(parent, id, &VQ::SliceMetadataInfoRequests::GetParentId);
        EXPECT_EQ(parent, EntityId(70));

        m_metadata->Deactivate();
        // With no handler the result variable keeps its value. The record still holds three ids,
        // so an answer would have changed this zero to three.
        count = 0;
        VQ::SliceMetadataInfoRequestBus::EventResult(count, id, &VQ::SliceMetadataInfoRequests::GetAssociationCount);
        EXPECT_EQ(count, 0u) << "an inactive record is not on the bus";
    }

    // Four calls are wrong but only three assert: adding child 4 twice, removing the unknown child
    // 8 and removing the unknown associated entity 8. Removing the invalid id is ignored quietly.
    TEST_F(SliceMetadataInfoTest, MisuseIsAssertedAndTheOperationGoesOn)
    {
        SliceMetadataInfoComponent* info = MakeMetadataEntity(false, true);
        DependencyRecorder recorder(m_metadata->GetId());
        info->AddChildMetadataEntity(EntityId(4));
        info->AddChildMetadataEntity(EntityId(4));
        info->RemoveChildMetadataEntity(EntityId(8));
        info->RemoveAssociatedEntity(EntityId(8));
        info->RemoveAssociatedEntity(EntityId());
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Attempt to establish a child connection that already exists.",
                                         "Entity Specified is not an existing child metadata entity",
                                         "Entity Specified is not an existing associated editor entity" }));
        // The repeated add left a single entry for child 4, and none of the failed removals
        // touched it or sent a notification.
        EXPECT_EQ(info->GetAssociationCount(), 1u);
        EXPECT_EQ(recorder.m_count, 0);
        info->RemoveChildMetadataEntity(EntityId(4));
        EXPECT_EQ(recorder.m_count, 1);
    }

    TEST_F(SliceMetadataInfoTest, TheRecordLoadsBackAndOlderHashedIdsLoadInAscendingOrder)
    {
        // The component stands alone here, without an entity, which is enough for filling and
        // saving its fields.
        SliceMetadataInfoComponent original;
        original.AddAssociatedEntity(EntityId(5));
        original.AddChildMetadataEntity(EntityId(6));
        original.SetParentMetadataEntity(EntityId(7));
        original.MarkAsPersistent(true);
        for (auto type : { VQ::DataStream::StreamXml, VQ::DataStream::StreamBinary, VQ::DataStream::StreamJson })
        {
            // Load hands over a new object, so the unique pointer takes ownership and frees it at
            // the end of each pass.
            std::unique_ptr<SliceMetadataInfoComponent> loaded(Load<SliceMetadataInfoComponent>(Save(original, type)));
            ASSERT_NE(loaded, nullptr) << type;
            VQ::SliceMetadataEntityIdSet ids;
            loaded->GetAssociatedEntities(ids);
            EXPECT_EQ(ids, VQ::SliceMetadataEntityIdSet{ EntityId(5) });
            VQStd::unordered_set<EntityId> children;
            loaded->GetChildIDs(children);
            EXPECT_EQ(children, VQStd::unordered_set<EntityId>{ EntityId(6) });
            EXPECT_EQ(loaded->GetParentId(), EntityId(7));
        }

        // The type id is asked from the serializer so that the text below matches the hashed set
        // type of the running build.
        const std::string hashedSetType =
            VQ::SerializeGenericTypeInfo<VQStd::unordered_set<EntityId>>::GetClassTypeId().ToString<std::string>();
        auto idXml = [](VQ::u64 id)
        {
            return "<Class name=\"EntityId\" field=\"element\" version=\"1\" type=\"{6383F1D3-BB27-4E6B-A49A-6409B2059EAA}\">"
                   "<Class name=\"unsigned long\" field=\"id\" value=\"" + std::to_string(id) + "\" type=\"{5EC2D6F7-6859-400F-9215-C106F5B10E53}\"/></Class>";
        };
        // The ids are written as 5, 3, 9, out of order on purpose, so the ascending order checked
        // after loading cannot come from the text itself.
        const std::string body = "<Class name=\"AssociatedIds\" field=\"AssociatedIds\" type=\"" + hashedSetType + "\">" + idXml(5) + idXml(3) +
            idXml(9) + "</Class>";
        // Wraps the given fields in an object stream with the component at version 1, the form
        // that has to be converted on loading. Empty fields give a component without associated
        // ids.
        const auto component = [](const std::string& fields)
        {
            return "<ObjectStream version=\"3\"><Class name=\"SliceMetadataInfoComponent\" version=\"1\" "
                   "type=\"{25EE4D75-8A17-4449-81F4-E561005BAABD}\">" + fields + "</Class></ObjectStream>";
        };
        std::unique_ptr<SliceMetadataInfoComponent> converted(Load<SliceMetadataInfoComponent>(FromText(component(body))));
        ASSERT_NE(converted, nullptr);
        VQ::SliceMetadataEntityIdSet ids;
        converted->GetAssociatedEntities(ids);
        // Copying into a vector compares the order of iteration, not just which ids are present.
        EXPECT_EQ(std::vector<EntityId>(ids.begin(), ids.end()), (std::vector<EntityId>{ EntityId(3), EntityId(5), EntityId(9) }));

        EXPECT_EQ(Load<SliceMetadataInfoComponent>(FromText(component(""))), nullptr) << "older data without associated ids does not convert";
    }

    TEST_F(SliceMetadataInfoTest, ToolsHideTheComponentAndExportsLeaveItOut)
    {
        // The export reports itself as handled but returns no component, which is how the
        // component is left out of exported entities. There is nothing to delete afterwards
        // either.
        const VQ::ExportedComponent exported = SliceMetadataInfoComponent::ExportComponent(nullptr, {});
        EXPECT_EQ(exported.m_component, nullptr);
        EXPECT_FALSE(exported.m_deleteAfterExport);
        EXPECT_TRUE(exported.m_componentExportHandled);

        VQ::SerializeContext context;
        VQ::Entity::Reflect(&context);
        // The edit context has to exist before the component reflects, because that is when its
        // edit data is added. A separate serialize context is used since the fixture's one was
        // already given the component by the constructor.
        VQ::EditContext* edit = context.CreateEditContext();
        SliceMetadataInfoComponent::Reflect(&context);
        const VQ::Serialize::ClassData* classData = context.FindClassData(SliceMetadataInfoComponent::RTTI_Type());
        ASSERT_NE(classData, nullptr);
        ASSERT_NE(classData->m_editData, nullptr);
        EXPECT_STREQ(classData->m_editData->m_name, "Slice Metadata Info");
        // The attributes are read from the first element, so the list has to be known to hold one.
        ASSERT_FALSE(classData->m_editData->m_elements.empty());
        const auto& element = classData->m_editData->m_elements.front();
        EXPECT_NE(element.FindAttribute(VQ::AttributeId(0x518E4300)), nullptr);
        EXPECT_NE(element.FindAttribute(VQ::AttributeId(0x4B52DC01)), nullptr);
        // Creating the edit context is what matters; the pointer itself is not used again.
        VQ_UNUSED(edit);

        VQ::ComponentDescriptor::DependencyArrayType provided;
        VQ::ComponentDescriptor::DependencyArrayType incompatible;
        SliceMetadataInfoComponent::GetProvidedServices(provided);
        SliceMetadataInfoComponent::GetIncompatibleServices(incompatible);
        EXPECT_EQ(provided, VQ::ComponentDescriptor::DependencyArrayType{ VQ::Crc32(0xDAAA6BB4u) });
        // A component that is incompatible with the service it provides cannot be on the same
        // entity twice, which keeps one record per metadata entity.
        EXPECT_EQ(incompatible, provided);
    }
} // namespace
