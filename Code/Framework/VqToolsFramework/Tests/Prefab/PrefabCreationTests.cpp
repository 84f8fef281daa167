/*
 * Exercises the prefab system's creation and instantiation calls against real files and templates.
 * Each test writes or builds its input, calls m_system, then reads back the template DOM, the
 * links and the error trace to see what was registered. Refused calls are checked as closely as
 * successful ones, because entities and nested instances must stay with the caller when creation
 * fails. Batch instantiation depends on a global job context, so a small bus handler in this file
 * supplies one for the part of the test that needs it.
 */
#include "PrefabSerializationFixture.h"

#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Jobs/JobManager.h>
#include <VqCore/Jobs/JobManagerBus.h>
#include <VqCore/Jobs/JobManagerDesc.h>

#include <rapidjson/pointer.h>

#include <set>

namespace
{
    using namespace VqToolsFramework::Prefab;

    // One container and two entities, so each instance of this prefab reports three entities. The
    // counts 3 and 9 in the instantiation tests follow from that.
    constexpr const char* Lamp = R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Lamp"},
        "Entities":{"Entity_[1]":{"Id":"Entity_[1]","Name":"Bulb"},"Entity_[2]":{"Id":"Entity_[2]","Name":"Shade"}}})";

    //! Answers the global job context the way the job manager component does.
    class JobContextProvider : public VQ::JobManagerBus::Handler
    {
    public:
        // The context is built from the manager, so m_manager has to stay declared before
        // m_context: members are initialised in declaration order, whatever order this list has.
        JobContextProvider()
            : m_manager(Desc())
            , m_context(m_manager)
        {
            // Connecting comes last, when both members exist, so a bus query cannot be handed a
            // pointer to something not yet constructed. The destructor mirrors this: its body
            // disconnects before the members are destroyed.
            BusConnect();
        }
        ~JobContextProvider() override { BusDisconnect(); }
        VQ::JobManager* GetJobManager() override { return &m_manager; }
        VQ::JobContext* GetGlobalJobContext() override { return &m_context; }

    private:
        // Static because it runs inside the initialiser list, before any member of the object has
        // been constructed.
        static VQ::JobManagerDesc Desc()
        {
            VQ::JobManagerDesc desc;
            desc.m_jobManagerName = "Prefab test jobs";
            desc.m_workerThreads.resize(3);
            return desc;
        }
        VQ::JobManager m_manager;
        VQ::JobContext m_context;
    };

    class PrefabCreationTest : public VqTest::PrefabSerializationFixture
    {
    };

    TEST_F(PrefabCreationTest, CreatedPrefabsHoldTheirEntitiesAndRegisterTheirTemplate)
    {
        EntityList entities;
        for (const char* name : { "A", "B", "C" })
        {
            // Ownership is released here because the instance made by a successful creation takes
            // the entities over. The calls further down that expect a refusal pass get() instead
            // and keep their owner.
            entities.push_back(MakeEntity(name, VQ::EntityId(), 0).release());
        }
        // The path is passed with the project folder in front, while the instance and the template
        // registry are expected to hold it relative to the project. The container takes its name
        // from the file name without extension, here Car.
        const std::string carPath = (m_project.Path() / "Prefabs/Car.prefab").string();
        std::unique_ptr<Instance> created =
            m_system.CreatePrefab(entities, {}, VQ::IO::PathView(VQStd::string_view(carPath)));
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(created->GetTemplateSourcePath().Native(), "Prefabs/Car.prefab");
        EXPECT_EQ(created->GetContainerEntity()->get().GetName(), "Car");
        const VQStd::vector<EntityAlias> aliases = created->GetEntityAliases();
        // Going through a set collapses duplicates, so a size of 3 proves that the generated
        // aliases differ from each other.
        EXPECT_EQ(std::set<EntityAlias>(aliases.begin(), aliases.end()).size(), 3u);
        const TemplateId id = m_system.GetTemplateIdFromFilePath("Prefabs/Car.prefab");
        ASSERT_NE(id, InvalidTemplateId);
        EXPECT_EQ(created->GetTemplateId(), id);
        // The container is stored under its own key beside Entities, so this count covers just A,
        // B and C.
        EXPECT_EQ(m_system.FindTemplateDom(id)["Entities"].MemberCount(), 3u);
        EXPECT_FALSE(m_system.FindTemplateDom(id).HasMember("LinkId"));

        // The path is taken now: a second creation there leaves the entity alone.
        auto other = MakeEntity("D", VQ::EntityId(), 0);
        // Cleared so that the exact comparison below sees nothing but the messages of the refused
        // call.
        m_trace.Clear();
        EXPECT_EQ(m_system.CreatePrefab({ other.get() }, {}, VQ::IO::PathView("Prefabs/Car.prefab")), nullptr);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Prefab: Filepath Prefabs/Car.prefab has already been registered with the Prefab "
                                                              "System Component" });
    }

    TEST_F(PrefabCreationTest, NestedInstancesAreLinkedToTheirTemplates)
    {
        WriteFile("Lamp.prefab", Lamp);
        std::unique_ptr<Instance> lamp = m_system.InstantiatePrefab(VQ::IO::PathView("Lamp.prefab"));
        ASSERT_NE(lamp, nullptr);
        // The alias and the template id are read now because the pointer is moved into the vector
        // below and is null from then on.
        const InstanceAlias lampAlias = lamp->GetInstanceAlias();
        const TemplateId lampTemplate = lamp->GetTemplateId();
        VQStd::vector<std::unique_ptr<Instance>> nested;
        nested.push_back(std::move(lamp));

        std::map<EntityAlias, VQ::Entity*> entities{ { "Entity_Body", MakeEntity("Body", VQ::EntityId(), 0).release() } };
        // Here the caller picks the alias, so the entity can be looked up as Entity_Body
        // afterwards instead of under a generated alias.
        std::unique_ptr<Instance> car =
            m_system.CreatePrefabWithCustomEntityAliases(entities, std::move(nested), VQ::IO::PathView("Car.prefab"));
        ASSERT_NE(car, nullptr);
        EXPECT_TRUE(car->GetEntity("Entity_Body").has_value());
        const TemplateId carTemplate = car->GetTemplateId();
        ASSERT_EQ(m_system.FindTemplate(carTemplate)->get().GetLinks().size(), 1u);
        // Dereferencing begin() relies on the assertion above that the set holds exactly one link.
        // The same link must then be named by the nested instance and have the lamp's template as
        // its source.
        const LinkId linkId = *m_system.FindTemplate(carTemplate)->get().GetLinks().begin();
        EXPECT_EQ(car->FindNestedInstance(lampAlias)->get().GetLinkId(), linkId);
        EXPECT_EQ(m_system.FindLink(linkId)->get().GetSourceTemplateId(), lampTemplate);

        // A nested instance whose template is unknown fails the creation and leaves no template.
        auto stray = std::make_unique<Instance>();
        stray->SetTemplateSourcePath(VQ::IO::Path("Unknown.prefab"));
        VQStd::vector<std::unique_ptr<Instance>> strays;
        strays.push_back(std::move(stray));
        // Kept as a raw pointer so the test can tell that the very same object is handed back, not
        // an equal replacement.
        Instance* const strayInstance = strays.front().get();
        std::unique_ptr<VQ::Entity> seat = MakeEntity("Seat", VQ::EntityId(), 0);
        // std::move is only a cast, so the vector can still be inspected after the call; a refusal
        // must leave its content in place. The seat is passed with get() and stays owned by the
        // local pointer.
        EXPECT_EQ(m_system.CreatePrefab({ seat.get() }, std::move(strays), VQ::IO::PathView("Van.prefab")), nullptr);
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath("Van.prefab"), InvalidTemplateId);
        // The refusal took nothing: the instance is handed back and the entity is still the caller's.
        ASSERT_EQ(strays.size(), 1u);
        EXPECT_EQ(strays.front().get(), strayInstance);
        EXPECT_FALSE(strayInstance->GetParentInstance().has_value());
        EXPECT_EQ(seat->GetName(), "Seat");
    }

    // A creation refused after some of its links were made takes them back: the nested instances come back with
    // the link ids they had, and no link is left behind whose target template has gone.
    TEST_F(PrefabCreationTest, ARefusedCreationTakesBackTheLinksItMade)
    {
        WriteFile("Lamp.prefab", Lamp);
        // The instance is discarded at the end of this statement. The call is made for its side
        // effect: the template it loads stays registered and feeds the instances built below.
        ASSERT_NE(m_system.InstantiatePrefab(VQ::IO::PathView("Lamp.prefab")), nullptr);
        const TemplateId lampTemplate = m_system.GetTemplateIdFromFilePath(VQ::IO::PathView("Lamp.prefab"));
        ASSERT_NE(lampTemplate, InvalidTemplateId);
        // Fixed aliases, so that the instances are walked in the same order on every run: the stray one, whose
        // template is unknown, is taken in first and walked last, after the links to the lamps were made.
        VQStd::vector<std::unique_ptr<Instance>> nested;
        auto stray = std::make_unique<Instance>(InstanceAlias("Instance_A"));
        stray->SetTemplateSourcePath(VQ::IO::Path("Unknown.prefab"));
        nested.push_back(std::move(stray));
        for (const char* alias : { "Instance_B", "Instance_C" })
        {
            auto lamp = std::make_unique<Instance>(InstanceAlias(alias));
            // The lamps are filled from the template DOM directly instead of through
            // InstantiatePrefab, which lets the test choose their aliases and so fix the order in
            // which they are walked.
            ASSERT_TRUE(PrefabDomUtils::LoadInstanceFromPrefabDom(*lamp, m_system.FindTemplateDom(lampTemplate)));
            // Gives each lamp a known link id before the call, so the loop after the refusal can
            // tell that this value was restored.
            lamp->SetLinkId(InvalidLinkId);
            nested.push_back(std::move(lamp));
        }

        EXPECT_EQ(m_system.CreatePrefab({}, std::move(nested), VQ::IO::PathView("Van.prefab")), nullptr);
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath("Van.prefab"), InvalidTemplateId);
        ASSERT_EQ(nested.size(), 3u);
        size_t linksMade = 0;
        for (const std::unique_ptr<Instance>& instance : nested)
        {
            SCOPED_TRACE(instance->GetInstanceAlias().c_str());
            EXPECT_EQ(instance->GetLinkId(), InvalidLinkId);
        }
        // Links are looked up by id, from 0 to 7. Any that is found is counted and must also have
        // a living target template, so a leftover link shows up with its id in the message.
        for (LinkId id = 0; id < 8; ++id)
        {
            if (LinkReference link = m_system.FindLink(id))
            {
                ++linksMade;
                EXPECT_TRUE(m_system.FindTemplate(link->get().GetTargetTemplateId()).has_value()) << "link " << id << " targets a removed template";
            }
        }
        EXPECT_EQ(linksMade, 0u);
        EXPECT_TRUE(m_system.FindTemplate(lampTemplate)->get().GetLinks().empty());
    }

    TEST_F(PrefabCreationTest, InstantiationLoadsTheFileOnceAndReportsTheNewEntities)
    {
        WriteFile("Lamp.prefab", Lamp);
        int calls = 0;
        std::size_t entityCount = 0;
        const auto callback = [&](EntityList& entities)
        {
            ++calls;
            entityCount = entities.size();
        };
        std::unique_ptr<Instance> first = m_system.InstantiatePrefab(VQ::IO::PathView("Lamp.prefab"), std::nullopt, callback);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(entityCount, 3u); // the container and both entities
        EXPECT_EQ(first->GetEntity("Entity_[1]")->get().GetName(), "Bulb");

        // The new content is not valid JSON, so reading it again would fail. A second instance
        // that still comes out proves the already loaded template was used.
        WriteFile("Lamp.prefab", "changed on disk, not read again");
        std::unique_ptr<Instance> second = m_system.InstantiatePrefab(VQ::IO::PathView("Lamp.prefab"), std::nullopt, callback);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(calls, 2);
        // Both instances use the same alias for the bulb, yet each must get its own entity id.
        EXPECT_NE(first->GetEntityId("Entity_[1]"), second->GetEntityId("Entity_[1]"));

        // Neither an unknown template id nor a missing file may run the callback, so the count
        // stays at 2.
        EXPECT_EQ(m_system.InstantiatePrefab(TemplateId(999), std::nullopt, callback), nullptr);
        EXPECT_EQ(m_system.InstantiatePrefab(VQ::IO::PathView("Missing.prefab"), std::nullopt, callback), nullptr);
        EXPECT_EQ(calls, 2);
    }

    TEST_F(PrefabCreationTest, BatchInstantiationFillsExactlyTheRequestedCount)
    {
        WriteFile("Lamp.prefab", Lamp);
        VQStd::vector<std::unique_ptr<Instance>> instances;
        EntityList entities;
        // Without a job context the batch call fails and must leave the entity list empty. The
        // provider is created only after this check.
        EXPECT_FALSE(m_system.BatchInstantiatePrefab(VQ::IO::PathView("Lamp.prefab"), std::nullopt, 2, instances, entities));
        EXPECT_TRUE(entities.empty());

        JobContextProvider jobs;
        instances.clear();
        // Five instances are put in while three are requested, so the call has to bring the vector
        // to the requested size instead of adding to it or keeping the surplus.
        for (int i = 0; i < 5; ++i)
        {
            instances.push_back(std::make_unique<Instance>());
        }
        ASSERT_TRUE(m_system.BatchInstantiatePrefab(VQ::IO::PathView("Lamp.prefab"), std::nullopt, 3, instances, entities));
        ASSERT_EQ(instances.size(), 3u);
        // Three instances of three entities each, containers included, give 9.
        EXPECT_EQ(entities.size(), 9u);
        std::set<VQ::EntityId> ids;
        for (const auto& instance : instances)
        {
            EXPECT_EQ(instance->GetEntity("Entity_[2]")->get().GetName(), "Shade");
            ids.insert(instance->GetEntityId("Entity_[1]"));
        }
        EXPECT_EQ(ids.size(), 3u);

        // A count of zero succeeds and empties the instance vector, but the entity list keeps its
        // 9 entries because nothing in it is cleared.
        ASSERT_TRUE(m_system.BatchInstantiatePrefab(VQ::IO::PathView("Lamp.prefab"), std::nullopt, 0, instances, entities));
        EXPECT_TRUE(instances.empty());
        EXPECT_EQ(entities.size(), 9u);
    }
} // namespace
