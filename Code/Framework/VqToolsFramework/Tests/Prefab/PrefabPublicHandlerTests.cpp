/*
 * Tests the handler behind PrefabPublicInterface in a world of nested prefab instances:
 * registration, ownership queries, saving, sorting a selection, links, alias rewriting in JSON
 * text and child order. The fixture tests share m_handler, m_system, m_host and m_trace, so a test
 * that unregisters the handler registers it again before it ends. The alias, child order and
 * ancestor helpers are called on the class and need no handler object. A second, parameterized
 * fixture disconnects the editor host and checks that the operations still do their work when no
 * undo batch can be had.
 */
#include "PrefabPublicHandlerTestWorld.h"

#include <Editor/EditorTestHost.h>

#include <VqToolsFramework/Undo/UndoCacheInterface.h>

#include <functional>
#include <string>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::ParsePrefabDom;
    using VqTest::WriteJson;
    using PrefabPublicHandlerTest = VqTest::PrefabPublicHandlerTestWorld;
    using VqTest::EntityChildren;

    // The focus handler is reached through the public handler, and one register or unregister call
    // moves both interfaces together.
    TEST_F(PrefabPublicHandlerTest, RegistersItselfAndItsFocusHandler)
    {
        EXPECT_EQ(VQ::Interface<PrefabPublicInterface>::Get(), m_handler);
        EXPECT_EQ(VQ::Interface<PrefabFocusInterface>::Get(), &m_handler->GetPrefabFocusHandler());
        // The message is built only when the check fails, and then the list holds an assert, so
        // front() is not called on an empty list.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
        EXPECT_STREQ(m_handler->RTTI_GetTypeName(), "PrefabPublicHandler");
        EXPECT_TRUE(m_handler->RTTI_IsTypeOf(VQ::Uuid::CreateString("{931AAE9D-C775-4818-9070-A2DA69489CBE}")));

        m_handler->UnregisterPrefabPublicHandlerInterface();
        EXPECT_EQ(VQ::Interface<PrefabPublicInterface>::Get(), nullptr);
        EXPECT_EQ(VQ::Interface<PrefabFocusInterface>::Get(), nullptr);
        // Puts the registration back, so the fixture's handler leaves the test in the state it
        // came in with.
        m_handler->RegisterPrefabPublicHandlerInterface();
    }

    TEST_F(PrefabPublicHandlerTest, AHandlerDestroyedWhileRegisteredLeavesNoInterfaceBehind)
    {
        // Get() answers with one instance per interface, so the fixture's handler gives up its
        // place before shortLived takes it.
        m_handler->UnregisterPrefabPublicHandlerInterface();
        {
            // The scope ends without an unregister call, which leaves the destructor as the one
            // thing that can clear the interfaces checked after it.
            PrefabPublicHandler shortLived;
            shortLived.RegisterPrefabPublicHandlerInterface();
            // Fatal on purpose: if shortLived had not been registered, the null results below
            // would prove nothing.
            ASSERT_EQ(VQ::Interface<PrefabPublicInterface>::Get(), &shortLived);
        }
        EXPECT_EQ(VQ::Interface<PrefabPublicInterface>::Get(), nullptr) << "the registry would hand out a destroyed handler";
        EXPECT_EQ(VQ::Interface<PrefabFocusInterface>::Get(), nullptr);
        EXPECT_EQ(VQ::Interface<PrefabFocusPublicInterface>::Get(), nullptr);
        EXPECT_EQ(VQ::Interface<VqToolsFramework::UndoSystem::UndoCacheInterface>::Get(), nullptr);
        m_handler->RegisterPrefabPublicHandlerInterface();
        EXPECT_EQ(VQ::Interface<PrefabPublicInterface>::Get(), m_handler);
    }

    TEST_F(PrefabPublicHandlerTest, OwnershipQueriesAnswerFromTheOwningInstanceAndTheLevel)
    {
        struct Case
        {
            VQ::u64 m_entity;
            bool m_owned;
            bool m_container;
            // True for the container of the level alone; entity 20 is a container too, but of a
            // nested instance.
            bool m_levelContainer;
            // Container of the instance that owns m_entity. A container entity gives itself, as 20
            // does, and an entity without an owner gives the invalid id.
            VQ::u64 m_containerOf;
            const char* m_path;
        };
        // A default EntityId is the invalid id; as a number it fits the table and can be compared
        // with the converted result.
        const VQ::u64 none = VQ::u64(VQ::EntityId());
        // Entity 31 shows the nesting rule: its owner is the Wheel.prefab instance with container
        // 30, so the answers come from the closest instance and not from the level. Entity 999 has
        // no owner and gives false, the invalid id and an empty path.
        const Case cases[] = {
            { 1, true, true, true, 1, "Prefabs/Level.prefab" },
            { 2, true, false, false, 1, "Prefabs/Level.prefab" },
            { 20, true, true, false, 20, "Prefabs/Car.prefab" },
            { 31, true, false, false, 30, "Prefabs/Wheel.prefab" },
            { 999, false, false, false, none, "" },
        };
        for (const Case& c : cases)
        {
            const VQ::EntityId id(c.m_entity);
            EXPECT_EQ(m_handler->IsOwnedByPrefabInstance(id), c.m_owned) << c.m_entity;
            EXPECT_EQ(m_handler->IsInstanceContainerEntity(id), c.m_container) << c.m_entity;
            EXPECT_EQ(m_handler->IsLevelInstanceContainerEntity(id), c.m_levelContainer) << c.m_entity;
            EXPECT_EQ(VQ::u64(m_handler->GetInstanceContainerEntityId(id)), c.m_containerOf) << c.m_entity;
            EXPECT_STREQ(m_handler->GetOwningInstancePrefabPath(id).c_str(), c.m_path) << c.m_entity;
            EXPECT_FALSE(m_handler->IsOwnedByProceduralPrefabInstance(id)) << c.m_entity;
        }
        // An invalid id is not treated like an unknown one: it yields the level's own path, where
        // 999 above got an empty text.
        EXPECT_STREQ(m_handler->GetOwningInstancePrefabPath(VQ::EntityId()).c_str(), "Prefabs/Level.prefab");
        EXPECT_EQ(m_handler->GetLevelInstanceContainerEntityId(), VQ::EntityId(1));
    }

    TEST_F(PrefabPublicHandlerTest, UnsavedChangesAndSavingFindTheTemplateByItsPath)
    {
        // A path without a loaded template is an error in both calls, not a plain false, and the
        // message starts with the operation that refused it.
        EXPECT_EQ(m_handler->HasUnsavedChanges(VQ::IO::Path("Never/Loaded.prefab")).GetError(),
            "HasUnsavedChanges - Path error. Path could be invalid, or the prefab may not be loaded in this level.");
        EXPECT_EQ(m_handler->SavePrefab(VQ::IO::Path("Never/Loaded.prefab")).GetError(),
            "SavePrefab - Path error. Path could be invalid, or the prefab may not be loaded in this level.");

        // Only the Car template is marked, so the true and the false below show that the path
        // picks the template whose flag is read.
        m_system.SetTemplateDirtyFlag(m_b->GetTemplateId(), true);
        EXPECT_TRUE(m_handler->HasUnsavedChanges(VQ::IO::Path("Car.prefab")).GetValue());
        EXPECT_FALSE(m_handler->HasUnsavedChanges(VQ::IO::Path("House.prefab")).GetValue());
        EXPECT_TRUE(m_handler->SavePrefab(VQ::IO::Path("Car.prefab")).IsSuccess());
        // The loader records the template ids it is asked to save. One entry means that the
        // refused save above never got as far as the loader.
        EXPECT_EQ(m_loader.m_saved, std::vector<TemplateId>{ m_b->GetTemplateId() });
        // The path still resolves to the same template, so the error that follows can only come
        // from the write itself.
        m_loader.m_succeeds = false;
        EXPECT_EQ(m_handler->SavePrefab(VQ::IO::Path("Car.prefab")).GetError(), "Could not save prefab - internal error (Json write operation failure).");
    }

    TEST_F(PrefabPublicHandlerTest, SortingCollectsOwnEntitiesWithTheirChildrenAndNestedInstancesForTheRest)
    {
        VQ::Entity* wall = Add(*m_a, 12, "Wall");
        VQ::Entity* door = Add(*m_a, 13, "Door");
        // Supplies the hierarchy that the sort descends: 11 has 12 and 777, an id with no entity
        // added for it here, 12 has 13, and 31 has 21.
        EntityChildren children;
        children.Set(11, { VQ::EntityId(12), VQ::EntityId(777) });
        children.Set(12, { VQ::EntityId(13) });
        children.Set(31, { VQ::EntityId(21) });

        VQStd::vector<VQ::Entity*> entities;
        VQStd::vector<Instance*> instances;
        // The input holds a null, and 12 arrives twice, once by itself and once as a child of 11.
        // Door is reached only by the descent 11, 12, 13. Entities 31 and 21 lie in nested
        // instances, so neither is returned; both climb to m_b, which is listed once.
        const PrefabOperationResult result = m_handler->RetrieveAndSortPrefabEntitiesAndInstances(
            { Entity(11), nullptr, Entity(12), Entity(31), Entity(21) }, *m_a, entities, instances);
        ASSERT_TRUE(result.IsSuccess()) << result.GetError();
        // The order of the result is not part of what is promised here, so both lists are sorted
        // by pointer and only their content is compared.
        std::sort(entities.begin(), entities.end());
        VQStd::vector<VQ::Entity*> expected{ Entity(11), wall, door };
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entities, expected) << "each once, children included";
        EXPECT_EQ(instances, VQStd::vector<Instance*>{ m_b }) << "entities of nested instances stand for the instance right below";
    }

    TEST_F(PrefabPublicHandlerTest, SortingRefusesWhatItCannotPlace)
    {
        struct Case
        {
            std::vector<VQ::u64> m_input;
            Instance* VqTest::PrefabEditorTestWorld::*m_common;
            std::string m_error;
        };
        // Seeded with an entry, so that a return before the lists are touched can be told from one
        // that cleared them.
        VQStd::vector<VQ::Entity*> entities{ Entity(2) };
        VQStd::vector<Instance*> instances;
        EXPECT_EQ(m_handler->RetrieveAndSortPrefabEntitiesAndInstances({}, *m_a, entities, instances).GetError(),
            "An empty list of input entities is provided to retrieve the prefab entities and instances.");
        EXPECT_EQ(entities, VQStd::vector<VQ::Entity*>{ Entity(2) }) << "untouched on an early failure";

        // Entity 2 is owned by the level, which is not at or below m_a, so climbing from its owner
        // never arrives at the common instance.
        EXPECT_EQ(m_handler->RetrieveAndSortPrefabEntitiesAndInstances({ Entity(2) }, *m_a, entities, instances).GetError(),
            "Entity with name 'e' and id '2' has an owning instance that doesn't belong to the instance hierarchy of the selected entities.");

        // Added to no instance, so the search for its owner finds nothing. That gives a different
        // error from an owner that exists outside the hierarchy.
        VQ::Entity loose(VQ::EntityId(555), "loose");
        EXPECT_EQ(m_handler->RetrieveAndSortPrefabEntitiesAndInstances({ &loose }, *m_a, entities, instances).GetError(),
            "An error occurred while retrieving entities and prefab instances : Owning instance of entity with name 'loose' and id '555' couldn't be "
            "found");

        // With the focus on the instance that owns 11, entity 10 alone yields neither an entity
        // nor an instance. This empty result is an error of its own, and unlike the early failure
        // above it leaves the seeded list empty.
        m_handler->GetPrefabFocusHandler().FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(11));
        EXPECT_EQ(m_handler->RetrieveAndSortPrefabEntitiesAndInstances({ Entity(10) }, *m_a, entities, instances).GetError(),
            "An empty list of entities and prefab instances were retrieved from the selected entities");
        EXPECT_TRUE(entities.empty() && instances.empty());
    }

    TEST_F(PrefabPublicHandlerTest, LinksAreCreatedDirectlyOrThroughAnUndoRecordAndRemovedThroughOne)
    {
        auto wheel = NewInstance("W", "Spare.prefab", 40);
        VqTest::BatchPoint batch("Create Prefab");
        // Without the trailing flag the link is made at once and the batch stays empty, although
        // it is passed in.
        m_handler->CreateLink(*wheel, m_a->GetTemplateId(), &batch, ParsePrefabDom("[]"));
        const LinkId direct = wheel->GetLinkId();
        ASSERT_TRUE(m_system.FindLink(direct));
        EXPECT_TRUE(batch.GetChildren().empty());
        EXPECT_TRUE(m_system.FindTemplateDom(m_a->GetTemplateId())["Instances"].HasMember("W"));

        // Removal takes effect immediately and also leaves a record under the batch, which is what
        // the undo below relies on.
        m_handler->RemoveLink(*wheel, m_a->GetTemplateId(), &batch);
        EXPECT_FALSE(m_system.FindLink(direct));
        ASSERT_EQ(batch.GetChildren().size(), 1u);
        EXPECT_EQ(batch.GetChildren()[0]->GetName(), "Remove Link");
        EXPECT_EQ(wheel->GetLinkId(), direct) << "the instance keeps its link id";
        // The instance kept its link id through the removal, so the link has to come back under
        // that same id for the instance to refer to it again.
        batch.RunUndo();
        EXPECT_TRUE(m_system.FindLink(direct)) << "undo recreates the link with its id";

        auto spare = NewInstance("S", "Spare2.prefab", 50);
        // The trailing true selects the undo path: the link exists right after the call, as
        // before, but now a record for it is added to the batch.
        m_handler->CreateLink(*spare, m_a->GetTemplateId(), &batch, ParsePrefabDom("[]"), true);
        EXPECT_EQ(batch.GetChildren().back()->GetName(), "Create Link");
        EXPECT_TRUE(m_system.FindLink(spare->GetLinkId()));

        // No link was made under this id. RemoveLink then asserts and adds no record, so the batch
        // stays at two children: one removal and one creation.
        spare->SetLinkId(4242);
        m_handler->RemoveLink(*spare, m_a->GetTemplateId(), &batch);
        EXPECT_TRUE(m_trace.HasAssert("A valid link was not found for one of the instances provided as input for the CreatePrefab operation."));
        EXPECT_EQ(batch.GetChildren().size(), 2u);
    }

    TEST(PrefabPublicHandlerAliases, AliasesAreRewrittenQuotedOrAfterASlashOnly)
    {
        struct Case
        {
            const char* m_text;
            const char* m_expected;
            // Defaults for the rows that leave them out. The last two rows replace m_old, and
            // m_new is the same throughout.
            const char* m_old = "Entity_[1]";
            const char* m_new = "Entity_[9]";
        };
        // In the third row the alias follows an x, neither a quote nor a slash, so it is part of a
        // longer text and stays. In the last row the alias a/b is written a~1b inside a pointer,
        // because a bare slash would end the step; a~1bc is a longer step and is left alone.
        const Case cases[] = {
            { R"({"Parent Entity":"Entity_[1]","path":"/Entities/Entity_[1]/Name"})", R"({"Parent Entity":"Entity_[9]","path":"/Entities/Entity_[9]/Name"})" },
            { R"({"a":"Entity_[12]","p":"/Entities/Entity_[12]"})", R"({"a":"Entity_[12]","p":"/Entities/Entity_[12]"})" },
            { R"({"a":"xEntity_[1]"})", R"({"a":"xEntity_[1]"})" },
            // A step is a whole pointer token: one alias beginning with another keeps its own path.
            { R"({"p":"/Entities/WheelCap/Name","q":"/Entities/Wheel/Name","r":"/Entities/Wheel"})",
                R"({"p":"/Entities/WheelCap/Name","q":"/Entities/Entity_[9]/Name","r":"/Entities/Entity_[9]"})", "Wheel" },
            { R"({"p":"/Entities/a~1b/Name","q":"/Entities/a~1bc"})", R"({"p":"/Entities/Entity_[9]/Name","q":"/Entities/a~1bc"})", "a/b" },
        };
        for (const Case& c : cases)
        {
            // The text is edited in place, so each case works on its own copy.
            VQStd::string text = c.m_text;
            PrefabPublicHandler::ReplaceOldAliases(text, c.m_old, c.m_new);
            // Built from pointer and size, so a null character inside the result would show up as
            // a difference.
            EXPECT_EQ(std::string(text.c_str(), text.size()), c.m_expected) << c.m_text;
        }
    }

    TEST_F(PrefabPublicHandlerTest, LinkPatchesFollowTheNewAliasesOfTheirEntities)
    {
        PrefabDom patches = ParsePrefabDom(R"([{"op":"replace","path":"/Entities/Old_[1]/Name","value":"Old_[1]"},)"
                                           R"({"op":"replace","path":"/Entities/Old_[2]/Name","value":"x"}])");
        // Maps entity ids to the aliases they had before. Entity 11 is in m_a, under the alias E,
        // while 999 is not there.
        VQStd::unordered_map<VQ::EntityId, VQStd::string> oldAliases{ { VQ::EntityId(11), "Old_[1]" }, { VQ::EntityId(999), "Old_[2]" } };
        // The new alias is looked up in m_a by entity id. For 11 it is E, and both the path step
        // and the quoted value change. For 999 the lookup fails, which raises the assert checked
        // below and leaves its patch as it was.
        PrefabPublicHandler::UpdateLinkPatchesWithNewEntityAliases(patches, oldAliases, *m_a);
        EXPECT_EQ(WriteJson(patches), R"([{"op":"replace","path":"/Entities/E/Name","value":"E"},)"
                                      R"({"op":"replace","path":"/Entities/Old_[2]/Name","value":"x"}])");
        EXPECT_TRUE(m_trace.HasAssert("Could not fetch entity alias for entity with id '999' during prefab creation."));
    }

    // The patches are searched as JSON text, where a quote, a backslash or a control character of an alias is
    // written escaped: an alias holding one (a prefab file may name its entities so) was never found, and the
    // moved entity's overrides went on naming an entity the new prefab does not have.
    TEST_F(PrefabPublicHandlerTest, AliasesWithCharactersJsonEscapesAreRewrittenToo)
    {
        // The last alias is split into two literals because \x takes in every hex digit after it,
        // so \x011 would be read as one number. It also holds a slash and a tilde, which a pointer
        // writes as ~1 and ~0.
        for (const char* oldAlias : { "Old \"1\"", "Old\\1", "Old\t1", "Old\x01" "1/~" })
        {
            const VQStd::string alias(oldAlias);
            SCOPED_TRACE(alias.c_str());
            PrefabDom patches(rapidjson::kArrayType);
            VQStd::string path;
            // The token is escaped for the pointer here and once more when the patches are written
            // as JSON. The path therefore carries the alias under two encodings, the value under
            // one.
            PrefabDomUtils::AppendPointerToken(path, "Entities");
            PrefabDomUtils::AppendPointerToken(path, alias);
            path += "/Name";
            PrefabDomValue patch(rapidjson::kObjectType);
            // Passing an allocator makes rapidjson copy the text into the document, so the value
            // does not depend on the local string.
            patch.AddMember("path", PrefabDomValue(path.c_str(), static_cast<rapidjson::SizeType>(path.size()), patches.GetAllocator()),
                patches.GetAllocator());
            patch.AddMember("value", PrefabDomValue(alias.c_str(), static_cast<rapidjson::SizeType>(alias.size()), patches.GetAllocator()),
                patches.GetAllocator());
            patches.PushBack(patch, patches.GetAllocator());
            VQStd::unordered_map<VQ::EntityId, VQStd::string> oldAliases{ { VQ::EntityId(11), alias } };
            PrefabPublicHandler::UpdateLinkPatchesWithNewEntityAliases(patches, oldAliases, *m_a);
            EXPECT_EQ(WriteJson(patches), R"([{"path":"/Entities/E/Name","value":"E"}])");
        }
    }

    TEST_F(PrefabPublicHandlerTest, ANewEntityEntersItsParentsChildOrderAfterTheLastSelectedSibling)
    {
        // Two parents: the container P lists four children, the entity Q one. The sort component
        // is recognized by its $type, whose id is followed by a name in the first and stands alone
        // in the second. Component T has another type and is passed over.
        const char* const dom = R"({"ContainerEntity":{"Id":"P","Components":{"S":{"$type":"{6EA1E03D-68B2-466D-97F7-83998C8C27F0} EditorEntitySortComponent",
                                        "Child Entity Order":["C0","C1","C2","C3"]}}},
                                    "Entities":{"X":{"Id":"Q","Components":{"T":{"$type":"Other"},
                                        "S":{"$type":"{6EA1E03D-68B2-466D-97F7-83998C8C27F0}","Child Entity Order":["E"]}}}}})";
        // Gives the aliases C1 and C3 real entity ids, so that a selection, which is made of ids,
        // can be matched with the aliases in the order.
        auto c1 = Add(*m_a, 14, "C1");
        auto c3 = Add(*m_a, 15, "C3");
        struct Case
        {
            VqToolsFramework::EntityIdList m_selection;
            const char* m_parent;
            const char* m_member;
            const char* m_expected;
        };
        // The place is decided by position in the order, not by the order of selection: C3 and
        // then C1 selected still puts New after C3, at the end. C1 alone, at index 1, puts New at
        // index 2. With nothing selected it is appended.
        const Case cases[] = {
            { {}, "P", "ContainerEntity", R"(["C0","C1","C2","C3","New"])" },
            { { c3->GetId(), c1->GetId() }, "P", "ContainerEntity", R"(["C0","C1","C2","C3","New"])" },
            { { c1->GetId() }, "P", "ContainerEntity", R"(["C0","C1","New","C2","C3"])" },
            { { VQ::EntityId(11) }, "Q", "X", R"(["E","New"])" },
        };
        for (const Case& c : cases)
        {
            // The selection is not an argument of the call but state of the editor host, so it has
            // to be set first.
            m_host.m_selection = c.m_selection;
            PrefabDom target = ParsePrefabDom(dom);
            PrefabPublicHandler::AddNewEntityToSortOrder(*m_a, target, c.m_parent, "New");
            // The container entity sits at the top of the document, other entities under Entities.
            const auto& owner = std::string(c.m_member) == "ContainerEntity" ? target["ContainerEntity"] : target["Entities"]["X"];
            EXPECT_EQ(WriteJson(owner["Components"]["S"]["Child Entity Order"]), c.m_expected) << c.m_parent;
        }
        PrefabDom target = ParsePrefabDom(dom);
        // No entity has the id Nobody, so there is no order to enter and the whole document must
        // stay as it was.
        PrefabPublicHandler::AddNewEntityToSortOrder(*m_a, target, "Nobody", "New");
        EXPECT_EQ(WriteJson(target), WriteJson(ParsePrefabDom(dom)));
    }

    TEST_F(PrefabPublicHandlerTest, AnEntityAlreadyInItsParentsChildOrderIsNotListedTwice)
    {
        // A copied child whose copied parent already lists it (its order was rewritten to the copies) keeps
        // one place, whichever of the two copies reaches the document first.
        PrefabDom target = ParsePrefabDom(R"({"Entities":{"P":{"Id":"P","Components":{"S":{)"
                                          R"("$type":"{6EA1E03D-68B2-466D-97F7-83998C8C27F0}","Child Entity Order":["C0","C1"]}}}}})");
        // C1 already stands at index 1, so the call succeeds without adding anything.
        PrefabPublicHandler::AddNewEntityToSortOrder(*m_a, target, "P", "C1");
        EXPECT_EQ(WriteJson(target["Entities"]["P"]["Components"]["S"]["Child Entity Order"]), R"(["C0","C1"])");
    }

    TEST_F(PrefabPublicHandlerTest, AChildOrderInAnyShapeAFileMayGiveIsLeftOrExtendedWhole)
    {
        // Prefab files are outside input: every level the new entity is entered through may have another type.
        struct Case
        {
            const char* m_dom;
            // Null marks the one row whose order does grow; its array is then compared by itself.
            const char* m_expected; //!< the document afterwards
        };
        const char* const sort = R"("$type":"{6EA1E03D-68B2-466D-97F7-83998C8C27F0}")";
        // The array mixes a number, a null and an object with the text. These elements keep their
        // places and New is still appended.
        const std::string withOrder = std::string(R"({"Entities":{"P":{"Id":"P","Components":{"S":{)") + sort + R"(,"Child Entity Order":[1,null,"C0",{}]}}}}})";
        const std::string orderNotArray = std::string(R"({"Entities":{"P":{"Id":"P","Components":{"S":{)") + sort + R"(,"Child Entity Order":"C0"}}}}})";
        const std::string typeNotText = R"({"Entities":{"P":{"Id":"P","Components":{"S":{"$type":7,"Child Entity Order":[]}}}}})";
        // The rows descend step by step: the document, the container and Entities, the Id,
        // Components, a component, its $type and at last the order. The rows hold pointers into
        // the strings built above, which must therefore outlive the loop.
        const Case cases[] = {
            { "[]", "[]" },
            { "null", "null" },
            { R"({"ContainerEntity":"P","Entities":[{"Id":"P"}]})", R"({"ContainerEntity":"P","Entities":[{"Id":"P"}]})" },
            { R"({"Entities":{"P":{"Id":7}}})", R"({"Entities":{"P":{"Id":7}}})" },
            { R"({"Entities":{"P":{"Id":"P","Components":[1,2]}}})", R"({"Entities":{"P":{"Id":"P","Components":[1,2]}}})" },
            { R"({"Entities":{"P":{"Id":"P","Components":{"S":3}}}})", R"({"Entities":{"P":{"Id":"P","Components":{"S":3}}}})" },
            { typeNotText.c_str(), typeNotText.c_str() },
            { orderNotArray.c_str(), orderNotArray.c_str() },
            { withOrder.c_str(), nullptr },
        };
        for (const Case& c : cases)
        {
            PrefabDom target = ParsePrefabDom(c.m_dom);
            PrefabPublicHandler::AddNewEntityToSortOrder(*m_a, target, "P", "New");
            if (c.m_expected)
            {
                // Both sides pass through the same parser and writer, so spacing in the table does
                // not count.
                EXPECT_EQ(WriteJson(target), WriteJson(ParsePrefabDom(c.m_expected))) << c.m_dom;
            }
            else
            {
                EXPECT_EQ(WriteJson(target["Entities"]["P"]["Components"]["S"]["Child Entity Order"]), R"([1,null,"C0",{},"New"])");
            }
        }
    }

    TEST(PrefabPublicHandlerAliases, OnlyAWholeTextIsAQuotedAlias)
    {
        // An alias is a member name from a prefab file and may be any text: one that the JSON around the texts
        // also spells (the ',' between two texts, the ':' after a name) matched there and left no JSON at all, and
        // an alias standing in a longer text after an escaped quote matched inside it.
        struct Case
        {
            const char* m_old;
            const char* m_text;
            const char* m_expected;
        };
        // Whether a quote ends a text depends on the backslashes before it. In the third row a
        // single one makes the quote part of the name, so the alias after it is not a whole text.
        // In the fourth, two spell one backslash and the quote does close the text, so the Id
        // behind it is rewritten.
        const Case cases[] = {
            { ",", R"({"Order":["a","b"],"Id":","})", R"({"Order":["a","b"],"Id":"Entity_[9]"})" },
            { ":", R"({"k":"v","Id":":"})", R"({"k":"v","Id":"Entity_[9]"})" },
            { "Entity_[1]", R"({"Name":"a\"Entity_[1]","Id":"Entity_[1]"})", R"({"Name":"a\"Entity_[1]","Id":"Entity_[9]"})" },
            { "Entity_[1]", R"({"Name":"x\\","Id":"Entity_[1]","p":"/Entities/Entity_[1]"})",
                R"({"Name":"x\\","Id":"Entity_[9]","p":"/Entities/Entity_[9]"})" },
        };
        for (const Case& c : cases)
        {
            VQStd::string text = c.m_text;
            PrefabPublicHandler::ReplaceOldAliases(text, c.m_old, "Entity_[9]");
            EXPECT_EQ(std::string(text.c_str(), text.size()), c.m_expected) << c.m_old;
            EXPECT_FALSE(VqTest::ParsePrefabDom(text.c_str()).HasParseError()) << c.m_old;
        }
    }

    TEST(PrefabPublicHandlerAliases, AnEmptyOldAliasRewritesNoEmptyTextOrStep)
    {
        // A prefab file may file an entity under an empty member name. Its alias then looks like every empty text
        // and every empty pointer step: copying that entity turned each empty name and asset hint into the new
        // alias, and "//" inside any text into "/" and the alias.
        const char* const text = R"({"Name":"","Asset":{"assetHint":""},"path":"/Entities//Name","q":"/","url":"file://x"})";
        VQStd::string rewritten = text;
        PrefabPublicHandler::ReplaceOldAliases(rewritten, "", "Entity_[9]");
        EXPECT_EQ(std::string(rewritten.c_str(), rewritten.size()), text);
        rewritten = text;
        // The length is given because a plain literal would stop at the leading null: 11 is that
        // null plus the ten characters of Entity_[1].
        PrefabPublicHandler::ReplaceOldAliases(rewritten, VQStd::string_view("\0Entity_[1]", 11), "Entity_[9]");
        EXPECT_EQ(std::string(rewritten.c_str(), rewritten.size()), text) << "an alias that ends at once is empty too";
    }

    TEST_F(PrefabPublicHandlerTest, AncestorsRightBelowARootAreFoundByClimbing)
    {
        EXPECT_EQ(PrefabPublicHandler::GetParentInstance(m_root.get()), nullptr);
        EXPECT_EQ(PrefabPublicHandler::GetParentInstance(m_b), m_a);
        // Climbing from m_c passes m_b, whose parent is m_a, so m_b is the answer. With m_b as the
        // root, m_c is already the direct child and stands for itself.
        EXPECT_EQ(PrefabPublicHandler::GetAncestorOfInstanceThatIsChildOfRoot(m_a, m_c), m_b);
        EXPECT_EQ(PrefabPublicHandler::GetAncestorOfInstanceThatIsChildOfRoot(m_b, m_c), m_c);
        // With the arguments the other way round the climb runs out at the top without meeting the
        // root. A null root gives null as well, not the topmost instance.
        EXPECT_EQ(PrefabPublicHandler::GetAncestorOfInstanceThatIsChildOfRoot(m_c, m_a), nullptr);
        EXPECT_EQ(PrefabPublicHandler::GetAncestorOfInstanceThatIsChildOfRoot(nullptr, m_a), nullptr);
    }
} // namespace

namespace
{
    using namespace VqToolsFramework::Prefab;

    // Declared ahead to break a cycle: the parameter type takes the fixture by reference, and the
    // fixture derives from an interface over the parameter type.
    class PrefabWithoutUndoHostTest;

    struct HostlessOperation
    {
        // Becomes part of the test name, so it has to be unique in the table and made of letters,
        // digits and underscores.
        const char* name;
        //! Runs the operation; whether it did its work.
        std::function<bool(PrefabWithoutUndoHostTest&)> run;
    };

    //! The prefab world, focused on House, with no editor host answering: every undo batch is null.
    class PrefabWithoutUndoHostTest
        : public VqTest::PrefabPublicHandlerTestWorld
        , public ::testing::WithParamInterface<HostlessOperation>
    {
    public:
        void SetUp() override
        {
            PrefabPublicHandlerTestWorld::SetUp();
            m_lamp = ServeLamps();
            // Done while the host still answers. The disconnect comes last, so that only the
            // operation under test runs without it.
            m_handler->GetPrefabFocusHandler().FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(11));
            m_host.VqToolsFramework::ToolsApplicationRequestBus::Handler::BusDisconnect();
        }
        void TearDown() override
        {
            // The base teardown goes first, so the transform descriptor still exists while the
            // world is taken down.
            PrefabPublicHandlerTestWorld::TearDown();
            m_transformDescriptor->ReleaseDescriptor();
        }
        // Counts in the template's document and not in the instance, so a new entity shows only
        // once the change has reached the template.
        std::size_t HouseEntities() { return m_system.FindTemplateDom(m_a->GetTemplateId())["Entities"].MemberCount(); }
        PrefabPublicHandler& Handler() { return *m_handler; }
        Instance& House() { return *m_a; }
        TemplateId Lamp() const { return m_lamp; }

    private:
        // Members are built in this order after the base world, which provides m_app, and before
        // SetUp runs.
        VQ::ComponentDescriptor* m_transformDescriptor = VqFramework::TransformComponent::CreateDescriptor();
        VqTest::EditorEntityContext m_context{ m_app };
        TemplateId m_lamp = InvalidTemplateId;
    };

    // A row returns true only if the call reports success and its effect can be seen afterwards,
    // so an operation that quietly does nothing fails too.
    const HostlessOperation hostlessOperations[] = {
        { "Instantiate",
            [](PrefabWithoutUndoHostTest& test)
            {
                return test.Handler().InstantiatePrefab("Lamp.prefab", VQ::EntityId(11), VQ::Vector3(1.0f, 2.0f, 3.0f)).IsSuccess() &&
                    test.House().GetNestedInstanceAliases(test.Lamp()).size() == 1u;
            } },
        { "BatchInstantiate",
            [](PrefabWithoutUndoHostTest& test)
            {
                // Two positions must give two nested lamps under House.
                const auto result = test.Handler().BatchInstantiatePrefab("Lamp.prefab", VQ::EntityId(11),
                    { VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(2.0f, 0.0f, 0.0f) }, "Lamp", 1);
                return result.IsSuccess() && test.House().GetNestedInstanceAliases(test.Lamp()).size() == 2u;
            } },
        { "CreateEntity",
            [](PrefabWithoutUndoHostTest& test)
            {
                // Read before the call. The && below evaluates left to right, so the second count
                // is taken after the entity was created.
                const std::size_t before = test.HouseEntities();
                return test.Handler().CreateEntity(VQ::EntityId(11), VQ::Vector3::CreateZero()).IsSuccess() && test.HouseEntities() == before + 1;
            } },
        { "Duplicate",
            [](PrefabWithoutUndoHostTest& test)
            {
                VqTest::EditorApplication(); // the copies' selection waits for the event loop
                const std::size_t before = test.HouseEntities();
                return test.Handler().DuplicateEntitiesInInstance({ VQ::EntityId(11) }).IsSuccess() && test.HouseEntities() == before + 1;
            } },
        { "Delete",
            [](PrefabWithoutUndoHostTest& test)
            {
                // Entity 20 is the container of a nested instance, and deleting it takes the whole
                // instance along. That is why the check looks for the instance and does not count
                // entities.
                return test.Handler().DeleteEntitiesAndAllDescendantsInInstance({ VQ::EntityId(20) }).IsSuccess() &&
                    !test.House().FindNestedInstance("B").has_value();
            } },
        { "FocusOnOwningPrefab",
            [](PrefabWithoutUndoHostTest& test)
            {
                auto& focus = test.Handler().GetPrefabFocusHandler();
                // SetUp focused House, and 21 belongs to an instance nested in it, so a true
                // answer shows that the focus has moved.
                return focus.FocusOnOwningPrefab(VQ::EntityId(21)).IsSuccess() && focus.IsOwningPrefabBeingFocused(VQ::EntityId(21));
            } },
    };

    TEST_P(PrefabWithoutUndoHostTest, TheOperationStillDoesItsWorkAndHandsNoRecordToAMissingBatch)
    {
        EXPECT_TRUE(GetParam().run(*this));
        // Checked apart from the result, since an operation could finish its work and still have
        // raised this assert on the way.
        EXPECT_FALSE(m_trace.HasAssert("A sequence point cannot be given a null parent.")) << "no record is handed to a batch that is not there";
    }

    // The name generator ends each test name with the operation, such as Instantiate, where the
    // default would be an index.
    INSTANTIATE_TEST_SUITE_P(Operations, PrefabWithoutUndoHostTest, ::testing::ValuesIn(hostlessOperations),
        [](const ::testing::TestParamInfo<HostlessOperation>& info) { return std::string(info.param.name); });
} // namespace
