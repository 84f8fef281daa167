/*
 * Sends deletion and duplication requests to an EditorEntityManager and checks what becomes of the
 * prefab templates, the undo stack and the recorded trace. The fixture focuses the instance that
 * owns entity 11 before it starts the manager, and its helpers read m_a's template instead of
 * asking the manager. Two tests outside that fixture run without a prefab interface and look at
 * registration and at the assert made by Start. Messages are compared as whole strings, so
 * rewording one in the manager means changing it here too.
 */
#include "../Prefab/PrefabPublicHandlerTestWorld.h"

#include <VqToolsFramework/Application/EditorEntityManager.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <VqCore/Interface/Interface.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using VqToolsFramework::Prefab::PrefabDomValue;

    const std::string NotFound = "Entity: Entity with id '%s' is not found. This can happen when you try to duplicate the entity before it is "
                                 "created. Please ensure entities are created before trying to duplicate them.";

    // Builds the message for one id by putting its decimal digits in place of the two characters
    // "%s", so 998 gives "Entity with id '998' is not found". The pattern must keep its "%s":
    // without it find returns npos and replace throws.
    std::string NotFoundError(VQ::u64 id)
    {
        std::string text = NotFound;
        return text.replace(text.find("%s"), 2, std::to_string(id));
    }

    //! The level and its nested prefabs, focused on the house (A); the car
    //! (container 20) is nested in it and holds the wheel.
    class EditorEntityManagerTest : public VqTest::PrefabPublicHandlerTestWorld
    {
    protected:
        void SetUp() override
        {
            PrefabPublicHandlerTestWorld::SetUp();
            m_handler->GetPrefabFocusHandler().FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(11));
            m_manager.Start();
        }

        bool HouseHoldsTheCar() { return m_system.FindTemplateDom(m_a->GetTemplateId())["Instances"].HasMember("B"); }
        size_t HouseEntityCount() { return m_system.FindTemplateDom(m_a->GetTemplateId())["Entities"].MemberCount(); }

        // Belongs to the derived fixture, so it is destroyed before the prefab world it works on.
        EditorEntityManager m_manager;
    };

    //! Each deletion request in a level of its own.
    class EditorEntityManagerDeletionTest
        : public EditorEntityManagerTest
        , public ::testing::WithParamInterface<int>
    {
    };

    TEST_P(EditorEntityManagerDeletionTest, TakesTheDescendantsAlongAsOneUndoStep)
    {
        // Fatal on purpose: the next line dereferences the registered pointer, and the requests
        // must reach this manager.
        ASSERT_EQ(VQ::Interface<EditorEntityAPI>::Get(), &m_manager);
        EditorEntityAPI& api = *VQ::Interface<EditorEntityAPI>::Get();
        const VQ::EntityId car(20);
        const std::function<void()> requests[] = {
            [&] { api.DeleteSelected(); },
            [&] { api.DeleteEntityById(car); },
            [&] { api.DeleteEntities({ car }); },
            [&] { api.DeleteEntityAndAllDescendants(car); },
            [&] { api.DeleteEntitiesAndAllDescendants({ car }); },
        };
        // Set for every row because DeleteSelected takes its target from here and not from an
        // argument.
        m_host.m_selection = { car };
        ASSERT_TRUE(HouseHoldsTheCar());
        requests[GetParam()]();
        EXPECT_FALSE(HouseHoldsTheCar()) << "the car's container went with the wheel below it";
        EXPECT_FALSE(m_a->FindNestedInstance("B").has_value());
        EXPECT_EQ(m_host.m_stack.GetRootCount(), 1u);
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // The range is half open and gives 0 to 4, the indexes of the requests array. Adding a request
    // there means raising the end here; a larger end would index past the array.
    INSTANTIATE_TEST_SUITE_P(EveryRequest, EditorEntityManagerDeletionTest, ::testing::Range(0, 5));

    TEST_F(EditorEntityManagerTest, DuplicationNeedsEveryEntityAndReportsOnlyTheFirstMissingOne)
    {
        VqTest::EditorApplication(); // the duplicates are selected from the event loop
        EditorEntityAPI& api = m_manager;
        // Entity 11 exists, yet nothing is duplicated: one missing id refuses the whole list. The
        // check stops at 998, so 999 gets no error.
        api.DuplicateEntities({ VQ::EntityId(11), VQ::EntityId(998), VQ::EntityId(999) });
        EXPECT_EQ(HouseEntityCount(), 1u);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ NotFoundError(998) });
        EXPECT_EQ(m_host.m_stack.GetRootCount(), 0u);

        m_trace.Clear();
        api.DuplicateEntities({});
        EXPECT_TRUE(m_trace.Errors().empty()) << "an empty list passes the check; the prefab system refuses it";
        EXPECT_EQ(m_host.m_stack.GetRootCount(), 0u);

        // From here the count goes from 1 to 2 to 3, and each of the two duplications adds one
        // undo step.
        api.DuplicateEntityById(VQ::EntityId(11));
        EXPECT_EQ(HouseEntityCount(), 2u);
        m_host.m_selection = { VQ::EntityId(11) };
        api.DuplicateSelected();
        EXPECT_EQ(HouseEntityCount(), 3u);
        EXPECT_EQ(m_host.m_stack.GetRootCount(), 2u);
        EXPECT_TRUE(m_trace.Errors().empty());

        // This id does not fit in 32 bits; cut down to them it would be reported as 705032704.
        EXPECT_FALSE(AreEntitiesValidForDuplication({ VQ::EntityId(11), VQ::EntityId(5000000000ull) }));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ NotFoundError(5000000000ull) });
    }

    TEST(EditorEntityManagerRegistrationTest, OnlyTheRegisteredManagerWithdrawsItsRegistration)
    {
        VqTest::RecordingTrace trace; // no prefab interface here
        auto first = std::make_unique<EditorEntityManager>();
        first->Start();
        {
            // Its destructor runs while first is registered and must leave that registration
            // alone.
            EditorEntityManager neverStarted;
        }
        {
            EditorEntityManager refused;
            // The place is taken, so this start changes nothing, nor does the repeated start of
            // first.
            refused.Start();
            first->Start();
            EXPECT_EQ(VQ::Interface<EditorEntityAPI>::Get(), first.get());
        }
        EXPECT_EQ(VQ::Interface<EditorEntityAPI>::Get(), first.get());
        first.reset();
        EXPECT_EQ(VQ::Interface<EditorEntityAPI>::Get(), nullptr);
    }

    TEST(EditorEntityManagerStartTest, WithoutThePrefabInterfaceStartAssertsAndRequestsDoNothing)
    {
        VqTest::RecordingTrace trace;
        EditorEntityManager manager;
        manager.Start();
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "EditorEntityManager - Could not retrieve instance of PrefabPublicInterface" });
        EXPECT_EQ(VQ::Interface<EditorEntityAPI>::Get(), &manager);
        manager.DeleteSelected();
        manager.DeleteEntities({ VQ::EntityId(1) });
        manager.DuplicateEntities({ VQ::EntityId(1) });
        manager.DuplicateSelected();
        EXPECT_EQ(trace.Asserts().size(), 1u);
        EXPECT_TRUE(trace.Errors().empty()) << "nothing was checked for a duplication that cannot happen";
    }

    TEST_F(EditorEntityManagerTest, AnInterfaceWithdrawnSinceStartIsNotUsed)
    {
        using VqToolsFramework::Prefab::PrefabPublicInterface;
        VQ::Interface<PrefabPublicInterface>::Unregister(m_handler);
        ASSERT_EQ(VQ::Interface<PrefabPublicInterface>::Get(), nullptr);
        m_manager.DeleteEntities({ VQ::EntityId(20) });
        m_manager.DuplicateEntities({ VQ::EntityId(11) });
        const bool holdsTheCar = HouseHoldsTheCar();
        const size_t entities = HouseEntityCount();
        // Put back before the checks, so that the last deletion and the teardown find the handler
        // registered.
        VQ::Interface<PrefabPublicInterface>::Register(m_handler);
        EXPECT_TRUE(holdsTheCar);
        EXPECT_EQ(entities, 1u);
        EXPECT_EQ(m_host.m_stack.GetRootCount(), 0u);

        // Registered again, it is found again.
        m_manager.DeleteEntities({ VQ::EntityId(20) });
        EXPECT_FALSE(HouseHoldsTheCar());
    }
} // namespace
