/*
 * Tests the editor transform component on real entities: how it holds its local and world
 * placement, changes parent, tells listeners, refuses bad input, and reads data saved in older
 * formats. The fixture keeps the entities in a map by id, and the stub application's entity lookup
 * reads that same map, so an entity made there can be found by its id and one erased there is gone
 * for the code under test too. Tests build a small hierarchy, change it directly or through a bus,
 * then compare placements, the order of logged announcements and the recorded trace messages.
 * Parents are normally made and activated before their children. Tests whose failure would crash
 * or exhaust memory do their work in a child process and report through its exit code.
 */
#include "RecordingToolsApplication.h"

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/ToolsComponents/EditorLockComponent.h>
#include <VqToolsFramework/ToolsComponents/TransformComponent.h>

#include <VqFramework/Components/TransformComponent.h>

#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/BoundedAddressSpace.h>
#include <Tests/Support/Deadline.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{
    using VqToolsFramework::Components::EditorTransform;
    using VqToolsFramework::Components::TransformComponent;
    using VqToolsFramework::Components::TransformComponentMessageBus;
    using VqToolsFramework::Components::TransformComponentMessages;

    // An id that is not valid comes out as 4294967295, which is why the expected log lines show
    // that number wherever an entity has no parent.
    std::string Text(VQ::EntityId id) { return std::to_string(static_cast<unsigned long long>(static_cast<VQ::u64>(id))); }

    ::testing::AssertionResult Near(const VQ::Vector3& actual, const VQ::Vector3& expected, float tolerance = 1e-4f)
    {
        // Rotations pass through degrees, radians and a matrix, so vectors are compared with a
        // small tolerance and not for equality.
        if (actual.IsClose(expected, tolerance))
        {
            return ::testing::AssertionSuccess();
        }
        // EXPECT_TRUE on a plain bool would print no more than "false"; this result carries both
        // vectors into the failure message.
        return ::testing::AssertionFailure() << "(" << actual.GetX() << ", " << actual.GetY() << ", " << actual.GetZ() << ") instead of ("
                                             << expected.GetX() << ", " << expected.GetY() << ", " << expected.GetZ() << ")";
    }

    //! Writes, in order, what is announced about the entities it listens to and the parent changes the host hears.
    class Announcements
        : public VQ::TransformNotificationBus::MultiHandler
        , public VqToolsFramework::ToolsApplicationEventBus::Handler
    {
    public:
        // The host's bus is joined at once and without an id, so "host" lines can come from
        // whichever entity changes. The transform bus is joined per entity through Listen, and
        // nothing is heard there before that call.
        Announcements() { VqToolsFramework::ToolsApplicationEventBus::Handler::BusConnect(); }
        ~Announcements() override
        {
            // Both buses are left in the destructor body, while the log and the callback still
            // exist, so no message can arrive at members that are already gone.
            VQ::TransformNotificationBus::MultiHandler::BusDisconnect();
            VqToolsFramework::ToolsApplicationEventBus::Handler::BusDisconnect();
        }
        void OnTransformChanged(const VQ::Transform&, const VQ::Transform&) override
        {
            // The message does not say who moved, and one handler can listen to several ids, so
            // the id is taken from the bus. It exists during a dispatch, so this method must be
            // reached through the bus and not called directly.
            m_log.push_back("moved " + Text(*VQ::TransformNotificationBus::GetCurrentBusId()));
        }
        void OnParentChanged(VQ::EntityId oldParent, VQ::EntityId newParent) override
        {
            // The line holds the old and the new parent but not the entity. A test that listens to
            // several entities cannot tell from it whose parent changed.
            m_log.push_back("parent " + Text(oldParent) + ">" + Text(newParent));
            if (m_onHeard)
            {
                // The callback gets a reference into the log. It must finish reading the text
                // before it does something that logs again, because a growing vector moves its
                // strings.
                m_onHeard(m_log.back());
            }
        }
        // The answer is combined with the one already there: a listener can withdraw permission
        // but cannot give back what another one refused.
        void QueryParentChange(bool& allowed, VQ::EntityId, VQ::EntityId) override { allowed = allowed && m_allow; }
        // The new parent comes before the old one here, the reverse of OnParentChanged. The log
        // line puts them back as old>new, so both kinds of line read the same way.
        void EntityParentChanged(VQ::EntityId entity, VQ::EntityId newParent, VQ::EntityId oldParent) override
        {
            m_log.push_back("host " + Text(entity) + ":" + Text(oldParent) + ">" + Text(newParent));
            if (m_onHeard)
            {
                m_onHeard(m_log.back());
            }
        }

        void Listen(VQ::EntityId id) { VQ::TransformNotificationBus::MultiHandler::BusConnect(id); }

        // Set to false, it refuses whatever parent change this object is asked about, whichever
        // parents are involved.
        bool m_allow = true;
        // One log serves both buses, so the order between a host line and a transform line can be
        // checked as well.
        std::vector<std::string> m_log;
        //! Runs after a parent change is logged, as a listener's own work for it would.
        std::function<void(const std::string&)> m_onHeard;
    };

    class EditorTransformTest : public ::testing::Test
    {
    protected:
        // Saving and loading need the entity, the component base and the transform itself
        // reflected in the serialize context before a test body runs.
        EditorTransformTest()
        {
            VQ::Entity::Reflect(&m_app.Serialize());
            VqToolsFramework::Components::EditorComponentBase::Reflect(&m_app.Serialize());
            TransformComponent::Reflect(&m_app.Serialize());
            // The map is read at the time of each lookup, so entities made or erased later are
            // seen correctly. An unknown id gives null, as does an id whose entity is still being
            // built in Make.
            m_app.m_findEntity = [this](const VQ::EntityId& id) -> VQ::Entity*
            {
                auto found = m_entities.find(static_cast<VQ::u64>(id));
                return found == m_entities.end() ? nullptr : found->second.get();
            };
        }
        ~EditorTransformTest() override
        {
            // The entities must go while the descriptor of their components still exists. Left to
            // member destruction they would go after this body, and so after the release.
            m_entities.clear();
            m_descriptor->ReleaseDescriptor();
        }

        //! An entity with an editor transform at the local translation, initialised and, unless asked otherwise, active.
        TransformComponent* Make(VQ::u64 id, const VQ::Vector3& translation = VQ::Vector3::CreateZero(), VQ::EntityId parent = VQ::EntityId(),
            bool activate = true)
        {
            // Making an id a second time replaces its entity: the new one is built first, then the
            // assignment destroys the old one. Loops over cases rely on this to start afresh, and
            // pointers from the earlier call are dead from then on.
            auto& entity = m_entities[id];
            entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), "e" + std::to_string(id));
            // Nothing here deletes the component; it belongs to the entity it is added to. The
            // returned pointer is therefore good for as long as the entity stays in the map.
            auto* transform = new TransformComponent();
            EditorTransform data;
            data.m_translate = translation;
            // Placement and parent are set before the component has an entity, as loaded data
            // would be, so no parent change is announced. The translation counts in the parent's
            // space: (1, 0, 0) under a parent at (2, 0, 0) is (3, 0, 0) in the world.
            transform->SetLocalEditorTransform(data);
            transform->SetParent(parent);
            entity->AddComponent(transform);
            entity->Init();
            if (activate)
            {
                entity->Activate();
            }
            return transform;
        }

        // An id that is not in the map throws here. Code that may run after an erase has to check
        // the count first.
        VQ::Entity& EntityOf(VQ::u64 id) { return *m_entities.at(id); }

        VqTest::ReflectionApplicationStub m_app;
        VqTest::RecordingTrace m_trace;
        VqTest::RecordingToolsApplication m_tools;
        VQ::ComponentDescriptor* m_descriptor = TransformComponent::CreateDescriptor();
        // Declared last, so the entities are made after, and would be destroyed before, the
        // application and the recorders they use.
        std::map<VQ::u64, std::unique_ptr<VQ::Entity>> m_entities;
    };

    // Besides the defaults, the test reads the deprecated scale twice and expects one warning.
    // Comparing the whole list also shows that no other call here warns.
    TEST_F(EditorTransformTest, ANewComponentIsAtTheOriginAndWarnsOnceAboutTheDeprecatedScale)
    {
        TransformComponent* transform = Make(1);
        EXPECT_TRUE(Near(transform->GetLocalTranslation(), VQ::Vector3::CreateZero()));
        EXPECT_TRUE(Near(transform->GetLocalRotation(), VQ::Vector3::CreateZero()));
        // The default is stored and not computed, so exact equality is right here.
        EXPECT_EQ(transform->GetLocalUniformScale(), 1.0f);
        EXPECT_TRUE(transform->GetWorldTM().IsClose(VQ::Transform::Identity()));
        EXPECT_TRUE(Near(transform->GetLocalScale(), VQ::Vector3::CreateOne()));
        EXPECT_TRUE(Near(transform->GetLocalScale(), VQ::Vector3::CreateOne()));
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "TransformComponent: GetLocalScale is deprecated, please use GetLocalUniformScale instead" });
    }

    TEST_F(EditorTransformTest, RotationIsStoredInDegreesAndReadInRadians)
    {
        TransformComponent* transform = Make(1);
        transform->SetLocalRotation(VQ::Vector3(0.0f, 0.0f, 1.5707964f));
        // A quarter turn goes in as 1.5707964 radians and must be held as 90 degrees; the next
        // check reads it back in radians.
        EXPECT_TRUE(Near(transform->GetLocalEditorTransform().m_rotate, VQ::Vector3(0.0f, 0.0f, 90.0f)));
        EXPECT_TRUE(Near(transform->GetLocalRotation(), VQ::Vector3(0.0f, 0.0f, 1.5707964f)));
        // Turning about the local x axis of a frame turned 90 degrees about z is turning about world y.
        transform->RotateAroundLocalX(1.5707964f);
        // The quarter turn about world y carries z (0, 0, 1) to x (1, 0, 0). A turn about world x
        // by mistake would carry it to (0, -1, 0), so the result tells the two axes apart.
        const VQ::Vector3 forward = transform->GetWorldTM().TransformVector(VQ::Vector3(0.0f, 0.0f, 1.0f));
        EXPECT_TRUE(Near(forward, VQ::Vector3(1.0f, 0.0f, 0.0f)));
    }

    TEST_F(EditorTransformTest, SetParentKeepsTheWorldTransformAndSetParentRelativeTheLocalOne)
    {
        struct Case
        {
            const char* name;
            bool relative;
            VQ::Vector3 world;
            VQ::Vector3 local;
        };
        // The parent is at x = 2 and the child starts at x = 5. Keeping the world placement gives
        // a local x of 5 - 2 = 3; keeping the local one gives a world x of 2 + 5 = 7.
        const Case kCases[] = {
            { "SetParent", false, VQ::Vector3(5.0f, 0.0f, 0.0f), VQ::Vector3(3.0f, 0.0f, 0.0f) },
            { "SetParentRelative", true, VQ::Vector3(7.0f, 0.0f, 0.0f), VQ::Vector3(5.0f, 0.0f, 0.0f) },
        };
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(c.name);
            // Both entities are replaced for each case, so the second case again begins with a
            // child that has no parent.
            Make(10, VQ::Vector3(2.0f, 0.0f, 0.0f));
            TransformComponent* child = Make(11, VQ::Vector3(5.0f, 0.0f, 0.0f));
            Announcements heard;
            heard.Listen(VQ::EntityId(11));
            if (c.relative)
            {
                child->SetParentRelative(VQ::EntityId(10));
            }
            else
            {
                child->SetParent(VQ::EntityId(10));
            }
            EXPECT_EQ(child->GetParentId(), VQ::EntityId(10));
            EXPECT_TRUE(Near(child->GetWorldTranslation(), c.world));
            EXPECT_TRUE(Near(child->GetLocalTranslation(), c.local));
            // Taking up the active parent may move the entity first; the change itself is announced last, in this order.
            ASSERT_GE(heard.m_log.size(), 3u);
            // The last three lines are compared: first the host, then the entity's own parent
            // change, then the move. The size check above must stop the test first, as stepping
            // back three from the end of a shorter log is undefined.
            EXPECT_EQ(std::vector<std::string>(heard.m_log.end() - 3, heard.m_log.end()),
                (std::vector<std::string>{ "host 11:4294967295>10", "parent 4294967295>10", "moved 11" }));
            // The component has several bases, so its pointer is converted to the interface type
            // before the two are compared.
            EXPECT_EQ(child->GetParent(), static_cast<VQ::TransformInterface*>(&*EntityOf(10).FindComponent<TransformComponent>()));
        }
    }

    TEST_F(EditorTransformTest, ARelativeParentChangeIsNotUndoneByTheRecordedWorldPlacement)
    {
        Make(10, VQ::Vector3(2.0f, 0.0f, 0.0f));
        // Activated at (5, 0, 0) without a parent: that world placement is recorded.
        TransformComponent* child = Make(11, VQ::Vector3(5.0f, 0.0f, 0.0f));
        child->SetParentRelative(VQ::EntityId(10));
        // If the world placement (5, 0, 0) recorded on activation were applied again under the new
        // parent, the local x would become 5 - 2 = 3 and the world x would stay at 5.
        EXPECT_TRUE(Near(child->GetLocalTranslation(), VQ::Vector3(5.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(Near(child->GetWorldTranslation(), VQ::Vector3(7.0f, 0.0f, 0.0f)));
    }

    TEST_F(EditorTransformTest, MovingToAnotherParentKeepsTheWorldTransformAndTheRegisteredChildren)
    {
        TransformComponent* first = Make(10, VQ::Vector3(2.0f, 0.0f, 0.0f));
        TransformComponent* second = Make(20, VQ::Vector3(0.0f, 4.0f, 0.0f));
        // Made inactive and started on the next line, so the child takes up a parent that was
        // stored before it started.
        TransformComponent* child = Make(11, VQ::Vector3(1.0f, 1.0f, 1.0f), VQ::EntityId(10), false);
        EntityOf(11).Activate();
        EXPECT_TRUE(Near(child->GetWorldTranslation(), VQ::Vector3(3.0f, 1.0f, 1.0f)));
        EXPECT_EQ(first->GetRegisteredChildIds(), VQStd::vector<VQ::EntityId>{ VQ::EntityId(11) });

        child->SetParent(VQ::EntityId(20));
        EXPECT_TRUE(Near(child->GetWorldTranslation(), VQ::Vector3(3.0f, 1.0f, 1.0f)));
        // The child stays at world (3, 1, 1); seen from the new parent at (0, 4, 0) that is (3, 1
        // - 4, 1) = (3, -3, 1).
        EXPECT_TRUE(Near(child->GetLocalTranslation(), VQ::Vector3(3.0f, -3.0f, 1.0f)));
        // The old parent has to drop the child and the new one has to gain it. Both ways of asking
        // for children are checked, because they are separate queries that must agree.
        EXPECT_TRUE(first->GetRegisteredChildIds().empty());
        EXPECT_EQ(second->GetRegisteredChildIds(), VQStd::vector<VQ::EntityId>{ VQ::EntityId(11) });
        EXPECT_TRUE(first->GetChildren().empty());
        EXPECT_EQ(second->GetChildren(), VQStd::vector<VQ::EntityId>{ VQ::EntityId(11) });

        // The new parent's moves reach the child.
        second->SetWorldTranslation(VQ::Vector3(0.0f, 0.0f, 0.0f));
        // With the parent at the origin, the local (3, -3, 1) found above is also the world
        // placement. Another value would mean the child had not heard the move or had changed its
        // local transform.
        EXPECT_TRUE(Near(child->GetWorldTranslation(), VQ::Vector3(3.0f, -3.0f, 1.0f)));
    }

    // A stopped child hears nothing of its parent: started again, it takes up where the parent is now, as at its first
    // start. Started twice, or stopped without a start, it stays one child of its parent.
    TEST_F(EditorTransformTest, AChildStartedAgainFollowsWhereItsParentMovedMeanwhileAndIsOneChild)
    {
        TransformComponent* parent = Make(10, VQ::Vector3(2.0f, 0.0f, 0.0f));
        TransformComponent* child = Make(11, VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::EntityId(10));
        ASSERT_TRUE(Near(child->GetWorldTranslation(), VQ::Vector3(3.0f, 0.0f, 0.0f)));

        // While the child is stopped its parent goes from x = 2 to x = 5. On the new start the
        // local x of 1 must be kept and the world x must become 5 + 1 = 6, not the 3 it had when
        // it stopped.
        EntityOf(11).Deactivate();
        parent->SetWorldTranslation(VQ::Vector3(5.0f, 0.0f, 0.0f));
        EntityOf(11).Activate();
        EXPECT_TRUE(Near(child->GetLocalTranslation(), VQ::Vector3(1.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(Near(child->GetWorldTranslation(), VQ::Vector3(6.0f, 0.0f, 0.0f))) << "where the parent is now";

        // This goes past the entity, which is already active, straight to the component, so the
        // component is started twice with no stop between. It must not register with its parent a
        // second time.
        child->Activate();
        EXPECT_TRUE(Near(child->GetWorldTranslation(), VQ::Vector3(6.0f, 0.0f, 0.0f)));
        // The reverse case: a component that is stopped without having been started. It must leave
        // the parent's list as it is, with 11 as the one child.
        TransformComponent* idle = Make(12, VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::EntityId(10), false);
        idle->Deactivate();
        EXPECT_EQ(parent->GetChildren(), VQStd::vector<VQ::EntityId>{ VQ::EntityId(11) });
        EXPECT_EQ(parent->GetRegisteredChildIds(), VQStd::vector<VQ::EntityId>{ VQ::EntityId(11) });
        // Moving the parent after the odd starts and stops shows that the connection still works:
        // 7 + 1 = 8 for the running child, and the same for the idle one once it is started.
        parent->SetWorldTranslation(VQ::Vector3(7.0f, 0.0f, 0.0f));
        EXPECT_TRUE(Near(child->GetWorldTranslation(), VQ::Vector3(8.0f, 0.0f, 0.0f)));
        EntityOf(12).Activate();
        EXPECT_TRUE(Near(idle->GetWorldTranslation(), VQ::Vector3(8.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A listener of a parent change may stop or destroy the entity: destroyed, the change is told no further and
    // nothing of the component is touched; stopped, the change is still told in full. Run in a child with freed memory
    // poisoned: a use of the destroyed component crashes it.
    TEST_F(EditorTransformTest, AListenerOfAParentChangeMayStopOrDestroyTheEntity)
    {
        // The first three rows destroy the entity at each stage of the telling, so each expected
        // list ends with the line at which that happened. The last row stops the entity at the
        // first stage and still expects the full list.
        const struct
        {
            const char* m_on;
            bool m_destroy;
            std::vector<std::string> m_heard;
        } rows[] = {
            { "host 11:4294967295>10", true, { "host 11:4294967295>10" } },
            { "parent 4294967295>10", true, { "host 11:4294967295>10", "parent 4294967295>10" } },
            { "event", true, { "host 11:4294967295>10", "parent 4294967295>10", "event" } },
            { "host 11:4294967295>10", false, { "host 11:4294967295>10", "parent 4294967295>10", "event" } },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(std::string(row.m_on) + (row.m_destroy ? ", destroyed" : ", stopped"));
            // EXPECT_EXIT runs this in a child process. The entities it makes and destroys do not
            // exist in the parent process, so each row begins from the same state.
            const auto run = [&]()
            {
                const VqTest::ScopedFreedMemoryPoison poison;
                Make(10, VQ::Vector3(1.0f, 0.0f, 0.0f));
                TransformComponent* child = Make(11, VQ::Vector3(2.0f, 0.0f, 0.0f));
                Announcements heard;
                heard.Listen(VQ::EntityId(11));
                const auto react = [&](const std::string& what)
                {
                    // The listener acts on its chosen line, and only while the entity exists and
                    // is active. The count is checked before EntityOf, which throws for an erased
                    // id.
                    if (what != row.m_on || m_entities.count(11) == 0 || EntityOf(11).GetState() != VQ::Entity::State::Active)
                    {
                        return;
                    }
                    if (row.m_destroy)
                    {
                        // The entity and its component are destroyed here while SetParent is still
                        // running further up the stack. That is the situation under test.
                        m_entities.erase(11);
                    }
                    else
                    {
                        EntityOf(11).Deactivate();
                    }
                };
                heard.m_onHeard = react;
                // This is the third way a parent change is told, after the host's bus and the
                // transform bus. It writes to the same log, so its place in the order is checked
                // too.
                VQ::ParentChangedEventHandler event(
                    [&](VQ::EntityId, VQ::EntityId)
                    {
                        heard.m_log.push_back("event");
                        react("event");
                    });
                child->BindParentChangedEventHandler(event);
                // In the rows that destroy, the pointer is dead when this returns. Nothing below
                // may use it except where the row says the entity was merely stopped.
                child->SetParent(VQ::EntityId(10));
                std::vector<std::string> changes;
                for (const std::string& line : heard.m_log)
                {
                    // Taking up an active parent may also announce moves. They are not part of
                    // this test, so lines that start with "moved" are left out of the comparison.
                    if (line.rfind("moved", 0) != 0)
                    {
                        changes.push_back(line);
                        // Printed from the child process, so that the output shows what was heard
                        // when a row fails.
                        std::fprintf(stderr, "heard: %s\n", line.c_str());
                    }
                }
                // Two things must hold: the lines heard are those of the row, and the entity is
                // gone exactly when the row destroys it.
                bool sound = changes == row.m_heard && (m_entities.count(11) == 0) == row.m_destroy;
                if (!row.m_destroy)
                {
                    sound = sound && child->GetParentId() == VQ::EntityId(10);
                }
                // The process ends at once, with no destructors run, so tearing down the fixture
                // can neither change the result nor touch the poisoned memory.
                std::_Exit(sound && m_trace.Asserts().empty() ? 0 : 4);
            };
            EXPECT_EXIT(run(), testing::ExitedWithCode(0), "") << "exit code 4: told further, or not told; a signal: freed memory used";
        }
    }

    // A listener of a parent change may change the parent again from inside, on any of the three ways it is told:
    // every listener hears the changes in order, and the last it hears is the parent the entity has.
    TEST_F(EditorTransformTest, AParentSetByAListenerOfAParentChangeIsTheLastEveryoneHears)
    {
        // Built from a default id and not written out, so the expected lines hold whatever number
        // stands for no parent.
        const std::string none = Text(VQ::EntityId());
        const struct
        {
            const char* m_on; // the way of telling the acting listener acts on
        } rows[] = { { "host" }, { "parent" }, { "event" } };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_on);
            // The listener leaves the child under 12, so everything is rebuilt for each row to
            // begin without a parent.
            m_entities.clear();
            Make(10);
            Make(12);
            TransformComponent* child = Make(11);
            // Listeners on both sides of the acting one, whichever order each bus tells them in.
            Announcements before;
            Announcements acting;
            Announcements after;
            std::vector<std::string> events[2];
            VQ::ParentChangedEventHandler eventBefore(
                [&](VQ::EntityId from, VQ::EntityId to) { events[0].push_back(Text(from) + ">" + Text(to)); });
            bool acted = false;
            const auto act = [&](const std::string& what)
            {
                // The name must match the start of the line, and the exchange lets the listener
                // act once. The inner change is told in the same ways, so without the flag it
                // would act again on its own change. Lines that do not match leave the flag unset.
                if (what.rfind(row.m_on, 0) == 0 && !std::exchange(acted, true))
                {
                    child->SetParent(VQ::EntityId(12));
                }
            };
            // The acting handler is bound between two that just record, so whether handlers are
            // told first to last or last to first, one of the recorders is told after it.
            VQ::ParentChangedEventHandler eventActing([&](VQ::EntityId, VQ::EntityId) { act("event"); });
            VQ::ParentChangedEventHandler eventAfter(
                [&](VQ::EntityId from, VQ::EntityId to) { events[1].push_back(Text(from) + ">" + Text(to)); });
            for (Announcements* heard : { &before, &acting, &after })
            {
                heard->Listen(VQ::EntityId(11));
            }
            // The one callback serves the "host" and "parent" rows through the log lines. In the
            // "event" row those lines do not match, and the bound handler above does the acting.
            acting.m_onHeard = act;
            child->BindParentChangedEventHandler(eventBefore);
            child->BindParentChangedEventHandler(eventActing);
            child->BindParentChangedEventHandler(eventAfter);

            child->SetParent(VQ::EntityId(10));
            // Without this check a row whose listener was never told would fail further down with
            // a misleading list.
            ASSERT_TRUE(acted);
            EXPECT_EQ(child->GetParentId(), VQ::EntityId(12));
            // The two bystanders are compared. Told directly from inside the first change, the one
            // after the acting listener would hear 10>12 before none>10 and end on the wrong
            // parent.
            for (const Announcements* heard : { &before, &after })
            {
                std::vector<std::string> changes;
                std::copy_if(heard->m_log.begin(), heard->m_log.end(), std::back_inserter(changes),
                    [](const std::string& line) { return line.rfind("moved", 0) != 0; });
                EXPECT_EQ(changes,
                    (std::vector<std::string>{ "host 11:" + none + ">10", "parent " + none + ">10", "host 11:10>12", "parent 10>12" }));
            }
            for (const std::vector<std::string>& heard : events)
            {
                // The bound handlers must see the same two steps in the same order, with the first
                // one's new parent as the second one's old parent.
                EXPECT_EQ(heard, (std::vector<std::string>{ none + ">10", "10>12" }));
            }
            EXPECT_TRUE(m_trace.Asserts().empty());
        }
    }

    // The chain is 10, then 11, then 12 below it. The root is offered itself, its child and its
    // grandchild, so a check of the direct parent alone would let the last one through.
    TEST_F(EditorTransformTest, ParentsThatWouldMakeACycleOrTheEntityItselfAreRefusedSilently)
    {
        TransformComponent* root = Make(10);
        Make(11, VQ::Vector3::CreateZero(), VQ::EntityId(10));
        Make(12, VQ::Vector3::CreateZero(), VQ::EntityId(11));
        // Made after the chain, so that what the log holds can come from the refused requests
        // alone.
        Announcements heard;
        heard.Listen(VQ::EntityId(10));
        for (VQ::u64 refused : { 10u, 11u, 12u })
        {
            root->SetParent(VQ::EntityId(refused));
            EXPECT_FALSE(root->GetParentId().IsValid()) << refused;
        }
        EXPECT_TRUE(heard.m_log.empty()) << ::testing::PrintToString(heard.m_log);
        EXPECT_TRUE(m_trace.Asserts().empty() && m_trace.Errors().empty())
            << ::testing::PrintToString(m_trace.Asserts()) << ::testing::PrintToString(m_trace.Errors());
    }

    TEST_F(EditorTransformTest, AHandlerThatRefusesTheChangeKeepsTheOldParentAndSilencesEverything)
    {
        Make(10);
        TransformComponent* child = Make(11);
        Announcements heard;
        heard.Listen(VQ::EntityId(11));
        heard.m_allow = false;
        // Starting the two entities may have left records with the tools application. They are
        // cleared so that the check below covers the refused change and nothing else.
        m_tools.m_log.clear();
        // A refusal has to come before anything is altered or told: the parent stays unset, no
        // move or parent line is logged, and the tools application records nothing.
        child->SetParent(VQ::EntityId(10));
        EXPECT_FALSE(child->GetParentId().IsValid());
        EXPECT_TRUE(heard.m_log.empty()) << ::testing::PrintToString(heard.m_log);
        EXPECT_TRUE(m_tools.m_log.empty());
    }

    TEST_F(EditorTransformTest, AParentGivenBeforeTheEntityStartsIsStoredWithoutAnnouncement)
    {
        Make(10, VQ::Vector3(1.0f, 0.0f, 0.0f));
        Announcements heard;
        // A listener can connect to an id before its entity exists, so what happens during Make is
        // heard from the beginning.
        heard.Listen(VQ::EntityId(11));
        TransformComponent* child = Make(11, VQ::Vector3::CreateZero(), VQ::EntityId(10));
        EXPECT_EQ(child->GetParentId(), VQ::EntityId(10));
        EXPECT_TRUE(Near(child->GetWorldTranslation(), VQ::Vector3(1.0f, 0.0f, 0.0f)));
        // Moves are allowed here, because starting under a parent at x = 1 places the child. Host
        // lines and parent lines are not.
        for (const std::string& line : heard.m_log)
        {
            EXPECT_EQ(line.rfind("host", 0), std::string::npos) << line;
            EXPECT_EQ(line.rfind("parent", 0), std::string::npos) << line;
        }
    }

    TEST_F(EditorTransformTest, TranslateByIgnoresTinyOffsetsAndWorksInTheParentsSpace)
    {
        TransformComponent* parent = Make(10);
        // The parent is turned 90 degrees about z and scaled by 2, so an offset that skipped
        // either part of the conversion would give a different local value.
        parent->SetLocalRotation(VQ::Vector3(0.0f, 0.0f, 1.5707964f));
        parent->SetLocalUniformScale(2.0f);
        TransformComponent* child = Make(11, VQ::Vector3::CreateZero(), VQ::EntityId(10));
        Announcements heard;
        heard.Listen(VQ::EntityId(11));
        TransformComponentMessageBus::Event(VQ::EntityId(11), &TransformComponentMessages::TranslateBy, VQ::Vector3(1e-8f, 0.0f, 0.0f));
        // The offset of 1e-8 is too small to count: not even a move is announced for it.
        EXPECT_TRUE(heard.m_log.empty());
        TransformComponentMessageBus::Event(VQ::EntityId(11), &TransformComponentMessages::TranslateBy, VQ::Vector3(1.0f, 0.0f, 0.0f));
        // The world offset (1, 0, 0), turned back by 90 degrees, is (0, -1, 0); divided by the
        // scale of 2 it is (0, -0.5, 0). In the world the child still ends at (1, 0, 0).
        EXPECT_TRUE(Near(child->GetLocalEditorTransform().m_translate, VQ::Vector3(0.0f, -0.5f, 0.0f)));
        EXPECT_TRUE(Near(child->GetWorldTranslation(), VQ::Vector3(1.0f, 0.0f, 0.0f)));
        // The list is compared whole, so the move must be announced once and not once per axis or
        // step.
        EXPECT_EQ(heard.m_log, std::vector<std::string>{ "moved 11" });
    }

    TEST_F(EditorTransformTest, AnEntityWhoseParentWentMissingKeepsItsRecordedWorldPlacement)
    {
        // Recorded under parent 10 at world (4, 5, 6), then saved; the copy is loaded with its parent gone.
        Make(10, VQ::Vector3(4.0f, 5.0f, 6.0f));
        TransformComponent* original = Make(11, VQ::Vector3::CreateZero(), VQ::EntityId(10));
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        // Text output is chosen because the test edits the saved data by searching for field names
        // in it.
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, original, TransformComponent::RTTI_Type(), &m_app.Serialize()));
        std::string text(bytes.begin(), bytes.end());
        const std::size_t parent = text.find("field=\"Parent Entity\"");
        ASSERT_NE(parent, std::string::npos) << text;
        // Seven is the length of value=" including the quote, so this points at the first
        // character of the parent's id.
        const std::size_t parentValue = text.find("value=\"", parent) + 7;
        // The saved id 10 is replaced by the number of an invalid id. The rest, including the
        // recorded world placement, stays as it was saved.
        text.replace(parentValue, text.find('"', parentValue) - parentValue, "4294967295");
        VQStd::vector<VQ::u8> edited(text.begin(), text.end());
        VQ::IO::ByteContainerStream in(&edited);
        auto* loaded = VQ::Utils::LoadObjectFromStream<TransformComponent>(in, &m_app.Serialize());
        ASSERT_TRUE(loaded) << text;

        // The loaded copy gets an entity of its own and does not go through Make, which would
        // create a fresh component. From AddComponent on, the entity owns it.
        m_entities[12] = std::make_unique<VQ::Entity>(VQ::EntityId(12), "e12");
        m_entities[12]->AddComponent(loaded);
        m_entities[12]->Init();
        m_entities[12]->Activate();
        EXPECT_FALSE(loaded->GetParentId().IsValid());
        // The saved local translation was zero, and the recorded world placement was the parent's
        // (4, 5, 6). With no parent left, the world placement becomes the local one, so the entity
        // stays where it was seen.
        EXPECT_TRUE(Near(loaded->GetLocalTranslation(), VQ::Vector3(4.0f, 5.0f, 6.0f))) << text;
    }

    TEST_F(EditorTransformTest, DescendantsAreListedBreadthFirst)
    {
        TransformComponent* root = Make(1);
        Make(2, VQ::Vector3::CreateZero(), VQ::EntityId(1));
        Make(3, VQ::Vector3::CreateZero(), VQ::EntityId(1));
        Make(4, VQ::Vector3::CreateZero(), VQ::EntityId(2));
        // Entity 4 is below 2, so breadth first gives 2, 3, 4, while depth first would give 2, 4,
        // 3.
        EXPECT_EQ(root->GetAllDescendants(), (VQStd::vector<VQ::EntityId>{ VQ::EntityId(2), VQ::EntityId(3), VQ::EntityId(4) }));
        EXPECT_EQ(root->GetEntityAndAllDescendants(),
            (VQStd::vector<VQ::EntityId>{ VQ::EntityId(1), VQ::EntityId(2), VQ::EntityId(3), VQ::EntityId(4) }));
        // The grandchild 4 is absent: this query returns direct children.
        EXPECT_EQ(root->GetSliceEntityChildren(), (VQStd::vector<VQ::EntityId>{ VQ::EntityId(2), VQ::EntityId(3) }));
    }

    TEST_F(EditorTransformTest, TheRuntimeTransformTakesTheEditorsSettings)
    {
        Make(10, VQ::Vector3(1.0f, 0.0f, 0.0f));
        TransformComponent* child = Make(11, VQ::Vector3(0.0f, 2.0f, 0.0f), VQ::EntityId(10));
        child->SetIsStaticTransform(true);
        // The game entity has the same id as the editor one but is kept out of the map. It is not
        // initialised or activated here, so its placement comes from BuildGameEntity alone.
        VQ::Entity game(VQ::EntityId(11), "game");
        child->BuildGameEntity(&game);
        auto* runtime = game.FindComponent<VqFramework::TransformComponent>();
        ASSERT_NE(runtime, nullptr);
        EXPECT_EQ(runtime->GetParentId(), VQ::EntityId(10));
        EXPECT_TRUE(runtime->IsStaticTransform());
        EXPECT_TRUE(Near(runtime->GetLocalTM().GetTranslation(), VQ::Vector3(0.0f, 2.0f, 0.0f)));
        // The parent's (1, 0, 0) and the local (0, 2, 0) give (1, 2, 0), so the world transform is
        // already right without the game entity having found its parent.
        EXPECT_TRUE(Near(runtime->GetWorldTM().GetTranslation(), VQ::Vector3(1.0f, 2.0f, 0.0f)));
    }

    // One object is saved in the current format, and its text is then edited back into the form of
    // each older version. Loading the edited text must give the same transform without a warning
    // or an error.
    TEST_F(EditorTransformTest, OlderSavedDataIsUpgraded)
    {
        TransformComponent original;
        EditorTransform data;
        data.m_translate = VQ::Vector3(1.0f, 2.0f, 3.0f);
        // The three values differ and the largest is in the middle, so the last check can tell
        // "largest" from "first" or "last". The uniform scale keeps its default.
        data.m_scale = VQ::Vector3(1.0f, 3.0f, 2.0f);
        original.SetLocalEditorTransform(data);
        original.SetIsStaticTransform(true);
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &original, TransformComponent::RTTI_Type(), &m_app.Serialize()));
        const std::string saved(bytes.begin(), bytes.end());
        // No entity takes these loaded components, so the returned pointer owns them. A load that
        // fails gives null, which the callers assert on.
        const auto load = [this](const std::string& text)
        {
            VQStd::vector<VQ::u8> data(text.begin(), text.end());
            VQ::IO::ByteContainerStream in(&data);
            return std::unique_ptr<TransformComponent>(VQ::Utils::LoadObjectFromStream<TransformComponent>(in, &m_app.Serialize()));
        };
        // Finds the field's name, steps back to the line break before it and returns the line up
        // to and including its own break. Erasing or inserting the result therefore leaves whole
        // lines, as long as the writer puts a field on one line.
        const auto lineOf = [&saved](const char* field)
        {
            const std::size_t start = saved.rfind('\n', saved.find(std::string("field=\"") + field + "\"")) + 1;
            return saved.substr(start, saved.find('\n', start) - start + 1);
        };
        const std::string isStatic = lineOf("IsStatic");
        const std::string position = lineOf("InterpolatePosition");
        const std::string rotation = lineOf("InterpolateRotation");
        // A line of the same type is copied and given another field name, which yields a
        // well-formed entry for a field the current format no longer writes.
        const auto renamed = [](std::string line, const char* from, const char* to) { return line.replace(line.find(from), std::strlen(from), to); };
        const std::string header = "name=\"TransformComponent\" version=\"10\"";
        // If the component's version is raised, the header is not found and the test stops here
        // with the text shown, instead of throwing in a replace below.
        ASSERT_NE(saved.find(header), std::string::npos) << saved;

        struct Case
        {
            int version;
            bool withInterpolation; //!< older data carried no interpolation modes
            bool withScaleMode; //!< version 8 alone had a scale interpolation
            bool withSync; //!< before version 10 a sync flag was stored
            bool isStaticAfter;
        };
        // The object was saved as static, so the flag is expected back from version 7 on. Version
        // 6 did not store it and must load as not static. The last row is the current format,
        // loaded without edits as a control.
        const Case kCases[] = {
            { 6, false, false, true, false },
            { 7, false, false, true, true },
            { 8, true, true, true, true },
            { 9, true, false, true, true },
            { 10, true, false, false, true },
        };
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(c.version);
            std::string text = saved;
            text.replace(text.find(header), header.size(), "name=\"TransformComponent\" version=\"" + std::to_string(c.version) + "\"");
            if (!c.withInterpolation)
            {
                text.erase(text.find(position), position.size());
                text.erase(text.find(rotation), rotation.size());
            }
            // The flag's line is removed from the text, but the copy taken earlier remains and is
            // still used to build the sync flag.
            if (c.version <= 6)
            {
                text.erase(text.find(isStatic), isStatic.size());
            }
            std::string extra;
            if (c.withScaleMode)
            {
                extra += renamed(position, "InterpolatePosition", "InterpolateScale");
            }
            if (c.withSync)
            {
                extra += renamed(isStatic, "IsStatic", "Sync Enabled");
            }
            // The place is looked up after the removals, because they shift the text. The extra
            // lines go in front of this field, which is present for all the versions tried.
            const std::size_t after = text.find(lineOf("Parent Activation Transform Mode"));
            text.insert(after, extra);
            // Messages from earlier rows are dropped, so a warning found below belongs to this
            // load.
            m_trace.Clear();
            std::unique_ptr<TransformComponent> loaded = load(text);
            ASSERT_TRUE(loaded) << text;
            EXPECT_EQ(loaded->IsStaticTransform(), c.isStaticAfter);
            EXPECT_TRUE(Near(loaded->GetLocalEditorTransform().m_translate, VQ::Vector3(1.0f, 2.0f, 3.0f)));
            EXPECT_TRUE(m_trace.Warnings().empty() && m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Warnings()) << text;
        }

        // Before version 3 the per-axis scale was the scale: its largest component becomes the uniform scale.
        std::string older = saved;
        const std::string transformHeader = "name=\"EditorTransform\" field=\"Transform Data\" version=\"3\"";
        ASSERT_NE(older.find(transformHeader), std::string::npos) << saved;
        older.replace(older.find(transformHeader), transformHeader.size(), "name=\"EditorTransform\" field=\"Transform Data\" version=\"2\"");
        // Version 2 of this inner class had no uniform scale, so its line is taken out. The
        // conversion then has to produce the value from the per-axis scale.
        older.erase(older.find(lineOf("UniformScale")), lineOf("UniformScale").size());
        std::unique_ptr<TransformComponent> upgraded = load(older);
        ASSERT_TRUE(upgraded) << older;
        // The largest of (1, 3, 2) is 3. It is taken over and not computed, so it is compared
        // exactly.
        EXPECT_EQ(upgraded->GetLocalUniformScale(), 3.0f);
    }

    TEST_F(EditorTransformTest, AncestorsThatLoopWithoutTheEntityEndTheHierarchyWalk)
    {
        // Damaged data: 1 and 2 name each other as parent, 3 hangs below them.
        Make(1, VQ::Vector3::CreateZero(), VQ::EntityId(2), false);
        Make(2, VQ::Vector3::CreateZero(), VQ::EntityId(1), false);
        // All three stay inactive, because activation would find the loop and break it before the
        // walk could be tried.
        TransformComponent* below = Make(3, VQ::Vector3::CreateZero(), VQ::EntityId(1), false);
        // The walk from 3 goes to 1, 2 and 1 again, and does not come back to 3. Stopping on
        // return to the start would not end it; it has to notice an entity it has already seen.
        EXPECT_TRUE(below->IsEntityInHierarchy(VQ::EntityId(2)));
        // An id that is nowhere in the chain makes the walk go all the way, so this call would
        // hang if the loop did not end it.
        EXPECT_FALSE(below->IsEntityInHierarchy(VQ::EntityId(99)));
    }

    TEST_F(EditorTransformTest, AParentLoopFoundOnActivationIsReportedAndTheParentCleared)
    {
        TransformComponent* first = Make(1, VQ::Vector3::CreateZero(), VQ::EntityId(2), false);
        TransformComponent* second = Make(2, VQ::Vector3::CreateZero(), VQ::EntityId(1), false);
        // When 2 starts its parent 1 is not active yet, so the loop may be found at either of the
        // two starts.
        EntityOf(2).Activate();
        EntityOf(1).Activate();
        const std::vector<std::string> errors = m_trace.Errors();
        ASSERT_FALSE(errors.empty());
        // The text is matched around the entity's name, since either of the two may be the one
        // reported. The "e" is the start of the names that Make gives.
        EXPECT_EQ(errors[0].rfind("Transform Component: Slice data propagation for Entity e", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find("has resulted in circular parent/child relationships. Parent assignment for this entity has been reset."),
            std::string::npos);
        // It is enough that one of the two lost its parent; which one is left open.
        EXPECT_FALSE(first->GetParentId().IsValid() && second->GetParentId().IsValid()) << "the loop is broken";
    }

    // A listener that refuses parent changes (a lock, say) is not asked about the reset of a loop: a loop that stayed
    // would send every later walk down the hierarchy, and every move, round it for ever.
    TEST_F(EditorTransformTest, AParentLoopIsBrokenEvenWhereParentChangesAreRefused)
    {
        // Connected before the two entities exist, so the refusal is already in force when they
        // start.
        Announcements refusing;
        refusing.m_allow = false;
        refusing.Listen(VQ::EntityId(1));
        refusing.Listen(VQ::EntityId(2));
        TransformComponent* first = Make(1, VQ::Vector3::CreateZero(), VQ::EntityId(2), false);
        TransformComponent* second = Make(2, VQ::Vector3::CreateZero(), VQ::EntityId(1), false);
        EntityOf(2).Activate();
        EntityOf(1).Activate();
        EXPECT_FALSE(first->GetParentId().IsValid() && second->GetParentId().IsValid()) << "the loop is broken";
        // In a child with bounded memory: a walk round a loop that stayed would fill the machine.
        const auto descendantsInBoundedMemory = [&]
        {
            // 1 shifted left by 31 is 2 GiB. The limit is set in the child process, so the test
            // program itself is not bound by it.
            VqTest::BoundAddressSpace(rlim_t(1) << 31);
            // With one link cut, one entity has the other as its single descendant and the other
            // has none, so the sizes add up to 1. A sum of 0 would mean that both parents were
            // cleared, and that fails too.
            std::_Exit(first->GetAllDescendants().size() + second->GetAllDescendants().size() == 1 ? 0 : 1);
        };
        EXPECT_EXIT(descendantsInBoundedMemory(), ::testing::ExitedWithCode(0), "");
        m_trace.Clear();
    }

    // Long chains, activated from the root down or from the far end up, and one closed into a loop at its far end:
    // every link checks its parents as it or its parent activates, and that check must not climb the whole chain
    // each time.
    TEST_F(EditorTransformTest, ALongChainActivatesInTimeInEitherOrderAndItsLoopIsDroppedOnce)
    {
        struct Case
        {
            const char* name;
            VQ::u64 first;
            VQ::u64 length;
            bool closed;
            bool rootFirst;
        };
        // The id ranges do not overlap, since the entities of earlier cases stay in the map. The
        // far-end-first chain and the closed one are shorter than the first.
        for (const Case& each : { Case{ "root first", 1, 20000, false, true }, Case{ "far end first", 200001, 1000, false, false },
                 Case{ "closed", 400001, 2000, true, true } })
        {
            SCOPED_TRACE(each.name);
            m_trace.Clear();
            std::vector<TransformComponent*> chain;
            chain.reserve(each.length);
            for (VQ::u64 id = each.first; id < each.first + each.length; ++id)
            {
                // Each link's parent is the one before it. The first link has no parent, or in the
                // closed case the last link: 400001 gets 402000, which makes the ring.
                const VQ::EntityId parent = id > each.first ? VQ::EntityId(id - 1)
                    : each.closed                            ? VQ::EntityId(each.first + each.length - 1)
                                                             : VQ::EntityId();
                chain.push_back(Make(id, VQ::Vector3(1.0f, 0.0f, 0.0f), parent, false));
            }
            {
                // The deadline covers this block, so building the chain and the checks below do
                // not count towards it.
                VqTest::Deadline deadline("activating a long chain of editor entities");
                if (each.rootFirst)
                {
                    for (TransformComponent* link : chain)
                    {
                        link->GetEntity()->Activate();
                    }
                }
                else
                {
                    // Here each link starts while its parent is still inactive, and takes up its
                    // place when the parent starts later.
                    for (auto link = chain.rbegin(); link != chain.rend(); ++link)
                    {
                        (*link)->GetEntity()->Activate();
                    }
                }
            }
            std::size_t parented = 0;
            for (TransformComponent* link : chain)
            {
                parented += link->GetParentId().IsValid() ? 1 : 0;
            }
            // The same count holds for both shapes: an open chain has one root without a parent,
            // and a closed one must lose exactly one link. Clearing more parents than needed would
            // show here.
            EXPECT_EQ(parented, each.length - 1);
            EXPECT_EQ(m_trace.Errors().size(), each.closed ? 1u : 0u) << ::testing::PrintToString(m_trace.Errors());
            if (!each.closed)
            {
                // Each link adds 1 in x, so the far end of the first chain is at 20000. Whole
                // numbers of this size are exact in a float, so the usual small tolerance still
                // works.
                EXPECT_TRUE(Near(chain.back()->GetWorldTranslation(), VQ::Vector3(static_cast<float>(each.length), 0.0f, 0.0f)));
                EXPECT_EQ(chain.front()->GetEntityAndAllDescendants().size(), each.length);
            }
            // From the far end back, so that no deactivation moves the rest of the chain.
            for (auto link = chain.rbegin(); link != chain.rend(); ++link)
            {
                (*link)->GetEntity()->Deactivate();
            }
        }
    }

    TEST_F(EditorTransformTest, PastingOverATransformGivesItTheSourcesWorldPlacement)
    {
        Make(10, VQ::Vector3(1.0f, 0.0f, 0.0f));
        TransformComponent* source = Make(11, VQ::Vector3(0.0f, 2.0f, 0.0f), VQ::EntityId(10));
        TransformComponent* destination = Make(12, VQ::Vector3(5.0f, 5.0f, 5.0f));
        // The message is addressed by the component's type and carries the source first and the
        // destination second.
        VqToolsFramework::Components::EditorComponentDescriptorBus::Event(TransformComponent::RTTI_Type(),
            &VqToolsFramework::Components::EditorComponentDescriptor::PasteOverComponent, source, destination);
        // The source is at local (0, 2, 0) under a parent at (1, 0, 0). Copying its local values
        // would give (0, 2, 0), so x = 1 shows that the world placement was used.
        EXPECT_TRUE(Near(destination->GetWorldTranslation(), VQ::Vector3(1.0f, 2.0f, 0.0f)));
    }

    TEST_F(EditorTransformTest, ASliceTransformOfOldDataBecomesTheLocalTransformUnderTheSliceRoot)
    {
        TransformComponent original;
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &original, TransformComponent::RTTI_Type(), &m_app.Serialize()));
        std::string text(bytes.begin(), bytes.end());
        // The helpers refer to the text and do not copy it, so they see it as it stands after each
        // edit. The order of the steps below matters for that reason.
        const auto lineOf = [&text](const std::string& field)
        {
            const std::size_t start = text.rfind('\n', text.find("field=\"" + field + "\"")) + 1;
            return text.substr(start, text.find('\n', start) - start + 1);
        };
        const auto blockOf = [&text](const std::string& field)
        {
            const std::size_t start = text.rfind('\n', text.find("field=\"" + field + "\"")) + 1;
            const std::size_t end = text.find("</Class>", start) + 9;
            return text.substr(start, end - start + 1);
        };
        const auto erase = [&text](const std::string& part) { text.erase(text.find(part), part.size()); };
        // Version 5 had neither the static flag nor the interpolation modes.
        erase(lineOf("IsStatic"));
        erase(lineOf("InterpolatePosition"));
        erase(lineOf("InterpolateRotation"));
        // The cached world transform is of the type the old field had, so its line serves as a
        // template: it is copied, renamed and given a new value. The 22 is the length of the name
        // replaced.
        std::string sliceTransform = lineOf("Cached World Transform");
        sliceTransform.replace(sliceTransform.find("Cached World Transform"), 22, "Slice Transform");
        const std::size_t value = sliceTransform.find("value=\"") + 7;
        // The last four numbers are what the checks below look for: a scale of 2 and a translation
        // of (4, 5, 6).
        sliceTransform.replace(value, sliceTransform.find('"', value) - value, "0.0000000 0.0000000 0.0000000 1.0000000 2.0000000 4.0000000 5.0000000 6.0000000");
        std::string sliceRoot = blockOf("Cached World Transform Parent");
        sliceRoot.replace(sliceRoot.find("Cached World Transform Parent"), 29, "Slice Root");
        // The cached parent was never set, so its block holds the number of an invalid id. It is
        // replaced by 77, the id expected as the parent after loading.
        sliceRoot.replace(sliceRoot.find("4294967295"), 10, "77");
        const std::string header = "name=\"TransformComponent\" version=\"10\"";
        text.replace(text.find(header), header.size(), "name=\"TransformComponent\" version=\"5\"");
        // Taken after the last edit of the text, because removing lines and shortening the version
        // number both move this position. The two variants below start from this same text and can
        // share it.
        const std::size_t at = text.find(lineOf("Parent Activation Transform Mode"));
        const auto load = [this](const std::string& xml)
        {
            VQStd::vector<VQ::u8> data(xml.begin(), xml.end());
            VQ::IO::ByteContainerStream in(&data);
            return std::unique_ptr<TransformComponent>(VQ::Utils::LoadObjectFromStream<TransformComponent>(in, &m_app.Serialize()));
        };

        std::string withRoot = text;
        withRoot.insert(at, sliceTransform + sliceRoot);
        std::unique_ptr<TransformComponent> loaded = load(withRoot);
        ASSERT_TRUE(loaded) << withRoot;
        // Slice root and slice transform have to be converted together: the root becomes the
        // parent, and the transform becomes the local one beneath it.
        EXPECT_EQ(loaded->GetParentId(), VQ::EntityId(77));
        EXPECT_TRUE(Near(loaded->GetLocalEditorTransform().m_translate, VQ::Vector3(4.0f, 5.0f, 6.0f)));
        EXPECT_EQ(loaded->GetLocalEditorTransform().m_uniformScale, 2.0f);
        // The flag's line was removed, so the value seen is the default.
        EXPECT_FALSE(loaded->IsStaticTransform());

        // A slice root without an id cannot be converted.
        std::string rootless = sliceRoot;
        // Cuts out the element that holds the id, from its indentation to the line break after its
        // closing "/>", and leaves the surrounding block in place.
        rootless.erase(rootless.find("\t\t\t<Class name=\"unsigned long\""), rootless.find("/>", rootless.find("unsigned long")) + 3 - rootless.find("\t\t\t<Class name=\"unsigned long\""));
        std::string broken = text;
        broken.insert(at, sliceTransform + rootless);
        m_trace.Clear();
        std::unique_ptr<TransformComponent> refused = load(broken);
        // The whole load has to fail and give null. A component with a transform but no parent
        // would be at a wrong place without a sign of it.
        EXPECT_TRUE(!refused) << ::testing::PrintToString(m_trace.Errors()) << ::testing::PrintToString(m_trace.Warnings()) << broken;
    }

    TEST_F(EditorTransformTest, TheEntitysOtherEditorComponentsReachThisTransform)
    {
        // The fixture registers a descriptor for the transform alone, so the lock component needs
        // its own. It is released after the inner block, when the entity and its lock component
        // are gone.
        VQ::ComponentDescriptor* lockDescriptor = VqToolsFramework::Components::EditorLockComponent::CreateDescriptor();
        {
            // The entity lives on the stack and not in the map, so the application's lookup cannot
            // find it. The lock component has to reach the transform through the entity they
            // share.
            VQ::Entity entity(VQ::EntityId(30), "e30");
            auto* transform = new TransformComponent();
            auto* lock = new VqToolsFramework::Components::EditorLockComponent();
            entity.AddComponent(transform);
            entity.AddComponent(lock);
            entity.Init();
            entity.Activate();
            transform->SetWorldTranslation(VQ::Vector3(3.0f, 0.0f, 0.0f));
            // It must be the very same object, not a copy with equal values. The next line then
            // reads the moved placement through it.
            EXPECT_EQ(lock->GetTransform(), static_cast<VQ::TransformInterface*>(transform));
            EXPECT_TRUE(Near(lock->GetWorldTM().GetTranslation(), VQ::Vector3(3.0f, 0.0f, 0.0f)));
            entity.Deactivate();
        }
        lockDescriptor->ReleaseDescriptor();
    }

    TEST_F(EditorTransformTest, ALocalTransformOfNoFiniteNumberIsRefusedAndReachesNoDescendant)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        struct Case
        {
            const char* name;
            std::function<void(TransformComponent&)> request;
        };
        // The rows cover single axes, whole vectors, a matrix, rotations, the scale and the
        // complete editor data, with NaN and with infinity of both signs.
        const Case cases[] = {
            { "SetLocalX", [nan](TransformComponent& t) { t.SetLocalX(nan); } },
            { "SetLocalY", [inf](TransformComponent& t) { t.SetLocalY(inf); } },
            { "SetLocalZ", [inf](TransformComponent& t) { t.SetLocalZ(-inf); } },
            { "SetLocalTranslation", [nan](TransformComponent& t) { t.SetLocalTranslation(VQ::Vector3(nan, 0.0f, 0.0f)); } },
            { "SetLocalTM", [inf](TransformComponent& t) { t.SetLocalTM(VQ::Transform::CreateUniformScale(inf)); } },
            { "SetLocalRotation", [nan](TransformComponent& t) { t.SetLocalRotation(VQ::Vector3(0.0f, nan, 0.0f)); } },
            { "RotateAroundLocalZ", [nan](TransformComponent& t) { t.RotateAroundLocalZ(nan); } },
            { "SetLocalUniformScale", [nan](TransformComponent& t) { t.SetLocalUniformScale(nan); } },
            { "SetLocalEditorTransform", [inf](TransformComponent& t)
                {
                    EditorTransform data;
                    data.m_uniformScale = inf;
                    t.SetLocalEditorTransform(data);
                } },
        };
        TransformComponent* parent = Make(20, VQ::Vector3(1.0f, 2.0f, 3.0f));
        TransformComponent* child = Make(21, VQ::Vector3(4.0f, 0.0f, 0.0f), VQ::EntityId(20));
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            m_trace.Clear();
            // The requests run one after another on the same parent. A refused value that did get
            // in would therefore spoil the rows after it as well.
            c.request(*parent);
            const EditorTransform& local = parent->GetLocalEditorTransform();
            // The whole request must be refused and not just its bad part: (nan, 0, 0) may not
            // leave y and z at 0 instead of 2 and 3.
            EXPECT_TRUE(Near(local.m_translate, VQ::Vector3(1.0f, 2.0f, 3.0f)));
            EXPECT_TRUE(Near(local.m_rotate, VQ::Vector3::CreateZero()));
            EXPECT_EQ(local.m_uniformScale, 1.0f);
            EXPECT_TRUE(child->GetWorldTM().IsFinite());
            // The child at local x = 4 stays at world x = 1 + 4 = 5, which shows that no bad value
            // was passed down.
            EXPECT_TRUE(Near(child->GetWorldTranslation(), VQ::Vector3(5.0f, 2.0f, 3.0f)));
            // Exactly one warning per request: a refusal may be neither silent nor reported
            // several times on its way through the setters.
            EXPECT_EQ(m_trace.Warnings().size(), 1u);
        }
        // Large finite numbers are places like any other.
        parent->SetLocalX(1e30f);
        // The limit is finiteness, not size. The value is stored as given, so it is compared
        // exactly.
        EXPECT_EQ(parent->GetLocalX(), 1e30f);

        // A move or a turn by a finite amount may still carry the sum past the largest number.
        const float large = 3e38f;
        parent->SetLocalX(large);
        m_trace.Clear();
        // The entity has no parent, so the offset is added as it is. Both operands are finite, and
        // the check has to be made on their sum.
        TransformComponentMessageBus::Event(VQ::EntityId(20), &TransformComponentMessages::TranslateBy, VQ::Vector3(large, 0.0f, 0.0f));
        EXPECT_EQ(parent->GetLocalX(), large);
        EXPECT_TRUE(child->GetWorldTM().IsFinite());
        // A copy is changed and set as a whole, which keeps the large translation and adds a large
        // but finite rotation. That is accepted, and the turn below then overflows.
        EditorTransform turned = parent->GetLocalEditorTransform();
        turned.m_rotate.SetX(large);
        parent->SetLocalEditorTransform(turned);
        TransformComponentMessageBus::Event(VQ::EntityId(20), &TransformComponentMessages::RotateBy, VQ::Vector3(large, 0.0f, 0.0f));
        EXPECT_EQ(parent->GetLocalEditorTransform().m_rotate.GetX(), large);
        // One warning is for the move and one for the turn. Setting the finite rotation between
        // them must not add a third.
        EXPECT_EQ(m_trace.Warnings().size(), 2u);
    }

    TEST_F(EditorTransformTest, WorldPlacementsThatAParentOfZeroScaleCannotHoldLeaveTheLocalTransformAlone)
    {
        // Every local transform under a parent of scale 0 lands on one world point; the inverse would write NaN and infinity.
        struct Case
        {
            const char* name;
            std::function<void(TransformComponent&)> request;
        };
        // The first two requests are sent over the bus to id 11 and ignore their argument; the
        // others call the component directly. They all need the parent's inverse to turn a world
        // value into a local one.
        const Case cases[] = {
            { "TranslateBy", [](TransformComponent&)
                { TransformComponentMessageBus::Event(VQ::EntityId(11), &TransformComponentMessages::TranslateBy, VQ::Vector3(1.0f, 0.0f, 0.0f)); } },
            { "RotateBy", [](TransformComponent&)
                { TransformComponentMessageBus::Event(VQ::EntityId(11), &TransformComponentMessages::RotateBy, VQ::Vector3(0.0f, 0.0f, 10.0f)); } },
            { "SetWorldTranslation", [](TransformComponent& child) { child.SetWorldTranslation(VQ::Vector3(5.0f, 0.0f, 0.0f)); } },
            { "SetWorldTM", [](TransformComponent& child) { child.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(5.0f, 0.0f, 0.0f))); } },
        };
        TransformComponent* parent = Make(10, VQ::Vector3(1.0f, 2.0f, 3.0f));
        // A scale of zero is finite and is accepted, so the component has to cope with a parent
        // that cannot be inverted.
        parent->SetLocalUniformScale(0.0f);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Made anew for each case, so every request starts from local (4, 0, 0), which is also
            // the value expected afterwards.
            TransformComponent* child = Make(11, VQ::Vector3(4.0f, 0.0f, 0.0f), VQ::EntityId(10));
            c.request(*child);
            const EditorTransform& local = child->GetLocalEditorTransform();
            EXPECT_TRUE(Near(local.m_translate, VQ::Vector3(4.0f, 0.0f, 0.0f)));
            EXPECT_TRUE(Near(local.m_rotate, VQ::Vector3::CreateZero()));
            EXPECT_EQ(local.m_uniformScale, 1.0f);
        }

        // Moving under such a parent keeps the local transform, as a relative move would.
        TransformComponent* moved = Make(12, VQ::Vector3(4.0f, 0.0f, 0.0f));
        // SetParent would normally keep the world placement (4, 0, 0), but under this parent
        // everything falls on (1, 2, 3). The parent change still takes place, and the local values
        // are kept instead.
        moved->SetParent(VQ::EntityId(10));
        EXPECT_EQ(moved->GetParentId(), VQ::EntityId(10));
        EXPECT_TRUE(Near(moved->GetLocalEditorTransform().m_translate, VQ::Vector3(4.0f, 0.0f, 0.0f)));
        EXPECT_EQ(moved->GetLocalEditorTransform().m_uniformScale, 1.0f);
    }

    //! Hears one entity's moves and parent changes on the notification bus.
    struct TransformListener : VQ::TransformNotificationBus::Handler
    {
        // Either function may be left empty. The listener then ignores that kind of message.
        TransformListener(VQ::EntityId id, std::function<void()> onMoved, std::function<void()> onParent)
            : m_onMoved(std::move(onMoved))
            , m_onParent(std::move(onParent))
        {
            // Connected after both functions are set, so that a message cannot meet an object that
            // is half built.
            BusConnect(id);
        }
        ~TransformListener() override { BusDisconnect(); }
        void OnTransformChanged(const VQ::Transform&, const VQ::Transform&) override
        {
            if (m_onMoved)
            {
                m_onMoved();
            }
        }
        void OnParentChanged(VQ::EntityId, VQ::EntityId) override
        {
            if (m_onParent)
            {
                m_onParent();
            }
        }
        std::function<void()> m_onMoved;
        std::function<void()> m_onParent;
    };

    TEST_F(EditorTransformTest, WhatAListenerOfAMoveOrAParentChangeDoesLeavesTheTransformWorking)
    {
        // The matrix's object is an entity with a transform under a parent it can be moved to and from; destroying
        // the object destroys the entity.
        using Self = std::remove_pointer_t<decltype(this)>;
        struct Placed
        {
            Self* m_test = nullptr;
            // Erasing an id that is already gone does nothing, so this also holds when the entity
            // was removed earlier.
            ~Placed() { m_test->m_entities.erase(51); }
            // Looked up anew on each call, so no pointer to the component is kept across a
            // callback that may have removed it.
            TransformComponent& Transform() const { return *m_test->EntityOf(51).FindComponent<TransformComponent>(); }
        };
        // The parent is made once and stays for all four kinds; entity 51 comes and goes.
        Make(50, VQ::Vector3(1.0f, 0.0f, 0.0f));
        using Token = VqTest::CallbackCalls<Placed>::Token;
        enum class Kind
        {
            MoveEvent,
            MoveOnTheBus,
            ParentEvent,
            ParentOnTheBus,
        };
        for (const Kind kind : { Kind::MoveEvent, Kind::MoveOnTheBus, Kind::ParentEvent, Kind::ParentOnTheBus })
        {
            const bool moves = kind == Kind::MoveEvent || kind == Kind::MoveOnTheBus;
            SCOPED_TRACE(kind == Kind::MoveEvent ? "the move event" : kind == Kind::MoveOnTheBus ? "a move on the bus"
                     : kind == Kind::ParentEvent ? "the parent event" : "a parent change on the bus");
            // Declared before the callbacks, because the trigger refers to it and must not outlive
            // it.
            float step = 0.0f;
            VqTest::CallbackCalls<Placed> calls;
            calls.make = [this]
            {
                Make(51, VQ::Vector3(2.0f, 0.0f, 0.0f));
                auto placed = std::make_unique<Placed>();
                placed->m_test = this;
                return placed;
            };
            calls.subscribe = [kind](Placed& placed, std::function<void()> callback) -> Token
            {
                switch (kind)
                {
                case Kind::MoveEvent:
                {
                    // The handler takes a copy of the callback, and the returned token shares
                    // ownership of the handler. It stays alive for as long as the token is held.
                    auto handler = std::make_shared<VQ::TransformChangedEventHandler>(
                        [callback](const VQ::Transform&, const VQ::Transform&) { callback(); });
                    placed.Transform().BindTransformChangedEventHandler(*handler);
                    return handler;
                }
                case Kind::ParentEvent:
                {
                    auto handler = std::make_shared<VQ::ParentChangedEventHandler>([callback](VQ::EntityId, VQ::EntityId) { callback(); });
                    placed.Transform().BindParentChangedEventHandler(*handler);
                    return handler;
                }
                case Kind::MoveOnTheBus:
                    // The kind not under test gets an empty function. Dropping the token destroys
                    // the listener, which disconnects it from the bus.
                    return std::make_shared<TransformListener>(VQ::EntityId(51), callback, nullptr);
                case Kind::ParentOnTheBus:
                    return std::make_shared<TransformListener>(VQ::EntityId(51), nullptr, callback);
                }
                return nullptr;
            };
            calls.trigger = [moves, &step](Placed& placed)
            {
                if (moves)
                {
                    // The position rises with each call, so two triggers in a row do not ask for
                    // the same place and the second is a real move.
                    step += 1.0f;
                    placed.Transform().SetLocalTranslation(VQ::Vector3(step, 0.0f, 0.0f));
                }
                else
                {
                    TransformComponent& transform = placed.Transform();
                    // Switches between no parent and 50, so every trigger is a real parent change
                    // whatever state the callback left behind.
                    transform.SetParent(transform.GetParentId().IsValid() ? VQ::EntityId() : VQ::EntityId(50));
                }
            };
            calls.ask = [](Placed& placed)
            {
                // The question put to the transform after a callback: it still has to answer, and
                // with a finite placement.
                const VQ::Transform world = placed.Transform().GetWorldTM();
                EXPECT_TRUE(world.GetTranslation().IsFinite());
            };
            VqTest::RunCallbackMatrix(calls);
            // Removes whatever is left of the object, so that the next kind starts without entity
            // 51.
            m_entities.erase(51);
        }
        // The trace is not cleared between the kinds, so this one check covers all four runs.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }
} // namespace
