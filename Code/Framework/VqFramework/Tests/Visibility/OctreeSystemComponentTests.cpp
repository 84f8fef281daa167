/*
 * Checks a visibility system that is reached by direct calls, through VQ::Interface and over its
 * request bus, and whose statistics come from a console command. The component under test lives on
 * the stack, so construction registers it and the end of its scope runs the shutdown checks.
 * Asserts and printed lines land in the fixture's trace instead of ending the test, and whole
 * lists are compared, so an unexpected extra message fails too. Scenes a test makes must be
 * destroyed before the component leaves scope, or shutdown adds an assert of its own.
 */
#include <VqFramework/Visibility/OctreeSystemComponent.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Console/ConsoleFixture.h>

#include <VqCore/Interface/Interface.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
    using VqFramework::IVisibilityScene;
    using VqFramework::IVisibilitySystem;
    using VqFramework::OctreeSystemComponent;

    struct OctreeSystem : VqTests::ConsoleFixture
    {
        //! What reached the "Console" window (the console also echoes commands on its own window).
        std::vector<std::string> ConsoleLines() const
        {
            std::vector<std::string> lines;
            for (const std::string& line : m_trace.Printfs())
            {
                // Searching backwards from position 0 can match only at the very start, so this is
                // a prefix test.
                if (line.rfind("Console: ", 0) == 0)
                {
                    lines.push_back(line);
                }
            }
            return lines;
        }

        // Lives in the fixture, so it outlasts the names and components that are locals of a test
        // body.
        VqTest::NameDictionaryScope m_names;
    };

    TEST_F(OctreeSystem, TheDefaultSceneExistsFromConstructionAndIsNotAmongTheMadeOnes)
    {
        OctreeSystemComponent system;
        EXPECT_EQ(VQ::Interface<IVisibilitySystem>::Get(), &system);
        IVisibilityScene* defaultScene = nullptr;
        VqFramework::IVisibilitySystemRequestBus::BroadcastResult(defaultScene, &IVisibilitySystem::GetDefaultVisibilityScene);
        ASSERT_NE(defaultScene, nullptr);
        EXPECT_EQ(defaultScene->GetName().GetStringView(), "DefaultVisibilityScene");
        // The default scene has a name but is kept apart from the made scenes, so a lookup by that
        // name finds nothing.
        EXPECT_EQ(system.FindVisibilityScene(VQ::Name("DefaultVisibilityScene")), nullptr);

        system.DestroyVisibilityScene(defaultScene);
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "visScene[\"DefaultVisibilityScene\"] not found in the OctreeSystemComponent" }));
        EXPECT_EQ(system.GetDefaultVisibilityScene(), defaultScene);
    }

    TEST_F(OctreeSystem, ScenesOfTheSameNameAreFoundInCreationOrder)
    {
        OctreeSystemComponent system;
        const VQ::Name name("Main");
        IVisibilityScene* first = system.CreateVisibilityScene(name);
        IVisibilityScene* second = system.CreateVisibilityScene(name);
        // A duplicate name is reported, yet the second scene is still made and returned.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Scene with same name already created!" }));
        ASSERT_NE(first, second);
        EXPECT_EQ(system.FindVisibilityScene(name), first);
        // Destruction goes by pointer, not by name, so the second "Main" survives and becomes the
        // one that is found.
        system.DestroyVisibilityScene(first);
        EXPECT_EQ(system.FindVisibilityScene(name), second);
        system.DestroyVisibilityScene(second);
        EXPECT_EQ(system.FindVisibilityScene(name), nullptr);
        EXPECT_EQ(m_trace.Asserts().size(), 1u);

        // A scene destroyed already is reported by its address: its name is gone with it.
        system.DestroyVisibilityScene(second);
        char address[32];
        // The text of %p differs between platforms, so the expected message is built at run time.
        std::snprintf(address, sizeof(address), "%p", static_cast<void*>(second));
        ASSERT_EQ(m_trace.Asserts().size(), 2u);
        EXPECT_EQ(m_trace.Asserts().back(), std::string("visScene[\"") + address + "\"] not found in the OctreeSystemComponent");
    }

    TEST_F(OctreeSystem, TheCommandDumpsEveryMadeSceneBetweenSeparators)
    {
        OctreeSystemComponent system;
        m_console->PerformCommand("OctreeSystemComponent.DumpStats");
        const std::string separator = "Console: ============================================\n";
        // With no made scenes one separator is printed, which also shows that the default scene is
        // left out.
        EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{ separator }));

        m_trace.Clear();
        IVisibilityScene* scene = system.CreateVisibilityScene(VQ::Name("Made"));
        m_console->PerformCommand("OctreeSystemComponent.DumpStats");
        const std::vector<std::string> printed = ConsoleLines();
        // Two separators enclose five lines for the one scene, the entry count first.
        ASSERT_EQ(printed.size(), 7u);
        EXPECT_EQ(printed.front(), separator);
        EXPECT_EQ(printed[1], "Console: OctreeScene[\"Made\"]::EntryCount = 0\n");
        EXPECT_EQ(printed.back(), separator);
        system.DestroyVisibilityScene(scene);
    }

    TEST_F(OctreeSystem, ASecondSystemLeavesTheRegisteredOneAnsweringTheBus)
    {
        OctreeSystemComponent first;
        const auto answering = []
        {
            // Starts at null on each call, so a bus without a handler gives null and not an
            // earlier answer.
            IVisibilityScene* scene = nullptr;
            VqFramework::IVisibilitySystemRequestBus::BroadcastResult(scene, &IVisibilitySystem::GetDefaultVisibilityScene);
            return scene;
        };
        {
            // The inner scope destroys the second system while the first still lives; that must
            // not unregister the first.
            OctreeSystemComponent second;
            EXPECT_EQ(VQ::Interface<IVisibilitySystem>::Get(), &first);
            EXPECT_EQ(answering(), first.GetDefaultVisibilityScene());
        }
        EXPECT_EQ(VQ::Interface<IVisibilitySystem>::Get(), &first);
        EXPECT_EQ(answering(), first.GetDefaultVisibilityScene()) << "the bus is not left without a handler";
    }

    TEST_F(OctreeSystem, ScenesLeftAtShutdownAreReported)
    {
        {
            OctreeSystemComponent system;
            system.CreateVisibilityScene(VQ::Name("Forgotten"));
        }
        // Read after the inner scope, because the report comes from destruction. The system still
        // unregisters despite the leftover scene.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "All IVisibilityScenes must be destroyed before shutdown" }));
        EXPECT_EQ(VQ::Interface<IVisibilitySystem>::Get(), nullptr);
        EXPECT_FALSE(VqFramework::IVisibilitySystemRequestBus::HasHandlers());
    }
} // namespace
