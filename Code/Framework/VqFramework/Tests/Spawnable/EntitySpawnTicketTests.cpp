/*
 * Tests how a spawn ticket shares, moves and releases the payload that the spawning service keeps
 * for it. The fixture's fake service numbers payloads from 1 and counts their references, so the
 * tests can read ownership from the outside through References(). Two tests do without the
 * fixture: one needs the service to be absent, the other looks only at reflection.
 */
#include <Spawnable/FakeSpawnableEntities.h>

#include <Common/RecordingTrace.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <unordered_set>

namespace EntitySpawnTicketTests
{
    using VqFramework::EntitySpawnTicket;
    using VqFramework::Spawnable;

    class EntitySpawnTicketTest : public ::testing::Test
    {
    protected:
        // Gives an asset reference with a random id and no data. Two calls with the same hint
        // still name different assets.
        VQ::Data::Asset<Spawnable> Reference(const char* hint)
        {
            return VQ::Data::Asset<Spawnable>(VQ::Data::AssetId(VQ::Uuid::CreateRandom()), VQ::VqTypeInfo<Spawnable>::Uuid(), hint);
        }

        VqTest::RecordingTrace m_trace;
        // Each test gets a new fake, so its first ticket has id 1 and its second id 2.
        VqTest::FakeSpawnableEntities m_spawner;
    };

    TEST_F(EntitySpawnTicketTest, AnEmptyTicketHasNoIdNoSpawnableAndEqualsAnotherEmptyOne)
    {
        EntitySpawnTicket empty;
        EXPECT_FALSE(empty.IsValid());
        EXPECT_EQ(empty.GetId(), 0u);
        EXPECT_EQ(empty.GetSpawnable(), nullptr);
        EXPECT_EQ(empty, EntitySpawnTicket());
        // The hash is the id plus a constant. With id 0 only the constant is left; the next test
        // expects 1 more for id 1.
        EXPECT_EQ(std::hash<EntitySpawnTicket>{}(empty), 2654435769u);
    }

    TEST_F(EntitySpawnTicketTest, CopiesShareThePayloadAndKeepItAlive)
    {
        EntitySpawnTicket ticket(Reference("crate.spawnable"));
        ASSERT_TRUE(ticket.IsValid());
        EXPECT_EQ(ticket.GetId(), 1u);
        ASSERT_NE(ticket.GetSpawnable(), nullptr);
        EXPECT_EQ(ticket.GetSpawnable()->GetHint(), "crate.spawnable");
        EXPECT_EQ(std::hash<EntitySpawnTicket>{}(ticket), 1u + 2654435769u);
        {
            EntitySpawnTicket copy(ticket);
            EXPECT_EQ(copy, ticket);
            // A copy adds a reference to payload 1 instead of creating a payload of its own.
            EXPECT_EQ(m_spawner.References(1), 2);
            EntitySpawnTicket other(Reference("lid.spawnable"));
            EXPECT_NE(other, ticket);
            // other gives up payload 2, whose count falls from 1 to 0, and joins payload 1, now
            // held by ticket, copy and other.
            other = copy;
            EXPECT_EQ(m_spawner.References(2), 0) << "assignment released the old payload";
            EXPECT_EQ(m_spawner.References(1), 3);
            // The three tickets are equal and hash alike, so the set keeps one. Its copy also
            // holds a reference until the block ends.
            std::unordered_set<EntitySpawnTicket> set{ ticket, copy, other };
            EXPECT_EQ(set.size(), 1u);
        }
        // Leaving the block destroys the set, other and copy, so the count is back to the single
        // reference of ticket.
        EXPECT_EQ(m_spawner.References(1), 1);
        EXPECT_EQ(ticket.GetSpawnable()->GetHint(), "crate.spawnable");
    }

    TEST_F(EntitySpawnTicketTest, MovesEmptyTheSourceAndSelfAssignmentChangesNothing)
    {
        EntitySpawnTicket ticket(Reference("crate.spawnable"));
        EntitySpawnTicket& alias = ticket;
        // Assigning through the reference makes source and target the same object. Releasing the
        // payload before taking it again would drop the count to 0 and delete it.
        ticket = alias;
        EXPECT_EQ(m_spawner.References(1), 1);
        // A move onto itself must not empty the ticket, although a move to another ticket does.
        ticket = std::move(alias);
        EXPECT_TRUE(ticket.IsValid());
        EXPECT_EQ(m_spawner.References(1), 1);

        EntitySpawnTicket moved(std::move(ticket));
        // Reading the source after the move is intended: a moved-from ticket is empty, and its
        // payload has passed on without a change in the count.
        EXPECT_FALSE(ticket.IsValid());
        EXPECT_EQ(moved.GetId(), 1u);
        EntitySpawnTicket target(Reference("lid.spawnable"));
        // target releases payload 2 and takes over the one reference moved held on payload 1, so
        // that count stays 1.
        target = std::move(moved);
        EXPECT_EQ(m_spawner.References(2), 0);
        EXPECT_EQ(target.GetId(), 1u);
        EXPECT_EQ(m_spawner.References(1), 1);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST(EntitySpawnTicketWithoutService, IsEmptyAndReported)
    {
        // No fake is created here, so the ticket finds no registered service, stays empty and
        // raises one assert.
        VqTest::RecordingTrace trace;
        EntitySpawnTicket ticket(VQ::Data::Asset<Spawnable>{});
        EXPECT_FALSE(ticket.IsValid());
        EXPECT_EQ(trace.Asserts(),
            (std::vector<std::string>{ "Attempting to create an entity spawn ticket while the SpawnableEntitiesInterface has no implementation." }));
    }

    TEST(EntitySpawnTicketReflection, IsHiddenInTheEditorAndGivesScriptsItsId)
    {
        VQ::SerializeContext serialize(true, true);
        EntitySpawnTicket::Reflect(&serialize);
        const VQ::Serialize::ClassData* data = serialize.FindClassData(VQ::VqTypeInfo<EntitySpawnTicket>::Uuid());
        ASSERT_NE(data, nullptr);
        // The class is known to the serialize context, yet none of its state is written as a
        // field.
        EXPECT_TRUE(data->m_elements.empty());
        EXPECT_NE(serialize.FindClassData(VQ::VqTypeInfo<VQStd::vector<EntitySpawnTicket>>::Uuid()), nullptr);
        ASSERT_NE(data->m_editData, nullptr);
        EXPECT_STREQ(data->m_editData->m_name, "EntitySpawnTicket");
        const VQ::Edit::ElementData* editor = data->m_editData->FindElementData(VQ::Crc32(0xF44F1A1Du));
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->m_attributes.size(), 1u);
        EXPECT_EQ(static_cast<VQ::u32>(editor->m_attributes[0].first), 0x518E4300u);

        VQ::BehaviorContext behavior;
        EntitySpawnTicket::Reflect(&behavior);
        const VQ::BehaviorClass* behaviorClass = behavior.FindClassByReflectedName("EntitySpawnTicket");
        ASSERT_NE(behaviorClass, nullptr);
        EXPECT_NE(behaviorClass->FindMethodByReflectedName("GetId"), nullptr);
    }
} // namespace EntitySpawnTicketTests
