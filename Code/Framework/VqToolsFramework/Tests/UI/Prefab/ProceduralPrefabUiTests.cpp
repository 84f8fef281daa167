#include "PrefabUiStandIns.h"

#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityBus.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntitySystemComponent.h>
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiSystemComponent.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>
#include <VqToolsFramework/UI/Prefab/Procedural/ProceduralPrefabReadOnlyHandler.h>
#include <VqToolsFramework/UI/Prefab/Procedural/ProceduralPrefabUiHandler.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include <memory>

namespace
{
    using VqToolsFramework::Prefab::ProceduralPrefabReadOnlyHandler;

    class ProceduralPrefabUiTest : public VqTest::EditorTest
    {
    protected:
        // The handler answers by changing readOnly in place. The initial value plays the part of
        // an answer already given by another decider, and it comes back unchanged if nobody alters
        // it.
        bool AskReadOnly(VQ::u64 entity, bool initial = false)
        {
            bool readOnly = initial;
            VqToolsFramework::ReadOnlyEntityQueryRequestBus::Event(
                VQ::Uuid(), &VqToolsFramework::ReadOnlyEntityQueryRequests::IsReadOnly, VQ::EntityId(entity), readOnly);
            return readOnly;
        }

        // Declared first, so it is built before the other members and outlives them.
        VqTest::RecordingTrace m_trace;
        VqToolsFramework::Components::EditorEntityUiSystemComponent m_registry;
        VqPrefabUiTest::ProceduralAwarePrefabs m_prefabs;
        VqPrefabUiTest::ContainerStandIn m_containers;
        VqPrefabUiTest::FocusPublicStandIn m_focus;
        VqPrefabUiTest::OverrideStandIn m_overrides;
        VqPrefabUiTest::ReadOnlyQueryStandIn m_readOnlyQuery;
    };

    TEST_F(ProceduralPrefabUiTest, ProceduralContainersArePurpleAndOfferInspection)
    {
        VqToolsFramework::ProceduralPrefabUiHandler handler;
        QStandardItemModel model(1, 5);
        // The id is stored on column 0 only, while the painting below is asked for column 1. The
        // handler therefore has to reach the id from another column of the same row.
        model.setData(model.index(0, 0), QVariant::fromValue<qulonglong>(7), VqToolsFramework::EntityOutlinerListModel::EntityIdRole);
        const auto colourAt = [&](bool enabled)
        {
            QImage image(60, 40, QImage::Format_ARGB32);
            // A new QImage has undefined contents, so it is cleared first. If the handler painted
            // nothing, the sample would be transparent and match none of the expected colours.
            image.fill(Qt::transparent);
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.rect = QRect(10, 10, 40, 20);
            option.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
            handler.PaintItemBackground(&painter, option, model.index(0, 1));
            // The item covers x 10 to 49 and y 10 to 29, so (30, 20) lies in its middle, away from
            // borders and corners.
            return image.pixelColor(30, 20);
        };
        EXPECT_EQ(colourAt(true), QColor("#361561"));
        EXPECT_EQ(colourAt(false), QColor("#4B3455"));
        m_focus.m_focused = { 7 };
        // Focus outweighs the disabled state: the same disabled item that gave #4B3455 now gets
        // the colour of an enabled one.
        EXPECT_EQ(colourAt(false), QColor("#361561"));

        // Entity 7 is still focused here. With no path set the tooltip is empty altogether,
        // without even the double click hint.
        EXPECT_EQ(handler.GenerateItemTooltip(VQ::EntityId(7)), "");
        m_prefabs.m_path = VQ::IO::Path("/project/Gen/Rocks.procprefab");
        EXPECT_EQ(handler.GenerateItemTooltip(VQ::EntityId(7)), "Double click to inspect.\n/project/Gen/Rocks.procprefab");
        // Clearing the focus makes the icon below that of an unfocused container.
        m_focus.m_focused.clear();
        EXPECT_EQ(handler.GenerateItemIcon(VQ::EntityId(7)).pixmap(16, 16).toImage().pixelColor(8, 8), QColor("#4A90E2"))
            << "the edit icon whether focused or not";
    }

    TEST_F(ProceduralPrefabUiTest, EntitiesOfAFocusedProceduralPrefabAreReadOnly)
    {
        ProceduralPrefabReadOnlyHandler handler;
        EXPECT_EQ(m_readOnlyQuery.m_refreshes, 1) << "a new rule is applied to the known entities at once";
        // Filled after the handler was built, so the expected answers show that it asks the
        // services at each query and keeps no copy from construction.
        m_prefabs.m_procedural = { 1, 2 };
        m_focus.m_focused = { 1, 3 };
        struct Case
        {
            // The entity asked about, the value the query starts with and the value it should end
            // with.
            VQ::u64 m_entity;
            bool m_initial;
            bool m_expected;
        };
        // Entity 1 is in both sets and turns read-only, while 2 and 3 are each in one set and do
        // not. The last case starts from true for entity 3: the handler may raise the answer to
        // true but must not lower it to false.
        const Case cases[] = {
            { 1, false, true }, // procedural and focused
            { 2, false, false }, // procedural, not focused
            { 3, false, false }, // authored prefab, focused
            { 3, true, true }, // another decider's answer is kept
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(AskReadOnly(c.m_entity, c.m_initial), c.m_expected) << c.m_entity;
        }

        // A changed edit scope can change which entities are read-only, so the handler must ask
        // for another full refresh, taking the count from 1 to 2.
        VqToolsFramework::Prefab::PrefabFocusNotificationBus::Event(
            VQ::Uuid(), &VqToolsFramework::Prefab::PrefabFocusNotifications::OnPrefabEditScopeChanged);
        EXPECT_EQ(m_readOnlyQuery.m_refreshes, 2);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // The prefab services may be replaced while the handler lives (their system components deactivated and
    // activated again): the read-only answer comes from the ones published now, not the freed ones.
    TEST_F(ProceduralPrefabUiTest, AReadOnlyHandlerBuiltBeforeItsServicesWereReplacedAsksTheCurrentOnes)
    {
        m_prefabs.Withdraw();
        m_focus.Withdraw();
        std::unique_ptr<ProceduralPrefabReadOnlyHandler> handler;
        {
            // Both temporaries are destroyed at the closing brace and withdraw themselves, while
            // the handler, declared outside the block, lives on. A pointer kept from its
            // construction would now dangle.
            auto prefabs = std::make_unique<VqPrefabUiTest::ProceduralAwarePrefabs>();
            auto focus = std::make_unique<VqPrefabUiTest::FocusPublicStandIn>();
            handler = std::make_unique<ProceduralPrefabReadOnlyHandler>();
        }
        // This has to follow the block, once the temporaries have given up their places.
        m_prefabs.Publish();
        m_focus.Publish();
        m_prefabs.m_procedural = { 1 };
        m_focus.m_focused = { 1 };
        EXPECT_TRUE(AskReadOnly(1));
        EXPECT_FALSE(AskReadOnly(2));
    }

    //! With the editor's own read-only registry, which remembers every answer until it is asked to refresh.
    class ProceduralPrefabReadOnlyRuleTest : public VqTest::EditorTest
    {
    protected:
        ProceduralPrefabReadOnlyRuleTest() { m_registry.Activate(); }
        ~ProceduralPrefabReadOnlyRuleTest() override { m_registry.Deactivate(); }
        bool IsReadOnly(VQ::u64 entity)
        {
            // Goes through the registry and its remembered answers, unlike AskReadOnly, which
            // queries the deciders directly. The interface pointer is not checked, so the registry
            // must be active.
            return VQ::Interface<VqToolsFramework::ReadOnlyEntityPublicInterface>::Get()->IsReadOnly(VQ::EntityId(entity));
        }

        VqTest::RecordingTrace m_trace;
        VqPrefabUiTest::ProceduralAwarePrefabs m_prefabs;
        VqPrefabUiTest::FocusPublicStandIn m_focus;
        VqToolsFramework::ReadOnlyEntitySystemComponent m_registry;
    };

    TEST_F(ProceduralPrefabReadOnlyRuleTest, TheEntitiesTheHandlerMadeReadOnlyAreFreedWhenItGoes)
    {
        // Set before the handler exists, so that the first query already finds entity 1 procedural
        // and focused.
        m_prefabs.m_procedural = { 1 };
        m_focus.m_focused = { 1 };
        auto handler = std::make_unique<ProceduralPrefabReadOnlyHandler>();
        EXPECT_TRUE(IsReadOnly(1));
        // The query above left a remembered true in the registry. Unless the departing handler
        // causes a refresh, that stale answer would come back below.
        handler.reset();
        EXPECT_FALSE(IsReadOnly(1)) << "no rule makes the entity read-only any more";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST(ProceduralPrefabReadOnlyHandlerConstruction, MissingServicesAreAssertedAndNothingIsReadOnly)
    {
        // Must exist before the handler, because the asserts are raised while the handler is being
        // constructed.
        VqTest::RecordingTrace trace;
        ProceduralPrefabReadOnlyHandler handler;
        // Both messages are expected, in this order, so construction has to carry on after the
        // first missing service.
        EXPECT_EQ(trace.Asserts(),
            (std::vector<std::string>{ "ProceduralPrefabReadOnlyHandler requires a PrefabPublicInterface instance on Initialize.",
                                       "ProceduralPrefabReadOnlyHandler requires a PrefabFocusPublicInterface instance on Initialize." }));
        // The handler is still alive for this query and must cope with having no services to ask,
        // leaving the answer at false.
        bool readOnly = false;
        VqToolsFramework::ReadOnlyEntityQueryRequestBus::Event(
            VQ::Uuid(), &VqToolsFramework::ReadOnlyEntityQueryRequests::IsReadOnly, VQ::EntityId(1), readOnly);
        EXPECT_FALSE(readOnly);
    }
} // namespace
