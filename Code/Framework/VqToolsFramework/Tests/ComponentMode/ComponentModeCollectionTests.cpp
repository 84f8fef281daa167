/*
 * Runs a ComponentModeCollection through adding, beginning, cycling, refreshing and ending
 * component mode, and checks what it builds, drops, installs and announces. The fixture owns the
 * collection with the tracker, host and recorders it reports to, and `TestMode` objects write
 * their making, calls and dropping to one shared log, so the order of events can be compared as
 * lists of strings. Many tests call back into the collection while it is itself calling out: from
 * a mode through `InsideMode()`, from a builder, from an enumeration callback or from a tracker
 * listener. The log and the `InsideMode()` hook are statics that outlive a single test, so the
 * fixture clears the log and a test that sets the hook resets it.
 */
#include "ViewportUiRecorder.h"

#include <VqToolsFramework/ComponentMode/ComponentModeCollection.h>
#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/ComponentMode/EditorComponentModeBus.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTracker.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerNotificationBus.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <ToolsComponents/RecordingToolsApplication.h>

#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ComponentModeCollectionTests
{
    using namespace VqToolsFramework;
    using namespace VqToolsFramework::ComponentModeFramework;

    // The one context these tests use: `EditorHost` returns it as the editor's context and
    // connects its addressed buses with it, and the listeners and tracker queries use the same id.
    // With a differing id in one of these places, notifications would not arrive and the checks
    // would look at another context.
    const VQ::Uuid ContextId = VQ::Uuid::CreateString("{0C0C0C0C-0000-4000-8000-00000000000C}");
    const VQ::Uuid TypeA = VQ::Uuid::CreateString("{A0000000-0000-4000-8000-00000000000A}");
    const VQ::Uuid TypeB = VQ::Uuid::CreateString("{B0000000-0000-4000-8000-00000000000B}");
    const VQ::Uuid TypeC = VQ::Uuid::CreateString("{C0000000-0000-4000-8000-00000000000C}");

    std::vector<std::string>& ModeLog()
    {
        // Modes have no reference to the fixture, so they reach the log through this static. It
        // keeps its lines from one test to the next until the fixture's constructor clears them.
        static std::vector<std::string> s_log;
        return s_log;
    }

    //! What a mode does from inside the collection's calls to it (refresh, actions, viewport controls), given the
    //! mode's name; the mode notes that it is back once it returns.
    std::function<void(const std::string&)>& InsideMode()
    {
        // Empty unless a test sets it. The lambdas put here capture locals by reference, so a test
        // has to assign nullptr before those locals go out of scope; a mode called later would
        // otherwise run a lambda with dangling references.
        static std::function<void(const std::string&)> s_inside;
        return s_inside;
    }

    //! A mode that logs its life and offers the actions it is given.
    class TestMode : public ComponentMode
    {
    public:
        // Each construction logs one "make" and each destruction one "drop", so the difference
        // between the two counts is the number of modes alive. The lifecycle test relies on this.
        TestMode(const VQ::EntityComponentIdPair& pair, const VQ::Uuid& type, std::string name, VQStd::vector<ActionOverride> actions)
            : m_pair(pair), m_type(type), m_name(std::move(name)), m_actions(std::move(actions))
        {
            // Uses the member, since the parameter `name` has already been moved from.
            ModeLog().push_back("make " + m_name);
        }
        // The place of this line in the log shows when the collection let go of the mode, for
        // example before or after "back in a".
        ~TestMode() override { ModeLog().push_back("drop " + m_name); }
        VQ::Uuid GetComponentType() const override { return m_type; }
        VQ::Uuid GetComponentModeType() const override { return VQ::Uuid::CreateNull(); }
        VQ::ComponentId GetComponentId() const override { return m_pair.GetComponentId(); }
        void Refresh() override
        {
            // Logged before `CallInside()`, so whatever the hook causes stands between "refresh a"
            // and "back in a".
            ModeLog().push_back("refresh " + m_name);
            CallInside();
        }
        // Writes no line of its own, so a walk over the actions shows up only through "back in
        // ..." entries. `m_actions` is read after the hook has run, so the mode has to outlive
        // even a hook that ends component mode.
        VQStd::vector<ActionOverride> PopulateActions() override
        {
            CallInside();
            return m_actions;
        }
        VQStd::vector<ViewportUi::ClusterId> PopulateViewportUi() override
        {
            // Besides explicit calls, cycling to another type also leads here: that is the "ui b"
            // at the end of the cycle's log.
            ModeLog().push_back("ui " + m_name);
            CallInside();
            return {};
        }
        VQStd::string GetComponentModeName() const override { return m_name.c_str(); }

        void CallInside()
        {
            // Calling an empty `std::function` throws, and outside the tests that set the hook it
            // is empty.
            if (InsideMode())
            {
                // The hook receives a reference to this mode's name, and the next line reads the
                // name again. Both need the object to be alive although the hook may have ended
                // component mode, which is why "back in a" has to come before "drop a" in the
                // expected logs.
                InsideMode()(m_name);
                ModeLog().push_back("back in " + m_name);
            }
        }

        VQ::EntityComponentIdPair m_pair;
        VQ::Uuid m_type;
        std::string m_name;
        VQStd::vector<ActionOverride> m_actions;
    };

    // Leaving out `pair` gives an action that belongs to no component. That matters where actions
    // share a uri: the merging cases below expect a different result for such an action than for
    // two actions of different components.
    ActionOverride Action(VQ::u32 uri, const char* title, VQ::EntityComponentIdPair pair = VQ::EntityComponentIdPair(VQ::EntityId(), 0))
    {
        ActionOverride action;
        action.m_uri = VQ::Crc32(uri);
        action.m_title = title;
        action.m_entityComponentIdPair = pair;
        return action;
    }

    // Plays the editor's side of the conversation: it supplies the context id and records the
    // installed actions and the announced type changes. The collection is never handed this
    // object; they meet only over the buses.
    class EditorHost
        : public EditorEntityContextRequestBus::Handler
        , public ActionOverrideRequestBus::Handler
        , public EditorComponentModeNotificationBus::Handler
    {
    public:
        EditorHost()
        {
            // This bus is joined without an address, the other two under `ContextId`.
            EditorEntityContextRequestBus::Handler::BusConnect();
            ActionOverrideRequestBus::Handler::BusConnect(ContextId);
            EditorComponentModeNotificationBus::Handler::BusConnect(ContextId);
        }
        ~EditorHost() override
        {
            EditorEntityContextRequestBus::Handler::BusDisconnect();
            ActionOverrideRequestBus::Handler::BusDisconnect();
            EditorComponentModeNotificationBus::Handler::BusDisconnect();
        }
        VqFramework::EntityContextId GetEditorEntityContextId() override { return ContextId; }
        void AddActionOverride(const ActionOverride& action) override
        {
            // The titles are kept apart as `std::string` so that a whole set of actions compares
            // with a plain list; the full copies in `m_overrides` serve the test that looks at
            // keys, tips and callbacks.
            m_actions.push_back(action.m_title.toStdString());
            m_overrides.push_back(action);
        }
        void ClearActionOverrides() override
        {
            // Both lists are emptied together so that index i means the same action in each.
            // Because reinstalling starts from an empty list, a test can compare `m_actions` with
            // exactly the last set installed.
            m_actions.clear();
            m_overrides.clear();
        }
        // Only grows; a test that wants a fresh start clears it itself. Beginning component mode
        // adds nothing: after a begin and one cycle the list is just { TypeB }.
        void ActiveComponentModeChanged(const VQ::Uuid& type) override { m_activeTypes.push_back(type); }

        std::vector<std::string> m_actions;
        std::vector<ActionOverride> m_overrides;
        std::vector<VQ::Uuid> m_activeTypes;
    };

    class ComponentModeCollectionTest : public ::testing::Test
    {
    protected:
        // Clearing here rather than on teardown is what counts: the collection may still drop
        // modes while the previous fixture is destroyed, and those "drop" lines land in the log
        // after that test's checks.
        ComponentModeCollectionTest() { ModeLog().clear(); }

        // The builder copies the pair, type and actions because it may run much later, when
        // cycling reaches its type. `name` is copied only as a pointer, so callers must pass text
        // that outlives the collection, such as a literal.
        void Add(VQ::u64 entity, VQ::ComponentId component, const VQ::Uuid& type, const char* name, VQStd::vector<ActionOverride> actions = {})
        {
            const VQ::EntityComponentIdPair pair(VQ::EntityId(entity), component);
            m_collection.AddComponentMode(pair, type,
                [pair, type, name, actions]() -> std::unique_ptr<ComponentMode>
                { return std::make_unique<TestMode>(pair, type, name, actions); });
        }

        struct ModeOfTypeA
        {
            VQ::u64 m_entity;
            VQ::ComponentId m_component;
            const char* m_name;
        };
        //! Ends component mode and begins it again with these modes.
        void BeginAnew(std::initializer_list<ModeOfTypeA> modes)
        {
            // Drops whatever the previous case left, so that each case starts from exactly the
            // listed modes. In the first case there is nothing to end, which the collection
            // accepts.
            m_collection.EndComponentMode();
            for (const ModeOfTypeA& mode : modes)
            {
                Add(mode.m_entity, mode.m_component, TypeA, mode.m_name);
            }
            m_collection.BeginComponentMode();
        }

        // The order of these members matters. They are destroyed in reverse, so `m_collection`
        // goes first and can still drop modes and notify while the tracker, host and recorders
        // exist. It also takes the tracker's address, so the tracker is declared before it.
        VqTest::RecordingToolsApplication m_tools;
        VqTest::ViewportUiRecorder m_overlay;
        EditorHost m_host;
        ViewportEditorModeTracker m_tracker;
        ComponentModeCollection m_collection{ &m_tracker };
    };

    TEST_F(ComponentModeCollectionTest, TwoTypesOnOneEntityMakeOneModeAndCyclingRebuildsItFromTheOtherBuilder)
    {
        Add(1, 11, TypeA, "a");
        // The entity already has a mode of TypeA, so this stores a builder and makes nothing; the
        // log checked next holds "make a" alone.
        Add(1, 12, TypeB, "b");
        EXPECT_EQ(ModeLog(), std::vector<std::string>{ "make a" });
        EXPECT_TRUE(m_collection.HasMultipleComponentTypes());
        // Stays true from the first add until component mode begins, after which it reports only
        // pairs added since.
        EXPECT_TRUE(m_collection.ModesAdded());

        m_collection.BeginComponentMode();
        EXPECT_FALSE(m_collection.ModesAdded());
        EXPECT_EQ(m_collection.GetComponentTypes(), (VQStd::vector<VQ::Uuid>{ TypeA, TypeB }));
        EXPECT_EQ(m_collection.ActiveComponentMode(), TypeA);
        // Both components take part, but only the one of the active type has a mode object.
        EXPECT_TRUE(m_collection.ComponentModeInstantiated(VQ::EntityComponentIdPair(VQ::EntityId(1), 11)));
        EXPECT_FALSE(m_collection.ComponentModeInstantiated(VQ::EntityComponentIdPair(VQ::EntityId(1), 12)));

        // Forgets the lines from adding and beginning, so the comparisons below show the cycle by
        // itself.
        ModeLog().clear();
        m_overlay.m_log.clear();
        EXPECT_TRUE(m_collection.SelectNextActiveComponentMode());
        EXPECT_EQ(m_collection.ActiveComponentMode(), TypeB);
        // The replacement is built before the old mode is dropped, and the viewport controls are
        // asked for last. An entity therefore has no gap without a mode while its new one is being
        // built.
        EXPECT_EQ(ModeLog(), (std::vector<std::string>{ "make b", "drop a", "ui b" }));
        EXPECT_EQ(m_overlay.m_log, std::vector<std::string>{ "border b with back button" });
        EXPECT_EQ(m_host.m_activeTypes, std::vector<VQ::Uuid>{ TypeB });
        // A pair counts as added only under its own component type: component 12 was added with
        // TypeB, so asking with TypeA is refused even though TypeA is also present on the entity.
        EXPECT_TRUE(m_collection.AddedToComponentMode(VQ::EntityComponentIdPair(VQ::EntityId(1), 12), TypeB));
        EXPECT_FALSE(m_collection.AddedToComponentMode(VQ::EntityComponentIdPair(VQ::EntityId(1), 12), TypeA));
    }

    TEST_F(ComponentModeCollectionTest, SameTypeComponentsEachGetAModeAndARepeatedPairIsKeptOnce)
    {
        Add(1, 11, TypeA, "a1");
        Add(1, 12, TypeA, "a2");
        // Component 11 is already in, so this builder never runs and no "make again" is logged.
        Add(1, 11, TypeA, "again");
        EXPECT_EQ(ModeLog(), (std::vector<std::string>{ "make a1", "make a2" }));
        EXPECT_FALSE(m_collection.HasMultipleComponentTypes());

        std::vector<VQ::ComponentId> visited;
        m_collection.EnumerateActiveComponents(
            [&visited](const VQ::EntityComponentIdPair& pair, const VQ::Uuid& type)
            {
                EXPECT_EQ(type, TypeA);
                visited.push_back(pair.GetComponentId());
            });
        EXPECT_EQ(visited, (std::vector<VQ::ComponentId>{ 11, 12 })) << "the repeated pair is listed once";

        // The pair picks the mode, not the entity: components 11 and 12 share entity 1, and the
        // refresh reaches a2.
        m_collection.Refresh(VQ::EntityComponentIdPair(VQ::EntityId(1), 12));
        EXPECT_EQ(ModeLog().back(), "refresh a2");
    }

    // The enumeration's callback may add a mode, end component mode or ask the collection: it is given
    // exactly the components that were active when the walk began, each once, in order.
    TEST_F(ComponentModeCollectionTest, AnEnumerationCallbackMayAddEndOrAskWhileItIsCalled)
    {
        struct Case
        {
            const char* name;
            std::function<void()> inside;
            // What a second enumeration has to list once the callback has done its work.
            std::vector<VQ::ComponentId> after;
        };
        // The first case adds a TypeB component on another entity while TypeA is active, and 21 is
        // still listed afterwards. The second leaves nothing to list. The third changes nothing
        // and checks that a query in the middle of a walk is answered.
        const Case cases[] = {
            { "add a mode for another entity", [this] { Add(2, 21, TypeB, "b"); }, { 11, 12, 21 } },
            { "end component mode", [this] { m_collection.EndComponentMode(); }, {} },
            { "ask for the types", [this] { EXPECT_EQ(m_collection.GetComponentTypes().size(), 1u); },
              { 11, 12 } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            BeginAnew({ { 1, 11, "a1" }, { 1, 12, "a2" } });
            std::vector<VQ::ComponentId> visited;
            // Limits the action to the first visit, so it happens while component 12 is still
            // ahead in the walk.
            bool once = false;
            m_collection.EnumerateActiveComponents(
                [&](const VQ::EntityComponentIdPair& pair, const VQ::Uuid&)
                {
                    visited.push_back(pair.GetComponentId());
                    if (!once)
                    {
                        once = true;
                        c.inside();
                    }
                });
            // The same in each case: 21 is not visited although it was added during the walk, and
            // 12 is visited although component mode may have ended at 11.
            EXPECT_EQ(visited, (std::vector<VQ::ComponentId>{ 11, 12 }));
            std::vector<VQ::ComponentId> after;
            m_collection.EnumerateActiveComponents(
                [&](const VQ::EntityComponentIdPair& pair, const VQ::Uuid&) { after.push_back(pair.GetComponentId()); });
            EXPECT_EQ(after, c.after);
        }
        m_collection.EndComponentMode();
    }

    // A mode may end component mode or add another mode from inside a call the collection makes to it: it is
    // dropped only once the call has returned, and the walk visits the modes that were there when it began and
    // are still there.
    TEST_F(ComponentModeCollectionTest, AModeMayEndComponentModeOrAddAModeFromInsideACallToIt)
    {
        // Declared ahead of the loop so that its scope covers the modes dropped in each case; a
        // call that went on using a dropped mode is the mistake these cases look for.
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* name;
            std::function<void(ComponentModeCollection&)> walk;
            std::function<void()> inside;
            std::vector<std::string> log;
        };
        // Refreshes a single component, so only mode "a" appears in the refresh rows, while the
        // other two walks pass over the modes in turn.
        const auto refresh = [](ComponentModeCollection& collection) { collection.Refresh(VQ::EntityComponentIdPair(VQ::EntityId(1), 11)); };
        const auto ui = [](ComponentModeCollection& collection) { collection.PopulateViewportUi(); };
        const auto actions = [](ComponentModeCollection& collection) { collection.RefreshActions(); };
        const auto end = [this] { m_collection.EndComponentMode(); };
        const auto add = [this]
        {
            // Nine adds, for entities 3 to 11 with components 30 to 110, take the collection from
            // two modes to eleven. That is enough growth to expose a walk that keeps references
            // into a container which moves its elements.
            for (VQ::u64 entity = 3; entity < 12; ++entity)
            {
                Add(entity, VQ::ComponentId(entity * 10), TypeA, "late");
            }
        };
        // In the ending rows "b" is dropped at once, while "a" is held until its own call is over,
        // so "drop a" follows "back in a" and "drop b"; "b" is never called. In the adding rows
        // for controls and actions the walk carries on to "b". The action rows lack an opening
        // line because `PopulateActions` logs none.
        const Case cases[] = {
            { "a refresh ends component mode", refresh, end, { "refresh a", "back in a", "drop b", "drop a" } },
            { "the viewport controls end component mode", ui, end, { "ui a", "back in a", "drop b", "drop a" } },
            { "the actions end component mode", actions, end, { "back in a", "drop b", "drop a" } },
            { "a refresh adds modes", refresh, add, { "refresh a", "back in a" } },
            { "the viewport controls add modes", ui, add, { "ui a", "back in a", "ui b", "back in b" } },
            { "the actions add modes", actions, add, { "back in a", "back in b" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            BeginAnew({ { 1, 11, "a" }, { 2, 21, "b" } });
            // Beginning component mode also calls the modes and logs it; only what the walk causes
            // is wanted.
            ModeLog().clear();
            bool once = false;
            InsideMode() = [&c, &once](const std::string&)
            {
                // `exchange` returns the old value and sets the flag before `c.inside()` runs. The
                // first call sees false and acts; later calls, nested ones included, see true and
                // simply return to the mode, which still logs "back in ...".
                if (!std::exchange(once, true))
                {
                    c.inside();
                }
            };
            c.walk(m_collection);
            // The lambda refers to `c` and `once`, which end with this iteration, and later calls
            // to modes must not find it.
            InsideMode() = nullptr;
            std::vector<std::string> log;
            // Removes every line of the added modes, such as "make late", so the adding rows say
            // nothing about whether the walk visited them; they check only that "a" and "b" were
            // handled properly.
            std::copy_if(ModeLog().begin(), ModeLog().end(), std::back_inserter(log),
                [](const std::string& entry) { return entry.find("late") == std::string::npos; });
            EXPECT_EQ(log, c.log);
        }
        // Ends while `poison` is still in scope, since the fixture's collection outlives it.
        m_collection.EndComponentMode();
    }

    // Cycling builds each entity's mode of the new type: a builder may add modes or end component mode while it runs.
    TEST_F(ComponentModeCollectionTest, ABuilderMayAddModesOrEndComponentModeWhileCyclingBuildsIt)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* name;
            bool end;
            // The expected result of the cycle, and also whether the TypeB mode exists afterwards.
            bool cycled;
            std::vector<std::string> log;
        };
        // Both rows start with "make b", because the builder makes its mode before it interferes.
        // When it adds modes, the cycle finishes as usual. When it ends component mode, "a" is
        // dropped during the build, and the returned "b" has nowhere to go and is dropped after
        // it, without a call for its controls.
        const Case cases[] = {
            { "the builder adds modes", false, true, { "make b", "drop a", "ui b" } },
            { "the builder ends component mode", true, false, { "make b", "drop a", "drop b" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            Add(1, 11, TypeA, "a");
            // Captured by reference in the builder, which stays plain until the flag is set after
            // the begin; adding and beginning therefore cannot trigger the interference.
            bool armed = false;
            const VQ::EntityComponentIdPair pair(VQ::EntityId(1), 12);
            m_collection.AddComponentMode(pair, TypeB,
                [this, &c, &armed, pair]() -> std::unique_ptr<ComponentMode>
                {
                    auto built = std::make_unique<TestMode>(pair, TypeB, "b", VQStd::vector<ActionOverride>{});
                    // Disarms before calling into the collection, so a second run of this builder
                    // would not interfere again.
                    if (std::exchange(armed, false))
                    {
                        if (c.end)
                        {
                            // `built` is still owned by the builder here, so this end cannot drop
                            // it; the collection gets it only afterwards and has to notice that
                            // component mode is over.
                            m_collection.EndComponentMode();
                        }
                        else
                        {
                            for (VQ::u64 entity = 3; entity < 12; ++entity)
                            {
                                Add(entity, VQ::ComponentId(entity * 10), TypeA, "late");
                            }
                        }
                    }
                    return built;
                });
            m_collection.BeginComponentMode();
            ModeLog().clear();
            armed = true;
            EXPECT_EQ(m_collection.SelectNextActiveComponentMode(), c.cycled);
            std::vector<std::string> log;
            std::copy_if(ModeLog().begin(), ModeLog().end(), std::back_inserter(log),
                [](const std::string& entry) { return entry.find("late") == std::string::npos; });
            EXPECT_EQ(log, c.log);
            EXPECT_EQ(m_collection.ComponentModeInstantiated(pair), c.cycled);
            // False in both cases: the finished cycle replaced the TypeA mode, and the end dropped
            // it.
            EXPECT_FALSE(m_collection.ComponentModeInstantiated(VQ::EntityComponentIdPair(VQ::EntityId(1), 11)));
            // Clears the collection for the next case, whose builder refers to its own `c` and
            // `armed`.
            m_collection.EndComponentMode();
        }
    }

    TEST_F(ComponentModeCollectionTest, AComponentAddedFromInsideABuilderIsAddedAsIfAfterwards)
    {
        // The mode of one component takes its sibling on the same entity into component mode as it is built.
        const VQ::EntityComponentIdPair first(VQ::EntityId(1), 11);
        const VQ::EntityComponentIdPair sibling(VQ::EntityId(1), 12);
        m_collection.AddComponentMode(first, TypeA,
            [this, first]() -> std::unique_ptr<ComponentMode>
            {
                // Runs while the outer add of the same entity is unfinished, with no mode for it
                // yet. Treated as a first component, it would be given a mode of its own and the
                // log would hold "make b" too.
                Add(1, 12, TypeB, "b");
                return std::make_unique<TestMode>(first, TypeA, "a", VQStd::vector<ActionOverride>{});
            });
        EXPECT_EQ(ModeLog(), std::vector<std::string>{ "make a" }) << "one mode for the entity, of the first type";
        EXPECT_TRUE(m_collection.ComponentModeInstantiated(first));
        EXPECT_FALSE(m_collection.ComponentModeInstantiated(sibling));

        m_collection.BeginComponentMode();
        // The outer component comes first although the nested add returned earlier, so the types
        // stand as if the two adds had been made one after the other.
        EXPECT_EQ(m_collection.GetComponentTypes(), (VQStd::vector<VQ::Uuid>{ TypeA, TypeB }));
        ModeLog().clear();
        EXPECT_TRUE(m_collection.SelectNextActiveComponentMode());
        EXPECT_EQ(ModeLog(), (std::vector<std::string>{ "make b", "drop a", "ui b" })) << "both builders are found under the entity";
        EXPECT_TRUE(m_collection.AddedToComponentMode(sibling, TypeB));
        EXPECT_FALSE(m_collection.ComponentModeInstantiated(first));
    }

    TEST_F(ComponentModeCollectionTest, AnEndFromInsideAnAddsBuilderTakesTheNewModeAlong)
    {
        // As an add followed by an end: nothing of the add is left, and no mode outlives its records.
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* what;
            // When true, component 10 of the same type already has a mode on this entity, so the
            // tested add joins an existing record instead of creating one.
            bool secondOfItsType;
            std::vector<std::string> log;
        };
        // In the second row the end drops "first" while the builder of "a" is still running; "a"
        // itself is dropped only after it has been returned. The first row has nothing for the end
        // to drop but still must not keep "a".
        const Case cases[] = {
            { "the entity's first mode", false, { "make a", "drop a" } },
            { "a second component of the type being edited", true, { "make first", "make a", "drop first", "drop a" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            ModeLog().clear();
            if (c.secondOfItsType)
            {
                Add(1, 10, TypeA, "first");
            }
            const VQ::EntityComponentIdPair pair(VQ::EntityId(1), 11);
            m_collection.AddComponentMode(pair, TypeA,
                [this, pair]() -> std::unique_ptr<ComponentMode>
                {
                    // Made before the end, so that the returned mode is older than the end that
                    // has to take it along.
                    auto built = std::make_unique<TestMode>(pair, TypeA, "a", VQStd::vector<ActionOverride>{});
                    m_collection.EndComponentMode();
                    return built;
                });
            EXPECT_EQ(ModeLog(), c.log);
            EXPECT_FALSE(m_collection.ComponentModeInstantiated(pair));
            EXPECT_FALSE(m_collection.AddedToComponentMode(pair, TypeA));
            // The enumeration is checked besides the two queries, since a leftover pair could
            // still be listed without having a mode.
            int visited = 0;
            m_collection.EnumerateActiveComponents([&visited](const VQ::EntityComponentIdPair&, const VQ::Uuid&) { ++visited; });
            EXPECT_EQ(visited, 0);
            // Component mode was never begun and has been ended once inside the builder; ending it
            // again does nothing harmful and leaves the next case an empty start.
            m_collection.EndComponentMode();
        }
    }

    TEST_F(ComponentModeCollectionTest, AModeMadeInPlaceOfOneDroppedWhileCyclingIsNotTakenForIt)
    {
        // A builder that ends component mode and starts editing another entity drops the modes the cycle still has to
        // visit; the mode it makes may be given the memory of one of them, and is still a mode of its own.
        const VQ::EntityComponentIdPair late(VQ::EntityId(5), 50);
        // Shared by the builders of both entities: the first one to run takes the flag, so only a
        // single build interferes, and the cycle still has the other entity ahead of it.
        bool armed = false;
        for (VQ::u64 entity : { 1, 2 })
        {
            // Entity 1 gets components 11 and 12, entity 2 gets 21 and 22, in each case TypeA
            // first. Component mode therefore begins with "a1" and "a2", and TypeB is only built
            // by the cycle.
            Add(entity, VQ::ComponentId(entity * 10 + 1), TypeA, entity == 1 ? "a1" : "a2");
            const VQ::EntityComponentIdPair pair(VQ::EntityId(entity), VQ::ComponentId(entity * 10 + 2));
            m_collection.AddComponentMode(pair, TypeB,
                [this, &armed, pair, late]() -> std::unique_ptr<ComponentMode>
                {
                    auto built = std::make_unique<TestMode>(pair, TypeB, "b", VQStd::vector<ActionOverride>{});
                    if (std::exchange(armed, false))
                    {
                        // Drops both TypeA modes in the middle of the cycle. The add that follows
                        // makes "late" at once, of the same type as the dropped modes, so neither
                        // its type nor its address tells it from them.
                        m_collection.EndComponentMode();
                        m_collection.AddComponentMode(late, TypeA, [late]() -> std::unique_ptr<ComponentMode>
                            { return std::make_unique<TestMode>(late, TypeA, "late", VQStd::vector<ActionOverride>{}); });
                    }
                    return built;
                });
        }
        m_collection.BeginComponentMode();
        ModeLog().clear();
        // Beginning installed actions already; emptied here, the list shows whether the
        // interrupted cycle installs any.
        m_host.m_actions.clear();
        armed = true;
        EXPECT_FALSE(m_collection.SelectNextActiveComponentMode()) << "component mode ended while cycling";
        EXPECT_TRUE(m_host.m_actions.empty()) << "no actions for a component mode that ended";
        EXPECT_TRUE(m_host.m_activeTypes.empty()) << "no change of type is announced";
        EXPECT_TRUE(m_collection.ComponentModeInstantiated(late)) << ::testing::PrintToString(ModeLog());
        // Neither entity keeps a TypeB mode: not the one whose builder ended component mode, nor
        // the one the cycle had yet to reach.
        EXPECT_FALSE(m_collection.ComponentModeInstantiated(VQ::EntityComponentIdPair(VQ::EntityId(1), 12)));
        EXPECT_FALSE(m_collection.ComponentModeInstantiated(VQ::EntityComponentIdPair(VQ::EntityId(2), 22)));
        // Checked before the final end, which does drop "late". A drop at this point would mean
        // that the cycle took it for one of its old modes.
        EXPECT_EQ(std::count(ModeLog().begin(), ModeLog().end(), "drop late"), 0) << ::testing::PrintToString(ModeLog());
        m_collection.EndComponentMode();
    }

    TEST_F(ComponentModeCollectionTest, BeginAndEndInEveryOrderLeaveOneModeOrNone)
    {
        const VQ::EntityComponentIdPair pair(VQ::EntityId(1), 11);
        VqTest::LifecycleCalls<ComponentModeCollection> calls;
        // Each collection made here shares the fixture's tracker, so the state below can ask that
        // tracker whether the mode is on.
        calls.make = [this] { return std::make_unique<ComponentModeCollection>(&m_tracker); };
        calls.start = [pair](ComponentModeCollection& collection)
        {
            // A repeated start adds the same pair again. Since a repeated pair is kept once,
            // starting twice has to leave one live mode and one type.
            collection.AddComponentMode(pair, TypeA, [pair]() -> std::unique_ptr<ComponentMode>
                { return std::make_unique<TestMode>(pair, TypeA, "a", VQStd::vector<ActionOverride>{}); });
            collection.BeginComponentMode();
            return true;
        };
        calls.stop = [](ComponentModeCollection& collection) { collection.EndComponentMode(); };
        // Puts all that can be observed into one string to compare. After a single start it reads
        // "types 1, live modes 1, instantiated, mode on".
        calls.state = [this, pair](ComponentModeCollection& collection)
        {
            // `rfind` with position 0 matches only at the start of the line, so this is a prefix
            // test. The live count is taken over the whole log, so the log must not be cleared
            // between making a mode and asking for the state.
            const auto made = std::count_if(ModeLog().begin(), ModeLog().end(), [](const std::string& line) { return line.rfind("make", 0) == 0; });
            const auto dropped = std::count_if(ModeLog().begin(), ModeLog().end(), [](const std::string& line) { return line.rfind("drop", 0) == 0; });
            return "types " + std::to_string(collection.GetComponentTypes().size()) + ", live modes " + std::to_string(made - dropped) +
                (collection.ComponentModeInstantiated(pair) ? ", instantiated" : "") +
                (m_tracker.GetViewportEditorModes({ ContextId })->IsModeActive(ViewportEditorMode::Component) ? ", mode on" : "");
        };
        VqTest::RunLifecycleMatrix(calls);
    }

    TEST_F(ComponentModeCollectionTest, ModesAddedTracksOnlyNewPairs)
    {
        Add(1, 11, TypeA, "a");
        m_collection.BeginComponentMode();
        EXPECT_FALSE(m_collection.ModesAdded());
        // A pair that is already in does not count as an addition, so the flag stays false; the
        // new pair on entity 2 below does set it, although component mode is already running.
        Add(1, 11, TypeA, "a");
        EXPECT_FALSE(m_collection.ModesAdded());
        Add(2, 21, TypeA, "other");
        EXPECT_TRUE(m_collection.ModesAdded());
    }

    TEST_F(ComponentModeCollectionTest, ActionsStartWithTheCyclingPairWhenThereAreSeveralTypesAndEndWithDone)
    {
        const VQ::EntityComponentIdPair one(VQ::EntityId(1), 11), two(VQ::EntityId(2), 21);
        struct Case
        {
            const char* m_name;
            // Adds a TypeB component on entity 1. It offers no actions, so the only difference it
            // makes is the cycling pair in front.
            bool m_twoTypes;
            VQStd::vector<ActionOverride> m_first;
            VQStd::vector<ActionOverride> m_second;
            std::vector<std::string> m_expected;
        };
        // Actions with one uri are merged unless they belong to different components. For one
        // component the later replaces the earlier, leaving "x2"; an action without a component
        // gives way to "x2" of component 21; with two components both stay. "Finish" carries the
        // uri of "Done", so it takes its place and stands last although the mode offered it first.
        const Case cases[] = {
            { "one type", false, { Action(1, "x", one) }, {}, { "x", "Done" } },
            { "two types", true, { Action(1, "x", one) }, {}, { "Edit Next", "Edit Previous", "x", "Done" } },
            { "a mode replaces Done", false, { Action(0xAD9F4DA7, "Finish", one), Action(1, "x", one) }, {}, { "x", "Finish" } },
            { "same uri, different components", false, { Action(1, "x1", one) }, { Action(1, "x2", two) }, { "x1", "x2", "Done" } },
            { "same uri, same component", false, { Action(1, "x1", one), Action(1, "x2", one) }, {}, { "x2", "Done" } },
            { "same uri, one without component", false, { Action(1, "x1") }, { Action(1, "x2", two) }, { "x2", "Done" } },
        };
        for (const Case& c : cases)
        {
            // A collection of its own for each case, reporting to the same host and tracker as the
            // others; `m_collection` stays empty in this test.
            ComponentModeCollection collection(&m_tracker);
            auto add = [&collection](const VQ::EntityComponentIdPair& pair, const VQ::Uuid& type, VQStd::vector<ActionOverride> actions)
            {
                collection.AddComponentMode(pair, type,
                    [pair, type, actions]() -> std::unique_ptr<ComponentMode> { return std::make_unique<TestMode>(pair, type, "m", actions); });
            };
            add(one, TypeA, c.m_first);
            // Added even when `m_second` is empty. This is a second entity with the same type,
            // which by itself must not bring in the cycling pair: "one type" expects only "x" and
            // "Done".
            add(two, TypeA, c.m_second);
            if (c.m_twoTypes)
            {
                add(VQ::EntityComponentIdPair(VQ::EntityId(1), 12), TypeB, {});
            }
            collection.BeginComponentMode();
            EXPECT_EQ(m_host.m_actions, c.m_expected) << c.m_name;
            // Switches component mode off in the shared tracker before the next case begins it
            // again.
            collection.EndComponentMode();
        }
    }

    TEST_F(ComponentModeCollectionTest, TheCommonOverridesCarryTheirKeysAndAskTheComponentModeSystem)
    {
        // The common actions do not call the collection directly but send a request over this bus,
        // so a connected recorder is enough to see what each one asks for, and the collection
        // stays as it is.
        class SystemRecorder : public ComponentModeSystemRequestBus::Handler
        {
        public:
            SystemRecorder() { BusConnect(); }
            ~SystemRecorder() override { BusDisconnect(); }
            bool SelectNextActiveComponentMode() override { return Log("next"); }
            bool SelectPreviousActiveComponentMode() override { return Log("previous"); }
            void EndComponentMode() override { Log("end"); }
            bool Log(const char* request)
            {
                m_log.push_back(request);
                return true;
            }
            std::vector<std::string> m_log;
        };

        // Two types are needed: with a single one, the next and previous actions would not be
        // installed and the count would be 1 instead of 3.
        Add(1, 11, TypeA, "a");
        Add(1, 12, TypeB, "b");
        m_collection.BeginComponentMode();
        // Asserted rather than expected because the loop below indexes the first three entries.
        ASSERT_EQ(m_host.m_overrides.size(), 3u);
        struct Expected
        {
            VQ::u32 m_uri;
            QKeySequence m_key;
            const char* m_tip;
            const char* m_request;
        };
        // Listed in installation order, the cycling pair first and the way out last. The modes
        // here offer no actions of their own, so nothing stands between them.
        const Expected expected[] = {
            { 0xA1EEBD4A, QKeySequence(Qt::Key_Tab), "Move to the next component", "next" },
            { 0xC8B11964, QKeySequence(Qt::ShiftModifier | Qt::Key_Tab), "Move to the previous component", "previous" },
            { 0xAD9F4DA7, QKeySequence(Qt::Key_Escape), "Return to normal viewport editing", "end" },
        };
        SystemRecorder system;
        for (size_t i = 0; i < 3; ++i)
        {
            // The reference survives the callback because the recorder only logs. A request that
            // really cycled would make the host clear and refill `m_overrides`, leaving the
            // reference dangling.
            const ActionOverride& action = m_host.m_overrides[i];
            EXPECT_EQ(action.m_uri, VQ::Crc32(expected[i].m_uri)) << action.m_title.toStdString();
            EXPECT_EQ(action.m_keySequence, expected[i].m_key) << action.m_title.toStdString();
            EXPECT_EQ(action.m_tip, QString(expected[i].m_tip));
            // An invalid entity marks these actions as belonging to no single component.
            EXPECT_FALSE(action.m_entityComponentIdPair.GetEntityId().IsValid());
            // Stops the test if the callback is empty, since the next line calls it.
            ASSERT_TRUE(action.m_callback);
            action.m_callback();
            EXPECT_EQ(system.m_log.back(), expected[i].m_request);
        }
        // One request per action; a callback that sent two would pass the check on the last entry
        // but fail here.
        EXPECT_EQ(system.m_log.size(), 3u);
        m_collection.EndComponentMode();
    }

    TEST_F(ComponentModeCollectionTest, SelectingTypesWrapsAndRefusesUnknownOrUnchangedTypes)
    {
        Add(1, 11, TypeA, "a");
        Add(1, 12, TypeB, "b");
        Add(1, 13, TypeC, "c");
        m_collection.BeginComponentMode();

        // From TypeA, the first of three, going back wraps round to the last, TypeC.
        EXPECT_TRUE(m_collection.SelectPreviousActiveComponentMode());
        EXPECT_EQ(m_collection.ActiveComponentMode(), TypeC);
        // Selecting the type already being edited counts as no change and returns false; the
        // unknown type below is refused as well, and the active type stays.
        EXPECT_FALSE(m_collection.SelectActiveComponentMode(TypeC));
        EXPECT_FALSE(m_collection.SelectActiveComponentMode(VQ::Uuid::CreateRandom()));
        EXPECT_EQ(m_collection.ActiveComponentMode(), TypeC);
        EXPECT_TRUE(m_collection.SelectActiveComponentMode(TypeA));
        // Only the two successful selections are announced; the two refusals in between leave no
        // entry.
        EXPECT_EQ(m_host.m_activeTypes, (std::vector<VQ::Uuid>{ TypeC, TypeA }));
        EXPECT_TRUE(m_collection.SelectNextActiveComponentMode());
        EXPECT_EQ(m_collection.ActiveComponentMode(), TypeB);
    }

    TEST_F(ComponentModeCollectionTest, WithoutTypesCyclingIsReportedAndRefused)
    {
        // Has to exist before the calls, so that it receives their asserts.
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(m_collection.SelectNextActiveComponentMode());
        EXPECT_FALSE(m_collection.SelectPreviousActiveComponentMode());
        EXPECT_TRUE(m_collection.ActiveComponentMode().IsNull());
        // One from each cycling call and one from asking for the active type, which then answers
        // with a null id.
        EXPECT_EQ(trace.Asserts().size(), 3u);
    }

    //! Reads the collection from inside the tracker's announcements.
    class ModeListener : public ViewportEditorModeNotificationsBus::Handler
    {
    public:
        // Keeps a reference to the collection, so the listener must not outlive it; the test
        // declares it as a local while the fixture owns the collection.
        explicit ModeListener(const ComponentModeCollection& collection) : m_collection(collection) { BusConnect(ContextId); }
        ~ModeListener() override { BusDisconnect(); }
        void OnEditorModeActivated(const ViewportEditorModesInterface&, ViewportEditorMode) override
        {
            // The state is read during the call itself, so the log tells what a listener would see
            // at that moment, not what holds after the begin has finished.
            m_log.push_back(std::string("on, in mode ") + (m_collection.InComponentMode() ? "yes" : "no") + ", types " +
                std::to_string(m_collection.GetComponentTypes().size()));
        }
        void OnEditorModeDeactivated(const ViewportEditorModesInterface&, ViewportEditorMode) override
        {
            m_log.push_back(std::string("off, in mode ") + (m_collection.InComponentMode() ? "yes" : "no") + ", types " +
                std::to_string(m_collection.GetComponentTypes().size()));
        }
        const ComponentModeCollection& m_collection;
        std::vector<std::string> m_log;
    };

    TEST_F(ComponentModeCollectionTest, ListenersOfTheTrackerSeeTheStateAlreadyChanged)
    {
        // Connected before the begin, so that it hears the activation as well as the deactivation.
        ModeListener listener(m_collection);
        Add(1, 11, TypeA, "a");
        m_collection.BeginComponentMode();
        EXPECT_TRUE(m_tracker.GetViewportEditorModes({ ContextId })->IsModeActive(ViewportEditorMode::Component));
        ModeLog().clear();
        m_collection.EndComponentMode();
        // By the time the tracker speaks, the collection has already switched over: on entering it
        // is in component mode with its type listed, and on leaving it is out and its types are
        // gone. A listener may therefore rely on the collection's answers.
        EXPECT_EQ(listener.m_log, (std::vector<std::string>{ "on, in mode yes, types 1", "off, in mode no, types 0" }));
        EXPECT_EQ(ModeLog(), std::vector<std::string>{ "drop a" });
        EXPECT_FALSE(m_collection.InComponentMode());
        EXPECT_FALSE(m_collection.ComponentModeInstantiated(VQ::EntityComponentIdPair(VQ::EntityId(1), 11)));
    }

    //! Ends component mode from inside the tracker's announcement that it went on, or off.
    class EndingListener : public ViewportEditorModeNotificationsBus::Handler
    {
    public:
        // `onActivation` picks one of the two announcements, and the other is ignored.
        EndingListener(ComponentModeCollection& collection, bool onActivation)
            : m_collection(collection), m_onActivation(onActivation)
        {
            BusConnect(ContextId);
        }
        ~EndingListener() override { BusDisconnect(); }
        void OnEditorModeActivated(const ViewportEditorModesInterface&, ViewportEditorMode) override
        {
            if (m_onActivation)
            {
                // Ends component mode while `BeginComponentMode` is still on the stack, so the
                // begin has to cope with having been undone before it returns.
                m_collection.EndComponentMode();
            }
        }
        void OnEditorModeDeactivated(const ViewportEditorModesInterface&, ViewportEditorMode) override
        {
            if (!m_onActivation)
            {
                // Runs inside an end that is not finished yet. If this nested end announced the
                // deactivation again, it would come back here without stopping.
                m_collection.EndComponentMode();
            }
        }
        ComponentModeCollection& m_collection;
        bool m_onActivation;
    };

    TEST_F(ComponentModeCollectionTest, TheUndoHistoryEndsAsComponentModeDidWhateverEndsIt)
    {
        // The last step in the history says where component mode is: its undo and redo must not take the editor into a
        // component mode with nothing to edit and no "Done" to leave it.
        const std::vector<std::string> left{ "begin Stopped Editing Component", "end" };
        struct Case
        {
            const char* what;
            bool begin;
            // No value means that no listener takes part; true ends from the announcement of the
            // beginning, false from that of the end.
            std::optional<bool> endFromListenerOnActivation;
            std::vector<std::string> history;
        };
        // In the first row the log covers the whole begin, so it must not hold an entering step,
        // only the leaving one. In the second the log is cleared before the end, and the nested
        // end must not add a second leaving step. In the third nothing was entered, so nothing is
        // recorded, yet the mode must be gone.
        const Case cases[] = {
            { "ended from inside its beginning", true, true, left },
            { "ended again from inside its end", true, false, left },
            { "ended without a beginning", false, std::nullopt, {} },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            ComponentModeCollection collection(&m_tracker);
            // Declared after `collection`, so it disconnects and is destroyed first and cannot
            // call a collection that no longer exists.
            std::optional<EndingListener> listener;
            if (c.endFromListenerOnActivation)
            {
                listener.emplace(collection, *c.endFromListenerOnActivation);
            }
            const VQ::EntityComponentIdPair pair(VQ::EntityId(1), 11);
            collection.AddComponentMode(pair, TypeA, [pair]() -> std::unique_ptr<ComponentMode>
                { return std::make_unique<TestMode>(pair, TypeA, "a", VQStd::vector<ActionOverride>{}); });
            m_tools.m_log.clear();
            if (c.begin)
            {
                collection.BeginComponentMode();
                // Skipped when the listener has already ended component mode from inside the
                // begin; an explicit end here would hide what that one left behind.
                if (!c.endFromListenerOnActivation || !*c.endFromListenerOnActivation)
                {
                    // Removes the entering step, leaving only what the end records.
                    m_tools.m_log.clear();
                    collection.EndComponentMode();
                }
            }
            else
            {
                collection.EndComponentMode();
            }
            EXPECT_EQ(m_tools.m_log, c.history);
            // The history alone is not enough: the collection, its modes and the tracker must
            // agree that component mode is over.
            EXPECT_FALSE(collection.InComponentMode());
            EXPECT_FALSE(collection.ComponentModeInstantiated(pair));
            EXPECT_FALSE(m_tracker.GetViewportEditorModes({ ContextId })->IsModeActive(ViewportEditorMode::Component));
        }
    }

    TEST_F(ComponentModeCollectionTest, EnteringAndLeavingAreUndoStepsExceptDuringUndo)
    {
        Add(1, 11, TypeA, "a");
        m_collection.BeginComponentMode();
        m_collection.EndComponentMode();
        // Each change is one closed step, with "begin" followed by its "end" before the next one
        // opens.
        EXPECT_EQ(m_tools.m_log, (std::vector<std::string>{ "begin Editing Component", "end", "begin Stopped Editing Component", "end" }));

        m_tools.m_log.clear();
        // Repeats the same sequence while the tools application reports an undo in progress. No
        // step is recorded then, since a new one would disturb the history being replayed.
        m_tools.m_undoing = true;
        // The end above removed the pair, so it has to be added again before there is anything to
        // edit.
        Add(1, 11, TypeA, "a");
        m_collection.BeginComponentMode();
        m_collection.EndComponentMode();
        EXPECT_TRUE(m_tools.m_log.empty());
    }

    // A mode asked for its actions may switch the type being edited: what gets installed are the actions of the modes
    // there once the asking is over, never those of the mode the switch dropped.
    TEST_F(ComponentModeCollectionTest, TheActionsOfAModeDroppedWhileAskedForThemAreNotInstalled)
    {
        const VQ::EntityComponentIdPair a(VQ::EntityId(1), 11), b(VQ::EntityId(1), 12);
        Add(1, 11, TypeA, "a", { Action(1, "from a", a) });
        Add(1, 12, TypeB, "b", { Action(2, "from b", b) });
        m_collection.BeginComponentMode();
        bool once = false;
        // Set only after the begin, which also asks for actions and would otherwise trigger the
        // switch too early.
        InsideMode() = [&](const std::string& name)
        {
            // The name is tested first, so a call to "b" does not use up the flag. The switch
            // drops "a" while it is still being asked, and "a" then returns "from a" to the
            // interrupted refresh.
            if (name == "a" && !std::exchange(once, true))
            {
                m_collection.SelectNextActiveComponentMode();
            }
        };
        m_collection.RefreshActions();
        InsideMode() = nullptr;
        EXPECT_EQ(m_collection.ActiveComponentMode(), TypeB);
        // A complete list, so it also shows that the nested switch and the outer refresh did not
        // both leave their common actions behind: each title occurs once.
        EXPECT_EQ(m_host.m_actions, (std::vector<std::string>{ "Edit Next", "Edit Previous", "from b", "Done" }));
        m_collection.EndComponentMode();
    }

    // A builder that selects yet another type while the cycle builds it: the later choice is what is edited, and the
    // last type announced must be that one, with no mode of the abandoned type left behind on any entity.
    TEST_F(ComponentModeCollectionTest, ATypeSelectedFromInsideABuilderOfTheCycleIsTheOneEdited)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        bool armed = false;
        // Each entity gets three components: 11, 12 and 13 on entity 1, and 21, 22 and 23 on
        // entity 2, added in the order A, B, C. The cycle from TypeA therefore goes to TypeB,
        // whose builder then asks for TypeC.
        for (VQ::u64 entity : { 1, 2 })
        {
            Add(entity, VQ::ComponentId(entity * 10 + 1), TypeA, entity == 1 ? "a1" : "a2");
            const VQ::EntityComponentIdPair pairB(VQ::EntityId(entity), VQ::ComponentId(entity * 10 + 2));
            m_collection.AddComponentMode(pairB, TypeB,
                [this, &armed, pairB]() -> std::unique_ptr<ComponentMode>
                {
                    // Cleared before the nested selection, so the request is made once, by the
                    // first TypeB builder that runs.
                    if (std::exchange(armed, false))
                    {
                        m_collection.SelectActiveComponentMode(TypeC);
                    }
                    // This mode is made after TypeC has been selected, so it is out of date when
                    // the collection receives it and must be discarded.
                    return std::make_unique<TestMode>(pairB, TypeB, "b", VQStd::vector<ActionOverride>{});
                });
            Add(entity, VQ::ComponentId(entity * 10 + 3), TypeC, entity == 1 ? "c1" : "c2");
        }
        m_collection.BeginComponentMode();
        m_host.m_activeTypes.clear();
        armed = true;
        // The result is left unchecked: the type asked for was overtaken, and the test fixes only
        // which type ends up being edited.
        m_collection.SelectNextActiveComponentMode();
        EXPECT_EQ(m_collection.ActiveComponentMode(), TypeC);
        // `back()` on an empty vector is undefined, so the test stops here if nothing was
        // announced.
        ASSERT_FALSE(m_host.m_activeTypes.empty());
        EXPECT_EQ(m_host.m_activeTypes.back(), TypeC) << "the last announcement names what is edited";
        // Both entities are checked because the builder interferes at only one of them; the other
        // must not be left with a mode of TypeB, component 12 or 22, by the abandoned cycle.
        for (VQ::u64 entity : { 1, 2 })
        {
            SCOPED_TRACE(entity);
            EXPECT_TRUE(m_collection.AddedToComponentMode(VQ::EntityComponentIdPair(VQ::EntityId(entity), VQ::ComponentId(entity * 10 + 3)), TypeC));
            EXPECT_FALSE(m_collection.ComponentModeInstantiated(VQ::EntityComponentIdPair(VQ::EntityId(entity), VQ::ComponentId(entity * 10 + 2))));
        }
        m_collection.EndComponentMode();
    }
} // namespace ComponentModeCollectionTests
