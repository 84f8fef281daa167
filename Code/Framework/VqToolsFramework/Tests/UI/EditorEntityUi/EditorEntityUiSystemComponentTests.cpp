/*
 * Tests the registry that maps entities to UI handlers, and the handler base class that enrols
 * itself there. A handler registers in its constructor through the process-wide interface,
 * receives a numeric id, and leaves again in its destructor. Entities are then attached by that
 * id, and 0 means no handler. Because of this, construction order matters: a registry must exist
 * before the handlers that are to join it, although it may be destroyed before them. Refused calls
 * return false or 0, and most tests compare the recorded warnings as well.
 */
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiHandlerBase.h>
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiSystemComponent.h>

#include <Common/RecordingTrace.h>

#include <VqCore/Interface/Interface.h>

#include <QModelIndex>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::EditorEntityUiHandlerBase;
    using VqToolsFramework::EditorEntityUiInterface;
    using VqToolsFramework::Components::EditorEntityUiSystemComponent;

    // Prefix found on the recorded warnings of the registry; the expected messages are built from
    // it.
    const std::string Window = "EditorEntityUiSystemComponent: ";

    // The trace is declared before the registry, so it is already recording when the registry is
    // built and outlives it. Handlers local to a test body are destroyed before both.
    class EditorEntityUiRegistryTest : public ::testing::Test
    {
    protected:
        VqTest::RecordingTrace m_trace;
        EditorEntityUiSystemComponent m_registry;
    };

    // Ids only count upwards. The handlers get 1 and 2, and after the first is destroyed the next
    // one gets 3, so an id kept from a dead handler cannot reach a newer one.
    TEST_F(EditorEntityUiRegistryTest, PublishesItselfWithoutActivationAndHandsOutIdsThatAreNeverReused)
    {
        EXPECT_EQ(VQ::Interface<EditorEntityUiInterface>::Get(), &m_registry);

        auto first = std::make_unique<EditorEntityUiHandlerBase>();
        EditorEntityUiHandlerBase second;
        EXPECT_EQ(first->GetHandlerId(), 1u);
        EXPECT_EQ(second.GetHandlerId(), 2u);

        first.reset();
        EditorEntityUiHandlerBase third;
        EXPECT_EQ(third.GetHandlerId(), 3u);
        EXPECT_FALSE(m_registry.RegisterEntity(VQ::EntityId(10), 1)) << "the id of a gone handler stays unused";
        EXPECT_TRUE(m_trace.Warnings().size() == 1);
    }

    // The constructor has already registered the handler, so the explicit call is the second
    // attempt. It returns 0 as a failure value and leaves the existing id usable, which the entity
    // registration at the end confirms.
    TEST_F(EditorEntityUiRegistryTest, RegisteringAHandlerTwiceFailsAndKeepsItsFirstId)
    {
        EditorEntityUiHandlerBase handler;
        EXPECT_EQ(m_registry.RegisterHandler(&handler), 0u);
        EXPECT_EQ(m_registry.RegisterHandler(nullptr), 0u);
        m_registry.UnregisterHandler(nullptr);
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ Window + "Trying to register a handler more than once.",
                                          Window + "Trying to register a null handler.", Window + "Trying to unregister a null handler." }));

        EXPECT_TRUE(m_registry.RegisterEntity(VQ::EntityId(7), handler.GetHandlerId()));
        EXPECT_EQ(m_registry.GetHandler(VQ::EntityId(7)), &handler);
    }

    // The third call has two things wrong, a taken entity and handler id 0. Its warning names the
    // entity, which shows that check comes first; the first call, with a free entity, gets the
    // handler warning instead.
    TEST_F(EditorEntityUiRegistryTest, EntityRegistrationChecksTheEntityBeforeTheHandlerId)
    {
        EditorEntityUiHandlerBase handler;
        EXPECT_FALSE(m_registry.RegisterEntity(VQ::EntityId(5), 0));
        EXPECT_TRUE(m_registry.RegisterEntity(VQ::EntityId(5), handler.GetHandlerId()));
        EXPECT_FALSE(m_registry.RegisterEntity(VQ::EntityId(5), 0));
        EXPECT_FALSE(m_registry.RegisterEntity(VQ::EntityId(5), handler.GetHandlerId()));
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ Window + "Trying to register an entity to an invalid handlerId",
                                          Window + "Trying to register an entity that is already registered",
                                          Window + "Trying to register an entity that is already registered" }));
        // The refused attempts must not disturb the mapping made by the one that succeeded.
        EXPECT_EQ(m_registry.GetHandler(VQ::EntityId(5)), &handler);
        EXPECT_EQ(m_registry.GetHandler(VQ::EntityId(6)), nullptr);
    }

    // Handler a owns entities 1 and 2, and b owns 3. Removing an entity works once and then warns;
    // removing a handler releases its entities along with it.
    TEST_F(EditorEntityUiRegistryTest, UnregisteringEntitiesAndHandlers)
    {
        EditorEntityUiHandlerBase a;
        EditorEntityUiHandlerBase b;
        ASSERT_TRUE(m_registry.RegisterEntity(VQ::EntityId(1), a.GetHandlerId()));
        ASSERT_TRUE(m_registry.RegisterEntity(VQ::EntityId(2), a.GetHandlerId()));
        ASSERT_TRUE(m_registry.RegisterEntity(VQ::EntityId(3), b.GetHandlerId()));

        EXPECT_FALSE(m_registry.UnregisterEntity(VQ::EntityId(9)));
        EXPECT_TRUE(m_registry.UnregisterEntity(VQ::EntityId(3)));
        EXPECT_FALSE(m_registry.UnregisterEntity(VQ::EntityId(3)));

        // Both entities of a are dropped without a warning of their own, which frees entity 1 to
        // be attached to b straight afterwards.
        m_registry.UnregisterHandler(&a);
        EXPECT_EQ(m_registry.GetHandler(VQ::EntityId(1)), nullptr);
        EXPECT_EQ(m_registry.GetHandler(VQ::EntityId(2)), nullptr);
        EXPECT_TRUE(m_registry.RegisterEntity(VQ::EntityId(1), b.GetHandlerId()));
        EXPECT_EQ(m_registry.GetHandler(VQ::EntityId(1)), &b);

        // a's destructor finds it unregistered already.
        m_registry.UnregisterHandler(&a);
        // Three refusals were made in this order: entity 9 was never known, entity 3 was removed
        // twice, and handler a was removed twice.
        EXPECT_EQ(m_trace.Warnings(),
            (std::vector<std::string>{ Window + "Trying to unregister an entity that wasn't previously registered",
                Window + "Trying to unregister an entity that wasn't previously registered",
                Window + "Trying to unregister a handler that was not registered." }));
        // Ids 1 and 2 went to a and b, so the counter gives 3 even though 1 is no longer in use.
        EXPECT_EQ(m_registry.RegisterHandler(&a), 3u) << "a handler dropped by the registry may join again under a new id";
    }

    // A handler that overrides nothing must not change the outliner: texts and icon are empty,
    // renaming and the lock and visibility toggles stay allowed, and the click hooks return false.
    TEST_F(EditorEntityUiRegistryTest, DefaultHooksBehaveAsIfThereWereNoHandler)
    {
        EditorEntityUiHandlerBase handler;
        const VQ::EntityId entity(4);
        EXPECT_TRUE(handler.GenerateItemInfoString(entity).isEmpty());
        EXPECT_TRUE(handler.GenerateItemTooltip(entity).isEmpty());
        EXPECT_TRUE(handler.GenerateItemIcon(entity).isNull());
        EXPECT_TRUE(handler.CanRename(entity));
        EXPECT_TRUE(handler.CanToggleLockVisibility(entity));
        EXPECT_FALSE(handler.OnOutlinerItemClick(QPoint(1, 1), QStyleOptionViewItem(), QModelIndex()));
        EXPECT_FALSE(handler.OnOutlinerItemDoubleClick(QModelIndex()));
    }

    // The first handler outlives its registry and a second registry is then created. Both handlers
    // would have the number 1 if the first one went on reporting its old id.
    TEST(EditorEntityUiHandler, AnIdFromARegistryThatIsGoneNamesNoHandlerOfTheNextOne)
    {
        // A new registry counts from 1 again: a handler that kept the id the old one gave it would, registering its
        // entities, hand them to whichever new handler got the same number.
        VqTest::RecordingTrace trace;
        auto registry = std::make_unique<EditorEntityUiSystemComponent>();
        EditorEntityUiHandlerBase earlier;
        ASSERT_EQ(earlier.GetHandlerId(), 1u);
        registry.reset();
        // With 0 reported, the registration below is refused as an invalid handler id instead of
        // attaching entity 8 to the later handler.
        EXPECT_EQ(earlier.GetHandlerId(), 0u) << "its registry is gone";

        // Must precede the handler below, which registers with whichever registry is published
        // when it is constructed.
        EditorEntityUiSystemComponent next;
        EditorEntityUiHandlerBase later;
        ASSERT_EQ(later.GetHandlerId(), 1u);
        EXPECT_FALSE(next.RegisterEntity(VQ::EntityId(8), earlier.GetHandlerId()));
        EXPECT_EQ(next.GetHandler(VQ::EntityId(8)), nullptr);
    }

    // Covers both ends of a handler's life without a registry. The first handler is built and
    // destroyed while none exists; the second joins one that is destroyed before it.
    TEST(EditorEntityUiHandler, WithoutARegistryAHandlerAssertsAndStaysUnregistered)
    {
        VqTest::RecordingTrace trace;
        {
            EditorEntityUiHandlerBase orphan;
            EXPECT_EQ(orphan.GetHandlerId(), 0u);
        }
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Editor Entity Ui Handlers require EditorEntityUiInterface on construction." });

        auto registry = std::make_unique<EditorEntityUiSystemComponent>();
        auto handler = std::make_unique<EditorEntityUiHandlerBase>();
        registry.reset();
        EXPECT_EQ(VQ::Interface<EditorEntityUiInterface>::Get(), nullptr);
        handler.reset(); // tolerates the registry going first
        // Checked after both handlers are gone, so it covers their destructors: neither may
        // complain about a registry that is not there.
        EXPECT_TRUE(trace.Warnings().empty());
    }

    // The id is stored under one item role in column 0, and any index of the row must lead to it.
    // Other columns hold different numbers under the same role, so reading the cell that was
    // passed in would give a wrong but plausible id.
    TEST(EditorEntityUiHandler, EntityIdOfARowComesFromItsNameColumn)
    {
        QStandardItemModel model(2, 3);
        // The value needs more than 32 bits, so a narrowing conversion on the way would change it
        // and fail the comparison.
        model.setData(model.index(0, 0), QVariant::fromValue<qulonglong>(0x1234567890ull), Qt::UserRole + 2);
        model.setData(model.index(0, 2), QVariant::fromValue<qulonglong>(99), Qt::UserRole + 2);
        model.setData(model.index(1, 0), QString("not a number"), Qt::UserRole + 2);
        model.setData(model.index(1, 1), QString("77"), Qt::UserRole + 2);

        struct Case
        {
            QModelIndex m_index;
            VQ::u64 m_expected;
        };
        // Index (0, 2) yields the id from column 0 and not its own 99. Index (1, 1) yields 0,
        // because column 0 holds text that is no number and the 77 beside it is not used as a
        // substitute. An invalid index also gives 0.
        const Case cases[] = {
            { model.index(0, 0), 0x1234567890ull },
            { model.index(0, 2), 0x1234567890ull },
            { model.index(1, 1), 0 },
            { QModelIndex(), 0 },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(VQ::u64(EditorEntityUiHandlerBase::GetEntityIdFromIndex(c.m_index)), c.m_expected)
                << c.m_index.row() << "," << c.m_index.column();
        }
        // Replaces the unreadable text in column 0, so the same row now yields 42 when asked
        // through column 2.
        model.setData(model.index(1, 0), QString("42"), Qt::UserRole + 2);
        EXPECT_EQ(VQ::u64(EditorEntityUiHandlerBase::GetEntityIdFromIndex(model.index(1, 2))), 42u) << "convertible text converts";
    }
} // namespace
