/*
 * Drives prefab creation the way a script does, over the scripting bus, and checks what is stored
 * in the template and what becomes of the listed entities. An entity taken into the prefab is
 * destroyed with the instance that the call releases, while a refused one must stand exactly where
 * it stood. The fixture keeps a map of live entities that answers lookups by id and loses an entry
 * when the destruction is announced. Several tests rely on parent-change listeners that delete
 * entities in the middle of a call.
 */
#include "PrefabSerializationFixture.h"

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Prefab/EditorPrefabComponent.h>
#include <VqToolsFramework/Prefab/PrefabSystemScriptingBus.h>
#include <VqToolsFramework/Prefab/PrefabSystemScriptingHandler.h>
#include <VqToolsFramework/ToolsComponents/EditorLockComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorVisibilityComponent.h>
#include <VqToolsFramework/ToolsComponents/TransformComponent.h>

#include <Common/ParentChangeListener.h>
#include <Common/PoisonFreedMemory.h>

#include <VqCore/Component/EntityBus.h>
#include <VqCore/Math/Transform.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <string>

namespace
{
    using namespace VqToolsFramework;
    using namespace VqToolsFramework::Prefab;

    //! Answers the common-root question: every entity without a parent is top level.
    class HierarchyHost : public ToolsApplicationRequestBus::Handler
    {
    public:
        // Answers for exactly as long as the object lives, so the member in the fixture below
        // serves for the whole test.
        HierarchyHost() { BusConnect(); }
        ~HierarchyHost() override { BusDisconnect(); }
        void AddDirtyEntity(VQ::EntityId) override {}
        bool IsDuringUndoRedo() override { return false; }
        UndoSystem::URSequencePoint* BeginUndoBatch(const char*) override { return nullptr; }
        UndoSystem::URSequencePoint* ResumeUndoBatch(UndoSystem::URSequencePoint* batch, const char*) override { return batch; }
        bool EndUndoBatch() override { return true; }
        EntityIdList GetSelectedEntities() override { return {}; }
        EntityIdList GetHighlightedEntities() override { return {}; }
        // The parent links are not looked at: every entity passed in is reported as top level and
        // the common root is the invalid id. The list of top-level entities is optional and may be
        // null.
        bool FindCommonRoot(const EntityList& entities, VQ::EntityId& root, EntityList* topLevel) override
        {
            root = VQ::EntityId();
            if (topLevel)
            {
                *topLevel = entities;
            }
            return true;
        }
    };

    // Extends the serialization fixture with the editor components, the host for hierarchy
    // questions and a registry of entities by id. It listens for entity destruction so that the
    // registry does not keep pointers to dead entities.
    class PrefabSystemScriptingTest
        : public VqTest::PrefabSerializationFixture
        , private VQ::EntitySystemBus::Handler
    {
    protected:
        void SetUp() override
        {
            // The base goes first: it reflects the entity and prefab types and activates the
            // system which the rest builds on.
            PrefabSerializationFixture::SetUp();
            VQ::EntitySystemBus::Handler::BusConnect();
            for (auto reflect : { &Components::EditorComponentBase::Reflect, &Components::EditorLockComponent::Reflect,
                     &Components::EditorVisibilityComponent::Reflect, &EditorPrefabComponent::Reflect, &Components::TransformComponent::Reflect })
            {
                reflect(&m_app.Serialize());
            }
            // The descriptors stay alive from here until TearDown releases them, so components can
            // be created by type while templates are stored and instantiated.
            m_descriptors = { Components::EditorLockComponent::CreateDescriptor(), Components::EditorVisibilityComponent::CreateDescriptor(),
                EditorPrefabComponent::CreateDescriptor(), Components::TransformComponent::CreateDescriptor() };
            // Stands in for the application's entity lookup. An id that is not in the map gives
            // null, which is how a missing entity arises in these tests.
            m_app.m_findEntity = [this](const VQ::EntityId& id) -> VQ::Entity*
            {
                auto found = m_entities.find(id);
                return found == m_entities.end() ? nullptr : found->second;
            };
        }
        void TearDown() override
        {
            // Listening stops first, so entities dying during the rest of the teardown no longer
            // change the map. The lookup is cleared as well, because it captures this fixture.
            VQ::EntitySystemBus::Handler::BusDisconnect();
            m_app.m_findEntity = nullptr;
            // The base class would remove the templates too, but that comes after the descriptors
            // are released; here it happens while they still exist.
            m_system.RemoveAllTemplates();
            for (VQ::ComponentDescriptor* descriptor : m_descriptors)
            {
                descriptor->ReleaseDescriptor();
            }
            PrefabSerializationFixture::TearDown();
        }

        //! An entity the editor would own, with an editor transform; the prefab takes it over.
        VQ::Entity* MakeEditorEntity(const char* name, Components::TransformComponent** transform = nullptr)
        {
            // The entity is neither initialized nor activated, and it is returned as a raw
            // pointer. If no prefab takes it over, the caller has to destroy it, usually through
            // DestroyIfLeft or a unique_ptr.
            auto* entity = new VQ::Entity(name);
            auto* component = new Components::TransformComponent();
            entity->AddComponent(component);
            if (transform)
            {
                *transform = component;
            }
            m_entities[entity->GetId()] = entity;
            return entity;
        }
        //! An active entity at the local translation under the parent (none when invalid), as the editor's entities stand.
        VQ::Entity* MakePlacedEntity(const char* name, VQ::EntityId parent, const VQ::Vector3& local)
        {
            // The transform is set up after activation, on a live component, so the parent also
            // learns of its child. Under a holder at (5 0 0), the local translation (1 2 3) gives
            // the world translation (6 2 3).
            Components::TransformComponent* transform = nullptr;
            VQ::Entity* entity = MakeEditorEntity(name, &transform);
            entity->Init();
            entity->Activate();
            transform->SetParent(parent);
            transform->SetLocalTM(VQ::Transform::CreateTranslation(local));
            return entity;
        }
        static std::string Text(const VQ::Vector3& v)
        {
            // Writes a vector as "(1 2 3)": the empty string marks the first value, which gets the
            // bracket, and the others get a space.
            std::string text;
            for (float value : { v.GetX(), v.GetY(), v.GetZ() })
            {
                // The conversion writes the shortest digits that read back to the same float and
                // adds no terminator, so the text is appended up to the returned end pointer.
                char digits[32];
                text += text.empty() ? "(" : " ";
                text.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
            }
            return text + ")";
        }
        //! Where the entity stands: its parent by name, its local and world translations, and whether the parent
        //! counts it among its children; what a person sees of it in the outliner and the viewport.
        std::string Where(VQ::EntityId id)
        {
            // Tests compare this text before and after a call, so a change in any of the facts
            // shows as a different string. An entity missing from the map is "gone"; one that is
            // present must have a transform component, since the result of the search is used
            // without a check.
            auto found = m_entities.find(id);
            if (found == m_entities.end())
            {
                return "gone";
            }
            auto* transform = VQ::RttiCast<Components::TransformComponent>(
                found->second->FindComponent(VQ::VqTypeInfo<Components::TransformComponent>::Uuid()));
            const VQ::EntityId parentId = transform->GetParentId();
            auto parent = m_entities.find(parentId);
            // The invalid parent id is tested before the result of the map search, so an entity
            // with no parent is told apart from one whose parent has been destroyed.
            std::string text = !parentId.IsValid()          ? "no parent"
                : parent == m_entities.end()                ? "a parent that is no entity"
                                                            : "parent " + std::string(parent->second->GetName().c_str());
            text += ", local " + Text(transform->GetLocalTM().GetTranslation()) + ", world " + Text(transform->GetWorldTM().GetTranslation());
            // The link is checked from the other side too: a child can name a parent that does not
            // list it. This part is left out when the parent is not a known entity.
            if (parent != m_entities.end())
            {
                auto* parentTransform = VQ::RttiCast<Components::TransformComponent>(
                    parent->second->FindComponent(VQ::VqTypeInfo<Components::TransformComponent>::Uuid()));
                const VQStd::vector<VQ::EntityId> children = parentTransform->GetChildren();
                text += std::find(children.begin(), children.end(), id) != children.end() ? ", among its children" : ", not among its children";
            }
            return text;
        }
        //! Destroys the entity if it is still there.
        void DestroyIfLeft(VQ::EntityId id)
        {
            // Asking for an entity that is already gone does nothing. The map entry is not erased
            // here: that is left to OnEntityDestruction.
            if (auto found = m_entities.find(id); found != m_entities.end())
            {
                delete found->second;
            }
        }
        //! The "Parent Entity" each stored entity's transform names, by entity name.
        std::map<std::string, std::string> StoredParents(TemplateId id)
        {
            // Entities whose components store no parent are absent from the result. Names are the
            // keys, so two stored entities with the same name would leave one entry.
            std::map<std::string, std::string> parents;
            const PrefabDom& dom = m_system.FindTemplateDom(id);
            for (auto entity = dom["Entities"].MemberBegin(); entity != dom["Entities"].MemberEnd(); ++entity)
            {
                for (auto component = entity->value["Components"].MemberBegin(); component != entity->value["Components"].MemberEnd(); ++component)
                {
                    if (component->value.HasMember("Parent Entity"))
                    {
                        parents[entity->value["Name"].GetString()] = component->value["Parent Entity"].GetString();
                    }
                }
            }
            return parents;
        }
        // Asks over the bus like a script. The starting value 12345 comes back when no handler
        // answered, which differs from the invalid id that a handler gives for a failure.
        static TemplateId Create(const VQStd::vector<VQ::EntityId>& ids, const char* path)
        {
            TemplateId id = TemplateId(12345);
            PrefabSystemScriptingBus::BroadcastResult(id, &PrefabSystemScriptingEbusTraits::CreatePrefabTemplate, ids, VQStd::string(path));
            return id;
        }

        // A destroyed entity is found no more, as the application forgets it.
        void OnEntityDestruction(const VQ::EntityId& id) override { m_entities.erase(id); }

        // Connects when the fixture is constructed, before SetUp runs, and disconnects after
        // TearDown.
        HierarchyHost m_host;
        std::vector<VQ::ComponentDescriptor*> m_descriptors;
        // The entities by id, not owned by the map. The pointers are valid as long as each
        // destruction is announced here or the entry is erased by hand.
        std::map<VQ::EntityId, VQ::Entity*> m_entities;
    };

    TEST_F(PrefabSystemScriptingTest, AHandlerGivenNoPrefabSystemAnswersNoScript)
    {
        // Connected without a prefab system, the handler would take every script's request and call through nothing.
        m_system.Deactivate();
        {
            PrefabSystemScriptingHandler handler;
            m_trace.Clear();
            handler.Connect(nullptr);
            EXPECT_TRUE(m_trace.HasAssert("prefabSystemComponentInterface must not be null"));
            // No prefab takes the entity over, so it stays the test's.
            std::unique_ptr<VQ::Entity> lone(MakeEditorEntity("Lone"));
            // The sentinel comes back unchanged, so the refused connection left the bus with
            // nobody on it.
            EXPECT_EQ(Create({ lone->GetId() }, "Scripted/Nowhere.prefab"), TemplateId(12345)) << "no handler answered";
            handler.Disconnect();
            // The entry is erased before the block ends, because the unique_ptr destroys the
            // entity there and the lookup must not find it afterwards.
            m_entities.erase(lone->GetId());
        }
        m_system.Activate();
        // An empty list is enough to show that the bus is served again, since it still makes a
        // prefab with just a container.
        EXPECT_NE(Create({}, "Scripted/Again.prefab"), InvalidTemplateId) << "the prefab system's own handler is back";
    }

    // A connection given no prefab system is refused; the one the handler had goes on answering.
    TEST_F(PrefabSystemScriptingTest, NoPrefabSystemGivenToAConnectedHandlerKeepsTheOneItHad)
    {
        PrefabSystemScriptingHandler handler;
        handler.Connect(&m_system);
        m_trace.Clear();
        handler.Connect(nullptr);
        EXPECT_TRUE(m_trace.HasAssert("prefabSystemComponentInterface must not be null"));
        // The bus holds one handler, this one: it is asked as a script would ask.
        std::vector<TemplateId> made;
        // Asks each connected handler in turn and gives each its own path, starting with
        // "Scripted/Kept0.prefab". Returning true continues the enumeration, so a second handler
        // would be counted as well.
        PrefabSystemScriptingBus::EnumerateHandlers(
            [&made](PrefabSystemScriptingEbusTraits* scripting)
            {
                made.push_back(scripting->CreatePrefabTemplate({}, VQStd::string::format("Scripted/Kept%zu.prefab", made.size())));
                return true;
            });
        ASSERT_EQ(made.size(), 1u) << "the handler stays connected";
        for (TemplateId id : made)
        {
            // A valid id means that the handler could still reach the system from its first
            // connection.
            EXPECT_NE(id, InvalidTemplateId);
        }
        handler.Disconnect();
    }

    TEST_F(PrefabSystemScriptingTest, MissingEntitiesAreReportedAndTheOthersGoUnderANewContainer)
    {
        const VQ::EntityId a = MakeEditorEntity("A")->GetId();
        const VQ::EntityId b = MakeEditorEntity("B")->GetId();
        m_trace.Clear();
        // The id 42 belongs to no entity in the map, so it is skipped with one warning and does
        // not fail the whole call.
        const TemplateId id = Create({ a, VQ::EntityId(42), b }, "Scripted/Pair.prefab");
        ASSERT_NE(id, InvalidTemplateId) << ::testing::PrintToString(m_trace.Errors());
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{
            "PrefabSystemScriptingHandler: EntityId [42] was not found and will not be added to the prefab" });
        EXPECT_EQ(StoredParents(id), (std::map<std::string, std::string>{ { "A", "ContainerEntity" }, { "B", "ContainerEntity" } }));
        const PrefabDom& dom = m_system.FindTemplateDom(id);
        // The container is named after the file, without folder or extension:
        // "Scripted/Pair.prefab" gives "Pair".
        EXPECT_EQ(dom["ContainerEntity"]["Name"], "Pair");
        EXPECT_EQ(dom["ContainerEntity"]["Components"].MemberCount(), 4u) << VqTest::WriteJson(dom["ContainerEntity"]);

        // The instance went with the call; the template is instantiated afresh.
        EXPECT_TRUE(VQ::Interface<TemplateInstanceMapperInterface>::Get()->FindInstancesOwnedByTemplate(id)->get().empty());
        std::unique_ptr<Instance> fresh = m_system.InstantiatePrefab(id);
        ASSERT_NE(fresh, nullptr);
        // A and B are counted; the container entity is not among these aliases.
        EXPECT_EQ(fresh->GetEntityAliasCount(), 2u);
    }

    TEST_F(PrefabSystemScriptingTest, AnEmptyListMakesAContainerOnlyPrefabAndAFailureGivesTheInvalidId)
    {
        const TemplateId empty = Create({}, "Scripted/Empty.prefab");
        ASSERT_NE(empty, InvalidTemplateId);
        EXPECT_EQ(m_system.FindTemplateDom(empty)["Entities"].MemberCount(), 0u);

        m_trace.Clear();
        // The template made above still holds the path, so the same request now fails. The last
        // error is compared because the refusal may be reported in more detail before it.
        EXPECT_EQ(Create({}, "Scripted/Empty.prefab"), InvalidTemplateId);
        EXPECT_EQ(m_trace.Errors().back(), "PrefabSystemComponenent: Failed to create prefab Scripted/Empty.prefab");
    }

    TEST_F(PrefabSystemScriptingTest, CustomAliasesKeepTheFirstEntityOfAnAliasAndLeaveTheOtherWhereItWas)
    {
        // The holder is not on the list, so it stays with the test and is destroyed by its
        // unique_ptr.
        const std::unique_ptr<VQ::Entity> holder(MakePlacedEntity("Holder", VQ::EntityId(), VQ::Vector3(5.0f, 0.0f, 0.0f)));
        const VQ::EntityId ids[2] = { MakePlacedEntity("First", holder->GetId(), VQ::Vector3(1.0f, 2.0f, 3.0f))->GetId(),
            MakePlacedEntity("Second", holder->GetId(), VQ::Vector3(2.0f, 2.0f, 3.0f))->GetId() };
        // Taken before the call, as this is the state the refused entity has to return to.
        const std::string before[2] = { Where(ids[0]), Where(ids[1]) };
        EXPECT_EQ(before[0], "parent Holder, local (1 2 3), world (6 2 3), among its children");
        // Both entities ask for the same alias, and a prefab can hold it just once.
        VQStd::unordered_map<VQ::EntityId, VQStd::string> aliases{ { ids[0], "Entity_Shared" }, { ids[1], "Entity_Shared" } };
        TemplateId id = InvalidTemplateId;
        PrefabSystemScriptingBus::BroadcastResult(
            id, &PrefabSystemScriptingEbusTraits::CreatePrefabTemplateWithCustomEntityAliases, aliases, VQStd::string("Scripted/Aliased.prefab"));
        ASSERT_NE(id, InvalidTemplateId);
        const PrefabDom& dom = m_system.FindTemplateDom(id);
        ASSERT_EQ(dom["Entities"].MemberCount(), 1u);
        ASSERT_TRUE(dom["Entities"].HasMember("Entity_Shared"));
        // Which entity keeps the alias follows the map's order; the prefab took that one over, and it went with the
        // released instance.
        const std::string keptName = dom["Entities"]["Entity_Shared"]["Name"].GetString();
        // Found from the stored name, since either one may have won. Below, 1 - kept is then the
        // index of the other entity.
        const int kept = keptName == "First" ? 0 : 1;
        EXPECT_EQ(StoredParents(id), (std::map<std::string, std::string>{ { keptName, "ContainerEntity" } }));
        EXPECT_EQ(Where(ids[kept]), "gone");
        // The other stays outside the prefab, where it was: the container it would hang from is gone with the instance.
        EXPECT_EQ(Where(ids[1 - kept]), before[1 - kept]);
        // The refused entity still belongs to the test and has to be destroyed by it.
        DestroyIfLeft(ids[1 - kept]);
    }

    // Refused entities in each way the prefab refuses them, made into a prefab twice with the same list, then once
    // more when nothing refuses them: each refused one stays where it was, each taken one is the prefab's.
    TEST_F(PrefabSystemScriptingTest, EntitiesThePrefabRefusesStayWhereTheyWere)
    {
        struct Case
        {
            const char* name;
            std::vector<bool> ownedElsewhere; //!< per listed entity: held by another instance already
            bool pathTaken;
        };
        // The first two cases refuse single entities but still make a prefab, in the second one
        // with no entity in it. The third refuses the whole request.
        const Case cases[] = {
            { "an id another instance owns", { false, true }, false },
            { "every id owned by another instance", { true, true }, false },
            { "the prefab's path already taken", { false, false }, true },
        };
        int number = 0;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            ++number;
            // The templates of earlier cases stay in the system, so each case needs a path of its
            // own for its first call to succeed.
            const std::string path = "Scripted/Refusing" + std::to_string(number) + ".prefab";
            const std::unique_ptr<VQ::Entity> holder(MakePlacedEntity("Holder", VQ::EntityId(), VQ::Vector3(5.0f, 0.0f, 0.0f)));
            // Owns the entities that the prefab must not get. It is declared after the holder and
            // so destroyed before it.
            Instance other;
            std::vector<VQ::EntityId> ids;
            std::map<VQ::EntityId, std::string> names;
            for (std::size_t index = 0; index < c.ownedElsewhere.size(); ++index)
            {
                const char* name = index == 0 ? "A" : "B";
                // The positions differ by index, so a mix-up would show: A has local x 1 and world
                // x 6, B has 2 and 7.
                VQ::Entity* entity = MakePlacedEntity(name, holder->GetId(), VQ::Vector3(static_cast<float>(index + 1), 2.0f, 3.0f));
                ids.push_back(entity->GetId());
                names[entity->GetId()] = name;
                if (c.ownedElsewhere[index])
                {
                    ASSERT_TRUE(other.AddEntity(*entity));
                }
            }
            if (c.pathTaken)
            {
                // A prefab made of an empty list occupies the path, so the calls below fail
                // without any entity being owned elsewhere.
                ASSERT_NE(Create({}, path.c_str()), InvalidTemplateId);
            }
            std::map<VQ::EntityId, std::string> before;
            for (VQ::EntityId entityId : ids)
            {
                // Recorded after the other instance has taken its entities, so whatever that did
                // to them is not blamed on the calls below.
                before[entityId] = Where(entityId);
            }

            // The second call with the same list finds the path taken by the first, or still taken.
            for (int call = 1; call <= 2; ++call)
            {
                SCOPED_TRACE(call);
                m_trace.Clear();
                const TemplateId id = Create(VQStd::vector<VQ::EntityId>(ids.begin(), ids.end()), path.c_str());
                // In the first two cases the first call succeeds and thereby takes the path, which
                // is why the second call is refused as a whole in every case.
                const bool refusedWhole = c.pathTaken || call == 2;
                if (refusedWhole)
                {
                    EXPECT_EQ(id, InvalidTemplateId);
                    EXPECT_EQ(m_trace.Errors().back(), "PrefabSystemComponenent: Failed to create prefab " + path);
                }
                else
                {
                    ASSERT_NE(id, InvalidTemplateId) << ::testing::PrintToString(m_trace.Errors());
                    EXPECT_TRUE(m_trace.HasAssert("This entity is likely already registered"));
                }
                // Collects the parents the template should store. In the first case, A goes in
                // with "ContainerEntity" while B is owned elsewhere and does not.
                std::map<std::string, std::string> taken;
                for (std::size_t index = 0; index < ids.size(); ++index)
                {
                    if (!refusedWhole && !c.ownedElsewhere[index])
                    {
                        // Taken over, and destroyed with the released instance: the next call finds it no more.
                        taken[names[ids[index]]] = "ContainerEntity";
                        // The expectation is updated for the next round too: the second call lists
                        // an id that no longer exists, and the entity must still read as gone.
                        before[ids[index]] = "gone";
                    }
                    // Compared for every listed entity after both calls, so a refused one that was
                    // moved under the container and not put back is caught here.
                    EXPECT_EQ(Where(ids[index]), before[ids[index]]) << names[ids[index]];
                }
                if (id != InvalidTemplateId)
                {
                    // In the second case the map is empty although the template is valid: nothing
                    // was accepted.
                    EXPECT_EQ(StoredParents(id), taken);
                }
            }

            // Once nothing refuses them, the same entities make a prefab under its container.
            std::map<std::string, std::string> expected;
            VQStd::vector<VQ::EntityId> left;
            for (VQ::EntityId entityId : ids)
            {
                if (m_entities.count(entityId) != 0)
                {
                    // The returned owner is released at once, so leaving the other instance does
                    // not delete the entity. It stays reachable through the map for the next call.
                    other.DetachEntity(entityId).release();
                    left.push_back(entityId);
                    expected[names[entityId]] = "ContainerEntity";
                }
            }
            // A new path, since the earlier one is taken by now. B alone is left in the first
            // case, A and B in the other two.
            const TemplateId id = Create(left, ("Scripted/Taking" + std::to_string(number) + ".prefab").c_str());
            ASSERT_NE(id, InvalidTemplateId) << ::testing::PrintToString(m_trace.Errors());
            EXPECT_EQ(StoredParents(id), expected);
            for (VQ::EntityId entityId : left)
            {
                EXPECT_EQ(Where(entityId), "gone");
                // Does nothing when the entity went with the released instance; it cleans up if
                // the expectation above failed.
                DestroyIfLeft(entityId);
            }
        }
    }

    // Putting a refused entity back under its parent runs its listeners, which may destroy it and the next one
    // to be put back: neither is touched after that.
    TEST_F(PrefabSystemScriptingTest, RefusedEntitiesDestroyedWhileOneIsPutBackAreLeftAlone)
    {
        const std::unique_ptr<VQ::Entity> holder(MakePlacedEntity("Holder", VQ::EntityId(), VQ::Vector3(5.0f, 0.0f, 0.0f)));
        const VQ::EntityId a = MakePlacedEntity("A", holder->GetId(), VQ::Vector3(1.0f, 2.0f, 3.0f))->GetId();
        const VQ::EntityId b = MakePlacedEntity("B", holder->GetId(), VQ::Vector3(2.0f, 2.0f, 3.0f))->GetId();
        // Takes the path with a container-only prefab, so the later request fails and A and B have
        // to be put back.
        ASSERT_NE(Create({}, "Scripted/Taken.prefab"), InvalidTemplateId);
        const VQ::EntityId holderId = holder->GetId();
        // Reacts only when A comes back to the holder. On the way to the container the new parent
        // is a different one, so both entities survive until the putting back begins.
        VqTest::ParentChangeListener listener(a,
            [this, a, b, holderId](VQ::EntityId, VQ::EntityId newParent)
            {
                if (newParent == holderId)
                {
                    // B is still waiting for its turn at this point, and A is the entity whose
                    // notification is running. Both pointers are therefore stale when the listener
                    // returns.
                    DestroyIfLeft(b);
                    DestroyIfLeft(a);
                }
            });
        // Kept to the end of the test, so it covers the call in which the entities are deleted.
        const VqTest::ScopedFreedMemoryPoison poison;
        m_trace.Clear();
        EXPECT_EQ(Create({ a, b }, "Scripted/Taken.prefab"), InvalidTemplateId);
        EXPECT_EQ(m_trace.Errors().back(), "PrefabSystemComponenent: Failed to create prefab Scripted/Taken.prefab");
        EXPECT_EQ(Where(a), "gone");
        EXPECT_EQ(Where(b), "gone");
        auto* holderTransform = VQ::RttiCast<Components::TransformComponent>(
            holder->FindComponent(VQ::VqTypeInfo<Components::TransformComponent>::Uuid()));
        // The deleted entities must not stay listed as children, A in particular, as it died in
        // the middle of being attached.
        EXPECT_TRUE(holderTransform->GetChildren().empty());
    }

    // Parenting the first entity under the container runs its listeners, which may destroy a later one of the
    // list: the prefab is made of the entities still there.
    TEST_F(PrefabSystemScriptingTest, AnEntityDestroyedWhileAnotherIsParentedIsLeftOutOfThePrefab)
    {
        VQ::Entity* a = MakeEditorEntity("A");
        VQ::Entity* b = MakeEditorEntity("B");
        VQ::Entity* c = MakeEditorEntity("C");
        // The entities are activated but given no parent, so the first parent change that A
        // reports comes from the prefab call.
        for (VQ::Entity* entity : { a, b, c })
        {
            entity->Init();
            entity->Activate();
        }
        const VQ::EntityId doomed = b->GetId();
        VqTest::ParentChangeListener listener(a->GetId(),
            [this, doomed](VQ::EntityId, VQ::EntityId)
            {
                // Indexing gives null once the entry is gone, so a further notification does not
                // delete the entity a second time.
                if (VQ::Entity* entity = m_entities[doomed])
                {
                    // Erased before the delete, so nothing that runs during the destruction can
                    // find the entity by its id.
                    m_entities.erase(doomed);
                    delete entity;
                }
            });
        const VqTest::ScopedFreedMemoryPoison poison;
        const TemplateId id = Create({ a->GetId(), doomed, c->GetId() }, "Scripted/Survivors.prefab");
        ASSERT_NE(id, InvalidTemplateId) << ::testing::PrintToString(m_trace.Errors());
        // B was valid when the list was passed in but is missing here, while C, which comes after
        // it, is still taken. The gap does not end the work on the list.
        EXPECT_EQ(StoredParents(id), (std::map<std::string, std::string>{ { "A", "ContainerEntity" }, { "C", "ContainerEntity" } }));
    }
    // The aliased form parents the same way, so its listeners may destroy an aliased entity too.
    TEST_F(PrefabSystemScriptingTest, AnAliasedEntityDestroyedWhileAnotherIsParentedIsLeftOutOfThePrefab)
    {
        VQ::Entity* a = MakeEditorEntity("A");
        VQ::Entity* b = MakeEditorEntity("B");
        for (VQ::Entity* entity : { a, b })
        {
            entity->Init();
            entity->Activate();
        }
        const VQ::EntityId doomed = b->GetId();
        VqTest::ParentChangeListener listener(a->GetId(),
            [this, doomed](VQ::EntityId, VQ::EntityId)
            {
                if (VQ::Entity* entity = m_entities[doomed])
                {
                    m_entities.erase(doomed);
                    delete entity;
                }
            });
        // The order of this map is not fixed, but the outcome is the same either way: B is deleted
        // when A is parented, whether or not B had its turn before.
        const VQStd::unordered_map<VQ::EntityId, VQStd::string> aliases{ { a->GetId(), "Entity_A" }, { doomed, "Entity_B" } };
        const VqTest::ScopedFreedMemoryPoison poison;
        TemplateId id = InvalidTemplateId;
        PrefabSystemScriptingBus::BroadcastResult(
            id, &PrefabSystemScriptingEbusTraits::CreatePrefabTemplateWithCustomEntityAliases, aliases, VQStd::string("Scripted/AliasSurvivors.prefab"));
        ASSERT_NE(id, InvalidTemplateId) << ::testing::PrintToString(m_trace.Errors());
        // B's alias leaves no entry behind; the template stores A alone.
        EXPECT_EQ(StoredParents(id), (std::map<std::string, std::string>{ { "A", "ContainerEntity" } }));
    }
} // namespace

namespace
{
    TEST_F(PrefabSystemScriptingTest, AnIdListedTwiceIsTakenOnce)
    {
        // Covers both calls, the one that takes its entity over and the one that gives it back.
        VqTest::ScopedFreedMemoryPoison poison;
        const VQ::EntityId a = MakePlacedEntity("A", VQ::EntityId(), VQ::Vector3(1, 2, 3))->GetId();
        // The repeated id must not add the entity again or have it released twice: one stored
        // entity is expected, and it ends with the instance.
        const TemplateId id = Create({ a, a }, "Scripted/Twice.prefab");
        ASSERT_NE(id, InvalidTemplateId);
        EXPECT_EQ(m_system.FindTemplateDom(id)["Entities"].MemberCount(), 1u);
        EXPECT_EQ(Where(a), "gone");
        // The same path a second time is refused: the entity stays the test's, where it stood.
        const VQ::EntityId b = MakePlacedEntity("B", VQ::EntityId(), VQ::Vector3(1, 2, 3))->GetId();
        EXPECT_EQ(Create({ b, b }, "Scripted/Twice.prefab"), InvalidTemplateId);
        // Being listed twice must not spoil the return either: B has no parent again, and with no
        // parent the local and world translations agree.
        EXPECT_EQ(Where(b), "no parent, local (1 2 3), world (1 2 3)");
        // The refused entity was handed back, so the test destroys it.
        DestroyIfLeft(b);
    }
} // namespace
