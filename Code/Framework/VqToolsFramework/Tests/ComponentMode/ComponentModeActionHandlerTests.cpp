/*
 * Checks that entering, leaving and cycling component modes keeps the action manager's context
 * mode for the main window in step. RecordingActions takes the place of the action manager and
 * turns requests into log lines, which the tests compare with the exact sequence they expect. The
 * fixture ties a mode collection to a mode tracker, and the tests drive both directly. A
 * registration pass has to run first: until then mode changes cause no requests. Further tests
 * cover calls made from inside a mode switch, a replaced action manager, and the action that ends
 * component mode.
 */
#include <VqToolsFramework/ActionManager/ActionManagerRegistrationNotificationBus.h>
#include <VqToolsFramework/ComponentMode/ComponentModeCollection.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTracker.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/ToolsComponents/EditorNonUniformScaleComponent.h>
#include <VqToolsFramework/ToolsComponents/NonUniformScaleComponentMode.h>

#include <ActionManager/FakeActionManager.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Interface/Interface.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ComponentModeActionHandlerTests
{
    using namespace VqToolsFramework;
    using namespace VqToolsFramework::ComponentModeFramework;
    using Result = ActionManagerOperationResult;

    // EditorContext reports this id as the editor's own, and the tests pass the same id to the
    // tracker. The two must match for a tracked mode to count as one of the editor's.
    const VQ::Uuid ContextId = VQ::Uuid::CreateString("{0C0C0C0C-0000-4000-8000-0000000000AC}");
    const std::string ScaleMode = "zeno.context.mode.NonUniformScaleComponentMode";

    //! Writes the requests the handler makes into one log.
    class RecordingActions : public VqTest::FakeActionManager
    {
    public:
        Result RegisterActionContextMode(const VQStd::string& context, const VQStd::string& mode) override
        {
            return Log("context mode " + std::string(context.c_str()) + " " + mode.c_str());
        }
        Result RegisterAction(const VQStd::string& context, const VQStd::string& action, const ActionProperties& properties,
            VQStd::function<void()> handler) override
        {
            // The handler is kept instead of run, so a test can trigger the action later by
            // calling m_trigger.
            m_trigger = std::move(handler);
            return Log("action " + std::string(context.c_str()) + " " + action.c_str() + " " + properties.m_name.c_str() + " / " +
                properties.m_description.c_str() + " / " + properties.m_category.c_str());
        }
        Result InstallEnabledStateCallback(const VQStd::string&, VQStd::function<bool()> callback) override
        {
            // Kept but not logged, so installing the callback leaves no line in the expected
            // registration log.
            m_enabled = std::move(callback);
            return Result::Success();
        }
        Result RegisterActionUpdater(const VQStd::string& updater) override { return Log("updater " + std::string(updater.c_str())); }
        Result AddActionToUpdater(const VQStd::string& updater, const VQStd::string& action) override
        {
            return Log("to updater " + std::string(updater.c_str()) + " " + action.c_str());
        }
        Result TriggerActionUpdater(const VQStd::string& updater) override { return Log("trigger " + std::string(updater.c_str())); }
        Result AssignModeToAction(const VQStd::string& mode, const VQStd::string& action) override
        {
            return Log("assign " + std::string(mode.c_str()) + " " + action.c_str());
        }
        Result SetActiveActionContextMode(const VQStd::string& context, const VQStd::string& mode) override
        {
            // Logged before the hook runs. A switch made from inside the hook therefore lands
            // after this line, and the last "active" line in the log is the latest request.
            const Result result = Log("active " + std::string(context.c_str()) + " " + mode.c_str());
            // Run once, as an enabled-state callback of the real manager would run during the switch.
            if (m_onModeSwitch)
            {
                // The hook is moved out and cleared before it is called, because it may cause
                // another mode switch that enters this method again. Still in place, it would run
                // once more from inside itself. The explicit nullptr is needed since a moved-from
                // std::function need not be empty.
                std::function<void(const std::string&)> hook = std::move(m_onModeSwitch);
                m_onModeSwitch = nullptr;
                hook(mode.c_str());
            }
            return result;
        }
        std::function<void(const std::string&)> m_onModeSwitch;
        // Reports success for every request, so no test here takes a path where the manager
        // refuses.
        Result Log(const std::string& line)
        {
            m_log.push_back(line);
            return Result::Success();
        }
        std::vector<std::string> m_log;
        VQStd::function<bool()> m_enabled;
        VQStd::function<void()> m_trigger;
    };

    class EditorContext : public EditorEntityContextRequestBus::Handler
    {
    public:
        EditorContext() { BusConnect(); }
        ~EditorContext() override { BusDisconnect(); }
        VqFramework::EntityContextId GetEditorEntityContextId() override { return ContextId; }
    };

    //! A second mode class, so that cycling has somewhere to go.
    class TrailMode : public EditorBaseComponentMode
    {
    public:
        VQ_CLASS_ALLOCATOR(TrailMode, VQ::SystemAllocator)
        VQ_RTTI(TrailMode, "{0C0C0C0C-0000-4000-8000-0000000000AD}", EditorBaseComponentMode)
        using EditorBaseComponentMode::EditorBaseComponentMode;

        void Refresh() override {}
        VQStd::string GetComponentModeName() const override { return "Trail Edit Mode"; }
        VQ::Uuid GetComponentModeType() const override { return RTTI_Type(); }
    };
    // AddComponentMode takes the component type as a bare id, so no component class has to be
    // defined for it.
    const VQ::Uuid TrailComponentType = VQ::Uuid::CreateString("{0C0C0C0C-0000-4000-8000-0000000000AE}");

    class ComponentModeActionHandlerTest : public ::testing::Test
    {
    protected:
        ComponentModeActionHandlerTest()
        {
            // The registration pass makes context modes from the reflected mode classes, so a
            // class has to be reflected before the pass runs.
            Components::NonUniformScaleComponentMode::Reflect(&m_app.Serialize());
            VQ::Interface<ViewportEditorModeTrackerInterface>::Register(&m_tracker);
        }
        // Withdrawn in the destructor body, while m_tracker still exists, so the interface never
        // points at a destroyed tracker.
        ~ComponentModeActionHandlerTest() override { VQ::Interface<ViewportEditorModeTrackerInterface>::Unregister(&m_tracker); }

        // The order matters: the action registered last is added to an updater and assigned to
        // modes, so context modes and updaters come before it.
        void RunRegistrationPass()
        {
            ActionManagerRegistrationNotificationBus::Broadcast(&ActionManagerRegistrationNotifications::OnActionContextModeRegistrationHook);
            ActionManagerRegistrationNotificationBus::Broadcast(&ActionManagerRegistrationNotifications::OnActionUpdaterRegistrationHook);
            ActionManagerRegistrationNotificationBus::Broadcast(&ActionManagerRegistrationNotifications::OnActionRegistrationHook);
        }

        // The factory captures the pair and type by value, so it stays usable after this method
        // returns. The tests call this again before each new session.
        void AddScaleMode()
        {
            const VQ::EntityComponentIdPair pair(VQ::EntityId(1), 11);
            const VQ::Uuid type = Components::EditorNonUniformScaleComponent::RTTI_Type();
            m_collection.AddComponentMode(pair, type,
                [pair, type]() -> std::unique_ptr<ComponentMode> { return std::make_unique<Components::NonUniformScaleComponentMode>(pair, type); });
        }

        // Same entity as the scale mode but another component and type, which gives cycling two
        // types to move between.
        void AddTrailMode()
        {
            const VQ::EntityComponentIdPair pair(VQ::EntityId(1), 12);
            m_collection.AddComponentMode(pair, TrailComponentType,
                [pair]() -> std::unique_ptr<ComponentMode> { return std::make_unique<TrailMode>(pair, TrailComponentType); });
        }

        VqTest::ReflectionApplicationStub m_app;
        EditorContext m_context;
        RecordingActions m_actions;
        ViewportEditorModeTracker m_tracker;
        // Declared after m_tracker, whose address it takes, so it is built after the tracker and
        // destroyed before it.
        ComponentModeCollection m_collection{ &m_tracker };
    };

    TEST_F(ComponentModeActionHandlerTest, TheRegistrationPassGivesEachModeClassAContextModeAndRegistersTheDoneAction)
    {
        VqTest::RecordingTrace trace;
        RunRegistrationPass();
        // The log has to match in full and in order, so an additional or moved request fails as
        // well. The action line carries name, description and category, separated by slashes.
        EXPECT_EQ(m_actions.m_log,
            (std::vector<std::string>{
                "context mode zeno.context.editor.mainwindow " + ScaleMode,
                "updater zeno.updater.onComponentModeChanged",
                "action zeno.context.editor.mainwindow zeno.action.componentMode.end Done / Return to normal viewport editing / Component Modes",
                "to updater zeno.updater.onEntityPickingModeChanged zeno.action.componentMode.end",
                "assign SomeMode zeno.action.componentMode.end",
                "assign " + ScaleMode + " zeno.action.componentMode.end",
            }));
        // Without hot-key manager the key is skipped, and said.
        EXPECT_TRUE(trace.Saw(
            "ComponentModeActionHandler - could not get HotKeyManagerInterface on ComponentModeActionHandler OnActionRegistrationHook."));
    }

    TEST_F(ComponentModeActionHandlerTest, EnteringAndLeavingSwitchTheMainWindowsContextMode)
    {
        // A whole session before the registration pass: the collection enters and leaves as usual,
        // but the action manager hears nothing of it.
        AddScaleMode();
        m_collection.BeginComponentMode();
        m_collection.EndComponentMode();
        EXPECT_TRUE(m_actions.m_log.empty()) << "nothing before the registration pass";

        VqTest::RecordingTrace trace;
        RunRegistrationPass();
        m_actions.m_log.clear();
        AddScaleMode();
        m_collection.BeginComponentMode();
        // The context mode is switched first and the updater triggered afterwards, so whatever the
        // updater refreshes already meets the new mode.
        EXPECT_EQ(m_actions.m_log,
            (std::vector<std::string>{ "active zeno.context.editor.mainwindow " + ScaleMode, "trigger zeno.updater.onComponentModeChanged" }));
        m_actions.m_log.clear();
        m_collection.EndComponentMode();
        EXPECT_EQ(m_actions.m_log,
            (std::vector<std::string>{ "active zeno.context.editor.mainwindow default", "trigger zeno.updater.onComponentModeChanged" }));

        m_actions.m_log.clear();
        // Focus changes go through the same tracker for the same context, so the empty log shows
        // that only component mode is acted on.
        m_tracker.ActivateMode({ ContextId }, ViewportEditorMode::Focus);
        m_tracker.DeactivateMode({ ContextId }, ViewportEditorMode::Focus);
        EXPECT_TRUE(m_actions.m_log.empty());
    }

    TEST_F(ComponentModeActionHandlerTest, CyclingTheComponentTypeMakesTheNewModesClassTheActiveContextMode)
    {
        // Must come before the registration pass, which would otherwise know only the scale mode.
        m_app.Serialize().Class<TrailMode, EditorBaseComponentMode>(nullptr);
        VqTest::RecordingTrace trace;
        RunRegistrationPass();
        AddScaleMode();
        AddTrailMode();
        m_collection.BeginComponentMode();
        // The last part is the class name, not the "Trail Edit Mode" text that
        // GetComponentModeName returns.
        const std::string trailMode = "zeno.context.mode.TrailMode";
        const std::vector<std::string> toTrail{ "active zeno.context.editor.mainwindow " + trailMode,
            "trigger zeno.updater.onComponentModeChanged" };
        const std::vector<std::string> toScale{ "active zeno.context.editor.mainwindow " + ScaleMode,
            "trigger zeno.updater.onComponentModeChanged" };

        m_actions.m_log.clear();
        // The scale mode was added first and is active on entry, so the first step goes to the
        // trail mode. With two types the second step returns to the scale mode.
        ASSERT_TRUE(m_collection.SelectNextActiveComponentMode());
        EXPECT_EQ(m_actions.m_log, toTrail);

        m_actions.m_log.clear();
        ASSERT_TRUE(m_collection.SelectNextActiveComponentMode());
        EXPECT_EQ(m_actions.m_log, toScale) << "the cycle wraps back to the first type";
        m_collection.EndComponentMode();
    }

    TEST_F(ComponentModeActionHandlerTest, WhatTheMainWindowsModeSwitchDoesFromInsideLeavesModeAndContextAgreeing)
    {
        // fromInside runs while the action manager is still handling the context mode switch.
        // whileLeaving chooses which switch that is: the one caused by entering or the one caused
        // by leaving.
        struct Case
        {
            const char* name;
            bool whileLeaving;
            std::function<void(ComponentModeCollection&)> fromInside;
            bool inComponentModeAfter;
        };
        // The two "ask" rows show that the collection has already changed its state when the
        // manager is called: true while entering, false while leaving. Entering again during entry
        // keeps the one session, and entering again while leaving does not bring the mode back.
        const Case cases[] = {
            { "entering: leave again", false, [](ComponentModeCollection& collection) { collection.EndComponentMode(); }, false },
            { "entering: ask", false, [](ComponentModeCollection& collection) { EXPECT_TRUE(collection.InComponentMode()); }, true },
            { "entering: enter again", false, [](ComponentModeCollection& collection) { collection.BeginComponentMode(); }, true },
            { "leaving: leave again", true, [](ComponentModeCollection& collection) { collection.EndComponentMode(); }, false },
            { "leaving: ask", true, [](ComponentModeCollection& collection) { EXPECT_FALSE(collection.InComponentMode()); }, false },
            { "leaving: enter again", true, [](ComponentModeCollection& collection) { collection.BeginComponentMode(); }, false },
        };
        VqTest::RecordingTrace trace;
        RunRegistrationPass();
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            AddScaleMode();
            if (!test.whileLeaving)
            {
                m_actions.m_onModeSwitch = [this, &test](const std::string&) { test.fromInside(m_collection); };
            }
            m_collection.BeginComponentMode();
            if (test.whileLeaving)
            {
                // Set only after entering is done; since the hook runs once, setting it earlier
                // would spend it on the wrong switch.
                m_actions.m_onModeSwitch = [this, &test](const std::string&) { test.fromInside(m_collection); };
                m_collection.EndComponentMode();
            }
            // Keeps a hook that did not fire from running in the cleanup at the end of the row.
            m_actions.m_onModeSwitch = nullptr;
            EXPECT_EQ(m_collection.InComponentMode(), test.inComponentModeAfter);
            // The collection, the tracker and the last requested context mode are checked one
            // after another, since a nested call could leave one of them behind.
            EXPECT_EQ(m_tracker.GetViewportEditorModes({ ContextId })->IsModeActive(ViewportEditorMode::Component), test.inComponentModeAfter);
            std::string lastMode;
            for (const std::string& line : m_actions.m_log)
            {
                // rfind with start position 0 can match only at the beginning, so this is a prefix
                // test. It also passes over the registration lines that are still in the log
                // during the first row.
                if (line.rfind("active ", 0) == 0)
                {
                    // Takes what follows the last space: "active zeno.context.editor.mainwindow
                    // default" gives "default".
                    lastMode = line.substr(line.rfind(' ') + 1);
                }
            }
            EXPECT_EQ(lastMode, test.inComponentModeAfter ? ScaleMode : std::string("default"));
            // Ends the session for rows that stay in component mode. The log is cleared
            // afterwards, so the lines of this exit do not reach the next row.
            m_collection.EndComponentMode();
            m_actions.m_log.clear();
        }
    }

    TEST_F(ComponentModeActionHandlerTest, ModeSwitchesGoToTheActionManagerInPlaceNotToOneThatWent)
    {
        VqTest::RecordingTrace trace;
        RunRegistrationPass();
        m_actions.m_log.clear();
        // The action manager's system component made its managers again: the old one is gone.
        VQ::Interface<ActionManagerInterface>::Unregister(&m_actions);
        // A full session with no manager in place: entering and leaving must go through without
        // reaching the old one.
        AddScaleMode();
        m_collection.BeginComponentMode();
        m_collection.EndComponentMode();
        EXPECT_TRUE(m_actions.m_log.empty()) << "a withdrawn manager is not called";
        {
            // Constructing it is enough to put it in place, as its log below shows, and the inner
            // scope ends its time there before m_actions is registered again.
            RecordingActions replacement;
            AddScaleMode();
            m_collection.BeginComponentMode();
            m_collection.EndComponentMode();
            EXPECT_TRUE(m_actions.m_log.empty());
            EXPECT_EQ(replacement.m_log,
                (std::vector<std::string>{ "active zeno.context.editor.mainwindow " + ScaleMode, "trigger zeno.updater.onComponentModeChanged",
                    "active zeno.context.editor.mainwindow default", "trigger zeno.updater.onComponentModeChanged" }));
        }
        VQ::Interface<ActionManagerInterface>::Register(&m_actions);
    }

    TEST_F(ComponentModeActionHandlerTest, TheDoneActionEndsComponentModeAndIsDisabledWhilePicking)
    {
        VqTest::RecordingTrace trace;
        RunRegistrationPass();
        // Stops the test if no callback was installed, because calling an empty function on the
        // next line would not be a usable check.
        ASSERT_TRUE(m_actions.m_enabled);
        EXPECT_TRUE(m_actions.m_enabled());
        // The callback looks at the tracker each time it is called, so one installed callback
        // answers true, then false while picking, then true again.
        m_tracker.ActivateMode({ ContextId }, ViewportEditorMode::Pick);
        EXPECT_FALSE(m_actions.m_enabled());
        m_tracker.DeactivateMode({ ContextId }, ViewportEditorMode::Pick);
        EXPECT_TRUE(m_actions.m_enabled());

        class EndListener : public ComponentModeSystemRequestBus::Handler
        {
        public:
            EndListener() { BusConnect(); }
            ~EndListener() override { BusDisconnect(); }
            void EndComponentMode() override { ++m_ends; }
            int m_ends = 0;
        } system;
        // The action asks for the end of component mode over the system request bus and does not
        // call the collection itself. The listener therefore counts one request, although no
        // component mode was entered in this test.
        m_actions.m_trigger();
        EXPECT_EQ(system.m_ends, 1);
    }
} // namespace ComponentModeActionHandlerTests
