/*
 * Exercises a scene system through the life of its scenes: creation under a unique name,
 * iteration, removal, and the zombie state of a removed scene that something else still holds. The
 * first fixture owns one system, whose constructor puts it in the global interface slot, and logs
 * the events it sends. The second fixture takes that system out of the slot, so that its tests can
 * build systems of their own and destroy them from inside callbacks. Whether a test keeps or drops
 * its shared pointer to a scene decides what a removal does, so the resets before a removal are
 * part of the setup.
 */
#include <VqFramework/Scene/SceneSystemComponent.h>

#include <Common/RecordingTrace.h>
#include <Support/CallbackMatrix.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using VqFramework::ISceneSystem;
    using VqFramework::Scene;
    using VqFramework::SceneSystemComponent;

    // Member order matters here. The trace is built before the system and so records from its
    // construction on. The handler is declared last and destroyed first, while the log its
    // callback writes to still exists.
    class SceneSystemComponentTest : public ::testing::Test
    {
    protected:
        // The handler is connected here and not in a constructor, so a derived fixture that
        // overrides this without calling it gets no entries in m_log.
        void SetUp() override
        {
            m_system.ConnectToEvents(m_handler);
        }

        // A refused creation is a non-fatal failure and returns null, so the test runs on. The
        // system keeps its own reference to the scene: a caller that ignores the result leaves the
        // system as the owner, while a caller that keeps it turns a later removal into a zombie.
        VQStd::shared_ptr<Scene> Create(VQStd::string_view name, VQStd::shared_ptr<Scene> parent = nullptr)
        {
            ISceneSystem::SceneOutcome created = m_system.CreateSceneWithParent(name, std::move(parent));
            EXPECT_TRUE(created.has_value());
            return created ? created.value() : nullptr;
        }

        // Lists the names in iteration order, which removals can change. The names are copied, so
        // the result stays usable after the scenes are gone. Returning true from the callback asks
        // for the next scene.
        std::vector<std::string> ActiveNames()
        {
            std::vector<std::string> names;
            m_system.IterateActiveScenes([&](const VQStd::shared_ptr<Scene>& scene) {
                names.push_back(scene->GetName().c_str());
                return true;
            });
            return names;
        }

        // Counts by walking the zombies, so an entry whose scene has already been destroyed does
        // not add to the result.
        size_t ZombieCount()
        {
            size_t count = 0;
            m_system.IterateZombieScenes([&](Scene&) {
                ++count;
                return true;
            });
            return count;
        }

        VqTest::RecordingTrace m_trace;
        SceneSystemComponent m_system;
        std::vector<std::string> m_log;
        // Turns each system event into one line, such as "created Main" or "removing Main", so a
        // test can compare the whole sequence at once.
        ISceneSystem::SceneEventHandler m_handler{ [this](ISceneSystem::EventType type, const VQStd::shared_ptr<Scene>& scene) {
            m_log.push_back((type == ISceneSystem::EventType::SceneCreated ? "created " : "removing ") + std::string(scene->GetName().c_str()));
        } };
    };

    TEST_F(SceneSystemComponentTest, IsTheSceneSystemFromConstructionToDestruction)
    {
        EXPECT_EQ(VQ::Interface<ISceneSystem>::Get(), &m_system);
        {
            // The assert comes from the constructor of the second system, so this trace has to
            // exist before it.
            VqTest::RecordingTrace trace;
            SceneSystemComponent second;
            EXPECT_EQ(trace.Asserts().size(), 1u) << "a second scene system is refused";
        }
        // By now the refused system has also been destroyed, so this covers its destructor as
        // well: it must not clear a slot that belongs to another system.
        EXPECT_EQ(VQ::Interface<ISceneSystem>::Get(), &m_system) << "the refused one did not take the slot away";
    }

    TEST_F(SceneSystemComponentTest, ASecondSceneOfTheSameNameIsRefusedAndNamesCompareExactly)
    {
        VQStd::shared_ptr<Scene> main = Create("Main");
        ISceneSystem::SceneOutcome again = m_system.CreateScene("Main");
        ASSERT_FALSE(again.has_value());
        EXPECT_EQ(again.error(), "A scene already exists with this name.");
        EXPECT_EQ(m_system.GetScene("Main"), main);
        // One lookup differs in case and the next is a prefix, so neither a case-blind nor a
        // partial comparison would pass.
        EXPECT_EQ(m_system.GetScene("main"), nullptr);
        EXPECT_EQ(m_system.GetScene("Mai"), nullptr);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "created Main" })) << "no event for the refused creation";
    }

    TEST_F(SceneSystemComponentTest, RemovingAnUnreferencedSceneDestroysItInsideTheCall)
    {
        VQStd::shared_ptr<Scene> created = Create("Main");
        // The scene's own events go into the same log as the system's, which makes their relative
        // order visible.
        Scene::RemovalEventHandler removal([this](Scene&, Scene::RemovalEventType type) {
            m_log.push_back(type == Scene::RemovalEventType::MarkedForDestruction ? "marked" : "destroyed");
        });
        created->ConnectToEvents(removal);
        // The system now has the last reference. If this one were kept, the scene would become a
        // zombie and "destroyed" would be missing from the log below.
        created.reset();
        m_log.clear();

        EXPECT_TRUE(m_system.RemoveScene("Main"));
        // The scene is marked first, then the system announces the removal while the scene still
        // exists, and the release of the last reference ends it, all before RemoveScene returns.
        EXPECT_EQ(m_log, (std::vector<std::string>{ "marked", "removing Main", "destroyed" }));
        EXPECT_EQ(ZombieCount(), 0u);
        EXPECT_TRUE(ActiveNames().empty());
    }

    TEST_F(SceneSystemComponentTest, ASceneHeldElsewhereStaysAZombieUntilItsLastHolderLetsGo)
    {
        VQStd::shared_ptr<Scene> held = Create("Main");
        ASSERT_TRUE(m_system.RemoveScene("Main"));
        // Removal ends the scene's active life at once, although the object itself is still valid
        // through this pointer.
        EXPECT_FALSE(held->IsAlive());
        EXPECT_EQ(m_system.GetScene("Main"), nullptr);

        std::vector<Scene*> zombies;
        m_system.IterateZombieScenes([&](Scene& scene) {
            zombies.push_back(&scene);
            return true;
        });
        EXPECT_EQ(zombies, (std::vector<Scene*>{ held.get() }));

        // The system's zombie entry does not own the scene, so this reset destroys it and leaves
        // an expired entry behind.
        held.reset();
        EXPECT_EQ(ZombieCount(), 0u) << "the expired entry is dropped without a callback";
    }

    TEST_F(SceneSystemComponentTest, AParentRemovedBeforeItsChildLivesOnAsAZombie)
    {
        VQStd::shared_ptr<Scene> parent = Create("Level");
        Create("Child", parent);
        // The raw pointer serves for identity checks after the shared one is dropped. Keeping the
        // shared one would hold the parent alive and hide what the child does.
        Scene* parentScene = parent.get();
        parent.reset();

        // Once the system lets go, the child's parent reference is what keeps "Level" alive.
        ASSERT_TRUE(m_system.RemoveScene("Level"));
        std::vector<Scene*> zombies;
        m_system.IterateZombieScenes([&](Scene& scene) {
            zombies.push_back(&scene);
            return true;
        });
        EXPECT_EQ(zombies, (std::vector<Scene*>{ parentScene }));
        EXPECT_EQ(m_system.GetScene("Child")->GetParent().get(), parentScene);

        // Nothing but the system holds "Child", so it is destroyed here and releases "Level" in
        // turn. The zombie entry of "Level" has then expired.
        ASSERT_TRUE(m_system.RemoveScene("Child"));
        EXPECT_EQ(ZombieCount(), 0u) << "the child took the last reference to its parent with it";
    }

    TEST_F(SceneSystemComponentTest, RemovalMovesTheLastActiveSceneIntoTheFreedPlace)
    {
        Create("A");
        Create("B");
        Create("C");
        ASSERT_TRUE(m_system.RemoveScene("A"));
        // Starting from A, B, C, the removal of index 0 puts C there and shortens the list, which
        // gives C, B. Callers can't rely on creation order once a scene has been removed.
        EXPECT_EQ(ActiveNames(), (std::vector<std::string>{ "C", "B" }));
    }

    TEST_F(SceneSystemComponentTest, RemovingAnUnknownSceneWarnsAndReturnsFalse)
    {
        Create("Main");
        EXPECT_FALSE(m_system.RemoveScene("Menu"));
        EXPECT_EQ(m_trace.Warnings(),
            (std::vector<std::string>{ "SceneSystemComponent: Attempting to remove scene name \"Menu\", but that scene was not found." }));
        // The failed removal must leave the other scenes alone.
        EXPECT_EQ(ActiveNames(), (std::vector<std::string>{ "Main" }));
    }

    TEST_F(SceneSystemComponentTest, IterationStopsAtTheFirstFalse)
    {
        Create("A");
        Create("B");
        int visits = 0;
        m_system.IterateActiveScenes([&](const VQStd::shared_ptr<Scene>&) {
            ++visits;
            // With two scenes active, a single visit shows that false ended the walk and not the
            // end of the list.
            return false;
        });
        EXPECT_EQ(visits, 1);

        // These two references turn the removals below into zombies. Without them both scenes
        // would be destroyed and the zombie walk would have nothing to visit.
        VQStd::shared_ptr<Scene> a = m_system.GetScene("A");
        VQStd::shared_ptr<Scene> b = m_system.GetScene("B");
        m_system.RemoveScene("A");
        m_system.RemoveScene("B");
        visits = 0;
        m_system.IterateZombieScenes([&](Scene&) {
            ++visits;
            return false;
        });
        EXPECT_EQ(visits, 1);
    }

    TEST_F(SceneSystemComponentTest, AnIterationMayCreateAndRemoveScenes)
    {
        for (const char* name : { "A", "B", "C", "D" })
        {
            Create(name);
        }
        // Each visit replaces the visited scene by a new one; the first also removes the last scene before its turn.
        std::vector<std::string> visited;
        // Starting from A, B, C, D, the visit to A removes A, adds A2 and removes D. B and C are
        // each replaced in their own visit. D is gone before its turn and A2, B2 and C2 are not
        // visited, so the walk sees exactly A, B, C even though removals reorder the active list
        // under it.
        m_system.IterateActiveScenes([&](const VQStd::shared_ptr<Scene>& scene) {
            const std::string name = scene->GetName().c_str();
            visited.push_back(name);
            EXPECT_TRUE(m_system.RemoveScene(name));
            // The test holds no reference of its own here, so the iteration has to keep the scene
            // alive after its removal. The name was copied above to have something to compare
            // with.
            EXPECT_EQ(std::string(scene->GetName().c_str()), name) << "the visited scene lives until its visit ends";
            Create(name + "2");
            if (visited.size() == 1)
            {
                EXPECT_TRUE(m_system.RemoveScene("D"));
            }
            return true;
        });
        EXPECT_EQ(visited, (std::vector<std::string>{ "A", "B", "C" })) << "new scenes wait for the next iteration";
        std::vector<std::string> active = ActiveNames();
        // The order left by the mixed removals and additions is not what this test is about, so it
        // is sorted away.
        std::sort(active.begin(), active.end());
        EXPECT_EQ(active, (std::vector<std::string>{ "A2", "B2", "C2" }));
    }

    TEST_F(SceneSystemComponentTest, ASceneRemovedAgainWhileItIsBeingRemovedIsOneZombie)
    {
        // This reference keeps the scene alive after the removal, so that a duplicate zombie entry
        // would show up in the count.
        VQStd::shared_ptr<Scene> held = Create("A");
        bool entered = false;
        std::vector<bool> again;
        ISceneSystem::SceneEventHandler remover([&](ISceneSystem::EventType type, const VQStd::shared_ptr<Scene>& scene) {
            // std::exchange sets the flag and returns its old value, so the nested removal is
            // tried for the first removing event alone. The type is tested first, so a created
            // event would not use up the flag.
            if (type == ISceneSystem::EventType::SceneRemoving && !std::exchange(entered, true))
            {
                again.push_back(m_system.RemoveScene(scene->GetName().c_str()));
            }
        });
        m_system.ConnectToEvents(remover);
        EXPECT_TRUE(m_system.RemoveScene("A"));
        EXPECT_EQ(again, std::vector<bool>{ false }) << "a scene on its way out is no longer active";
        EXPECT_EQ(ZombieCount(), 1u);
        // The nested call sends no second removing event, because the scene had left the active
        // list before the first one was sent.
        EXPECT_EQ(m_log, (std::vector<std::string>{ "created A", "removing A" }));
        EXPECT_TRUE(ActiveNames().empty());
    }

    TEST_F(SceneSystemComponentTest, DestructionReleasesTheActiveScenes)
    {
        std::vector<Scene::RemovalEventType> seen;
        Scene::RemovalEventHandler removal([&](Scene&, Scene::RemovalEventType type) { seen.push_back(type); });
        {
            SceneSystemComponent* system = nullptr;
            // The slot has to be free before the local system is built, or its constructor would
            // assert as it does for any second system.
            VQ::Interface<ISceneSystem>::Unregister(&m_system);
            {
                SceneSystemComponent own;
                system = &own;
                // The returned shared pointer is a temporary and ends with this statement, so the
                // local system is the sole owner when it goes out of scope.
                own.CreateScene("Main").value()->ConnectToEvents(removal);
                EXPECT_EQ(VQ::Interface<ISceneSystem>::Get(), system);
            }
            EXPECT_EQ(VQ::Interface<ISceneSystem>::Get(), nullptr);
            // Puts the fixture's system back in the slot, as it was before the test.
            VQ::Interface<ISceneSystem>::Register(&m_system);
        }
        // The destructor of the system releases its scenes without marking them, so a listener
        // can't count on a mark before the end.
        EXPECT_EQ(seen, (std::vector{ Scene::RemovalEventType::Destroyed }));
    }

    //! The fixture's system is set aside while a test makes systems of its own: only one is registered at a time.
    class OwnSceneSystemsTest : public SceneSystemComponentTest
    {
    protected:
        // The base SetUp is left out on purpose of the override, so m_handler is not connected.
        // The slot is then empty for the test's own system.
        void SetUp() override { VQ::Interface<ISceneSystem>::Unregister(&m_system); }
        // Runs before the fixture's members are destroyed, so m_system is registered again when
        // its destructor runs.
        void TearDown() override { VQ::Interface<ISceneSystem>::Register(&m_system); }
    };

    TEST_F(OwnSceneSystemsTest, SceneEventHandlersMayReenterRemoveOthersOrDestroyTheSystem)
    {
        // Each trigger makes a scene of a new name, so that every handler sees one event of its kind per trigger.
        auto counter = std::make_shared<int>(0);
        // The number sits behind a shared pointer, so the copies captured by both triggers draw
        // from one sequence: s0, s1, s2 and on. A plain int captured by value would start again in
        // each copy and repeat names.
        const auto uniqueName = [counter] { return "s" + std::to_string((*counter)++); };
        // Builds the callback table for one event kind. The two kinds differ in their filter and
        // in their trigger, the rest is shared.
        const auto calls = [&](ISceneSystem::EventType kind, std::function<void(SceneSystemComponent&)> trigger) {
            VqTest::CallbackCalls<SceneSystemComponent> table;
            table.make = [] { return std::make_unique<SceneSystemComponent>(); };
            // The handler must outlive this call to stay connected, so it lives on the heap and
            // its shared pointer goes into the returned token.
            table.subscribe = [kind](SceneSystemComponent& system, std::function<void()> callback) {
                auto handler = std::make_shared<ISceneSystem::SceneEventHandler>(
                    [kind, callback = std::move(callback)](ISceneSystem::EventType type, const VQStd::shared_ptr<Scene>&) {
                        // The "removing" trigger also creates a scene. Without this filter its
                        // callback would run twice per trigger, once for each event.
                        if (type == kind)
                        {
                            callback();
                        }
                    });
                system.ConnectToEvents(*handler);
                return VqTest::CallbackCalls<SceneSystemComponent>::Token(handler);
            };
            table.trigger = std::move(trigger);
            // Reads the system without changing its scenes. The name is not one that uniqueName
            // can produce, so the lookup takes the path of an absent scene.
            table.ask = [](SceneSystemComponent& system) {
                system.GetScene("none");
                system.IterateZombieScenes([](Scene&) { return true; });
            };
            // Collects the names first and removes afterwards, so the removals don't run inside
            // the walk.
            table.clear = [](SceneSystemComponent& system) {
                std::vector<std::string> names;
                system.IterateActiveScenes([&](const VQStd::shared_ptr<Scene>& scene) {
                    names.push_back(scene->GetName().c_str());
                    return true;
                });
                for (const std::string& name : names)
                {
                    system.RemoveScene(name);
                }
            };
            return table;
        };
        const struct
        {
            const char* event;
            VqTest::CallbackCalls<SceneSystemComponent> calls;
        } rows[] = {
            { "created", calls(ISceneSystem::EventType::SceneCreated, [uniqueName](SceneSystemComponent& system) {
                  system.CreateScene(uniqueName());
              }) },
            { "removing", calls(ISceneSystem::EventType::SceneRemoving, [uniqueName](SceneSystemComponent& system) {
                  // The name is kept because both calls need the same one: calling uniqueName
                  // twice would create s0 and then try to remove s1.
                  const std::string name = uniqueName();
                  system.CreateScene(name);
                  system.RemoveScene(name);
              }) },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.event);
            VqTest::RunCallbackMatrix(row.calls);
        }
    }

    TEST_F(OwnSceneSystemsTest, AVisitThatDestroysTheSystemEndsTheIteration)
    {
        using Iterate = std::function<void(SceneSystemComponent&, std::function<void()>)>;
        const struct
        {
            const char* list;
            Iterate iterate;
        } rows[] = {
            { "active", [](SceneSystemComponent& system, std::function<void()> visit) {
                  system.IterateActiveScenes([&](const VQStd::shared_ptr<Scene>&) {
                      visit();
                      return true;
                  });
              } },
            { "zombie", [](SceneSystemComponent& system, std::function<void()> visit) {
                  system.IterateZombieScenes([&](Scene&) {
                      visit();
                      return true;
                  });
              } },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.list);
            auto system = std::make_unique<SceneSystemComponent>();
            // Keeps the scenes alive independently of the system. The zombie row needs this to
            // have zombies at all.
            std::vector<VQStd::shared_ptr<Scene>> held;
            for (const char* name : { "A", "B", "C" })
            {
                held.push_back(system->CreateScene(name).value());
            }
            // Each scene still has a holder in the vector above, so these removals move all three
            // from the active list to the zombies.
            if (std::string(row.list) == "zombie")
            {
                for (const char* name : { "A", "B", "C" })
                {
                    ASSERT_TRUE(system->RemoveScene(name));
                }
            }
            int visits = 0;
            row.iterate(*system, [&] {
                ++visits;
                // Destroys the system while its own iteration is on the stack. The callback still
                // returns true afterwards, so the walk must notice by itself that it may not touch
                // the system again.
                system.reset();
            });
            // Three scenes were there to visit, so one visit shows that the walk stopped early.
            EXPECT_EQ(visits, 1) << "the walk went on over a system that is gone";
            EXPECT_EQ(system, nullptr);
        }
    }

    TEST_F(OwnSceneSystemsTest, AListenerOfASceneEndedByTheSystemsDestructionSeesOnlyTheScenesLeft)
    {
        // Each end is heard while the system goes; the listener asks it what is still active.
        auto system = std::make_unique<SceneSystemComponent>();
        // unique_ptr::reset clears its pointer before it deletes the object, so the listener would
        // find null in system. This raw pointer still reaches the object while its destructor
        // runs.
        SceneSystemComponent* const going = system.get();
        std::vector<std::string> heard;
        const auto listen = [&](Scene& ending, Scene::RemovalEventType type) {
            if (type != Scene::RemovalEventType::Destroyed)
            {
                return;
            }
            std::string line = std::string(ending.GetName().c_str()) + ":";
            // Calls into a system that is being destroyed, so its scene list must be in a usable
            // state each time a scene ends.
            going->IterateActiveScenes([&](const VQStd::shared_ptr<Scene>& scene) {
                line += " " + std::string(scene->GetName().c_str());
                return true;
            });
            heard.push_back(line);
        };
        std::vector<std::unique_ptr<Scene::RemovalEventHandler>> listeners;
        for (const char* name : { "A", "B", "C" })
        {
            // One handler per scene, each allocated separately so that its address stays the same
            // when the vector grows.
            listeners.push_back(std::make_unique<Scene::RemovalEventHandler>(listen));
            system->CreateScene(name).value()->ConnectToEvents(*listeners.back());
        }
        system.reset();
        // The scenes end in creation order and each has left the list before its end is heard: A
        // still sees B and C, B sees C, and C sees none.
        EXPECT_EQ(heard, (std::vector<std::string>{ "A: B C", "B: C", "C:" }));
    }

    TEST_F(OwnSceneSystemsTest, ASceneListenerThatDestroysTheSystemEndsTheRemoval)
    {
        // The scene's own news comes from inside the removal: its mark and, once the last reference goes, its end.
        for (const Scene::RemovalEventType when : { Scene::RemovalEventType::MarkedForDestruction, Scene::RemovalEventType::Destroyed })
        {
            SCOPED_TRACE(when == Scene::RemovalEventType::Destroyed ? "destroyed" : "marked");
            auto system = std::make_unique<SceneSystemComponent>();
            // A second scene stays active, so the system still owns something when it is destroyed
            // in the middle of the removal.
            system->CreateScene("Keep");
            int calls = 0;
            Scene::RemovalEventHandler listener([&](Scene&, Scene::RemovalEventType type) {
                // One listener hears both events, and this picks the one that destroys the system
                // in the current case.
                if (type == when)
                {
                    ++calls;
                    system.reset();
                }
            });
            system->CreateScene("A").value()->ConnectToEvents(listener);
            // The system is gone by the time this returns, so the result must not be read from its
            // members. True still stands, since the scene was found and removed.
            EXPECT_TRUE(system->RemoveScene("A"));
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(system, nullptr);
        }
    }

    TEST_F(SceneSystemComponentTest, ReflectsItsEditorEntryAndItsService)
    {
        // The context is a local one, so the reflection checked below is what the single call to
        // Reflect put there.
        VQ::SerializeContext context(true, true);
        SceneSystemComponent::Reflect(&context);
        const VQ::Serialize::ClassData* data = context.FindClassData(VQ::VqTypeInfo<SceneSystemComponent>::Uuid());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->m_version, 0u);
        // The count guards the saved layout: a newly reflected field would raise it and fail here.
        ASSERT_EQ(data->m_elements.size(), 1u) << "the component base and no field";
        EXPECT_EQ(data->m_elements[0].m_typeId, VQ::VqTypeInfo<VQ::Component>::Uuid());
        ASSERT_NE(data->m_editData, nullptr);
        EXPECT_STREQ(data->m_editData->m_name, "Scene System Component");
        EXPECT_STREQ(data->m_editData->m_description, "System component responsible for owning scenes");
        const VQ::Edit::ElementData* editor = data->m_editData->FindElementData(VQ::Crc32(0xF44F1A1Du));
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->m_attributes.size(), 1u);
        EXPECT_EQ(static_cast<VQ::u32>(editor->m_attributes[0].first), 0x064C19C1u);
        EXPECT_EQ(VQ::VqTypeInfo<SceneSystemComponent>::Uuid(), VQ::Uuid::CreateString("{7AC53AF0-BE1A-437C-BE3E-4D6A998DA945}"));

        VQ::ComponentDescriptor::DependencyArrayType provided;
        VQ::ComponentDescriptor::DependencyArrayType incompatible;
        SceneSystemComponent::GetProvidedServices(provided);
        SceneSystemComponent::GetIncompatibleServices(incompatible);
        ASSERT_EQ(provided.size(), 1u);
        EXPECT_EQ(static_cast<VQ::u32>(provided[0]), 0xD8975435u);
        // Ties the number checked above to its text, so both have to change together.
        EXPECT_EQ(provided[0], VQ::Crc32("scenesystemcomponentservice"));
        // The component declares itself incompatible with the very service it provides.
        EXPECT_EQ(incompatible, provided);
    }
} // namespace
