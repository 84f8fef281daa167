// The editor's entity ownership service over a real prefab system and loader:
// the level's root instance, loading and saving it as prefab text, new
// levels, adding and destroying entities, and alias paths.

#include "Entity/PrefabFocusStandIn.h"
#include "Prefab/PrefabSerializationFixture.h"

#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/Entity/PrefabEditorEntityOwnershipService.h>
#include <VqToolsFramework/Prefab/EditorPrefabComponent.h>

#include <VqFramework/Entity/EntityOwnershipService.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>

#include <functional>

namespace VqTest
{
    using VqToolsFramework::PrefabEditorEntityOwnershipService;
    using VqToolsFramework::Prefab::InstanceOptionalReference;
    using VqToolsFramework::Prefab::InvalidTemplateId;

    //! Counts the service's reset notices at the context id.
    class ResetListener : public VqFramework::EntityOwnershipServiceNotificationBus::Handler
    {
    public:
        // Connects at one context's address, so resets announced for another context id are not
        // counted. A test decides what gets counted by when it creates the listener.
        explicit ResetListener(const VQ::Uuid& contextId) { BusConnect(contextId); }
        ~ResetListener() override { BusDisconnect(); }
        void OnEntityOwnershipServiceReset() override { ++m_resets; }
        int m_resets = 0;
    };

    // Gives each test a service that is already initialised and records what its two callbacks
    // report. The prefab system, loader and trace that the tests read come from the base fixture,
    // so the service has to be gone before that fixture is torn down.
    class PrefabEditorEntityOwnershipServiceTest : public PrefabSerializationFixture
    {
    protected:
        void SetUp() override
        {
            PrefabSerializationFixture::SetUp();
            m_service = std::make_unique<PrefabEditorEntityOwnershipService>(m_contextId, nullptr);
            // Both callbacks are set before Initialize, yet Initialize adds nothing to m_added:
            // the tests that add one entity expect exactly one entry afterwards.
            m_service->SetEntitiesAddedCallback([this](const VqFramework::EntityList& entities) { m_added.push_back(entities); });
            m_service->SetEntitiesRemovedCallback([this](const VqFramework::EntityIdList& ids) { m_removed.push_back(ids); });
            m_service->Initialize();
            // A fatal failure in SetUp makes the test framework skip the test body, so no test
            // runs on a service without a root instance.
            ASSERT_TRUE(m_service->IsInitialized());
        }
        void TearDown() override
        {
            // The service is destroyed here rather than left to member destruction. m_added and
            // m_removed are declared after m_service and would be destroyed before it, while its
            // callbacks still write to them.
            m_service->Destroy();
            m_service.reset();
            PrefabSerializationFixture::TearDown();
        }

        // Looks the root up on each call, so it follows a root that Reset or Initialize has
        // replaced. The optional is dereferenced unchecked: the service must be initialised when
        // this is called.
        VqToolsFramework::Prefab::Instance& Root() { return m_service->GetRootPrefabInstance()->get(); }

        // The container is stored under the name "Saved" so that a test can tell the name in the
        // text from the name the service gives it. The single entity, "lamp", serves as the marker
        // that content survived.
        static constexpr const char* LevelText = R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Saved"},
            "Entities":{"Entity_[1]":{"Id":"Entity_[1]","Name":"lamp"}}})";

        VQ::Uuid m_contextId = VQ::Uuid::CreateRandom();
        // Holds no focused instance until a test sets m_focused. AddEntity and AddEntities put
        // entities into that instance, so tests that expect an add to succeed set it first.
        FocusStandIn m_focus;
        std::unique_ptr<PrefabEditorEntityOwnershipService> m_service;
        // One element for each callback call, not for each entity: adding one entity and then two
        // together gives size 2, with lists of length 1 and 2.
        std::vector<VqFramework::EntityList> m_added;
        std::vector<VqFramework::EntityIdList> m_removed;
    };

    TEST_F(PrefabEditorEntityOwnershipServiceTest, RegistersItselfAndStartsWithAnEmptyUnassignedLevel)
    {
        EXPECT_EQ(VQ::Interface<VqToolsFramework::PrefabEditorEntityOwnershipInterface>::Get(), m_service.get());
        EXPECT_FALSE(m_service->IsRootPrefabAssigned());
        // The container does not count as an alias, which is why this is 0 although GetAllEntities
        // below returns one entity.
        EXPECT_EQ(Root().GetEntityAliasCount(), 0u);
        // The whole hierarchy is the root's container alone.
        VqFramework::EntityList all;
        EXPECT_TRUE(m_service->GetAllEntities(all));
        EXPECT_EQ(all, VqFramework::EntityList{ &Root().GetContainerEntity()->get() });
    }

    TEST_F(PrefabEditorEntityOwnershipServiceTest, ALoadedLevelRoundTripsAndResetForgetsIt)
    {
        VQStd::string text(LevelText);
        // The stream works on the string it is given a pointer to, so the constant is first copied
        // into a local that outlives the stream.
        VQ::IO::BasicByteContainerStream<VQStd::string> input(&text);
        ASSERT_TRUE(m_service->LoadFromStream(input, "Levels/Town.prefab"));
        EXPECT_TRUE(m_service->IsRootPrefabAssigned());
        const auto templateId = m_service->GetRootPrefabTemplateId();
        ASSERT_NE(templateId, InvalidTemplateId);
        // The text says "Saved", so this shows that a load gives the container the service's own
        // name.
        EXPECT_EQ(Root().GetContainerEntity()->get().GetName(), "Level");
        // The content is looked up in the template's DOM and not in the root instance, because the
        // template is what a load fills and a save writes out.
        EXPECT_TRUE(m_system.FindTemplateDom(templateId)["Entities"].HasMember("Entity_[1]"));

        VQStd::string saved;
        VQ::IO::BasicByteContainerStream<VQStd::string> output(&saved);
        ASSERT_TRUE(m_service->SaveToStream(output, "Levels/Town.prefab"));
        // Finding the entity's name shows that the output carries the level's content. A
        // successful save must also leave the template clean, the counterpart of the short write
        // further down.
        EXPECT_NE(saved.find("lamp"), VQStd::string::npos);
        EXPECT_FALSE(m_system.IsTemplateDirty(templateId));

        // Connected only now, so that the count covers the explicit Reset and nothing the load may
        // have announced.
        ResetListener listener(m_contextId);
        m_service->Reset();
        EXPECT_EQ(listener.m_resets, 1);
        EXPECT_FALSE(m_service->IsRootPrefabAssigned());
        // Reset does not leave the service without a root: there is still an instance, but it has
        // no template and carries the default name again.
        EXPECT_EQ(Root().GetTemplateId(), InvalidTemplateId);
        EXPECT_EQ(Root().GetContainerEntity()->get().GetName(), "Level");
        // The id was kept from before the reset, so this checks that the template itself left the
        // prefab system and not just that the root stopped pointing to it.
        EXPECT_FALSE(m_system.FindTemplate(templateId).has_value());
    }

    // A service started again holds the empty new level, whatever level it held before: one it let go of with
    // Destroy, or one a second Initialize replaced. Taken for a loaded level, the new one would accept prefabs, and
    // the old level's template, left registered, would still answer for the old level's file.
    TEST_F(PrefabEditorEntityOwnershipServiceTest, AServiceStartedAgainHasNoLevelAssigned)
    {
        struct Case
        {
            const char* m_name;
            bool m_destroyFirst;
        };
        // Both rounds share one service and load the same file name. The second round therefore
        // also relies on the first having released the template of "Levels/Town.prefab".
        for (const Case c : { Case{ "destroyed, then initialised", true }, Case{ "initialised twice", false } })
        {
            SCOPED_TRACE(c.m_name);
            VQStd::string text(LevelText);
            VQ::IO::BasicByteContainerStream<VQStd::string> input(&text);
            ASSERT_TRUE(m_service->LoadFromStream(input, "Levels/Town.prefab"));
            ASSERT_TRUE(m_service->IsRootPrefabAssigned());
            const auto levelTemplate = m_service->GetRootPrefabTemplateId();
            // When this is skipped, Initialize runs while a level is still loaded and has to let
            // go of that level by itself.
            if (c.m_destroyFirst)
            {
                m_service->Destroy();
            }
            m_service->Initialize();
            ASSERT_TRUE(m_service->IsInitialized());
            EXPECT_FALSE(m_service->IsRootPrefabAssigned());
            EXPECT_EQ(Root().GetEntityAliasCount(), 0u);
            // The root no longer knows this id, so it was saved before the restart. A template
            // that stayed would still be found by it.
            EXPECT_FALSE(m_system.FindTemplate(levelTemplate).has_value()) << "the old level's template stayed";
        }
    }

    TEST_F(PrefabEditorEntityOwnershipServiceTest, UnreadableLevelTextFailsWithTheFileNameAndLeavesTheLevelReset)
    {
        // Covers empty input, text that is not JSON, and an array and an object that are cut off.
        // The rounds share one service, so each failed load must also leave it fit for the next.
        for (const char* bad : { "", "not json", "[1,", R"({"Entities":[)" })
        {
            SCOPED_TRACE(bad);
            // Without this, the message from the first round would satisfy the search in all later
            // ones.
            m_trace.Clear();
            VQStd::string text(bad);
            VQ::IO::BasicByteContainerStream<VQStd::string> input(&text);
            EXPECT_FALSE(m_service->LoadFromStream(input, "Levels/Broken.prefab"));
            EXPECT_FALSE(m_service->IsRootPrefabAssigned());
            EXPECT_EQ(Root().GetTemplateId(), InvalidTemplateId);
            const auto errors = m_trace.Errors();
            // The search compares whole messages, file name included, but accepts other errors
            // next to it, such as one from the parser.
            EXPECT_NE(std::find(errors.begin(), errors.end(), "Prefab: Couldn't load prefab content from 'Levels/Broken.prefab'"), errors.end());
        }
    }

    TEST_F(PrefabEditorEntityOwnershipServiceTest, AShortWriteFailsTheSaveAndKeepsTheLevelDirty)
    {
        VQStd::string text(LevelText);
        VQ::IO::BasicByteContainerStream<VQStd::string> input(&text);
        ASSERT_TRUE(m_service->LoadFromStream(input, "Levels/Town.prefab"));
        const auto templateId = m_service->GetRootPrefabTemplateId();
        // The flag is set by hand because a freshly loaded level gives no sure starting point. The
        // failed save below must not clear it, or unsaved changes would look saved.
        m_system.SetTemplateDirtyFlag(templateId, true);

        char small[8] = {};
        // The stream has room for 8 bytes. The key "ContainerEntity" alone takes 15 characters, so
        // the level's text cannot fit and the write comes up short.
        VQ::IO::MemoryStream output(small, sizeof small, 0);
        EXPECT_FALSE(m_service->SaveToStream(output, "Levels/Town.prefab"));
        EXPECT_TRUE(m_system.IsTemplateDirty(templateId));
    }

    TEST_F(PrefabEditorEntityOwnershipServiceTest, AFailedSaveUnderAnotherNameKeepsTheLevelsName)
    {
        VQStd::string text(LevelText);
        VQ::IO::BasicByteContainerStream<VQStd::string> input(&text);
        ASSERT_TRUE(m_service->LoadFromStream(input, "Levels/Town.prefab"));
        const auto templateId = m_service->GetRootPrefabTemplateId();
        // Both paths are copied by value, so the later comparisons are against the state before
        // the save even if the template or the instance changes its own path.
        const VQ::IO::Path levelPath = m_system.FindTemplate(templateId)->get().GetFilePath();
        const VQ::IO::Path sourcePath = Root().GetTemplateSourcePath();

        char small[8] = {};
        VQ::IO::MemoryStream output(small, sizeof small, 0);
        EXPECT_FALSE(m_service->SaveToStream(output, "Levels/Other.prefab"));
        EXPECT_EQ(m_system.FindTemplate(templateId)->get().GetFilePath(), levelPath);
        EXPECT_EQ(Root().GetTemplateSourcePath(), sourcePath);
        // The name lives in three places that have to agree: the template's file path, the root
        // instance's source path and the system's lookup from path to template. This is the third.
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath(levelPath), templateId);
        // The file that was not written is its own prefab still, not the open level.
        ASSERT_NE(m_loader, nullptr);
        // If the failed save had left "Levels/Other.prefab" pointing to the open level, this load
        // would come back with the level's template id. A valid id that differs shows that the
        // path was free.
        const auto other = m_loader->LoadTemplateFromString(R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Other"}})",
            VQ::IO::PathView("Levels/Other.prefab"));
        EXPECT_NE(other, InvalidTemplateId);
        EXPECT_NE(other, templateId);

        VQStd::string saved;
        VQ::IO::BasicByteContainerStream<VQStd::string> good(&saved);
        // After the failure the level can still be saved under its own name with its content
        // intact.
        ASSERT_TRUE(m_service->SaveToStream(good, "Levels/Town.prefab"));
        EXPECT_NE(saved.find("lamp"), VQStd::string::npos);
    }

    TEST_F(PrefabEditorEntityOwnershipServiceTest, ANewLevelWithoutATemplateMarksTheRootContainerAsAPrefab)
    {
        // Nothing in this test answers for the template path, unlike KnownTemplate further down.
        // An unknown template is no failure: the level is created without one.
        m_service->CreateNewLevelPrefab("Levels/New.prefab", "Templates/Unknown.prefab");
        EXPECT_TRUE(m_service->IsRootPrefabAssigned());
        const auto templateId = m_service->GetRootPrefabTemplateId();
        ASSERT_NE(templateId, InvalidTemplateId);
        VQ::Entity& container = Root().GetContainerEntity()->get();
        EXPECT_NE(container.FindComponent<VqToolsFramework::Prefab::EditorPrefabComponent>(), nullptr);
        // Exactly one report is expected, holding the container alone, because a level made
        // without a template has no other entity.
        ASSERT_EQ(m_added.size(), 1u);
        EXPECT_EQ(m_added[0], VqFramework::EntityList{ &container });
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath(VQ::IO::PathView("Levels/New.prefab")), templateId);
    }

    TEST_F(PrefabEditorEntityOwnershipServiceTest, ANewLevelMadeAgainUnderTheSameNameIsFoundByItsPath)
    {
        // "New level" twice with the same file name: the second level replaces the first, and its path must lead to it.
        m_service->CreateNewLevelPrefab("Levels/New.prefab", "Templates/Unknown.prefab");
        // The first id is kept for the failure message. Whether the second id differs from it is
        // left open; what counts is that the path leads to the level now open.
        const auto first = m_service->GetRootPrefabTemplateId();
        m_service->CreateNewLevelPrefab("Levels/New.prefab", "Templates/Unknown.prefab");
        const auto second = m_service->GetRootPrefabTemplateId();
        EXPECT_TRUE(m_service->IsRootPrefabAssigned());
        ASSERT_NE(second, InvalidTemplateId);
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath(VQ::IO::PathView("Levels/New.prefab")), second) << "first " << first << ", second " << second;
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
    }

    TEST_F(PrefabEditorEntityOwnershipServiceTest, ANewLevelWhoseTemplateCannotBeLoadedFailsAndKeepsTheLevel)
    {
        // The asset system knows the template, but its file is gone: nothing of it can make the new level.
        class KnownTemplate : public VqToolsFramework::AssetSystem::AssetSystemRequestBus::Handler
        {
        public:
            // Answers asset requests from its construction to the end of the test, so it must
            // exist before CreateNewLevelPrefab is called.
            KnownTemplate() { BusConnect(); }
            ~KnownTemplate() override { BusDisconnect(); }
            bool GetSourceInfoBySourcePath(const char*, VQ::Data::AssetInfo& info, VQStd::string& watchFolder) override
            {
                info.m_relativePath = "Templates/Missing.prefab";
                // Joined with the relative path, this gives the file the service tries to load:
                // "/nonexistent-level-templates/Templates/Missing.prefab", as the expected error
                // spells it.
                watchFolder = "/nonexistent-level-templates";
                return true;
            }
            bool GetSourceInfoBySourceUUID(const VQ::Uuid&, VQ::Data::AssetInfo&, VQStd::string&) override { return false; }
        } knownTemplate;
        // The state is taken before the call, so the checks compare with what the service really
        // held and not with an assumed default.
        const auto templateBefore = Root().GetTemplateId();
        const VQ::IO::Path sourceBefore = Root().GetTemplateSourcePath();
        m_trace.Clear();

        m_service->CreateNewLevelPrefab("Levels/New.prefab", "Templates/Missing.prefab");

        EXPECT_FALSE(m_service->IsRootPrefabAssigned());
        EXPECT_EQ(Root().GetTemplateId(), templateBefore);
        EXPECT_EQ(Root().GetTemplateSourcePath(), sourceBefore) << "the level is not the new file";
        // The new file's name must not stay registered after the failure, or a later lookup of it
        // would lead to a level that was not made.
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath(VQ::IO::PathView("Levels/New.prefab")), InvalidTemplateId);
        const auto errors = m_trace.Errors();
        EXPECT_NE(std::find(errors.begin(), errors.end(),
                      "Prefab: Couldn't load the level template '/nonexistent-level-templates/Templates/Missing.prefab' for new level "
                      "'Levels/New.prefab'"),
            errors.end())
            << ::testing::PrintToString(errors);
        // A missing template file is an ordinary failure that the user hears of as an error, so it
        // must not trip an assert.
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    TEST_F(PrefabEditorEntityOwnershipServiceTest, AddedEntitiesJoinTheFocusedInstanceAndAreReportedOnce)
    {
        m_focus.m_focused = Root();
        // Created with plain new and not deleted here: once the instance accepts the entity, it
        // owns it.
        auto* one = new VQ::Entity("one");
        m_service->AddEntity(one);
        ASSERT_EQ(m_added.size(), 1u);
        EXPECT_EQ(m_added[0], VqFramework::EntityList{ one });

        auto* two = new VQ::Entity("two");
        auto* three = new VQ::Entity("three");
        // Entities added together come in a single report, in the order given, so m_added grows by
        // one and not by two.
        m_service->AddEntities({ two, three });
        ASSERT_EQ(m_added.size(), 2u);
        EXPECT_EQ(m_added[1], (VqFramework::EntityList{ two, three }));

        VqFramework::EntityList loose;
        m_service->GetNonPrefabEntities(loose);
        EXPECT_EQ(loose.size(), 3u);

        // The instance frees the entity here, so the pointer must not be used afterwards. Of the
        // three loose entities two remain.
        EXPECT_TRUE(m_service->DestroyEntityById(two->GetId()));
        ASSERT_EQ(m_removed.size(), 1u);
        // Emptied first, so that the count of the second query cannot include results of the
        // first.
        loose.clear();
        m_service->GetNonPrefabEntities(loose);
        EXPECT_EQ(loose.size(), 2u);
    }

    TEST_F(PrefabEditorEntityOwnershipServiceTest, AnEntityTheInstanceRefusesIsNotReportedAdded)
    {
        m_focus.m_focused = Root();
        auto* owned = new VQ::Entity("owned");
        m_service->AddEntity(owned);
        ASSERT_EQ(m_added.size(), 1u);

        // The entity itself again, and another one under its id: the instance keeps what it has.
        auto twin = std::make_unique<VQ::Entity>(owned->GetId(), "twin");
        // The twin stays in its unique_ptr because a refused entity does not change owner. If the
        // instance took it, it would be freed twice.
        const struct
        {
            const char* m_name;
            std::function<void()> m_add;
        } cases[] = {
            { "AddEntity, the same entity", [&] { m_service->AddEntity(owned); } },
            { "AddEntity, another under its id", [&] { m_service->AddEntity(twin.get()); } },
            { "AddEntities, the same entity", [&] { m_service->AddEntities({ owned }); } },
            { "AddEntities, another under its id", [&] { m_service->AddEntities({ twin.get() }); } },
        };
        for (const auto& refused : cases)
        {
            SCOPED_TRACE(refused.m_name);
            m_added.clear();
            refused.m_add();
            // A refusal may show as no report or as a report with an empty list. Both pass; a list
            // that names the refused entity does not.
            for (const VqFramework::EntityList& list : m_added)
            {
                EXPECT_TRUE(list.empty()) << "a refused entity is nobody's: the context must not take it for its own";
            }
            VqFramework::EntityList loose;
            m_service->GetNonPrefabEntities(loose);
            EXPECT_EQ(loose, VqFramework::EntityList{ owned });
        }
    }

    TEST_F(PrefabEditorEntityOwnershipServiceTest, WithoutAFocusedInstanceNothingIsAdded)
    {
        // Held by a unique_ptr, unlike the entities of the other tests, because with no instance
        // in focus nobody takes it over.
        auto entity = std::make_unique<VQ::Entity>("lost");
        m_service->AddEntity(entity.get());
        EXPECT_TRUE(m_added.empty());
        EXPECT_TRUE(m_trace.HasAssert("Entity Ownership Service could not retrieve currently focused prefab."));
        EXPECT_EQ(Root().GetEntityAliasCount(), 0u);
    }

    TEST_F(PrefabEditorEntityOwnershipServiceTest, DestroyingAnUnownedEntityStillReportsItsRemoval)
    {
        // No entity was made with this id. The return value says that nothing was destroyed, yet
        // the removal callback still receives the id.
        EXPECT_FALSE(m_service->DestroyEntityById(VQ::EntityId(4242)));
        ASSERT_EQ(m_removed.size(), 1u);
        EXPECT_EQ(m_removed[0], VqFramework::EntityIdList{ VQ::EntityId(4242) });
        EXPECT_FALSE(m_service->DestroyEntity(nullptr));
        EXPECT_TRUE(m_trace.HasAssert("Tried to destroy a null entity"));
    }

    TEST_F(PrefabEditorEntityOwnershipServiceTest, AnEntityDestroyedElsewhereIsDetachedNotDeleted)
    {
        m_focus.m_focused = Root();
        auto* entity = new VQ::Entity("kept");
        m_service->AddEntity(entity);
        // Tells the service that someone else is destroying the entity, so it has to drop the
        // alias and report the removal but leave the memory alone.
        m_service->HandleEntityBeingDestroyed(entity->GetId());
        EXPECT_EQ(Root().GetEntityAliasCount(), 0u);
        ASSERT_EQ(m_removed.size(), 1u);
        // Still ours to delete: the service gave it up without freeing it.
        EXPECT_EQ(entity->GetName(), "kept");
        delete entity;
    }

    TEST_F(PrefabEditorEntityOwnershipServiceTest, AliasPathsMustStartAtTheRoot)
    {
        const VQStd::string rootAlias = Root().GetInstanceAlias();
        EXPECT_TRUE(m_service->IsValidRootAliasPath(VQ::IO::Path(rootAlias)));
        EXPECT_EQ(&m_service->GetInstanceReferenceFromRootAliasPath(VQ::IO::Path(rootAlias))->get(), &Root());

        int visited = 0;
        // One path starts at a wrong root; the other starts correctly and names an instance that
        // is not there.
        for (const VQStd::string& bad : { VQStd::string("Elsewhere"), rootAlias + "/Missing" })
        {
            EXPECT_FALSE(m_service->IsValidRootAliasPath(VQ::IO::Path(bad)));
            // The comma expression counts a visit and returns false, which means "go on". The
            // count stays 0 even for the path whose root exists, so the path is checked as a whole
            // before the first visit.
            EXPECT_FALSE(m_service->GetInstancesInRootAliasPath(VQ::IO::Path(bad), [&visited](InstanceOptionalReference) { return ++visited, false; }));
        }
        EXPECT_EQ(visited, 0);
        // A visitor that returns true has found what it wanted, and the call then returns true as
        // well.
        EXPECT_TRUE(m_service->GetInstancesInRootAliasPath(
            VQ::IO::Path(rootAlias), [this](InstanceOptionalReference instance) { return &instance->get() == &Root(); }));
    }

    TEST_F(PrefabEditorEntityOwnershipServiceTest, AVisitorThatRemovesInstancesOfThePathEndsTheWalk)
    {
        // Root / Car / Wheel. The visitor destroys an instance of the path that is still to come
        // (visiting the root) or the one it was just given (visiting Car): the walk must not step
        // into a freed or vanished instance.
        struct Case
        {
            // The alias at which the visitor removes "Car", with "Root" standing for the root,
            // whose real alias is not fixed here.
            const char* visitedWhenRemoving;
        };
        for (const Case& c : { Case{ "Root" }, Case{ "Car" } })
        {
            SCOPED_TRACE(c.visitedWhenRemoving);
            // The reference is good only until the visitor removes "Car". "Wheel" is nested in it
            // and goes with it.
            VqToolsFramework::Prefab::Instance& car = Root().AddInstance(std::make_unique<VqToolsFramework::Prefab::Instance>("Car"));
            car.AddInstance(std::make_unique<VqToolsFramework::Prefab::Instance>("Wheel"));
            const VQ::IO::Path path(Root().GetInstanceAlias() + "/Car/Wheel");
            ASSERT_TRUE(m_service->IsValidRootAliasPath(path));

            std::vector<VQStd::string> visited;
            const bool found = m_service->GetInstancesInRootAliasPath(path,
                [&](InstanceOptionalReference instance)
                {
                    const bool isRoot = &instance->get() == &Root();
                    // The alias is copied before the removal, since afterwards the visited
                    // instance may no longer exist.
                    visited.push_back(isRoot ? "Root" : instance->get().GetInstanceAlias());
                    if (visited.back() == c.visitedWhenRemoving)
                    {
                        // Detaching hands back ownership, and the reset frees the instance at
                        // once, while the walk is still on the stack.
                        Root().DetachNestedInstance("Car").reset();
                    }
                    return false;
                });
            EXPECT_FALSE(found);
            // Removing at "Root" gives the visits Root; removing at "Car" gives Root, Car. The
            // visitor keeps returning false, so it is the removal that ends the walk.
            EXPECT_EQ(visited.back(), c.visitedWhenRemoving);
            // Also clears the way for the next round, which adds a "Car" again.
            EXPECT_FALSE(Root().FindNestedInstance("Car").has_value());
        }
    }

    TEST(PrefabEditorEntityOwnershipServiceUninitialized, ResetWithoutARootStillTellsTheContext)
    {
        // This test uses no fixture, so it sets up its own trace, before the service, to catch the
        // assert. The service is deliberately not initialised and has no root.
        RecordingTrace trace;
        const VQ::Uuid contextId = VQ::Uuid::CreateRandom();
        PrefabEditorEntityOwnershipService service(contextId, nullptr);
        ResetListener listener(contextId);
        service.Reset();
        // The missing root is reported as an assert, but the notice still goes out, so listeners
        // of the context are not left waiting.
        EXPECT_EQ(listener.m_resets, 1);
        EXPECT_FALSE(service.IsInitialized());
        EXPECT_FALSE(service.GetRootPrefabInstance().has_value());
        EXPECT_TRUE(trace.HasAssert("A valid root prefab instance couldn't be found in PrefabEditorEntityOwnershipService."));
    }
} // namespace VqTest
