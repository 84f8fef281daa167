/*
 * Runs the undo records for edits inside one prefab template against a small prefab world and
 * checks the template's JSON after each step. The template starts with entities A (id 101) and B
 * (id 102) below a container with id 100. A test usually changes a live entity, lets a record
 * capture the before and after states, then calls Redo and Undo and compares the whole JSON text.
 * The fixture's bridge shows what the records asked for, such as patch counts and the excluded
 * instance, and its trace collects their errors and asserts. Capture leaves the template as it is
 * but may already update the instance's cached DOM, so the tests look at the two separately.
 */
#include <VqToolsFramework/Prefab/Undo/PrefabUndo.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoAddEntity.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoDeleteEntity.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoEntityUpdate.h>

#include "PrefabUndoTestWorld.h"

#include <VqToolsFramework/API/EditorEventsBus.h>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::ParsePrefabDom;
    using VqTest::WriteJson;
    using VqToolsFramework::UndoSystem::URSequencePoint;

    // Keeps the undo and redo announcements in the order they arrive. It listens from construction
    // to destruction, so the place where a test creates it decides which calls are seen.
    class ForwardedEvents : public VqToolsFramework::EditorEventsBus::Handler
    {
    public:
        ForwardedEvents() { BusConnect(); }
        ~ForwardedEvents() override { BusDisconnect(); }
        void OnForwardedUndoRedo(bool isUndo, VQStd::string name) override
        {
            // The direction goes in front of the name, so undoing "Rename" is stored as "undo
            // Rename" and one string comparison checks both.
            m_events.push_back((isUndo ? "undo " : "redo ") + std::string(name.c_str()));
        }
        std::vector<std::string> m_events;
    };

    // Adds nothing to the shared world; the derived type gives these tests a suite name of their
    // own.
    class PrefabUndoNodesTest : public VqTest::PrefabUndoTestWorld
    {
    };

    TEST_F(PrefabUndoNodesTest, AnInstanceEditRedoesAndUndoesOnTheTemplate)
    {
        // A template that is not an object is read as "{}", so that the parser still gets valid
        // JSON.
        const PrefabDom before = ParsePrefabDom(m_system.FindTemplateDom(m_templateId).IsObject() ? TemplateJson().c_str() : "{}");
        PrefabDom after = ParsePrefabDom(TemplateJson().c_str());
        // One changed value and one removed member, so the captured patches have to carry both
        // kinds of change in both directions.
        after["Entities"]["A"]["Name"].SetString("wheel");
        after["Entities"].RemoveMember("B");

        PrefabUndoInstance node("Edit");
        node.Capture(before, after, m_templateId);
        // This overload names the instance that already shows the edit. The plain Undo below names
        // none, which is why the excluded instance is back to null after it.
        node.Redo(*m_instance);
        EXPECT_EQ(EntitiesJson(), R"({"A":{"Id":"[101]","Name":"wheel"}})");
        EXPECT_EQ(m_bridge.m_lastExcluded, m_instance.get()) << "the instance that shows the edit is left out of the propagation";
        node.Undo();
        EXPECT_EQ(TemplateJson(), WriteJson(before));
        EXPECT_EQ(m_bridge.m_lastExcluded, nullptr);
        node.Redo();
        EXPECT_EQ(EntitiesJson(), R"({"A":{"Id":"[101]","Name":"wheel"}})");
        EXPECT_TRUE(node.Changed());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // The marker is matched with its capitals anywhere in the record's name: at the start, in the
    // middle and inside a longer word such as "AUSD_". The lower-case name further down does not
    // match.
    TEST_F(PrefabUndoNodesTest, RecordsNamedForTheSceneDescriptionEditorNeverPatch)
    {
        for (const char* name : { "USD_Move", "Move USD_thing", "AUSD_" })
        {
            // Nothing is captured here, yet a zero patch count still means something: the last
            // part of the test shows that a record with empty patches does patch when its name
            // allows it.
            PrefabUndoInstance node(name);
            node.Undo();
            node.Redo();
            node.Redo(*m_instance);
            PrefabUndoEntityUpdate update(name);
            // A new listener for each name keeps a failure tied to the name printed with it.
            ForwardedEvents events;
            update.Undo();
            update.Redo();
            EXPECT_TRUE(events.m_events.empty()) << name;
        }
        EXPECT_EQ(m_bridge.m_patchCount, 0);

        // The same calls under a name that does not match: one Undo and one Redo raise the patch
        // count from 0 to exactly 2.
        PrefabUndoInstance empty("usd_lower case is not forwarded");
        empty.Undo();
        empty.Redo();
        EXPECT_EQ(m_bridge.m_patchCount, 2) << "empty patches still patch, so the template is marked and propagated";
        EXPECT_TRUE(empty.Changed());
    }

    TEST_F(PrefabUndoNodesTest, RefusedPatchesAreReportedWithTheTemplateId)
    {
        m_bridge.m_refuse = true;
        PrefabUndoInstance node("Edit");
        // The two states are equal, so the patches are empty and the refusal comes from the bridge
        // alone. Id 7 is chosen here so that it can be recognised in both messages.
        node.Capture(ParsePrefabDom("{}"), ParsePrefabDom("{}"), 7);
        node.Undo();
        node.Redo();
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "Prefab: Applying the undo patch to template with id '7' was unsuccessful",
                                        "Prefab: Applying the redo patch to template with id '7' was unsuccessful" }));
    }

    // PrefabUndoInstance answers with the name of its base, while the other three answer with
    // their own. Code that tells records apart by type name therefore cannot recognise an instance
    // edit this way.
    TEST_F(PrefabUndoNodesTest, RecordsReportTheirOwnTypeOrTheirBases)
    {
        PrefabUndoInstance instance("i");
        PrefabUndoAddEntity add("a");
        PrefabUndoDeleteEntity del("d");
        PrefabUndoEntityUpdate update("u");
        EXPECT_STREQ(instance.RTTI_GetTypeName(), "PrefabUndoBase");
        EXPECT_STREQ(add.RTTI_GetTypeName(), "PrefabUndoAddEntity");
        EXPECT_STREQ(del.RTTI_GetTypeName(), "PrefabUndoDeleteEntity");
        EXPECT_STREQ(update.RTTI_GetTypeName(), "PrefabUndoEntityUpdate");
        // The id is written out instead of being read from the type, so a change to the id in the
        // type's declaration fails here.
        EXPECT_TRUE(update.RTTI_IsTypeOf(VQ::Uuid::CreateString("{C86BFA2B-E042-40FC-B5C6-1838030B34BF}")));
        EXPECT_TRUE(update.RTTI_IsTypeOf(VQ::VqTypeInfo<URSequencePoint>::Uuid()));
        // Add and delete records are siblings: neither may pass for the other in a type check.
        EXPECT_FALSE(add.RTTI_IsTypeOf(VQ::VqTypeInfo<PrefabUndoDeleteEntity>::Uuid()));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A plain TEST without the fixture, so that no prefab services are registered when the record
    // is built.
    TEST(PrefabUndoWithoutServices, MissingServicesAreAssertedAndTheRecordStaysInert)
    {
        // Must exist before the record, because the four asserts looked for below are raised while
        // the record is being constructed.
        VqTest::RecordingTrace trace;
        PrefabUndoEntityUpdate node("Edit");
        for (const char* text : { "Failed to grab instance to template interface", "Failed to grab instance DOM generator interface",
                 "Failed to grab prefab system component interface", "Failed to grab instance entity mapper interface" })
        {
            EXPECT_TRUE(trace.HasAssert(text)) << text;
        }
        // No expectation follows these calls. The test passes if a record without services gets
        // through all three without crashing.
        node.Capture(ParsePrefabDom("{}"), ParsePrefabDom("{}"), VQ::EntityId(1));
        node.Undo();
        node.Redo();
    }

    TEST_F(PrefabUndoNodesTest, AddedAndRemovedEntityDocumentsSkipMissingEntries)
    {
        VQ::Entity extra(VQ::EntityId(103), "c");
        m_instance->AddEntity(std::make_unique<VQ::Entity>(VQ::EntityId(104), "d"), "D");
        PrefabUndoAddEntityDoms add("Add");
        // The null entry is passed over without an error and D is still recorded. Capture only
        // prepares the patches: D is live in the instance here but reaches the template with the
        // Redo below.
        add.Capture({ nullptr, &Live("D") }, m_templateId);
        add.Redo();
        EXPECT_EQ(EntitiesJson(), R"({"A":{"Id":"[101]","Name":"a"},"B":{"Id":"[102]","Name":"b"},"D":{"Id":"[104]","Name":"d"}})");
        add.Undo();
        EXPECT_EQ(EntitiesJson(), R"({"A":{"Id":"[101]","Name":"a"},"B":{"Id":"[102]","Name":"b"}})");

        // B's document is copied before the removal, because the record needs it to put B back on
        // undo and after Redo the template no longer has it.
        const PrefabDom bDom = ParsePrefabDom(WriteJson(m_system.FindTemplateDom(m_templateId)["Entities"]["B"]).c_str());
        PrefabUndoRemoveEntityDoms remove("Remove");
        // A's path is valid but its document is null, so A must stay: without the document there
        // would be nothing to restore. B has both and is removed.
        remove.Capture({ { nullptr, "/Entities/A" }, { &bDom, "/Entities/B" } }, m_templateId);
        remove.Redo();
        EXPECT_EQ(EntitiesJson(), R"({"A":{"Id":"[101]","Name":"a"}})");
        remove.Undo();
        EXPECT_EQ(EntitiesJson(), R"({"A":{"Id":"[101]","Name":"a"},"B":{"Id":"[102]","Name":"b"}})");
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(PrefabUndoNodesTest, AnEntityUpdateIsAnEditOfItsOwnersTemplateAndUpdatesTheCache)
    {
        // Enabled before the capture, since it is Capture that writes the new state into the
        // cached DOM.
        EnableCache();
        Live("A").SetName("wheel");
        PrefabDom before = ParsePrefabDom(R"({"Id":"[101]","Name":"a"})");
        PrefabDom after = ParsePrefabDom(R"({"Id":"[101]","Name":"wheel"})");
        PrefabUndoEntityUpdate node("Rename");
        // The record gets an entity id and no template. It looks up the owning instance itself and
        // takes the template and the alias A from there.
        node.Capture(before, after, Live("A").GetId());
        // The cache shows "wheel" straight after Capture, while the template gets it with the Redo
        // on the next line.
        EXPECT_EQ(CachedEntitiesJson(), R"({"A":{"Id":"[101]","Name":"wheel"},"B":{"Id":"[102]","Name":"b"}})");
        node.Redo(*m_instance);
        EXPECT_EQ(EntitiesJson(), R"({"A":{"Id":"[101]","Name":"wheel"},"B":{"Id":"[102]","Name":"b"}})");

        // Created after the first Redo, so the list covers the plain Undo and Redo that follow.
        ForwardedEvents events;
        node.Undo();
        EXPECT_EQ(EntitiesJson(), R"({"A":{"Id":"[101]","Name":"a"},"B":{"Id":"[102]","Name":"b"}})");
        node.Redo();
        EXPECT_EQ(events.m_events, std::vector<std::string>{ "undo Rename" }) << "only undo is announced";

        // With patches refused, both calls report an error. The undo is still announced, so "undo
        // Rename" is in the list twice, and the redo adds nothing to it.
        m_bridge.m_refuse = true;
        node.Undo();
        node.Redo();
        EXPECT_EQ(events.m_events, (std::vector<std::string>{ "undo Rename", "undo Rename" })) << "announced also when the patch fails";
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{
                                        "Prefab: Applying the undo patch on the entity with alias 'A' in template with id '" + std::to_string(m_templateId) +
                                            "' was unsuccessful",
                                        "Prefab: Applying the patch on the entity with alias 'A' in template with id '" + std::to_string(m_templateId) +
                                            "' was unsuccessful" }));
    }

    TEST_F(PrefabUndoNodesTest, AnEntityUpdateWithoutOwnerRecordsNothing)
    {
        PrefabUndoEntityUpdate node("Rename");
        // Id 555 belongs to no instance, so there is no template to record against. The one error
        // comes from Capture, and the Redo after it must leave the template's text unchanged.
        node.Capture(ParsePrefabDom(R"({"Name":"a"})"), ParsePrefabDom(R"({"Name":"b"})"), VQ::EntityId(555), false);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Prefab: Failed to find an owning instance for the entity with id 555." });
        const std::string before = TemplateJson();
        node.Redo();
        EXPECT_EQ(TemplateJson(), before);

        EnableCache();
        PrefabUndoEntityUpdate uncached("Rename");
        // Here the entity has an owner and the cache is on, so the final false is the one reason
        // why the cached name stays "a" although the captured new state says "b".
        uncached.Capture(ParsePrefabDom(R"({"Name":"a"})"), ParsePrefabDom(R"({"Name":"b"})"), Live("A").GetId(), false);
        EXPECT_EQ(CachedEntitiesJson(), R"({"A":{"Id":"[101]","Name":"a"},"B":{"Id":"[102]","Name":"b"}})") << "the cache is left alone when asked";
    }

    // One record holds two changes, the new entity D and the new state of its parent A, so a
    // single Undo takes D out and gives A its old name back.
    TEST_F(PrefabUndoNodesTest, AddingAnEntityRecordsItAndItsParentsChange)
    {
        EnableCache();
        // Both live entities are in their final state before Capture, which compares them with a
        // template that knows neither D nor the new name of A.
        m_instance->AddEntity(std::make_unique<VQ::Entity>(VQ::EntityId(104), "d"), "D");
        Live("A").SetName("a with child");
        PrefabUndoAddEntity node("Add Entity");
        node.Capture(Live("A"), Live("D"), *m_instance);
        EXPECT_EQ(m_bridge.m_generatedFromTemplate, 0) << "a parent other than the container comes from the template";
        // Used twice: the cache must match it after Capture and the template after Redo.
        const char* const added = R"({"A":{"Id":"[101]","Name":"a with child"},"B":{"Id":"[102]","Name":"b"},"D":{"Id":"[104]","Name":"d"}})";
        EXPECT_EQ(CachedEntitiesJson(), added);
        node.Redo(*m_instance);
        EXPECT_EQ(EntitiesJson(), added);
        node.Undo();
        EXPECT_EQ(EntitiesJson(), R"({"A":{"Id":"[101]","Name":"a"},"B":{"Id":"[102]","Name":"b"}})");
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(PrefabUndoNodesTest, AddingUnderTheContainerTakesItsStateFromTheGenerator)
    {
        m_instance->AddEntity(std::make_unique<VQ::Entity>(VQ::EntityId(104), "d"), "D");
        m_instance->GetContainerEntity()->get().SetName("root with child");
        PrefabUndoAddEntity node("Add Entity");
        // The parent is the container, so its earlier state comes from the DOM generator, which
        // the count of 1 confirms. Its changes land under "ContainerEntity" and not under
        // "Entities".
        node.Capture(m_instance->GetContainerEntity()->get(), Live("D"), *m_instance);
        EXPECT_EQ(m_bridge.m_generatedFromTemplate, 1);
        node.Redo();
        EXPECT_EQ(WriteJson(m_system.FindTemplateDom(m_templateId)["ContainerEntity"]), R"({"Id":"[100]","Name":"root with child"})");
        node.Undo();
        EXPECT_EQ(WriteJson(m_system.FindTemplateDom(m_templateId)["ContainerEntity"]), R"({"Id":"[100]","Name":"root"})");
    }

    // Without the parent's earlier state there is nothing to compare its change with. The record
    // reports that and drops the parent's part, but it still adds and removes D.
    TEST_F(PrefabUndoNodesTest, AParentWithoutBeforeStateStillRecordsTheNewEntity)
    {
        struct Case
        {
            bool m_container;
            const char* m_error;
        };
        const Case cases[] = {
            { true, "Prefab: PrefabUndoAddEntity::Capture - Cannot retrieve parent container entity DOM from root template via instance DOM generator." },
            { false, "Prefab: PrefabUndoAddEntity::Capture - Cannot retrieve parent entity DOM from focused template." },
        };
        m_instance->AddEntity(std::make_unique<VQ::Entity>(VQ::EntityId(104), "d"), "D");
        m_instance->AddEntity(std::make_unique<VQ::Entity>(VQ::EntityId(105), "e"), "E");
        // Takes away the container state that the generator would hand out, which the first case
        // needs. The second case fails for another reason: E is live in the instance but has no
        // entry in the template.
        m_bridge.m_containerDom = nullptr;
        for (const Case& c : cases)
        {
            // The first round's Capture puts D into the cache, so EnableCache is called again
            // before the second round looks for D there.
            EnableCache();
            // The check below compares the complete error list, so messages from the round before
            // must go.
            m_trace.Clear();
            VQ::Entity& parent = c.m_container ? m_instance->GetContainerEntity()->get() : Live("E");
            PrefabUndoAddEntity node("Add Entity");
            node.Capture(parent, Live("D"), *m_instance);
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ c.m_error });
            node.Redo();
            EXPECT_EQ(WriteJson(m_system.FindTemplateDom(m_templateId)["Entities"]["D"]), R"({"Id":"[104]","Name":"d"})");
            EXPECT_TRUE(m_instance->GetCachedInstanceDom()->get()["Entities"].HasMember("D"));
            node.Undo();
            EXPECT_FALSE(m_system.FindTemplateDom(m_templateId)["Entities"].HasMember("D"));
        }
    }

    TEST_F(PrefabUndoNodesTest, DeletingRemovesFirstAndRestoresEntitiesBeforeTheirParents)
    {
        EnableCache();
        Live("A").SetName("a without b");
        PrefabUndoDeleteEntity node("Delete Selected");
        // Each list is worked through on its own, not pair by pair. B is removed although the
        // first parent is null, and A's new state is recorded although the second path is empty.
        // The path error comes first because the paths are handled before the parents.
        node.Capture({ "/Entities/B", "" }, { nullptr, &Live("A") }, *m_instance);
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "Prefab: PrefabUndoDeleteEntity::Capture - Entity alias path is empty. Skips removal.",
                                        "Prefab: PrefabUndoDelete::Capture - Parent entity cannot be nullptr." }));
        EXPECT_EQ(CachedEntitiesJson(), R"({"A":{"Id":"[101]","Name":"a without b"}})");
        node.Redo();
        EXPECT_EQ(EntitiesJson(), R"({"A":{"Id":"[101]","Name":"a without b"}})");
        // Brings back both parts of the record: B itself and the name A had before the deletion.
        node.Undo();
        EXPECT_EQ(EntitiesJson(), R"({"A":{"Id":"[101]","Name":"a"},"B":{"Id":"[102]","Name":"b"}})");
    }

    TEST_F(PrefabUndoNodesTest, DeletingLeavesAParentWithoutBeforeStateOutOfTheCache)
    {
        EnableCache();
        m_bridge.m_containerDom = nullptr;
        m_instance->GetContainerEntity()->get().SetName("root without b");
        PrefabUndoDeleteEntity node("Delete Selected");
        // Two things fail: the template has no entry for "Gone", and the container has no earlier
        // state. B is valid and is still deleted and restored.
        node.Capture({ "/Entities/B", "/Entities/Gone" }, { &m_instance->GetContainerEntity()->get() }, *m_instance);
        EXPECT_EQ(m_trace.Errors().size(), 2u);
        EXPECT_EQ(m_trace.Errors().back(),
            "Prefab: PrefabUndoDeleteEntity::Capture - Cannot retrieve parent container entity DOM from root template via instance DOM generator.");
        // The live container is called "root without b" by now. Its change could not be recorded
        // for undo, so the cache must go on saying "root".
        EXPECT_EQ(WriteJson(m_instance->GetCachedInstanceDom()->get()["ContainerEntity"]), R"({"Id":"[100]","Name":"root"})");
        node.Redo();
        node.Undo();
        EXPECT_EQ(EntitiesJson(), R"({"A":{"Id":"[101]","Name":"a"},"B":{"Id":"[102]","Name":"b"}})");
    }

    // An empty alias path points at the whole template: an entry recorded at it would replace or remove the
    // template itself on redo or undo.
    TEST_F(PrefabUndoNodesTest, AnEntityWithoutAliasPathLeavesTheTemplateWhole)
    {
        // Belongs to no instance, so no alias path leads to it.
        VQ::Entity stray(VQ::EntityId(103), "c");
        const PrefabDom strayDom = ParsePrefabDom(R"({"Id":"[103]","Name":"c"})");
        // Each entry pairs a label with a function that builds and captures one kind of record.
        // The last argument reads the template's text, the state that has to stay the same.
        ExpectReportedAndHarmless(
            {
                { "add entity", [&] { return Captured<PrefabUndoAddEntity>("Add Entity", [&](auto& node) { node.Capture(Live("A"), stray, *m_instance); }); } },
                { "add entity documents", [&] { return Captured<PrefabUndoAddEntityDoms>("Add", [&](auto& node) { node.Capture({ &stray }, m_templateId); }); } },
                { "remove entity documents",
                  [&] { return Captured<PrefabUndoRemoveEntityDoms>("Remove", [&](auto& node) { node.Capture({ { &strayDom, "" } }, m_templateId); }); } },
            },
            [this] { return TemplateJson(); });
    }
} // namespace
