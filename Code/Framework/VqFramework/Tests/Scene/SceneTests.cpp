/*
 * Checks a single scene as a store of subsystems keyed by type id, as a link in a chain of
 * parents, and as a source of events. Subsystems go in as pointers, which the scene does not own,
 * or as values, which it keeps itself. Lookups either stay in one scene or climb through the
 * parents. The later tests let listeners change or destroy the scene from inside an event, which
 * fixes the order in which it updates its state and signals.
 */
#include <VqFramework/Scene/Scene.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using VqFramework::Scene;

    // This type and the two after it carry no data. They differ in their type ids, which is all a
    // subsystem key needs.
    struct Physics
    {
        VQ_TYPE_INFO(Physics, "{0B6B0B52-6A0C-4E55-9E5C-6E5A1D7C2F01}");
    };
    struct Audio
    {
        VQ_TYPE_INFO(Audio, "{0B6B0B52-6A0C-4E55-9E5C-6E5A1D7C2F02}");
    };
    struct Render
    {
        VQ_TYPE_INFO(Render, "{0B6B0B52-6A0C-4E55-9E5C-6E5A1D7C2F03}");
    };
    // Has a value so that a copy stored in the scene can be told from a default one.
    struct Settings
    {
        VQ_TYPE_INFO(Settings, "{0B6B0B52-6A0C-4E55-9E5C-6E5A1D7C2F04}");
        int m_value = 0;
    };

    // Records the subsystem events of one scene from construction on. The callback captures this,
    // so the object must stay where it was built. The events are declared before the handler, so
    // they exist for as long as it can be called.
    struct SubsystemLog
    {
        explicit SubsystemLog(Scene& scene)
            : m_handler([this](Scene&, Scene::SubsystemEventType type, const VQ::Uuid& key) {
                m_events.push_back({ type, key });
            })
        {
            scene.ConnectToEvents(m_handler);
        }
        std::vector<std::pair<Scene::SubsystemEventType, VQ::Uuid>> m_events;
        Scene::SubsystemEventHandler m_handler;
    };

    TEST(Scene, ConstantsNameTheMainScenes)
    {
        EXPECT_EQ(Scene::MainSceneName, "Main");
        EXPECT_EQ(Scene::EditorMainSceneName, "Editor");
    }

    TEST(Scene, APointerIsKeyedByItsPointeeAndFoundOnlyAsThatType)
    {
        Scene scene("Main");
        Physics physics;
        ASSERT_TRUE(scene.SetSubsystem(&physics));

        EXPECT_EQ(scene.FindSubsystem<Physics*>(), &physics);
        // This overload takes a bare type id and returns the stored any, so it shows which key was
        // used and what type lies under it.
        VQStd::any* stored = scene.FindSubsystemInScene(VQ::VqTypeInfo<Physics>::Uuid());
        ASSERT_NE(stored, nullptr) << "the key is the pointee's type id, not the pointer's";
        EXPECT_EQ(VQStd::any_cast<Physics*>(*stored), &physics);
        EXPECT_EQ(scene.FindSubsystemInScene(VQ::VqTypeInfo<Physics*>::Uuid()), nullptr);
        // Same key, another stored type: the typed lookup refuses it.
        EXPECT_EQ(scene.FindSubsystem<Physics>(), nullptr);
        const Scene& readOnly = scene;
        // Goes through the const object, so the const overload of the lookup is covered too.
        EXPECT_EQ(readOnly.FindSubsystemInScene<Physics*>(), &physics);
    }

    TEST(Scene, AValueIsStoredByValue)
    {
        Scene scene("Main");
        // The argument is a temporary that is gone after this line, so the 7 read below must come
        // from the scene's own copy.
        ASSERT_TRUE(scene.SetSubsystem(Settings{ 7 }));
        Settings* stored = scene.FindSubsystemInScene<Settings>();
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->m_value, 7);
    }

    TEST(Scene, ASecondSetOfTheSameTypeKeepsTheFirstAndSignalsOnce)
    {
        Scene scene("Main");
        SubsystemLog log(scene);
        Physics first;
        Physics second;
        EXPECT_TRUE(scene.SetSubsystem(&first));
        // The key is the type and not the address, so a different Physics object still counts as a
        // duplicate.
        EXPECT_FALSE(scene.SetSubsystem(&second));
        EXPECT_EQ(scene.FindSubsystem<Physics*>(), &first);
        // The refused call sends no event, so listeners hear of a subsystem once.
        ASSERT_EQ(log.m_events.size(), 1u);
        EXPECT_EQ(log.m_events[0].first, Scene::SubsystemEventType::Added);
        EXPECT_EQ(log.m_events[0].second, VQ::VqTypeInfo<Physics>::Uuid());
    }

    TEST(Scene, UnsetOfAnotherPointerAssertsAndKeepsTheStoredOne)
    {
        VqTest::RecordingTrace trace;
        Scene scene("Main");
        SubsystemLog log(scene);
        Physics stored;
        Physics other;
        Audio audio;
        scene.SetSubsystem(&stored);

        // No entry has this key, which is an ordinary false with no assert.
        EXPECT_FALSE(scene.UnsetSubsystem(&audio)) << "an absent key";
        EXPECT_TRUE(trace.Asserts().empty());
        // Here the key matches but the stored pointer is another one. The call asserts, returns
        // false and leaves the entry in place.
        EXPECT_FALSE(scene.UnsetSubsystem(&other));
        EXPECT_TRUE(trace.Saw("Subsystem being released matched type, but wasn't pointing to the same system that was stored."));
        EXPECT_EQ(scene.FindSubsystem<Physics*>(), &stored) << "the system another one was released for lives on";
        // The single event is the Added from the setup, so neither failed call sent a Removed.
        EXPECT_EQ(log.m_events.size(), 1u) << "nothing was removed";
    }

    TEST(Scene, UnsetOfTheStoredPointerRemovesSilently)
    {
        VqTest::RecordingTrace trace;
        Scene scene("Main");
        Physics physics;
        scene.SetSubsystem(&physics);
        EXPECT_TRUE(scene.UnsetSubsystem(&physics));
        EXPECT_EQ(scene.FindSubsystem<Physics*>(), nullptr);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(Scene, RemovingTheMiddleSubsystemMovesTheLastIntoItsIndex)
    {
        Scene scene("Main");
        Physics physics;
        Audio audio;
        Render render;
        scene.SetSubsystem(&physics);
        scene.SetSubsystem(&audio);
        scene.SetSubsystem(&render);

        // Removal takes an index and the matching type id. The entries are Physics 0, Audio 1,
        // Render 2, and this leaves Physics 0, Render 1.
        scene.RemoveSubsystem(1, VQ::VqTypeInfo<Audio>::Uuid());
        EXPECT_EQ(scene.FindSubsystem<Audio*>(), nullptr);
        // The lookup goes by type, so it must still find an entry whose index has just changed.
        EXPECT_EQ(scene.FindSubsystem<Render*>(), &render);
        // The former last entry sits at the freed index: removing index 1 again takes it, and index 2 is gone.
        scene.RemoveSubsystem(2, VQ::VqTypeInfo<Physics>::Uuid());
        // Two entries are left, so index 2 was out of range and the call changed nothing, even
        // though its type id belongs to a stored subsystem.
        EXPECT_EQ(scene.FindSubsystem<Physics*>(), &physics);
        scene.RemoveSubsystem(1, VQ::VqTypeInfo<Render>::Uuid());
        EXPECT_EQ(scene.FindSubsystem<Render*>(), nullptr);
        EXPECT_EQ(scene.FindSubsystem<Physics*>(), &physics);
    }

    // A value subsystem is found by address and kept by its user: adding and removing others leaves it where it is.
    TEST(Scene, AValueSubsystemKeepsItsAddressWhileOthersComeAndGo)
    {
        Scene scene("Main");
        Physics physics;
        Audio audio;
        scene.SetSubsystem(&physics);
        scene.SetSubsystem(Settings{ 7 });
        // The pointer leads into storage held by the scene, so it would dangle if the value were
        // moved along with its entry.
        Settings* const found = scene.FindSubsystemInScene<Settings>();
        ASSERT_NE(found, nullptr);
        // A third entry may make the list grow, which must not relocate the value.
        scene.SetSubsystem(&audio);
        EXPECT_EQ(scene.FindSubsystemInScene<Settings>(), found) << "adding";
        ASSERT_TRUE(scene.UnsetSubsystem(&audio));
        // Settings is the last entry now: removing the first moves it into the freed index.
        scene.RemoveSubsystem(0, VQ::VqTypeInfo<Physics>::Uuid());
        EXPECT_EQ(scene.FindSubsystem<Physics*>(), nullptr);
        EXPECT_EQ(scene.FindSubsystemInScene<Settings>(), found) << "removing";
        ASSERT_EQ(scene.FindSubsystemInScene<Settings>(), found);
        // Reads through the pointer taken at the start, so the object behind it must still be the
        // same one with its value intact.
        EXPECT_EQ(found->m_value, 7);
    }

    TEST(Scene, AChildFindsItsAncestorsSubsystemsOnlyThroughTheNonLocalLookup)
    {
        auto grandparent = VQStd::make_shared<Scene>("Root");
        // A scene gets its parent at construction and holds it by shared pointer.
        auto parent = VQStd::make_shared<Scene>("Level", grandparent);
        Scene child("Child", parent);
        Physics rootPhysics;
        Physics parentPhysics;
        Audio audio;
        grandparent->SetSubsystem(&rootPhysics);
        grandparent->SetSubsystem(&audio);
        parent->SetSubsystem(&parentPhysics);

        // The search starts at the child and climbs. Physics is found in "Level" before "Root" is
        // reached, while Audio is missing in "Level" and comes from "Root".
        EXPECT_EQ(child.FindSubsystem<Physics*>(), &parentPhysics) << "the nearest scene wins";
        EXPECT_EQ(child.FindSubsystem<Audio*>(), &audio);
        EXPECT_EQ(child.FindSubsystemInScene<Audio*>(), nullptr);
        // No scene in the chain has this key, so the climb ends at the root, which has no parent,
        // and returns null.
        EXPECT_EQ(child.FindSubsystem<Render*>(), nullptr);
        EXPECT_EQ(child.GetParent(), parent);
        EXPECT_EQ(child.GetName(), "Child");
    }

    TEST(Scene, AParentChainThatLoopsEndsTheLookupWithAnError)
    {
        // The parent reference is writable, so a chain can be closed into a loop; a lookup of a key
        // no scene holds would then walk it for ever. Each case closes the loop at another length.
        for (int length : { 1, 2, 3 })
        {
            SCOPED_TRACE(length);
            // The body runs in a process of its own. If a lookup never ended, the alarm would kill
            // that process after five seconds and the exit check would fail, instead of the whole
            // test run hanging.
            EXPECT_EXIT(
                {
                    alarm(5);
                    VqTest::RecordingTrace trace;
                    std::vector<VQStd::shared_ptr<Scene>> chain{ VQStd::make_shared<Scene>("0") };
                    for (int i = 1; i < length; ++i)
                    {
                        // Each new scene takes the previous one as its parent. For length 3 the
                        // chain is 2 to 1 to 0, and the link from 0 back to 2 closes it. For
                        // length 1 the scene becomes its own parent.
                        chain.push_back(VQStd::make_shared<Scene>(std::to_string(i), chain.back()));
                    }
                    Physics physics;
                    chain.front()->SetSubsystem(&physics);
                    chain.front()->GetParent() = chain.back();
                    const Scene& leaf = *chain.back();
                    const bool sound = leaf.FindSubsystem<Physics*>() == &physics && leaf.FindSubsystem<Audio*>() == nullptr &&
                        trace.Errors().size() == 1;
                    for (auto& scene : chain)
                    {
                        // The loop is made of shared pointers that keep one another alive, so the
                        // links are cut before the process ends.
                        scene->GetParent().reset();
                    }
                    std::_Exit(sound ? 0 : 1);
                },
                testing::ExitedWithCode(0), "");
        }
    }

    TEST(Scene, DestructionSignalsWhileTheSubsystemsAreStillThere)
    {
        Physics physics;
        std::vector<Scene::RemovalEventType> seen;
        Physics* foundAtDestruction = nullptr;
        // The result is overwritten at each event, so after the block it holds what the last one
        // found, and that is the Destroyed event.
        Scene::RemovalEventHandler handler([&](Scene& scene, Scene::RemovalEventType type) {
            seen.push_back(type);
            foundAtDestruction = scene.FindSubsystem<Physics*>();
        });
        {
            Scene scene("Main");
            scene.ConnectToEvents(handler);
            scene.SetSubsystem(&physics);
            EXPECT_TRUE(scene.IsAlive());
            // Marking changes the state and sends its event, but leaves the subsystems in place
            // until the scene is destroyed.
            scene.MarkForDestruction();
            EXPECT_FALSE(scene.IsAlive());
        }
        EXPECT_EQ(seen, (std::vector{ Scene::RemovalEventType::MarkedForDestruction, Scene::RemovalEventType::Destroyed }));
        // The end is signalled before the subsystems are released, so a listener can still look
        // them up at that point.
        EXPECT_EQ(foundAtDestruction, &physics);
    }
} // namespace

namespace
{
    // What a listener of a subsystem's arrival or departure may do from inside the event: set or ask again,
    // take the subsystem away, stop listening, or end the scene.
    TEST(Scene, ASubsystemListenerMayActOnTheSceneFromInsideItsEvent)
    {
        // What the listener does when the event it waits for arrives.
        enum class Act
        {
            SetAnother,
            Ask,
            UnsetIt,
            Disconnect,
            DestroyScene,
        };
        // One row gives the action, the event that sets it off and the events expected in total.
        // The last field says whether the subsystem is still there after SetSubsystem returns, and
        // is not read when the scene itself is gone by then.
        struct Case
        {
            const char* name;
            Act act;
            Scene::SubsystemEventType on;
            std::vector<Scene::SubsystemEventType> heard;
            bool heldAfterSet;
        };
        using Type = Scene::SubsystemEventType;
        // In the row "taken away from its own arrival", Added makes the listener unset the
        // subsystem, which sends Removed from inside the first event. The later unset then finds
        // nothing and sends no further event, so the list stays at two.
        const Case cases[] = {
            { "a second set from its arrival is refused", Act::SetAnother, Type::Added, { Type::Added, Type::Removed }, true },
            { "a question from its arrival finds it", Act::Ask, Type::Added, { Type::Added, Type::Removed }, true },
            { "a question from its departure finds it gone", Act::Ask, Type::Removed, { Type::Added, Type::Removed }, true },
            { "taken away from its own arrival", Act::UnsetIt, Type::Added, { Type::Added, Type::Removed }, false },
            { "a listener that stops at the arrival hears no departure", Act::Disconnect, Type::Added, { Type::Added }, true },
            { "the scene ended from the arrival", Act::DestroyScene, Type::Added, { Type::Added }, false },
            { "the scene ended from the departure", Act::DestroyScene, Type::Removed, { Type::Added, Type::Removed }, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            VqTest::RecordingTrace trace;
            Physics first;
            Physics second;
            // Held by a unique pointer so that the listener can end the scene with a reset.
            auto scene = std::make_unique<Scene>("Main");
            std::vector<Type> heard;
            bool refusedSecond = false;
            // Starts at an address that neither question may return: the answers are the first
            // subsystem or null. A listener that never asked would therefore fail the check.
            Physics* found = &second;
            // Declared first and assigned afterwards, because the callback refers to the handler
            // itself in order to disconnect it.
            Scene::SubsystemEventHandler handler;
            handler = Scene::SubsystemEventHandler(
                [&](Scene& inside, Type type, const VQ::Uuid&)
                {
                    heard.push_back(type);
                    // The event is logged above before this test, so the list also contains the
                    // ones that trigger no action.
                    if (type != c.on)
                    {
                        return;
                    }
                    switch (c.act)
                    {
                    case Act::SetAnother:
                        refusedSecond = !inside.SetSubsystem(&second);
                        break;
                    case Act::Ask:
                        found = inside.FindSubsystem<Physics*>();
                        break;
                    case Act::UnsetIt:
                        EXPECT_TRUE(inside.UnsetSubsystem(&first));
                        break;
                    case Act::Disconnect:
                        handler.Disconnect();
                        break;
                    case Act::DestroyScene:
                        // After this the reference named inside is dangling, so nothing below may
                        // use it, and the scene's own code must not touch its members once the
                        // callback returns.
                        scene.reset();
                        break;
                    }
                });
            scene->ConnectToEvents(handler);
            // True means the subsystem was accepted. It holds even if the listener took it away
            // again or destroyed the scene before the call returned.
            EXPECT_TRUE(scene->SetSubsystem(&first));
            // Null when the listener ended the scene on arrival, so there is nothing left to ask
            // or unset.
            if (scene)
            {
                EXPECT_EQ(scene->FindSubsystem<Physics*>() != nullptr, c.heldAfterSet);
                // The result is ignored, since in one row the listener has already removed the
                // subsystem and this call finds nothing.
                scene->UnsetSubsystem(&first);
            }
            EXPECT_EQ(heard, c.heard);
            if (c.act == Act::SetAnother)
            {
                EXPECT_TRUE(refusedSecond) << "a second subsystem of the type replaced the first";
            }
            if (c.act == Act::Ask)
            {
                // On arrival the entry is already stored when the event is sent, and on departure
                // it is already gone, so the same question gets the pointer or null.
                EXPECT_EQ(found, c.on == Type::Added ? &first : nullptr);
            }
            if (c.act == Act::DestroyScene && c.on == Type::Removed)
            {
                EXPECT_EQ(scene, nullptr);
            }
            // The message is evaluated only when the check fails, so front() is not called on an
            // empty list.
            EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
        }
    }
} // namespace
