/*
 * Duplicates entities and nested prefabs through the public handler and follows the effects into
 * the template documents, the undo stack and the selection. The handler first checks the ids
 * against the focused instance, then edits that instance's template under new aliases, and the
 * returned ids are derived from those aliases. The focus must be set before duplicating, because
 * it decides which ids are accepted. A last test, independent of the prefab world, checks how a
 * list of entities is reduced to its topmost ones.
 */
#include "PrefabPublicHandlerTestWorld.h"

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityIdMapper.h>

#include <VqFramework/Components/TransformComponent.h>

#include <Editor/EditorTestHost.h>

#include <QCoreApplication>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::WriteJson;
    using VqToolsFramework::EntityIdList;

    class PrefabDuplicateTest : public VqTest::PrefabPublicHandlerTestWorld
    {
    protected:
        // Takes an entity, not an instance: the prefab that owns it gets the focus, so Focus(11)
        // focuses m_a.
        void Focus(VQ::u64 entity) { m_handler->GetPrefabFocusHandler().FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(entity)); }
        // Rebuilds the id a copy must have, which depends on its alias path alone: the owner's
        // absolute path, then the new alias. For a nested prefab, last adds the container's alias,
        // since the container is the entity reported for it.
        VQ::EntityId CopyId(const Instance& owner, const std::string& alias, const char* last = nullptr)
        {
            VQ::IO::Path path = owner.GetAbsoluteInstanceAliasPath();
            path /= VQStd::string(alias.c_str());
            if (last)
            {
                path /= last;
            }
            return InstanceEntityIdMapper::GenerateEntityIdForAliasPath(path.Native());
        }
        // Returns the names sorted, so that tests don't depend on the order in which members were
        // added. The value must be a JSON object.
        std::vector<std::string> Members(const PrefabDomValue& object)
        {
            std::vector<std::string> names;
            for (const auto& member : object.GetObject())
            {
                names.emplace_back(member.name.GetString());
            }
            std::sort(names.begin(), names.end());
            return names;
        }
    };

    TEST_F(PrefabDuplicateTest, RefusalsComeBeforeAnythingIsRecorded)
    {
        Focus(11);
        struct Case
        {
            EntityIdList m_ids;
            const char* m_error;
        };
        // With m_a focused, 10 is its own container, 11 and 21 have different owners, 31 belongs
        // to a prefab below the focus, and 999 has no owner. The empty list is refused before any
        // lookup.
        const Case cases[] = {
            { {}, "No entities to duplicate." },
            { { VQ::EntityId(10) }, "No entities to duplicate because only instance selected is the container entity of the focused instance." },
            { { VQ::EntityId(11), VQ::EntityId(21) }, "Cannot duplicate multiple entities belonging to different instances with one operation."
                                                      "Change your selection to contain entities in the same instance." },
            { { VQ::EntityId(31) }, "Duplicating entities and prefabs as override edits is currently not supported.\n"
                                    "To perform a prefab edit, please first enter Prefab Edit Mode on the direct owning prefab." },
            { { VQ::EntityId(999) }, "Failed to duplicate : Couldn't get a valid owning instance for the common root entity of the entities provided." },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(m_handler->DuplicateEntitiesInInstance(c.m_ids).GetError(), c.m_error);
        }
        // A refusal must not leave even an empty batch behind, or the user would get an undo step
        // that does nothing.
        EXPECT_EQ(m_host.m_stack.GetRootCount(), 0u);
    }

    TEST_F(PrefabDuplicateTest, EntitiesAreCopiedUnderNewAliasesAsOneUndoableStepAndSelectedLater)
    {
        VqTest::EditorApplication(); // the deferred selection runs from its event loop
        Focus(11);
        const DuplicatePrefabResult result = m_handler->DuplicateEntitiesInInstance({ VQ::EntityId(11) });
        ASSERT_TRUE(result.IsSuccess()) << result.GetError();
        ASSERT_EQ(result.GetValue().size(), 1u);

        const PrefabDom& house = m_system.FindTemplateDom(m_a->GetTemplateId());
        const std::vector<std::string> aliases = Members(house["Entities"]);
        ASSERT_EQ(aliases.size(), 2u);
        // The original keeps the alias "E" and the new alias is generated, so it may sort before
        // or after; whichever name is not "E" is the copy.
        const std::string copy = aliases[0] == "E" ? aliases[1] : aliases[0];
        EXPECT_EQ(result.GetValue()[0], CopyId(*m_a, copy)) << "the id the live copy gets from its alias path";
        // The stored state is copied unchanged, Id included. The live copy still gets an id of its
        // own, because that comes from the alias path.
        EXPECT_EQ(WriteJson(house["Entities"][copy.c_str()]), R"({"Id":"[11]","Name":"e"})");

        ASSERT_EQ(m_host.m_stack.GetRootCount(), 1u);
        const auto* batch = m_host.m_stack.GetTop();
        EXPECT_EQ(batch->GetName(), "Duplicate Entities");
        // Both nodes hang below one root, so the single Undo further down takes back the copy and
        // its selection together.
        ASSERT_EQ(batch->GetChildren().size(), 2u);
        EXPECT_EQ(batch->GetChildren()[0]->GetName(), "Entity/Instance duplication");
        EXPECT_EQ(batch->GetChildren()[1]->GetName(), "Select Duplicated Entities/Instances");

        EXPECT_TRUE(m_host.m_selection.empty()) << "in an editor the selection waits for the event loop";
        QCoreApplication::processEvents();
        EXPECT_EQ(m_host.m_selection, result.GetValue());

        m_host.Undo();
        EXPECT_EQ(Members(m_system.FindTemplateDom(m_a->GetTemplateId())["Entities"]), std::vector<std::string>{ "E" });
    }

    TEST_F(PrefabDuplicateTest, NestedPrefabsAreCopiedThroughNewLinksWithTheirOverrides)
    {
        Focus(11);
        // The path is relative to the nested prefab's own document. Setting the patches on the
        // link before duplicating gives the copy something to carry over that the nested template
        // does not contain.
        PrefabDom overrides = VqTest::ParsePrefabDom(R"([{"op":"replace","path":"/Entities/E/Name","value":"sports car"}])");
        m_system.FindLink(m_b->GetLinkId())->get().SetLinkPatches(overrides);

        // 20 is the container of m_b, and selecting a container stands for the whole nested
        // prefab.
        const DuplicatePrefabResult result = m_handler->DuplicateEntitiesInInstance({ VQ::EntityId(20) });
        ASSERT_TRUE(result.IsSuccess()) << result.GetError();
        const PrefabDom& house = m_system.FindTemplateDom(m_a->GetTemplateId());
        const std::vector<std::string> nested = Members(house["Instances"]);
        ASSERT_EQ(nested.size(), 2u);
        const std::string copy = nested[0] == "B" ? nested[1] : nested[0];
        EXPECT_EQ(result.GetValue(), EntityIdList{ CopyId(*m_a, copy, "ContainerEntity") });
        EXPECT_EQ(WriteJson(house["Instances"][copy.c_str()]["Entities"]["E"]["Name"]), R"("sports car")") << "the copy keeps the overrides";
        EXPECT_EQ(m_host.m_stack.GetTop()->GetChildren()[1]->GetName(), "Create Link");

        m_host.Undo();
        EXPECT_EQ(Members(m_system.FindTemplateDom(m_a->GetTemplateId())["Instances"]), std::vector<std::string>{ "B" });
    }

    TEST(PrefabCulledHierarchy, OnlyEntitiesWithoutAListedAncestorRemain)
    {
        // No fixture is used here, so the test itself provides the name dictionary and the
        // transform descriptor that the entities need. The dictionary is declared first and is
        // therefore destroyed last.
        VqTest::NameDictionaryScope names;
        VQ::ComponentDescriptor* descriptor = VqFramework::TransformComponent::CreateDescriptor();
        std::vector<std::unique_ptr<VQ::Entity>> entities;
        // A parent of 0 makes the entity a root.
        auto make = [&entities](VQ::u64 id, VQ::u64 parent)
        {
            auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), "e");
            VqTest::PlaceUnder(*entity, parent);
            entities.push_back(std::move(entity));
        };
        make(1, 0);
        make(2, 1);
        make(3, 2);
        make(4, 0);
        // 2 is not in the list, so looking only at the direct parent of 3 would wrongly keep it;
        // the check has to climb on to 1.
        const auto culled = VqToolsFramework::GetCulledEntityHierarchy({ VQ::EntityId(3), VQ::EntityId(1), VQ::EntityId(4) });
        EXPECT_EQ(culled, (VQStd::unordered_set<VQ::EntityId>{ VQ::EntityId(1), VQ::EntityId(4) })) << "3 hangs below 1 through 2";
        // The entities hold transform components, so they go before the descriptor of that
        // component type is released.
        entities.clear();
        descriptor->ReleaseDescriptor();
    }
} // namespace
