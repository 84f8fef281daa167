// The level's components through the level component API: forwarded to the
// editor component API with the level entity the host names at each call,
// and the answers without a level or without a component API.

#include "../Entity/EntityActionFixture.h"

#include <VqToolsFramework/Component/EditorComponentAPIComponent.h>
#include <VqToolsFramework/Component/EditorLevelComponentAPIComponent.h>

namespace VqTest::EntityActions
{
    // m_level holds no components itself and passes requests on to m_api, so m_api is activated
    // first and deactivated last. A test that wants a level sets the host's level entity id
    // itself.
    class EditorLevelComponentAPITest : public EntityActionTest
    {
    protected:
        EditorLevelComponentAPITest()
        {
            m_api.Activate();
            m_level.Activate();
        }
        ~EditorLevelComponentAPITest() override
        {
            m_level.Deactivate();
            m_api.Deactivate();
        }

        VqToolsFramework::Components::EditorComponentAPIComponent m_api;
        VqToolsFramework::Components::EditorLevelComponentAPIComponent m_level;
    };

    // No test code sets m_levelEntityId here, so each request meets an invalid level entity.
    TEST_F(EditorLevelComponentAPITest, WithoutALevelEveryRequestFailsWithTheLevelTexts)
    {
        const auto added = m_level.AddComponentsOfType({ ProvidesA::RTTI_Type() });
        ASSERT_FALSE(added.IsSuccess());
        EXPECT_EQ(added.GetError(), "Invalid Level EntityId. Most likely there's no level loaded in the Editor.");
        EXPECT_EQ(m_level.GetComponentOfType(ProvidesA::RTTI_Type()).GetError(),
            "GetComponentOfType - Component type of id {7A000000-0000-4000-8000-00000000000A} not found on Level Entity");
        EXPECT_EQ(m_level.GetComponentsOfType(ProvidesA::RTTI_Type()).GetError(),
            "GetComponentsOfType - Component type of id {7A000000-0000-4000-8000-00000000000A} not found on Level Entity");
        EXPECT_FALSE(m_level.HasComponentOfType(ProvidesA::RTTI_Type()));
        EXPECT_EQ(m_level.CountComponentsOfType(ProvidesA::RTTI_Type()), 0u);
        // The component API warns when it is given an invalid entity, so an empty report list
        // shows that the requests stopped in the level component and were not forwarded.
        EXPECT_TRUE(m_trace.Reports().empty()) << "nothing is reported";
    }

    TEST_F(EditorLevelComponentAPITest, RequestsActOnTheLevelEntityOfTheMomentThroughTheComponentAPI)
    {
        VQ::Entity& first = MakeEntity(9, true, "Level");
        VQ::Entity& second = MakeEntity(10, true, "Other level");
        // Setting the host's field is all it takes; no notification is sent, because the id is
        // asked for with each request.
        m_host.m_levelEntityId = first.GetId();
        const auto added = m_level.AddComponentsOfType({ ProvidesA::RTTI_Type() });
        ASSERT_TRUE(added.IsSuccess());
        ASSERT_EQ(added.GetValue().size(), 1u);
        EXPECT_EQ(added.GetValue()[0].GetEntityId(), first.GetId());
        EXPECT_TRUE(m_level.HasComponentOfType(ProvidesA::RTTI_Type()));
        EXPECT_EQ(m_level.CountComponentsOfType(ProvidesA::RTTI_Type()), 1u);
        EXPECT_TRUE(m_level.GetComponentsOfType(ProvidesA::RTTI_Type()).IsSuccess());
        // The text ends in "on Entity", not "on Level Entity": with a valid level the refusal
        // comes from the component API and is passed on unchanged.
        EXPECT_EQ(m_level.GetComponentOfType(ProvidesB::RTTI_Type()).GetError(),
            "GetComponentOfType - Component type of id {7A000000-0000-4000-8000-00000000000B} not found on Entity");

        m_host.m_levelEntityId = second.GetId();
        // The component still sits on the first entity. The count falls from 1 to 0 only because
        // the request now goes to the second.
        EXPECT_EQ(m_level.CountComponentsOfType(ProvidesA::RTTI_Type()), 0u) << "the next call follows the new level";
        EXPECT_FALSE(m_level.HasComponentOfType(ProvidesA::RTTI_Type()));
    }

    TEST_F(EditorLevelComponentAPITest, WithoutAComponentAPIRequestsFailWithAnEmptyText)
    {
        VQ::Entity& levelEntity = MakeEntity(11, true);
        m_host.m_levelEntityId = levelEntity.GetId();
        // The level is valid, so the requests get past that check and then find no handler. The
        // outcomes keep their initial failed state, whose text is empty.
        m_api.Deactivate();
        const auto added = m_level.AddComponentsOfType({ ProvidesA::RTTI_Type() });
        ASSERT_FALSE(added.IsSuccess());
        EXPECT_EQ(added.GetError(), "");
        EXPECT_EQ(m_level.GetComponentOfType(ProvidesA::RTTI_Type()).GetError(), "");
        EXPECT_EQ(m_level.GetComponentsOfType(ProvidesA::RTTI_Type()).GetError(), "");
        EXPECT_EQ(m_level.CountComponentsOfType(ProvidesA::RTTI_Type()), 0u);
        EXPECT_FALSE(m_level.HasComponentOfType(ProvidesA::RTTI_Type()));
        // Balances the Deactivate above, since the fixture's destructor deactivates m_api again.
        m_api.Activate();
    }
} // namespace VqTest::EntityActions
