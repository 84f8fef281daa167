/*
 * Exercises the Intersector, which registers entities from connection notices, keeps their world
 * bounds and answers a ray by asking the geometry of entities whose box lies on the ray's line,
 * front to back. Handlers made here play the entities: WorldBounds supplies the box, Geometry a
 * fixed hit distance and an entry in a shared log, so tests can check who was asked as well as who
 * won. Announce and Add set entities up and send the notice, and Ray casts through the bus. The
 * later tests let handlers and filters cast rays, change the registrations or destroy the
 * intersector in mid-ray.
 */
#include <VqFramework/Components/TransformComponent.h>
#include <VqFramework/Render/Intersector.h>
#include <VqFramework/Visibility/BoundsBus.h>

#include <Tests/Support/EntityApplicationFixture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using VQ::EntityId;
    using VqFramework::RenderGeometry::Intersector;
    using VqFramework::RenderGeometry::NoHitDistance;
    using VqFramework::RenderGeometry::RayRequest;
    using VqFramework::RenderGeometry::RayResult;

    // The fixture's intersector, its geometries and the notices all have to name this id, because
    // the buses are addressed by context.
    const VQ::Uuid Context = VQ::Uuid::CreateString("{1A7E0000-0000-4000-8000-000000000001}");

    //! The world bounds an entity's components report.
    struct WorldBounds : VqFramework::BoundsRequestBus::Handler
    {
        WorldBounds(EntityId id, const VQ::Aabb& world)
            : m_world(world)
        {
            BusConnect(id);
        }
        // The handler answers for as long as it lives, so erasing its entry in m_bounds is what
        // silences it. The destructor is virtual, which lets m_bounds own derived handlers such as
        // Announcing.
        ~WorldBounds() override { BusDisconnect(); }
        VQ::Aabb GetWorldBounds() const override { return m_world; }
        // A null box, so an intersector that chose its candidates by local bounds would find none.
        VQ::Aabb GetLocalBounds() const override { return VQ::Aabb::CreateNull(); }
        // Tests overwrite this to move an entity. An intersector that has already read the box
        // needs OnGeometryChanged before it reads it again.
        VQ::Aabb m_world;
    };

    //! One entity's geometry: it hits at a fixed distance (or not at all) and logs every question.
    struct Geometry : VqFramework::RenderGeometry::IntersectionRequestBus::Handler
    {
        Geometry(EntityId id, float distance, std::vector<EntityId>& asked, const VQ::Uuid& context = Context)
            : m_id(id)
            , m_distance(distance)
            , m_asked(asked)
        {
            // The address is the pair of entity and context, so a question for another context
            // does not reach this geometry.
            BusConnect({ id, context });
        }
        ~Geometry() override { BusDisconnect(); }
        RayResult IntersectRay(const RayRequest&) const override
        {
            // Allowed in a const method because the member is a reference: the list it refers to
            // changes, not the geometry.
            m_asked.push_back(m_id);
            RayResult result;
            result.m_hitDistance = m_distance;
            // Matches the distance for AlongX, which starts at the origin. The ray itself is
            // ignored, so for other rays this is not a point on them.
            result.m_hitPosition = VQ::Vector3(m_distance, 0.0f, 0.0f);
            result.m_hitEntityComponent = VQ::EntityComponentIdPair(m_id, 1);
            return result;
        }
        EntityId m_id;
        float m_distance;
        // Not owned: the list has to outlive the geometry.
        std::vector<EntityId>& m_asked;
    };

    // Spans -1 to 1 in y and z, so the x axis runs through its middle, while a ray shifted to y =
    // 5 or y = 11 passes beside it.
    VQ::Aabb Box(float minX, float maxX) { return VQ::Aabb::CreateFromMinMax(VQ::Vector3(minX, -1.0f, -1.0f), VQ::Vector3(maxX, 1.0f, 1.0f)); }

    // Starts at the origin and runs 100 units, so a box's positive minX is also the distance at
    // which the ray enters it.
    RayRequest AlongX()
    {
        RayRequest ray;
        ray.m_rayStart = VQ::Vector3(0.0f, 0.0f, 0.0f);
        ray.m_rayEnd = VQ::Vector3(100.0f, 0.0f, 0.0f);
        return ray;
    }

    class IntersectorTest : public VqComponentTest::EntityApplicationFixture
    {
    protected:
        // The descriptor is passed on for the test that places an entity by a real
        // TransformComponent.
        IntersectorTest()
            : EntityApplicationFixture({ VqFramework::TransformComponent::CreateDescriptor() })
        {
        }
        ~IntersectorTest() override
        {
            // Runs before the members and the base fixture are destroyed, so the handlers leave
            // their buses while the intersector and the application still exist.
            m_geometry.clear();
            m_bounds.clear();
        }

        //! An entity known to the application; its geometry is announced, nothing answers its bounds yet.
        VQ::Entity& Announce(VQ::u64 id, float distance)
        {
            // The entity has to be known to the application: one that cannot be found is never a
            // candidate, however good its bounds and geometry are.
            VQ::Entity& entity = AddEntity(id);
            entity.Init();
            m_geometry.push_back(std::make_unique<Geometry>(EntityId(id), distance, m_asked));
            VqFramework::RenderGeometry::IntersectionNotificationBus::Event(
                Context, &VqFramework::RenderGeometry::IntersectionNotifications::OnEntityConnected, EntityId(id));
            return entity;
        }

        //! An entity with bounds from minX to maxX whose geometry hits at the distance.
        void Add(VQ::u64 id, float minX, float maxX, float distance)
        {
            // The bounds are connected before the notice goes out, so they can answer whenever the
            // intersector first reads them.
            m_bounds[EntityId(id)] = std::make_unique<WorldBounds>(EntityId(id), Box(minX, maxX));
            Announce(id, distance);
        }

        RayResult Ray(const RayRequest& ray = AlongX())
        {
            RayResult result;
            VqFramework::RenderGeometry::IntersectorBus::EventResult(result, Context, &VqFramework::RenderGeometry::IntersectorInterface::RayIntersect, ray);
            return result;
        }

        std::map<EntityId, std::unique_ptr<WorldBounds>> m_bounds;
        Intersector m_intersector{ Context };
        // Declared before m_geometry, whose elements refer to it: members are destroyed in reverse
        // order, so the log goes after them.
        std::vector<EntityId> m_asked;
        std::vector<std::unique_ptr<Geometry>> m_geometry;
    };

    TEST_F(IntersectorTest, TheNearestHitWinsAndFartherSeparateEntitiesAreNotAsked)
    {
        // The farther entity is added first, so the order of registration cannot produce the
        // expected answer. Entity 2's box starts at 5 and is asked first; its hit at 7 lies before
        // entity 1's box at 20, which ends the walk.
        Add(1, 20.0f, 30.0f, 25.0f);
        Add(2, 5.0f, 10.0f, 7.0f);
        const RayResult hit = Ray();
        EXPECT_EQ(hit.m_hitEntityComponent.GetEntityId(), EntityId(2));
        EXPECT_FLOAT_EQ(hit.m_hitDistance, 7.0f);
        EXPECT_EQ(m_asked, std::vector<EntityId>{ EntityId(2) }) << "front to back, stopping at the first separate hit";
    }

    // Entity 1's box runs from 5 to 12 and entity 2's from 8 to 15. Although entity 1 hits at 7,
    // before the second box begins, the overlap alone gets entity 2 asked. Its 6 beats 7, an equal
    // 7 leaves the first answer standing, and 9 loses.
    TEST_F(IntersectorTest, OverlappingBoundsAskTheFartherEntityWhichWinsOnlyWhenStrictlyCloser)
    {
        struct Case
        {
            float fartherDistance;
            VQ::u64 winner;
        };
        for (const Case& c : { Case{ 6.0f, 2 }, Case{ 7.0f, 1 }, Case{ 9.0f, 1 } })
        {
            SCOPED_TRACE(c.fartherDistance);
            // The last round's geometries must leave the bus before Add connects new ones for the
            // same ids, or both would answer.
            m_geometry.clear();
            m_asked.clear();
            Intersector fresh(VQ::Uuid::CreateRandom());
            m_entities.clear();
            Add(1, 5.0f, 12.0f, 7.0f);
            Add(2, 8.0f, 15.0f, c.fartherDistance);
            const RayResult hit = Ray();
            EXPECT_EQ(m_asked, (std::vector<EntityId>{ EntityId(1), EntityId(2) }));
            EXPECT_EQ(hit.m_hitEntityComponent.GetEntityId(), EntityId(c.winner));
            EXPECT_FLOAT_EQ(hit.m_hitDistance, c.winner == 2 ? c.fartherDistance : 7.0f);
            // m_intersector outlives the rounds and counts connections. Without these two notices
            // the next Add would raise the counts to 2 instead of registering the entities afresh.
            VqFramework::RenderGeometry::IntersectionNotificationBus::Event(
                Context, &VqFramework::RenderGeometry::IntersectionNotifications::OnEntityDisconnected, EntityId(1));
            VqFramework::RenderGeometry::IntersectionNotificationBus::Event(
                Context, &VqFramework::RenderGeometry::IntersectionNotifications::OnEntityDisconnected, EntityId(2));
        }
    }

    // Entity 2's box, from -8 to -6, lies behind the start but on the ray's line, so it is a
    // candidate and sorts before the box at 10. A miss does not end the walk, so both are asked.
    TEST_F(IntersectorTest, NothingHitLeavesTheNoHitDistanceAndABoxBehindTheStartIsAskedFirst)
    {
        Add(1, 10.0f, 12.0f, NoHitDistance);
        Add(2, -8.0f, -6.0f, NoHitDistance);
        const RayResult miss = Ray();
        EXPECT_EQ(miss.m_hitDistance, NoHitDistance);
        EXPECT_FALSE(miss.m_hitEntityComponent.GetEntityId().IsValid());
        EXPECT_EQ(m_asked, (std::vector<EntityId>{ EntityId(2), EntityId(1) }));
    }

    TEST_F(IntersectorTest, FiltersLeaveEntitiesOut)
    {
        // Entity 1 hits at 5 and entity 2 at 10, so entity 2 can win only if the filter took
        // entity 1 out.
        Add(1, 5.0f, 6.0f, 5.0f);
        Add(2, 10.0f, 11.0f, 10.0f);
        struct Case
        {
            const char* name;
            RayRequest ray;
            VQ::u64 winner;
        };
        std::vector<Case> cases{ { "none", AlongX(), 1 }, { "included", AlongX(), 2 }, { "excluded", AlongX(), 2 }, { "callback", AlongX(), 2 } };
        cases[1].ray.m_includedEntities = { EntityId(2) };
        cases[2].ray.m_excludedEntities = { EntityId(1) };
        // The callback returns true for entities that may stay.
        cases[3].ray.m_entityFilter = [](VQ::EntityId id) { return id != EntityId(1); };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Ray(c.ray).m_hitEntityComponent.GetEntityId(), EntityId(c.winner)) << c.name;
        }
    }

    // Entity 1 is connected twice, so its count is 2 and it takes two removals to go. RemoveRef
    // returns the count that is left, here 1 and then 0.
    TEST_F(IntersectorTest, CountsKeepEntitiesAndRemovalFromTheMiddleKeepsTheRestFindable)
    {
        Add(1, 5.0f, 6.0f, 5.0f);
        Add(2, 10.0f, 11.0f, 10.0f);
        Add(3, 20.0f, 21.0f, 20.0f);
        VqFramework::RenderGeometry::IntersectionNotificationBus::Event(
            Context, &VqFramework::RenderGeometry::IntersectionNotifications::OnEntityConnected, EntityId(1));
        // The accessor hands out a const list; the cast lets the test call the changing methods
        // directly, without a notice.
        auto& list = const_cast<Intersector::EntityDataList&>(m_intersector.GetRegisteredEntities());
        EXPECT_EQ(list.RemoveRef(EntityId(1)), 1) << "connected twice, still there";
        EXPECT_EQ(Ray().m_hitEntityComponent.GetEntityId(), EntityId(1));
        EXPECT_EQ(list.RemoveRef(EntityId(1)), 0);
        EXPECT_EQ(list.FindEntityData(EntityId(1)), nullptr);
        ASSERT_NE(list.FindEntityData(EntityId(3)), nullptr) << "moved into the gap";
        // Looking up entity 3 must lead to its own data and not to whatever its former place now
        // holds.
        EXPECT_EQ(list.FindEntityData(EntityId(3))->m_id, EntityId(3));
        ASSERT_NE(list.FindEntityData(EntityId(2)), nullptr);
        EXPECT_EQ(Ray().m_hitEntityComponent.GetEntityId(), EntityId(2));

        // An unknown id gives 0 as well, the same value as a last removal; the assert is what
        // tells them apart. Update for an unknown id asserts too.
        EXPECT_EQ(list.RemoveRef(EntityId(9)), 0);
        list.Update(Intersector::EntityData{ EntityId(9), Box(0.0f, 1.0f), 1 });
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Entity [9] to remove not found", "Tried to update unknown entity id [9]" }));
    }

    TEST_F(IntersectorTest, BoundsFollowGeometryChangesAtTheNextRayOnly)
    {
        Add(1, 5.0f, 6.0f, 5.0f);
        EXPECT_EQ(Ray().m_hitEntityComponent.GetEntityId(), EntityId(1));
        // Changes only what the handler would answer; no notice has gone out yet.
        m_bounds[EntityId(1)]->m_world = Box(-20.0f, -10.0f);
        m_asked.clear();
        RayRequest shortRay = AlongX();
        // At y = 5 the ray misses the old box and the moved one alike, since both end at y = 1, so
        // no geometry may be asked.
        shortRay.m_rayStart = VQ::Vector3(0.0f, 5.0f, 0.0f);
        shortRay.m_rayEnd = VQ::Vector3(100.0f, 5.0f, 0.0f);
        EXPECT_EQ(Ray(shortRay).m_hitDistance, NoHitDistance) << "a line beside the box selects nothing";
        EXPECT_TRUE(m_asked.empty());
        VqFramework::RenderGeometry::IntersectionNotificationBus::Event(
            Context, &VqFramework::RenderGeometry::IntersectionNotifications::OnGeometryChanged, EntityId(1));
        // The new box runs from -20 to -10. Candidates are chosen by the whole line and not by the
        // stretch from start to end, so entity 1 is still asked and reports its fixed 5.
        EXPECT_EQ(Ray().m_hitEntityComponent.GetEntityId(), EntityId(1)) << "the moved box still lies on the line, behind the start";
    }

    // Two entities lack bounds handlers: entity 1 has a transform to fall back on, entity 2 has
    // nothing.
    TEST_F(IntersectorTest, AnEntityWithoutBoundsHandlersIsAssertedAndFallsBackToItsPlace)
    {
        VQ::Entity& placed = AddEntity(1);
        placed.CreateComponent<VqFramework::TransformComponent>()->SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(10, 0, 0)));
        placed.Init();
        placed.Activate();
        m_geometry.push_back(std::make_unique<Geometry>(EntityId(1), 10.0f, m_asked));
        m_intersector.OnEntityConnected(EntityId(1));
        // Its geometry would hit at 3, closer than entity 1's 10, so it would win if it were ever
        // asked.
        Announce(2, 3.0f); // no transform either: the null box

        const RayResult hit = Ray();
        EXPECT_EQ(hit.m_hitEntityComponent.GetEntityId(), EntityId(1));
        EXPECT_EQ(m_asked, std::vector<EntityId>{ EntityId(1) }) << "the entity without a place is never a candidate";
        const Intersector::EntityData* bounds = const_cast<Intersector::EntityDataList&>(m_intersector.GetRegisteredEntities()).FindEntityData(EntityId(1));
        ASSERT_NE(bounds, nullptr);
        // Half a unit to each side of the translation, so the box runs from 9.5 to 10.5 in x and
        // the ray meets it.
        EXPECT_TRUE(bounds->m_bounds == VQ::Aabb::CreateCenterRadius(VQ::Vector3(10, 0, 0), 0.5f));
        // One assert for each of the two entities, raised when the ray computes their bounds and
        // not repeated by the fallback.
        EXPECT_EQ(m_trace.Asserts(),
            std::vector<std::string>(
                2, "Implementers of IntersectionRequestBus must also implement BoundsRequestBus to ensure valid bounds are returned"));

        // With the log emptied, a second ray that computed the bounds again would raise the
        // asserts again.
        m_trace.Clear();
        m_asked.clear();
        EXPECT_EQ(Ray().m_hitEntityComponent.GetEntityId(), EntityId(1));
        EXPECT_TRUE(m_trace.Asserts().empty()) << "bounds are computed once per change";
        // Unregisters both entities before the placed one is deactivated.
        m_intersector.OnEntityDisconnected(EntityId(1));
        m_intersector.OnEntityDisconnected(EntityId(2));
        placed.Deactivate();
    }

    TEST_F(IntersectorTest, AGeometryThatCastsARayOfItsOwnLeavesTheOuterRayWhole)
    {
        //! Entity 1's geometry answers by casting a ray of its own through the intersector first.
        struct Caster : VqFramework::RenderGeometry::IntersectionRequestBus::Handler
        {
            Caster() { BusConnect({ EntityId(1), Context }); }
            ~Caster() override { BusDisconnect(); }
            RayResult IntersectRay(const RayRequest&) const override
            {
                // Straight down at x = 45, y = 11. This crosses entity 3's box but passes beside
                // those of entities 1 and 2, which end at y = 1, so the inner ray does not ask
                // this caster again.
                RayRequest down;
                down.m_rayStart = VQ::Vector3(45.0f, 11.0f, 50.0f);
                down.m_rayEnd = VQ::Vector3(45.0f, 11.0f, -50.0f);
                VqFramework::RenderGeometry::IntersectorBus::EventResult(
                    m_inner, Context, &VqFramework::RenderGeometry::IntersectorInterface::RayIntersect, down);
                RayResult result;
                result.m_hitDistance = 7.0f;
                result.m_hitEntityComponent = VQ::EntityComponentIdPair(EntityId(1), 1);
                return result;
            }
            // Mutable because IntersectRay is const; it keeps the inner answer for the test to
            // look at.
            mutable RayResult m_inner;
        };
        // Entity 1 has two geometries at one address, this one that misses and the Caster. The
        // miss must not hide the Caster's 7, which also beats entity 2's 9.
        Add(1, 5.0f, 10.0f, NoHitDistance);
        Add(2, 8.0f, 30.0f, 9.0f);
        m_bounds[EntityId(3)] = std::make_unique<WorldBounds>(
            EntityId(3), VQ::Aabb::CreateFromMinMax(VQ::Vector3(40.0f, 10.0f, -1.0f), VQ::Vector3(50.0f, 12.0f, 1.0f)));
        Announce(3, 45.0f);
        const Caster caster;

        const RayResult hit = Ray();
        EXPECT_EQ(hit.m_hitEntityComponent.GetEntityId(), EntityId(1));
        EXPECT_FLOAT_EQ(hit.m_hitDistance, 7.0f);
        EXPECT_EQ(caster.m_inner.m_hitEntityComponent.GetEntityId(), EntityId(3)) << "the inner ray crosses only entity 3";
        ASSERT_EQ(m_asked.size(), 3u);
        // Counts instead of an order: entity 3 is logged from inside the Caster's answer, which
        // may come before or after the other geometry of entity 1 is asked.
        for (VQ::u64 id : { 1, 2, 3 })
        {
            EXPECT_EQ(std::count(m_asked.begin(), m_asked.end(), EntityId(id)), 1) << id << ": entity 2 overlaps entity 1, so the outer ray asks it too";
        }
        // Repeating the ray shows that the nested one left no state behind that changes the
        // outcome.
        EXPECT_EQ(Ray().m_hitEntityComponent.GetEntityId(), EntityId(1)) << "and a second ray finds the same";
    }

    TEST_F(IntersectorTest, AGeometryWhoseAnswerMakesEntitiesLeaveAndComeGetsNoOtherEntityAsked)
    {
        //! Entity 1's geometry misses; while it answers, entity 2 leaves and many entities come.
        struct Changer : VqFramework::RenderGeometry::IntersectionRequestBus::Handler
        {
            Changer() { BusConnect({ EntityId(1), Context }); }
            ~Changer() override { BusDisconnect(); }
            RayResult IntersectRay(const RayRequest&) const override
            {
                using VqFramework::RenderGeometry::IntersectionNotificationBus;
                using VqFramework::RenderGeometry::IntersectionNotifications;
                // Entity 2 is already a candidate of the running ray, so the walk has to notice
                // that it is gone before its turn.
                IntersectionNotificationBus::Event(Context, &IntersectionNotifications::OnEntityDisconnected, EntityId(2));
                // 300 new entries, ids 100 to 399, make the list grow while the ray is still
                // working through its candidates.
                for (VQ::u64 id = 100; id < 400; ++id)
                {
                    IntersectionNotificationBus::Event(Context, &IntersectionNotifications::OnEntityConnected, EntityId(id));
                }
                return RayResult();
            }
        };
        // Entity 1 misses, so without the change the walk would go on to entity 2 and return its
        // hit at 25.
        Add(1, 5.0f, 10.0f, NoHitDistance);
        Add(2, 20.0f, 30.0f, 25.0f);
        // Entity 3 lies off the ray.
        m_bounds[EntityId(3)] = std::make_unique<WorldBounds>(
            EntityId(3), VQ::Aabb::CreateFromMinMax(VQ::Vector3(40.0f, 10.0f, -1.0f), VQ::Vector3(50.0f, 12.0f, 1.0f)));
        // Registered last, so removing entity 2 from the middle moves entity 3 into its place. A
        // walk that went by position would then ask entity 3, which is off the ray.
        Announce(3, 45.0f);
        const Changer changer;

        const RayResult hit = Ray();
        EXPECT_EQ(m_asked, std::vector<EntityId>{ EntityId(1) }) << "entity 2 left before its turn, entity 3 is off the ray";
        EXPECT_EQ(hit.m_hitEntityComponent.GetEntityId(), EntityId());
        EXPECT_EQ(hit.m_hitDistance, NoHitDistance);
    }

    TEST_F(IntersectorTest, ABoundsHandlerOrAFilterThatMakesEntitiesComeLeavesTheWalkWhole)
    {
        using VqFramework::RenderGeometry::IntersectionNotificationBus;
        using VqFramework::RenderGeometry::IntersectionNotifications;
        // Connects 300 ids in a row, 500 to 799 for a first of 500. They have no entity behind
        // them, so they swell the list without becoming candidates.
        const auto announceMany = [](VQ::u64 first)
        {
            for (VQ::u64 id = first; id < first + 300; ++id)
            {
                IntersectionNotificationBus::Event(Context, &IntersectionNotifications::OnEntityConnected, EntityId(id));
            }
        };
        //! Entity 1's bounds, whose computation reports a change of its own geometry and makes many entities come.
        struct Announcing : WorldBounds
        {
            // A local class cannot use the enclosing function's local variables, so the lambda is
            // handed in and kept as a function object.
            Announcing(const std::function<void(VQ::u64)>& announce)
                : WorldBounds(EntityId(1), Box(5.0f, 10.0f))
                , m_announce(announce)
            {
            }
            VQ::Aabb GetWorldBounds() const override
            {
                // The notice arrives while these very bounds are being computed. It must neither
                // be lost nor make the same ray compute them over again; the next ray does that.
                IntersectionNotificationBus::Event(Context, &IntersectionNotifications::OnGeometryChanged, EntityId(1));
                // The exchange moves m_next on before the announcing starts, so a further call
                // gets fresh ids: 500 first, then 800.
                m_announce(std::exchange(m_next, m_next + 300));
                return m_world;
            }
            std::function<void(VQ::u64)> m_announce;
            mutable VQ::u64 m_next = 500;
        };
        m_bounds[EntityId(1)] = std::make_unique<Announcing>(announceMany);
        Announce(1, 7.0f);
        RayRequest ray = AlongX();
        bool announced = false;
        // Announces on its first call only, across both rounds, at a time when the ray is choosing
        // among its entities. It lets everything pass.
        ray.m_entityFilter = [&](EntityId)
        {
            if (!std::exchange(announced, true))
            {
                announceMany(2000);
            }
            return true;
        };
        // The second round reads entity 1's bounds again because of the change reported during the
        // first.
        for (int round = 0; round < 2; ++round)
        {
            const RayResult hit = Ray(ray);
            EXPECT_EQ(hit.m_hitEntityComponent.GetEntityId(), EntityId(1)) << round;
            EXPECT_FLOAT_EQ(hit.m_hitDistance, 7.0f) << round;
        }
        // 901 in all: entity 1, ids 500 to 799 from the first ray, 800 to 1099 from the second and
        // 2000 to 2299 from the filter. The ranges do not overlap, so a bounds computation too
        // many or too few would change the size.
        EXPECT_EQ(m_intersector.GetRegisteredEntities().GetEntities().size(), 1u + 300u * 3u) << "each announcement once";
    }

    // The geometries, bounds handlers and filters a ray calls may destroy the intersector (its component
    // deactivated): the ray ends with what it has found and touches nothing of it afterwards (valgrind watches).
    TEST_F(IntersectorTest, AnIntersectorDestroyedByWhatItsRayCallsEndsTheRay)
    {
        // A context apart from the fixture's, whose m_intersector lives on: it gets none of these
        // notices, and the bus can end up without a handler.
        const VQ::Uuid other = VQ::Uuid::CreateString("{1A7E0000-0000-4000-8000-000000000002}");
        enum class Where { Bounds, Filter, Geometry };
        //! Entity 1's geometry, which destroys the intersector on its first question when asked to.
        struct Ending : Geometry
        {
            using Geometry::Geometry;
            RayResult IntersectRay(const RayRequest& ray) const override
            {
                if (m_end)
                {
                    // The function is moved out of the member before it runs, so the intersector
                    // is destroyed once and a later question gets the plain answer.
                    std::exchange(m_end, nullptr)();
                }
                // The answer is given after the intersector is gone, and the ray still has to
                // return it.
                return Geometry::IntersectRay(ray);
            }
            mutable std::function<void()> m_end;
        };
        struct EndingBounds : WorldBounds
        {
            using WorldBounds::WorldBounds;
            VQ::Aabb GetWorldBounds() const override
            {
                if (m_end)
                {
                    std::exchange(m_end, nullptr)();
                }
                return m_world;
            }
            mutable std::function<void()> m_end;
        };
        struct Case
        {
            Where m_where;
            std::vector<EntityId> m_asked;
            float m_distance;
        };
        // If the end comes while bounds are read or the filter runs, no geometry has been asked
        // and the result is a miss. If it comes inside entity 1's answer, that hit at 7 is kept,
        // but entity 2 with its closer 6.5 is not asked.
        const Case cases[] = {
            { Where::Bounds, {}, NoHitDistance },
            { Where::Filter, {}, NoHitDistance },
            { Where::Geometry, { EntityId(1) }, 7.0f },
        };
        // Added once for all cases; the intersector and the handlers are made anew in each round.
        AddEntity(1).Init();
        AddEntity(2).Init();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(static_cast<int>(c.m_where));
            auto intersector = std::make_unique<Intersector>(other);
            // Captures the pointer by reference, so the test sees it become null. A further call
            // resets an empty pointer, which does nothing.
            const auto end = [&intersector] { intersector.reset(); };
            EndingBounds bounds1(EntityId(1), Box(5.0f, 10.0f));
            WorldBounds bounds2(EntityId(2), Box(6.0f, 12.0f)); // overlaps entity 1 and hits closer: it would be asked next
            // Declared before the geometries that refer to it, so it is destroyed after them.
            std::vector<EntityId> asked;
            Ending geometry1(EntityId(1), 7.0f, asked, other);
            Geometry geometry2(EntityId(2), 6.5f, asked, other);
            for (VQ::u64 id : { 1, 2 })
            {
                VqFramework::RenderGeometry::IntersectionNotificationBus::Event(
                    other, &VqFramework::RenderGeometry::IntersectionNotifications::OnEntityConnected, EntityId(id));
            }
            RayRequest ray = AlongX();
            switch (c.m_where)
            {
            case Where::Bounds:
                bounds1.m_end = end;
                break;
            case Where::Filter:
                // Returns true even though the intersector is gone, so the entity is not ruled out
                // by the filter; the ray has to stop by itself.
                ray.m_entityFilter = [&end](EntityId) { end(); return true; };
                break;
            case Where::Geometry:
                geometry1.m_end = end;
                break;
            }

            // A local of the test, so the ray's answer can be checked after the intersector's end.
            RayResult hit;
            VqFramework::RenderGeometry::IntersectorBus::EventResult(
                hit, other, &VqFramework::RenderGeometry::IntersectorInterface::RayIntersect, ray);
            EXPECT_EQ(intersector, nullptr);
            EXPECT_EQ(asked, c.m_asked) << "nothing is asked once the intersector is gone";
            EXPECT_EQ(hit.m_hitDistance, c.m_distance);
            // Destroying the intersector must also take it off the bus, even in the middle of a
            // call made through that bus.
            EXPECT_FALSE(VqFramework::RenderGeometry::IntersectorBus::HasHandlers(other));
        }
    }

    // A plain TEST without the fixture, so there is no application to look entity 1 up in. Its box
    // from 0 to 10 lies on the ray and its geometry would hit at 5, yet it is not asked.
    TEST(IntersectorWithoutApplication, AnEntityNobodyCanFindIsNeverACandidate)
    {
        // Records asserts in place of the fixture's trace. Unlike an entity without bounds
        // handlers, one that cannot be found is passed over without an assert.
        VqTest::RecordingTrace trace;
        Intersector intersector(Context);
        std::vector<EntityId> asked;
        Geometry geometry(EntityId(1), 5.0f, asked);
        WorldBounds bounds(EntityId(1), Box(0.0f, 10.0f));
        // Called directly, as is RayIntersect below, so the outcome does not depend on the buses
        // that carry notices and rays.
        intersector.OnEntityConnected(EntityId(1));
        EXPECT_EQ(intersector.RayIntersect(AlongX()).m_hitDistance, NoHitDistance);
        EXPECT_TRUE(asked.empty());
        EXPECT_TRUE(trace.Asserts().empty());
    }
} // namespace
