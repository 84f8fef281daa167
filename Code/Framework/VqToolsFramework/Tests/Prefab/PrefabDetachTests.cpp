/*
 * Checks detaching a nested prefab, which moves its entities and nested prefabs into the parent
 * prefab, with its container either kept or removed. The fixture places the entities in a
 * transform hierarchy and answers the editor's child and sort order queries, since the detach
 * relies on both when it reparents. Results are read from live ownership, the parent's template
 * and the names and nesting of the undo steps. Several tests destroy an entity or prefab from
 * inside a parent change listener, so the detach must cope with objects that vanish while it runs.
 */
#include "PrefabPublicHandlerTestWorld.h"

#include <Common/ParentChangeListener.h>
#include <Common/PoisonFreedMemory.h>

#include <VqToolsFramework/Entity/EditorEntitySortBus.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityIdMapper.h>

#include <VqFramework/Components/TransformComponent.h>

#include <VqCore/Component/TransformBus.h>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::WriteJson;
    using VqToolsFramework::EntityIdList;

    //! The child orders of the editor's sort components, by parent id.
    class ChildOrders : public VqToolsFramework::EditorEntitySortRequestBus::MultiHandler
    {
    public:
        ~ChildOrders() override { BusDisconnect(); }
        void Set(VQ::u64 parent, EntityIdList order)
        {
            // One object serves several parents: it connects once per parent id, and the current
            // bus id tells the handlers below whose order is asked for. The order is stored before
            // connecting, so it is there for the first query.
            m_orders[VQ::EntityId(parent)] = std::move(order);
            BusConnect(VQ::EntityId(parent));
        }
        EntityIdList GetChildEntityOrderArray() override { return m_orders[*VqToolsFramework::EditorEntitySortRequestBus::GetCurrentBusId()]; }
        bool SetChildEntityOrderArray(const EntityIdList& order) override
        {
            m_orders[*VqToolsFramework::EditorEntitySortRequestBus::GetCurrentBusId()] = order;
            return true;
        }
        // Always reports index 0; the order lists are what the tests look at.
        std::uint64_t GetChildEntityIndex(const VQ::EntityId&) override { return 0; }
        std::map<VQ::EntityId, EntityIdList> m_orders;
    };

    //! The entity model's children, as the transform hierarchy has them now.
    class LiveChildren : public VqToolsFramework::EditorEntityInfoRequestBus::MultiHandler
    {
    public:
        ~LiveChildren() override { BusDisconnect(); }
        // The list is fetched from the transform bus on each call and not stored, so a child that
        // was just reparented shows up under its new parent at once.
        EntityIdList GetChildren() override
        {
            EntityIdList children;
            VQ::TransformBus::EventResult(children, *VqToolsFramework::EditorEntityInfoRequestBus::GetCurrentBusId(), &VQ::TransformInterface::GetChildren);
            return children;
        }
    };

    class PrefabDetachTest : public VqTest::PrefabPublicHandlerTestWorld
    {
    protected:
        void SetUp() override
        {
            // The base has to run first, because the placing below uses the instances it creates.
            PrefabPublicHandlerTestWorld::SetUp();
            // The car hangs below the house's entity; its entity and the wheel hang below the car's container.
            Place(m_b->GetContainerEntity()->get(), 11);
            Place(m_b->GetEntity("E")->get(), 20);
            Place(m_c->GetContainerEntity()->get(), 20);
            // These orders match the placement above. When container 20 is removed, its children
            // 21 and 30 are expected to take its place below 11 in this order.
            m_orders.Set(11, { VQ::EntityId(20) });
            m_orders.Set(20, { VQ::EntityId(21), VQ::EntityId(30) });
            // The entity model follows the transform hierarchy; child orders only list current children.
            m_children.BusConnect(VQ::EntityId(11));
            m_children.BusConnect(VQ::EntityId(20));
            // Focuses the prefab that owns 11, which makes the car a directly nested prefab of the
            // focused one. Detaching the car is then a plain prefab edit and not an override.
            Focus(11);
        }
        void TearDown() override
        {
            PrefabPublicHandlerTestWorld::TearDown();
            m_transformDescriptor->ReleaseDescriptor();
        }
        void Place(VQ::Entity& entity, VQ::u64 parent) { VqTest::PlaceUnder(entity, parent); }
        VQ::EntityId ParentOf(VQ::u64 entity)
        {
            // Stays an invalid id if nothing answers for the entity, so a missing transform cannot
            // pass for a real parent.
            VQ::EntityId parent;
            VQ::TransformBus::EventResult(parent, VQ::EntityId(entity), &VQ::TransformInterface::GetParentId);
            return parent;
        }
        void Focus(VQ::u64 entity) { m_handler->GetPrefabFocusHandler().FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(entity)); }
        // Lists the direct children in recorded order, so comparing the result checks order, names
        // and number of steps together.
        std::vector<std::string> Names(const VqToolsFramework::UndoSystem::URSequencePoint& point)
        {
            std::vector<std::string> names;
            for (const auto* child : point.GetChildren())
            {
                names.emplace_back(child->GetName().c_str());
            }
            return names;
        }

        // Created as a member initialiser, so the descriptor exists before SetUp gives the
        // entities their transforms.
        VQ::ComponentDescriptor* m_transformDescriptor = VqFramework::TransformComponent::CreateDescriptor();
        ChildOrders m_orders;
        LiveChildren m_children;
    };

    TEST_F(PrefabDetachTest, RefusalsRecordNothing)
    {
        EXPECT_EQ(m_handler->DetachPrefab(VQ::EntityId()).GetError(), "Cannot detach Prefab Instance with invalid container entity.");
        EXPECT_EQ(m_handler->DetachPrefab(VQ::EntityId(10)).GetError(), "Cannot detach focused Prefab Instance.");
        EXPECT_EQ(m_handler->DetachPrefab(VQ::EntityId(21)).GetError(), "Input entity should be its owning Instance's container entity.");
        // The three refusals above happen before an undo batch is opened, so the stack is still
        // empty here.
        EXPECT_EQ(m_host.m_stack.GetRootCount(), 0u);
        // The wheel is nested in the car, one level below what the focused prefab owns directly,
        // so detaching it would be an override. This is found out only after the batches were
        // opened, which is why the stack is not empty afterwards.
        EXPECT_EQ(m_handler->DetachPrefab(VQ::EntityId(30)).GetError(),
            "Detaching prefab as an override edit is currently not supported.\nTo perform a prefab edit, please first enter Prefab Edit Mode on the "
            "direct owning prefab.");
        ASSERT_EQ(m_host.m_stack.GetRootCount(), 1u);
        EXPECT_EQ(m_host.m_stack.GetTop()->GetChildren().size(), 1u) << "the two batches are ended empty";
        EXPECT_TRUE(m_host.m_stack.GetTop()->GetChildren()[0]->GetChildren().empty());
    }

    TEST_F(PrefabDetachTest, DetachingKeepsTheContainerAndMovesEverythingIntoTheParentPrefab)
    {
        // Saved before the detach, since the car instance that holds the link id does not survive
        // it.
        const LinkId carLink = m_b->GetLinkId();
        ASSERT_TRUE(m_handler->DetachPrefab(VQ::EntityId(20)).IsSuccess());
        EXPECT_FALSE(m_a->FindNestedInstance("B").has_value());
        EXPECT_FALSE(m_system.FindLink(carLink));
        EXPECT_EQ(m_a->FindInstanceAndAlias(VQ::EntityId(20)).first, m_a);
        EXPECT_EQ(m_a->FindInstanceAndAlias(VQ::EntityId(21)).first, m_a);
        ASSERT_TRUE(m_a->FindNestedInstance("C").has_value()) << "the car's wheel is now the house's";
        // The wheel's old link belonged to the car's template. After the move it needs one that
        // targets the house, which is the Create Link step in the list below.
        EXPECT_TRUE(m_system.FindLink(m_a->FindNestedInstance("C")->get().GetLinkId()));
        EXPECT_EQ(ParentOf(21), VQ::EntityId(20)) << "with the container kept nothing is reparented";

        const auto* outer = m_host.m_stack.GetTop();
        EXPECT_EQ(outer->GetName(), "Detach Prefab");
        ASSERT_EQ(outer->GetChildren().size(), 1u);
        EXPECT_EQ(outer->GetChildren()[0]->GetName(), "Detach Prefab - Actual Detach");
        EXPECT_EQ(Names(*outer->GetChildren()[0]),
            (std::vector<std::string>{ "Remove Link", "Create Link", "Undo Adding Entity DOMs", "Undo Updating Entity" }));

        const PrefabDom& house = m_system.FindTemplateDom(m_a->GetTemplateId());
        // The three are entities 11, 20 and 21. The wheel's container is not among them, as it
        // stays inside its own nested instance.
        EXPECT_EQ(house["Entities"].MemberCount(), 3u) << "its own entity, the former container and the car's entity";
        EXPECT_TRUE(house["Instances"].HasMember("C"));
        EXPECT_FALSE(house["Instances"].HasMember("B"));

        // Both batches hang under one root, so a single undo restores the nested car and brings
        // the house back to its one entity.
        m_host.Undo();
        EXPECT_TRUE(m_system.FindTemplateDom(m_a->GetTemplateId())["Instances"].HasMember("B"));
        EXPECT_EQ(m_system.FindTemplateDom(m_a->GetTemplateId())["Entities"].MemberCount(), 1u);
    }

    TEST_F(PrefabDetachTest, RemovingTheContainerPutsItsChildrenInItsPlace)
    {
        ASSERT_TRUE(m_handler->DetachPrefabAndRemoveContainerEntity(VQ::EntityId(20)).IsSuccess());
        EXPECT_EQ(ParentOf(21), VQ::EntityId(11));
        EXPECT_EQ(ParentOf(30), VQ::EntityId(11));
        EXPECT_FALSE(m_a->GetEntityAlias(VQ::EntityId(20)).has_value()) << "the former container is deleted";

        // The stored order is expected to hold ids derived from alias paths, not the live ids 21
        // and 30. Each path is the absolute path of the owning instance followed by the entity's
        // alias, taken after the move so that it reflects the new owner.
        EntityIdList expected;
        for (VQ::u64 child : { 21, 30 })
        {
            auto [owner, alias] = m_a->FindInstanceAndAlias(VQ::EntityId(child));
            ASSERT_NE(owner, nullptr);
            VQ::IO::Path path = owner->GetAbsoluteInstanceAliasPath();
            path /= VQStd::string(alias);
            expected.push_back(InstanceEntityIdMapper::GenerateEntityIdForAliasPath(path.Native()));
        }
        // The deleted container leaves no entry behind: child orders list only current children.
        EXPECT_EQ(m_orders.m_orders[VQ::EntityId(11)], expected);

        const auto* outer = m_host.m_stack.GetTop();
        ASSERT_EQ(outer->GetChildren().size(), 2u);
        EXPECT_EQ(outer->GetChildren()[1]->GetName(), "Delete Selected") << "the deletion is its own batch inside the detach";
    }

    // Reparenting each child of the removed container runs its listeners; the second child's destroys the first,
    // already moved into the parent prefab (whichever of the two the walk reached first). The survivor is detached,
    // and the gone one is neither stored in the parent prefab nor reached afterwards.
    TEST_F(PrefabDetachTest, AChildDestroyedByAnotherChildsParentListenerIsLeftOut)
    {
        // Gives the container a second plain child, so that one child can be destroyed while its
        // sibling is being reparented.
        Place(*Add(*m_b, 22, "F"), 20);
        // Declared ahead of the listeners and the detach, so that it is in force during the whole
        // operation.
        const VqTest::ScopedFreedMemoryPoison poison;
        VQ::EntityId destroyed;
        const auto destroyOther = [&](VQ::u64 other)
        {
            // The id is captured by value because it is a parameter of the outer lambda and ends
            // with that call. The remaining captures refer to locals of the test, which outlive
            // the listeners.
            return [&, other](VQ::EntityId, VQ::EntityId newParent)
            {
                InstanceOptionalReference owner = VQ::Interface<InstanceEntityMapperInterface>::Get()->FindOwningInstance(VQ::EntityId(other));
                // Acts once, and only when the sibling already belongs to the parent prefab. If 21
                // is moved first, its listener finds 22 not there yet and returns; when 22
                // follows, its listener finds 21 and destroys it. The reverse order works the same
                // way.
                if (newParent != VQ::EntityId(11) || destroyed.IsValid() || !owner || &owner->get() != m_a)
                {
                    return;
                }
                destroyed = VQ::EntityId(other);
                // The entry in the entity map is erased before the entity is freed, so the map
                // never holds a dangling pointer. DetachEntity hands over ownership, and reset()
                // destroys the entity right there, in the middle of the detach.
                m_app.m_entities.erase(destroyed);
                owner->get().DetachEntity(destroyed).reset();
            };
        };
        VqTest::ParentChangeListener onE(VQ::EntityId(21), destroyOther(22));
        VqTest::ParentChangeListener onF(VQ::EntityId(22), destroyOther(21));

        ASSERT_TRUE(m_handler->DetachPrefabAndRemoveContainerEntity(VQ::EntityId(20)).IsSuccess());
        ASSERT_TRUE(destroyed.IsValid()) << "a listener ran";
        // Which child survives depends on the order of the walk, so the checks below are written
        // for either outcome.
        const VQ::EntityId kept = destroyed == VQ::EntityId(21) ? VQ::EntityId(22) : VQ::EntityId(21);
        EXPECT_EQ(ParentOf(VQ::u64(kept)), VQ::EntityId(11));
        EXPECT_EQ(m_a->FindInstanceAndAlias(kept).first, m_a);
        EXPECT_EQ(m_a->FindInstanceAndAlias(destroyed).first, nullptr);
        const PrefabDom& house = m_system.FindTemplateDom(m_a->GetTemplateId());
        EXPECT_EQ(house["Entities"].MemberCount(), 2u) << "its own entity and the surviving child: " << WriteJson(house["Entities"]);
    }

    // Reparenting a child of the removed container runs its listeners; one destroys the entity the children move
    // under. The detach carries on without it, neither serializes nor records anything of it, and the child stays
    // in the parent prefab.
    TEST_F(PrefabDetachTest, TheNewParentDestroyedByAChildsParentListenerIsLeftOut)
    {
        const VQ::EntityId gone(11);
        const VqTest::ScopedFreedMemoryPoison poison;
        // Kept as text and not as a reference, because the DOM itself is changed by the detach.
        const std::string entitiesBefore = WriteJson(m_system.FindTemplateDom(m_a->GetTemplateId())["Entities"]);
        bool destroyed = false;
        VqTest::ParentChangeListener onE(VQ::EntityId(21),
            [&](VQ::EntityId, VQ::EntityId newParent)
            {
                if (newParent != gone || destroyed)
                {
                    return;
                }
                // Set before anything is destroyed, so that further notifications leave the
                // listener at once and the entity is not detached twice.
                destroyed = true;
                m_app.m_entities.erase(gone);
                m_a->DetachEntity(gone).reset();
            });

        ASSERT_TRUE(m_handler->DetachPrefabAndRemoveContainerEntity(VQ::EntityId(20)).IsSuccess());
        ASSERT_TRUE(destroyed) << "the listener ran";
        EXPECT_EQ(m_a->FindInstanceAndAlias(VQ::EntityId(21)).first, m_a);
        EXPECT_EQ(m_a->FindInstanceAndAlias(gone).first, nullptr);
        EXPECT_TRUE(m_a->FindNestedInstance("C").has_value());
        const PrefabDom& house = m_system.FindTemplateDom(m_a->GetTemplateId());
        EXPECT_NE(WriteJson(house["Entities"]), entitiesBefore) << "the moved child is stored";
        // Compared with a detach in which the parent survives, the final Undo Updating Entity step
        // is absent.
        EXPECT_EQ(Names(*m_host.m_stack.GetTop()->GetChildren()[0]),
            (std::vector<std::string>{ "Remove Link", "Create Link", "Undo Adding Entity DOMs" }))
            << "the gone parent records no update";
    }

    // Reparenting the container of a nested prefab that moves up runs its listeners; one destroys that prefab,
    // now the parent's. The detach carries on without it: no link is made for the gone prefab, and nothing of it
    // is serialized.
    TEST_F(PrefabDetachTest, ANestedPrefabDestroyedByItsContainersParentListenerIsLeftOut)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        bool destroyed = false;
        VqTest::ParentChangeListener onWheel(VQ::EntityId(30),
            [&](VQ::EntityId, VQ::EntityId newParent)
            {
                // The last condition waits until the wheel has become a nested instance of the
                // parent prefab. Before that there would be nothing for DetachNestedInstance to
                // take out.
                if (newParent != VQ::EntityId(11) || destroyed || !m_a->FindNestedInstance("C").has_value())
                {
                    return;
                }
                destroyed = true;
                m_app.m_entities.erase(VQ::EntityId(30));
                m_a->DetachNestedInstance("C").reset();
            });

        ASSERT_TRUE(m_handler->DetachPrefabAndRemoveContainerEntity(VQ::EntityId(20)).IsSuccess());
        ASSERT_TRUE(destroyed) << "the listener ran";
        EXPECT_FALSE(m_a->FindNestedInstance("C").has_value());
        EXPECT_EQ(m_a->FindInstanceAndAlias(VQ::EntityId(21)).first, m_a);
        EXPECT_FALSE(m_system.FindTemplateDom(m_a->GetTemplateId())["Instances"].HasMember("C"));
        // Create Link is missing here because the wheel was the only nested prefab to move up. The
        // entity steps are still recorded for 21 and its new parent.
        EXPECT_EQ(Names(*m_host.m_stack.GetTop()->GetChildren()[0]),
            (std::vector<std::string>{ "Remove Link", "Undo Adding Entity DOMs", "Undo Updating Entity" }))
            << "the gone prefab gets no link";
    }

    TEST_F(PrefabDetachTest, TheLevelsOwnPrefabHasNoParentToDetachInto)
    {
        // Entity 1 is the container of the root instance. The focus set in SetUp is on another
        // prefab, so the call gets past the focus check and fails on the missing parent.
        const PrefabOperationResult result = m_handler->DetachPrefab(VQ::EntityId(1));
        EXPECT_EQ(result.GetError(), "Can't get parent Instance from Instance of given container entity.");
        // This refusal also raises an assert, which the trace captures, so the test checks both
        // the returned error and the assert text.
        EXPECT_TRUE(m_trace.HasAssert("Can't get parent Instance from Instance of given container entity."));
        EXPECT_EQ(m_services.m_root->GetContainerEntityId(), VQ::EntityId(1)) << "nothing was taken apart";
    }
} // namespace
