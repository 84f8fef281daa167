/*
 * Runs an entity bounds union system against a real octree and reads the results back from the
 * octree's default scene. The fixture owns both and keeps the system connected for the length of a
 * test, so activating an entity with a transform puts a box in the scene and deactivating it takes
 * the box out. Handlers on the bounds bus supply the boxes that the system combines. A refresh
 * request only takes effect when the tick bus broadcasts, so tests that change bounds send ticks
 * by hand. Some handlers call back into the system or the entity while they are being asked, to
 * pin down what such re-entrant calls leave behind.
 */
#include <VqFramework/Components/TransformComponent.h>
#include <VqFramework/Visibility/BoundsBus.h>
#include <VqFramework/Visibility/EntityVisibilityBoundsUnionSystem.h>
#include <VqFramework/Visibility/OctreeSystemComponent.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Support/EntityApplicationFixture.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Quaternion.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace
{
    using VqFramework::EntityVisibilityBoundsUnionSystem;
    using VqFramework::IVisibilityScene;

    //! Answers the bounds requests of one entity with fixed boxes.
    struct FixedBounds : VqFramework::BoundsRequestBus::Handler
    {
        // The bus connection lasts exactly as long as the object, and several objects may answer
        // for one id at the same time, as the union test needs.
        FixedBounds(VQ::EntityId id, const VQ::Aabb& local, const VQ::Aabb& world) : m_local(local), m_world(world) { BusConnect(id); }
        ~FixedBounds() override { BusDisconnect(); }
        VQ::Aabb GetWorldBounds() const override { return m_world; }
        VQ::Aabb GetLocalBounds() const override { return m_local; }
        VQ::Aabb m_local;
        VQ::Aabb m_world;
    };

    struct BoundsUnion : VqComponentTest::EntityApplicationFixture
    {
        BoundsUnion()
            : EntityApplicationFixture({ VqFramework::TransformComponent::CreateDescriptor() })
        {
            // Connects in the constructor body, when the octree member already exists, because
            // entities activated from here on get entries in its scene.
            m_system.Connect();
        }
        // Runs before the members are destroyed, so the system leaves while the octree is still
        // alive. One test has already disconnected the system by then, so a second Disconnect must
        // be harmless.
        ~BoundsUnion() override { m_system.Disconnect(); }

        // The default position is the origin. Without a transform the entity still activates, but
        // it gets no entry in the scene.
        VQ::Entity& Activate(VQ::u64 id, bool withTransform, const VQ::Vector3& position = VQ::Vector3::CreateZero())
        {
            VQ::Entity& entity = AddEntity(id);
            if (withTransform)
            {
                auto* transform = entity.CreateComponent<VqFramework::TransformComponent>();
                // The position is set before Init and Activate so that the very first entry
                // already lies there; the tests compare that box without sending a tick.
                transform->SetWorldTM(VQ::Transform::CreateTranslation(position));
            }
            entity.Init();
            entity.Activate();
            return entity;
        }

        // Flattens the entries of all nodes into one list of copied boxes, which stays valid when
        // the scene changes later. The order follows the node walk, so tests index the result only
        // when a single entity has an entry.
        std::vector<VQ::Aabb> SceneBoxes()
        {
            std::vector<VQ::Aabb> boxes;
            m_octree.GetDefaultVisibilityScene()->EnumerateNoCull([&](const IVisibilityScene::NodeData& node)
            {
                for (const auto* entry : node.m_entries)
                {
                    boxes.push_back(entry->m_boundingBox);
                }
            });
            return boxes;
        }

        // Members are built in this order and destroyed in reverse: the names outlive the octree,
        // and the octree outlives the system that puts entries in it.
        VqTest::NameDictionaryScope m_names;
        VqFramework::OctreeSystemComponent m_octree;
        EntityVisibilityBoundsUnionSystem m_system;
    };

    TEST_F(BoundsUnion, ConnectAndDisconnectInEveryOrderLeaveOneRegisteredSystemOrNone)
    {
        // Takes the fixture's own system out first; otherwise it would be the registered one and
        // would add entries for the entities activated below.
        m_system.Disconnect();
        // Each state probe activates a new entity, so the counter must never hand out the same id
        // twice.
        VQ::u64 nextId = 1000;
        VqTest::LifecycleCalls<EntityVisibilityBoundsUnionSystem> calls;
        calls.make = [] { return std::make_unique<EntityVisibilityBoundsUnionSystem>(); };
        calls.start = [](EntityVisibilityBoundsUnionSystem& system)
        {
            system.Connect();
            // Connect gives no result to pass on, so the start step counts as successful every
            // time.
            return true;
        };
        calls.stop = [](EntityVisibilityBoundsUnionSystem& system) { system.Disconnect(); };
        // Whether it is the registered bounds union, whether it follows activations, and what the calls raised.
        calls.state = [&](EntityVisibilityBoundsUnionSystem& system)
        {
            VqFramework::IEntityBoundsUnion* registered = VQ::Interface<VqFramework::IEntityBoundsUnion>::Get();
            // Entities from earlier probes may still have entries, so the probe compares the count
            // before and after one activation instead of expecting a fixed number. With 3 entries
            // before, only 4 afterwards reads as following; 3 or 5 reads as ignoring.
            const std::size_t before = SceneBoxes().size();
            Activate(nextId++, true);
            const bool follows = SceneBoxes().size() == before + 1;
            std::string state = registered == &system ? "registered" : registered ? "another registered" : "none";
            state += follows ? ", follows activations" : ", ignores activations";
            state += ", " + std::to_string(m_trace.Asserts().size()) + " assertions";
            return state;
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(VQ::Interface<VqFramework::IEntityBoundsUnion>::Get(), nullptr) << "a destroyed system stayed registered";
        // Restores the state the fixture's constructor left, which its destructor then undoes.
        m_system.Connect();
    }

    TEST_F(BoundsUnion, EntitiesWithATransformGetAnEntryWithTheUnitBoxFallback)
    {
        VQ::Entity& plain = Activate(1, false);
        VQ::Entity& placed = Activate(2, true, VQ::Vector3(10, 0, 0));
        EXPECT_FALSE(m_system.GetEntityLocalBoundsUnion(plain.GetId()).IsValid());
        EXPECT_FALSE(m_system.GetEntityWorldBoundsUnion(plain.GetId()).IsValid());
        EXPECT_TRUE(m_system.GetEntityLocalBoundsUnion(placed.GetId()) == VQ::Aabb::CreateCenterRadius(VQ::Vector3::CreateZero(), 0.5f));
        const std::vector<VQ::Aabb> boxes = SceneBoxes();
        // Stops the test here on a wrong count, since the next check indexes the first box.
        ASSERT_EQ(boxes.size(), 1u);
        // The fallback box has half extents of 0.5, so at x = 10 it spans 9.5 to 10.5, and -0.5 to
        // 0.5 on the other axes.
        EXPECT_TRUE(boxes[0] == VQ::Aabb::CreateCenterRadius(VQ::Vector3(10, 0, 0), 0.5f));

        placed.Deactivate();
        // The entry goes during Deactivate itself; no tick is sent in between.
        EXPECT_TRUE(SceneBoxes().empty());
        EXPECT_FALSE(m_system.GetEntityLocalBoundsUnion(placed.GetId()).IsValid());
    }

    TEST_F(BoundsUnion, MovesBeyondTheToleranceAreSentAndTheWorldGetterIgnoresRotation)
    {
        VQ::Entity& entity = Activate(3, true);
        auto* transform = entity.FindComponent<VqFramework::TransformComponent>();
        transform->SetWorldTranslation(VQ::Vector3(0.0005f, 0, 0));
        // Compared exactly on purpose: a box that had followed the move of 0.0005 would differ
        // slightly from the one at the origin.
        EXPECT_TRUE(SceneBoxes()[0] == VQ::Aabb::CreateCenterRadius(VQ::Vector3::CreateZero(), 0.5f));
        transform->SetWorldTranslation(VQ::Vector3(5, 0, 0));
        EXPECT_TRUE(SceneBoxes()[0].GetMin().IsClose(VQ::Vector3(4.5f, -0.5f, -0.5f)));

        // Connects after activation, so the system still holds the fallback box until it is told
        // to refresh. The world box is null, so a valid world result further down cannot have come
        // from this handler's GetWorldBounds.
        FixedBounds bounds(entity.GetId(), VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 2, 1, 1), VQ::Aabb::CreateNull());
        m_system.RefreshEntityLocalBoundsUnion(entity.GetId());
        // Asking twice before a tick must work like asking once, and neither request recomputes at
        // once: the getter still returns the fallback box.
        m_system.RefreshEntityLocalBoundsUnion(entity.GetId());
        EXPECT_TRUE(m_system.GetEntityLocalBoundsUnion(entity.GetId()) == VQ::Aabb::CreateCenterRadius(VQ::Vector3::CreateZero(), 0.5f));
        VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.016f, VQ::ScriptTimePoint());
        EXPECT_TRUE(m_system.GetEntityLocalBoundsUnion(entity.GetId()) == VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 2, 1, 1));

        // A quarter turn about z maps x to y and y to -x. The local box (0,0,0)-(2,1,1) becomes
        // (-1,0,0)-(0,2,1), and the move by 5 makes it (4,0,0)-(5,2,1), which is what the scene
        // holds. The world getter only adds the translation and gives (5,0,0)-(7,1,1).
        transform->SetWorldTM(VQ::Transform::CreateFromQuaternionAndTranslation(VQ::Quaternion::CreateRotationZ(1.5707964f), VQ::Vector3(5, 0, 0)));
        EXPECT_TRUE(m_system.GetEntityWorldBoundsUnion(entity.GetId()) == VQ::Aabb::CreateFromMinMaxValues(5, 0, 0, 7, 1, 1));
        const VQ::Aabb sent = SceneBoxes()[0];
        EXPECT_TRUE(sent.GetMin().IsClose(VQ::Vector3(4, 0, 0)) && sent.GetMax().IsClose(VQ::Vector3(5, 2, 1)));
        entity.Deactivate();
    }

    TEST_F(BoundsUnion, BoundsAnswersMayRefreshOrDeactivateWhileTheTickRecomputes)
    {
        //! Runs an action from inside the bounds query, as a component whose bounds changed
        //! (or whose entity shuts down) while it is asked would.
        struct Reacting : VqFramework::BoundsRequestBus::Handler
        {
            Reacting(VQ::EntityId id, std::function<void()> action) : m_action(std::move(action)) { BusConnect(id); }
            ~Reacting() override { BusDisconnect(); }
            VQ::Aabb GetWorldBounds() const override { return VQ::Aabb::CreateNull(); }
            VQ::Aabb GetLocalBounds() const override
            {
                // The exchange empties the member before the action runs, so a nested or later
                // query cannot start it again. The first answer is the box of size 1, later ones
                // the box of size 2, which shows which query a stored union came from.
                if (std::function<void()> action = std::exchange(m_action, nullptr))
                {
                    action();
                    return VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 1, 1, 1);
                }
                return VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 2, 2, 2);
            }
            // Mutable because the const bounds query uses it up.
            mutable std::function<void()> m_action;
        };
        VQ::Entity& changing = Activate(6, true);
        VQ::Entity& leaving = Activate(7, true, VQ::Vector3(100, 0, 0));
        // Both handlers connect after their entities were activated, since activation also asks
        // for bounds and would use up the action before the tick.
        Reacting refreshAgain(changing.GetId(), [&] { m_system.RefreshEntityLocalBoundsUnion(changing.GetId()); });
        Reacting deactivate(leaving.GetId(), [&] { leaving.Deactivate(); });
        m_system.RefreshEntityLocalBoundsUnion(changing.GetId());
        m_system.RefreshEntityLocalBoundsUnion(leaving.GetId());

        VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.016f, VQ::ScriptTimePoint());
        // Only the entity that stayed active may keep an entry, although the other one still
        // returned a valid box after deactivating itself inside the query.
        EXPECT_EQ(m_octree.GetDefaultVisibilityScene()->GetEntryCount(), 1u) << "the deactivated entity's entry is not put back";
        EXPECT_EQ(SceneBoxes().size(), 1u);
        EXPECT_FALSE(m_system.GetEntityLocalBoundsUnion(leaving.GetId()).IsValid());
        // The second tick serves the refresh requested during the first one, so the box of size 2
        // replaces the box of size 1.
        VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.016f, VQ::ScriptTimePoint());
        EXPECT_TRUE(m_system.GetEntityLocalBoundsUnion(changing.GetId()) == VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 2, 2, 2))
            << "a refresh asked for during the recomputation is kept for the next tick";
        changing.Deactivate();
        EXPECT_EQ(m_octree.GetDefaultVisibilityScene()->GetEntryCount(), 0u);
    }

    TEST_F(BoundsUnion, BoundsAnswersMayDisconnectTheSystemWhileAnEntityActivates)
    {
        //! Shuts the system down from inside the bounds query made while its entity activates.
        struct Disconnecting : VqFramework::BoundsRequestBus::Handler
        {
            Disconnecting(VQ::EntityId id, EntityVisibilityBoundsUnionSystem& system) : m_system(system) { BusConnect(id); }
            ~Disconnecting() override { BusDisconnect(); }
            VQ::Aabb GetWorldBounds() const override { return VQ::Aabb::CreateNull(); }
            VQ::Aabb GetLocalBounds() const override
            {
                m_system.Disconnect();
                return VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 1, 1, 1);
            }
            EntityVisibilityBoundsUnionSystem& m_system;
        };
        VQ::Entity& entity = AddEntity(8);
        entity.CreateComponent<VqFramework::TransformComponent>();
        // The entity is set up by hand because this handler has to be connected before activation,
        // when the query that triggers the disconnect is made.
        Disconnecting disconnecting(entity.GetId(), m_system);
        entity.Init();
        entity.Activate();
        EXPECT_EQ(m_octree.GetDefaultVisibilityScene()->GetEntryCount(), 0u) << "a disconnected system puts no entry in the scene";
        EXPECT_FALSE(m_system.GetEntityLocalBoundsUnion(entity.GetId()).IsValid());
        // Deactivating after the system has left must also leave the scene empty.
        entity.Deactivate();
        EXPECT_EQ(m_octree.GetDefaultVisibilityScene()->GetEntryCount(), 0u);
    }

    TEST_F(BoundsUnion, UnionsCombineEveryAnswerAndFallBack)
    {
        VQ::Entity& entity = Activate(4, true, VQ::Vector3(1, 2, 3));
        // With no handler connected, the world union falls back to the unit box around the
        // entity's position, here (0.5, 1.5, 2.5) to (1.5, 2.5, 3.5).
        EXPECT_TRUE(VqFramework::CalculateEntityWorldBoundsUnion(&entity) == VQ::Aabb::CreateCenterRadius(VQ::Vector3(1, 2, 3), 0.5f));
        FixedBounds first(entity.GetId(), VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 1, 1, 1), VQ::Aabb::CreateFromMinMaxValues(-1, 0, 0, 0, 1, 1));
        // The world boxes are unrelated to the local ones. Moving the local union by the entity's
        // position would give (1,1,3)-(4,3,4), so the expected (-1,0,0)-(6,6,6) can only come from
        // asking for world bounds.
        FixedBounds second(entity.GetId(), VQ::Aabb::CreateFromMinMaxValues(2, -1, 0, 3, 0, 1), VQ::Aabb::CreateFromMinMaxValues(5, 5, 5, 6, 6, 6));
        EXPECT_TRUE(VqFramework::CalculateEntityLocalBoundsUnion(&entity) == VQ::Aabb::CreateFromMinMaxValues(0, -1, 0, 3, 1, 1));
        EXPECT_TRUE(VqFramework::CalculateEntityWorldBoundsUnion(&entity) == VQ::Aabb::CreateFromMinMaxValues(-1, 0, 0, 6, 6, 6));
        entity.Deactivate();

        // An entity with neither a transform nor a handler has nothing to fall back on, so its
        // union is invalid.
        VQ::Entity& bare = AddEntity(5);
        EXPECT_FALSE(VqFramework::CalculateEntityWorldBoundsUnion(&bare).IsValid());
    }
} // namespace
