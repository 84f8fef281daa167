/*
 * Exercises the action registry: contexts and their modes, actions, updaters and widget actions,
 * with the exact error texts. Callers pass callbacks for triggering, enabled state, check state
 * and widget creation, and the registry runs them in the middle of its own walks and
 * registrations. Much of the file therefore has a callback, a Qt signal or an event filter empty
 * or destroy the registry from inside, and counts how many callbacks still ran. Most tests share
 * the fixture's manager and its two contexts; after a Reset a context must be registered again
 * before any action can be.
 */
#include <VqToolsFramework/ActionManager/Action/ActionManager.h>

#include <VqToolsFramework/ActionManager/Action/EditorAction.h>

#include <Common/PoisonFreedMemory.h>
#include <Editor/EditorTestHost.h>
#include <Editor/EventWatch.h>

#include <VqCore/Interface/Interface.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using VqToolsFramework::ActionManager;
    using VqToolsFramework::ActionVisibility;

    // A template because the outcomes carry different value types. An unexpected success becomes
    // the text "<success>", so the comparison fails with a readable message instead of asking a
    // success for its error.
    template<class Outcome>
    std::string Error(const Outcome& outcome)
    {
        return outcome.IsSuccess() ? "<success>" : outcome.GetError().c_str();
    }

    VqToolsFramework::WidgetActionProperties WidgetProperties(const char* name, const char* category)
    {
        VqToolsFramework::WidgetActionProperties properties;
        properties.m_name = name;
        properties.m_category = category;
        return properties;
    }

    // Every test starts with two contexts and no actions. The second context serves to show that
    // modes and identifiers do not leak from one to the other.
    class ActionManagerTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(m_manager.RegisterActionContext("zeno.context.a", { "A" }).IsSuccess());
            ASSERT_TRUE(m_manager.RegisterActionContext("zeno.context.b", { "B" }).IsSuccess());
        }
        // Registers an action whose handler counts into m_triggered. The handler captures the
        // fixture, which holds the manager as a member and so outlives its actions.
        VqToolsFramework::ActionManagerOperationResult Register(const char* action, const char* name = "Action", const char* context = "zeno.context.a")
        {
            VqToolsFramework::ActionProperties properties;
            properties.m_name = name;
            return m_manager.RegisterAction(context, action, properties, [this]() { ++m_triggered; });
        }

        ActionManager m_manager;
        // One total for all actions made through Register, not a count for each.
        int m_triggered = 0;
    };

    // One object serves both the public and the internal interface, and it publishes itself on
    // construction.
    TEST_F(ActionManagerTest, RegistersItselfUnderBothInterfacesForItsLifetime)
    {
        EXPECT_EQ(VQ::Interface<VqToolsFramework::ActionManagerInterface>::Get(), &m_manager);
        EXPECT_EQ(VQ::Interface<VqToolsFramework::ActionManagerInternalInterface>::Get(), &m_manager);
    }

    TEST_F(ActionManagerTest, RegistrationFailuresNameTheirCause)
    {
        ASSERT_TRUE(Register("zeno.action.x").IsSuccess());
        struct Case
        {
            std::string m_got;
            std::string m_expected;
        };
        // The calls run here, in order, while the array is being filled; the loop only compares
        // texts. That works because none of the refused calls changes anything a later case relies
        // on. Registering mode "default" is refused although no test added it, since a context has
        // that mode from the start.
        const Case cases[] = {
            { Error(m_manager.RegisterActionContext("zeno.context.a", {})),
              "Action Manager - Could not register action context \"zeno.context.a\" twice." },
            // A missing context is reported even though the identifier is also taken.
            { Error(Register("zeno.action.x", "X", "zeno.context.none")),
              "Action Manager - Could not register action \"zeno.action.x\" - context \"zeno.context.none\" has not been registered." },
            { Error(Register("zeno.action.x", "X", "zeno.context.b")), "Action Manager - Could not register action \"zeno.action.x\" twice." },
            { Error(m_manager.RegisterActionContextMode("zeno.context.a", "default")),
              "Action Manager - Could not register mode \"default\" for action context \"zeno.context.a\" - mode with the same identifier already exists." },
            { Error(m_manager.RegisterActionContextMode("zeno.context.none", "edit")),
              "Action Manager - Could not register mode \"edit\" for action context \"zeno.context.none\" as this context has not been registered." },
            { Error(m_manager.GetActionName("nope")),
              "Action Manager - Could not get name of action \"nope\" as no action with that identifier was registered." },
            { Error(m_manager.SetActionCategory("nope", "c")),
              "Action Manager - Could not set name of category \"nope\" as no action with that identifier was registered." },
            { Error(m_manager.IsActionEnabled("nope")),
              "Action Manager - Could not retrieve enabled state of action \"nope\" as no action with that identifier was registered." },
            { Error(m_manager.TriggerAction("nope")),
              "Action Manager - Could not trigger action \"nope\" as no action with that identifier was registered." },
            { Error(m_manager.GetActiveActionContextMode("zeno.context.none")),
              "Action Manager - Could not retrieve active mode for action context \"zeno.context.none\" as it has not been registered." },
            { Error(m_manager.SetActiveActionContextMode("zeno.context.a", "edit")),
              "Action Manager - Could not set active mode for action context \"zeno.context.a\" to \"edit\" as the mode has not been registered." },
            { Error(m_manager.GetWidgetActionCategory("nope")),
              "Action Manager - Could not get category of widget action \"nope\" as no widget action with that identifier was registered." },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.m_got, c.m_expected);
        }
    }

    TEST_F(ActionManagerTest, TextsRoundTripAndTheNameBecomesTheQActionText)
    {
        ASSERT_TRUE(Register("zeno.action.x", "Import").IsSuccess());
        // Renames after registration, so the checks below show that the QAction follows the name
        // rather than taking it once.
        ASSERT_TRUE(m_manager.SetActionName("zeno.action.x", "Import MJCF").IsSuccess());
        ASSERT_TRUE(m_manager.SetActionDescription("zeno.action.x", "Opens the importer").IsSuccess());
        ASSERT_TRUE(m_manager.SetActionCategory("zeno.action.x", "Tools").IsSuccess());
        EXPECT_EQ(m_manager.GetActionName("zeno.action.x").GetValue(), "Import MJCF");
        EXPECT_EQ(m_manager.GetActionDescription("zeno.action.x").GetValue(), "Opens the importer");
        EXPECT_EQ(m_manager.GetActionCategory("zeno.action.x").GetValue(), "Tools");
        EXPECT_EQ(m_manager.GetAction("zeno.action.x")->text(), "Import MJCF");
        // The QAction's object name is the identifier, not the display name.
        EXPECT_EQ(m_manager.GetAction("zeno.action.x")->objectName(), "zeno.action.x");
        // No icon loads from this path, so it is forgotten.
        ASSERT_TRUE(m_manager.SetActionIconPath("zeno.action.x", "/no/such/icon.svg").IsSuccess());
        EXPECT_EQ(m_manager.GetActionIconPath("zeno.action.x").GetValue(), "");
    }

    // Worked values: 'a' is 97; the umlaut is stored in UTF-8 and begins with byte 0xC3, which is
    // 195 and as a signed char 195 - 256 = -61; an empty name gives its terminator, 0. An unknown
    // action gets the largest int and so sorts last, while names beginning with a non-ASCII byte
    // sort before all the others.
    TEST_F(ActionManagerTest, SortKeyIsTheFirstByteOfTheNameAsASignedChar)
    {
        ASSERT_TRUE(Register("empty", "").IsSuccess());
        ASSERT_TRUE(Register("apple", "apple").IsSuccess());
        // The second escape ends by itself because 'p' is not a hexadecimal digit.
        ASSERT_TRUE(Register("umlaut", "\xC3\x84pfel").IsSuccess());
        EXPECT_EQ(m_manager.GenerateActionAlphabeticalSortKey("nope"), 2147483647);
        EXPECT_EQ(m_manager.GenerateActionAlphabeticalSortKey("empty"), 0);
        EXPECT_EQ(m_manager.GenerateActionAlphabeticalSortKey("apple"), 97);
        EXPECT_EQ(m_manager.GenerateActionAlphabeticalSortKey("umlaut"), -61);
    }

    // The enabled state is stored, not worked out on reading: the callback runs when it is
    // installed, after a trigger and on an update. Triggering does not look at that state, so the
    // handler of a disabled action runs as well.
    TEST_F(ActionManagerTest, TriggerRunsTheHandlerOfADisabledActionAndUpdatesIt)
    {
        ASSERT_TRUE(Register("zeno.action.x").IsSuccess());
        EXPECT_TRUE(m_manager.IsActionEnabled("zeno.action.x").GetValue()) << "never updated";
        bool allowed = false;
        int evaluated = 0;
        ASSERT_TRUE(m_manager.InstallEnabledStateCallback("zeno.action.x", VQStd::function<bool()>()).IsSuccess());
        EXPECT_TRUE(m_manager.IsActionEnabled("zeno.action.x").GetValue()) << "an empty callback changes nothing";
        ASSERT_TRUE(m_manager.InstallEnabledStateCallback("zeno.action.x", [&]() { ++evaluated; return allowed; }).IsSuccess());
        // This read leaves the counter alone: the two evaluations expected below come from the
        // installation and the trigger.
        EXPECT_FALSE(m_manager.IsActionEnabled("zeno.action.x").GetValue());
        ASSERT_TRUE(m_manager.TriggerAction("zeno.action.x").IsSuccess());
        EXPECT_EQ(m_triggered, 1);
        EXPECT_EQ(evaluated, 2) << "installed, then triggered";
        // The changed flag has no effect until the next update runs the callback again.
        allowed = true;
        ASSERT_TRUE(m_manager.UpdateAction("zeno.action.x").IsSuccess());
        EXPECT_TRUE(m_manager.IsActionEnabled("zeno.action.x").GetValue());
    }

    TEST_F(ActionManagerTest, UpdatersRefreshTheirActionsAndRefuseDuplicates)
    {
        ASSERT_TRUE(Register("zeno.action.x").IsSuccess());
        bool allowed = true;
        ASSERT_TRUE(m_manager.InstallEnabledStateCallback("zeno.action.x", [&]() { return allowed; }).IsSuccess());
        ASSERT_TRUE(m_manager.RegisterActionUpdater("zeno.updater.selection").IsSuccess());
        // An updater without actions is no error; there is simply nothing to update.
        EXPECT_TRUE(m_manager.TriggerActionUpdater("zeno.updater.selection").IsSuccess()) << "empty updater";
        EXPECT_EQ(Error(m_manager.RegisterActionUpdater("zeno.updater.selection")),
                  "Action Manager - Could not register action updater \"zeno.updater.selection\" twice.");
        EXPECT_EQ(Error(m_manager.AddActionToUpdater("zeno.updater.none", "zeno.action.x")),
                  "Action Manager - Could not add action \"zeno.action.x\" to action updater \"zeno.updater.none\" - action updater has not been registered.");
        EXPECT_EQ(Error(m_manager.AddActionToUpdater("zeno.updater.selection", "nope")),
                  "Action Manager - Could not add action \"nope\" to action updater \"zeno.updater.selection\" - action could not be found.");
        ASSERT_TRUE(m_manager.AddActionToUpdater("zeno.updater.selection", "zeno.action.x").IsSuccess());
        EXPECT_EQ(Error(m_manager.AddActionToUpdater("zeno.updater.selection", "zeno.action.x")),
                  "Action Manager - Could not add action \"zeno.action.x\" to action updater \"zeno.updater.selection\" twice.");
        // The action was enabled when its callback was installed, so the disabled state found
        // below must come from the updater.
        allowed = false;
        ASSERT_TRUE(m_manager.TriggerActionUpdater("zeno.updater.selection").IsSuccess());
        EXPECT_FALSE(m_manager.IsActionEnabled("zeno.action.x").GetValue());
        EXPECT_EQ(Error(m_manager.TriggerActionUpdater("zeno.updater.none")),
                  "Action Manager - Could not trigger updates for action updater \"zeno.updater.none\" - action updater has not been registered.");
    }

    //! An enabled-state callback may empty the registry (the editor tearing down while a refresh runs):
    //! whatever walk ran the callback stops at the actions that are gone.
    TEST_F(ActionManagerTest, AResetFromAnEnabledStateCallbackEndsTheWalkThatRanIt)
    {
        struct Case
        {
            const char* m_what;
            std::function<void(ActionManager&)> m_walk;
        };
        // Each walk reaches the same callbacks by another route. The first three go over several
        // actions; the last updates a single one and so tests the stop between the two callbacks
        // of that action.
        const std::vector<Case> cases = {
            { "updater", [](ActionManager& m) { EXPECT_TRUE(m.TriggerActionUpdater("zeno.updater.all").IsSuccess()); } },
            { "context", [](ActionManager& m) { m.UpdateAllActionsInActionContext("zeno.context.a"); } },
            { "mode", [](ActionManager& m) { EXPECT_TRUE(m.SetActiveActionContextMode("zeno.context.a", "edit").IsSuccess()); } },
            { "one action", [](ActionManager& m) { EXPECT_TRUE(m.UpdateAction("zeno.action.b").IsSuccess()); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // The case before left the registry empty and the fixture left its contexts, so each
            // case clears everything and builds its own set.
            m_manager.Reset();
            ASSERT_TRUE(m_manager.RegisterActionContext("zeno.context.a", { "A" }).IsSuccess());
            ASSERT_TRUE(m_manager.RegisterActionContextMode("zeno.context.a", "edit").IsSuccess());
            ASSERT_TRUE(m_manager.RegisterActionUpdater("zeno.updater.all").IsSuccess());
            // Installing a callback runs it at once, so the reset may only be armed after the
            // setup, or it would empty the registry while it is being filled.
            bool armed = false;
            int evaluated = 0;
            for (const char* action : { "zeno.action.a", "zeno.action.b", "zeno.action.c" })
            {
                ASSERT_TRUE(Register(action).IsSuccess());
                ASSERT_TRUE(m_manager.InstallEnabledStateCallback(action,
                    [this, &armed, &evaluated]()
                    {
                        ++evaluated;
                        if (armed)
                        {
                            // Disarmed before the reset, so nothing captured is needed once the
                            // action holding this callback is gone.
                            armed = false;
                            m_manager.Reset();
                        }
                        return true;
                    }).IsSuccess());
                // A second callback that must not run on an action the first one destroyed.
                ASSERT_TRUE(m_manager.InstallEnabledStateCallback(action, [&evaluated]() { ++evaluated; return true; }).IsSuccess());
                ASSERT_TRUE(m_manager.AddActionToUpdater("zeno.updater.all", action).IsSuccess());
            }
            // Drops the runs caused by the installations.
            evaluated = 0;
            armed = true;
            c.m_walk(m_manager);
            // Three actions with two callbacks each could give up to six runs. The first run
            // resets the registry, so neither the second callback of that action nor the other
            // actions may follow.
            EXPECT_EQ(evaluated, 1) << "the walk stopped with the reset";
            EXPECT_FALSE(m_manager.IsActionRegistered("zeno.action.a"));
            // Reset removes contexts as well as actions, so a walk over a context must not go on
            // using it either.
            EXPECT_FALSE(m_manager.IsActionContextRegistered("zeno.context.a"));
        }
    }

    // An update asked for while the same action is being updated succeeds without running the
    // callbacks again, which keeps a callback that updates its own action from recursing.
    TEST_F(ActionManagerTest, AnActionUpdatedAgainFromItsOwnCallbackIsUpdatedOnce)
    {
        ASSERT_TRUE(Register("zeno.action.x").IsSuccess());
        int evaluated = 0;
        ASSERT_TRUE(m_manager.InstallEnabledStateCallback("zeno.action.x",
            [this, &evaluated]()
            {
                // The limit only ends the recursion if nested updates did run: the test would then
                // fail on the count rather than exhaust the stack.
                if (++evaluated < 100)
                {
                    EXPECT_TRUE(m_manager.UpdateAction("zeno.action.x").IsSuccess());
                    EXPECT_TRUE(m_manager.IsActionEnabled("zeno.action.x").IsSuccess());
                }
                // The result depends on the number of runs: one run gives true, a second would
                // give false. The enabled check below thus confirms the count.
                return evaluated % 2 == 1;
            }).IsSuccess());
        EXPECT_EQ(evaluated, 1) << "the update asked for from inside the running one is part of it";
        EXPECT_TRUE(m_manager.IsActionEnabled("zeno.action.x").GetValue());
    }

    // An action with no mode assigned is active in all modes of its context; one with modes is
    // active only in those. Inactive actions are reported as disabled even without an
    // enabled-state callback.
    TEST_F(ActionManagerTest, ModesEnableOnlyTheActionsAssignedToTheActiveOne)
    {
        EXPECT_EQ(m_manager.GetActiveActionContextMode("zeno.context.a").GetValue(), "default");
        ASSERT_TRUE(m_manager.RegisterActionContextMode("zeno.context.a", "edit").IsSuccess());
        ASSERT_TRUE(m_manager.RegisterActionContextMode("zeno.context.b", "paint").IsSuccess());
        ASSERT_TRUE(Register("zeno.action.edit").IsSuccess());
        ASSERT_TRUE(Register("zeno.action.any").IsSuccess());
        // The mode "paint" exists, but in the other context. A mode is looked up in the action's
        // own context, so it counts as not registered.
        EXPECT_EQ(Error(m_manager.AssignModeToAction("paint", "zeno.action.edit")),
                  "Action Manager - Could not set mode \"paint\" to action \"zeno.action.edit\" as no mode with that identifier was registered.");
        ASSERT_TRUE(m_manager.AssignModeToAction("edit", "zeno.action.edit").IsSuccess());
        EXPECT_FALSE(m_manager.IsActionActiveInCurrentMode("zeno.action.edit").GetValue());
        EXPECT_FALSE(m_manager.IsActionEnabled("zeno.action.edit").GetValue());
        EXPECT_TRUE(m_manager.IsActionActiveInCurrentMode("zeno.action.any").GetValue());

        // Switching the mode updates the actions of the context, so no separate update is needed
        // before the enabled state is read.
        ASSERT_TRUE(m_manager.SetActiveActionContextMode("zeno.context.a", "edit").IsSuccess());
        EXPECT_EQ(m_manager.GetActiveActionContextMode("zeno.context.a").GetValue(), "edit");
        EXPECT_TRUE(m_manager.IsActionEnabled("zeno.action.edit").GetValue());
        EXPECT_TRUE(m_manager.IsActionActiveInCurrentMode("zeno.action.any").GetValue());
        // Each context keeps an active mode of its own.
        EXPECT_EQ(m_manager.GetActiveActionContextMode("zeno.context.b").GetValue(), "default");
    }

    // A second manager made while the first holds the registry's place stays unregistered. Once the first is gone,
    // the second's actions ask the manager published then for their context's mode (none: the default mode), never
    // the one that went.
    class ActionManagerLifetimeTest : public VqTest::EditorTest
    {
    };

    TEST_F(ActionManagerLifetimeTest, ASecondManagersActionsNeverAskTheFirstForTheirModeOnceItIsGone)
    {
        auto first = std::make_unique<ActionManager>();
        ActionManager second;
        // The order matters: the second manager is made while the first is published, and it
        // registers its actions after the first has gone. The published slot is empty from here
        // on.
        first.reset();
        ASSERT_TRUE(second.RegisterActionContext("zeno.context.a", { "A" }).IsSuccess());
        ASSERT_TRUE(second.RegisterActionContextMode("zeno.context.a", "edit").IsSuccess());
        VqToolsFramework::ActionProperties properties;
        properties.m_name = "Action";
        ASSERT_TRUE(second.RegisterAction("zeno.context.a", "zeno.action.x", properties, []() {}).IsSuccess());
        const VqTest::ScopedFreedMemoryPoison poison;
        ASSERT_TRUE(second.AssignModeToAction("default", "zeno.action.x").IsSuccess());
        // With two modes assigned, the action is active if either is the current one. Nobody is
        // published to ask, so the default mode applies and the answer below is true.
        ASSERT_TRUE(second.AssignModeToAction("edit", "zeno.action.x").IsSuccess());
        EXPECT_TRUE(second.IsActionActiveInCurrentMode("zeno.action.x").GetValue());
    }

    // The registry's owner may go from inside a callback the registry runs (a state callback that closes the editor
    // part holding it): the walk or registration under way ends with it and touches nothing of it any more.
    TEST_F(ActionManagerLifetimeTest, AManagerDestroyedFromOneOfItsCallbacksIsTouchedNoMore)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_what;
            std::function<void(ActionManager&)> m_walk;
        };
        const std::vector<Case> cases = {
            { "updater", [](ActionManager& m) { EXPECT_TRUE(m.TriggerActionUpdater("zeno.updater.all").IsSuccess()); } },
            { "context", [](ActionManager& m) { m.UpdateAllActionsInActionContext("zeno.context.a"); } },
            { "mode", [](ActionManager& m) { EXPECT_TRUE(m.SetActiveActionContextMode("zeno.context.a", "edit").IsSuccess()); } },
        };
        VqToolsFramework::ActionProperties properties;
        properties.m_name = "Action";
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // Each case needs a manager of its own, since the walk destroys it. Here it is a local
            // held by pointer, as a fixture member could not be destroyed by its own callback.
            auto manager = std::make_unique<ActionManager>();
            ASSERT_TRUE(manager->RegisterActionContext("zeno.context.a", { "A" }).IsSuccess());
            ASSERT_TRUE(manager->RegisterActionContextMode("zeno.context.a", "edit").IsSuccess());
            ASSERT_TRUE(manager->RegisterActionUpdater("zeno.updater.all").IsSuccess());
            bool armed = false;
            int evaluated = 0;
            for (const char* action : { "zeno.action.a", "zeno.action.b", "zeno.action.c" })
            {
                ASSERT_TRUE(manager->RegisterAction("zeno.context.a", action, properties, []() {}).IsSuccess());
                // The pointer is captured by reference because the callback has to clear the
                // test's own variable.
                ASSERT_TRUE(manager->InstallEnabledStateCallback(action,
                    [&manager, &armed, &evaluated]()
                    {
                        ++evaluated;
                        if (armed)
                        {
                            // The flag goes down before the manager does: after the reset the
                            // callback touches none of its captures and only returns.
                            armed = false;
                            manager.reset();
                        }
                        return true;
                    }).IsSuccess());
                ASSERT_TRUE(manager->AddActionToUpdater("zeno.updater.all", action).IsSuccess());
            }
            evaluated = 0;
            armed = true;
            // The reference passed in dangles once the callback has run, so the walks look at
            // nothing but the outcome returned to them.
            c.m_walk(*manager);
            // Three actions with one callback each: only the first may run.
            EXPECT_EQ(evaluated, 1) << "the walk ended with its manager";
            // Shows that the callback did destroy the manager during the walk and that the count
            // was not low for some other reason.
            EXPECT_EQ(manager, nullptr);
            EXPECT_EQ(VQ::Interface<VqToolsFramework::ActionManagerInterface>::Get(), nullptr);
        }

        // Made while it registers, a checkable action asks its state once: a manager gone then registers nothing.
        auto manager = std::make_unique<ActionManager>();
        ASSERT_TRUE(manager->RegisterActionContext("zeno.context.a", { "A" }).IsSuccess());
        // A plain pointer for the call alone: the owning variable is cleared while the call is
        // running, and this pointer must not be used after it.
        ActionManager* registering = manager.get();
        const auto outcome = registering->RegisterCheckableAction("zeno.context.a", "zeno.action.checked", properties, []() {},
            [&manager]()
            {
                manager.reset();
                return true;
            });
        EXPECT_EQ(manager, nullptr);
        // The action has no registry left to be stored in, so even a callback that returned
        // normally ends in a failure.
        EXPECT_FALSE(outcome.IsSuccess());
    }

    // The single evaluation is the one at installation. Setting the mode that is already active
    // succeeds but skips the walk over the actions.
    TEST_F(ActionManagerTest, SettingTheActiveModeAgainUpdatesNothing)
    {
        ASSERT_TRUE(Register("zeno.action.x").IsSuccess());
        int evaluated = 0;
        ASSERT_TRUE(m_manager.InstallEnabledStateCallback("zeno.action.x", [&]() { ++evaluated; return true; }).IsSuccess());
        ASSERT_TRUE(m_manager.SetActiveActionContextMode("zeno.context.a", "default").IsSuccess());
        EXPECT_EQ(evaluated, 1);
    }

    // Actions and widget actions are kept apart: one identifier may name one of each, but not two
    // of the same kind.
    TEST_F(ActionManagerTest, WidgetActionsShareIdentifiersWithActionsAndMakeANewWidgetEachTime)
    {
        ASSERT_TRUE(Register("zeno.action.x").IsSuccess());
        ASSERT_TRUE(m_manager.RegisterWidgetAction("zeno.action.x", WidgetProperties("Zoom", "View"), []() { return new QLabel("zoom"); }).IsSuccess());
        // Refused for the identifier alone, which is taken. Empty properties and an empty
        // generator play no part, as the reset test further down registers such a widget action
        // successfully.
        EXPECT_EQ(Error(m_manager.RegisterWidgetAction("zeno.action.x", WidgetProperties("", ""), {})),
                  "Action Manager - Could not register widget action \"zeno.action.x\" twice.");
        EXPECT_EQ(m_manager.GetWidgetActionName("zeno.action.x").GetValue(), "Zoom");
        ASSERT_TRUE(m_manager.SetWidgetActionCategory("zeno.action.x", "Camera").IsSuccess());
        EXPECT_EQ(m_manager.GetWidgetActionCategory("zeno.action.x").GetValue(), "Camera");
        // The widget is made without a parent and belongs to the caller, so the test has to delete
        // it.
        std::unique_ptr<QWidget> first(m_manager.GenerateWidgetFromWidgetAction("zeno.action.x"));
        std::unique_ptr<QWidget> second(m_manager.GenerateWidgetFromWidgetAction("zeno.action.x"));
        ASSERT_NE(first, nullptr);
        EXPECT_NE(first, second);
        EXPECT_EQ(m_manager.GenerateWidgetFromWidgetAction("nope"), nullptr);
    }

    //! A generator may empty the registry (the editor tearing down while a toolbar is built) and go on using
    //! what it captured, or ask for its own widget again: the widget it makes is still the caller's, and a
    //! request from inside the generator that is running gives nothing rather than recursing without end.
    TEST_F(ActionManagerTest, AWidgetGeneratorMayResetTheRegistryOrAskForItsOwnWidget)
    {
        // Taken before the registrations, so it covers the generator and its captures from the
        // moment they are made until the test ends.
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_what;
            std::function<void(ActionManager&)> m_fromInside;
            bool m_registeredAfter;
        };
        // The last column says whether the widget action is still registered afterwards: only the
        // reset removes it. The last case shows that plain questions from inside a running
        // generator are answered as usual.
        const std::vector<Case> cases = {
            { "reset", [](ActionManager& m) { m.Reset(); }, false },
            { "its own widget again", [](ActionManager& m) { EXPECT_EQ(m.GenerateWidgetFromWidgetAction("zeno.widget.x"), nullptr); }, true },
            { "a question", [](ActionManager& m) { EXPECT_EQ(m.GetWidgetActionName("zeno.widget.x").GetValue(), "Zoom"); }, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // Removes the widget action of the previous case, whose identifier would otherwise
            // count as a duplicate. No context is registered again because widget actions need
            // none.
            m_manager.Reset();
            int calls = 0;
            // The text is read after the call that may reset the registry, so the generator's
            // captures have to outlive the registry's own entry. Its 64 characters are more than
            // common string classes keep inside the object, so the text lies in separately
            // allocated memory.
            ASSERT_TRUE(m_manager.RegisterWidgetAction("zeno.widget.x", WidgetProperties("Zoom", "View"),
                [this, &c, &calls, text = std::string(64, 'z')]()
                {
                    // Keeps a nested request from recursing for ever should it reach the generator
                    // again; the call count of 1 below would then fail.
                    if (++calls < 50)
                    {
                        c.m_fromInside(m_manager);
                    }
                    return new QLabel(QString::fromStdString(text));
                }).IsSuccess());
            std::unique_ptr<QWidget> widget(m_manager.GenerateWidgetFromWidgetAction("zeno.widget.x"));
            auto* label = qobject_cast<QLabel*>(widget.get());
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QString(64, 'z'));
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(m_manager.IsWidgetActionRegistered("zeno.widget.x"), c.m_registeredAfter);
        }
    }

    // Functions that return no outcome answer an unknown identifier with a fixed value or null.
    // The two visibility defaults differ: menus show the action when enabled, toolbars when its
    // mode is active.
    TEST_F(ActionManagerTest, UnknownIdentifiersGiveTheDocumentedDefaults)
    {
        EXPECT_EQ(m_manager.GetActionMenuVisibility("nope"), ActionVisibility::ShowWhenEnabled);
        EXPECT_EQ(m_manager.GetActionToolBarVisibility("nope"), ActionVisibility::ShowInActiveMode);
        EXPECT_EQ(m_manager.GetAction("nope"), nullptr);
        EXPECT_EQ(m_manager.GetEditorActionConst("nope"), nullptr);
        EXPECT_EQ(m_manager.GetActionContextWidgetWatcher("nope"), nullptr);
        // Returns nothing to check; it only has to come back.
        m_manager.UpdateAllActionsInActionContext("nope");
    }

    TEST_F(ActionManagerTest, ResetForgetsEverythingAndAllowsRegisteringAgain)
    {
        ASSERT_TRUE(Register("zeno.action.x").IsSuccess());
        ASSERT_TRUE(m_manager.RegisterWidgetAction("zeno.widget.x", WidgetProperties("", ""), {}).IsSuccess());
        // QPointer becomes null when its object is destroyed, which makes the destruction visible
        // without touching a dangling pointer.
        QPointer<QAction> action = m_manager.GetAction("zeno.action.x");
        ASSERT_NE(m_manager.GetActionContextWidgetWatcher("zeno.context.a"), nullptr);
        m_manager.Reset();
        EXPECT_TRUE(action.isNull()) << "the QAction went with its action";
        EXPECT_FALSE(m_manager.IsActionContextRegistered("zeno.context.a"));
        EXPECT_FALSE(m_manager.IsActionRegistered("zeno.action.x"));
        EXPECT_FALSE(m_manager.IsWidgetActionRegistered("zeno.widget.x"));
        EXPECT_EQ(m_manager.GetActionContextWidgetWatcher("zeno.context.a"), nullptr);
        // The context has to come first, because Register puts its action in this context and the
        // reset removed it.
        EXPECT_TRUE(m_manager.RegisterActionContext("zeno.context.a", {}).IsSuccess());
        EXPECT_TRUE(Register("zeno.action.x").IsSuccess());
    }

    TEST_F(ActionManagerTest, WhatAMenuHearsWhileAResetDestroysItsActionsFindsTheRegistryEmpty)
    {
        // A QAction that goes tells every menu holding it, and a host's filter there may ask the registry about it:
        // an action in the middle of its destruction must not be handed out, nor reported as registered.
        ASSERT_TRUE(Register("zeno.action.x").IsSuccess());
        QMenu menu;
        menu.addAction(m_manager.GetAction("zeno.action.x"));
        int heard = 0;
        // Starts true so that only an answer from inside the filter can make it false. The two
        // pointers start null, which is the expected answer as well, so they count only together
        // with the check that the filter was called.
        bool registered = true;
        const QAction* handedOut = nullptr;
        const VqToolsFramework::EditorAction* editorAction = nullptr;
        VqTest::OnEvent filter(QEvent::ActionRemoved, [&]
        {
            ++heard;
            registered = m_manager.IsActionRegistered("zeno.action.x");
            handedOut = m_manager.GetAction("zeno.action.x");
            editorAction = m_manager.GetEditorActionConst("zeno.action.x");
        });
        menu.installEventFilter(&filter);
        // The registry has to empty its tables before it destroys the actions: the filter runs
        // during the destruction and would otherwise find the action still listed.
        m_manager.Reset();
        // Taken off before the menu is looked at again, so the count covers only what the reset
        // caused.
        menu.removeEventFilter(&filter);
        ASSERT_EQ(heard, 1);
        EXPECT_FALSE(registered);
        EXPECT_EQ(handedOut, nullptr);
        EXPECT_EQ(editorAction, nullptr);
        EXPECT_TRUE(menu.actions().isEmpty());
        ASSERT_TRUE(m_manager.RegisterActionContext("zeno.context.a", { "A" }).IsSuccess());
        EXPECT_TRUE(Register("zeno.action.x").IsSuccess()) << "the registry works on after the reset";
    }

    TEST_F(ActionManagerTest, AResetAskedForOrARegistrationMadeWhileAResetDestroysTheActionsIsSound)
    {
        // A host's filter hearing an action go may empty the registry again, or register its own defaults anew: the
        // reset under way destroys only what it took, and what is registered meanwhile stays registered and works.
        for (const bool resetAgain : { true, false })
        {
            SCOPED_TRACE(resetAgain ? "reset again" : "registered anew");
            ASSERT_TRUE(Register("zeno.action.x").IsSuccess());
            ASSERT_TRUE(Register("zeno.action.y").IsSuccess());
            QMenu menu;
            menu.addAction(m_manager.GetAction("zeno.action.x"));
            menu.addAction(m_manager.GetAction("zeno.action.y"));
            int heard = 0;
            VqTest::OnEvent filter(QEvent::ActionRemoved, [&]
            {
                // Two actions give two events, and only the first one acts. Acting on both would
                // register the fresh action twice in the second round.
                if (++heard != 1)
                {
                    return;
                }
                if (resetAgain)
                {
                    m_manager.Reset();
                    return;
                }
                // The context can be registered here because the running reset has already emptied
                // the tables; a context still listed would be refused as a duplicate.
                EXPECT_TRUE(m_manager.RegisterActionContext("zeno.context.a", { "A" }).IsSuccess());
                EXPECT_TRUE(Register("zeno.action.fresh").IsSuccess());
            });
            menu.installEventFilter(&filter);
            m_manager.Reset();
            menu.removeEventFilter(&filter);
            // One event for each action: the nested reset neither destroys an action a second time
            // nor makes the outer one skip the second action.
            EXPECT_EQ(heard, 2);
            EXPECT_TRUE(menu.actions().isEmpty());
            EXPECT_FALSE(m_manager.IsActionRegistered("zeno.action.x"));
            EXPECT_FALSE(m_manager.IsActionRegistered("zeno.action.y"));
            // In the second round the fresh action must survive the rest of the reset, which still
            // has an action to destroy after the registration.
            EXPECT_EQ(m_manager.IsActionRegistered("zeno.action.fresh"), !resetAgain);
            if (!resetAgain)
            {
                // The counter belongs to the fixture and is not cleared between rounds, so the
                // difference is compared.
                const int before = m_triggered;
                EXPECT_TRUE(m_manager.TriggerAction("zeno.action.fresh").IsSuccess());
                EXPECT_EQ(m_triggered, before + 1);
                ASSERT_NE(m_manager.GetAction("zeno.action.fresh"), nullptr);
            }
            // Both rounds have to leave the same state behind: no actions, and the one context the
            // next round's first registration needs.
            m_manager.Reset();
            ASSERT_TRUE(m_manager.RegisterActionContext("zeno.context.a", { "A" }).IsSuccess());
        }
    }

    TEST_F(ActionManagerTest, ACheckStateCallbackThatChangesTheRegistryWhileItsActionIsMadeIsTakenIntoAccount)
    {
        // The callback first runs while its action is being made, before the registry has stored it.
        const VqTest::ScopedFreedMemoryPoison poison;
        VqToolsFramework::ActionProperties properties;
        properties.m_name = "Checked";

        // The context exists when the call starts and is gone when the check callback returns. The
        // registry has to look again before it stores the action, and the failure names the
        // missing context.
        const auto resetting = m_manager.RegisterCheckableAction("zeno.context.a", "zeno.action.reset", properties, []() {},
            [this, armed = true]() mutable
            {
                // Reads the flag and clears it in one step, before the reset, so the callback acts
                // once only. Changing a captured copy is what makes the lambda mutable.
                if (std::exchange(armed, false))
                {
                    m_manager.Reset();
                }
                return true;
            });
        EXPECT_EQ(Error(resetting),
            "Action Manager - Could not register action \"zeno.action.reset\" - context \"zeno.context.a\" has not been registered.");
        EXPECT_FALSE(m_manager.IsActionRegistered("zeno.action.reset"));

        ASSERT_TRUE(m_manager.RegisterActionContext("zeno.context.a", { "A" }).IsSuccess());
        QPointer<QAction> inner;
        const auto outer = m_manager.RegisterCheckableAction("zeno.context.a", "zeno.action.twice", properties, []() {},
            [this, &inner, armed = true]() mutable
            {
                if (std::exchange(armed, false))
                {
                    // Registers a plain action under the identifier the outer call is about to
                    // use. It succeeds because the outer action is not stored yet.
                    EXPECT_TRUE(Register("zeno.action.twice", "Inner").IsSuccess());
                    inner = m_manager.GetAction("zeno.action.twice");
                }
                return true;
            });
        // The check for duplicates has to hold after the callback as well: the outer call passed
        // it at the start and still loses to the inner registration.
        EXPECT_EQ(Error(outer), "Action Manager - Could not register action \"zeno.action.twice\" twice.");
        ASSERT_FALSE(inner.isNull()) << "the action whose registration succeeded is kept";
        // The same QAction as before, so the outer call neither replaced nor destroyed the inner
        // one.
        EXPECT_EQ(m_manager.GetAction("zeno.action.twice"), inner.data());
        EXPECT_EQ(Error(m_manager.GetActionName("zeno.action.twice")), "<success>");
        EXPECT_EQ(m_manager.GetActionName("zeno.action.twice").GetValue(), "Inner");
    }

    // The action's own Qt signals reach outside code too: a menu or button that hears the check mark or the
    // enabled state change may empty the registry, destroying the action in the middle of its update.
    TEST_F(ActionManagerTest, AResetFromASignalOfTheActionsQActionEndsItsUpdate)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_what;
            bool m_checkable;
            void (QAction::*m_signal)();
        };
        // QAction sends the same signal for both changes; the first field tells what brings it
        // about in each case.
        const Case cases[] = {
            { "the check mark", true, &QAction::changed },
            { "the enabled state", false, &QAction::changed },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            m_manager.Reset();
            ASSERT_TRUE(m_manager.RegisterActionContext("zeno.context.a", { "A" }).IsSuccess());
            ASSERT_TRUE(m_manager.RegisterActionContextMode("zeno.context.a", "edit").IsSuccess());
            // False while the action is registered, and set to true only after the signal is
            // connected, so that the later update really changes the check mark.
            bool checked = false;
            VqToolsFramework::ActionProperties properties;
            properties.m_name = "Action";
            if (c.m_checkable)
            {
                ASSERT_TRUE(m_manager.RegisterCheckableAction("zeno.context.a", "zeno.action.x", properties, [] {}, [&checked] { return checked; })
                                .IsSuccess());
            }
            else
            {
                ASSERT_TRUE(Register("zeno.action.x").IsSuccess());
                // Active in the edit mode only: leaving the default mode for another one disables it.
                ASSERT_TRUE(m_manager.AssignModeToAction("default", "zeno.action.x").IsSuccess());
            }
            int evaluated = 0;
            ASSERT_TRUE(m_manager.InstallEnabledStateCallback("zeno.action.x", [&evaluated] { ++evaluated; return true; }).IsSuccess());
            QAction* action = m_manager.GetAction("zeno.action.x");
            ASSERT_NE(action, nullptr);
            // Connected last, since a change made during the setup above would already have
            // emptied the registry.
            QObject::connect(action, c.m_signal, [this] { m_manager.Reset(); });
            checked = true;
            evaluated = 0;
            if (c.m_checkable)
            {
                EXPECT_TRUE(m_manager.UpdateAction("zeno.action.x").IsSuccess());
                // The check mark is updated before the enabled state is evaluated, so a reset from
                // its signal must keep the enabled-state callback from running at all.
                EXPECT_EQ(evaluated, 0) << "no callback of the destroyed action ran";
            }
            else
            {
                // The action is assigned to the default mode alone, so it is enabled until this
                // switch. Disabling it sends the signal, and the reset then destroys the action
                // and its context while the switch is still walking over them.
                EXPECT_TRUE(m_manager.SetActiveActionContextMode("zeno.context.a", "edit").IsSuccess());
            }
            // Confirms for both cases that the signal did fire and the reset ran; without it the
            // checks above could pass with nothing tested.
            EXPECT_FALSE(m_manager.IsActionRegistered("zeno.action.x"));
        }
    }
} // namespace
