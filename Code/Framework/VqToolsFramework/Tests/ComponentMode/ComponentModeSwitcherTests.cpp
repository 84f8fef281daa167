#include "ViewportUiRecorder.h"

#include <VqToolsFramework/ComponentMode/ComponentModeSwitcher.h>
#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTracker.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>

#include <Common/ReflectionApplicationStub.h>
#include <ToolsComponents/RecordingToolsApplication.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ComponentModeSwitcherTests
{
    using namespace VqToolsFramework;
    using namespace VqToolsFramework::ComponentModeFramework;

    const VQ::Uuid ContextId = VQ::Uuid::CreateString("{0C0C0C0C-0000-4000-8000-0000000000EC}");

    // Box and Tube do nothing when activated. They exist to be two component types with different
    // type ids, which is what the switcher groups its buttons by.
    class Box : public VQ::Component
    {
    public:
        VQ_RTTI(Box, "{B0B00000-0000-4000-8000-0000000000B0}", VQ::Component)
        void Activate() override {}
        void Deactivate() override {}
    };
    class Tube : public VQ::Component
    {
    public:
        VQ_RTTI(Tube, "{70BE0000-0000-4000-8000-000000000070}", VQ::Component)
        void Activate() override {}
        void Deactivate() override {}
    };

    //! Listens as a selected entity's delegate does.
    class DelegateAt : public ComponentModeDelegateRequestBus::Handler
    {
    public:
        // Connects at the address of one entity and component pair, so three components need three
        // of these objects.
        explicit DelegateAt(const VQ::EntityComponentIdPair& pair) { BusConnect(pair); }
        ~DelegateAt() override { BusDisconnect(); }
        bool DetectEnterComponentModeInteraction(const ViewportInteraction::MouseInteractionEvent&) override { return false; }
        bool DetectLeaveComponentModeInteraction(const ViewportInteraction::MouseInteractionEvent&) override { return false; }
        void AddComponentModeOfType(VQ::Uuid) override {}
    };

    // Plays the editor for the switcher: it answers the queries from its fields and logs each mode
    // request as a short string. A logged request does not change m_inComponentMode, so a test
    // that wants the state to follow a button press has to set the flag itself.
    class Editor
        : public EditorEntityContextRequestBus::Handler
        , public ComponentModeSystemRequestBus::Handler
    {
    public:
        Editor()
        {
            // Both bases bring their own BusConnect, so the call has to name the base; a bare
            // BusConnect would be ambiguous. The destructor does the same for BusDisconnect.
            EditorEntityContextRequestBus::Handler::BusConnect();
            ComponentModeSystemRequestBus::Handler::BusConnect();
        }
        ~Editor() override
        {
            EditorEntityContextRequestBus::Handler::BusDisconnect();
            ComponentModeSystemRequestBus::Handler::BusDisconnect();
        }
        VqFramework::EntityContextId GetEditorEntityContextId() override { return ContextId; }
        bool InComponentMode() override { return m_inComponentMode; }
        void EndComponentMode() override { m_log.push_back("end"); }
        void AddSelectedComponentModesOfType(const VQ::Uuid& type) override { m_log.push_back("enter " + Name(type)); }
        void ChangeComponentMode(const VQ::Uuid& type) override { m_log.push_back("change " + Name(type)); }
        // The type is ignored: the answer is true just for the one pair a test stored in m_added.
        bool AddedToComponentMode(const VQ::EntityComponentIdPair& pair, const VQ::Uuid&) override { return pair == m_added; }
        // Anything that is not a Box reads as "tube", so a third component type would need its own
        // case here.
        static std::string Name(const VQ::Uuid& type) { return type == Box::RTTI_Type() ? "box" : "tube"; }

        // Set by the tests to choose which path a button press, tick or delegate notification
        // takes in the switcher.
        bool m_inComponentMode = false;
        VQ::EntityComponentIdPair m_added;
        std::vector<std::string> m_log;
    };

    class ComponentModeSwitcherTest : public ::testing::Test
    {
    protected:
        // Runs after the member initializers, so the switcher already exists here and has added
        // its Transform button. The edit context must be created before GetEditContext is used
        // below. The names given to it, such as "Box Shape", are the ones the expected button and
        // tooltip strings contain.
        ComponentModeSwitcherTest()
        {
            m_app.Serialize().CreateEditContext();
            m_app.Serialize().Class<Box, VQ::Component>();
            m_app.Serialize().Class<Tube, VQ::Component>();
            m_app.Serialize().GetEditContext()->Class<Box>("Box Shape", "");
            m_app.Serialize().GetEditContext()->Class<Tube>("Tube Shape", "");
            // Entity lookups go to m_entities, which keeps ownership; the caller gets a raw
            // pointer, or null for an id that AddEntity has not stored.
            m_app.m_findEntity = [this](const VQ::EntityId& id) -> VQ::Entity*
            {
                const auto found = m_entities.find(id);
                return found != m_entities.end() ? found->second.get() : nullptr;
            };
        }

        //! Components get ids entity * 10 + 1, + 2, ...; each has a listening delegate.
        VQ::EntityId AddEntity(VQ::u64 id, std::initializer_list<char> types)
        {
            auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), "entity");
            VQ::ComponentId componentId = id * 10;
            for (char type : types)
            {
                // The cast gives both branches of the conditional a common type, since Box* and
                // Tube* do not convert to each other. Any letter other than 'B' makes a Tube.
                VQ::Component* component = type == 'B' ? static_cast<VQ::Component*>(new Box()) : new Tube();
                component->SetId(++componentId);
                entity->AddComponent(component);
                // The delegate is connected before any selection event, so the component can
                // already be reached at its pair when the switcher looks at the entity.
                m_delegates.push_back(std::make_unique<DelegateAt>(VQ::EntityComponentIdPair(VQ::EntityId(id), componentId)));
            }
            m_entities[VQ::EntityId(id)] = std::move(entity);
            return VQ::EntityId(id);
        }

        // The caller passes the full selection and both differences, and nothing checks that they
        // agree. The selection is stored before the broadcast so that a listener asking for it
        // during the event sees the new one.
        void Select(const EntityIdList& selection, const EntityIdList& newlySelected, const EntityIdList& newlyDeselected)
        {
            m_tools.m_selected = selection;
            ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::AfterEntitySelectionChanged, newlySelected, newlyDeselected);
        }

        // Lists the component buttons in the switcher's order. Transform is not among them, so an
        // empty result means that Transform is the one button left. It reads through m_switcher
        // and must not be called once a test has reset that pointer.
        std::vector<std::string> Names() const
        {
            std::vector<std::string> names;
            for (const ComponentData& entry : m_switcher->GetComponents())
            {
                names.emplace_back(entry.m_componentName.c_str());
            }
            return names;
        }

        VqTest::ReflectionApplicationStub m_app;
        VqTest::RecordingToolsApplication m_tools;
        VqTest::ViewportUiRecorder m_overlay;
        Editor m_editor;
        std::map<VQ::EntityId, std::unique_ptr<VQ::Entity>> m_entities;
        std::vector<std::unique_ptr<DelegateAt>> m_delegates;
        // Declared last, so it is built after the application, overlay and editor are in place and
        // destroyed before them. The switcher writes to the overlay both when it is made and when
        // it goes away; moving this member up would lose those entries or leave it without its
        // listeners.
        std::unique_ptr<ComponentModeSwitcher> m_switcher = std::make_unique<ComponentModeSwitcher>();
    };

    TEST_F(ComponentModeSwitcherTest, OneSelectedEntityGetsAButtonPerComponentTypeWithATooltip)
    {
        // These two entries come from the switcher's construction in the fixture, before anything
        // is selected.
        EXPECT_EQ(m_overlay.m_log, (std::vector<std::string>{ "button 2 Transform ", "highlight 2" }));
        // The components get ids 11, 12 and 13. The second Box adds no button of its own, and the
        // Box entry keeps the pair of the first one, 11.
        const VQ::EntityId entity = AddEntity(1, { 'B', 'T', 'B' });
        m_overlay.m_log.clear();
        Select({ entity }, { entity }, {});
        // The order is part of the check: the highlight goes back to Transform first, then each
        // type gets its button followed by its tooltip.
        EXPECT_EQ(m_overlay.m_log,
            (std::vector<std::string>{ "highlight 2", "button 3 Box Shape ", "tooltip 3 Enter Box Shape Edit mode", "button 4 Tube Shape ",
                "tooltip 4 Enter Tube Shape Edit mode" }));
        ASSERT_EQ(m_switcher->GetComponents().size(), 2u);
        EXPECT_EQ(m_switcher->GetComponents()[0].m_pair, VQ::EntityComponentIdPair(entity, 11));
    }

    TEST_F(ComponentModeSwitcherTest, FurtherSelectedEntitiesNarrowTheButtonsAndARebuildWithSeveralLeavesOnlyTransform)
    {
        const VQ::EntityId first = AddEntity(1, { 'B', 'T' });
        const VQ::EntityId second = AddEntity(2, { 'B' });
        const VQ::EntityId third = AddEntity(3, { 'B', 'T' });
        Select({ first }, { first }, {});
        // The second entity has no Tube, so the Tube button goes. The Box entry still points at
        // component 11 of the first entity rather than moving to 21.
        Select({ first, second }, { second }, {});
        EXPECT_EQ(Names(), std::vector<std::string>{ "Box Shape" });
        EXPECT_EQ(m_switcher->GetComponents()[0].m_pair, VQ::EntityComponentIdPair(first, 11));

        Select({ first, second, third }, { third }, {});
        // A deselection makes the switcher rebuild. Two entities remain, and although both have a
        // Box and a Tube the rebuilt list is empty. Adding to a selection, as above, narrows the
        // existing list instead.
        Select({ first, third }, {}, { second });
        EXPECT_TRUE(Names().empty());

        // With a single entity left after the change, the rebuild lists its component types again.
        Select({ third }, { third }, { first });
        EXPECT_EQ(Names(), (std::vector<std::string>{ "Box Shape", "Tube Shape" }));
        // Two entities that arrive together with a deselection also end with no component buttons,
        // even though both have a Box.
        Select({ first, second }, { first, second }, { third });
        EXPECT_TRUE(Names().empty());
    }

    TEST_F(ComponentModeSwitcherTest, ButtonsEnterSwitchAndLeaveComponentMode)
    {
        const VQ::EntityId entity = AddEntity(1, { 'B', 'T' });
        Select({ entity }, { entity }, {});
        const ViewportUi::SwitcherId switcher = m_switcher->GetSwitcherId();
        // Entry 1 is the Tube. Component mode is off at this point, so the press enters the mode;
        // the same kind of press on the Box below, with the flag on, changes the mode instead.
        m_overlay.PressButton(switcher, m_switcher->GetComponents()[1].m_buttonId);
        m_editor.m_inComponentMode = true;
        m_overlay.PressButton(switcher, m_switcher->GetComponents()[0].m_buttonId);
        m_overlay.PressButton(switcher, m_switcher->GetTransformButtonId());
        // No button has this id, and the press must add nothing to the editor's log.
        m_overlay.PressButton(switcher, ViewportUi::ButtonId(99));
        EXPECT_EQ(m_editor.m_log, (std::vector<std::string>{ "enter tube", "change box", "end" }));
    }

    TEST_F(ComponentModeSwitcherTest, TheHighlightFollowsComponentModeAndReturnsToTransformOnTheNextTick)
    {
        ViewportEditorModeTracker tracker;
        const VQ::EntityId entity = AddEntity(1, { 'B', 'T' });
        Select({ entity }, { entity }, {});
        const ViewportUi::ButtonId tube = m_switcher->GetComponents()[1].m_buttonId;
        // Component 12 is the Tube, so activation has to find it through AddedToComponentMode and
        // highlight its button.
        m_editor.m_added = VQ::EntityComponentIdPair(entity, 12);
        m_overlay.m_log.clear();

        tracker.ActivateMode({ ContextId }, ViewportEditorMode::Component);
        // Changing the active type inside component mode moves the highlight to the Box, button 3.
        EditorComponentModeNotificationBus::Event(ContextId, &EditorComponentModeNotifications::ActiveComponentModeChanged, Box::RTTI_Type());
        // Leaving the mode adds no overlay entry right away: the log checked below still ends with
        // "highlight 3". The decision waits for the tick, because the mode may be entered again
        // before then.
        tracker.DeactivateMode({ ContextId }, ViewportEditorMode::Component);
        EXPECT_EQ(m_overlay.m_log, (std::vector<std::string>{ "highlight " + std::to_string(tube.Value()), "highlight 3" }));

        m_editor.m_inComponentMode = true;
        VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.0f, VQ::ScriptTimePoint());
        EXPECT_EQ(m_overlay.m_log.size(), 2u) << "component mode was entered again before the tick";

        // Entering and leaving once more puts a new highlight reset in waiting, so that the
        // switcher is destroyed while one is pending.
        tracker.ActivateMode({ ContextId }, ViewportEditorMode::Component);
        tracker.DeactivateMode({ ContextId }, ViewportEditorMode::Component);
        m_editor.m_inComponentMode = false;
        m_overlay.m_log.clear();
        // Destruction removes the switcher from the overlay, and the tick after it must not reach
        // the dead object or add a second entry.
        m_switcher.reset();
        VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.0f, VQ::ScriptTimePoint());
        EXPECT_EQ(m_overlay.m_log, std::vector<std::string>{ "remove switcher" }) << "a destroyed switcher does nothing on the tick";
    }

    TEST_F(ComponentModeSwitcherTest, DelegatesChangeTheButtonsOnlyOutsideComponentModeForSelectedEntities)
    {
        const VQ::EntityId entity = AddEntity(1, { 'B', 'T' });
        Select({ entity }, { entity }, {});
        const VQ::EntityComponentIdPair tube(entity, 12);
        m_editor.m_inComponentMode = true;
        // While component mode is on, a delegate going away leaves the buttons alone, so both
        // names remain. The same notification after the flag is cleared removes the Tube.
        VqFramework::ComponentModeDelegateNotificationBus::Broadcast(&VqFramework::ComponentModeDelegateNotifications::OnComponentModeDelegateDisconnect, tube);
        EXPECT_EQ(Names().size(), 2u);
        m_editor.m_inComponentMode = false;
        VqFramework::ComponentModeDelegateNotificationBus::Broadcast(&VqFramework::ComponentModeDelegateNotifications::OnComponentModeDelegateDisconnect, tube);
        EXPECT_EQ(Names(), std::vector<std::string>{ "Box Shape" });
        // The returning component is added at the end of the list.
        VqFramework::ComponentModeDelegateNotificationBus::Broadcast(&VqFramework::ComponentModeDelegateNotifications::OnComponentModeDelegateConnect, tube);
        EXPECT_EQ(Names(), (std::vector<std::string>{ "Box Shape", "Tube Shape" }));

        const VQ::EntityId other = AddEntity(2, { 'T' });
        VqFramework::ComponentModeDelegateNotificationBus::Broadcast(
            &VqFramework::ComponentModeDelegateNotifications::OnComponentModeDelegateDisconnect, VQ::EntityComponentIdPair(entity, 11));
        EXPECT_EQ(Names(), std::vector<std::string>{ "Tube Shape" });
        // Component 21 belongs to entity 2, which was created but not selected.
        VqFramework::ComponentModeDelegateNotificationBus::Broadcast(
            &VqFramework::ComponentModeDelegateNotifications::OnComponentModeDelegateConnect, VQ::EntityComponentIdPair(other, 21));
        EXPECT_EQ(Names(), std::vector<std::string>{ "Tube Shape" }) << "the other entity is not selected";
    }

    TEST_F(ComponentModeSwitcherTest, AnImGuiDropDownHidesTheSwitcherUntilItClosesOrImGuiGoesAway)
    {
        m_overlay.m_log.clear();
        using Bus = VqFramework::ViewportImGuiNotificationBus;
        using N = VqFramework::ViewportImGuiNotifications;
        // Activation alone logs nothing. Showing the drop-down hides the switcher, deactivation
        // brings it back, and the next activation hides it again because the drop-down still
        // counts as open. The first hidden event then shows the switcher and the repeated one
        // changes nothing: six events, four entries.
        Bus::Broadcast(&N::OnImGuiActivated);
        Bus::Broadcast(&N::OnImGuiDropDownShown);
        Bus::Broadcast(&N::OnImGuiDeactivated);
        Bus::Broadcast(&N::OnImGuiActivated);
        Bus::Broadcast(&N::OnImGuiDropDownHidden);
        Bus::Broadcast(&N::OnImGuiDropDownHidden);
        EXPECT_EQ(m_overlay.m_log, (std::vector<std::string>{ "switcher hidden", "switcher shown", "switcher hidden", "switcher shown" }));
    }
} // namespace ComponentModeSwitcherTests
