/*
 * Checks deletion through the public prefab handler: which ids are accepted, which template
 * changes and undo steps result, and what undo brings back. The focused prefab decides the kind of
 * edit. Deleting directly inside it changes its template and removes the links of deleted nested
 * prefabs, while deleting further down records patches on a link. Each test therefore sets the
 * focus first where it matters, then compares serialized templates and the names of the recorded
 * steps.
 */
#include "PrefabPublicHandlerTestWorld.h"

#include <VqFramework/Components/TransformComponent.h>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::WriteJson;
    using VqToolsFramework::EntityIdList;

    class PrefabDeleteTest : public VqTest::PrefabPublicHandlerTestWorld
    {
    protected:
        void TearDown() override
        {
            // The base goes first, so the transform descriptor outlives everything the base tears
            // down.
            PrefabPublicHandlerTestWorld::TearDown();
            m_transformDescriptor->ReleaseDescriptor();
        }

        //! An active entity of the instance whose transform names the parent.
        VQ::Entity* AddChild(Instance& instance, VQ::u64 id, const char* alias, VQ::u64 parent)
        {
            auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), alias);
            VqTest::PlaceUnder(*entity, parent);
            // Taken before the move below, which hands the entity to the instance and leaves the
            // local pointer null.
            VQ::Entity* raw = entity.get();
            m_app.m_entities[raw->GetId()] = raw;
            instance.AddEntity(std::move(entity), alias);
            // The template entry is written by hand to match the live entity. For id 12 and alias
            // Wall it becomes {"Id":"[12]","Name":"Wall"}, the text the undo checks expect back.
            const std::string dom = R"({"Id":"[)" + std::to_string(id) + R"(]","Name":")" + alias + "\"}";
            PrefabDom& templateDom = m_system.FindTemplateDom(instance.GetTemplateId());
            // Alias and value are both copied with the template's own allocator, since a rapidjson
            // document must not hold members whose memory belongs to a shorter-lived document.
            templateDom["Entities"].AddMember(PrefabDomValue(alias, templateDom.GetAllocator()),
                PrefabDomValue(VqTest::ParsePrefabDom(dom.c_str()), templateDom.GetAllocator()), templateDom.GetAllocator());
            return raw;
        }

        std::string Entities(const Instance& instance) { return WriteJson(m_system.FindTemplateDom(instance.GetTemplateId())["Entities"]); }
        // Renames just the live entity and leaves the template as it was, so the new name reaches
        // the template only if an update of that entity is recorded.
        void Live11Name(const char* name) { m_a->GetEntity("E")->get().SetName(name); }
        void Focus(VQ::u64 entity) { m_handler->GetPrefabFocusHandler().FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(entity)); }

        VQ::ComponentDescriptor* m_transformDescriptor = VqFramework::TransformComponent::CreateDescriptor();
    };

    TEST_F(PrefabDeleteTest, SanitizingDropsReadOnlyEntitiesAndOneFocusedContainer)
    {
        Focus(11);
        m_services.m_readOnly = { 12 };
        // Entity 12 is read-only and is dropped. Entity 10 is the focused prefab's container and
        // is listed twice; one occurrence goes and the other stays, which leaves 11 and 10.
        EXPECT_EQ(m_handler->SanitizeEntityIdList({ VQ::EntityId(10), VQ::EntityId(12), VQ::EntityId(11), VQ::EntityId(10) }),
            (EntityIdList{ VQ::EntityId(11), VQ::EntityId(10) }));

        const std::string before = Entities(*m_a);
        // With one container id and one read-only id, sanitizing leaves an empty list. That counts
        // as success, not as an error.
        EXPECT_TRUE(m_handler->DeleteEntitiesAndAllDescendantsInInstance({ VQ::EntityId(10), VQ::EntityId(12) }).IsSuccess());
        EXPECT_EQ(m_host.m_stack.GetRootCount(), 0u) << "nothing left to delete opens no batch";
        EXPECT_EQ(Entities(*m_a), before);
    }

    TEST_F(PrefabDeleteTest, EntitiesBelongToOneInstanceWithContainersCountedInTheirParent)
    {
        struct Case
        {
            EntityIdList m_ids;
            bool m_same;
        };
        // A container counts as part of the instance above its own. So 20 matches 11, which lives
        // in that parent, whereas 10 and 11 differ although they come from the same prefab. An
        // empty list or a single unknown id passes, but an unknown id next to a known one does
        // not.
        const Case cases[] = {
            { {}, true },
            { { VQ::EntityId(999) }, true },
            { { VQ::EntityId(20), VQ::EntityId(11) }, true },
            { { VQ::EntityId(1), VQ::EntityId(2) }, true },
            { { VQ::EntityId(10), VQ::EntityId(11) }, false },
            { { VQ::EntityId(11), VQ::EntityId(21) }, false },
            { { VQ::EntityId(11), VQ::EntityId(999) }, false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(m_handler->EntitiesBelongToSameInstance(c.m_ids), c.m_same) << c.m_ids.size();
        }
    }

    TEST_F(PrefabDeleteTest, RefusalsChangeNothing)
    {
        struct Case
        {
            EntityIdList m_ids;
            VQ::u64 m_focus;
            const char* m_error;
        };
        // Each case brings its own focus, because the last one depends on it: entity 11 lies above
        // the prefab that owns 21, so it is outside the focused part of the hierarchy.
        const Case cases[] = {
            { { VQ::EntityId(11), VQ::EntityId(21) }, 11, "Cannot delete multiple entities belonging to different instances with one operation." },
            { { VQ::EntityId(1) }, 11, "Cannot delete entities belonging to an invalid instance" },
            { { VQ::EntityId(11) }, 21, "The common owning instance is not descendant of currently focused instance." },
        };
        for (const Case& c : cases)
        {
            Focus(c.m_focus);
            EXPECT_EQ(m_handler->DeleteEntitiesAndAllDescendantsInInstance(c.m_ids).GetError(), c.m_error);
        }
        EXPECT_EQ(m_host.m_stack.GetRootCount(), 0u);
        EXPECT_TRUE(m_a->GetEntity("E").has_value());
    }

    TEST_F(PrefabDeleteTest, DeletingInTheFocusedPrefabRemovesEntitiesChildrenAndNestedInstancesAsOneStep)
    {
        Focus(11);
        // Builds the chain 11, 12, 13. The delete call below names only 12 and 20, so 13 has to be
        // found as a descendant of 12.
        AddChild(*m_a, 12, "Wall", 11);
        AddChild(*m_a, 13, "Door", 12);
        VqTest::EntityChildren children;
        children.Set(12, { VQ::EntityId(13) });
        // Selecting the entity makes the deletion record a deselect step, whose undo must bring
        // the selection back.
        m_host.m_selection = { VQ::EntityId(12) };
        // Copied now, because the nested instance that holds it is gone after the deletion.
        const LinkId carLink = m_b->GetLinkId();

        ASSERT_TRUE(m_handler->DeleteEntitiesAndAllDescendantsInInstance({ VQ::EntityId(12), VQ::EntityId(20) }).IsSuccess());
        EXPECT_EQ(Entities(*m_a), R"({"E":{"Id":"[11]","Name":"e"}})");
        EXPECT_FALSE(m_a->GetEntity("Wall").has_value());
        EXPECT_FALSE(m_a->FindNestedInstance("B").has_value());
        EXPECT_FALSE(m_system.FindLink(carLink)) << "the nested instance's link is removed";
        EXPECT_EQ(m_host.m_dirtyClears, 1);

        ASSERT_EQ(m_host.m_stack.GetRootCount(), 1u);
        const auto* batch = m_host.m_stack.GetTop();
        EXPECT_EQ(batch->GetName(), "Delete Selected");
        std::vector<std::string> names;
        for (const auto* child : batch->GetChildren())
        {
            names.emplace_back(child->GetName().c_str());
        }
        // The comparison is by order as well as by name: deselection is recorded before the link
        // removal, and the template change comes last.
        EXPECT_EQ(names, (std::vector<std::string>{ "Delete Entities", "Deselect Entities", "Remove Link", "Undo Deleting Entities" }));

        // One undo reverts the whole batch. Door must return too, although it was never passed in.
        m_host.Undo();
        const PrefabDom& restored = m_system.FindTemplateDom(m_a->GetTemplateId());
        EXPECT_EQ(WriteJson(restored["Entities"]["Wall"]), R"({"Id":"[12]","Name":"Wall"})");
        EXPECT_EQ(WriteJson(restored["Entities"]["Door"]), R"({"Id":"[13]","Name":"Door"})");
        EXPECT_TRUE(restored["Instances"].HasMember("B"));
        EXPECT_TRUE(m_system.FindLink(carLink));
        EXPECT_EQ(m_host.m_selection, EntityIdList{ VQ::EntityId(12) });
    }

    TEST_F(PrefabDeleteTest, DeletingBelowTheFocusRecordsOverridesAndKeepsLinks)
    {
        // The focus is now above the prefab being edited, so the same kind of deletion becomes an
        // override.
        Focus(2);
        const LinkId wheelLink = m_c->GetLinkId();
        ASSERT_TRUE(m_handler->DeleteEntitiesAndAllDescendantsInInstance({ VQ::EntityId(21), VQ::EntityId(30) }).IsSuccess())
            << m_trace.Errors().size();
        EXPECT_TRUE(m_system.FindLink(wheelLink)) << "an override edit removes no link";
        EXPECT_FALSE(m_b->GetEntity("E").has_value());
        EXPECT_FALSE(m_b->FindNestedInstance("C").has_value());
        const auto* batch = m_host.m_stack.GetTop();
        ASSERT_NE(batch, nullptr);
        EXPECT_EQ(batch->GetChildren().back()->GetName(), "Undo Deleting Entities and Prefab Instances As Override");
        PrefabDom patches;
        m_system.FindLink(m_a->GetLinkId())->get().GetLinkPatches(patches, patches.GetAllocator());
        // Both removals end up as patches on a single link, with paths that start at the root of
        // that link's source template. The nested templates themselves are not what records the
        // change.
        EXPECT_EQ(WriteJson(patches), R"([{"op":"remove","path":"/Instances/B/Entities/E"},{"op":"remove","path":"/Instances/B/Instances/C"}])");
    }

    TEST_F(PrefabDeleteTest, TransformParentsAreRecordedOnceAndNotWhenDeletedToo)
    {
        Focus(11);
        AddChild(*m_a, 12, "Wall", 11);
        AddChild(*m_a, 13, "Door", 11);
        // Knob's parent is deleted in the same call, so no update may be recorded for it. Wall and
        // Door share parent 11, which survives and needs one update.
        AddChild(*m_a, 14, "Knob", 13);
        Live11Name("e, now childless");
        ASSERT_TRUE(m_handler->DeleteEntitiesAndAllDescendantsInInstance({ VQ::EntityId(12), VQ::EntityId(13), VQ::EntityId(14) }).IsSuccess());
        EXPECT_EQ(Entities(*m_a), R"({"E":{"Id":"[11]","Name":"e, now childless"}})") << "the shared parent's change is recorded once";
        EXPECT_TRUE(m_trace.Errors().empty());
    }
} // namespace
