/*
 * Runs a slice entity ownership service against a real asset manager and compares what it tells
 * its context and its requesters with ordered lists of text lines. Request() queues an
 * instantiation, VQ::TickBus::ExecuteQueuedEvents() completes it, and Log records the answers next
 * to the lines written by the service's own callbacks. Log's m_onEvent hook lets a test act from
 * inside a notification. Many cases use the hook or a callback to reset, end or delete the service
 * in the middle of its own call, and the recorded lines then show where the work stopped.
 */
#include <VqFramework/Entity/SliceEntityOwnershipService.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/DataPatch.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Slice/SliceAssetHandler.h>
#include <VqCore/Slice/SliceMetadataInfoComponent.h>

#include <Common/ClosureWitness.h>
#include <Common/RecordingTrace.h>
#include <Tests/Support/Deadline.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using VQ::EntityId;
    using VqFramework::EntityList;
    using VqFramework::SliceInstantiationTicket;

    // The service is built with this id and Log connects to the notification bus at it, which is
    // how the two meet. Tickets carry it too: the first one equals
    // SliceInstantiationTicket(ContextId, 1). Tests that want a service whose context events stay
    // out of the log build it with VQ::Uuid::CreateRandom() instead.
    const VQ::Uuid ContextId = VQ::Uuid::CreateString("{C0C0C0C0-0000-4000-8000-000000000001}");
    const VQ::Data::AssetId SliceId(VQ::Uuid::CreateString("{5A1D0000-0000-4000-8000-000000000040}"), 0);
    // Id of the entity inside the slice asset. The tests take the id of an instance's entity from
    // the instance itself and do not expect this value there.
    const EntityId InSlice(70);

    //! One log of everything the service tells its context and its requesters, in order.
    struct Log
        : VqFramework::EntityOwnershipServiceNotificationBus::Handler
        , VqFramework::SliceInstantiationResultBus::MultiHandler
    {
        // The log is a fixture member, so it is connected before SetUp makes the service. The
        // tests count on SetUp leaving m_lines empty: several of them compare the whole list with
        // what they caused themselves.
        Log() { VqFramework::EntityOwnershipServiceNotificationBus::Handler::BusConnect(ContextId); }
        ~Log() override
        {
            // Both bases bring a BusDisconnect, so each call names its base; an unqualified one
            // would be ambiguous.
            VqFramework::EntityOwnershipServiceNotificationBus::Handler::BusDisconnect();
            VqFramework::SliceInstantiationResultBus::MultiHandler::BusDisconnect();
        }
        // Results are addressed to the ticket, so a request that is not watched leaves no pre,
        // instantiated or failed line. The MultiHandler base lets one log follow several tickets
        // at once, which the tests on request order need.
        void Watch(const SliceInstantiationTicket& ticket) { VqFramework::SliceInstantiationResultBus::MultiHandler::BusConnect(ticket); }
        std::string At() const
        {
            // Inside a result event the current bus id is the ticket the event is addressed to; a
            // null pointer gives no prefix. For the ticket with request id 2 this returns "2 ",
            // and the pre event becomes the line "2 pre", so answers to different requests can be
            // told apart in one list.
            const SliceInstantiationTicket* ticket = VqFramework::SliceInstantiationResultBus::GetCurrentBusId();
            return ticket ? std::to_string(ticket->GetRequestId()) + " " : std::string();
        }

        void PrepareForEntityOwnershipServiceReset() override
        {
            // The line goes into the log before the hook runs, here and in the other events. A
            // hook that deletes the service therefore still leaves the event it acted on as the
            // last line, and a hook that resets the service has the nested lines follow the one
            // that caused them.
            m_lines.push_back("prepare reset");
            Heard("prepare reset");
        }
        void OnEntityOwnershipServiceReset() override
        {
            m_lines.push_back("reset");
            Heard("reset");
        }
        void OnEntitiesReloadedFromStream(const EntityList& entities) override
        {
            // The line carries the entity count, while the hook gets the bare word. A test
            // compares with "reloaded 1" but acts on "reloaded".
            m_lines.push_back("reloaded " + std::to_string(entities.size()));
            Heard("reloaded");
        }
        void OnSlicePreInstantiate(const VQ::Data::AssetId&, const VQ::SliceComponent::SliceInstanceAddress&) override
        {
            m_lines.push_back(At() + "pre");
            // Sampled from inside the event because the service names the slice only while its
            // callbacks run. With m_service null an empty id is recorded, and the pointer is not
            // followed.
            m_instantiating.push_back(m_service ? m_service->CurrentlyInstantiatingSlice() : VQ::Data::AssetId());
            Heard("pre");
        }
        void OnSliceInstantiated(const VQ::Data::AssetId&, const VQ::SliceComponent::SliceInstanceAddress& address) override
        {
            m_lines.push_back(At() + "instantiated");
            // Kept so that a test can clone an instance or ask for its entities after the tick. An
            // address is good only as long as the instance exists, so tests that empty or reset
            // the root check that the list is empty or leave it alone.
            m_addresses.push_back(address);
            Heard("instantiated");
        }
        void OnSliceInstantiationFailed(const VQ::Data::AssetId&) override
        {
            m_lines.push_back(At() + "failed");
            Heard("failed");
        }
        void Heard(const std::string& event)
        {
            // An empty std::function throws when called, and most tests set no hook.
            if (m_onEvent)
            {
                m_onEvent(event);
            }
        }
        void OnSliceInstantiationFailedOrAborted(const VQ::Data::AssetId&, bool canceled) override
        {
            // No hook runs here. A test that acts on "failed" does so between the two failure
            // events, and this second line still arrives when the hook has deleted the service:
            // the expected lists then end in "2 failed", "2 canceled" and not in "2 failed".
            m_lines.push_back(At() + (canceled ? "canceled" : "not canceled"));
        }

        std::vector<std::string> m_lines;
        std::vector<VQ::Data::AssetId> m_instantiating;
        std::vector<VQ::SliceComponent::SliceInstanceAddress> m_addresses;
        // Borrowed from the fixture. It has to be null or point at a living service whenever a pre
        // event can arrive, since OnSlicePreInstantiate calls through it; code that deletes the
        // service inside an event clears it first.
        VqFramework::SliceEntityOwnershipService* m_service = nullptr;
        std::function<void(const std::string&)> m_onEvent; //!< run from inside the pre, instantiated and failed events
    };

    //! Its memory is scribbled over when it is freed, so that a use after a listener destroyed it shows.
    struct ScribbledService : VqFramework::SliceEntityOwnershipService
    {
        using SliceEntityOwnershipService::SliceEntityOwnershipService;
        // Allocation and release are replaced as a pair: operator delete ends in std::free, so the
        // memory has to come from std::malloc.
        static void* operator new(std::size_t size) { return std::malloc(size); }
        static void operator delete(void* memory)
        {
            // By now the destructor has run, so the whole object can be overwritten. A later read
            // of a member finds 0xA5 bytes in place of plausible old values, which makes a pointer
            // or a size taken from them fail visibly. The size is that of this type, so a type
            // derived from it with more members would be covered only in part.
            std::memset(memory, 0xA5, sizeof(ScribbledService));
            std::free(memory);
        }
    };

    // Members are destroyed in reverse order of declaration: the slice handle and the service go
    // before the log they report to, and the handler goes before the serialize context whose
    // address it holds. Keep that order when adding members. TearDown releases most of them
    // earlier and explicitly, because the asset manager is a process-wide object outside this
    // order.
    class SliceEntityOwnershipServiceTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A component application destroyed earlier in the process leaves queuing switched off.
            VQ::TickBus::AllowFunctionQueuing(true);
            // The types are reflected before the handler and the service get the context, as
            // saving, loading and instantiating entities all work from what is registered in it.
            VQ::Entity::Reflect(&m_context);
            VQ::DataPatch::Reflect(&m_context);
            VQ::SliceComponent::Reflect(&m_context);
            VQ::SliceMetadataInfoComponent::Reflect(&m_context);
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            // The manager has to exist before a handler can be registered with it, and the handler
            // before ReadySlice() creates an asset of the slice type. The manager is given a raw
            // pointer; the fixture keeps ownership and unregisters it in TearDown.
            m_handler = std::make_unique<VQ::SliceAssetHandler>(&m_context);
            VQ::Data::AssetManager::Instance().RegisterHandler(m_handler.get(), VQ::SliceAsset::RTTI_Type());

            m_service = std::make_unique<VqFramework::SliceEntityOwnershipService>(ContextId, &m_context);
            m_service->Initialize();
            // Writes to the same list as the bus events, so the place of an addition between "pre"
            // and "instantiated" is part of what the tests compare.
            m_service->SetEntitiesAddedCallback([this](const EntityList& entities) { m_log.m_lines.push_back("added " + std::to_string(entities.size())); });
            m_service->SetEntitiesRemovedCallback(
                [this](const VqFramework::EntityIdList& ids)
                {
                    m_log.m_lines.push_back("removed " + std::to_string(ids.size()));
                    // Looks the entity up from inside the callback to record whether the root
                    // still holds it at that moment. It reads ids.front(), so it depends on the
                    // service not reporting an empty removal.
                    m_foundWhenRemoved = m_service->GetRootSlice()->FindEntity(ids.front()) != nullptr;
                });
            // Reads the member on each call, so a test can turn rejection on by setting m_accept
            // and need not replace the callback.
            m_service->SetValidateEntitiesCallback([this](const EntityList&) { return m_accept; });
            m_service->InstantiateAllPrefabs();
            m_log.m_service = m_service.get();
            m_slice = ReadySlice();
        }

        void TearDown() override
        {
            // Some tests delete the service themselves, and then nothing is left to end. Otherwise
            // it goes while the asset manager still exists, because it holds the root asset.
            if (m_service)
            {
                m_service->Reset();
                m_service->Destroy();
                m_service.reset();
            }
            // The slice handle is let go and the tick queue emptied before the manager is
            // destroyed. Functions queued by a test would otherwise stay in the queue of the
            // process and run in the middle of a later test.
            m_slice = {};
            VQ::TickBus::ExecuteQueuedEvents();
            // Unregistering precedes destroying the manager; the handler object itself is freed
            // afterwards, with the fixture.
            VQ::Data::AssetManager::Instance().UnregisterHandler(m_handler.get());
            VQ::Data::AssetManager::Destroy();
        }

        //! A loaded slice asset in the manager with one entity.
        VQ::Data::Asset<VQ::Data::AssetData> ReadySlice()
        {
            // The asset is created in memory under SliceId and filled by hand, so no file and no
            // loading job is involved: a request for it can complete on the next tick.
            VQ::Data::Asset<VQ::SliceAsset> asset =
                VQ::Data::AssetManager::Instance().CreateAsset(SliceId, VQ::SliceAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::Default);
            auto* root = new VQ::Entity("slice root");
            auto* component = new VQ::SliceComponent();
            root->AddComponent(component);
            // Ownership goes upwards through raw pointers: the entity to the slice component, the
            // component to the root entity, and the root to the asset through SetData. Nothing in
            // the test deletes them.
            component->AddEntity(new VQ::Entity(InSlice, "in the slice"));
            // The component needs the serialize context to copy its entities into an instance, and
            // the owner asset to know whose data it is. Both are set before SetData makes the
            // asset usable.
            component->SetSerializeContext(&m_context);
            component->SetOwnerAsset(asset.Get());
            asset.Get()->SetData(root, component);
            return asset;
        }

        // Queues one instantiation of the fixture's slice and listens for its answer. Watching
        // after the request is early enough, because the answer comes from a tick, or from a later
        // cancel, reset or destroy, and not from inside InstantiateSlice. Request ids count up for
        // the life of a service: a test that reuses it sees 3 and 4 after 1 and 2, and a new
        // service starts at 1 again.
        SliceInstantiationTicket Request()
        {
            const SliceInstantiationTicket ticket = m_service->InstantiateSlice(m_slice);
            m_log.Watch(ticket);
            return ticket;
        }

        //! A started service whose freed memory is scribbled over, its removals logged and heard.
        void StartScribbledService()
        {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
            // The new service is constructed before reset() deletes the previous one, so for a
            // moment two services exist for ContextId. Initialize comes after that, when the old
            // one is gone. The unique_ptr holds the base type; with a virtual destructor, deleting
            // through it picks the operator delete of ScribbledService.
            m_service.reset(new ScribbledService(ContextId, &m_context));
#pragma GCC diagnostic pop
            m_service->Initialize();
            // Unlike the callback from SetUp, this one also runs the hook, so "removed" becomes an
            // event a test can act on. The added and validate callbacks are left to the test. So
            // is m_log.m_service, which still holds its old value: set it before a request can
            // reach its pre event.
            m_service->SetEntitiesRemovedCallback(
                [this](const VqFramework::EntityIdList& ids)
                {
                    m_log.m_lines.push_back("removed " + std::to_string(ids.size()));
                    m_log.Heard("removed");
                });
        }

        //! The listener of `event` destroys the service from inside it.
        void DestroyServiceOn(const std::string& event)
        {
            // Points the log at the current service, since the tests call this after
            // StartScribbledService() or after building a service of their own.
            m_log.m_service = m_service.get();
            m_log.m_onEvent = [this, event](const std::string& heard)
            {
                // The check of m_service makes this act once. unique_ptr::reset() empties the
                // pointer before it deletes the object, so if the same event is heard again while
                // the service is being deleted, the condition is false and nothing is deleted
                // twice.
                if (heard == event && m_service)
                {
                    m_log.m_service = nullptr;
                    // Deletes the service without Destroy(). The difference shows in the log:
                    // Destroy() answers queued requests as canceled, whereas the tests expect
                    // plain deletion to add no line.
                    m_service.reset();
                }
            };
        }

        VQ::SerializeContext m_context;
        std::unique_ptr<VQ::SliceAssetHandler> m_handler;
        Log m_log;
        std::unique_ptr<VqFramework::SliceEntityOwnershipService> m_service;
        VQ::Data::Asset<VQ::Data::AssetData> m_slice;
        // What the validate callback from SetUp answers. False makes the service refuse a new
        // instance before its pre event.
        bool m_accept = true;
        // Written on each removal, so a test that checks it for one removal clears it first.
        bool m_foundWhenRemoved = false;
    };

    TEST_F(SliceEntityOwnershipServiceTest, InitializingMakesAnEmptyDynamicRootAndTicketsCountFromOne)
    {
        EXPECT_TRUE(m_service->IsInitialized());
        VQ::SliceComponent* root = m_service->GetRootSlice();
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(root->IsDynamic());
        EXPECT_EQ(root->GetOwnerAsset(), m_service->GetRootAsset().Get());
        EXPECT_TRUE(root->GetNewEntities().empty());
        VQ::SliceComponent* viaBus = nullptr;
        // viaBus starts as null and is written only if a handler at ContextId answers, so equality
        // with the root shows both that the service is connected there and that it answers with
        // the same object.
        VqFramework::SliceEntityOwnershipServiceRequestBus::EventResult(viaBus, ContextId, &VqFramework::SliceEntityOwnershipServiceRequests::GetRootSlice);
        EXPECT_EQ(viaBus, root);

        EXPECT_EQ(m_service->GenerateSliceInstantiationTicket(), SliceInstantiationTicket(ContextId, 1));
        EXPECT_EQ(m_service->GenerateSliceInstantiationTicket(), SliceInstantiationTicket(ContextId, 2));
        // A request without an asset is refused at once with an invalid ticket, and it uses up no
        // number. Ids 1 and 2 were taken above, so the next ticket has id 3, not 4.
        const SliceInstantiationTicket none = m_service->InstantiateSlice(VQ::Data::Asset<VQ::Data::AssetData>());
        EXPECT_FALSE(none.IsValid()) << "no asset: no request";
        EXPECT_EQ(m_service->GenerateSliceInstantiationTicket().GetRequestId(), 3u);
    }

    TEST_F(SliceEntityOwnershipServiceTest, EntitiesJoinAndLeaveThroughTheCallbacks)
    {
        auto* entity = new VQ::Entity(EntityId(500), "loose");
        m_service->AddEntity(entity);
        EXPECT_EQ(m_log.m_lines, std::vector<std::string>{ "added 1" });
        EXPECT_EQ(m_service->GetRootSlice()->FindEntity(EntityId(500)), entity);
        VQ::SliceComponent::SliceInstanceAddress owning(nullptr, nullptr);
        // The query is addressed to the entity's id, not to the service. A loose entity belongs to
        // no slice instance, so the answer is an invalid address; an entity that came with an
        // instance gets that instance's address.
        VqFramework::SliceEntityRequestBus::EventResult(owning, EntityId(500), &VqFramework::SliceEntityRequests::GetOwningSlice);
        EXPECT_FALSE(owning.IsValid()) << "one of the root's own";
        EntityList own;
        m_service->GetNonPrefabEntities(own);
        EXPECT_EQ(own, EntityList{ entity });

        EXPECT_TRUE(m_service->DestroyEntityById(EntityId(500)));
        EXPECT_EQ(m_log.m_lines.back(), "removed 1");
        EXPECT_EQ(m_service->GetRootSlice()->FindEntity(EntityId(500)), nullptr);
        // Removal by id takes the entity out of the root but leaves the object to the caller. The
        // pointer is therefore still good here, and the same object is added again below.
        EXPECT_EQ(entity->GetName(), "loose") << "alive: only DestroyEntity deletes";

        m_service->AddEntity(entity);
        // The removal by id above has already written this flag, so it is cleared to let the next
        // check speak about DestroyEntity alone.
        m_foundWhenRemoved = false;
        EXPECT_TRUE(m_service->DestroyEntity(entity));
        EXPECT_TRUE(m_foundWhenRemoved) << "the callback comes before the entity goes";
        EXPECT_EQ(m_service->GetRootSlice()->FindEntity(EntityId(500)), nullptr);
        EXPECT_FALSE(m_service->DestroyEntity(nullptr));
    }

    // The added, removed and validity callbacks may replace themselves from inside their call: the running closure must outlive it,
    // and the next call goes to the replacement.
    TEST_F(SliceEntityOwnershipServiceTest, TheEntityCallbacksMayReplaceThemselvesWhileTheyRun)
    {
        VqTest::ClosureProbe probe;
        std::vector<std::string> heard;
        // The witness lives in the closure and reports to the probe if it is destroyed between
        // Enter() and the end of that call. Assigning a new callback from inside the old one would
        // destroy the old one mid-run unless the service keeps the running closure alive.
        m_service->SetEntitiesAddedCallback(
            [this, &heard, witness = VqTest::ClosureWitness(probe)](const EntityList&)
            {
                const auto call = witness.Enter();
                // The replacement writes to the list, while the first closure writes nothing. So
                // the list separates them: the first addition and removal leave no entry, and the
                // second pair gives "added again" and "removed again".
                m_service->SetEntitiesAddedCallback([&heard](const EntityList&) { heard.push_back("added again"); });
            });
        m_service->SetEntitiesRemovedCallback(
            [this, &heard, witness = VqTest::ClosureWitness(probe)](const VqFramework::EntityIdList&)
            {
                const auto call = witness.Enter();
                m_service->SetEntitiesRemovedCallback([&heard](const VqFramework::EntityIdList&) { heard.push_back("removed again"); });
            });
        auto* entity = new VQ::Entity(EntityId(501), "replacing");
        m_service->AddEntity(entity);
        EXPECT_TRUE(m_service->DestroyEntityById(EntityId(501)));
        EXPECT_EQ(probe.m_destroyedInCall, 0);
        // Works on the same object because DestroyEntityById did not delete it. The removal below
        // is DestroyEntity, which does.
        m_service->AddEntity(entity);
        EXPECT_TRUE(m_service->DestroyEntity(entity));
        EXPECT_EQ(heard, (std::vector<std::string>{ "added again", "removed again" }));

        bool replacementAsked = false;
        m_service->SetValidateEntitiesCallback(
            [this, &replacementAsked, witness = VqTest::ClosureWitness(probe)](const EntityList&)
            {
                const auto call = witness.Enter();
                // The assignment inside the return both marks that the replacement was asked and
                // accepts. One request asks for validity once, so the flag has to stay false: the
                // call that installed the replacement must not be followed by a second one for the
                // same instance.
                m_service->SetValidateEntitiesCallback([&replacementAsked](const EntityList&) { return replacementAsked = true; });
                return true;
            });
        Request();
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(probe.m_destroyedInCall, 0) << "the validity callback";
        EXPECT_EQ(m_service->GetRootSlice()->GetSlices().size(), 1u);
        EXPECT_FALSE(replacementAsked);
        // The replacements point at this test's locals: the teardown's reset must not reach them.
        m_service->SetEntitiesAddedCallback([](const EntityList&) {});
        m_service->SetEntitiesRemovedCallback([](const VqFramework::EntityIdList&) {});
        m_service->SetValidateEntitiesCallback([](const EntityList&) { return true; });
    }

    //! The two ways an entity joins the service.
    struct AddWay
    {
        const char* m_name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing. It
        // lets the tests combine the single and the list form freely.
        void (*m_add)(VqFramework::SliceEntityOwnershipService&, VQ::Entity*);
    };
    const AddWay AddWays[] = {
        { "AddEntity", [](VqFramework::SliceEntityOwnershipService& service, VQ::Entity* entity) { service.AddEntity(entity); } },
        { "AddEntities",
            [](VqFramework::SliceEntityOwnershipService& service, VQ::Entity* entity) { service.AddEntities(EntityList{ entity }); } },
    };

    TEST_F(SliceEntityOwnershipServiceTest, AnEntityAddedASecondTimeIsRefusedAndOwnedOnce)
    {
        // Two ways first times two ways second gives four rounds, with ids 501 to 504. A fresh id
        // per round keeps one round's outcome from influencing the next.
        VQ::u64 id = 501;
        for (const AddWay& first : AddWays)
        {
            for (const AddWay& second : AddWays)
            {
                SCOPED_TRACE(std::string(first.m_name) + " then " + second.m_name);
                auto* entity = new VQ::Entity(EntityId(id++), "twice");
                first.m_add(*m_service, entity);
                // Recording starts after the first addition, so an assert found here was raised by
                // the second one.
                VqTest::RecordingTrace trace;
                second.m_add(*m_service, entity);
                EXPECT_TRUE(trace.HasAssert("Entity already present."));
                EntityList own;
                m_service->GetNonPrefabEntities(own);
                EXPECT_EQ(own, EntityList{ entity }) << "listed twice, the root slice would delete it twice";
                // One removal has to leave the list empty. Had the second addition been taken in
                // as well, an entry for the deleted entity would remain.
                EXPECT_TRUE(m_service->DestroyEntity(entity));
                own.clear();
                m_service->GetNonPrefabEntities(own);
                EXPECT_TRUE(own.empty());
            }
        }
    }

    TEST_F(SliceEntityOwnershipServiceTest, AnEntityRemovedByIdJoinsAgainEitherWay)
    {
        VQ::u64 id = 511;
        for (const AddWay& again : AddWays)
        {
            SCOPED_TRACE(again.m_name);
            auto* entity = new VQ::Entity(EntityId(id++), "back");
            m_service->AddEntity(entity);
            // Removal by id keeps the object alive, which is what makes adding the same pointer
            // again possible. The service has to forget the id at this point, or the duplicate
            // check would refuse an entity that no root holds any more.
            ASSERT_TRUE(m_service->DestroyEntityById(entity->GetId()));
            VqTest::RecordingTrace trace;
            again.m_add(*m_service, entity);
            EXPECT_FALSE(trace.HasAssert("Entity already present.")) << "it left the root: nothing holds it";
            EntityList own;
            m_service->GetNonPrefabEntities(own);
            EXPECT_EQ(own, EntityList{ entity }) << "refused, it would be nobody's";
            EXPECT_EQ(m_log.m_lines.back(), "added 1");
            EXPECT_TRUE(m_service->DestroyEntity(entity));
        }
    }

    TEST_F(SliceEntityOwnershipServiceTest, RequestsCompleteOnTheNextTickInRequestOrder)
    {
        // Both requests are made before any tick, so one walk over the queue has to complete them
        // both, oldest first.
        const SliceInstantiationTicket first = Request();
        const SliceInstantiationTicket second = Request();
        EXPECT_EQ(first.GetRequestId(), 1u);
        EXPECT_EQ(second.GetRequestId(), 2u);
        EXPECT_TRUE(m_log.m_lines.empty()) << "nothing before the tick";

        VQ::TickBus::ExecuteQueuedEvents();
        // The first request runs through pre, added and instantiated before the second begins. A
        // service that prepared both instances and reported afterwards would mix the prefixes.
        EXPECT_EQ(m_log.m_lines, (std::vector<std::string>{ "1 pre", "added 1", "1 instantiated", "2 pre", "added 1", "2 instantiated" }));
        EXPECT_EQ(m_log.m_instantiating, (std::vector<VQ::Data::AssetId>{ SliceId, SliceId }));
        EXPECT_EQ(m_service->CurrentlyInstantiatingSlice(), VQ::Data::AssetId()) << "only while the callbacks run";
        ASSERT_EQ(m_log.m_addresses.size(), 2u);
        EXPECT_NE(m_log.m_addresses[0].GetInstance(), m_log.m_addresses[1].GetInstance()) << "each its own instance";

        // The entity that came with the instance is asked for its owner by its own id. The answer
        // has to be the very address reported to the requester, which ties the entity bus to the
        // instantiation result.
        const VQ::Entity* copy = m_log.m_addresses[0].GetInstance()->GetInstantiated()->m_entities.front();
        VQ::SliceComponent::SliceInstanceAddress owning;
        VqFramework::SliceEntityRequestBus::EventResult(owning, copy->GetId(), &VqFramework::SliceEntityRequests::GetOwningSlice);
        EXPECT_EQ(owning, m_log.m_addresses[0]);
        EntityList all;
        EXPECT_TRUE(m_service->GetAllEntities(all));
        EXPECT_EQ(all.size(), 2u);

        VqFramework::EntityIdToEntityIdMap cloned;
        // A clone is another instance of the same slice, so it shares the reference of its source,
        // and the map tells which new id stands for which source id. It is made directly, without
        // a ticket or a tick.
        VQ::SliceComponent::SliceInstanceAddress clone = m_service->CloneSliceInstance(m_log.m_addresses[0], cloned);
        ASSERT_TRUE(clone.IsValid());
        EXPECT_EQ(clone.GetReference(), m_log.m_addresses[0].GetReference());
        EXPECT_EQ(cloned.count(copy->GetId()), 1u);
        VqTest::RecordingTrace trace;
        // A default address names no instance. The call asserts and returns an invalid address,
        // and recording the trace lets the test look for that assert.
        EXPECT_FALSE(m_service->CloneSliceInstance({}, cloned).IsValid());
        EXPECT_TRUE(trace.HasAssert("Source slice instance is invalid."));
    }

    TEST_F(SliceEntityOwnershipServiceTest, AServiceDestroyedFromInsideAResultHandlerStopsInstantiating)
    {
        struct Case
        {
            const char* m_event; //!< the event whose handler destroys the service
            bool m_accept;
            std::vector<std::string> m_lines;
        };
        const Case cases[] = {
            { "pre", true, { "1 pre" } },
            { "instantiated", true, { "1 pre", "added 1", "1 instantiated" } },
            { "failed", false, { "1 failed", "1 not canceled" } }, // the pair of failure events is completed
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_event);
            // The previous round deleted the service, so a new one is built from the second round
            // on. Its tickets start at 1 again, which is why the expected lines of all three cases
            // begin with request 1.
            if (!m_service)
            {
                m_service = std::make_unique<VqFramework::SliceEntityOwnershipService>(ContextId, &m_context);
                m_service->Initialize();
                // This service gets no removal callback, but the "failed" case expects no removal
                // line in any case: a refused instance was not announced, so its end is not
                // announced either.
                m_service->SetEntitiesAddedCallback([this](const EntityList& entities) { m_log.m_lines.push_back("added " + std::to_string(entities.size())); });
                m_service->SetValidateEntitiesCallback([this](const EntityList&) { return m_accept; });
            }
            m_accept = c.m_accept;
            m_log.m_lines.clear();
            m_log.m_service = m_service.get();
            // The second request exists to be left over. If the walk went on after the service was
            // deleted, it would show as a line starting with "2 ".
            Request();
            Request();
            DestroyServiceOn(c.m_event);
            VQ::TickBus::ExecuteQueuedEvents();
            m_log.m_onEvent = nullptr;
            EXPECT_EQ(m_service, nullptr);
            EXPECT_EQ(m_log.m_lines, c.m_lines) << "nothing after the service went";
        }
    }

    TEST_F(SliceEntityOwnershipServiceTest, AResetFromInsideAResultHandlerEndsTheRequestAsCanceled)
    {
        // The event whose handler resets the service, and what is heard then.
        const std::pair<const char*, std::vector<std::string>> cases[] = {
            // The instance went with the old root: nothing is added or reported instantiated from it.
            { "pre", { "1 pre", "prepare reset", "2 failed", "2 canceled", "removed 1", "reset", "1 failed", "1 canceled" } },
            { "instantiated", { "3 pre", "added 1", "3 instantiated", "prepare reset", "4 failed", "4 canceled", "removed 1", "reset" } },
        };
        for (const auto& [event, lines] : cases)
        {
            SCOPED_TRACE(event);
            m_log.m_lines.clear();
            bool reset = false;
            // The init-capture copies event into the closure; C++17 does not allow a structured
            // binding to be captured by name alone. The reset flag limits the hook to one reset
            // per round.
            m_log.m_onEvent = [this, &reset, event = event](const std::string& heard)
            {
                if (heard == event && !reset)
                {
                    reset = true;
                    m_service->Reset();
                }
            };
            Request();
            Request();
            VQ::TickBus::ExecuteQueuedEvents();
            m_log.m_onEvent = nullptr;
            EXPECT_EQ(m_log.m_lines, lines);
            EntityList all;
            EXPECT_TRUE(m_service->GetAllEntities(all));
            EXPECT_TRUE(all.empty()) << "the new root holds nothing of the old one";
            EXPECT_TRUE(m_service->GetRootSlice()->GetSlices().empty());
            // The reset happened while this slice was being instantiated, so the name has to be
            // cleared on the way out even though the instance came to nothing.
            EXPECT_EQ(m_service->CurrentlyInstantiatingSlice(), VQ::Data::AssetId());
        }
    }

    TEST_F(SliceEntityOwnershipServiceTest, RejectedEntitiesLeaveNoInstanceAndTheRequestFails)
    {
        m_accept = false;
        Request();
        VQ::TickBus::ExecuteQueuedEvents();
        // Neither "pre" nor "added" nor "removed" appears: validity is asked before anything about
        // the instance is told, so a refused one leaves no trace but the failure. "not canceled"
        // separates a refusal from a cancel or a reset.
        EXPECT_EQ(m_log.m_lines, (std::vector<std::string>{ "1 failed", "1 not canceled" }));
        EXPECT_TRUE(m_service->GetRootSlice()->GetSlices().empty());
    }

    // A requester that asks again from inside its result (a spawner refilling, a retry after a failure) must not
    // keep the tick that delivers the result busy: what it asks for then completes on a later tick, one per tick,
    // instead of within the same walk without end.
    TEST_F(SliceEntityOwnershipServiceTest, ARequestMadeFromInsideAResultCompletesOnALaterTick)
    {
        const std::pair<bool, const char*> cases[] = { { true, "instantiated" }, { false, "failed" } };
        for (const auto& [accept, event] : cases)
        {
            SCOPED_TRACE(event);
            m_accept = accept;
            m_log.m_lines.clear();
            int asked = 0;
            constexpr int MostRequests = 5; // bounds the walk that would otherwise never end
            // With "failed", the new request is made between the two failure lines of the old one,
            // so the queue grows while the service is still answering. Three ticks lead to three
            // further requests, which stays under the bound of five.
            m_log.m_onEvent = [this, &asked, event = event](const std::string& heard)
            {
                if (heard == event && asked < MostRequests)
                {
                    ++asked;
                    Request();
                }
            };
            // The expected ids are counted from the first ticket, because the rounds share a
            // service. Round one uses ids 1 to 4, of which 4 is still queued at its end; round two
            // starts at 5 and expects 5, 6 and 7 on its three ticks.
            const VQ::u64 first = Request().GetRequestId();
            for (VQ::u64 tick = 0; tick < 3; ++tick)
            {
                m_log.m_lines.clear();
                VQ::TickBus::ExecuteQueuedEvents();
                const std::string id = std::to_string(first + tick) + " ";
                const std::vector<std::string> expected = accept ? std::vector<std::string>{ id + "pre", "added 1", id + "instantiated" }
                                                                 : std::vector<std::string>{ id + "failed", id + "not canceled" };
                EXPECT_EQ(m_log.m_lines, expected) << "tick " << tick;
            }
            // Cleared before the reset, whose failure of the queued request would otherwise be
            // answered with yet another request.
            m_log.m_onEvent = nullptr;
            m_service->Reset(); // ends the request still queued
            VQ::TickBus::ExecuteQueuedEvents();
        }
    }

    TEST_F(SliceEntityOwnershipServiceTest, ACanceledRequestIsNeverInstantiated)
    {
        const SliceInstantiationTicket ticket = Request();
        m_service->CancelSliceInstantiation(ticket);
        // A cancel answers at once, inside the call and without a tick, with the same pair of
        // events a failure gives. The tick queued by the request still runs later and has to find
        // nothing to do.
        EXPECT_EQ(m_log.m_lines, (std::vector<std::string>{ "1 failed", "1 canceled" }));
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(m_log.m_lines.size(), 2u);
        EXPECT_TRUE(m_service->GetRootSlice()->GetSlices().empty());
        m_service->CancelSliceInstantiation(ticket);
        EXPECT_EQ(m_log.m_lines.size(), 2u) << "a second cancel finds nothing";
    }

    TEST_F(SliceEntityOwnershipServiceTest, AResetFailsQueuedRequestsNewestFirstThenDestroysTheEntities)
    {
        m_service->AddEntity(new VQ::Entity(EntityId(501)));
        for (int i = 0; i < 3; ++i)
        {
            Request();
        }
        // Drops the "added 1" of the entity above, so the comparison starts with the reset itself.
        m_log.m_lines.clear();
        VQ::SliceComponent* before = m_service->GetRootSlice();
        m_service->Reset();
        // Failing runs from the newest request to the oldest, the reverse of the order in which a
        // tick completes them. The requests are answered before the entities go: "removed 1"
        // stands for entity 501 and follows the last failure. "reset" comes last, when the new
        // root is in place.
        EXPECT_EQ(m_log.m_lines, (std::vector<std::string>{ "prepare reset", "3 failed", "3 canceled", "2 failed", "2 canceled", "1 failed",
                                     "1 canceled", "removed 1", "reset" }));
        EXPECT_NE(m_service->GetRootSlice(), before) << "a new empty root";
        EXPECT_TRUE(m_service->GetRootSlice()->GetNewEntities().empty());
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(m_log.m_lines.back(), "reset") << "nothing completes later";
    }

    // The context hears of each entity a reset destroys while it is still there, and may destroy another one of
    // the service's from there: the reset then skips that entity instead of destroying it a second time.
    TEST_F(SliceEntityOwnershipServiceTest, AResetSkipsAnEntityTheRemovalOfAnotherDestroyed)
    {
        auto* first = new VQ::Entity(EntityId(501), "first");
        auto* second = new VQ::Entity(EntityId(502), "second");
        m_service->AddEntities(EntityList{ first, second });
        std::vector<EntityId> removed;
        m_service->SetEntitiesRemovedCallback(
            [this, &removed, second](const VqFramework::EntityIdList& ids)
            {
                // The id is noted before the size is tested. Destroying the second entity calls
                // this closure again from inside itself; the size is 2 by then, so the inner call
                // stops there. The list becomes 501, 502, and a reset that did not skip the second
                // entity would add a third entry.
                removed.push_back(ids.front());
                if (removed.size() == 1)
                {
                    m_service->DestroyEntity(second);
                }
            });
        m_service->Reset();
        EXPECT_EQ(removed, (std::vector<EntityId>{ EntityId(501), EntityId(502) })) << "each entity is removed once";
        EXPECT_TRUE(m_service->GetRootSlice()->GetNewEntities().empty());
    }

    //! Lets the test deliver the asset manager's error event itself.
    struct ErrorDelivery : VqFramework::SliceEntityOwnershipService
    {
        using SliceEntityOwnershipService::OnAssetError;
        using SliceEntityOwnershipService::SliceEntityOwnershipService;
    };

    TEST_F(SliceEntityOwnershipServiceTest, AFailedLoadFailsEveryRequestForTheAssetOnTheNextTick)
    {
        // A context of its own keeps this service apart from the fixture's, so the log hears
        // nothing from its context. The results still arrive, because Watch connects to the
        // tickets and not to the context.
        ErrorDelivery service(VQ::Uuid::CreateRandom(), &m_context);
        service.Initialize();
        service.SetEntitiesAddedCallback([](const EntityList&) {});
        const VQ::Data::AssetId missingId(VQ::Uuid::CreateString("{0155E000-0000-4000-8000-000000000040}"), 0);
        VQ::Data::Asset<VQ::Data::AssetData> missing(missingId, VQ::Data::AssetType());
        VqTest::RecordingTrace trace;
        const SliceInstantiationTicket first = service.InstantiateSlice(missing);
        const SliceInstantiationTicket second = service.InstantiateSlice(missing);
        m_log.Watch(first);
        m_log.Watch(second);
        // One event for the asset has to end both requests that wait for it. The answers are
        // queued for the tick, not given from inside the handler, and come in request order. They
        // read "not canceled", since nobody withdrew the requests.
        service.OnAssetError(missing);
        EXPECT_TRUE(m_log.m_lines.empty()) << "reported from the tick";
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(m_log.m_lines, (std::vector<std::string>{ "1 failed", "1 not canceled", "2 failed", "2 not canceled" }));
        service.CancelSliceInstantiation(first);
        EXPECT_EQ(m_log.m_lines.size(), 4u) << "nothing is left queued";
        service.Destroy();
    }

    TEST_F(SliceEntityOwnershipServiceTest, ALevelLoadsFromAStreamWithOrWithoutFreshIds)
    {
        // The level is written in its own scope, so the saved entity and its component are gone
        // before anything is loaded. What the service finds later can come only from the bytes.
        VQ::IO::ByteContainerStream::Container bytes;
        {
            VQ::Entity level("level");
            auto* component = new VQ::SliceComponent();
            level.AddComponent(component);
            component->AddEntity(new VQ::Entity(EntityId(800), "saved"));
            VQ::IO::ByteContainerStream out(&bytes);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &level, VQ::Entity::RTTI_Type(), &m_context));
        }
        for (bool remap : { false, true })
        {
            SCOPED_TRACE(remap);
            m_log.m_lines.clear();
            // The entry 1 to 1 marks whether the table was written. With fresh ids the whole table
            // is replaced by the service's own map; without them it still has its single entry.
            VqFramework::EntityIdToEntityIdMap table{ { EntityId(1), EntityId(1) } };
            auto copy = bytes;
            VQ::IO::ByteContainerStream in(&copy);
            // The second round loads over the level of the first. The load resets the root
            // beforehand, so one entity is expected afterwards, not two.
            ASSERT_TRUE(m_service->LoadFromStream(in, remap, &table));
            EXPECT_EQ(m_log.m_lines.back(), "added 1");
            EXPECT_EQ(m_log.m_lines[m_log.m_lines.size() - 2], "reloaded 1") << "the context hears of the load before the entities are added";
            ASSERT_EQ(m_service->GetRootSlice()->GetNewEntities().size(), 1u);
            const EntityId loaded = m_service->GetRootSlice()->GetNewEntities().front()->GetId();
            // The lookup takes the id as saved and gives the id in use. Both rounds ask for 800:
            // the first gets 800 back, the second the fresh id. An id the stream did not contain
            // gives an invalid EntityId, as the check after the loop shows.
            EXPECT_EQ(m_service->FindLoadedEntityIdMapping(EntityId(800)), loaded);
            if (remap)
            {
                EXPECT_NE(loaded, EntityId(800));
                EXPECT_EQ(table, m_service->GetLoadedEntityIdMap());
            }
            else
            {
                EXPECT_EQ(loaded, EntityId(800)) << "the loaded id maps to itself";
                EXPECT_EQ(table.size(), 1u) << "the given table is left alone";
            }
        }
        EXPECT_EQ(m_service->FindLoadedEntityIdMapping(EntityId(12345)), EntityId());
    }

    TEST_F(SliceEntityOwnershipServiceTest, AStreamWhoseRootIsNotASliceChangesNothing)
    {
        m_service->AddEntity(new VQ::Entity(EntityId(502)));
        VQ::IO::ByteContainerStream::Container bytes;
        {
            // This root has no slice component, so it can be read from the stream but not be used
            // as a level. The service has to find that out before it resets its own root, or
            // entity 502 would be lost to a failed load.
            VQ::Entity plain("plain");
            VQ::IO::ByteContainerStream out(&bytes);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &plain, VQ::Entity::RTTI_Type(), &m_context));
        }
        VQ::IO::ByteContainerStream in(&bytes);
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(m_service->LoadFromStream(in, false));
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "SliceEntityOwnershipService: Loaded root entity is not a slice." });
        EXPECT_NE(m_service->GetRootSlice()->FindEntity(EntityId(502)), nullptr) << "content unchanged";
    }

    // Destroyed with an entity and a queued request and then initialized again (a level closed and the next one
    // opened): the request is answered as canceled at once and never lands in the new root, and an entity with
    // the id of one that went with the old root is taken in.
    TEST_F(SliceEntityOwnershipServiceTest, AServiceInitializedAgainAfterDestroyKeepsNothingOfItsFirstRoot)
    {
        m_service->AddEntity(new VQ::Entity(EntityId(503), "first"));
        Request();
        m_log.m_lines.clear();
        VqTest::RecordingTrace trace;
        m_service->Destroy();
        EXPECT_FALSE(m_service->IsInitialized());
        // Destroy answers the queued request but sends neither "prepare reset" nor "removed 1",
        // although entity 503 goes with the root. Code that needs to hear of the removals has to
        // call Reset first, as TearDown does.
        EXPECT_EQ(m_log.m_lines, (std::vector<std::string>{ "1 failed", "1 canceled" }));
        m_service->Destroy();
        EXPECT_EQ(m_log.m_lines.size(), 2u) << "a second destroy tells nothing";

        m_service->Initialize();
        ASSERT_TRUE(m_service->IsInitialized());
        // The tick function queued by the old request may still be waiting. It has to find
        // nothing, rather than complete the request in the new root.
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(m_log.m_lines.size(), 2u) << "the old request completes nowhere";
        EXPECT_TRUE(m_service->GetRootSlice()->GetSlices().empty());

        // Reusing id 503 checks that the duplicate test knows nothing of the old root. A leftover
        // entry would raise an assert, and the last check of this test allows none.
        auto* again = new VQ::Entity(EntityId(503), "again");
        m_service->AddEntities(EntityList{ again });
        EntityList own;
        m_service->GetNonPrefabEntities(own);
        EXPECT_EQ(own, EntityList{ again });
        VQ::SliceComponent* root = m_service->GetRootSlice();
        m_service->Initialize();
        EXPECT_EQ(m_service->GetRootSlice(), root) << "a second Initialize keeps the root and what it holds";
        EXPECT_EQ(root->FindEntity(EntityId(503)), again);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }

    // Whoever hears what a reset, a destroy or an entity's removal tells may destroy the service from there (a
    // level closed from inside): the service stops at that point and touches nothing of itself afterwards.
    TEST_F(SliceEntityOwnershipServiceTest, AServiceDestroyedByAListenerOfItsOwnCallsStopsThere)
    {
        using Service = VqFramework::SliceEntityOwnershipService;
        VQ::IO::ByteContainerStream::Container level;
        {
            VQ::Entity root("level");
            auto* component = new VQ::SliceComponent();
            root.AddComponent(component);
            component->AddEntity(new VQ::Entity(EntityId(801), "saved"));
            VQ::IO::ByteContainerStream out(&level);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &root, VQ::Entity::RTTI_Type(), &m_context));
        }
        // The stream reads from a copy, so the saved bytes stay whole for the other cases that
        // load them.
        const auto load = [&level](Service& service)
        {
            auto copy = level;
            VQ::IO::ByteContainerStream in(&copy);
            service.LoadFromStream(in, false);
        };
        // Two requests and two entities are set up per case. The requests fail newest first, then
        // the first of the entities is removed, and there the listener deletes the service: one
        // "removed 1" instead of two.
        const std::vector<std::string> resetLines = { "prepare reset", "2 failed", "2 canceled", "1 failed", "1 canceled", "removed 1" };
        struct Case
        {
            const char* m_call;
            std::function<void(Service&)> m_run;
            const char* m_event; //!< the event whose listener destroys the service
            std::vector<std::string> m_lines;
        };
        const Case cases[] = {
            { "reset", [](Service& service) { service.Reset(); }, "prepare reset", { "prepare reset" } },
            { "reset", [](Service& service) { service.Reset(); }, "failed", { "prepare reset", "2 failed", "2 canceled" } },
            { "reset", [](Service& service) { service.Reset(); }, "removed",
                { "prepare reset", "2 failed", "2 canceled", "1 failed", "1 canceled", "removed 1" } },
            { "destroy", [](Service& service) { service.Destroy(); }, "failed", { "2 failed", "2 canceled" } },
            { "destroy an entity", [](Service& service) { service.DestroyEntity(service.GetRootSlice()->FindEntity(EntityId(504))); }, "removed",
                { "removed 1" } },
            { "destroy an entity by id", [](Service& service) { service.DestroyEntityById(EntityId(504)); }, "removed", { "removed 1" } },
            { "an entity being destroyed", [](Service& service) { service.HandleEntityBeingDestroyed(EntityId(504)); }, "removed",
                { "removed 1" } },
            { "load a level", load, "prepare reset", { "prepare reset" } },
            { "load a level", load, "removed", resetLines },
            { "load a level", load, "reloaded", { "prepare reset", "2 failed", "2 canceled", "1 failed", "1 canceled", "removed 1", "removed 1",
                "reset", "reloaded 1" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_call) + ", destroyed on " + c.m_event);
            StartScribbledService();
            m_service->SetEntitiesAddedCallback([](const EntityList&) {});
            m_service->InstantiateAllPrefabs();
            m_service->AddEntity(new VQ::Entity(EntityId(504)));
            m_service->AddEntity(new VQ::Entity(EntityId(505)));
            Request();
            Request();
            m_log.m_lines.clear();
            DestroyServiceOn(c.m_event);
            // The call gets a reference, since m_service itself becomes empty while the call runs.
            // The lambdas do nothing with the reference after their one call returns.
            c.m_run(*m_service);
            m_log.m_onEvent = nullptr;
            EXPECT_EQ(m_service, nullptr);
            EXPECT_EQ(m_log.m_lines, c.m_lines) << "nothing after the service went";
            // The requests of the deleted service may have left functions in the tick queue.
            // Running them here lets any use of the freed memory show in the case that caused it.
            VQ::TickBus::ExecuteQueuedEvents();
        }
    }

    // Loading a level lets the asset manager deliver its queued events, once before the load and once more
    // before the root is taken over (also when the root is handed over directly); whoever hears them may end
    // the level, and the service with it, and the service must not be touched afterwards.
    TEST_F(SliceEntityOwnershipServiceTest, AServiceDestroyedWhileALoadDeliversAssetEventsStopsThere)
    {
        // Counts the dispatches it hears and runs the given action at the chosen one. It connects
        // in the constructor and disconnects in the destructor, so each row's listener is gone
        // before the next row loads anything.
        struct DispatchListener : VQ::Data::AssetManagerNotificationBus::Handler
        {
            DispatchListener(int destroyOn, std::function<void()> destroy)
                : m_destroyOn(destroyOn)
                , m_destroy(std::move(destroy))
            {
                BusConnect();
            }
            ~DispatchListener() override { BusDisconnect(); }
            void OnEventsDispatchStarting() override
            {
                if (++m_dispatches == m_destroyOn)
                {
                    m_destroy();
                }
            }
            int m_destroyOn;
            int m_dispatches = 0;
            std::function<void()> m_destroy;
        };
        VQ::IO::ByteContainerStream::Container level;
        {
            VQ::Entity root("level");
            auto* component = new VQ::SliceComponent();
            root.AddComponent(component);
            component->AddEntity(new VQ::Entity(EntityId(802), "saved"));
            VQ::IO::ByteContainerStream out(&level);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &root, VQ::Entity::RTTI_Type(), &m_context));
        }
        const struct
        {
            const char* what;
            bool direct; //!< the root handed over instead of read from the stream
            int destroyOn; //!< the dispatch whose listener destroys the service
        } rows[] = {
            { "read from a stream, first dispatch", false, 1 },
            { "read from a stream, second dispatch", false, 2 },
            { "handed over, its dispatch", true, 1 },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.what);
            StartScribbledService();
            // The listener below deletes the service without going through DestroyServiceOn(), so
            // the log's pointer is cleared up front.
            m_log.m_service = nullptr;
            m_log.m_lines.clear();
            DispatchListener listener(row.destroyOn, [this] { m_service.reset(); });
            // Taken before the call, because the listener empties m_service while the call is
            // still running.
            VqFramework::SliceEntityOwnershipService& service = *m_service;
            if (row.direct)
            {
                auto copy = level;
                VQ::IO::ByteContainerStream in(&copy);
                // The test reads the root itself here, so the dispatch counted is the one made
                // when a root is taken over. The unique_ptr frees the root at the end of the
                // block, which fits the false answer: a root that was not taken stays with the
                // caller.
                std::unique_ptr<VQ::Entity> root(VQ::Utils::LoadObjectFromStream<VQ::Entity>(in, &m_context));
                ASSERT_NE(root, nullptr);
                EXPECT_FALSE(service.HandleRootEntityReloadedFromStream(root.get(), false)) << "the caller keeps the root";
            }
            else
            {
                auto copy = level;
                VQ::IO::ByteContainerStream in(&copy);
                EXPECT_FALSE(service.LoadFromStream(in, false)) << "nothing was loaded into a service that is gone";
            }
            EXPECT_EQ(m_service, nullptr);
            EXPECT_EQ(std::count(m_log.m_lines.begin(), m_log.m_lines.end(), std::string("reloaded 1")), 0) << "no load was told of";
        }
    }

    //! The root asset as the manager announces it after a reload: new data under the same id, one entity in it.
    VQ::Data::Asset<VQ::Data::AssetData> ReloadedRoot(const VQ::Data::AssetId& rootId, VQ::SerializeContext& context)
    {
        // Having the root's own id is what makes this data a reload. The service listens for
        // events at that id, and an asset with another id would not reach it.
        auto* data = new VQ::SliceAsset(rootId);
        auto* root = new VQ::Entity("reloaded root");
        auto* component = new VQ::SliceComponent();
        root->AddComponent(component);
        component->AddEntity(new VQ::Entity(EntityId(810), "reloaded"));
        component->SetSerializeContext(&context);
        component->SetOwnerAsset(data);
        data->SetData(root, component);
        return VQ::Data::Asset<VQ::SliceAsset>(data, VQ::Data::AssetLoadBehavior::Default);
    }

    // A reload of the root while a request is queued: the request is answered as canceled, what the old root held
    // is removed, and the reloaded root with its entity takes over.
    TEST_F(SliceEntityOwnershipServiceTest, AReloadedRootAssetReplacesTheRootAndCancelsQueuedRequests)
    {
        m_service->AddEntity(new VQ::Entity(EntityId(506)));
        Request();
        m_log.m_lines.clear();
        const VQ::Data::Asset<VQ::Data::AssetData> reloaded = ReloadedRoot(m_service->GetRootAsset().GetId(), m_context);
        // The event is sent by hand over the asset bus, so the reload happens inside this call and
        // its lines can be compared at once. No "reloaded" line is expected: that event belongs to
        // loading from a stream.
        VQ::Data::AssetBus::Event(reloaded.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, reloaded);
        EXPECT_EQ(m_log.m_lines, (std::vector<std::string>{ "prepare reset", "1 failed", "1 canceled", "removed 1", "reset", "added 1" }));
        // The announced data itself becomes the root, not a copy of it, so the two data pointers
        // are equal.
        ASSERT_EQ(m_service->GetRootAsset().GetData(), reloaded.GetData());
        EXPECT_NE(m_service->GetRootSlice()->FindEntity(EntityId(810)), nullptr);
        EXPECT_EQ(m_service->GetRootSlice()->FindEntity(EntityId(506)), nullptr);
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(m_log.m_lines.back(), "added 1") << "the canceled request completes nowhere";
    }

    // Whoever hears of the reset a reload makes may destroy the service (a level closed from there): the reload
    // then stops and touches nothing of the service.
    TEST_F(SliceEntityOwnershipServiceTest, AReloadedRootAssetStopsWhereAListenerDestroyedTheService)
    {
        struct Case
        {
            const char* m_event; //!< the event whose listener destroys the service
            std::vector<std::string> m_lines;
        };
        const Case cases[] = {
            { "prepare reset", { "prepare reset" } },
            { "failed", { "prepare reset", "1 failed", "1 canceled" } },
            { "removed", { "prepare reset", "1 failed", "1 canceled", "removed 1" } },
            { "reset", { "prepare reset", "1 failed", "1 canceled", "removed 1", "reset" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string("destroyed on ") + c.m_event);
            StartScribbledService();
            m_service->SetEntitiesAddedCallback([this](const EntityList&) { m_log.m_lines.push_back("added"); });
            m_service->InstantiateAllPrefabs();
            m_service->AddEntity(new VQ::Entity(EntityId(507)));
            Request();
            m_log.m_lines.clear();
            DestroyServiceOn(c.m_event);
            // Built before the event and held by the test, so the reloaded data outlives the
            // service that is deleted while it is being announced.
            const VQ::Data::Asset<VQ::Data::AssetData> reloaded = ReloadedRoot(m_service->GetRootAsset().GetId(), m_context);
            VQ::Data::AssetBus::Event(reloaded.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, reloaded);
            m_log.m_onEvent = nullptr;
            EXPECT_EQ(m_service, nullptr);
            EXPECT_EQ(m_log.m_lines, c.m_lines) << "nothing after the service went";
            VQ::TickBus::ExecuteQueuedEvents();
        }
    }

    TEST_F(SliceEntityOwnershipServiceTest, UseBeforeInitializationIsReported)
    {
        VqFramework::SliceEntityOwnershipService fresh(VQ::Uuid::CreateRandom(), &m_context);
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(fresh.IsInitialized());
        VQ::IO::ByteContainerStream::Container bytes;
        VQ::IO::ByteContainerStream in(&bytes);
        EXPECT_FALSE(fresh.LoadFromStream(in, false));
        EXPECT_TRUE(trace.HasAssert("The entity ownership service has not been initialized."));
        // The missing root is reported before the entity is looked at, so null is enough to reach
        // the assert.
        fresh.AddEntity(nullptr);
        EXPECT_TRUE(trace.HasAssert("SliceEntityOwnershipService - Attempt to use the root asset component, but slice has not yet been created."));
        // Both have to be harmless without a root: there is nothing to empty and nothing to end.
        fresh.Reset();
        fresh.Destroy();
    }
} // namespace

namespace
{
    // A listener of a reset may end the service's root without destroying the service (the level is closed, the
    // context stays): the reset then stops, instead of reaching into the root that is gone, and the service can
    // be started again.
    TEST_F(SliceEntityOwnershipServiceTest, ARootEndedByAListenerOfAResetStopsTheReset)
    {
        for (const char* event : { "prepare reset", "failed", "removed" })
        {
            SCOPED_TRACE(std::string("ended on ") + event);
            StartScribbledService();
            m_service->SetEntitiesAddedCallback([](const EntityList&) {});
            m_service->InstantiateAllPrefabs();
            m_service->AddEntity(new VQ::Entity(EntityId(504)));
            Request();
            m_log.m_lines.clear();
            m_log.m_onEvent = [this, event](const std::string& heard)
            {
                if (heard == event)
                {
                    m_log.m_onEvent = nullptr;
                    m_service->Destroy();
                }
            };
            // Recording covers just the reset, so an assert about a missing root would come from
            // the reset going on after its listener ended the root.
            VqTest::RecordingTrace trace;
            m_service->Reset();
            m_log.m_onEvent = nullptr;
            EXPECT_FALSE(m_service->IsInitialized());
            EXPECT_EQ(std::count(m_log.m_lines.begin(), m_log.m_lines.end(), "reset"), 0) << ::testing::PrintToString(m_log.m_lines);
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
            // Destroy left the object usable. Initialize makes an empty root, and entity 504 from
            // before is not in it.
            m_service->Initialize();
            EXPECT_TRUE(m_service->IsInitialized());
            EXPECT_EQ(m_service->GetRootSlice()->GetNewEntities().size(), 0u);
            VQ::TickBus::ExecuteQueuedEvents();
        }
    }

    // Loading a level resets the root first; a listener of that reset that ends the root leaves the load nothing
    // to take the level over into: it answers false and drops what it read.
    TEST_F(SliceEntityOwnershipServiceTest, ALevelLoadWhoseResetListenerEndedTheRootAnswersFalse)
    {
        VQ::IO::ByteContainerStream::Container level;
        {
            VQ::Entity root("level");
            auto* component = new VQ::SliceComponent();
            root.AddComponent(component);
            component->AddEntity(new VQ::Entity(EntityId(801), "saved"));
            VQ::IO::ByteContainerStream out(&level);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &root, VQ::Entity::RTTI_Type(), &m_context));
        }
        StartScribbledService();
        m_service->SetEntitiesAddedCallback([this](const EntityList&) { m_log.m_lines.push_back("added"); });
        m_service->InstantiateAllPrefabs();
        m_log.m_lines.clear();
        m_log.m_onEvent = [this](const std::string& heard)
        {
            if (heard == "prepare reset")
            {
                m_log.m_onEvent = nullptr;
                m_service->Destroy();
            }
        };
        VQ::IO::ByteContainerStream in(&level);
        EXPECT_FALSE(m_service->LoadFromStream(in, false));
        m_log.m_onEvent = nullptr;
        EXPECT_FALSE(m_service->IsInitialized());
        // Destroy is called from inside the first event and finds no queued request to answer, so
        // nothing follows. A "reset", "reloaded 1" or "added" line would mean that the load went
        // on.
        EXPECT_EQ(m_log.m_lines, std::vector<std::string>{ "prepare reset" });
        m_service->Initialize();
        // The level that was read is dropped, not kept for later: the root made by the next
        // Initialize does not contain its entity.
        EXPECT_EQ(m_service->GetRootSlice()->FindEntity(EntityId(801)), nullptr);
    }

    // A reloaded root asset resets the root first; a listener of that reset that ends the root (the level is
    // closed) must not have the reload take the reloaded asset over as a root nobody started: the service stays
    // ended, and a later Initialize starts it whole again.
    TEST_F(SliceEntityOwnershipServiceTest, AReloadedRootAssetWhoseResetListenerEndedTheRootIsNotTakenOver)
    {
        StartScribbledService();
        m_service->SetEntitiesAddedCallback([this](const EntityList&) { m_log.m_lines.push_back("added"); });
        m_service->InstantiateAllPrefabs();
        m_log.m_lines.clear();
        m_log.m_onEvent = [this](const std::string& heard)
        {
            if (heard == "prepare reset")
            {
                m_log.m_onEvent = nullptr;
                m_service->Destroy();
            }
        };
        const VQ::Data::Asset<VQ::Data::AssetData> reloaded = ReloadedRoot(m_service->GetRootAsset().GetId(), m_context);
        VQ::Data::AssetBus::Event(reloaded.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, reloaded);
        m_log.m_onEvent = nullptr;
        EXPECT_FALSE(m_service->IsInitialized()) << "an ended service took the reloaded root over";
        EXPECT_EQ(m_log.m_lines, std::vector<std::string>{ "prepare reset" });
        m_service->Initialize();
        EXPECT_TRUE(m_service->IsInitialized());
        // The reloaded asset has the id of the root that was ended. A different id now shows that
        // starting again creates a new root asset instead of picking up the old one.
        EXPECT_NE(m_service->GetRootAsset().GetId(), reloaded.GetId()) << "Initialize started a root of its own";
    }

    // Game code that retries a spawn as soon as it hears that it failed: the reset (or the end of the service)
    // fails only the requests queued before it, and the retries made meanwhile wait for the next tick.
    TEST_F(SliceEntityOwnershipServiceTest, ARequestRetriedFromItsFailureDuringAResetOrTheEndIsNotFailedAgain)
    {
        for (const bool destroy : { false, true })
        {
            SCOPED_TRACE(destroy ? "destroy" : "reset");
            // A service that went on failing the retries might not return in reasonable time. The
            // deadline and the bound of 1000 in the hook turn that into a failing test instead of
            // a hanging one.
            const VqTest::Deadline deadline(destroy ? "a destroy whose failures are retried" : "a reset whose failures are retried",
                std::chrono::seconds(10));
            Request();
            m_log.m_lines.clear();
            int retries = 0;
            m_log.m_onEvent = [this, &retries](const std::string& heard)
            {
                // Counts the failures heard, and retries from inside the failure event. In a
                // correct run one failure is heard, so the count stays 1.
                if (heard == "failed" && ++retries < 1000)
                {
                    Request();
                }
            };
            VqTest::RecordingTrace trace;
            destroy ? m_service->Destroy() : m_service->Reset();
            m_log.m_onEvent = nullptr;
            EXPECT_EQ(retries, 1) << "every retry was failed again at once";
            if (destroy)
            {
                // While the service is being ended there is no later root for a retry, so the
                // request is refused with an error and not queued. During a reset the retry is
                // accepted, because a new root follows.
                EXPECT_EQ(trace.Errors(), std::vector<std::string>{
                    "SliceEntityOwnershipService: Slice instantiation requested while the entity ownership service is being destroyed." });
                m_service->Initialize();
                m_service->InstantiateAllPrefabs();
            }
            m_log.m_lines.clear();
            VQ::TickBus::ExecuteQueuedEvents();
            const bool retriedSpawned = std::find(m_log.m_lines.begin(), m_log.m_lines.end(), "2 instantiated") != m_log.m_lines.end();
            // In the reset round request 1 is failed and its retry is request 2, which stays
            // queued through the reset and is instantiated in the new root on this tick.
            EXPECT_EQ(retriedSpawned, !destroy) << "the retry made during a reset is for the new root: "
                                                << ::testing::PrintToString(m_log.m_lines);
        }
    }

    // The removal callback may end the root (Destroy) while an entity is taken out: the entity went with it,
    // and the service has nothing to report; used before any root, it still reports the misuse.
    TEST_F(SliceEntityOwnershipServiceTest, ARootEndedByTheRemovalCallbackIsNoMisuseToReport)
    {
        using Service = VqFramework::SliceEntityOwnershipService;
        const struct
        {
            const char* m_call;
            void (*m_run)(Service&);
        } rows[] = {
            { "destroy an entity", [](Service& s) { s.DestroyEntity(s.GetRootSlice()->FindEntity(EntityId(504))); } },
            { "destroy an entity by id", [](Service& s) { s.DestroyEntityById(EntityId(504)); } },
            { "an entity being destroyed", [](Service& s) { s.HandleEntityBeingDestroyed(EntityId(504)); } },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_call);
            StartScribbledService();
            m_service->SetEntitiesAddedCallback([](const EntityList&) {});
            m_service->InstantiateAllPrefabs();
            m_service->AddEntity(new VQ::Entity(EntityId(504)));
            m_log.m_onEvent = [this](const std::string& heard)
            {
                if (heard == "removed")
                {
                    m_log.m_onEvent = nullptr;
                    m_service->Destroy();
                }
            };
            VqTest::RecordingTrace trace;
            row.m_run(*m_service);
            m_log.m_onEvent = nullptr;
            EXPECT_FALSE(m_service->IsInitialized());
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        }
        VqFramework::SliceEntityOwnershipService fresh(VQ::Uuid::CreateRandom(), &m_context);
        fresh.SetEntitiesRemovedCallback([](const VqFramework::EntityIdList&) {});
        VqTest::RecordingTrace trace;
        fresh.HandleEntityBeingDestroyed(EntityId(504));
        // A service without a root from the start is misuse and is still reported. The loop above
        // shows the other case, a root that ended during the call, which must stay silent.
        EXPECT_TRUE(trace.HasAssert("SliceEntityOwnershipService - Attempt to use the root asset component, but slice has not yet been created."));
    }
} // namespace

namespace
{
    // The validate callback is the game's say over a new instance, and the game may close the level from there
    // (the instance holds something it cannot take): the service, gone with the level, must not be touched after.
    TEST_F(SliceEntityOwnershipServiceTest, AServiceDestroyedByItsValidateCallbackStopsThere)
    {
        for (const bool accept : { true, false })
        {
            SCOPED_TRACE(accept ? "accepted" : "rejected");
            StartScribbledService();
            m_service->SetEntitiesAddedCallback([this](const EntityList& entities) { m_log.m_lines.push_back("added " + std::to_string(entities.size())); });
            m_service->InstantiateAllPrefabs();
            m_service->SetValidateEntitiesCallback(
                [this, accept](const EntityList&)
                {
                    m_log.m_lines.push_back("validate");
                    m_log.m_service = nullptr;
                    m_service.reset();
                    // The answer is read from the closure after the service that held it was
                    // deleted, so the running closure has to outlive the service. Neither answer
                    // may lead to further work: accepting adds nothing and refusing reports no
                    // failure.
                    return accept;
                });
            m_log.m_service = m_service.get();
            Request();
            // A second queued request shows whether the walk stops. If it continued, "validate"
            // would appear twice.
            Request();
            m_log.m_lines.clear();
            VQ::TickBus::ExecuteQueuedEvents();
            EXPECT_EQ(m_service, nullptr);
            EXPECT_EQ(m_log.m_lines, std::vector<std::string>{ "validate" }) << "nothing after the service went";
        }
    }
} // namespace

namespace
{
    // Told that an instance is about to join the context, a game may take an entity of it out again (one it does
    // not want in this level): the entity, gone by then, must not be announced as added, nor be connected.
    TEST_F(SliceEntityOwnershipServiceTest, AnEntityDestroyedBeforeTheInstanceJoinsIsNotAnnouncedAsAdded)
    {
        std::vector<EntityList> added;
        m_service->SetEntitiesAddedCallback([&added](const EntityList& entities) { added.push_back(entities); });
        EntityId destroyed;
        m_log.m_onEvent = [this, &destroyed](const std::string& heard)
        {
            if (heard == "pre")
            {
                EntityList inInstance;
                // By the pre event the instance is already part of the root, so its entity can be
                // found and destroyed there, although the context has not yet been told that it
                // was added.
                m_service->GetAllEntities(inInstance);
                ASSERT_EQ(inInstance.size(), 1u);
                destroyed = inInstance.front()->GetId();
                EXPECT_TRUE(m_service->DestroyEntity(inInstance.front()));
            }
        };
        Request();
        VQ::TickBus::ExecuteQueuedEvents();
        m_log.m_onEvent = nullptr;
        // Both outcomes are allowed: the added callback is not called, or it is called with an
        // empty list. What must not happen is a list that contains the deleted entity.
        for (const EntityList& list : added)
        {
            EXPECT_TRUE(list.empty()) << "an entity destroyed before it joined was announced";
        }
        // Makes sure that the hook ran. Without it the remaining checks would prove nothing about
        // an entity destroyed early.
        ASSERT_TRUE(destroyed.IsValid());
        EXPECT_FALSE(VqFramework::SliceEntityRequestBus::HasHandlers(destroyed)) << "the destroyed entity's id stays connected";
        EntityList all;
        EXPECT_TRUE(m_service->GetAllEntities(all));
        EXPECT_TRUE(all.empty());
    }
} // namespace

namespace
{
    // Told of the entities a new instance brings, the context may destroy them at once (a spawner that finds its
    // spot taken), and the instance, left empty, goes with them: the requester must not be told of an instance
    // that is no longer there, at an address that no longer holds one, but that its request came to nothing.
    TEST_F(SliceEntityOwnershipServiceTest, AnInstanceEmptiedByTheAddedCallbackIsNotReportedInstantiated)
    {
        m_service->SetEntitiesAddedCallback(
            [this](const EntityList& entities)
            {
                m_log.m_lines.push_back("added " + std::to_string(entities.size()));
                // The ids are copied out before the first deletion. The list holds pointers to the
                // entities about to be deleted, so the second loop works from ids and looks each
                // entity up again in the root.
                const VqFramework::EntityIdList ids = [&entities]
                {
                    VqFramework::EntityIdList list;
                    for (const VQ::Entity* entity : entities)
                    {
                        list.push_back(entity->GetId());
                    }
                    return list;
                }();
                for (const EntityId& id : ids)
                {
                    m_service->DestroyEntity(m_service->GetRootSlice()->FindEntity(id));
                }
            });
        Request();
        VQ::TickBus::ExecuteQueuedEvents();
        // The entity was announced, so its removal is too. With it the instance is gone, and the
        // requester gets the canceled pair in place of "instantiated"; no address is recorded.
        EXPECT_EQ(m_log.m_lines, (std::vector<std::string>{ "1 pre", "added 1", "removed 1", "1 failed", "1 canceled" }));
        EXPECT_TRUE(m_log.m_addresses.empty());
        // Both states count as empty: the slice has left the root altogether, or it is still
        // listed with no instance.
        EXPECT_TRUE(m_service->GetRootSlice()->GetSlices().empty() || m_service->GetRootSlice()->GetSlices().front().GetInstances().empty());
        EXPECT_EQ(m_service->CurrentlyInstantiatingSlice(), VQ::Data::AssetId());
    }
} // namespace

namespace
{
    // The game's say over a new instance may take entities of it out first (one it will not have in this level),
    // and the instance, left empty, goes with them: whatever the game answers then, the instance it was asked
    // about is not there to be announced, nor to be taken out a second time.
    TEST_F(SliceEntityOwnershipServiceTest, AnInstanceEmptiedByTheValidateCallbackIsNeitherAnnouncedNorRemovedAgain)
    {
        for (const bool accept : { true, false })
        {
            SCOPED_TRACE(accept ? "accepted" : "rejected");
            m_log.m_lines.clear();
            m_service->SetValidateEntitiesCallback(
                [this, accept](const EntityList& entities)
                {
                    m_log.m_lines.push_back("validate");
                    EXPECT_TRUE(m_service->DestroyEntity(m_service->GetRootSlice()->FindEntity(entities.front()->GetId())));
                    return accept;
                });
            Request();
            VQ::TickBus::ExecuteQueuedEvents();
            // The rounds share the service, so the accepted one is request 1 and the rejected one
            // request 2. An accepted instance that has vanished ends as canceled, while a
            // rejection keeps its own reason and ends as not canceled. The single "removed 1"
            // shows that the rejected instance was not taken out again.
            EXPECT_EQ(m_log.m_lines, (std::vector<std::string>{ "validate", "removed 1", accept ? "1 failed" : "2 failed",
                                         accept ? "1 canceled" : "2 not canceled" }));
            EXPECT_TRUE(m_log.m_addresses.empty());
            EXPECT_TRUE(m_service->GetRootSlice()->GetSlices().empty());
            EXPECT_EQ(m_service->CurrentlyInstantiatingSlice(), VQ::Data::AssetId());
        }
    }
} // namespace

namespace
{
    // Told that a level was loaded, the context may empty it again at once (a level that fails its own checks is
    // reset, or ended), and it may do so when it hears of the loaded entities too: the entities it emptied are gone,
    // and must be neither announced nor touched by the rest of the load.
    TEST_F(SliceEntityOwnershipServiceTest, ALevelEmptiedByWhoeverHearsItLoadedIsNotTakenFurther)
    {
        VQ::IO::ByteContainerStream::Container level;
        {
            VQ::Entity root("level");
            auto* component = new VQ::SliceComponent();
            root.AddComponent(component);
            component->AddEntity(new VQ::Entity(EntityId(803), "saved"));
            VQ::IO::ByteContainerStream out(&level);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &root, VQ::Entity::RTTI_Type(), &m_context));
        }
        struct Case
        {
            const char* m_name;
            bool m_onAdded; //!< emptied by the added callback rather than by the reload listener
            bool m_destroy; //!< ended (Destroy) rather than reset
        };
        const Case cases[] = {
            { "reset when told of the reload", false, false },
            { "ended when told of the reload", false, true },
            { "reset when told of the added entities", true, false },
            { "ended when told of the added entities", true, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            StartScribbledService();
            bool emptied = false;
            const auto empty = [this, &c, &emptied]
            {
                // std::exchange sets the flag before the reset or the end begins, so a callback
                // that comes in from inside that call does not start a second one.
                if (!std::exchange(emptied, true))
                {
                    c.m_destroy ? m_service->Destroy() : m_service->Reset();
                }
            };
            m_service->SetEntitiesAddedCallback(
                [this, &c, &empty](const EntityList& entities)
                {
                    for (const VQ::Entity* entity : entities)
                    {
                        // Logs the id and not the count, so the check below can ask for entity 803
                        // in particular.
                        m_log.m_lines.push_back("added " + std::to_string(static_cast<VQ::u64>(entity->GetId())));
                    }
                    if (c.m_onAdded)
                    {
                        empty();
                    }
                });
            m_service->InstantiateAllPrefabs();
            m_log.m_service = m_service.get();
            m_log.m_onEvent = [&c, &empty](const std::string& heard)
            {
                if (heard == "reloaded" && !c.m_onAdded)
                {
                    empty();
                }
            };
            m_log.m_lines.clear();
            auto copy = level;
            VQ::IO::ByteContainerStream in(&copy);
            m_service->LoadFromStream(in, false);
            m_log.m_onEvent = nullptr;
            ASSERT_TRUE(emptied);
            // Emptied on the reload event, the entity must not be announced, so the count is 0.
            // Emptied by the added callback, it was announced once before it went, and the rest of
            // the load must not announce it again.
            const auto told = std::count(m_log.m_lines.begin(), m_log.m_lines.end(), std::string("added 803"));
            EXPECT_EQ(told, c.m_onAdded ? 1 : 0) << "an entity emptied before it was announced is not announced";
            // After Destroy there is no root to look into, so the contents are checked only for
            // the cases that reset.
            if (!c.m_destroy)
            {
                ASSERT_NE(m_service->GetRootSlice(), nullptr);
                EXPECT_EQ(m_service->GetRootSlice()->FindEntity(EntityId(803)), nullptr);
                EntityList all;
                EXPECT_TRUE(m_service->GetAllEntities(all));
                EXPECT_TRUE(all.empty());
            }
            EXPECT_FALSE(VqFramework::SliceEntityRequestBus::HasHandlers(EntityId(803))) << "the emptied entity's id stays connected";
            // The callbacks refer to locals of this loop body, so the service is ended and deleted
            // before they go out of scope. In the cases that already ended it, the second Destroy
            // has nothing to tell.
            m_service->Destroy();
            m_service.reset();
        }
    }
} // namespace

namespace
{
    // The context told of the entities a reloaded root brings may reset or end that root at once: the reload must not
    // go on with the root slice that went with it.
    TEST_F(SliceEntityOwnershipServiceTest, AReloadedRootEmptiedByWhoeverHearsItsEntitiesIsNotTakenFurther)
    {
        for (const bool destroy : { false, true })
        {
            SCOPED_TRACE(destroy ? "ended" : "reset");
            StartScribbledService();
            bool emptied = false;
            m_service->SetEntitiesAddedCallback(
                [this, destroy, &emptied](const EntityList& entities)
                {
                    m_log.m_lines.push_back("added " + std::to_string(entities.size()));
                    // Acts on the first announcement alone, which is the one for the reloaded
                    // root's entity, as nothing was added before it.
                    if (!std::exchange(emptied, true))
                    {
                        destroy ? m_service->Destroy() : m_service->Reset();
                    }
                });
            m_service->InstantiateAllPrefabs();
            m_log.m_lines.clear();
            const VQ::Data::Asset<VQ::Data::AssetData> reloaded = ReloadedRoot(m_service->GetRootAsset().GetId(), m_context);
            VQ::Data::AssetBus::Event(reloaded.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, reloaded);
            ASSERT_TRUE(emptied);
            // The reload must not undo what the callback did. An ended service stays ended, and a
            // reset one keeps its new root, in which entity 810 is not found.
            EXPECT_EQ(m_service->IsInitialized(), !destroy);
            if (!destroy)
            {
                EXPECT_EQ(m_service->GetRootSlice()->FindEntity(EntityId(810)), nullptr);
            }
            m_service->Destroy();
            // The callback holds a reference to emptied, which ends with this round, so the
            // service is not carried over to the next one.
            m_service.reset();
        }
    }
} // namespace

namespace
{
    // Whoever hears of a removal during a reset may add an entity in its place (a spawner that keeps its spot
    // filled): the newcomer was announced as added, so it must not be deleted with the old root unannounced; it
    // goes on in the new root, still the context's and still connected.
    TEST_F(SliceEntityOwnershipServiceTest, AnEntityAddedWhileAResetRemovesTheOthersGoesOnInTheNewRoot)
    {
        m_service->AddEntity(new VQ::Entity(EntityId(901)));
        bool replaced = false;
        m_service->SetEntitiesRemovedCallback(
            [this, &replaced](const VqFramework::EntityIdList& ids)
            {
                m_log.m_lines.push_back("removed " + std::to_string(static_cast<VQ::u64>(ids.front())));
                // The flag is set before the addition, so one newcomer is made in the whole test.
                // Without it each later removal would add another entity, and no reset could leave
                // the root empty.
                if (!std::exchange(replaced, true))
                {
                    m_service->AddEntity(new VQ::Entity(EntityId(902)));
                }
            });
        m_log.m_lines.clear();
        m_service->Reset();
        ASSERT_TRUE(replaced);
        // There is no "removed 902": the newcomer was announced as added during the reset and
        // moves to the new root without a further word. Entity 901 was removed before it joined,
        // so the old root goes with nothing left to announce.
        EXPECT_EQ(m_log.m_lines, (std::vector<std::string>{ "prepare reset", "removed 901", "added 1", "reset" }));
        EntityList all;
        EXPECT_TRUE(m_service->GetAllEntities(all));
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all.front()->GetId(), EntityId(902));
        EXPECT_EQ(m_service->GetRootSlice()->FindEntity(EntityId(901)), nullptr);
        EXPECT_TRUE(VqFramework::SliceEntityRequestBus::HasHandlers(EntityId(902)));
        EXPECT_FALSE(VqFramework::SliceEntityRequestBus::HasHandlers(EntityId(901)));
        // It is the new root's like any other: the next reset removes it.
        m_service->Reset();
        EXPECT_EQ(m_log.m_lines.back(), "reset");
        // Entity 902 is announced as removed once, by the second reset. That leaves the root
        // empty, so the reset in TearDown has nothing to remove and does not reach the callback,
        // which refers to a local of this test.
        EXPECT_EQ(std::count(m_log.m_lines.begin(), m_log.m_lines.end(), std::string("removed 902")), 1);
        all.clear();
        EXPECT_TRUE(m_service->GetAllEntities(all));
        EXPECT_TRUE(all.empty());
    }
} // namespace
