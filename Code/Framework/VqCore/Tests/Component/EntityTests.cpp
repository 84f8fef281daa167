/*
 * Exercises VQ::Entity from construction to destruction: ids, allocators, state changes, sorting,
 * services, and adding, swapping and removing components. Test components write each Init,
 * Activate and Deactivate to the shared ComponentLog(), while bus listeners and state handlers
 * record what the entity announces, so most tests make a few calls and compare these logs with an
 * expected sequence. The later tests run code from inside the entity's own callbacks, where a
 * listener or component deletes the entity, deletes a sibling, restarts it or renames it. Those
 * hooks are static or captured by reference, so they have to be set just before the call under
 * test and cleared after it.
 */
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityBus.h>
#include <VqCore/Component/NamedEntityId.h>

#include "Common/PoisonFreedMemory.h"
#include "Common/RecordingTrace.h"
#include "Component/ComponentTestTypes.h"
#include "Component/TransformStandIn.h"
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <memory>
#include <functional>
#include <utility>

namespace
{
    using namespace VqTest;
    using State = VQ::Entity::State;

    // The trace and the descriptors are members and so are new for each test. The component log is
    // shared by all tests and has to be emptied by hand.
    class EntityTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ComponentLog().clear(); }

        RecordingTrace m_trace;
        TestDescriptors m_descriptors;
    };

    // Its handler captures this, so a recorder must stay where it was built and must not be copied
    // or moved.
    struct StateRecorder
    {
        explicit StateRecorder(VQ::Entity& entity)
            : m_handler([this](State from, State to) { m_changes.emplace_back(from, to); })
        {
            // Connecting waits for the constructor body because m_handler is initialised before
            // m_changes; a change told any earlier would be written to a vector that does not
            // exist yet.
            entity.AddStateEventHandler(m_handler);
        }
        VQ::Entity::EntityStateEvent::Handler m_handler;
        std::vector<std::pair<State, State>> m_changes;
    };

    // Connects without an id and ignores the ids it is told, so it records the news of every
    // entity. A log is only meaningful while a test works with one entity at a time.
    struct SystemEvents : VQ::EntitySystemBus::Handler
    {
        SystemEvents() { BusConnect(); }
        ~SystemEvents() override { BusDisconnect(); }
        void OnEntityInitialized(const VQ::EntityId&) override { m_log.push_back("initialized"); }
        void OnEntityActivated(const VQ::EntityId&) override { m_log.push_back("activated"); }
        void OnEntityDeactivated(const VQ::EntityId&) override { m_log.push_back("deactivated"); }
        void OnEntityDestruction(const VQ::EntityId&) override { m_log.push_back("destruction"); }
        void OnEntityDestroyed(const VQ::EntityId&) override { m_log.push_back("destroyed"); }
        void OnEntityNameChanged(const VQ::EntityId&, const VQStd::string& name) override { m_log.push_back("name " + std::string(name)); }
        std::vector<std::string> m_log;
    };

    TEST_F(EntityTest, IdsShareTheSignatureAndCountUpByTheUpperHalf)
    {
        const VQ::EntityId first = VQ::Entity::MakeId();
        const VQ::EntityId second = VQ::Entity::MakeId();
        // Consecutive ids differ by exactly 2 to the power 32: the counter sits in the upper 32
        // bits, and the lower 32 hold the process signature, the same for both.
        EXPECT_EQ(static_cast<VQ::u64>(second) - static_cast<VQ::u64>(first), 1ull << 32);
        EXPECT_EQ(static_cast<VQ::u64>(first) & 0xFFFFFFFFull, VQ::Entity::GetProcessSignature());

        VQ::Entity named(VQ::EntityId(5));
        // An entity built from an id alone is named after the number. An empty name set later is
        // kept as it is and does not fall back to the id.
        EXPECT_EQ(named.GetName(), "5");
        named.SetName("");
        EXPECT_EQ(named.GetName(), "");
        named.SetId(VQ::EntityId(VQ::SystemEntityId));
        // The refused id leaves the old one in place; the call is reported and changes nothing.
        EXPECT_EQ(static_cast<VQ::u64>(named.GetId()), 5u);
        EXPECT_TRUE(m_trace.Saw("You may not set the ID of an entity to the system entity ID."));
    }

    TEST_F(EntityTest, EntitiesAndComponentsComeFromTheirNamedAllocators)
    {
        auto& entities = VQ::AllocatorInstance<VQ::EntityAllocator>::Get();
        auto& components = VQ::AllocatorInstance<VQ::ComponentAllocator>::Get();
        EXPECT_STREQ(entities.GetName(), "EntityAllocator");
        EXPECT_STREQ(components.GetName(), "ComponentAllocator");

        // Both allocators may already hold memory, so the test compares with a baseline instead of
        // with zero.
        const size_t entityBytes = entities.NumAllocatedBytes();
        const size_t componentBytes = components.NumAllocatedBytes();
        auto* entity = new VQ::Entity("counted");
        // At least, not exactly: the allocator may hand out more than the object's size. After the
        // delete the count must match the baseline to the byte.
        EXPECT_GE(entities.NumAllocatedBytes(), entityBytes + sizeof(VQ::Entity));
        // A component class gets its allocator from its declaration, whatever its size.
        ASSERT_TRUE(entity->AddComponent(new VqTest::ProvidesA()));
        EXPECT_GE(components.NumAllocatedBytes(), componentBytes + sizeof(VqTest::ProvidesA));
        delete entity;
        EXPECT_EQ(entities.NumAllocatedBytes(), entityBytes);
        // Deleting the entity also returns the component's memory, since the entity owns what was
        // added to it.
        EXPECT_EQ(components.NumAllocatedBytes(), componentBytes);
    }

    TEST_F(EntityTest, WalksThroughItsStatesWithNotificationsAndComponentsInDependencyOrder)
    {
        SystemEvents events;
        auto* entity = new VQ::Entity("walker");
        // Declared outside the entity's lifetime on purpose: the recorder is still there when the
        // delete below sends the last changes.
        StateRecorder states(*entity);
        // The dependent component is added before its provider, so the two orders can be told
        // apart: Init runs in the order of adding, activation in the sorted order.
        auto* needsA = new RequiresA();
        entity->AddComponent(needsA);
        entity->AddComponent(nullptr); // refused, reported
        entity->AddComponent(new ProvidesA());
        EXPECT_TRUE(m_trace.Saw("Invalid component!"));

        entity->Init();
        entity->Activate();
        EXPECT_EQ(entity->GetState(), State::Active);
        EXPECT_EQ(entity->GetComponents().front()->RTTI_GetTypeName(), std::string("ProvidesA"));
        entity->SetName("renamed");

        // A stack object is fine here only because an active entity must refuse it. If it were
        // taken, the entity would later delete memory that was never allocated with new.
        PlainFirst refused;
        EXPECT_FALSE(entity->AddComponent(&refused));
        EXPECT_EQ(refused.GetEntity(), nullptr);
        entity->Deactivate();
        entity->Activate(); // no new sort: the order is kept
        delete entity; // deactivates first

        // Deactivation runs in the reverse of activation, so RequiresA stops while ProvidesA is
        // still running. The second round comes from the second Activate, and its stops come from
        // the delete.
        EXPECT_EQ(ComponentLog(), (std::vector<std::string>{ "init RequiresA", "init ProvidesA", "activate ProvidesA", "activate RequiresA",
                                      "deactivate RequiresA", "deactivate ProvidesA", "activate ProvidesA", "activate RequiresA",
                                      "deactivate RequiresA", "deactivate ProvidesA" }));
        // The log starts with the initialisation and has one entry for each announcement. The
        // second "deactivated" is sent by the destructor, before the destruction news.
        EXPECT_EQ(events.m_log, (std::vector<std::string>{ "initialized", "activated", "name renamed", "deactivated", "activated",
                                    "deactivated", "destruction", "destroyed" }));
        // Twelve changes. Deactivating returns to Init, which is why the entity can be activated
        // again, and destruction also starts from Init because the destructor has deactivated the
        // entity first.
        const std::vector<std::pair<State, State>> expected = { { State::Constructed, State::Initializing },
            { State::Initializing, State::Init }, { State::Init, State::Activating }, { State::Activating, State::Active },
            { State::Active, State::Deactivating }, { State::Deactivating, State::Init }, { State::Init, State::Activating },
            { State::Activating, State::Active }, { State::Active, State::Deactivating }, { State::Deactivating, State::Init },
            { State::Init, State::Destroying }, { State::Destroying, State::Destroyed } };
        EXPECT_EQ(states.m_changes, expected);
    }

    //! What an entity shows after a sequence of calls: its state, and its components' activations less their
    //! deactivations, called and announced, since the entity was made.
    struct EntityShown
    {
        // Gives the caller a fresh entity with one component, left in its constructed state when
        // init is false. Both logs are emptied last, so the counts below start at zero and hold
        // nothing of the set-up.
        std::unique_ptr<VQ::Entity> MakeInitialised(bool init = true)
        {
            auto entity = std::make_unique<VQ::Entity>("cycled");
            entity->AddComponent(new ProvidesA());
            if (init)
            {
                entity->Init();
            }
            ComponentLog().clear();
            m_events.m_log.clear();
            return entity;
        }
        // Turns the visible state into text that can be compared. An entity activated once and not
        // yet stopped shows 1 net activation and 1 net announced; after a deactivation both are 0
        // again, and a component started twice would show 2.
        std::string operator()(const VQ::Entity& entity) const
        {
            // Compares whole lines, so "deactivate ProvidesA" is not counted as an "activate
            // ProvidesA".
            const auto count = [](const std::vector<std::string>& log, const std::string& what)
            { return static_cast<int>(std::count(log.begin(), log.end(), what)); };
            return "state " + std::to_string(static_cast<int>(entity.GetState())) + ", " +
                std::to_string(count(ComponentLog(), "activate ProvidesA") - count(ComponentLog(), "deactivate ProvidesA")) +
                " net activations, " + std::to_string(count(m_events.m_log, "activated") - count(m_events.m_log, "deactivated")) +
                " net announced";
        }
        SystemEvents m_events;
    };

    TEST_F(EntityTest, ActivateAndDeactivateInEveryOrderActivateEachComponentOnceOrNotAtAll)
    {
        // Has to be declared before the calls, whose lambdas keep a reference to it.
        EntityShown shown;
        VqTest::LifecycleCalls<VQ::Entity> calls;
        calls.make = [&shown] { return shown.MakeInitialised(); };
        // Whether the start worked is read from the state: it counts only if the entity ends up
        // Active.
        calls.start = [](VQ::Entity& entity)
        {
            entity.Activate();
            return entity.GetState() == State::Active;
        };
        calls.stop = [](VQ::Entity& entity) { entity.Deactivate(); };
        calls.state = [&shown](VQ::Entity& entity) { return shown(entity); };
        VqTest::RunLifecycleMatrix(calls);
    }

    TEST_F(EntityTest, ACallInTheWrongStateIsReportedAndChangesNothing)
    {
        EntityShown shown;
        const struct
        {
            const char* m_row;
            bool m_init;
            // Brings the entity into the state in which the call is wrong. It runs before the
            // snapshots, so its own effects are not taken for effects of the call.
            std::function<void(VQ::Entity&)> m_before;
            std::function<void(VQ::Entity&)> m_call;
            const char* m_report;
        } rows[] = {
            { "Init twice", true, [](VQ::Entity&) {}, [](VQ::Entity& entity) { entity.Init(); },
                "Component should be in Constructed state to be Initialized!" },
            { "Init while active", true, [](VQ::Entity& entity) { entity.Activate(); }, [](VQ::Entity& entity) { entity.Init(); },
                "Component should be in Constructed state to be Initialized!" },
            { "Activate before Init", false, [](VQ::Entity&) {}, [](VQ::Entity& entity) { entity.Activate(); },
                "Entity should be in Init state to be Activated!" },
            { "Deactivate before Init", false, [](VQ::Entity&) {}, [](VQ::Entity& entity) { entity.Deactivate(); },
                "Component should be in Active state to be Deactivated!" },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_row);
            std::unique_ptr<VQ::Entity> entity = shown.MakeInitialised(row.m_init);
            row.m_before(*entity);
            const std::string before = shown(*entity);
            const std::vector<std::string> logBefore = ComponentLog();
            // The trace collects over all rows, so only the growth during this row's call is
            // meaningful.
            const size_t asserts = m_trace.Asserts().size();
            row.m_call(*entity);
            EXPECT_EQ(shown(*entity), before);
            EXPECT_EQ(ComponentLog(), logBefore) << "no component was called";
            // Has to stop the test when it fails, because the next line reads the last entry.
            ASSERT_EQ(m_trace.Asserts().size(), asserts + 1);
            EXPECT_EQ(m_trace.Asserts().back(), row.m_report);
        }
    }

    TEST_F(EntityTest, AFailedSortLeavesTheEntityInInitAndTriesAgainNextTime)
    {
        VQ::Entity entity("broken");
        entity.AddComponent(new RequiresA());
        entity.Init();
        // Nothing provides the service RequiresA needs, so the sort fails and the entity falls
        // back to Init instead of stopping halfway. The error wraps the sort's own message and
        // puts the entity's name in front.
        entity.Activate();
        EXPECT_EQ(entity.GetState(), State::Init);
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_NE(m_trace.Errors()[0].find("Entity: Entity 'broken' ["), std::string::npos);
        EXPECT_NE(m_trace.Errors()[0].find("cannot be activated. Component 'RequiresA' is missing"), std::string::npos);

        // A component can still be added after the failure, and it makes the next activation sort
        // the list again, this time with success.
        entity.AddComponent(new ProvidesA());
        entity.Activate();
        EXPECT_EQ(entity.GetState(), State::Active);
        EXPECT_EQ(entity.EvaluateDependencies(), VQ::Entity::DependencySortResult::Success);
    }

    TEST_F(EntityTest, ComponentsGetIdsOnAttachAndLoseThemOnDetach)
    {
        VQ::Entity entity(VQ::EntityId(VQ::SystemEntityId), "system");
        PlainFirst detached;
        // A component without an entity answers with the invalid id and a warning instead of
        // failing. The two queries here account for the two warnings.
        EXPECT_EQ(static_cast<VQ::u64>(detached.GetEntityId()), VQ::InvalidEntityId);
        EXPECT_EQ(detached.GetNamedEntityId().ToString(), "<Unknown> [4294967295]");
        EXPECT_EQ(m_trace.Warnings().size(), 2u);

        auto* first = new PlainFirst();
        auto* second = new PlainSecond();
        entity.AddComponent(first);
        const VQ::ComponentId id = first->GetId();
        EXPECT_NE(id, VQ::InvalidComponentId);
        // Setting the entity a component already belongs to must not draw a new id.
        first->SetEntity(&entity);
        EXPECT_EQ(first->GetId(), id);

        // Provokes a clash: the second component arrives with the id the first one holds. The
        // newcomer has to change, since the attached one may already be known by its id.
        second->SetTestId(id);
        entity.AddComponent(second);
        EXPECT_NE(second->GetId(), id) << "a clashing id is drawn again";

        auto* replacement = new ProvidesA();
        // The replacement takes over both the id and the place in the list. The old component
        // comes back detached, without id or entity, and belongs to the caller again.
        ASSERT_TRUE(entity.SwapComponents(first, replacement));
        EXPECT_EQ(replacement->GetId(), id);
        EXPECT_EQ(entity.GetComponents().front(), replacement);
        EXPECT_EQ(first->GetId(), VQ::InvalidComponentId);
        EXPECT_EQ(first->GetEntity(), nullptr);
        delete first;

        // Removal also hands ownership back, so the caller has to delete the component. The one
        // component left is deleted with the entity.
        EXPECT_TRUE(entity.RemoveComponent(second));
        EXPECT_EQ(second->GetId(), VQ::InvalidComponentId);
        delete second;
        EXPECT_EQ(entity.GetComponents().size(), 1u);
    }

    TEST_F(EntityTest, AComponentDestroyedWhileItsEntityIsActiveLeavesNoPointerBehind)
    {
        VQ::Entity entity(VQ::EntityId(77), "busy");
        auto* provider = new ProvidesA();
        auto* user = new RequiresA();
        auto* doomed = new PlainFirst();
        entity.AddComponent(user);
        entity.AddComponent(doomed);
        entity.AddComponent(provider);
        entity.Init();
        entity.Activate();
        // Drops the start-up entries, so the comparison below sees only what happens after the
        // deletion.
        ComponentLog().clear();

        delete doomed; // the entity refuses the removal while active
        EXPECT_TRUE(m_trace.Saw("Can't remove component while the entity is active!"));
        const auto& components = entity.GetComponents();
        // The search compares addresses only. Although the removal was reported as refused, the
        // entry for the deleted component must be gone, or the next deactivation would call into
        // freed memory.
        EXPECT_EQ(std::find(components.begin(), components.end(), static_cast<VQ::Component*>(doomed)), components.end());

        entity.Deactivate();
        entity.Activate();
        // The first deactivation still uses the order of the running entity, so the user stops
        // before the provider. There is no line for PlainFirst, which went without its Deactivate
        // being called.
        EXPECT_EQ(ComponentLog(), (std::vector<std::string>{ "deactivate RequiresA", "deactivate ProvidesA", "activate ProvidesA",
                                      "activate RequiresA" }));
        EXPECT_EQ(entity.GetComponents(), (VQ::Entity::ComponentArrayType{ provider, user })) << "the next activation sorts again";
    }

    TEST_F(EntityTest, ReadinessToAddAndRemoveFollowsTheServices)
    {
        VQ::Entity entity("ready");
        auto* provider = new ProvidesA();
        entity.AddComponent(provider);
        entity.AddComponent(new Singleton());

        Services missing;
        VQ::Entity::ComponentArrayType incompatible;
        EXPECT_TRUE(entity.IsComponentReadyToAdd(RequiresA::RTTI_Type()));
        // The output lists are optional, and null may be passed for those not wanted. The missing
        // services come back by name: B is named, as nothing on this entity provides it.
        EXPECT_FALSE(entity.IsComponentReadyToAdd(RequiresBProvidesC::RTTI_Type(), nullptr, &missing));
        EXPECT_EQ(missing, (Services{ VQ::Crc32("B") }));
        EXPECT_FALSE(entity.IsComponentReadyToAdd(ExcludesA::RTTI_Type(), nullptr, nullptr, &incompatible));
        EXPECT_EQ(incompatible, (VQ::Entity::ComponentArrayType{ provider }));
        EXPECT_FALSE(entity.IsComponentReadyToAdd(Singleton::RTTI_Type()));
        // A type without a registered descriptor is not ready either, since nothing is known about
        // its services.
        EXPECT_FALSE(entity.IsComponentReadyToAdd(Undescribed::RTTI_Type()));
        // Creation on condition gives null and adds nothing when the check fails.
        EXPECT_EQ(entity.CreateComponentIfReady(Singleton::RTTI_Type()), nullptr);

        auto* dependent = entity.CreateComponent<RequiresA>();
        ASSERT_NE(dependent, nullptr);
        VQ::Entity::ComponentArrayType blockers;
        // The query lists the components that stand in the way. Here RequiresA depends on the only
        // provider of A.
        EXPECT_FALSE(entity.IsComponentReadyToRemove(provider, &blockers));
        EXPECT_EQ(blockers, (VQ::Entity::ComponentArrayType{ dependent }));
        entity.AddComponent(new DuplicateProvider()); // a second provider of A
        // With another provider of A present, the first one may go even though RequiresA is still
        // attached.
        EXPECT_TRUE(entity.IsComponentReadyToRemove(provider));
        EXPECT_TRUE(entity.IsComponentReadyToRemove(dependent));
    }

    TEST_F(EntityTest, ConfigurationIsRefusedOnceActiveAndByComponentsWithoutSupport)
    {
        VQ::Entity entity("configured");
        auto* component = new PlainFirst();
        entity.AddComponent(component);
        VQ::ComponentConfig config;
        // On an entity that is not active the request gets as far as the component, which has no
        // support for it; that gives two warnings.
        EXPECT_FALSE(component->SetConfiguration(config));
        EXPECT_EQ(m_trace.Warnings().size(), 2u); // not implemented, then incompatible
        entity.Init();
        entity.Activate();
        m_trace.Clear();
        EXPECT_FALSE(component->SetConfiguration(config));
        // Once active there is exactly one warning, so the state is checked first and the
        // component is not asked at all.
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "System: Component cannot be configured while activated!" }));
    }

    TEST_F(EntityTest, DescriptorsAreMadeOnceAndDuplicateTypeIdsAreRefused)
    {
        // Asking twice gives the same object, not a second descriptor.
        EXPECT_EQ(ProvidesA::CreateDescriptor(), ProvidesA::CreateDescriptor());
        Services services;
        VQ::FindComponentDescriptor(PlainFirst::RTTI_Type())->GetProvidedServices(services, nullptr);
        EXPECT_TRUE(services.empty());

        class Impostor : public RecordingComponent
        {
        public:
            // The type id is already taken by another test component. The class is local to the
            // test and only gets as far as asking for a descriptor, which is refused with null and
            // one error.
            VQ_COMPONENT(Impostor, "{10000000-0000-4000-8000-00000000000A}", RecordingComponent)
        };
        EXPECT_EQ(Impostor::CreateDescriptor(), nullptr);
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_NE(m_trace.Errors()[0].find("Two different components have the same UUID"), std::string::npos);
    }
    // A listener may destroy the entity when it hears of it (a spawned entity that removes itself once
    // active): the call that sent the news ends there, and nothing more is announced for the entity.
    TEST_F(EntityTest, AnEntityDestroyedByAListenerOfItsOwnNewsEndsTheCallThatSentIt)
    {
        // Passes the events at one entity's id on as plain words, so they can share one log with
        // the system bus.
        struct EntityEvents : VQ::EntityBus::Handler
        {
            std::function<void(const char*)> m_heard;
            void OnEntityExists(const VQ::EntityId&) override { m_heard("exists"); }
            void OnEntityActivated(const VQ::EntityId&) override { m_heard("entity activated"); }
            void OnEntityDeactivated(const VQ::EntityId&) override { m_heard("entity deactivated"); }
        };
        struct Case
        {
            const char* m_destroyOn; // a state change "from>to", or an entity bus event
            bool m_activate;
            std::vector<std::string> m_log;
        };
        // The logs also show the order of the news. Destroyed at "1>2", the entity never announces
        // "exists", so handlers of state changes hear before the buses do. At "3>4" it was already
        // active, so the deactivation is announced although the activation never was.
        const Case cases[] = {
            { "1>2", false, { "destruction", "destroyed" } },
            { "exists", false, { "exists", "destruction", "destroyed" } },
            { "3>4", true, { "exists", "initialized", "entity deactivated", "deactivated", "destruction", "destroyed" } },
            { "entity activated", true,
                { "exists", "initialized", "entity activated", "entity deactivated", "deactivated", "destruction", "destroyed" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_destroyOn);
            ComponentLog().clear();
            SystemEvents system;
            auto* entity = new VQ::Entity("short-lived");
            entity->AddComponent(new ProvidesA());
            entity->AddComponent(new RequiresA());
            // Tells the rest of the test whether the entity still exists. It becomes null when the
            // listener deletes it, and must be checked before each further use.
            VQ::Entity* alive = entity;
            const auto hear = [&](const std::string& what) {
                if (alive && what == c.m_destroyOn)
                {
                    // Cleared before the delete, because the destructor sends more news through
                    // this same lambda. With alive already null, those calls cannot delete the
                    // entity a second time.
                    VQ::Entity* going = std::exchange(alive, nullptr);
                    delete going;
                }
            };
            VQ::Entity::EntityStateEvent::Handler states([&](State from, State to) {
                hear(std::to_string(static_cast<int>(from)) + ">" + std::to_string(static_cast<int>(to)));
            });
            entity->AddStateEventHandler(states);
            EntityEvents events;
            events.m_heard = [&](const char* what) {
                // Logged before acting, so the event that triggers the destruction stands ahead of
                // the news that follows from it.
                system.m_log.push_back(what);
                hear(what);
            };
            events.BusConnect(entity->GetId());
            entity->Init();
            // In the rows that destroy during Init there is nothing left to activate.
            if (c.m_activate && alive)
            {
                entity->Activate();
            }
            events.BusDisconnect();
            EXPECT_EQ(alive, nullptr);
            // Does nothing when the test passes, as alive is null by then; it only frees the
            // entity if no listener destroyed it.
            delete alive;
            EXPECT_EQ(system.m_log, c.m_log);
            // Components were started once at most, and stopped as often as they were started.
            const auto count = [](const char* prefix) {
                // The search is held to position 0, so it is true only for lines that begin with
                // the prefix. A line "deactivate ..." is therefore not counted under "activate ".
                return std::count_if(ComponentLog().begin(), ComponentLog().end(),
                    [prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; });
            };
            EXPECT_EQ(count("activate "), count("deactivate "));
            // Two components, each initialised at most once. The bound is not an equality, so it
            // also covers a row in which the entity ends early.
            EXPECT_LE(count("init "), 2);
        }
    }
    //! Destroys its own entity from inside its Activate or its Deactivate, as it is told.
    class SelfDestroying : public RecordingComponent
    {
    public:
        VQ_COMPONENT(SelfDestroying, "{70000000-0000-4000-8000-000000000001}", RecordingComponent)
        void Init() override
        {
            // The base class writes the log line first. After the delete this component is gone
            // with its entity, so nothing may follow that touches a member; the same holds for the
            // two functions below.
            RecordingComponent::Init();
            if (s_destroyIn == "init")
            {
                delete GetEntity();
            }
        }
        void Activate() override
        {
            RecordingComponent::Activate();
            if (s_destroyIn == "activate")
            {
                delete GetEntity();
            }
        }
        void Deactivate() override
        {
            RecordingComponent::Deactivate();
            if (s_destroyIn == "deactivate")
            {
                delete GetEntity();
            }
        }
        // Static because the deciding object deletes itself, and because a test sets it before or
        // after the component exists. It applies to every instance, so each test clears it right
        // after the call it watches.
        static inline std::string s_destroyIn;
    };

    // The transform handed out is the one at the entity's id now: one that left the bus while the entity runs
    // (not a component of it, so no deactivation told the entity) was handed out again after it was freed.
    TEST_F(EntityTest, ATransformThatLeavesWhileTheEntityRunsIsNotHandedOutAgain)
    {
        // The entity has no transform component of its own, so any transform it returns has to
        // come from the handler connected at its id.
        VQ::Entity entity("moved");
        entity.Init();
        entity.Activate();
        auto standIn = std::make_unique<VqTest::TransformStandIn>(entity.GetId());
        EXPECT_EQ(entity.GetTransform(), standIn.get());
        // Takes the handler off the bus without the entity being involved. A pointer remembered
        // from the first query would now point to freed memory, so the entity must look again and
        // find nothing.
        standIn.reset();
        EXPECT_EQ(entity.GetTransform(), nullptr);
        VqTest::TransformStandIn next(entity.GetId());
        EXPECT_EQ(entity.GetTransform(), &next);
        entity.Deactivate();
        EXPECT_EQ(entity.GetTransform(), &next) << "the handler at the id, whatever the entity's state";
    }

    // A component added to, or swapped into, an initialised entity is initialised at once, and its Init may destroy
    // the entity: the call that added it ends there and touches the entity no more (valgrind: no invalid write).
    TEST_F(EntityTest, AComponentWhoseInitDestroysItsEntityEndsTheAddOrSwapThatInitialisedIt)
    {
        // Held by the test and released at its end, so the type is registered only while this test
        // needs it.
        VQ::ComponentDescriptor* descriptor = SelfDestroying::CreateDescriptor();
        for (const bool swap : { false, true })
        {
            SCOPED_TRACE(swap ? "swapped in" : "added");
            auto* entity = new VQ::Entity("destroyed by its new component");
            auto* first = new PlainFirst();
            entity->AddComponent(first);
            entity->Init();
            ComponentLog().clear();
            // Set after the entity's own Init, so it is the late arrival alone that destroys the
            // entity.
            SelfDestroying::s_destroyIn = "init";
            auto* incoming = new SelfDestroying();
            // From here on the entity is gone and its pointer must not be used. Anything the
            // entity still wrote after the component's Init would land in freed memory.
            const bool taken = swap ? entity->SwapComponents(first, incoming) : entity->AddComponent(incoming);
            SelfDestroying::s_destroyIn.clear();
            if (swap)
            {
                // The swap had already detached this component, so the dying entity did not delete
                // it. In the other round it was still attached and went with the entity.
                delete first; // handed back by the swap
            }
            // True although nothing is left: the entity did take the component and deleted it, so
            // the caller must not delete it again.
            EXPECT_TRUE(taken);
            EXPECT_EQ(ComponentLog(), std::vector<std::string>{ "init SelfDestroying" });
        }
        descriptor->ReleaseDescriptor();
    }

    //! Destroys the entity it is put on from inside the hook that tells it so.
    class DestroyingWhenSet : public RecordingComponent
    {
    public:
        // This hook runs while the component is being attached, before the addition is complete.
        // That is why, unlike SelfDestroying, the component survives its entity.
        VQ_COMPONENT(DestroyingWhenSet, "{70000000-0000-4000-8000-000000000003}", RecordingComponent)
        void OnAfterEntitySet() override
        {
            if (s_destroy)
            {
                delete GetEntity();
            }
        }
        // Switched on only around the one AddComponent under test, so the component cannot act at
        // any other moment.
        static inline bool s_destroy = false;
    };

    // The hook that tells a component of its entity runs outside code, which may destroy the entity: the addition
    // ends there, touching nothing of it, and hands the component back detached, as any refused addition does.
    TEST_F(EntityTest, AComponentWhoseEntitySetHookDestroysTheEntityEndsTheAddition)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const bool initialised : { false, true })
        {
            SCOPED_TRACE(initialised ? "initialised" : "constructed");
            auto* entity = new VQ::Entity("destroyed when a component is set on it");
            // Gives the entity something to start and delete, so a continued addition would have
            // something to touch.
            entity->AddComponent(new PlainFirst());
            if (initialised)
            {
                entity->Init();
            }
            ComponentLog().clear();
            DestroyingWhenSet::s_destroy = true;
            auto* component = new DestroyingWhenSet();
            // False means ownership never passed to the entity, so the component has to be intact
            // here and is deleted below.
            EXPECT_FALSE(entity->AddComponent(component));
            DestroyingWhenSet::s_destroy = false;
            EXPECT_EQ(ComponentLog(), std::vector<std::string>{}) << "nothing of the gone entity was started";
            EXPECT_EQ(component->GetEntity(), nullptr);
            delete component; // handed back: the caller's
        }
    }

    // Created by type on an initialised entity, a component whose Init destroys the entity is gone with it: the
    // creation hands back nothing, not the pointer of the component it deleted.
    TEST_F(EntityTest, ACreatedComponentWhoseInitDestroysItsEntityIsNotHandedOut)
    {
        VQ::ComponentDescriptor* descriptor = SelfDestroying::CreateDescriptor();
        auto* entity = new VQ::Entity("destroyed by the component it creates");
        entity->Init();
        SelfDestroying::s_destroyIn = "init";
        // The type id is all the entity gets, so the descriptor created above has to be registered
        // at this point. The returned pointer is only compared with null and never followed.
        const VQ::Component* created = entity->CreateComponent(SelfDestroying::RTTI_Type());
        SelfDestroying::s_destroyIn.clear();
        EXPECT_EQ(created, nullptr) << "the deleted component was handed out";
        descriptor->ReleaseDescriptor();
    }

    // An entity destroyed by one of its components partway through a transition stops the
    // components that are still running, the latest started first, before it deletes them.
    TEST_F(EntityTest, AnEntityDestroyedPartwayThroughATransitionStopsItsRunningComponentsFirst)
    {
        VQ::ComponentDescriptor* descriptor = SelfDestroying::CreateDescriptor();
        struct Case
        {
            const char* m_destroyIn;
            std::vector<std::string> m_log;
        };
        // The component that destroys the entity from its Activate has not finished starting, so
        // it gets no "deactivate" line, while the two before it do. Destroyed from Deactivate, it
        // is already being stopped and must not be stopped twice; the destructor stops the other
        // two in the usual reverse order.
        const Case cases[] = {
            { "activate",
                { "activate PlainFirst", "activate PlainSecond", "activate SelfDestroying", "deactivate PlainSecond",
                    "deactivate PlainFirst" } },
            { "deactivate",
                { "activate PlainFirst", "activate PlainSecond", "activate SelfDestroying", "deactivate SelfDestroying",
                    "deactivate PlainSecond", "deactivate PlainFirst" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_destroyIn);
            auto* entity = new VQ::Entity("self-destroying");
            entity->AddComponent(new PlainFirst());
            entity->AddComponent(new PlainSecond());
            entity->AddComponent(new SelfDestroying());
            entity->Init();
            // Removes the init lines, so the expected logs begin with the first activation.
            ComponentLog().clear();
            SelfDestroying::s_destroyIn = c.m_destroyIn;
            entity->Activate();
            // Only this row still has an entity after Activate; in the other one the pointer
            // already dangles.
            if (c.m_destroyIn == std::string("deactivate"))
            {
                entity->Deactivate();
            }
            SelfDestroying::s_destroyIn.clear();
            EXPECT_EQ(ComponentLog(), c.m_log);
        }
        descriptor->ReleaseDescriptor();
    }
} // namespace

namespace
{
    TEST_F(EntityTest, ListenersOfItsDestructionCanNeitherStartNorExtendADyingEntity)
    {
        struct Case
        {
            bool m_onDestroyed; // else on the destruction news that come first
            bool m_activate; // else add a component
        };
        // Covers both moments and both actions: the destruction news come while the entity is
        // being taken down, the destroyed news at the very end.
        const Case cases[] = { { false, true }, { true, true }, { false, false }, { true, false } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_onDestroyed ? "destroyed, " : "destruction, ") + (c.m_activate ? "activate" : "add"));
            ComponentLog().clear();
            // Calls back into the entity from within its destructor, through the pointer it was
            // given. That is allowed only because both events are sent while the object still
            // exists.
            struct Listener : VQ::EntitySystemBus::Handler
            {
                Listener() { BusConnect(); }
                ~Listener() override { BusDisconnect(); }
                void OnEntityDestruction(const VQ::EntityId&) override { if (!m_onDestroyed) Act(); }
                void OnEntityDestroyed(const VQ::EntityId&) override { if (m_onDestroyed) Act(); }
                void Act()
                {
                    if (m_activate)
                    {
                        m_entity->Activate();
                        return;
                    }
                    auto* late = new PlainFirst();
                    // A refused component stays with the listener, which has to delete it. If the
                    // dying entity took it, nobody would be left to free it.
                    m_added = m_entity->AddComponent(late);
                    if (!m_added)
                    {
                        delete late;
                    }
                }
                VQ::Entity* m_entity = nullptr;
                bool m_onDestroyed = false;
                bool m_activate = false;
                bool m_added = false;
            } listener;
            auto* entity = new VQ::Entity("dying");
            entity->AddComponent(new ProvidesA());
            entity->Init();
            // Set only once the entity is initialised. The listener has been on the bus all along,
            // but no destruction news are sent before the delete below.
            listener.m_entity = entity;
            listener.m_onDestroyed = c.m_onDestroyed;
            listener.m_activate = c.m_activate;
            // Sends both events from inside the destructor, and the listener acts on the one its
            // row selects.
            delete entity;
            // A component started now would be deleted running; one added now would outlive its entity.
            EXPECT_EQ(ComponentLog(), (std::vector<std::string>{ "init ProvidesA" }));
            // Holds for the activating rows as well, since they never change the flag.
            EXPECT_FALSE(listener.m_added);
        }
    }
} // namespace

namespace
{
    // Used for failure messages: "activated" and "deactivated" become "activated, deactivated",
    // and an empty list gives an empty text.
    std::string Joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
        {
            text += (text.empty() ? "" : ", ") + line;
        }
        return text;
    }

    //! Runs what the test gives it from inside its own Activate or Deactivate.
    class ActingComponent : public RecordingComponent
    {
    public:
        VQ_COMPONENT(ActingComponent, "{70000000-0000-4000-8000-000000000002}", RecordingComponent)
        void Activate() override
        {
            RecordingComponent::Activate();
            if (s_onActivate)
            {
                // The action is taken out before it runs, so it happens once. An action that
                // starts the entity again would otherwise come back here and call itself without
                // end. The taken function lives until the call is over.
                std::exchange(s_onActivate, nullptr)(*GetEntity());
            }
        }
        void Deactivate() override
        {
            RecordingComponent::Deactivate();
            if (s_onDeactivate)
            {
                std::exchange(s_onDeactivate, nullptr)(*GetEntity());
            }
        }
        // Static so that a test can set them without knowing the instance. Whatever was not used
        // up stays for the next component of this class, which is why each round resets both.
        static inline std::function<void(VQ::Entity&)> s_onActivate;
        static inline std::function<void(VQ::Entity&)> s_onDeactivate;
    };

    // Whoever hears of an entity's activation may stop or restart it from inside that news. Every listener's
    // last word is then the entity's state, none hears the same news twice in a row, and every component is
    // started and stopped in turn.
    TEST_F(EntityTest, WhatAListenerOfItsActivationNewsDoesLeavesEveryListenerToldTheTruth)
    {
        VQ::ComponentDescriptor* descriptor = ActingComponent::CreateDescriptor();
        struct EntityNews : VQ::EntityBus::Handler
        {
            std::function<void(const char*)> m_heard;
            void OnEntityActivated(const VQ::EntityId&) override { m_heard("activated"); }
            void OnEntityDeactivated(const VQ::EntityId&) override { m_heard("deactivated"); }
        };
        struct SystemNews : VQ::EntitySystemBus::Handler
        {
            std::function<void(const char*)> m_heard;
            void OnEntityActivated(const VQ::EntityId&) override { m_heard("activated"); }
            void OnEntityDeactivated(const VQ::EntityId&) override { m_heard("deactivated"); }
        };
        enum class Where
        {
            EntityBus,
            SystemBus,
            // The handler of state changes hears directly from the entity, without a bus.
            StateChange,
            ComponentActivate,
            ComponentDeactivate,
        };
        const auto deactivate = [](VQ::Entity& entity) { entity.Deactivate(); };
        const auto activate = [](VQ::Entity& entity) { entity.Activate(); };
        // Both calls are made from inside the news, so the entity goes through a full stop and
        // start before the listeners after this one have been told of the first activation.
        const auto restart = [](VQ::Entity& entity)
        {
            entity.Deactivate();
            entity.Activate();
        };
        // In the rows that use it the entity is running or in transition and refuses; the
        // component is then deleted here, not leaked.
        const auto add = [](VQ::Entity& entity)
        {
            auto* late = new PlainFirst();
            if (!entity.AddComponent(late))
            {
                delete late;
            }
        };
        // The result is not used and nothing is deleted, because the entity is expected to refuse
        // and to stay the owner.
        const auto remove = [](VQ::Entity& entity) { entity.RemoveComponent(entity.GetComponents().front()); };
        struct Case
        {
            const char* m_row;
            Where m_where;
            // Left empty in the rows where a component acts, since those do not wait for news.
            const char* m_news; // the news the acting listener acts on
            std::function<void(VQ::Entity&)> m_act;
            State m_final;
            // How many calls the entity must refuse with an assert. Stopping or restarting from
            // the activation news is allowed and counts 0; changing the list of components of a
            // running entity counts 1.
            std::size_t m_asserts;
        };
        // The same call can be right or wrong depending on when it comes. Deactivate from the news
        // of an activation is obeyed and ends in Init, while from inside a component's Activate,
        // before the entity is Active, it is refused with one assert and the entity ends Active.
        const Case cases[] = {
            { "deactivated by a listener of its activation at its id", Where::EntityBus, "activated", deactivate, State::Init, 0 },
            { "deactivated by a listener of its activation on the system bus", Where::SystemBus, "activated", deactivate, State::Init, 0 },
            { "restarted by a listener of its activation at its id", Where::EntityBus, "activated", restart, State::Active, 0 },
            { "restarted by a listener of its activation on the system bus", Where::SystemBus, "activated", restart, State::Active, 0 },
            { "deactivated again by a listener of its deactivation at its id", Where::EntityBus, "deactivated", deactivate, State::Init, 0 },
            { "deactivated again by a listener of its deactivation on the system bus", Where::SystemBus, "deactivated", deactivate,
                State::Init, 0 },
            { "activated by a listener of its deactivation", Where::EntityBus, "deactivated", activate, State::Init, 1 },
            { "deactivated by a listener of its change to active", Where::StateChange, "activated", deactivate, State::Init, 0 },
            { "restarted by a listener of its change to active", Where::StateChange, "activated", restart, State::Active, 0 },
            { "given a component by a listener of its activation", Where::EntityBus, "activated", add, State::Active, 1 },
            { "losing a component to a listener of its activation", Where::SystemBus, "activated", remove, State::Active, 1 },
            { "given a component by its own component while it activates", Where::ComponentActivate, "", add, State::Active, 1 },
            { "losing a component to its own component while it deactivates", Where::ComponentDeactivate, "", remove, State::Init, 1 },
            { "deactivated by its own component while it activates", Where::ComponentActivate, "", deactivate, State::Active, 1 },
            { "activated again by its own component while it activates", Where::ComponentActivate, "", activate, State::Active, 1 },
            { "activated by its own component while it deactivates", Where::ComponentDeactivate, "", activate, State::Init, 1 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_row);
            ComponentLog().clear();
            VQ::Entity entity("told");
            entity.AddComponent(new ProvidesA());
            entity.AddComponent(new ActingComponent());
            entity.Init();
            // A copy, because it is used up when it runs and the table is const.
            std::function<void(VQ::Entity&)> act = c.m_act;
            const auto actOn = [&](const char* news)
            {
                if (act && std::string(news) == c.m_news)
                {
                    // Emptied before the call for the same reason as in ActingComponent:
                    // restarting sends "activated" again, which would otherwise trigger another
                    // restart from within the first.
                    std::exchange(act, nullptr)(entity);
                }
            };
            // The acting listener comes first on its bus, so that a listener after it hears what follows its act.
            std::vector<std::string> atId;
            std::vector<std::string> onSystem;
            EntityNews actingAtId;
            SystemNews actingOnSystem;
            EntityNews listenerAtId;
            SystemNews listenerOnSystem;
            actingAtId.m_heard = [&](const char* news)
            {
                if (c.m_where == Where::EntityBus)
                {
                    actOn(news);
                }
            };
            actingOnSystem.m_heard = [&](const char* news)
            {
                if (c.m_where == Where::SystemBus)
                {
                    actOn(news);
                }
            };
            VQ::Entity::EntityStateEvent::Handler stateChange(
                [&](State, State to)
                {
                    // Reaching Active is translated into the word "activated", so the rows for
                    // state changes can use the same filter as the buses.
                    if (c.m_where == Where::StateChange && to == State::Active)
                    {
                        actOn("activated");
                    }
                });
            entity.AddStateEventHandler(stateChange);
            listenerAtId.m_heard = [&](const char* news) { atId.push_back(news); };
            listenerOnSystem.m_heard = [&](const char* news) { onSystem.push_back(news); };
            // Both acting listeners have to connect before the recording one on their bus.
            actingAtId.BusConnect(entity.GetId());
            listenerAtId.BusConnect(entity.GetId());
            actingOnSystem.BusConnect();
            listenerOnSystem.BusConnect();
            if (c.m_where == Where::ComponentActivate)
            {
                // Set before Activate, as this is the only start in the round that can trigger it.
                ActingComponent::s_onActivate = c.m_act;
            }
            const std::size_t asserts = m_trace.Asserts().size();
            entity.Activate();
            // A deactivation is needed only by the rows that act on it. In the others the entity
            // stays as the action left it, so m_final also tells whether a restart succeeded.
            if (c.m_news == std::string("deactivated") || c.m_where == Where::ComponentDeactivate)
            {
                // The hook is set after the activation and only in the rows in which the component
                // itself acts; in the rest the listeners do.
                ActingComponent::s_onDeactivate = c.m_where == Where::ComponentDeactivate ? c.m_act : nullptr;
                entity.Deactivate();
            }
            EXPECT_EQ(entity.GetState(), c.m_final);
            EXPECT_EQ(m_trace.Asserts().size(), asserts + c.m_asserts) << "only a call in the wrong state is refused";

            const std::string last = c.m_final == State::Active ? "activated" : "deactivated";
            for (const auto& [who, log] : { std::pair{ "a listener at its id", &atId }, std::pair{ "a listener on the system bus", &onSystem } })
            {
                ASSERT_FALSE(log->empty()) << who;
                const std::string heard = Joined(*log);
                EXPECT_EQ(log->back(), last) << who << " was last told what is not so: " << heard;
                // Looks for two equal neighbours. The log "activated, deactivated, activated"
                // passes, while "activated, activated" fails, as it would tell of a start without
                // the stop in between.
                EXPECT_TRUE(std::adjacent_find(log->begin(), log->end()) == log->end()) << who << " heard the same news twice in a row: " << heard;
            }
            for (const char* name : { "ProvidesA", "ActingComponent" })
            {
                std::vector<std::string> calls;
                for (const std::string& line : ComponentLog())
                {
                    // Picks the lines that end in this component's name. For "activate ProvidesA",
                    // 18 characters long, the comparison starts at 18 - 9 = 9. The length check
                    // comes first because the unsigned subtraction would wrap on a shorter line.
                    // Init lines are left out, as they are neither a start nor a stop.
                    if (line.size() > std::strlen(name) && line.compare(line.size() - std::strlen(name), std::string::npos, name) == 0 &&
                        line.rfind("init ", 0) != 0)
                    {
                        calls.push_back(line);
                    }
                }
                EXPECT_TRUE(std::adjacent_find(calls.begin(), calls.end()) == calls.end())
                    << name << " was started or stopped twice in a row: " << Joined(calls);
                ASSERT_FALSE(calls.empty()) << name;
                // The last call has to match the state: a start if the entity ended Active,
                // otherwise a stop. The check at position 0 matters because "deactivate " contains
                // "activate " too.
                EXPECT_EQ(calls.back().rfind("activate ", 0) == 0, c.m_final == State::Active) << name << " ended " << calls.back();
            }
            // An action that never ran would otherwise fire in the next row.
            ActingComponent::s_onActivate = nullptr;
            ActingComponent::s_onDeactivate = nullptr;
            // The entity was declared before the listeners and is therefore destroyed after them.
            // They leave the bus first, so an entity that is still active has no one here to tell
            // when its destructor stops it.
            actingAtId.BusDisconnect();
            listenerAtId.BusDisconnect();
            actingOnSystem.BusDisconnect();
            listenerOnSystem.BusDisconnect();
        }
        descriptor->ReleaseDescriptor();
    }

    // A listener of a rename may rename the entity again from inside: every listener, at its id and on the
    // system bus, ends told the name the entity has, never the older one that was still being told.
    TEST_F(EntityTest, ANameSetByAListenerOfARenameIsTheLastEveryListenerHears)
    {
        // At the entity's id the event carries the name alone, while the system bus adds the id.
        // Two handler types are needed, and both pass on only the name.
        struct NameAtId : VQ::EntityBus::Handler
        {
            std::function<void(const VQStd::string&)> m_heard;
            void OnEntityNameChanged(const VQStd::string& name) override { m_heard(name); }
        };
        struct NameOnSystem : VQ::EntitySystemBus::Handler
        {
            std::function<void(const VQStd::string&)> m_heard;
            void OnEntityNameChanged(const VQ::EntityId&, const VQStd::string& name) override { m_heard(name); }
        };
        struct Case
        {
            const char* m_row;
            bool m_actOnSystem; // else at the entity's id
        };
        const Case cases[] = {
            { "renamed by a listener at its id", false },
            { "renamed by a listener on the system bus", true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_row);
            VQ::Entity entity("first");
            entity.Init();
            entity.Activate();
            bool acted = false;
            const auto act = [&](bool onSystem)
            {
                // The bus is compared first, so a call from the other bus does not use up the one
                // rename. The flag is set before SetName runs, because that call brings the news
                // back here and would rename again and again.
                if (onSystem == c.m_actOnSystem && !std::exchange(acted, true))
                {
                    entity.SetName("third");
                }
            };
            // Listeners on both sides of the acting one, whichever order each bus tells them in.
            std::vector<std::string> heard[4];
            NameAtId atIdBefore;
            NameOnSystem onSystemBefore;
            NameAtId actingAtId;
            NameOnSystem actingOnSystem;
            NameAtId atIdAfter;
            NameOnSystem onSystemAfter;
            // Entries 0 and 1 belong to the listeners connected before the acting ones, 2 and 3 to
            // those connected after them. The acting ones record nothing.
            atIdBefore.m_heard = [&](const VQStd::string& name) { heard[0].emplace_back(name); };
            onSystemBefore.m_heard = [&](const VQStd::string& name) { heard[1].emplace_back(name); };
            actingAtId.m_heard = [&](const VQStd::string&) { act(false); };
            actingOnSystem.m_heard = [&](const VQStd::string&) { act(true); };
            atIdAfter.m_heard = [&](const VQStd::string& name) { heard[2].emplace_back(name); };
            onSystemAfter.m_heard = [&](const VQStd::string& name) { heard[3].emplace_back(name); };
            atIdBefore.BusConnect(entity.GetId());
            onSystemBefore.BusConnect();
            actingAtId.BusConnect(entity.GetId());
            actingOnSystem.BusConnect();
            atIdAfter.BusConnect(entity.GetId());
            onSystemAfter.BusConnect();

            // Starts the outer rename. While "second" is being told, the acting listener sets
            // "third", so the inner round finishes before the outer one gets control back. A
            // listener may hear "second, third" or just "third"; "third, second" would leave it
            // with a name the entity no longer has.
            entity.SetName("second");
            // Without the inner rename the checks below would not test anything, so the test stops
            // here.
            ASSERT_TRUE(acted);
            EXPECT_EQ(entity.GetName(), "third");
            for (const std::vector<std::string>& names : heard)
            {
                ASSERT_FALSE(names.empty());
                EXPECT_EQ(names.back(), "third");
                // The newer name is told once, and the older one never after it.
                EXPECT_EQ(std::count(names.begin(), names.end(), "third"), 1);
            }
            // All six leave the bus while the entity and the vectors they write to still exist.
            atIdBefore.BusDisconnect();
            onSystemBefore.BusDisconnect();
            actingAtId.BusDisconnect();
            actingOnSystem.BusDisconnect();
            atIdAfter.BusDisconnect();
            onSystemAfter.BusDisconnect();
        }
    }
} // namespace

namespace
{
    using namespace VqTest;

    //! Deletes a sibling from inside its Init, Activate or Deactivate, as it is told.
    class SiblingDeleting : public RecordingComponent
    {
    public:
        VQ_COMPONENT(SiblingDeleting, "{70000000-0000-4000-8000-000000000002}", RecordingComponent)
        void Init() override { RecordingComponent::Init(); DeleteIn("init"); }
        // The base class logs first, so this component's own line is written even when the
        // deletion that follows changes the entity's list during the walk over it.
        void Activate() override { RecordingComponent::Activate(); DeleteIn("activate"); }
        void Deactivate() override { RecordingComponent::Deactivate(); DeleteIn("deactivate"); }
        static inline std::string s_deleteIn;
        // Not owned while it waits here: until the deletion the entity owns the sibling. It is set
        // before the transition starts and goes back to null once the sibling has been deleted.
        static inline VQ::Component* s_victim = nullptr;

    private:
        void DeleteIn(const char* step)
        {
            if (s_deleteIn == step && s_victim)
            {
                // Cleared before the delete, so that the same step, which comes round again in the
                // second activation, cannot delete the sibling twice.
                delete std::exchange(s_victim, nullptr);
            }
        }
    };

    // A component that deletes a sibling, before or after it in the list, from inside a transition leaves an
    // entity that goes on through its states, starts and stops each remaining component once, and is destroyed.
    TEST_F(EntityTest, AComponentDeletingASiblingInsideATransitionLeavesTheOthersStartedAndStoppedOnce)
    {
        VQ::ComponentDescriptor* descriptor = SiblingDeleting::CreateDescriptor();
        for (const char* step : { "init", "activate", "deactivate" })
        {
            for (const bool before : { true, false })
            {
                SCOPED_TRACE(std::string(step) + (before ? ", the sibling before it" : ", the sibling after it"));
                auto* entity = new VQ::Entity("deleting a sibling");
                auto* first = new PlainFirst();
                auto* deleting = new SiblingDeleting();
                auto* second = new PlainSecond();
                // The order of adding matters: the deleting component has to be in the middle,
                // with one sibling ahead of it in the list and one behind.
                for (VQ::Component* component : std::initializer_list<VQ::Component*>{ first, deleting, second })
                {
                    entity->AddComponent(component);
                }
                // Set before Init, since that is the first of the steps tested.
                SiblingDeleting::s_deleteIn = step;
                // The cast gives both branches one type; pointers to the two sibling classes have
                // no common type of their own.
                SiblingDeleting::s_victim = before ? static_cast<VQ::Component*>(first) : second;
                const std::string survivor = before ? "PlainSecond" : "PlainFirst";
                ComponentLog().clear();
                // Two starts with one stop between them. The deletion happens the first time the
                // chosen step is reached, so the calls after it show whether the entity can go on
                // with the shorter list.
                entity->Init();
                entity->Activate();
                entity->Deactivate();
                entity->Activate();
                EXPECT_EQ(SiblingDeleting::s_victim, nullptr);
                // The place of the deleted sibling may have been closed up or left as null. Three
                // entries with one null and two entries without both give 2.
                EXPECT_EQ(entity->GetComponents().size() - std::count(entity->GetComponents().begin(), entity->GetComponents().end(), nullptr), 2u);
                // The entity is active at this point, so the delete adds the second stop of each
                // remaining component. The log can still be read afterwards, as it does not belong
                // to the entity.
                delete entity;
                // The sibling deleted while it ran is its deleter's business; the entity starts and stops the rest.
                const auto count = [](const std::string& line)
                { return std::count(ComponentLog().begin(), ComponentLog().end(), line); };
                // Two activations, one explicit deactivation and the one by the destructor make
                // two of each. The deleted sibling is left out, since how many calls it got
                // depends on the step in which it died.
                for (const std::string& name : { survivor, std::string("SiblingDeleting") })
                {
                    EXPECT_EQ(count("activate " + name), 2) << name << ::testing::PrintToString(ComponentLog());
                    EXPECT_EQ(count("deactivate " + name), 2) << name << ::testing::PrintToString(ComponentLog());
                }
                SiblingDeleting::s_deleteIn.clear();
            }
        }
        descriptor->ReleaseDescriptor();
    }
} // namespace
