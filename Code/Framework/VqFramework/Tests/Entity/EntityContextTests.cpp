/*
 * Drives an entity context and its slice-based ownership service through creation, activation,
 * destruction, reset and scene lookup, checking ownership, announced events and entity state. The
 * fixture prepares reflection, the asset manager, the slice handler and then the context, and
 * tears them down in reverse. One event handler records announcements as text lines, so their
 * order can be compared; others act from inside a callback, destroying entities, resetting the
 * context or ending it while it is still announcing. The entity table holds raw pointers that
 * destruction does not clear, so tests erase an entry before anything can look it up again.
 */
#include <VqFramework/Entity/EntityContext.h>
#include <VqFramework/Entity/SliceEntityOwnershipService.h>
#include <VqFramework/Scene/SceneSystemComponent.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/Component.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Serialization/DataPatch.h>
#include <VqCore/Slice/SliceAssetHandler.h>
#include <VqCore/Slice/SliceMetadataInfoComponent.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using VQ::EntityId;
    using VqFramework::EntityContext;

    //! The application's entity table, as far as the contexts look entities up.
    struct Application : VqTest::ReflectionApplicationStub
    {
        VQ::Entity* FindEntity(const EntityId& id) override
        {
            // An id that was never entered gives null. An entry outlives its entity, so a lookup
            // after a destruction returns a dangling pointer unless the test has erased the id
            // first.
            const auto found = m_entities.find(id);
            return found != m_entities.end() ? found->second : nullptr;
        }
        std::map<EntityId, VQ::Entity*> m_entities;
    };

    struct ContextEvents : VqFramework::EntityContextEventBus::Handler
    {
        // Connecting on one context's id keeps the events of other contexts out of the record.
        explicit ContextEvents(const VqFramework::EntityContextId& id) { BusConnect(id); }
        ~ContextEvents() override { BusDisconnect(); }
        void OnEntityContextReset() override { m_lines.push_back("reset"); }
        // The name is copied into the line, so the record stays readable after the entity has been
        // deleted.
        void OnEntityContextEntityAdded(VQ::Entity* entity) override { m_lines.push_back("added " + std::string(entity->GetName().c_str())); }
        // The removal callback brings only an id, so these lines carry no name; tests tell
        // removals apart by their number and position.
        void OnEntityContextEntityRemoved(const EntityId&) override { m_lines.push_back("removed"); }
        std::vector<std::string> m_lines;
    };

    //! Asks its own context, while its entity is activating, to deactivate that entity.
    class SelfDeactivatingComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(SelfDeactivatingComponent, "{6E0B2C47-91D3-4F5A-A8E1-3C7D54B9F206}", VQ::Component)
        static void Reflect(VQ::ReflectContext*) {}
        // The default null allows construction without arguments, but Activate uses the context
        // unchecked, so only an instance that was given one may be activated.
        explicit SelfDeactivatingComponent(EntityContext* context = nullptr)
            : m_context(context)
        {
        }
        void Activate() override
        {
            ++m_activations;
            // The entity is still in the middle of its activation here, so the context cannot
            // deactivate it on the spot and has to put the request off.
            m_context->DeactivateEntity(GetEntityId());
        }
        // The count separates one deactivation from two, which the entity's state cannot show: it
        // reads Init after either.
        void Deactivate() override { ++m_deactivations; }
        EntityContext* m_context;
        int m_activations = 0;
        int m_deactivations = 0;
    };

    class EntityContextTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            VQ::SerializeContext* context = &m_application.Serialize();
            VQ::Entity::Reflect(context);
            VQ::DataPatch::Reflect(context);
            VQ::SliceComponent::Reflect(context);
            VQ::SliceMetadataInfoComponent::Reflect(context);
            // The manager has to exist before the handler can be registered through Instance().
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            m_handler = std::make_unique<VQ::SliceAssetHandler>(context);
            // The manager is given a raw pointer while the fixture keeps ownership, so TearDown
            // must unregister the handler before m_handler is released.
            VQ::Data::AssetManager::Instance().RegisterHandler(m_handler.get(), VQ::SliceAsset::RTTI_Type());
            m_context = std::make_unique<EntityContext>();
            m_context->InitContext();
            // The slice-based service holds entities in its root slice once that is instantiated.
            m_context->GetEntityOwnershipService()->InstantiateAllPrefabs();
            // Connected last, so nothing announced during the setup is recorded and a test starts
            // with an empty m_lines.
            m_events = std::make_unique<ContextEvents>(m_context->GetContextId());
        }

        // The recorder goes first and hears nothing of the context's end; the context then goes
        // while the handler and the asset manager still exist. Resetting an empty pointer does
        // nothing, which matters after the test that ends m_context itself.
        void TearDown() override
        {
            m_events.reset();
            m_context.reset();
            VQ::Data::AssetManager::Instance().UnregisterHandler(m_handler.get());
            VQ::Data::AssetManager::Destroy();
        }

        // Enters the new entity in the table only after CreateEntity has returned, so a listener
        // called during the creation cannot find it by id there. The result is dereferenced, so
        // use this only where the creation is expected to succeed.
        VQ::Entity* Create(const char* name)
        {
            VQ::Entity* entity = m_context->CreateEntity(name);
            m_application.m_entities[entity->GetId()] = entity;
            return entity;
        }

        // Declared first, so it is constructed before the other members and destroyed after them;
        // the slice handler is built on its serialize context.
        Application m_application;
        std::unique_ptr<VQ::SliceAssetHandler> m_handler;
        std::unique_ptr<EntityContext> m_context;
        std::unique_ptr<ContextEvents> m_events;
    };

    TEST_F(EntityContextTest, CreatedEntitiesAreOwnedAnnouncedAndLeftInactive)
    {
        EXPECT_FALSE(m_context->GetContextId().IsNull()) << "a null id is replaced";
        VQ::Entity* entity = Create("first");
        EXPECT_TRUE(m_context->IsOwnedByThisContext(entity->GetId()));
        VqFramework::EntityContextId owner;
        // Asks over the bus by entity id instead of calling m_context, which checks that the owner
        // can be found by code that knows nothing but the entity.
        VqFramework::EntityIdContextQueryBus::EventResult(owner, entity->GetId(), &VqFramework::EntityIdContextQueries::GetOwningContextId);
        EXPECT_EQ(owner, m_context->GetContextId());
        EXPECT_EQ(m_events->m_lines, std::vector<std::string>{ "added first" });
        EXPECT_EQ(entity->GetState(), VQ::Entity::State::Constructed) << "a plain context neither initializes nor activates";
        EXPECT_FALSE(m_context->IsOwnedByThisContext(EntityId(12345)));
    }

    TEST_F(EntityContextTest, AnEntityNoServiceTakesIsNotHandedOut)
    {
        // A context that was never initialised has no root slice, so its service takes nothing.
        EntityContext uninitialised;
        // Connecting works without InitContext because the context already has its id from
        // construction. Declared after the context, this handler also disconnects before the
        // context ends.
        ContextEvents events(uninitialised.GetContextId());
        VqTest::RecordingTrace trace;
        EXPECT_EQ(uninitialised.CreateEntity("lost"), nullptr);
        EXPECT_TRUE(trace.HasAssert("SliceEntityOwnershipService - Attempt to use the root asset component, but slice has not yet been created."));
        // A refused entity must not be announced, or listeners would be given one that nobody
        // holds.
        EXPECT_TRUE(events.m_lines.empty());
    }

    // Two owners of one entity would both delete it when they reset, and the ownership question would answer for
    // only one of them: an entity that already belongs to a context is reported and stays where it is.
    TEST_F(EntityContextTest, AnEntityThatAlreadyBelongsToAContextIsReportedAndNotTakenAgain)
    {
        EntityContext other;
        other.InitContext();
        other.GetEntityOwnershipService()->InstantiateAllPrefabs();
        const struct
        {
            const char* name;
            EntityContext* adding;
        } cases[] = {
            { "another context", &other },
            { "its own context again", m_context.get() },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            VQ::Entity* entity = Create(c.name);
            // Taken after Create, so it shows what the adding context holds just before the second
            // attempt. For the other context that is nothing, before and after. For its own
            // context it is two entities, as the one from the first case is still there, and a
            // double hold would make it three.
            VqFramework::EntityList before;
            c.adding->GetEntityOwnershipService()->GetNonPrefabEntities(before);
            VqTest::RecordingTrace trace;
            c.adding->AddEntity(entity);
            EXPECT_TRUE(trace.HasAssert("Entity already belongs to a context."));
            VqFramework::EntityList after;
            c.adding->GetEntityOwnershipService()->GetNonPrefabEntities(after);
            EXPECT_EQ(after, before) << "the entity is held once, by the context it belonged to";
            EXPECT_TRUE(m_context->IsOwnedByThisContext(entity->GetId()));
            if (after.size() > before.size())
            {
                // Let go of the second hold without deleting, so that the entity is destroyed once.
                c.adding->GetEntityOwnershipService()->DestroyEntityById(entity->GetId());
            }
        }
    }

    //! Runs its action on every entity the context announces.
    struct AddedListener : VqFramework::EntityContextEventBus::Handler
    {
        // The action is stored before the connection is made, so the first event already finds
        // something to call.
        AddedListener(const VqFramework::EntityContextId& id, std::function<void(VQ::Entity*)> onAdded)
            : m_onAdded(std::move(onAdded))
        {
            BusConnect(id);
        }
        // Disconnects before m_onAdded is destroyed, so no event can reach an action that is gone.
        ~AddedListener() override { BusDisconnect(); }
        void OnEntityContextEntityAdded(VQ::Entity* entity) override { m_onAdded(entity); }
        std::function<void(VQ::Entity*)> m_onAdded;
    };

    // A listener may destroy what was just added, created or cloned; the entity is gone when the context looks at
    // it again.
    TEST_F(EntityContextTest, AnEntityDestroyedByItsAddedListenerIsNotHandedOut)
    {
        // Both ways of making an entity are run against both ways of losing it, four combinations
        // in all. Creation and cloning each return a pointer after announcing, so each has to
        // notice the loss.
        const struct
        {
            const char* name;
            std::function<VQ::Entity*(EntityContext&, const VQ::Entity&)> make;
        } makers[] = {
            { "created", [](EntityContext& context, const VQ::Entity&) { return context.CreateEntity("doomed"); } },
            { "cloned", [](EntityContext& context, const VQ::Entity& source) { return context.CloneEntity(source); } },
        };
        const struct
        {
            const char* name;
            std::function<void(EntityContext&, VQ::Entity*)> onAdded;
        } cases[] = {
            { "destroy it", [](EntityContext& context, VQ::Entity* entity) { context.DestroyEntity(entity); } },
            { "reset the context", [](EntityContext& context, VQ::Entity*) { context.ResetContext(); } },
        };
        // Never added to a context, so neither a destruction nor a reset touches it and the same
        // source serves each clone.
        const VQ::Entity source("doomed");
        for (const auto& maker : makers)
        {
            for (const auto& c : cases)
            {
                SCOPED_TRACE(std::string(maker.name) + ", " + c.name);
                AddedListener listener(m_context->GetContextId(), [&](VQ::Entity* entity) { c.onAdded(*m_context, entity); });
                // The pointer made before the announcement dangles by the time the call returns,
                // so null is the only answer a caller can use.
                EXPECT_EQ(maker.make(*m_context, source), nullptr);
                VqFramework::EntityList held;
                m_context->GetEntityOwnershipService()->GetNonPrefabEntities(held);
                EXPECT_TRUE(held.empty());
            }
        }
        // Without the listener a created entity is handed out as before.
        EXPECT_NE(Create("kept"), nullptr);
    }

    // The listener of the first entity of a batch destroys a later one, or every one by a reset: what is gone is
    // not announced, the rest are, and each is owned by the context while the batch is announced.
    TEST_F(EntityContextTest, AnEntityOfABatchDestroyedByAnEarlierAddedListenerIsNotAnnounced)
    {
        // The expected lines put "added first" ahead of the removals, so the recorder hears of the
        // first entity before the listener acts on it. Destroying the second leaves two additions
        // around one removal; the reset gives three removals, including the two entities not yet
        // announced, and then "reset".
        const struct
        {
            const char* name;
            std::function<void(EntityContext&, EntityId)> destroy;
            std::vector<std::string> lines;
        } cases[] = {
            { "destroy the second", [](EntityContext& context, EntityId second) { EXPECT_TRUE(context.DestroyEntityById(second)); },
                { "added first", "removed", "added third" } },
            { "reset the context", [](EntityContext& context, EntityId) { context.ResetContext(); },
                { "added first", "removed", "removed", "removed", "reset" } },
        };
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            // The recorder lives through both cases, and the closing reset of the first one adds
            // lines of its own, which would spoil the second comparison.
            m_events->m_lines.clear();
            VqFramework::EntityList batch{ new VQ::Entity("first"), new VQ::Entity("second"), new VQ::Entity("third") };
            // Copied now because batch[1] may dangle once the listener has run.
            const EntityId second = batch[1]->GetId();
            for (VQ::Entity* entity : batch)
            {
                // The batch does not pass through Create, so the table is filled here; otherwise
                // FindEntity would answer null when the listener asks for the second entity by id.
                m_application.m_entities[entity->GetId()] = entity;
            }
            AddedListener listener(m_context->GetContextId(),
                [&](VQ::Entity* entity)
                {
                    // Only the first announcement triggers the action. Repeating it on "third"
                    // would ask for an entity already destroyed, and the EXPECT_TRUE in the first
                    // case would fail.
                    if (entity->GetName() == "first")
                    {
                        c.destroy(*m_context, second);
                    }
                });
            VqTest::RecordingTrace trace;
            m_context->GetEntityOwnershipService()->AddEntities(batch);
            EXPECT_EQ(m_events->m_lines, c.lines);
            // The second entity is destroyed before its own turn in the walk. This assert would
            // show that it was not yet owned then, so ownership has to be set up for the whole
            // batch before the first announcement.
            EXPECT_FALSE(trace.HasAssert("Entity does not belong to this context, and therefore can not be safely destroyed by this context."));
            VqFramework::EntityList held;
            m_context->GetEntityOwnershipService()->GetNonPrefabEntities(held);
            // Holds the first and third entities in the first case and nothing after the reset in
            // the second. The pointers come from the service, as those in batch may be dangling.
            for (VQ::Entity* entity : held)
            {
                EXPECT_TRUE(m_context->IsOwnedByThisContext(entity->GetId()));
            }
            // Emptied ahead of the reset, which deletes the entities these entries point to.
            m_application.m_entities.clear();
            m_context->ResetContext();
        }
    }

    // The listener of the first entity ends the context itself: nothing more is announced, and neither the batch's
    // walk nor the creation that started it looks at the context again.
    TEST_F(EntityContextTest, AContextDestroyedByAnAddedListenerEndsTheAnnouncements)
    {
        const struct
        {
            const char* name;
            std::function<void(EntityContext&)> add;
        } cases[] = {
            { "a batch",
                [](EntityContext& context)
                {
                    context.GetEntityOwnershipService()->AddEntities(
                        { new VQ::Entity("first"), new VQ::Entity("second"), new VQ::Entity("third") });
                } },
            { "a created entity", [](EntityContext& context) { EXPECT_EQ(context.CreateEntity("first"), nullptr); } },
        };
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            // The first case uses the context from SetUp and ends it, so the second needs a new
            // one, prepared with the same two calls. The recorder in m_events is not reconnected,
            // which is why this test keeps its own list.
            if (!m_context)
            {
                m_context = std::make_unique<EntityContext>();
                m_context->InitContext();
                m_context->GetEntityOwnershipService()->InstantiateAllPrefabs();
            }
            std::vector<std::string> announced;
            AddedListener listener(m_context->GetContextId(),
                [&](VQ::Entity* entity)
                {
                    // The name must be copied before the reset below: ending the context deletes
                    // the entity, and the pointer dangles from then on.
                    announced.emplace_back(entity->GetName().c_str());
                    // Ends the context from within its own callback, so the functions that made
                    // the announcement return into an object that no longer exists and must not
                    // read its members.
                    m_context.reset();
                });
            c.add(*m_context);
            EXPECT_EQ(m_context, nullptr);
            // One name even for the batch of three: the second and third entities are deleted with
            // the context, unannounced.
            EXPECT_EQ(announced, (std::vector<std::string>{ "first" }));
        }
    }

    TEST_F(EntityContextTest, ActivationInitializesWhatIsOnlyConstructedAndLeavesActiveEntitiesAlone)
    {
        VQ::Entity* entity = Create("active");
        VqTest::RecordingTrace trace;
        m_context->ActivateEntity(entity->GetId());
        EXPECT_EQ(entity->GetState(), VQ::Entity::State::Active);
        const std::string id = std::to_string(static_cast<VQ::u64>(entity->GetId()));
        // The entity goes from Constructed through Init to Active in a single call, and the
        // skipped step is reported as a warning, not refused.
        EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ "GameEntityContext: Entity with id " + id + " was not initialized before activation requested." });
        // Without this the first warning would still be in the record and the check for silence
        // below would fail.
        trace.Clear();
        m_context->ActivateEntity(entity->GetId());
        EXPECT_TRUE(trace.Warnings().empty()) << "already active: nothing to do";
        EXPECT_EQ(entity->GetState(), VQ::Entity::State::Active);

        m_context->DeactivateEntity(entity->GetId());
        // Deactivation stops at Init and does not go back to Constructed.
        EXPECT_EQ(entity->GetState(), VQ::Entity::State::Init);

        m_context->ActivateEntity(EntityId(4242));
        // The list must match as a whole, so this also shows that the deactivation above gave no
        // warning.
        EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ "GameEntityContext: Entity with id 4242 does not belong to the game context." });
    }

    TEST_F(EntityContextTest, ADeactivationAskedWhileActivatingRunsNextTickOnlyOnAnEntityStillActive)
    {
        // A component application destroyed earlier in the process leaves queuing switched off.
        VQ::TickBus::AllowFunctionQueuing(true);
        // The deleter calls ReleaseDescriptor instead of deleting, and the pointer keeps the
        // descriptor in place for the whole test body.
        const std::unique_ptr<VQ::ComponentDescriptor, void (*)(VQ::ComponentDescriptor*)> descriptor(
            SelfDeactivatingComponent::CreateDescriptor(), [](VQ::ComponentDescriptor* d) { d->ReleaseDescriptor(); });
        // Leaves an active entity and one deactivation request waiting on the tick bus. The
        // component is added while the entity is still Constructed, and the explicit Init spares
        // it the warning about a missing initialization.
        const auto activateSelfDeactivating = [this](const char* name)
        {
            VQ::Entity* entity = Create(name);
            auto* component = new SelfDeactivatingComponent(m_context.get());
            entity->AddComponent(component);
            entity->Init();
            m_context->ActivateEntity(entity->GetId());
            return std::make_pair(entity, component);
        };
        VqTest::RecordingTrace trace;

        auto [deferred, deferredComponent] = activateSelfDeactivating("deferred");
        EXPECT_EQ(deferred->GetState(), VQ::Entity::State::Active) << "the activation under way finishes first";
        // Runs the queue by hand in place of a tick.
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(deferred->GetState(), VQ::Entity::State::Init);
        EXPECT_EQ(deferredComponent->m_deactivations, 1);

        auto [meanwhile, meanwhileComponent] = activateSelfDeactivating("deactivated meanwhile");
        // This direct call accounts for the one deactivation counted below. The waiting request
        // then finds the entity in Init and must leave it alone; otherwise the count would be 2.
        m_context->DeactivateEntity(meanwhile->GetId());
        ASSERT_EQ(meanwhile->GetState(), VQ::Entity::State::Init);
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(meanwhile->GetState(), VQ::Entity::State::Init);
        EXPECT_EQ(meanwhileComponent->m_deactivations, 1) << "an inactive entity is not deactivated again";

        VQ::Entity* destroyed = activateSelfDeactivating("destroyed meanwhile").first;
        // Read while the entity still exists, since DestroyEntity leaves the pointer dangling.
        const EntityId destroyedId = destroyed->GetId();
        EXPECT_TRUE(m_context->DestroyEntity(destroyed));
        // Erased before the queue runs, so the waiting request gets null for this id and not a
        // pointer to a deleted entity.
        m_application.m_entities.erase(destroyedId);
        VQ::TickBus::ExecuteQueuedEvents();

        // Covers the three scenarios together, including the request whose entity no longer
        // exists.
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }

    TEST_F(EntityContextTest, DestroyingGoesThroughTheServiceAndTheRemovedCallback)
    {
        VQ::Entity* entity = Create("doomed");
        const EntityId id = entity->GetId();
        VqTest::RecordingTrace trace;
        // An unknown id is an ordinary negative answer and stays silent, whereas a pointer to an
        // entity of another owner, or a null one, is asserted further down.
        EXPECT_FALSE(m_context->DestroyEntityById(EntityId(99999))) << "unknown: false";
        EXPECT_TRUE(trace.Reports().empty()) << "and no message";

        EXPECT_TRUE(m_context->DestroyEntityById(id));
        m_application.m_entities.erase(id);
        // Only the last line is compared, because the record still begins with "added doomed" from
        // the creation.
        EXPECT_EQ(m_events->m_lines.back(), "removed");
        EXPECT_FALSE(m_context->IsOwnedByThisContext(id)) << "the query connection is gone";

        // Lives on the stack and belongs to no context, so the refusal has to come before anything
        // tries to delete it.
        VQ::Entity stranger(EntityId(777));
        EXPECT_FALSE(m_context->DestroyEntity(&stranger));
        EXPECT_TRUE(trace.HasAssert("Entity does not belong to this context, and therefore can not be safely destroyed by this context."));
        EXPECT_FALSE(m_context->DestroyEntity(nullptr));
        EXPECT_TRUE(trace.HasAssert("Invalid entity passed to DestroyEntity"));
    }

    // A listener told of the removal may ask for the same destruction again: the entity goes once, and both
    // calls answer that it was the context's.
    TEST_F(EntityContextTest, AnEntityDestroyedAgainByItsRemovedListenerIsDestroyedOnce)
    {
        // Each way serves as both the outer and the repeated call, giving four pairings, since the
        // two entry points have to agree on an entity whose removal is under way.
        const struct
        {
            const char* name;
            std::function<bool(EntityContext&, VQ::Entity*)> destroy;
        } ways[] = {
            { "by entity", [](EntityContext& context, VQ::Entity* entity) { return context.DestroyEntity(entity); } },
            { "by id", [](EntityContext& context, VQ::Entity* entity) { return context.DestroyEntityById(entity->GetId()); } },
        };
        for (const auto& outer : ways)
        {
            for (const auto& inner : ways)
            {
                SCOPED_TRACE(std::string(outer.name) + ", again " + inner.name);
                VQ::Entity* entity = Create("doomed");
                const EntityId id = entity->GetId();
                struct Again : VqFramework::EntityContextEventBus::Handler
                {
                    std::function<void()> m_again;
                    void OnEntityContextEntityRemoved(const EntityId&) override
                    {
                        // Emptied before the call, so a removal announced by the repeated
                        // destruction finds nothing to run and cannot recurse. The action runs
                        // from the local copy, which clearing the member does not affect.
                        if (const std::function<void()> again = std::exchange(m_again, nullptr))
                        {
                            again();
                        }
                    }
                } listener;
                bool innerResult = false;
                // Uses the entity pointer inside the removal callback, which relies on the context
                // announcing a removal before it deletes the entity.
                listener.m_again = [&] { innerResult = inner.destroy(*m_context, entity); };
                listener.BusConnect(m_context->GetContextId());
                EXPECT_TRUE(outer.destroy(*m_context, entity));
                listener.BusDisconnect();
                // Erased only after both calls, so the repeated destruction by id can still find
                // the entity in the table.
                m_application.m_entities.erase(id);
                EXPECT_TRUE(innerResult);
                EXPECT_FALSE(m_context->IsOwnedByThisContext(id));
                VqFramework::EntityList held;
                m_context->GetEntityOwnershipService()->GetNonPrefabEntities(held);
                EXPECT_TRUE(held.empty());
            }
        }
    }

    TEST_F(EntityContextTest, AClonedEntityHasAFreshIdAndBelongsToTheContext)
    {
        VQ::Entity* source = Create("original");
        const EntityId sourceId = source->GetId();
        VQ::Entity* clone = m_context->CloneEntity(*source);
        ASSERT_NE(clone, nullptr);
        EXPECT_NE(clone->GetId(), sourceId);
        // Only the clone gets a new id; a change here would break whatever refers to the source.
        EXPECT_EQ(source->GetId(), sourceId);
        EXPECT_EQ(std::string(clone->GetName().c_str()), "original");
        EXPECT_TRUE(m_context->IsOwnedByThisContext(clone->GetId()));
    }

    TEST_F(EntityContextTest, AResetRemovesTheEntitiesAndIsAnnounced)
    {
        VQ::Entity* entity = Create("reset me");
        const EntityId id = entity->GetId();
        // Drops "added reset me", so that the comparison covers the reset alone.
        m_events->m_lines.clear();
        m_context->ResetContext();
        m_application.m_entities.erase(id);
        // The removal comes first: whoever hears "reset" can take it that the entities are already
        // gone.
        EXPECT_EQ(m_events->m_lines, (std::vector<std::string>{ "removed", "reset" }));
        EXPECT_FALSE(m_context->IsOwnedByThisContext(id));
    }

    TEST_F(EntityContextTest, InitialisingAgainKeepsTheEntitiesAndDestroyingTwiceIsOneDestruction)
    {
        VQ::Entity* kept = Create("kept");
        const EntityId keptId = kept->GetId();
        m_context->InitContext(); // a second time: the root slice and what it holds stay
        EXPECT_TRUE(m_context->IsOwnedByThisContext(keptId));
        EXPECT_TRUE(m_context->DestroyEntityById(keptId)) << "the entity is still the context's to destroy";
        m_application.m_entities.erase(keptId);

        VQ::Entity* gone = Create("gone");
        const EntityId goneId = gone->GetId();
        m_context->DestroyContext();
        m_application.m_entities.erase(goneId);
        // Has nothing left to destroy, and must not delete the entity or the root slice a second
        // time.
        m_context->DestroyContext();
        EXPECT_FALSE(m_context->IsOwnedByThisContext(goneId));
        m_context->InitContext();
        // Both calls are needed again after DestroyContext, as in SetUp, because the root slice
        // went with it. The service is fetched anew, not kept from before the destruction.
        m_context->GetEntityOwnershipService()->InstantiateAllPrefabs();
        VQ::Entity* fresh = Create("fresh");
        ASSERT_NE(fresh, nullptr) << "a context destroyed twice initialises again";
        EXPECT_TRUE(m_context->IsOwnedByThisContext(fresh->GetId()));
    }

    TEST_F(EntityContextTest, TheContainingSceneIsTheOneThatHoldsTheContextItself)
    {
        {
            // The inner scope ends the recording before the scene system is created, so the assert
            // belongs to the lookup made without one.
            VqTest::RecordingTrace trace;
            EXPECT_EQ(EntityContext::FindContainingScene(m_context->GetContextId()), nullptr);
            EXPECT_TRUE(trace.HasAssert("Attempting to retrieve the scene containing a entity context before the scene system is available."));
        }
        // A local, so it and its scenes are gone before TearDown ends the context. Its
        // construction alone is enough for the lookups below.
        VqFramework::SceneSystemComponent sceneSystem;
        auto parent = sceneSystem.CreateScene("parent");
        ASSERT_TRUE(parent.has_value());
        auto child = sceneSystem.CreateSceneWithParent("child", *parent);
        ASSERT_TRUE(child.has_value());
        EXPECT_EQ(EntityContext::FindContainingScene(m_context->GetContextId()), nullptr) << "in no scene yet";
        ASSERT_TRUE((*parent)->SetSubsystem<EntityContext*>(m_context.get()));
        // A search from the child climbs to its parent, so a lookup built on it could name the
        // child as the container. FindContainingScene must therefore ask each scene only for what
        // it holds itself.
        EXPECT_EQ((*child)->FindSubsystem<EntityContext*>(), m_context.get()) << "the child sees it through its parent";
        EXPECT_EQ(EntityContext::FindContainingScene(m_context->GetContextId()), *parent) << "but only the parent holds it";
        (*parent)->UnsetSubsystem<EntityContext*>(m_context.get());
    }
} // namespace
