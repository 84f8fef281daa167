/*
 * Checks how a transform component places entities in a hierarchy: moving, parenting, activation
 * order, static transforms, script access, loading older data, and listeners that act while they
 * are being told. Make builds an entity with a configured transform and leaves it inactive, so a
 * test picks the activation order and can listen before anything is sent. Most tests then change a
 * parent or a place and compare the text gathered in the shared m_log with the exact expected
 * sequence. Warnings and errors are read from the fixture's m_trace, so tests that loop over cases
 * clear it where a case counts its own messages.
 */
#include <VqFramework/Components/TransformComponent.h>
#include <VqFramework/Visibility/IEntityBoundsUnion.h>

#include <Tests/Support/Deadline.h>
#include <Tests/Support/EntityApplicationFixture.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using VqFramework::TransformComponent;

    // Pure translation without rotation or scale, so along a chain the world x is the plain sum of
    // the local ones: At(1, 0, 0) under At(1, 0, 0) stands at x = 2.
    VQ::Transform At(float x, float y, float z) { return VQ::Transform::CreateTranslation(VQ::Vector3(x, y, z)); }

    // A named function rather than a lambda because the script test registers its address, which
    // lets a script turn a plain number into an entity id.
    VQ::EntityId MakeId(VQ::u64 value) { return VQ::EntityId(value); }

    // An invalid id prints as 4294967295, the number the expected logs show wherever there is no
    // parent.
    std::string Text(VQ::EntityId id) { return std::to_string(static_cast<unsigned long long>(static_cast<VQ::u64>(id))); }

    //! Writes every notification heard at the ids it listens to, one word each, in order.
    class NotificationLog : public VQ::TransformNotificationBus::MultiHandler
    {
    public:
        // Leaves the bus while the log is still whole, so no notification can reach a handler
        // whose string is already destroyed.
        ~NotificationLog() override { BusDisconnect(); }

        void OnTransformChanged(const VQ::Transform&, const VQ::Transform& world) override
        {
            // The bus id tells which entity the message is about, since one log listens at several
            // ids. It exists only during a dispatch, so this must not be called directly. The x is
            // cut to a whole number: entity 1 at x = 3 gives "moved1@3 ", and a fractional place
            // would lose its fraction.
            m_log += "moved" + Text(*VQ::TransformNotificationBus::GetCurrentBusId()) + "@" + std::to_string(static_cast<int>(world.GetTranslation().GetX())) + " ";
        }
        void OnParentChanged(VQ::EntityId oldParent, VQ::EntityId newParent) override
        {
            // Old parent before new parent: entity 2 leaving parent 1 for none gives
            // "parent2:1>4294967295 ".
            m_log += "parent" + Text(*VQ::TransformNotificationBus::GetCurrentBusId()) + ":" + Text(oldParent) + ">" + Text(newParent) + " ";
        }
        // Names the child but not the parent that heard it. As it does not ask for the current bus
        // id, it can also be called outside a dispatch, as the hierarchy order test does to place
        // a marker in the log.
        void OnChildAdded(VQ::EntityId child) override { m_log += "added" + Text(child) + " "; }
        void OnChildRemoved(VQ::EntityId child) override { m_log += "removed" + Text(child) + " "; }

        // Hands over the text and empties the log in one step, so each check covers just what was
        // sent since the previous one.
        std::string Take() { return std::exchange(m_log, std::string()); }

    private:
        std::string m_log;
    };

    // Stands in for the bounds union for as long as it lives, registering itself on construction
    // and unregistering on destruction. Tests create it after activation so that moves sent while
    // activating are not counted. Its bounds queries answer with null boxes, as only the update
    // calls matter here.
    class BoundsUnionSpy : public VqFramework::IEntityBoundsUnion
    {
    public:
        BoundsUnionSpy() { VQ::Interface<VqFramework::IEntityBoundsUnion>::Register(this); }
        ~BoundsUnionSpy() override { VQ::Interface<VqFramework::IEntityBoundsUnion>::Unregister(this); }
        void RefreshEntityLocalBoundsUnion(VQ::EntityId) override {}
        VQ::Aabb GetEntityLocalBoundsUnion(VQ::EntityId) const override { return VQ::Aabb::CreateNull(); }
        VQ::Aabb GetEntityWorldBoundsUnion(VQ::EntityId) const override { return VQ::Aabb::CreateNull(); }
        void ProcessEntityBoundsUnionRequests() override {}
        // Keeps the raw pointer in call order. Tests compare the address or check for emptiness;
        // the pointer must not be followed, since an entity may be destroyed later in the test.
        void OnTransformUpdated(VQ::Entity* entity) override { m_moved.push_back(entity); }
        std::vector<VQ::Entity*> m_moved;
    };

    class TransformComponentTest : public VqComponentTest::EntityApplicationFixture
    {
    protected:
        // The descriptor goes to the base fixture, which makes the component type known before any
        // test calls CreateComponent.
        TransformComponentTest()
            : EntityApplicationFixture({ TransformComponent::CreateDescriptor() })
        {
        }

        //! An initialised entity with a transform at the translation, child of the parent when one is given.
        TransformComponent* Make(VQ::u64 id, const VQ::Transform& local, VQ::EntityId parent = VQ::EntityId(), bool isStatic = false,
            bool keepWorld = false)
        {
            VQ::Entity& entity = AddEntity(id);
            auto* transform = entity.CreateComponent<TransformComponent>();
            // The one transform given here serves as both local and world place, which is why a
            // child configured at x = 1 reports world x = 1 until its parent is found.
            VQ::TransformConfig config(local);
            config.m_parentId = parent;
            config.m_isStatic = isStatic;
            if (keepWorld)
            {
                config.m_parentActivationTransformMode = VQ::TransformConfig::ParentActivationTransformMode::MaintainCurrentWorldTransform;
            }
            // Configured before Init, so the parent id and the static flag are in place when the
            // entity activates.
            EXPECT_TRUE(transform->SetConfiguration(config));
            // Stops short of activation. Callers rely on this to connect listeners first, to
            // activate children before parents, or to move a static transform while that is still
            // allowed.
            entity.Init();
            return transform;
        }

        // Shared by the tests of this fixture. A test that loops over cases disconnects it at the
        // end of a case, otherwise entities of the earlier case would go on writing into it.
        NotificationLog m_log;
    };
} // namespace

TEST_F(TransformComponentTest, ARootNotifiesOnceOnActivationWithLocalEqualToWorld)
{
    TransformComponent* root = Make(1, At(3, 0, 0));
    // Connected before activation, because the messages under test are sent during it.
    m_log.BusConnect(VQ::EntityId(1));
    EntityOf(1).Activate();
    // Even a root sends the parent message, with the invalid id on both sides, and it comes after
    // the move.
    EXPECT_EQ(m_log.Take(), "moved1@3 parent1:4294967295>4294967295 ");
    EXPECT_EQ(root->GetLocalTM(), root->GetWorldTM());
    float x = 0.0f;
    VQ::TransformBus::EventResult(x, VQ::EntityId(1), &VQ::TransformInterface::GetWorldX);
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(EntityOf(1).GetTransform(), root);
}

TEST_F(TransformComponentTest, AStaticTransformMovesUntilItsEntityActivatesAndNeverAfter)
{
    TransformComponent* still = Make(1, At(3, 0, 0), VQ::EntityId(), true);
    // The entity is initialised but not yet active, the last moment at which a static transform
    // accepts a new place.
    still->SetWorldTM(At(4, 0, 0));
    EXPECT_EQ(still->GetWorldX(), 4.0f) << "in Init a static transform still moves";
    m_log.BusConnect(VQ::EntityId(1));
    EntityOf(1).Activate();
    EXPECT_EQ(m_log.Take(), "parent1:4294967295>4294967295 ") << "a static root sends no move at activation";
    EXPECT_EQ(still->GetWorldX(), 4.0f);
    // Tries three routes, a whole world transform, a single local axis and a relative move. All of
    // them must be ignored, leaving x at 4 and the log empty.
    still->SetWorldTM(At(5, 0, 0));
    still->SetLocalX(6.0f);
    still->MoveEntity(VQ::Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(still->GetWorldX(), 4.0f);
    EXPECT_EQ(still->GetLocalX(), 4.0f);
    EXPECT_EQ(m_log.Take(), "");
}

TEST_F(TransformComponentTest, AnEntityCannotBeItsOwnParent)
{
    TransformComponent* root = Make(1, At(1, 0, 0));
    EntityOf(1).Activate();
    m_log.BusConnect(VQ::EntityId(1));
    // The refusal leaves a warning, no parent and an empty log. Listening starts after activation
    // so that its messages do not blur that check.
    root->SetParent(VQ::EntityId(1));
    EXPECT_TRUE(Warned("An entity can not be set as its own parent."));
    EXPECT_FALSE(root->GetParentId().IsValid());
    EXPECT_EQ(m_log.Take(), "");
}

// Both ways of setting a parent must refuse a descendant, at one level down and at two. Accepting
// one would close the hierarchy into a ring, which has no top from which to work out a world
// place.
TEST_F(TransformComponentTest, ADescendantIsRefusedAsParentAndNothingChanges)
{
    struct Case
    {
        VQ::u64 newParent;
        bool relative;
    };
    // 1 > 2 > 3 > 4: entity 2 asked to hang under its child or its grandchild.
    const Case cases[] = { { 3, false }, { 4, true } };
    VQ::u64 base = 0;
    for (const Case& c : cases)
    {
        // Gives every case fresh ids, 11 to 14 and then 21 to 24, because entities of the earlier
        // case still exist in the fixture.
        base += 10;
        Make(base + 1, At(1, 0, 0));
        TransformComponent* middle = Make(base + 2, At(1, 0, 0), VQ::EntityId(base + 1));
        Make(base + 3, At(1, 0, 0), VQ::EntityId(base + 2));
        Make(base + 4, At(1, 0, 0), VQ::EntityId(base + 3));
        for (VQ::u64 id = base + 1; id <= base + 4; ++id)
        {
            EntityOf(id).Activate();
            m_log.BusConnect(VQ::EntityId(id));
        }
        // Activation leaves messages of its own. Trace and log are emptied here so that the checks
        // below see just what the refused call did.
        m_trace.Clear();
        m_log.Take();
        const VQ::EntityId newParent(base + c.newParent);
        // With base 10 the first case asks entity 12 to go under 13; with base 20 the second asks
        // 22 to go under 24, this time through the relative call.
        c.relative ? middle->SetParentRelative(newParent) : middle->SetParent(newParent);
        EXPECT_TRUE(Warned("An entity can not be set as a child of its own descendant.")) << c.newParent;
        EXPECT_TRUE(m_trace.Errors().empty()) << c.newParent;
        EXPECT_EQ(middle->GetParentId(), VQ::EntityId(base + 1)) << "the old parent stays";
        EXPECT_EQ(m_log.Take(), "") << "nothing is sent for a refused parent";
        // Three means the entity itself, its child and its grandchild, so the branch is still
        // whole.
        EXPECT_EQ(middle->GetEntityAndAllDescendants().size(), 3u);
        // One from the root plus one of its own gives world x = 2, the place it had before the
        // refused call.
        EXPECT_TRUE(middle->GetWorldTM().IsClose(At(2, 0, 0)));
        m_log.BusDisconnect();
    }
}

// Covers parent ids that come from configuration and so do not pass through SetParent. Nothing is
// wrong until the last entity of a ring activates; that one has to give up its parent, and the
// other links must stay.
TEST_F(TransformComponentTest, StoredParentsThatLeadBackToTheEntityAreDroppedWhereTheLoopCloses)
{
    // A ring of two and a ring of three, each activated in order; an entity naming itself.
    const std::vector<std::vector<VQ::u64>> rings = { { 1, 2 }, { 11, 12, 13 }, { 21 } };
    for (const std::vector<VQ::u64>& ring : rings)
    {
        m_trace.Clear();
        for (std::size_t i = 0; i < ring.size(); ++i)
        {
            // Each entity names the next as its parent and the last names the first: 11 under 12,
            // 12 under 13, 13 under 11. With one entity the index wraps to 0 at once, so 21 names
            // itself.
            Make(ring[i], At(1, 0, 0), VQ::EntityId(ring[(i + 1) % ring.size()]));
        }
        for (VQ::u64 id : ring)
        {
            EntityOf(id).Activate();
        }
        std::size_t parented = 0;
        for (VQ::u64 id : ring)
        {
            // The cast holds because every entity here was made by Make, which gives it this
            // component as its transform.
            TransformComponent* transform = static_cast<TransformComponent*>(EntityOf(id).GetTransform());
            parented += transform->GetParentId().IsValid() ? 1 : 0;
            // A loop left in place would make the walk revisit entities and return more than the
            // ring holds, or not end at all.
            EXPECT_LE(transform->GetEntityAndAllDescendants().size(), ring.size()) << id;
        }
        // Rings of 2, 3 and 1 must end with 1, 2 and 0 valid parents.
        EXPECT_EQ(parented, ring.size() - 1) << "only the link that closed the loop is gone";
        if (ring.size() == 1)
        {
            // An entity naming itself is reported as a warning, unlike a longer ring, which yields
            // exactly one error.
            EXPECT_TRUE(Warned("An entity can not be set as its own parent."));
        }
        else
        {
            ASSERT_EQ(m_trace.Errors().size(), 1u);
            EXPECT_NE(m_trace.Errors().front().find("lead back to it; it keeps no parent."), std::string::npos) << m_trace.Errors().front();
        }
    }
}

TEST_F(TransformComponentTest, AChildFollowsItsParentOrKeepsItsWorldPlace)
{
    TransformComponent* parent = Make(1, At(1, 0, 0));
    TransformComponent* child = Make(2, At(0, 2, 0), VQ::EntityId(1));
    EntityOf(1).Activate();
    EntityOf(2).Activate();
    // The parent at (1, 0, 0) plus the local (0, 2, 0) gives (1, 2, 0).
    EXPECT_TRUE(child->GetWorldTM().IsClose(At(1, 2, 0)));
    EXPECT_EQ(child->GetParent(), parent);

    m_log.BusConnect(VQ::EntityId(2));
    parent->SetWorldX(5.0f);
    EXPECT_EQ(m_log.Take(), "moved2@5 ");
    EXPECT_TRUE(child->GetWorldTM().IsClose(At(5, 2, 0)));

    // From here a parent move is absorbed by the local transform. With the parent at 7 and the
    // child staying at world x = 5, the local x becomes 5 - 7 = -2.
    child->SetOnParentChangedBehavior(VQ::OnParentChangedBehavior::KeepWorld);
    parent->SetWorldX(7.0f);
    EXPECT_EQ(m_log.Take(), "") << "keeping the world place sends nothing";
    EXPECT_TRUE(child->GetWorldTM().IsClose(At(5, 2, 0)));
    EXPECT_TRUE(child->GetLocalTM().IsClose(At(-2, 2, 0)));
}

// Pins the order of delivery: listeners at the parent's id, then the child and its listeners, then
// the parent's own changed event. Code bound to that event may therefore count on the children
// having moved already.
TEST_F(TransformComponentTest, AChangeRunsDownTheHierarchyBeforeTheEventOfTheEntityThatStartedIt)
{
    TransformComponent* parent = Make(1, At(0, 0, 0));
    Make(2, At(1, 0, 0), VQ::EntityId(1));
    // Listening at the parent before the child does, so the parent's own listeners hear it first.
    m_log.BusConnect(VQ::EntityId(1));
    m_log.BusConnect(VQ::EntityId(2));
    EntityOf(1).Activate();
    EntityOf(2).Activate();
    m_log.Take();
    // Writes "added99 " straight into the same log. No entity 99 exists; the word marks where the
    // event fell among the bus messages.
    VQ::TransformChangedEventHandler handler([this](const VQ::Transform&, const VQ::Transform&) { m_log.OnChildAdded(VQ::EntityId(99)); });
    parent->BindTransformChangedEventHandler(handler);
    parent->SetWorldX(2.0f);
    // The parent goes to 2 and the child, with local x = 1, to 3.
    EXPECT_EQ(m_log.Take(), "moved1@2 moved2@3 added99 ");

    // A handler built without a callback must be turned down with a message when it is bound.
    VQ::TransformChangedEventHandler empty;
    parent->BindTransformChangedEventHandler(empty);
    EXPECT_TRUE(m_trace.Saw("Handler callback is null"));
}

TEST_F(TransformComponentTest, UnparentingKeepsTheWorldAndTellsTheOldParent)
{
    Make(1, At(1, 0, 0));
    TransformComponent* child = Make(2, At(0, 2, 0), VQ::EntityId(1));
    EntityOf(1).Activate();
    EntityOf(2).Activate();
    m_log.BusConnect(VQ::EntityId(1));
    m_log.BusConnect(VQ::EntityId(2));
    VQStd::vector<VQ::ChildChangeType> changes;
    VQ::ChildChangedEventHandler childHandler([&changes](VQ::ChildChangeType type, VQ::EntityId) { changes.push_back(type); });
    // Binds through the bus by entity id, which needs entity 1 to be active and connected at this
    // point.
    VQ::TransformBus::Event(VQ::EntityId(1), &VQ::TransformInterface::BindChildChangedEventHandler, childHandler);

    child->SetParent(VQ::EntityId());
    // The child reports two moves, both at its unchanged world x = 1, then the parent change, and
    // last the old parent hears of the removal. A change in how often or in what order these are
    // sent shows up here.
    EXPECT_EQ(m_log.Take(), "moved2@1 moved2@1 parent2:1>4294967295 removed2 ");
    EXPECT_TRUE(child->GetWorldTM().IsClose(At(1, 2, 0)));
    // Without a parent, local and world must agree, so the local transform has taken over the
    // former world place (1, 2, 0).
    EXPECT_EQ(child->GetLocalTM(), child->GetWorldTM());
    EXPECT_EQ(changes, (VQStd::vector<VQ::ChildChangeType>{ VQ::ChildChangeType::ChildRemoved }));
}

// A parent id may be set before that entity is active. The id is stored and announced at once,
// while the place is settled when the parent activates: 10 + 1 = 11 when the local transform is
// kept, or a local x of 1 - 10 = -9 when the world place is kept.
TEST_F(TransformComponentTest, AParentThatIsNotActiveYetIsTakenUpWhenItActivates)
{
    struct Case
    {
        bool keepWorld;
        VQ::Transform world;
        VQ::Transform local;
    };
    // The parent sits at x = 10; the child starts at x = 1 in both transforms.
    const Case cases[] = {
        { false, At(11, 0, 0), At(1, 0, 0) },
        { true, At(1, 0, 0), At(-9, 0, 0) },
    };
    VQ::u64 next = 10;
    for (const Case& c : cases)
    {
        // Ids run 10 and 11 for the first case, 12 and 13 for the second, so both pairs can live
        // in the fixture together.
        const VQ::u64 parentId = next++;
        const VQ::u64 childId = next++;
        Make(parentId, At(10, 0, 0));
        TransformComponent* child = Make(childId, At(1, 0, 0));
        EntityOf(childId).Activate();
        m_log.BusConnect(VQ::EntityId(childId));
        if (c.keepWorld)
        {
            child->SetParent(VQ::EntityId(parentId));
        }
        else
        {
            child->SetParentRelative(VQ::EntityId(parentId));
        }
        // Just the parent message so far; a move is not sent, as the child cannot know its new
        // place yet.
        EXPECT_EQ(m_log.Take(), "parent" + Text(VQ::EntityId(childId)) + ":4294967295>" + Text(VQ::EntityId(parentId)) + " ");
        EXPECT_TRUE(child->GetWorldTM().IsClose(At(1, 0, 0)));
        // The stored id is not enough for this pointer, which stays null until the parent
        // activates.
        EXPECT_EQ(child->GetParent(), nullptr);

        EntityOf(parentId).Activate();
        EXPECT_TRUE(child->GetWorldTM().IsClose(c.world)) << c.keepWorld;
        EXPECT_TRUE(child->GetLocalTM().IsClose(c.local)) << c.keepWorld;
        // The move is sent in the keep-world case too, although world x stays at 1: the log then
        // reads "moved13@1 ".
        EXPECT_EQ(m_log.Take(), "moved" + Text(VQ::EntityId(childId)) + "@" + std::to_string(static_cast<int>(c.world.GetTranslation().GetX())) + " ");
        m_log.BusDisconnect();
    }
}

// An active static child cannot be moved, so relative parenting may not shift it: it stays at
// world x = 1 where the movable child goes to 10 + 1 = 11.
TEST_F(TransformComponentTest, RelativeParentingKeepsTheLocalTransformUnlessStatic)
{
    struct Case
    {
        bool isStatic;
        VQ::Transform world;
    };
    const Case cases[] = { { false, At(11, 0, 0) }, { true, At(1, 0, 0) } };
    // The start value matters: the static child gets id 13, and the expected warning spells out
    // that id and name.
    VQ::u64 next = 10;
    for (const Case& c : cases)
    {
        const VQ::u64 parentId = next++;
        const VQ::u64 childId = next++;
        Make(parentId, At(10, 0, 0));
        TransformComponent* child = Make(childId, At(1, 0, 0), VQ::EntityId(), c.isStatic);
        EntityOf(parentId).Activate();
        EntityOf(childId).Activate();
        child->SetParentRelative(VQ::EntityId(parentId));
        EXPECT_TRUE(child->GetWorldTM().IsClose(c.world)) << c.isStatic;
    }
    EXPECT_TRUE(Warned("Entity 'e13' [13] has static transform, but parent has non-static transform."));
}

TEST_F(TransformComponentTest, DeactivatingAChildTellsTheParentAndReactivatingTellsItAgain)
{
    Make(1, At(0, 0, 0));
    Make(2, At(0, 0, 0), VQ::EntityId(1));
    EntityOf(1).Activate();
    EntityOf(2).Activate();
    m_log.BusConnect(VQ::EntityId(1));
    VQStd::vector<VQ::ChildChangeType> changes;
    VQ::ChildChangedEventHandler childHandler([&changes](VQ::ChildChangeType type, VQ::EntityId) { changes.push_back(type); });
    VQ::TransformBus::Event(VQ::EntityId(1), &VQ::TransformInterface::BindChildChangedEventHandler, childHandler);

    // The child keeps its parent id while inactive, which is how it finds the same parent again on
    // reactivation.
    EntityOf(2).Deactivate();
    EXPECT_EQ(m_log.Take(), "removed2 ");
    // Connected after the deactivation, so that the check above covers just what the parent hears.
    m_log.BusConnect(VQ::EntityId(2));
    EntityOf(2).Activate();
    // Reactivation reports the parent as 1>1, since the stored id did not change, and the parent
    // hears of the child after that.
    EXPECT_EQ(m_log.Take(), "moved2@0 parent2:1>1 added2 ");
    EXPECT_EQ(changes, (VQStd::vector<VQ::ChildChangeType>{ VQ::ChildChangeType::ChildRemoved, VQ::ChildChangeType::ChildAdded }));
}

// Calls Activate and Deactivate on the component itself, past the entity's own state, so that they
// come out of balance. The parent must still list the child once, tell of it once and pass each
// move on once.
TEST_F(TransformComponentTest, StartedTwiceOrStoppedWithoutAStartAChildIsOneChildOfItsParent)
{
    TransformComponent* parent = Make(1, At(1, 0, 0));
    TransformComponent* child = Make(2, At(1, 0, 0), VQ::EntityId(1));
    EntityOf(1).Activate();
    m_log.BusConnect(VQ::EntityId(1));
    // Entity 2 is not active yet, so this stop has no matching start.
    child->Deactivate();
    EXPECT_EQ(m_log.Take(), "") << "a child never started is no child to take away";
    EntityOf(2).Activate();
    EXPECT_EQ(m_log.Take(), "added2 ");
    child->Activate();
    EXPECT_EQ(m_log.Take(), "") << "started again, it is not added again";
    EXPECT_EQ(parent->GetChildren(), VQStd::vector<VQ::EntityId>{ VQ::EntityId(2) });
    EXPECT_TRUE(child->GetWorldTM().IsClose(At(2, 0, 0)));

    m_log.BusConnect(VQ::EntityId(2));
    parent->SetWorldX(5.0f);
    const std::string moves = m_log.Take();
    // The order of the two words is left open. Equal length together with both words found proves
    // one move each: every word has 9 characters, so 18 leaves no room for a second copy.
    EXPECT_EQ(moves.size(), std::string("moved1@5 moved2@6 ").size()) << moves;
    EXPECT_NE(moves.find("moved1@5 "), std::string::npos) << moves;
    EXPECT_NE(moves.find("moved2@6 "), std::string::npos) << "one move each: " << moves;
    child->Deactivate();
    // The second stop must stay silent, hence a single "removed2 " for both calls.
    child->Deactivate();
    EXPECT_EQ(m_log.Take(), "removed2 ");
    EXPECT_TRUE(parent->GetChildren().empty());
    EXPECT_TRUE(m_trace.Asserts().empty());
}

TEST_F(TransformComponentTest, ADeactivatedParentLeavesItsChildWhereItIs)
{
    Make(1, At(1, 0, 0));
    TransformComponent* child = Make(2, At(1, 0, 0), VQ::EntityId(1));
    EntityOf(1).Activate();
    EntityOf(2).Activate();
    EntityOf(1).Deactivate();
    // The parent object is gone for the child, which now acts as a root: its place 1 + 1 = 2 is
    // kept and becomes its local transform as well.
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_TRUE(child->GetWorldTM().IsClose(At(2, 0, 0)));
    EXPECT_EQ(child->GetLocalTM(), child->GetWorldTM());
    child->SetWorldX(4.0f);
    // Local follows world directly, which shows that the inactive parent's offset of 1 is no
    // longer taken off.
    EXPECT_EQ(child->GetLocalX(), 4.0f);
}

TEST_F(TransformComponentTest, DescendantsAreListedBreadthFirst)
{
    TransformComponent* root = Make(1, At(0, 0, 0));
    Make(2, At(0, 0, 0), VQ::EntityId(1));
    Make(3, At(0, 0, 0), VQ::EntityId(1));
    Make(4, At(0, 0, 0), VQ::EntityId(2));
    Make(5, At(0, 0, 0), VQ::EntityId(4));
    // Children come up before their parents, so every link is completed late. Entity 3 activates
    // before 2, which is why the expected lists put 3 first.
    for (VQ::u64 id : { 5, 4, 3, 2, 1 })
    {
        EntityOf(id).Activate();
    }
    const auto ids = [](std::initializer_list<VQ::u64> values) {
        VQStd::vector<VQ::EntityId> result;
        for (VQ::u64 value : values)
        {
            result.push_back(VQ::EntityId(value));
        }
        return result;
    };
    EXPECT_EQ(root->GetChildren(), ids({ 3, 2 }));
    // Level by level: 3 and 2 under the root, then 4 under 2, then 5 under 4.
    EXPECT_EQ(root->GetAllDescendants(), ids({ 3, 2, 4, 5 }));
    EXPECT_EQ(root->GetEntityAndAllDescendants(), ids({ 1, 3, 2, 4, 5 }));
    EXPECT_TRUE(EntityOf(5).FindComponent<TransformComponent>()->GetWorldTM().IsClose(At(0, 0, 0)));
}

TEST_F(TransformComponentTest, WorldMovesReachTheBoundsUnionAndLocalMovesDoNot)
{
    TransformComponent* root = Make(1, At(0, 0, 0));
    EntityOf(1).Activate();
    // Created after activation, so the list starts empty and holds just the moves made below.
    BoundsUnionSpy spy;
    root->SetLocalTM(At(1, 0, 0));
    EXPECT_TRUE(spy.m_moved.empty());
    root->SetWorldTranslation(VQ::Vector3(2.0f, 0.0f, 0.0f));
    // One entry after two moves: the local one was not passed on, the world one was passed on
    // once.
    EXPECT_EQ(spy.m_moved, (std::vector<VQ::Entity*>{ &EntityOf(1) }));
}

TEST_F(TransformComponentTest, PartialSettersChangeOnePartAndRotationsTurnAboutTheLocalAxes)
{
    TransformComponent* root = Make(1, At(1, 2, 3));
    EntityOf(1).Activate();
    root->SetLocalUniformScale(2.0f);
    EXPECT_EQ(root->GetWorldUniformScale(), 2.0f);
    EXPECT_EQ(root->GetLocalScale(), VQ::Vector3(2.0f));
    // A second call on purpose, to show that the warning is not repeated.
    root->GetLocalScale();
    // Once per process: a test run that called it before has used up the warning.
    EXPECT_LE(m_trace.Messages("warning").size(), 1u) << "the deprecation is told once";

    // A quarter turn in radians. Around Z it carries the X axis onto Y, which the next turns build
    // on.
    const float quarter = 1.5707963f;
    root->RotateAroundLocalZ(quarter);
    EXPECT_TRUE(root->GetLocalRotationQuaternion().IsClose(VQ::Quaternion::CreateRotationZ(quarter)));
    root->RotateAroundLocalX(quarter);
    // The second turn is about the already turned X axis, which now points along world Y.
    const VQ::Quaternion expected = VQ::Quaternion::CreateRotationY(quarter) * VQ::Quaternion::CreateRotationZ(quarter);
    // The new turn stands on the left of the product because it is expressed in world axes: first
    // Z, then world Y.
    EXPECT_TRUE(root->GetWorldRotationQuaternion().IsClose(expected));
    // Neither turn nor scaling may shift the entity from its starting point.
    EXPECT_TRUE(root->GetWorldTranslation().IsClose(VQ::Vector3(1.0f, 2.0f, 3.0f)));

    root->SetWorldRotation(VQ::Vector3(0.0f, 0.0f, quarter));
    EXPECT_TRUE(root->GetWorldRotation().IsClose(VQ::Vector3(0.0f, 0.0f, quarter)));
    // With no parent a local axis is also a world axis, so y changes in both while x keeps its 1.
    root->SetLocalY(9.0f);
    EXPECT_EQ(root->GetWorldY(), 9.0f);
    EXPECT_EQ(root->GetWorldX(), 1.0f);
}

// A negative scale flips the local axis, so the same positive angle turns the other way: scale -2
// must give a quarter turn of -1.5707963 about Z. A zero scale gives no direction, and the turn is
// then expected to count as positive.
TEST_F(TransformComponentTest, ALocalTurnTakesItsAxisSignFromTheScaleAndSurvivesAZeroScale)
{
    struct Case
    {
        float scale;
        float axisSign;
    };
    const Case cases[] = { { 1.0f, 1.0f }, { -2.0f, -1.0f }, { 0.0f, 1.0f } };
    const float quarter = 1.5707963f;
    VQ::u64 id = 0;
    for (const Case& c : cases)
    {
        TransformComponent* turned = Make(++id, At(0, 0, 0));
        EntityOf(id).Activate();
        turned->SetLocalUniformScale(c.scale);
        turned->RotateAroundLocalZ(quarter);
        EXPECT_TRUE(turned->GetLocalRotationQuaternion().IsFinite()) << c.scale;
        EXPECT_TRUE(turned->GetLocalRotationQuaternion().IsClose(VQ::Quaternion::CreateRotationZ(c.axisSign * quarter))) << c.scale;
        // Returns to a normal scale because a NaN left in the rotation by the zero scale would
        // survive this and show in the world transform.
        turned->SetLocalUniformScale(1.0f);
        EXPECT_TRUE(turned->GetWorldTM().IsFinite()) << c.scale;
    }
}

TEST_F(TransformComponentTest, ConfigurationsOfAnotherTypeAreRefused)
{
    // Entity 7 is never created. The id is just stored, and must come back unchanged from the
    // configuration.
    TransformComponent* root = Make(1, At(1, 0, 0), VQ::EntityId(7), true);
    VQ::TransformConfig out;
    EXPECT_TRUE(root->GetConfiguration(out));
    EXPECT_EQ(out.m_parentId, VQ::EntityId(7));
    EXPECT_TRUE(out.m_isStatic);
    EXPECT_TRUE(out.m_worldTransform.IsClose(At(1, 0, 0)));
    VQ::ComponentConfig other;
    // A plain base configuration carries no transform, so both directions must return false
    // instead of treating it as a TransformConfig.
    EXPECT_FALSE(root->SetConfiguration(other));
    EXPECT_FALSE(root->GetConfiguration(other));

    // A copy takes the stored settings, parent id and static flag, but has no parent object, since
    // it belongs to no active entity.
    TransformComponent copy(*root);
    EXPECT_EQ(copy.GetParentId(), VQ::EntityId(7));
    EXPECT_TRUE(copy.IsStaticTransform());
    EXPECT_EQ(copy.GetParent(), nullptr);
}

TEST_F(TransformComponentTest, ScriptsMoveEntitiesThroughTheTransformBus)
{
    TransformComponent* root = Make(1, At(1, 0, 0));
    EntityOf(1).Activate();
    VQ::BehaviorContext behavior;
    // Math and entity types come first, because the transform's reflected methods take and return
    // them.
    VQ::MathReflect(&behavior);
    VQ::Entity::Reflect(&behavior);
    TransformComponent::Reflect(&behavior);
    behavior.Method("MakeId", &MakeId);
    {
        // The inner scope ends the script context before the behavior context it is bound to.
        VQ::ScriptContext script;
        script.BindTo(&behavior);
        std::string error;
        // Gathers script messages so that a failed Execute prints its cause through the assertion.
        script.SetErrorHook([&error](VQ::ScriptContext*, VQ::ScriptContext::ErrorType, const char* message) { error += message; });
        // The script asks entity 2 for its x although no such entity exists; the call must pass
        // without a script error, or Execute would fail. The behavior value 1 is expected to
        // arrive as KeepWorld.
        ASSERT_TRUE(script.Execute(R"(
            TransformBus.Event.SetWorldX(MakeId(1), 4)
            x = TransformBus.Event.GetWorldX(MakeId(1))
            missing = TransformBus.Event.GetWorldX(MakeId(2))
            TransformBus.Event.SetOnParentChangedBehavior(MakeId(1), 1)
            typeMatches = tostring(TransformComponentTypeId) == '{22B10178-39B6-4C12-BB37-77DB45FDD3B6}'
        )")) << error;
        EXPECT_EQ(root->GetWorldX(), 4.0f);
        EXPECT_EQ(root->GetOnParentChangedBehavior(), VQ::OnParentChangedBehavior::KeepWorld);
        VQ::ScriptDataContext dc;
        float x = 0.0f;
        ASSERT_TRUE(script.FindGlobal("x", dc) && dc.ReadValue(0, x));
        // The data context is reused for the next global, so what it holds is released first, and
        // again before the script context collects and goes away.
        dc.Reset();
        EXPECT_EQ(x, 4.0f);
        bool typeMatches = false;
        ASSERT_TRUE(script.FindGlobal("typeMatches", dc) && dc.ReadValue(0, typeMatches));
        dc.Reset();
        EXPECT_TRUE(typeMatches);
        script.GarbageCollect();
    }
    EXPECT_NE(behavior.FindClassByReflectedName("TransformConfig"), nullptr);
}

// Saves a component as XML, then edits the text into what versions 2 and 3 wrote and loads it
// again. The edits depend on the exact spelling of the version and the static element, so raising
// the class version means changing the searched text here too.
TEST_F(TransformComponentTest, OlderDataLoadsWithTheStaticFlagAndWithoutTheDroppedElement)
{
    VQ::SerializeContext context;
    VQ::MathReflect(&context);
    VQ::Entity::Reflect(&context);
    TransformComponent::Reflect(&context);

    TransformComponent original;
    VQ::TransformConfig config(At(1, 2, 3));
    // Set to true so that the loads differ: true has to come from the data, false from the missing
    // element.
    config.m_isStatic = true;
    original.SetConfiguration(config);
    VQStd::vector<VQ::u8> bytes;
    VQ::IO::ByteContainerStream stream(&bytes);
    ASSERT_TRUE(VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamXml, &original, TransformComponent::RTTI_Type(), &context));
    const std::string saved(bytes.begin(), bytes.end());

    // Copies the text into a buffer of its own for each load, as the stream works on a writable
    // byte vector. The caller owns the result, and a failed load gives null.
    const auto load = [&context](const std::string& text) {
        VQStd::vector<VQ::u8> data(text.begin(), text.end());
        VQ::IO::ByteContainerStream in(&data);
        return std::unique_ptr<TransformComponent>(VQ::Utils::LoadObjectFromStream<TransformComponent>(in, &context));
    };
    std::unique_ptr<TransformComponent> current = load(saved);
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->IsStaticTransform());
    EXPECT_TRUE(current->GetWorldTM().IsClose(At(1, 2, 3)));

    // Version 2 had no static flag.
    std::string version2 = saved;
    const std::size_t header = version2.find("version=\"5\"");
    ASSERT_NE(header, std::string::npos) << saved;
    // Old and new text both have 11 characters, so offsets behind the header do not shift. That is
    // what lets the version 3 edit below reuse header and flag, although they were found in the
    // version 2 string.
    version2.replace(header, 11, "version=\"2\"");
    const std::size_t flag = version2.find("<Class name=\"bool\" field=\"IsStatic\"");
    ASSERT_NE(flag, std::string::npos) << saved;
    // Removes the element up to its line end and leaves the line break. The flag was already
    // located, so erasing does not disturb the later use of its offset.
    version2.erase(flag, version2.find('\n', flag) - flag);
    std::unique_ptr<TransformComponent> older = load(version2);
    ASSERT_TRUE(older) << version2;
    EXPECT_FALSE(older->IsStaticTransform());
    EXPECT_TRUE(older->GetWorldTM().IsClose(At(1, 2, 3)));

    // Version 3 carried a scale interpolation flag that later versions dropped.
    std::string version3 = saved;
    version3.replace(header, 11, "version=\"3\"");
    const std::size_t end = version3.find('\n', flag);
    std::string dropped = version3.substr(flag, end - flag);
    // Turns a copy of the static flag's line into the dropped element by changing its field name,
    // which keeps type and layout valid. It goes in right after the static flag.
    dropped.replace(dropped.find("IsStatic"), 8, "InterpolateScale");
    version3.insert(end + 1, dropped + "\n");
    // Messages of the earlier loads must not count: the check below demands that the dropped
    // element is passed over without a warning or error.
    m_trace.Clear();
    std::unique_ptr<TransformComponent> third = load(version3);
    ASSERT_TRUE(third) << version3;
    EXPECT_TRUE(third->IsStaticTransform());
    EXPECT_TRUE(m_trace.Messages("warning").empty() && m_trace.Messages("error").empty()) << version3;
}

// A listener of the parent change acts on the child while that change is still being told. The
// tables state what a later listener and both possible parents may hear: each change in the order
// it was made, and no child reported to a parent it did not stay with or reach.
TEST_F(TransformComponentTest, AParentChangedListenerMayChangeTheParentAgainOrEndTheEntity)
{
    const VQ::EntityId none;
    const VQ::EntityId first(1);
    const VQ::EntityId second(2);
    using Pairs = std::vector<std::pair<VQ::EntityId, VQ::EntityId>>;
    using Changes = VQStd::vector<VQ::ChildChangeType>;
    constexpr auto added = VQ::ChildChangeType::ChildAdded;
    constexpr auto removed = VQ::ChildChangeType::ChildRemoved;
    enum class Reaction
    {
        ToAnother,
        ToTheSame,
        Deactivate,
        Destroy,
    };
    struct Case
    {
        const char* name;
        Reaction reaction;
        Pairs heard; //!< by a listener after the one that reacts
        Changes firstHears;
        Changes secondHears;
        VQ::EntityId parentAfter;
    };
    // With another parent, the first one hears added and then removed, the second added. Setting
    // the same parent again is told as first to first but adds the child once. After deactivation
    // no parent hears of a child, though the id stays stored. After destruction nobody hears
    // anything.
    const Case cases[] = {
        { "another parent", Reaction::ToAnother, { { none, first }, { first, second } }, { added, removed }, { added }, second },
        { "the same parent", Reaction::ToTheSame, { { none, first }, { first, first } }, { added }, {}, first },
        { "deactivation", Reaction::Deactivate, { { none, first } }, {}, {}, first },
        { "destruction", Reaction::Destroy, {}, {}, {}, none },
    };
    for (const Case& c : cases)
    {
        // Each case reuses the ids 1, 2 and 3, so the entities of the previous case have to go
        // first.
        m_entities.clear();
        Make(1, At(1, 0, 0));
        Make(2, At(2, 0, 0));
        TransformComponent* child = Make(3, At(0, 0, 0));
        for (VQ::u64 id : { 1, 2, 3 })
        {
            EntityOf(id).Activate();
        }
        Changes firstHeard;
        Changes secondHeard;
        VQ::ChildChangedEventHandler atFirst([&firstHeard](VQ::ChildChangeType type, VQ::EntityId) { firstHeard.push_back(type); });
        VQ::ChildChangedEventHandler atSecond([&secondHeard](VQ::ChildChangeType type, VQ::EntityId) { secondHeard.push_back(type); });
        VQ::TransformBus::Event(first, &VQ::TransformInterface::BindChildChangedEventHandler, atFirst);
        VQ::TransformBus::Event(second, &VQ::TransformInterface::BindChildChangedEventHandler, atSecond);

        bool reacted = false;
        VQ::ParentChangedEventHandler reacting(
            [&](VQ::EntityId, VQ::EntityId)
            {
                // Reacts to the first change only. The reaction sets a parent itself, which calls
                // this handler again, and without the guard it would not end.
                if (std::exchange(reacted, true))
                {
                    return;
                }
                switch (c.reaction)
                {
                case Reaction::ToAnother:
                    child->SetParent(second);
                    break;
                case Reaction::ToTheSame:
                    child->SetParent(first);
                    break;
                case Reaction::Deactivate:
                    EntityOf(3).Deactivate();
                    break;
                case Reaction::Destroy:
                    // Destroys the entity from inside its own event, so the component's code is
                    // still on the stack and must not touch its members when control returns.
                    std::erase_if(m_entities, [](const auto& entity) { return entity->GetId() == VQ::EntityId(3); });
                    break;
                }
            });
        Pairs heard;
        VQ::ParentChangedEventHandler listening([&heard](VQ::EntityId from, VQ::EntityId to) { heard.emplace_back(from, to); });
        // Binding order matters: the reacting handler has to run before the listening one, or the
        // table would not show what is told after a reaction.
        child->BindParentChangedEventHandler(reacting);
        child->BindParentChangedEventHandler(listening);

        child->SetParent(first);
        EXPECT_EQ(heard, c.heard) << c.name;
        EXPECT_EQ(firstHeard, c.firstHears) << c.name;
        EXPECT_EQ(secondHeard, c.secondHears) << c.name;
        // After destruction child is a dangling pointer, so its parent id may be read in the other
        // cases only.
        if (c.reaction != Reaction::Destroy)
        {
            EXPECT_EQ(child->GetParentId(), c.parentAfter) << c.name;
        }
    }
}

// Destroys the entity from a move listener, on the bus or on the component's event, for world
// moves, local moves and unparenting. Whatever would come after that listener, later handlers and
// the bounds union, must not be told.
TEST_F(TransformComponentTest, AListenerOfAMoveMayEndTheEntity)
{
    //! Ends the entity on the first move it hears at its id.
    class Ending : public VQ::TransformNotificationBus::Handler
    {
    public:
        explicit Ending(std::function<void()> end)
            : m_end(std::move(end))
        {
            BusConnect(VQ::EntityId(1));
        }
        ~Ending() override { BusDisconnect(); }
        void OnTransformChanged(const VQ::Transform&, const VQ::Transform&) override { m_end(); }

    private:
        std::function<void()> m_end;
    };
    using Move = void (*)(TransformComponent&);
    const struct
    {
        const char* name;
        bool throughTheBus; //!< else through the component's own event
        Move move;
    } cases[] = {
        { "world move, bus", true, [](TransformComponent& t) { t.SetWorldTM(At(5, 0, 0)); } },
        { "world move, event", false, [](TransformComponent& t) { t.SetWorldTM(At(5, 0, 0)); } },
        { "local move, bus", true, [](TransformComponent& t) { t.SetLocalTM(At(5, 0, 0)); } },
        { "unparenting, bus", true, [](TransformComponent& t) { t.SetParent(VQ::EntityId()); } },
        { "unparenting, event", false, [](TransformComponent& t) { t.SetParent(VQ::EntityId()); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_entities.clear();
        Make(2, At(2, 0, 0));
        // Starts under a parent so that the unparenting rows have something to leave; that change
        // is told as a move as well.
        TransformComponent* moved = Make(1, At(1, 0, 0), VQ::EntityId(2));
        EntityOf(2).Activate();
        EntityOf(1).Activate();
        BoundsUnionSpy spy;
        int ends = 0;
        // Shared by both routes. It counts its calls, so a second move told after the entity is
        // gone would show as ends = 2.
        const auto end = [&] {
            ++ends;
            std::erase_if(m_entities, [](const auto& entity) { return entity->GetId() == VQ::EntityId(1); });
        };
        std::vector<VQ::Transform> heardAfter;
        VQ::TransformChangedEventHandler ending([&](const VQ::Transform&, const VQ::Transform&) { end(); });
        VQ::TransformChangedEventHandler later([&](const VQ::Transform&, const VQ::Transform& world) { heardAfter.push_back(world); });
        std::unique_ptr<Ending> endingOnTheBus;
        if (c.throughTheBus)
        {
            // Made after activation, otherwise the move sent while activating would already end
            // the entity.
            endingOnTheBus = std::make_unique<Ending>(end);
        }
        else
        {
            moved->BindTransformChangedEventHandler(ending);
        }
        // Bound after the ending handler, so in the event rows it is next in line when the entity
        // goes away.
        moved->BindTransformChangedEventHandler(later);
        // From here moved points to a destroyed component; the checks below use local data only.
        c.move(*moved);
        EXPECT_EQ(ends, 1);
        EXPECT_TRUE(heardAfter.empty()) << "a listener heard of a move of an entity that is gone";
        EXPECT_TRUE(spy.m_moved.empty()) << "the bounds union was handed an entity that is gone";
    }
}

// Long chains, one closed into a loop at its far end: every link checks its parents as it activates, and that check
// must not climb the whole chain each time.
TEST_F(TransformComponentTest, ALongChainActivatesInTimeAndItsLoopIsDroppedOnce)
{
    struct Case
    {
        VQ::u64 length;
        bool closed;
    };
    // The open chain is long enough for a climb to the top at every link to cost about five
    // billion steps, 100000 times 100000 halved. The closed one adds the loop check at its last
    // link.
    for (const Case& each : { Case{ 100000, false }, Case{ 2000, true } })
    {
        const VQ::u64 length = each.length;
        const bool closed = each.closed;
        SCOPED_TRACE(closed ? "closed" : "open");
        m_trace.Clear();
        // The open chain's entities, ids 1 to 100000, still exist in the fixture, so the closed
        // chain starts well above them.
        const VQ::u64 first = closed ? 200001 : 1;
        std::vector<TransformComponent*> chain;
        chain.reserve(length);
        for (VQ::u64 id = first; id < first + length; ++id)
        {
            // Each link hangs under the one before it. The first has no parent when open; when
            // closed it names the last, so 200001 names 202000, which does not activate until the
            // end.
            const VQ::EntityId parent = id > first ? MakeId(id - 1) : closed ? MakeId(first + length - 1) : VQ::EntityId();
            chain.push_back(Make(id, At(1, 0, 0), parent));
        }
        {
            // Its scope holds the activation loop alone, so creating the entities does not count
            // against the time.
            VqTest::Deadline deadline("activating a long chain of entities");
            for (TransformComponent* link : chain)
            {
                link->GetEntity()->Activate();
            }
        }
        if (!closed)
        {
            // Every link adds 1 to x, giving 100000 at the end, a whole number that a float holds
            // exactly, so plain equality is fine.
            EXPECT_EQ(chain.back()->GetWorldX(), static_cast<float>(length));
        }
        // The far end dropped the link that closed the loop and heads the chain now.
        TransformComponent* root = closed ? chain.back() : chain.front();
        // In the closed case the last link lost its parent but is still named by the first, so the
        // walk runs 202000, 200001, 200002 and on to 201999, reaching every link once.
        EXPECT_EQ(root->GetEntityAndAllDescendants().size(), length);
        std::size_t parented = 0;
        for (TransformComponent* link : chain)
        {
            parented += link->GetParentId().IsValid() ? 1 : 0;
        }
        EXPECT_EQ(parented, length - 1);
        // One error for the whole loop, not one for every link in it.
        EXPECT_EQ(m_trace.Errors().size(), closed ? 1u : 0u);
        // From the far end back, so that no deactivation moves the rest of the chain.
        for (auto link = chain.rbegin(); link != chain.rend(); ++link)
        {
            (*link)->GetEntity()->Deactivate();
        }
    }
}

// A listener of a move may move the entity again from inside: every listener, at the id and through the changed
// event, ends told where the entity is, never the older place that was still being told.
TEST_F(TransformComponentTest, APlaceSetByAListenerOfAMoveIsTheLastEveryoneHears)
{
    // Passes the world x of each move at one id to a callback, so the same class serves as
    // recorder and as the listener that acts.
    class Mover : public VQ::TransformNotificationBus::Handler
    {
    public:
        Mover(VQ::u64 id, std::function<void(float)> heard)
            : m_heard(std::move(heard))
        {
            BusConnect(VQ::EntityId(id));
        }
        ~Mover() override { BusDisconnect(); }
        void OnTransformChanged(const VQ::Transform&, const VQ::Transform& world) override { m_heard(world.GetTranslation().GetX()); }

    private:
        std::function<void(float)> m_heard;
    };
    // One row for each way a move is told, as the second move may be started from either. The ids
    // differ because the first row's entity is still there.
    const struct
    {
        const char* m_row;
        VQ::u64 m_id;
        bool m_byEvent; // else by a listener at the id
    } rows[] = { { "moved again by a listener at the id", 1, false }, { "moved again by a changed event handler", 2, true } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.m_row);
        TransformComponent* transform = Make(row.m_id, At(0, 0, 0));
        EntityOf(row.m_id).Activate();
        bool acted = false;
        const auto act = [&](bool byEvent)
        {
            // The route is tested first, so a call from the other route does not use up the single
            // action. Acting once is needed because the new move calls the same listener again.
            if (byEvent == row.m_byEvent && !std::exchange(acted, true))
            {
                transform->SetWorldTM(At(3, 0, 0));
            }
        };
        // Listeners on both sides of the acting one, whichever order each way of telling uses.
        std::vector<float> heard[4];
        // The recorders are declared after the lists they write to, so they disconnect before
        // those lists are destroyed.
        Mover before(row.m_id, [&](float x) { heard[0].push_back(x); });
        Mover acting(row.m_id, [&](float) { act(false); });
        Mover after(row.m_id, [&](float x) { heard[1].push_back(x); });
        VQ::TransformChangedEventHandler eventBefore([&](const VQ::Transform&, const VQ::Transform& world) { heard[2].push_back(world.GetTranslation().GetX()); });
        VQ::TransformChangedEventHandler eventActing([&](const VQ::Transform&, const VQ::Transform&) { act(true); });
        VQ::TransformChangedEventHandler eventAfter([&](const VQ::Transform&, const VQ::Transform& world) { heard[3].push_back(world.GetTranslation().GetX()); });
        // Bound with the acting handler in the middle, so one recorder has already heard x = 2
        // when the second move starts and the other has not.
        transform->BindTransformChangedEventHandler(eventBefore);
        transform->BindTransformChangedEventHandler(eventActing);
        transform->BindTransformChangedEventHandler(eventAfter);

        // Going to 2 makes the acting listener go on to 3 from inside this call, and both moves
        // have been told by the time it returns.
        transform->SetWorldTM(At(2, 0, 0));
        ASSERT_TRUE(acted);
        EXPECT_EQ(transform->GetWorldTM().GetTranslation().GetX(), 3.0f);
        for (const std::vector<float>& places : heard)
        {
            ASSERT_FALSE(places.empty());
            // Only the last value counts. A recorder may have heard 2 before, but 3 followed by 2
            // would leave it with a place the entity has already left.
            EXPECT_EQ(places.back(), 3.0f);
        }
    }
}
