/*
 * Drives a ComponentModeDelegate through direct calls and event buses, and checks when it consumes
 * mouse input, adds a component mode, announces its connection or asks for a property refresh. The
 * fixture owns the entities and the delegate, while small bus handlers answer the delegate's
 * questions about entity state, ray hits and the component mode system. A test first adds
 * entities, fills the tool selection and connects the delegate, then offers it clicks or requests.
 * Results arrive in m_added through the add callback, or as text lines in the handlers' logs,
 * whose order is compared as well. Two tests also let callbacks disconnect, reconnect or destroy
 * the delegate in the middle of a call.
 */
#include <VqToolsFramework/ComponentMode/ComponentModeDelegate.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/ToolsComponents/EditorCompositionBuses.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/ReflectionApplicationStub.h>
#include <ToolsComponents/RecordingToolsApplication.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using namespace VqToolsFramework::ComponentModeFramework;
    using ViewportInteraction::MouseEvent;
    using ViewportInteraction::MouseInteractionEvent;

    // Two component types with nothing in common but their base, so that a test can tell the
    // delegate's own type from a foreign one. Activation is empty because only the type and the
    // component id matter here.
    class ShapeA : public VQ::Component
    {
    public:
        VQ_RTTI(ShapeA, "{A1000000-0000-4000-8000-0000000000A1}", VQ::Component)
        void Activate() override {}
        void Deactivate() override {}
    };
    class ShapeB : public VQ::Component
    {
    public:
        VQ_RTTI(ShapeB, "{B1000000-0000-4000-8000-0000000000B1}", VQ::Component)
        void Activate() override {}
        void Deactivate() override {}
    };

    //! The editor's entity state that decides whether component mode may begin.
    class EntityState
        : public EditorEntityInfoRequestBus::MultiHandler
        , public EditorPendingCompositionRequestBus::MultiHandler
        , public EditorEntityContextRequestBus::Handler
    {
    public:
        // The context bus has no entity address, so one connection at construction serves the
        // whole test. The two per-entity buses are joined later, in Track.
        EntityState() { EditorEntityContextRequestBus::Handler::BusConnect(); }
        // Disconnecting without an id drops every entity that Track connected, so no list of ids
        // has to be kept.
        ~EntityState() override
        {
            EditorEntityInfoRequestBus::MultiHandler::BusDisconnect();
            EditorPendingCompositionRequestBus::MultiHandler::BusDisconnect();
            EditorEntityContextRequestBus::Handler::BusDisconnect();
        }
        // An entity that was never tracked gets no answer on either bus, and a caller would then
        // keep its own default values. AddEntity therefore tracks each entity it makes.
        void Track(VQ::EntityId id)
        {
            EditorEntityInfoRequestBus::MultiHandler::BusConnect(id);
            EditorPendingCompositionRequestBus::MultiHandler::BusConnect(id);
        }

        EntityIdList GetChildren() override { return {}; }
        // The entity asked about is the address of the event being dispatched, which is how one
        // handler answers for many entities. These queries therefore work only over the bus, not
        // as direct calls.
        bool IsVisible() override { return !m_hidden.contains(*EditorEntityInfoRequestBus::GetCurrentBusId()); }
        bool IsLocked() override { return m_locked.contains(*EditorEntityInfoRequestBus::GetCurrentBusId()); }
        void GetPendingComponents(VQStd::vector<VQ::Component*>& components) override
        {
            if (m_pending.contains(*EditorPendingCompositionRequestBus::GetCurrentBusId()))
            {
                // A null entry makes the list non-empty without a real component having to be
                // created and owned.
                components.push_back(nullptr);
            }
        }
        void AddPendingComponent(VQ::Component*) override {}
        void RemovePendingComponent(VQ::Component*) override {}
        // Pending state is reported through GetPendingComponents alone. This answer stays false
        // even for an entity in m_pending.
        bool IsComponentPending(const VQ::Component*) override { return false; }
        VqFramework::EntityContextId GetEditorEntityContextId() override { return VQ::Uuid::CreateNull(); }
        bool IsEditorRequestingGame() override { return m_requestingGame; }

        // An entity in none of these sets is visible, unlocked and has nothing pending, so a test
        // inserts only the obstacle it wants. Visibility is stored inverted for that reason.
        VQStd::unordered_set<VQ::EntityId> m_hidden, m_locked, m_pending;
        bool m_requestingGame = false;
    };

    // Ignores the ray and lets the test decide through m_hit whether the shape was struck. The
    // viewport id is kept so that a test can see it was passed on from the mouse event; -1 means
    // nobody has asked yet.
    class ShapeSelection : public EditorComponentSelectionRequests
    {
    public:
        bool EditorSelectionIntersectRayViewport(
            const VqFramework::ViewportInfo& viewportInfo, const VQ::Vector3&, const VQ::Vector3&, float& distance) override
        {
            m_viewportAsked = viewportInfo.m_viewportId;
            distance = 1.0f;
            return m_hit;
        }
        bool m_hit = true;
        int m_viewportAsked = -1;
    };

    // Records the requests instead of acting on them. EndComponentMode leaves m_inComponentMode as
    // it was, so a test that needs the mode to be over must clear the flag itself.
    class ModeSystem : public ComponentModeSystemRequestBus::Handler
    {
    public:
        ModeSystem() { BusConnect(); }
        ~ModeSystem() override { BusDisconnect(); }
        bool InComponentMode() override { return m_inComponentMode; }
        void EndComponentMode() override { m_log.push_back("end"); }
        void AddSelectedComponentModesOfType(const VQ::Uuid& type) override { m_log.push_back("add selected " + type.ToString<std::string>()); }
        bool m_inComponentMode = false;
        std::vector<std::string> m_log;
    };

    // Writes both buses into one log, so the order of announcements relative to property refreshes
    // can be compared, not just their number.
    class DelegateNotifications
        : public VqFramework::ComponentModeDelegateNotificationBus::Handler
        , public ToolsApplicationEventBus::Handler
    {
    public:
        DelegateNotifications()
        {
            VqFramework::ComponentModeDelegateNotificationBus::Handler::BusConnect();
            ToolsApplicationEventBus::Handler::BusConnect();
        }
        ~DelegateNotifications() override
        {
            VqFramework::ComponentModeDelegateNotificationBus::Handler::BusDisconnect();
            ToolsApplicationEventBus::Handler::BusDisconnect();
        }
        void OnComponentModeDelegateConnect(const VQ::EntityComponentIdPair& pair) override { Log("connect", pair); }
        void OnComponentModeDelegateDisconnect(const VQ::EntityComponentIdPair& pair) override { Log("disconnect", pair); }
        void InvalidatePropertyDisplayForComponent(VQ::EntityComponentIdPair pair, PropertyModificationRefreshLevel level) override
        {
            Log("refresh " + std::to_string(level), pair);
        }
        // Entity 1 with component 11 gives "connect 1/11", and a refresh whose level has the
        // numeric value 2 gives "refresh 2 1/11". Tests compare these lines literally, so a change
        // of format must be made in the expected logs too.
        void Log(const std::string& what, const VQ::EntityComponentIdPair& pair)
        {
            m_log.push_back(what + " " + std::to_string(static_cast<VQ::u64>(pair.GetEntityId())) + "/" + std::to_string(pair.GetComponentId()));
        }
        std::vector<std::string> m_log;
    };

    class ComponentModeDelegateTest : public ::testing::Test
    {
    protected:
        ComponentModeDelegateTest()
        {
            // The edit context must exist before GetEditContext is used below, and each class is
            // registered for serialization before its edit description is added.
            m_app.Serialize().CreateEditContext();
            m_app.Serialize().Class<ShapeA, VQ::Component>();
            m_app.Serialize().Class<ShapeB, VQ::Component>();
            m_app.Serialize().GetEditContext()->Class<ShapeA>("Shape A", "");
            m_app.Serialize().GetEditContext()->Class<ShapeB>("Shape B", "");
            // Looks entities up when asked, so it follows additions and removals in m_entities.
            // The map keeps ownership; an unknown id yields null.
            m_app.m_findEntity = [this](const VQ::EntityId& id) -> VQ::Entity*
            {
                const auto found = m_entities.find(id);
                return found != m_entities.end() ? found->second.get() : nullptr;
            };
        }
        ~ComponentModeDelegateTest() override
        {
            // The delegate goes first, while its entities, the selection handler it points to and
            // the handlers it may query all still exist.
            m_delegate.reset();
            m_entities.clear();
        }

        //! An entity with components of the given types; the first component is the delegate's.
        // One component per letter of types: 'A' a ShapeA, anything else a ShapeB.
        VQ::EntityId AddEntity(VQ::u64 id, const std::string& types)
        {
            auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), "entity");
            // Component ids count up from ten times the entity id: entity 1 with "AB" gets 11 and
            // 12, entity 2 with "A" gets 21. Ids stay distinct for up to ten components per
            // entity; an eleventh on entity 1 would also be 21.
            VQ::ComponentId componentId = id * 10;
            for (char type : types)
            {
                // One branch is cast to the base because ShapeA and ShapeB pointers have no common
                // type that the conditional operator could pick by itself.
                VQ::Component* component = type == 'A' ? static_cast<VQ::Component*>(new ShapeA()) : new ShapeB();
                component->SetId(++componentId);
                entity->AddComponent(component);
            }
            m_state.Track(VQ::EntityId(id));
            m_entities[VQ::EntityId(id)] = std::move(entity);
            return VQ::EntityId(id);
        }

        // Requires that the entity's first letter was 'A', since the pair names the first
        // component and the type passed is ShapeA. The tool selection is not touched: the caller
        // fills m_tools.m_selected, while this sends only the selection event.
        void ConnectDelegate(VQ::EntityId entityId)
        {
            m_pair = VQ::EntityComponentIdPair(entityId, static_cast<VQ::u64>(entityId) * 10 + 1);
            // Assigning destroys any previous delegate before the new one connects, so two
            // delegates of the fixture never hold the same pair at once.
            m_delegate = std::make_unique<ComponentModeDelegate>();
            m_delegate->ConnectInternal(m_pair, ShapeA::RTTI_Type(), &m_selection);
            m_delegate->SetAddComponentModeCallback([this](const VQ::EntityComponentIdPair& pair) { m_added.push_back(pair); });
            // The delegate answers requests only while its entity is selected, so the event is
            // sent by hand after connecting; sent earlier, nobody would be listening.
            EntitySelectionEventsBus::Event(entityId, &EntitySelectionEvents::OnSelected);
        }

        // Sends the event to the address of m_pair and returns the handler's verdict. The buttons
        // are a bit mask in which 1 is the left button, so 1 | 2 means left together with another
        // one.
        bool Offer(VQ::u32 buttons, MouseEvent kind)
        {
            MouseInteractionEvent event;
            event.m_mouseInteraction.m_mouseButtons.m_mouseButtons = buttons;
            event.m_mouseInteraction.m_interactionId.m_viewportId = 3;
            event.m_mouseEvent = kind;
            // Stays false when no handler answers at the address, which is what the tests expect
            // of a deselected delegate.
            bool consumed = false;
            ComponentModeDelegateRequestBus::EventResult(
                consumed, m_pair, &ComponentModeDelegateRequests::DetectEnterComponentModeInteraction, event);
            return consumed;
        }

        VqTest::ReflectionApplicationStub m_app;
        VqTest::RecordingToolsApplication m_tools;
        EntityState m_state;
        ShapeSelection m_selection;
        std::map<VQ::EntityId, std::unique_ptr<VQ::Entity>> m_entities;
        std::unique_ptr<ComponentModeDelegate> m_delegate;
        VQ::EntityComponentIdPair m_pair;
        // Pairs passed to the callback that ConnectDelegate installs, one entry for each mode
        // added.
        std::vector<VQ::EntityComponentIdPair> m_added;
    };

    TEST_F(ComponentModeDelegateTest, OnlyALeftDoubleClickOnTheShapeIsConsumed)
    {
        const VQ::EntityId entity = AddEntity(1, "A");
        m_tools.m_selected = { entity };
        ConnectDelegate(entity);

        // Each refusal differs from the accepted click in one respect: the kind of event, the
        // button, then the hit.
        EXPECT_FALSE(Offer(1, MouseEvent::Down));
        EXPECT_FALSE(Offer(4, MouseEvent::DoubleClick));
        m_selection.m_hit = false;
        EXPECT_FALSE(Offer(1, MouseEvent::DoubleClick));
        EXPECT_TRUE(m_added.empty());

        m_selection.m_hit = true;
        // The mask is 3 here, so the left bit has to be tested by itself; comparing the whole mask
        // with 1 would refuse this click.
        EXPECT_TRUE(Offer(1 | 2, MouseEvent::DoubleClick));
        EXPECT_EQ(m_selection.m_viewportAsked, 3);
        ASSERT_EQ(m_added.size(), 1u);
        EXPECT_EQ(m_added[0], m_pair);
    }

    // Consumption and entry are separate decisions: hitting the shape uses up the click even when
    // the entity's state forbids the mode.
    TEST_F(ComponentModeDelegateTest, AHitOnAnEntityThatCannotEnterIsConsumedButAddsNothing)
    {
        const VQ::EntityId entity = AddEntity(1, "A");
        m_tools.m_selected = { entity };
        ConnectDelegate(entity);
        struct Case
        {
            const char* m_name;
            // Chooses the EntityState set to put the entity in. It is null for the row that uses
            // the game flag, hence the checks before each use.
            VQStd::unordered_set<VQ::EntityId> EntityState::*m_set;
            bool m_game;
        };
        const Case cases[] = {
            { "locked", &EntityState::m_locked, false },
            { "hidden", &EntityState::m_hidden, false },
            { "pending components", &EntityState::m_pending, false },
            { "requesting game", nullptr, true },
        };
        for (const Case& c : cases)
        {
            if (c.m_set)
            {
                (m_state.*c.m_set).insert(entity);
            }
            // Assigned in every row rather than only where true, while the set entry is erased at
            // the end of the row, so obstacles never add up and each row proves its own.
            m_state.m_requestingGame = c.m_game;
            EXPECT_TRUE(Offer(1, MouseEvent::DoubleClick)) << c.m_name;
            EXPECT_TRUE(m_delegate->ComponentModeButtonInactive()) << c.m_name;
            EXPECT_TRUE(m_added.empty()) << c.m_name;
            if (c.m_set)
            {
                (m_state.*c.m_set).erase(entity);
            }
        }
        // The last row leaves the flag set. With it cleared, the button becomes active again,
        // which shows that nothing else was holding it back.
        m_state.m_requestingGame = false;
        EXPECT_FALSE(m_delegate->ComponentModeButtonInactive());
    }

    // The type has to occur exactly once on each selected entity. "A" with "AB" qualifies, as both
    // have one ShapeA; "B" has none and "AA" has two.
    TEST_F(ComponentModeDelegateTest, TheModeIsAddedOnlyWhenTheTypeOccursOncePerSelectedEntity)
    {
        struct Case
        {
            const char* m_name;
            // Each entity's component types; an initializer list here would outlive its array.
            std::vector<std::string> m_entities;
            bool m_added;
        };
        const Case cases[] = {
            { "both selected have it", { "A", "AB" }, true },
            { "one of two lacks it", { "A", "B" }, false },
            { "twice on the one selected", { "AA" }, false },
        };
        for (const Case& c : cases)
        {
            // Ids start from 1 again in every row, so the delegate, the entities and the selection
            // of the previous row are cleared first, the delegate before the entities it refers
            // to.
            m_delegate.reset();
            m_entities.clear();
            m_added.clear();
            m_tools.m_selected.clear();
            VQ::u64 id = 1;
            for (const auto& types : c.m_entities)
            {
                m_tools.m_selected.push_back(AddEntity(id++, types));
            }
            // The first selected entity begins with 'A' in every row, as ConnectDelegate needs.
            ConnectDelegate(m_tools.m_selected.front());
            EXPECT_TRUE(Offer(1, MouseEvent::DoubleClick)) << c.m_name;
            EXPECT_EQ(m_added.size(), c.m_added ? 1u : 0u) << c.m_name;
        }
    }

    TEST_F(ComponentModeDelegateTest, ItListensOnlyWhileSelectedAndAddsOnlyItsOwnType)
    {
        const VQ::EntityId entity = AddEntity(1, "A");
        m_tools.m_selected = { entity };
        ConnectDelegate(entity);
        ModeSystem system;
        system.m_inComponentMode = true;

        // A broadcast reaches every delegate on the bus whatever its pair, so the delegate has to
        // filter by type itself.
        ComponentModeDelegateRequestBus::Broadcast(&ComponentModeDelegateRequests::AddComponentModeOfType, ShapeB::RTTI_Type());
        EXPECT_TRUE(m_added.empty());
        ComponentModeDelegateRequestBus::Broadcast(&ComponentModeDelegateRequests::AddComponentModeOfType, ShapeA::RTTI_Type());
        EXPECT_EQ(m_added.size(), 1u);

        // After this neither the broadcast nor the click may have any effect, so the count stays
        // at the single addition made above.
        EntitySelectionEventsBus::Event(entity, &EntitySelectionEvents::OnDeselected);
        ComponentModeDelegateRequestBus::Broadcast(&ComponentModeDelegateRequests::AddComponentModeOfType, ShapeA::RTTI_Type());
        EXPECT_FALSE(Offer(1, MouseEvent::DoubleClick));
        EXPECT_EQ(m_added.size(), 1u);
    }

    TEST_F(ComponentModeDelegateTest, ConnectionsAreAnnouncedAndADisconnectedDelegateReactsToNothing)
    {
        // Has to exist before the delegate connects, or the "connect" line would be missed.
        DelegateNotifications notifications;
        const VQ::EntityId entity = AddEntity(1, "A");
        m_tools.m_selected = { entity };
        ConnectDelegate(entity);

        // A visibility change and a lock change each produce one refresh of the delegate's pair,
        // which makes the two equal lines in the expected log.
        EditorEntityVisibilityNotificationBus::Event(entity, &EditorEntityVisibilityNotifications::OnEntityVisibilityChanged, false);
        EditorEntityLockComponentNotificationBus::Event(entity, &EditorEntityLockComponentNotifications::OnEntityLockChanged, true);
        m_delegate->Disconnect();
        EXPECT_EQ(notifications.m_log, (std::vector<std::string>{ "connect 1/11", "refresh 2 1/11", "refresh 2 1/11", "disconnect 1/11" }));
        EXPECT_FALSE(m_delegate->IsConnected());

        // Still at its old address on the request bus, but without a type or a selection handler: neither its old
        // type nor the null type it now holds (a request for a type that did not convert) adds a mode.
        EditorEntityVisibilityNotificationBus::Event(entity, &EditorEntityVisibilityNotifications::OnEntityVisibilityChanged, true);
        for (const VQ::Uuid& type : { ShapeA::RTTI_Type(), VQ::Uuid::CreateNull() })
        {
            ComponentModeDelegateRequestBus::Broadcast(&ComponentModeDelegateRequests::AddComponentModeOfType, type);
        }
        EXPECT_FALSE(Offer(1, MouseEvent::DoubleClick));
        EXPECT_TRUE(m_added.empty());
        // Still the four lines from above: the visibility change sent after the disconnection led
        // to no refresh.
        EXPECT_EQ(notifications.m_log.size(), 4u);
    }

    // The component's add callback may install another, disconnect the delegate or destroy it (its component goes):
    // it still hears the pair it was called for, and nothing it freed is used again.
    TEST_F(ComponentModeDelegateTest, TheAddCallbackMayReplaceItselfDisconnectOrDestroyTheDelegate)
    {
        // Declared first so that it is in force for every release made in the test body.
        const VqTest::ScopedFreedMemoryPoison poison;
        const VQ::EntityId entity = AddEntity(1, "A");
        m_tools.m_selected = { entity };
        enum class Inside
        {
            Replace,
            Disconnect,
            Destroy,
        };
        struct Row
        {
            const char* m_what;
            Inside m_inside;
            bool m_byType; //!< asked over the request bus for its type, else directly
            std::vector<std::string> m_heard;
        };
        const Row rows[] = {
            { "replacing itself", Inside::Replace, false, { "42 11", "replacement 11" } },
            { "replacing itself, asked by type", Inside::Replace, true, { "42 11", "replacement 11" } },
            { "disconnecting the delegate", Inside::Disconnect, false, { "42 11" } },
            { "disconnecting the delegate, asked by type", Inside::Disconnect, true, { "42 11" } },
            { "destroying the delegate", Inside::Destroy, false, { "42 11" } },
            { "destroying the delegate, asked by type", Inside::Destroy, true, { "42 11" } },
        };
        for (const Row& row : rows)
        {
            // Each row gets a new delegate, which also discards a callback still holding a
            // reference to the previous row's heard.
            ConnectDelegate(entity);
            std::vector<std::string> heard;
            // Captured by value, so the array lives inside the callback object. It is read after
            // the switch, where a callback released while still running would no longer yield 42.
            const std::array<int, 6> tags{ 42, 43, 44, 45, 46, 47 };
            m_delegate->SetAddComponentModeCallback([this, &heard, tags, inside = row.m_inside](const VQ::EntityComponentIdPair& pair) {
                switch (inside)
                {
                case Inside::Replace:
                    // Overwrites the callback that is executing at this moment. The new one must
                    // not run during this call, only at the next request.
                    m_delegate->SetAddComponentModeCallback([&heard](const VQ::EntityComponentIdPair& later)
                        { heard.push_back("replacement " + std::to_string(later.GetComponentId())); });
                    break;
                case Inside::Disconnect: m_delegate->Disconnect(); break;
                case Inside::Destroy: m_delegate.reset(); break;
                }
                // Runs after the delegate may be gone, so both the closure and the pair it was
                // handed must have outlived it. The expected text is "42 11".
                heard.push_back(std::to_string(tags[0]) + " " + std::to_string(pair.GetComponentId()));
            });
            const auto ask = [this, &row]
            {
                if (row.m_byType)
                {
                    ComponentModeDelegateRequestBus::Broadcast(&ComponentModeDelegateRequests::AddComponentModeOfType, ShapeA::RTTI_Type());
                }
                else if (m_delegate)
                {
                    // Needs a live delegate, unlike the broadcast, which simply finds no handler
                    // once the delegate is destroyed.
                    m_delegate->AddComponentMode();
                }
            };
            ask();
            if (row.m_inside == Inside::Replace)
            {
                // Only the replacing rows ask twice: the first request is heard by the original
                // callback, the second by its replacement, giving "42 11" and then "replacement
                // 11".
                ask();
            }
            EXPECT_EQ(heard, row.m_heard) << row.m_what;
        }
    }

    //! Runs a call once, from the first disconnection it hears of.
    class CallsOnDisconnect : public VqFramework::ComponentModeDelegateNotificationBus::Handler
    {
    public:
        explicit CallsOnDisconnect(std::function<void()> call)
            : m_call(std::move(call))
        {
            BusConnect();
        }
        ~CallsOnDisconnect() override { BusDisconnect(); }
        void OnComponentModeDelegateDisconnect(const VQ::EntityComponentIdPair&) override
        {
            if (m_call)
            {
                // The call is taken out before it runs, so another disconnection announced from
                // inside it finds nothing to repeat. The explicit null is needed because a
                // moved-from std::function is not guaranteed to be empty.
                std::function<void()> once = std::move(m_call);
                m_call = nullptr;
                once();
            }
        }

    private:
        std::function<void()> m_call;
    };

    // A listener of the disconnection may connect the delegate again (its component taken up once more) or destroy it
    // (the component goes): a delegate connected again works as connected, and nothing freed is used. Freed memory is
    // poisoned, so a use of it crashes.
    TEST_F(ComponentModeDelegateTest, AListenerOfTheDisconnectionMayConnectTheDelegateAgainOrDestroyIt)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        const VQ::EntityId entity = AddEntity(1, "A");
        m_tools.m_selected = { entity };
        for (const bool destroy : { false, true })
        {
            SCOPED_TRACE(destroy ? "destroyed" : "connected again");
            DelegateNotifications notifications;
            // In the second round this destroys the first round's delegate, still connected, while
            // notifications is already listening. The expected log begins with "connect", so that
            // destruction must not be announced.
            ConnectDelegate(entity);
            m_added.clear();
            {
                // Lives only for this block, so it hears the one disconnection below and is gone
                // before the checks.
                CallsOnDisconnect listener(
                    [this, destroy]
                    {
                        if (destroy)
                        {
                            m_delegate.reset();
                        }
                        else
                        {
                            // Runs while Disconnect is still on the stack. Whatever Disconnect
                            // does after its announcement must not undo this new connection.
                            m_delegate->ConnectInternal(m_pair, ShapeA::RTTI_Type(), &m_selection);
                        }
                    });
                m_delegate->Disconnect();
            }
            // The second "connect" has to come last: whoever follows the announcements takes the
            // latest one as the current state.
            EXPECT_EQ(notifications.m_log, (destroy ? std::vector<std::string>{ "connect 1/11", "disconnect 1/11" }
                                                    : std::vector<std::string>{ "connect 1/11", "disconnect 1/11", "connect 1/11" }));
            if (destroy)
            {
                EXPECT_EQ(m_delegate, nullptr);
                continue;
            }
            EXPECT_TRUE(m_delegate->IsConnected());
            notifications.m_log.clear();
            EditorEntityVisibilityNotificationBus::Event(entity, &EditorEntityVisibilityNotifications::OnEntityVisibilityChanged, true);
            EXPECT_EQ(notifications.m_log, std::vector<std::string>{ "refresh 2 1/11" }) << "the entity's changes are for its pair";
            // No new selection event was sent after the reconnection, and the add callback was not
            // set again. The delegate must answer clicks without the former and have kept the
            // latter.
            EXPECT_TRUE(Offer(1, MouseEvent::DoubleClick));
            EXPECT_EQ(m_added.size(), 1u);
        }
    }

    TEST_F(ComponentModeDelegateTest, ConnectAndDisconnectInEveryOrderLeaveItConnectedOnceOrNot)
    {
        DelegateNotifications notifications;
        const VQ::EntityId entity = AddEntity(1, "A");
        // Component 11 is the first one AddEntity gives to entity 1. The pair is built here
        // because the delegates are made by the matrix and not by ConnectDelegate.
        const VQ::EntityComponentIdPair pair(entity, 11);
        VqTest::LifecycleCalls<ComponentModeDelegate> calls;
        calls.make = [] { return std::make_unique<ComponentModeDelegate>(); };
        calls.start = [this, pair](ComponentModeDelegate& delegate)
        {
            delegate.ConnectInternal(pair, ShapeA::RTTI_Type(), &m_selection);
            return true;
        };
        calls.stop = [](ComponentModeDelegate& delegate) { delegate.Disconnect(); };
        // Condenses what can be observed into one string, such as "connected, follows the entity,
        // last announced: connect 1/11", so that a delegate whose flag, bus connections and
        // announcements disagree shows up.
        calls.state = [&notifications, entity](ComponentModeDelegate& delegate)
        {
            // What a follower of the announcements believes, and whether the entity's changes still reach it.
            std::string last = "none";
            for (const std::string& line : notifications.m_log)
            {
                if (line == "connect 1/11" || line == "disconnect 1/11")
                {
                    last = line;
                }
            }
            // The visibility change is only a probe: a delegate that follows the entity adds a
            // refresh line. Cutting the log back to its former length keeps the probe from leaving
            // a trace.
            const size_t before = notifications.m_log.size();
            EditorEntityVisibilityNotificationBus::Event(entity, &EditorEntityVisibilityNotifications::OnEntityVisibilityChanged, true);
            const bool follows = notifications.m_log.size() != before;
            notifications.m_log.resize(before);
            return std::string(delegate.IsConnected() ? "connected" : "not connected") + (follows ? ", follows the entity" : "") +
                ", last announced: " + last;
        };
        VqTest::RunLifecycleMatrix(calls);
    }

    TEST_F(ComponentModeDelegateTest, TheInspectorButtonsEnterAndLeaveThroughTheComponentModeSystem)
    {
        const VQ::EntityId entity = AddEntity(1, "A");
        ConnectDelegate(entity);
        ModeSystem system;
        const std::string addA = "add selected " + ShapeA::RTTI_Type().ToString<std::string>();

        // ConnectDelegate sent the selection event, but the tool selection is still empty, and
        // that is enough to keep the button inactive.
        m_delegate->OnComponentModeEnterButtonPressed();
        EXPECT_TRUE(system.m_log.empty()) << "the entity is not selected";
        EXPECT_TRUE(m_delegate->ComponentModeButtonInactive());

        m_tools.m_selected = { entity };
        EXPECT_FALSE(m_delegate->ComponentModeButtonInactive());
        // Two separate reasons to ignore the enter button, tried one after the other on a selected
        // entity; the log must stay empty through both.
        m_state.m_requestingGame = true;
        m_delegate->OnComponentModeEnterButtonPressed();
        m_state.m_requestingGame = false;
        system.m_inComponentMode = true;
        m_delegate->OnComponentModeEnterButtonPressed();
        EXPECT_TRUE(system.m_log.empty()) << "requesting game, or already in component mode";

        // Leaving counts only while component mode is running: the first press logs "end", the
        // second, with the flag cleared, logs nothing. Entering then logs the request for ShapeA.
        m_delegate->OnComponentModeLeaveButtonPressed();
        system.m_inComponentMode = false;
        m_delegate->OnComponentModeLeaveButtonPressed();
        m_delegate->OnComponentModeEnterButtonPressed();
        EXPECT_EQ(system.m_log, (std::vector<std::string>{ "end", addA }));
    }

    TEST(ComponentModeDelegateReflection, TheInspectorGetsAnEditAndADoneButton)
    {
        VQ::SerializeContext serialize;
        // Created before Reflect is called, since the button descriptions go into the edit context
        // and need it to be there.
        serialize.CreateEditContext();
        ComponentModeDelegate::Reflect(&serialize);
        const VQ::Serialize::ClassData* data = serialize.FindClassData(ComponentModeDelegate::RTTI_Type());
        // Fatal, unlike the plain expectations, because the lines below dereference the pointer.
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->m_version, 1u);
        // The delegate contributes no serialized fields; the two entries checked below exist only
        // in the edit data.
        EXPECT_TRUE(data->m_elements.empty());
        ASSERT_NE(data->m_editData, nullptr);
        EXPECT_STREQ(data->m_editData->m_name, "Component Mode");
        ASSERT_EQ(data->m_editData->m_elements.size(), 2u);
        EXPECT_STREQ(data->m_editData->m_elements.back().m_description, "Return to normal viewport editing");
    }
} // namespace
