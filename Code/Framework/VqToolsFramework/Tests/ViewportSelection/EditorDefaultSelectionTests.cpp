/*
 * Tests how the default selection owns the component mode collection, offers mouse events to modes
 * and delegates, keeps action overrides on a phantom widget, and borrows the host's actions while
 * in component mode. The fake mode, delegate and host all write to one shared log, and the tests
 * compare its order or count its pairs. Services, tools and the mode tracker have to exist before
 * a selection and outlive it. Tests that destroy the selection early hold it in a unique_ptr.
 */
#include "../ComponentMode/ViewportUiRecorder.h"
#include "ViewportSelectionTestWorld.h"

#include <VqToolsFramework/ActionManager/EditorActionRequestBus.h>
#include <VqToolsFramework/ComponentMode/ComponentModeDelegateBus.h>
#include <VqToolsFramework/ComponentMode/ComponentModeRequestBus.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTracker.h>
#include <VqToolsFramework/ViewportSelection/EditorDefaultSelection.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using namespace VqToolsFramework::ComponentModeFramework;
    using namespace ViewportSelectionTest;
    using ViewportInteraction::MouseEvent;
    using ViewportInteraction::MouseInteractionEvent;

    // Serves as both the component type and the mode type, so one id is enough for requests by
    // type.
    const VQ::Uuid ModeType = VQ::Uuid::CreateString("{D0000000-0000-4000-8000-00000000000D}");

    // One log for all the fakes, which keeps their relative order. It lives across tests, so each
    // test has to clear it before the part it checks.
    std::vector<std::string>& Log()
    {
        static std::vector<std::string> s_log;
        return s_log;
    }

    //! A component mode that logs the mouse events it is offered and answers with m_handles.
    class LoggingMode : public ComponentModeRequestBus::Handler
    {
    public:
        LoggingMode(const VQ::EntityComponentIdPair& pair, bool handles)
            : m_pair(pair), m_handles(handles)
        {
            // Connects under its own entity and component pair, so several modes of one entity can
            // be reached separately.
            BusConnect(pair);
        }
        ~LoggingMode() override { BusDisconnect(); }
        bool HandleMouseInteraction(const MouseInteractionEvent&) override
        {
            // The component id tells the modes apart, as in "mode 3".
            Log().push_back("mode " + std::to_string(m_pair.GetComponentId()));
            return m_handles;
        }
        void PostHandleMouseInteraction() override {}
        VQ::Uuid GetComponentType() const override { return ModeType; }
        VQ::Uuid GetComponentModeType() const override { return ModeType; }
        VQ::ComponentId GetComponentId() const override { return m_pair.GetComponentId(); }
        void Refresh() override {}
        // Offers no actions or viewport UI, so the phantom widget holds only overrides that a test
        // adds itself.
        VQStd::vector<ActionOverride> PopulateActions() override { return {}; }
        VQStd::vector<ViewportUi::ClusterId> PopulateViewportUi() override { return {}; }
        VQStd::string GetComponentModeName() const override { return "logging"; }

        VQ::EntityComponentIdPair m_pair;
        // True means the event counts as handled. False lets it go on to the question whether to
        // leave the mode.
        bool m_handles;
    };

    //! The component-mode delegate of one selected entity's component.
    class Delegate : public ComponentModeDelegateRequestBus::Handler
    {
    public:
        explicit Delegate(const VQ::EntityComponentIdPair& pair) : m_pair(pair) { BusConnect(pair); }
        ~Delegate() override { BusDisconnect(); }
        bool DetectEnterComponentModeInteraction(const MouseInteractionEvent& event) override
        {
            // Logged before the kind is looked at, so a test also sees the offers that were
            // declined.
            Log().push_back("detect enter");
            if (event.m_mouseEvent != MouseEvent::DoubleClick)
            {
                return false;
            }
            // Enters through the same call the selection uses for its other delegates, so the mode
            // is already added when this returns true.
            AddComponentModeOfType(ModeType);
            return true;
        }
        bool DetectLeaveComponentModeInteraction(const MouseInteractionEvent&) override
        {
            // Declines every time: the log shows that leaving was asked for, while the mode stays
            // active.
            Log().push_back("detect leave");
            return false;
        }
        // The type asked for is ignored; the builder always makes a mode of ModeType.
        void AddComponentModeOfType(VQ::Uuid) override
        {
            // The builder takes the pair by value and not this, so it does not depend on the
            // delegate being alive when it runs.
            const auto pair = m_pair;
            ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::AddComponentModes,
                EntityAndComponentModeBuilders(pair.GetEntityId(),
                    { ComponentModeBuilder(pair.GetComponentId(), ModeType, [pair]() { return std::make_unique<LoggingMode>(pair, false); }) }));
        }
        VQ::EntityComponentIdPair m_pair;
    };

    // Stands in for the host editor. In a balanced log each "suspend" has its "reenable" and each
    // "install" its "remove".
    class EditorHostActions : public EditorActionRequestBus::Handler
    {
    public:
        EditorHostActions() { BusConnect(); }
        ~EditorHostActions() override { BusDisconnect(); }
        void SuspendDefaultActions() override { Log().push_back("suspend"); }
        void ReenableDefaultActions() override { Log().push_back("reenable"); }
        void InstallActionOverrideWidget(QWidget*) override { Log().push_back("install"); }
        void RemoveActionOverrideWidget() override { Log().push_back("remove"); }
    };

    // Carries the left button and no position or modifiers, which is enough where only the kind of
    // event decides.
    MouseInteractionEvent Event(MouseEvent kind)
    {
        MouseInteractionEvent event;
        event.m_mouseEvent = kind;
        event.m_mouseInteraction.m_mouseButtons.m_mouseButtons = static_cast<VQ::u32>(ViewportInteraction::MouseButton::Left);
        return event;
    }

    //! Component modes of entity 5, one per component, each answering mouse events with its flag.
    void BeginModes(EditorDefaultSelection& selection, const std::vector<std::pair<VQ::ComponentId, bool>>& modes)
    {
        VQStd::vector<ComponentModeBuilder> builders;
        for (const auto& [component, handles] : modes)
        {
            // Every mode belongs to entity 5, the same entity the delegates in the tests use.
            const VQ::EntityComponentIdPair pair(VQ::EntityId(5), component);
            // A structured binding cannot be captured by a lambda before C++20, so the flag goes
            // through a plain local; the component id travels inside the pair.
            const bool h = handles;
            builders.emplace_back(component, ModeType, [pair, h]() { return std::make_unique<LoggingMode>(pair, h); });
        }
        selection.BeginComponentMode({ EntityAndComponentModeBuilders(VQ::EntityId(5), builders) });
    }

    class DefaultSelectionTest : public VqTest::EditorTest
    {
    protected:
        // The body runs after the members are built, so whatever the new selection logged is
        // dropped and each test starts with an empty log.
        DefaultSelectionTest() { Log().clear(); }

        ActionOverride Override(VQ::u32 uri, const char* key, const char* title, const char* tag)
        {
            ActionOverride action;
            action.m_uri = VQ::Crc32(uri);
            action.m_keySequence = QKeySequence(key);
            action.m_title = title;
            // Keeps the pointer and not the text, so the tag has to outlive the action; the tests
            // pass string literals.
            action.m_callback = [tag]() { Log().push_back(tag); };
            return action;
        }

        void BeginMode(const std::vector<std::pair<VQ::ComponentId, bool>>& modes) { BeginModes(m_selection, modes); }

        // The order matters: members are destroyed from the last to the first, so the selection
        // goes while the services, tools and tracker it works with still exist.
        WorldServices m_services;
        Tools m_tools;
        ViewportEditorModeTracker m_tracker;
        EditorDefaultSelection m_selection{ nullptr, &m_tracker };
    };

    TEST_F(DefaultSelectionTest, LivingHoldsTheDefaultModeAndTheOnlyComponentModeCollection)
    {
        // The tracker is asked by context, and the selection has entered Default for this one just
        // by being constructed.
        const ViewportEditorModeTrackerInfo info{ ContextId };
        EXPECT_TRUE(m_tracker.GetViewportEditorModes(info)->IsModeActive(ViewportEditorMode::Default));
        auto* registered = VQ::Interface<ComponentModeCollectionInterface>::Get();
        EXPECT_NE(registered, nullptr);
        {
            VqTest::RecordingTrace trace;
            // A tracker of its own keeps the second selection's Default mode away from the one
            // checked above.
            ViewportEditorModeTracker otherTracker;
            {
                EditorDefaultSelection second(nullptr, &otherTracker);
                EXPECT_TRUE(trace.HasAssert("Unexpected registration of component mode collection."));
            }
            // Checked after the second selection is gone: its destructor must not empty a slot
            // that it did not get.
            EXPECT_EQ(VQ::Interface<ComponentModeCollectionInterface>::Get(), registered) << "the first collection keeps its slot";
        }
    }

    TEST_F(DefaultSelectionTest, OverridesWithOneUriShareTheFirstActionAndRunTheirCallbacksInOrder)
    {
        // Three overrides on two uris make two actions. "Ctrl+2" and "second" are dropped because
        // uri 1 already has an action, and only callback "b" joins it.
        m_selection.AddActionOverride(Override(1, "Ctrl+1", "first", "a"));
        m_selection.AddActionOverride(Override(1, "Ctrl+2", "second", "b"));
        m_selection.AddActionOverride(Override(2, "Ctrl+3", "third", "c"));
        const QList<QAction*> actions = m_selection.PhantomWidget().actions();
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(actions[0]->shortcut(), QKeySequence("Ctrl+1"));
        EXPECT_EQ(actions[0]->text(), "first");
        actions[0]->trigger();
        EXPECT_EQ(Log(), (std::vector<std::string>{ "a", "b" }));

        Log().clear();
        // Takes away the whole action with both callbacks, leaving uri 2 as the only one.
        m_selection.RemoveActionOverride(VQ::Crc32(1));
        ASSERT_EQ(m_selection.PhantomWidget().actions().size(), 1);
        m_selection.PhantomWidget().actions()[0]->trigger();
        EXPECT_EQ(Log(), (std::vector<std::string>{ "c" }));
        m_selection.RemoveActionOverride(VQ::Crc32(99)); // unknown: nothing happens

        m_selection.ClearActionOverrides();
        EXPECT_TRUE(m_selection.PhantomWidget().actions().isEmpty());
    }

    TEST_F(DefaultSelectionTest, ACallbackThatClearsTheOverridesDoesNotEndItsOwnAction)
    {
        ActionOverride clearing = Override(1, "Ctrl+1", "clear", "first");
        clearing.m_callback = [this]()
        {
            Log().push_back("first");
            // Removes the action from inside its own trigger; the trigger still has to finish its
            // list of callbacks.
            m_selection.ClearActionOverrides();
        };
        m_selection.AddActionOverride(clearing);
        // Joins the action of uri 1, so its empty key and title have no effect.
        m_selection.AddActionOverride(Override(1, "", "", "second"));
        m_selection.PhantomWidget().actions()[0]->trigger();
        // "second" still runs although its override was cleared before its turn.
        EXPECT_EQ(Log(), (std::vector<std::string>{ "first", "second" }));
        EXPECT_TRUE(m_selection.PhantomWidget().actions().isEmpty());
    }

    //! Each row makes a selection of its own, so that one may be destroyed from inside its callbacks.
    class DefaultSelectionOverrideCallbacks : public VqTest::EditorTest
    {
    };

    TEST_F(DefaultSelectionOverrideCallbacks, ACallbackMayTriggerAgainRemoveItsOverrideOrDestroyTheSelection)
    {
        enum class Inside
        {
            TriggerAgain,
            RemoveItsOverride,
            DestroyTheSelection,
        };
        const struct Row
        {
            const char* m_what;
            Inside m_inside;
            // For the first row: the outer trigger logs "first" and triggers again; the inner one
            // logs "first", does nothing more and goes on to "second"; then the outer one reaches
            // its own "second".
            std::vector<std::string> m_log;
        } rows[] = {
            { "the same trigger again", Inside::TriggerAgain, { "first", "first", "second", "second" } },
            { "its own override removed", Inside::RemoveItsOverride, { "first", "second" } },
            { "the selection destroyed", Inside::DestroyTheSelection, { "first", "second" } },
        };
        for (const Row& row : rows)
        {
            WorldServices services;
            Tools tools;
            ViewportEditorModeTracker tracker;
            auto selection = std::make_unique<EditorDefaultSelection>(nullptr, &tracker);
            Log().clear();
            // Qt nulls a QPointer when its object is deleted, so this tells whether the action
            // went away with the selection.
            QPointer<QAction> action;
            int calls = 0;
            ActionOverride first;
            first.m_uri = VQ::Crc32(1);
            first.m_keySequence = QKeySequence("Ctrl+1");
            first.m_title = "first";
            first.m_callback = [&]
            {
                Log().push_back("first");
                // Counts over nested triggers too, so only the first call acts and triggering
                // again ends after one level.
                if (++calls > 1)
                {
                    return;
                }
                switch (row.m_inside)
                {
                case Inside::TriggerAgain: action->trigger(); break;
                case Inside::RemoveItsOverride: selection->RemoveActionOverride(VQ::Crc32(1)); break;
                // The selection, its widget and the action being triggered all go here, yet the
                // remaining callback still has to run.
                case Inside::DestroyTheSelection: selection.reset(); break;
                }
            };
            // Keeps the uri, key and title, so both callbacks end up on one action and run in the
            // order they were added.
            ActionOverride second = first;
            second.m_callback = [] { Log().push_back("second"); };
            selection->AddActionOverride(first);
            selection->AddActionOverride(second);
            action = selection->PhantomWidget().actions().at(0);
            action->trigger();
            EXPECT_EQ(Log(), row.m_log) << row.m_what << ": every callback of the trigger runs, once a trigger";
            if (selection)
            {
                // Only the row that removes its override ends with an empty widget; triggering
                // again leaves the action in place.
                EXPECT_EQ(selection->PhantomWidget().actions().isEmpty(), row.m_inside == Inside::RemoveItsOverride) << row.m_what;
            }
            else
            {
                EXPECT_TRUE(action.isNull()) << "the destroyed selection left its action behind";
                EXPECT_EQ(VQ::Interface<ComponentModeCollectionInterface>::Get(), nullptr);
            }
        }
    }

    class DefaultSelectionLifecycle : public VqTest::EditorTest
    {
    };

    TEST_F(DefaultSelectionLifecycle, TheHostGetsItsActionsBackWhateverTheOrderOfBeginEndAndDestruction)
    {
        enum class Step
        {
            Begin,
            End,
        };
        const struct Row
        {
            const char* m_what;
            // Carried out in order; the selection is destroyed after the last step in every row.
            std::vector<Step> m_steps;
        } rows[] = {
            { "destroyed in component mode", { Step::Begin } },
            { "ended twice", { Step::Begin, Step::End, Step::End } },
            { "ended without a begin", { Step::End } },
            { "begun again after the end, then destroyed", { Step::Begin, Step::End, Step::Begin } },
            { "begun twice, then destroyed", { Step::Begin, Step::Begin } },
            { "begun twice, then ended", { Step::Begin, Step::Begin, Step::End } },
        };
        for (const Row& row : rows)
        {
            WorldServices services;
            Tools tools;
            ViewportEditorModeTracker tracker;
            // Declared before the selection, so it is still there to take its actions back if the
            // selection ends component mode in its destructor.
            EditorHostActions host;
            auto selection = std::make_unique<EditorDefaultSelection>(nullptr, &tracker);
            Log().clear();
            for (Step step : row.m_steps)
            {
                if (step == Step::Begin)
                {
                    BeginModes(*selection, { { 1, false } });
                }
                else
                {
                    selection->EndComponentMode();
                }
            }
            // Rows that finish with a begin are meant to be in component mode still, so for them
            // the balance is checked only after the destruction.
            if (row.m_steps.back() == Step::End)
            {
                EXPECT_FALSE(selection->InComponentMode()) << row.m_what;
                const auto count = [](const char* entry) { return std::count(Log().begin(), Log().end(), entry); };
                // Also holds for an end without a begin, where both counts have to be zero.
                EXPECT_EQ(count("suspend"), count("reenable")) << row.m_what << ": one end hands back what the begins lent";
            }
            // Destroying a selection in component mode has to do the work of the missing end.
            selection.reset();
            const auto count = [](const char* entry) { return std::count(Log().begin(), Log().end(), entry); };
            // The host lends its actions out while the override widget is installed, and gets them back once.
            EXPECT_EQ(count("suspend"), count("reenable")) << row.m_what;
            EXPECT_EQ(count("install"), count("remove")) << row.m_what;
            EXPECT_EQ(VQ::Interface<ComponentModeCollectionInterface>::Get(), nullptr) << row.m_what;
        }
    }

    TEST_F(DefaultSelectionLifecycle, AnEntryThatFindsNothingToEditStaysOutAndTheNextOneWorks)
    {
        // No component answers for this type. It differs from ModeType so that a change to it
        // cannot find the mode already running.
        const VQ::Uuid otherType = VQ::Uuid::CreateString("{D0000000-0000-4000-8000-00000000000F}");
        const struct Row
        {
            const char* m_what;
            std::function<void(EditorDefaultSelection&)> m_enter;
        } rows[] = {
            { "a type no selected entity has", [](EditorDefaultSelection& selection) { selection.AddSelectedComponentModesOfType(ModeType); } },
            { "a begin without builders", [](EditorDefaultSelection& selection) { selection.BeginComponentMode({}); } },
            { "a change to a type no selected entity has",
                [&otherType](EditorDefaultSelection& selection)
                {
                    // Really enters first, so the change has a running mode to leave and host
                    // actions to give back.
                    BeginModes(selection, { { 1, false } });
                    selection.ChangeComponentMode(otherType);
                } },
        };
        for (const Row& row : rows)
        {
            WorldServices services;
            Tools tools;
            ViewportEditorModeTracker tracker;
            EditorHostActions host;
            EditorDefaultSelection selection(nullptr, &tracker);
            Log().clear();
            // No delegate exists yet, so a request by type finds no component to edit.
            row.m_enter(selection);
            const auto count = [](const char* entry) { return std::count(Log().begin(), Log().end(), entry); };
            EXPECT_FALSE(selection.InComponentMode()) << row.m_what << ": a component mode with no mode has no way out";
            EXPECT_EQ(count("suspend"), count("reenable")) << row.m_what;
            EXPECT_EQ(count("install"), count("remove")) << row.m_what;

            // Created only after the failed entry, so the second try has a component that answers.
            Delegate delegate(VQ::EntityComponentIdPair(VQ::EntityId(5), 1));
            // The failed entry must leave no state behind that would turn this one away.
            selection.AddSelectedComponentModesOfType(ModeType);
            EXPECT_TRUE(selection.InComponentMode()) << row.m_what;
            // One loan is still open while in component mode, so "suspend" leads by exactly one.
            EXPECT_EQ(count("suspend"), count("reenable") + 1) << row.m_what;
            selection.EndComponentMode();
            EXPECT_EQ(count("suspend"), count("reenable")) << row.m_what;
        }
    }

    TEST_F(DefaultSelectionLifecycle, AChangeOutsideComponentModeHandsTheHostBackNothingItDidNotLend)
    {
        const struct Row
        {
            const char* m_what;
            bool m_enters; //!< whether a selected entity has a component of the type
        } rows[] = {
            { "a change to a type a selected entity has", true },
            { "a change to a type no selected entity has", false },
        };
        for (const Row& row : rows)
        {
            WorldServices services;
            Tools tools;
            ViewportEditorModeTracker tracker;
            EditorHostActions host;
            // Optional so that only the row which enters has a delegate connected; the other row
            // has no component of the type.
            std::optional<Delegate> delegate;
            if (row.m_enters)
            {
                delegate.emplace(VQ::EntityComponentIdPair(VQ::EntityId(5), 1));
            }
            auto selection = std::make_unique<EditorDefaultSelection>(nullptr, &tracker);
            Log().clear();
            // With a component of the type this acts as a plain entry. Without one it has to do
            // nothing, as there is no mode to leave.
            selection->ChangeComponentMode(ModeType);
            EXPECT_EQ(selection->InComponentMode(), row.m_enters) << row.m_what;
            // Compared in full and in order, so a "reenable" or "remove" logged before the entry
            // would fail the test.
            const std::vector<std::string> lent =
                row.m_enters ? std::vector<std::string>{ "suspend", "install" } : std::vector<std::string>{};
            EXPECT_EQ(Log(), lent) << row.m_what << ": the host is given back only what it lent";

            // For the row that did not enter, this is an end without a begin and must not log a
            // lone "reenable".
            selection->EndComponentMode();
            selection.reset();
            const auto count = [](const char* entry) { return std::count(Log().begin(), Log().end(), entry); };
            EXPECT_EQ(count("suspend"), count("reenable")) << row.m_what;
            EXPECT_EQ(count("install"), count("remove")) << row.m_what;
        }
    }

    TEST_F(DefaultSelectionLifecycle, AModeThatLeavesOrEntersAgainWhileItIsBuiltLeavesTheHostBalanced)
    {
        // Building a component mode runs its own code: a mode that cannot start may ask to leave at once, or ask for
        // its type again. Whatever it asks, the editor ends in one state and the host gets back what it lent.
        const struct Row
        {
            const char* m_what;
            std::function<void()> m_inside;
        } rows[] = {
            { "leaves while built",
                [] { ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::EndComponentMode); } },
            { "asks for its type again while built",
                [] { ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::AddSelectedComponentModesOfType, ModeType); } },
            { "changes to its type while built",
                [] { ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::ChangeComponentMode, ModeType); } },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_what);
            WorldServices services;
            Tools tools;
            ViewportEditorModeTracker tracker;
            EditorHostActions host;
            // Sits on component 2 while the mode being built is on component 1, so a request by
            // type from inside the builder finds something more to add.
            Delegate delegate(VQ::EntityComponentIdPair(VQ::EntityId(5), 2));
            auto selection = std::make_unique<EditorDefaultSelection>(nullptr, &tracker);
            Log().clear();
            bool asked = false;
            const VQ::EntityComponentIdPair pair(VQ::EntityId(5), 1);
            const std::function<void()> inside = row.m_inside;
            selection->BeginComponentMode({ EntityAndComponentModeBuilders(VQ::EntityId(5),
                { ComponentModeBuilder(1, ModeType,
                    [pair, &asked, inside]()
                    {
                        // std::exchange returns the old value, so only the first build makes its
                        // request. A builder run again because of that request just returns its
                        // mode.
                        if (!std::exchange(asked, true))
                        {
                            inside();
                        }
                        // The mode is handed over even after a request to leave, so the selection
                        // receives it when component mode may already have ended.
                        return std::make_unique<LoggingMode>(pair, false);
                    }) }) });
            // If the builder had not run, the balance below would hold without testing anything.
            ASSERT_TRUE(asked);
            const auto count = [](const char* entry) { return std::count(Log().begin(), Log().end(), entry); };
            // Which state the editor ends in is left open; the number of open loans just has to
            // match it.
            const long lent = selection->InComponentMode() ? 1 : 0;
            EXPECT_EQ(count("suspend"), count("reenable") + lent) << "lent while in component mode, given back when out";
            EXPECT_EQ(count("install"), count("remove") + lent);
            selection->EndComponentMode();
            EXPECT_FALSE(selection->InComponentMode());
            EXPECT_EQ(count("suspend"), count("reenable"));
            // Component mode is already over, so the destructor must not give the actions back a
            // second time.
            selection.reset();
            EXPECT_EQ(count("suspend"), count("reenable"));
            EXPECT_EQ(count("install"), count("remove"));
        }
    }

    TEST_F(DefaultSelectionTest, AnOverrideWidgetCarriesTheActionsAddedWhileItIsSet)
    {
        QWidget other;
        // Later overrides go to this widget; the checks show that it also becomes the parent of
        // their actions.
        m_selection.SetOverridePhantomWidget(&other);
        m_selection.AddActionOverride(Override(1, "Ctrl+1", "one", "a"));
        EXPECT_EQ(other.actions().size(), 1);
        EXPECT_EQ(other.actions()[0]->parent(), &other);
        // Null goes back to the selection's own widget. The next override lands there, so the
        // count on the other widget stays at one.
        m_selection.SetOverridePhantomWidget(nullptr);
        m_selection.AddActionOverride(Override(2, "Ctrl+2", "two", "b"));
        EXPECT_EQ(other.actions().size(), 1);
        // Clears while the other widget still exists; being a local, it is destroyed before the
        // fixture's selection.
        m_selection.ClearActionOverrides();
    }

    TEST_F(DefaultSelectionTest, AWidgetDestroyedBeforeTheSelectionTakesItsActionsAlongWithoutHarm)
    {
        auto other = std::make_unique<QWidget>();
        m_selection.SetOverridePhantomWidget(other.get());
        m_selection.AddActionOverride(Override(1, "Ctrl+1", "one", "a"));
        // Taking the widget back does not move its action, which stays a child of the widget and
        // is deleted with it below.
        m_selection.SetOverridePhantomWidget(nullptr);
        other.reset(); // the override widget goes first and deletes its child action

        auto parent = std::make_unique<QWidget>();
        // Makes the phantom widget a child of this parent, so deleting the parent deletes both the
        // widget and its actions.
        m_selection.SetupActionOverrideHandler(parent.get());
        m_selection.AddActionOverride(Override(2, "Ctrl+2", "two", "b"));
        parent.reset(); // the host's window goes first and deletes its child, the phantom widget, with its action

        // Uses the uri of the lost action on purpose: a record left over from it would add the
        // callback to an action that is gone.
        m_selection.AddActionOverride(Override(2, "Ctrl+3", "three", "c"));
        const QList<QAction*> actions = m_selection.PhantomWidget().actions();
        ASSERT_EQ(actions.size(), 1) << "a fresh phantom widget carries the new override";
        EXPECT_EQ(actions[0]->shortcut(), QKeySequence("Ctrl+3")) << "a new action, not the lost one";
        actions[0]->trigger();
        // Only "c" runs; callback "b" went with the lost action.
        EXPECT_EQ(Log(), (std::vector<std::string>{ "c" }));
        // The action of this uri was deleted with its widget, so the removal has to cope with a
        // record that has no action left.
        m_selection.RemoveActionOverride(VQ::Crc32(1));
        m_selection.ClearActionOverrides();
        EXPECT_TRUE(m_selection.PhantomWidget().actions().isEmpty());
    }

    TEST_F(DefaultSelectionTest, AnOverrideWidgetDestroyedWhileSetGivesTheOverridesBackToTheOwnWidget)
    {
        // Covers the whole test, because the selection still has the widget set when it is
        // deleted.
        const VqTest::ScopedFreedMemoryPoison poison;
        auto other = std::make_unique<QWidget>();
        m_selection.SetOverridePhantomWidget(other.get());
        m_selection.AddActionOverride(Override(1, "Ctrl+1", "one", "a"));
        other.reset(); // closed by its owner without being taken back first

        // No call took the widget back, so the selection itself has to notice the deletion before
        // it adds this action.
        m_selection.AddActionOverride(Override(2, "Ctrl+2", "two", "b"));
        const QList<QAction*> actions = m_selection.PhantomWidget().actions();
        ASSERT_EQ(actions.size(), 1) << "the selection's own widget carries the new override";
        actions[0]->trigger();
        // The override of uri 1 went down with its widget and is not carried over, so only "b"
        // runs.
        EXPECT_EQ(Log(), (std::vector<std::string>{ "b" }));
        m_selection.ClearActionOverrides();
        EXPECT_TRUE(m_selection.PhantomWidget().actions().isEmpty());
    }

    TEST_F(DefaultSelectionTest, InComponentModeEveryModeSeesTheEventAndUnhandledEventsAskForLeaving)
    {
        EditorHostActions host;
        Delegate delegate(VQ::EntityComponentIdPair(VQ::EntityId(5), 1));
        // Both modes claim the event, so the check below shows that the first one does not stop
        // the second from seeing it.
        BeginMode({ { 1, true }, { 2, true } });
        ASSERT_TRUE(m_selection.InComponentMode());
        // Entering directly asks no delegate, so there is no "detect enter" in front.
        EXPECT_EQ(Log(), (std::vector<std::string>{ "suspend", "install" }));

        Log().clear();
        EXPECT_TRUE(m_selection.InternalHandleMouseViewportInteraction(Event(MouseEvent::Down)));
        EXPECT_EQ(Log().size(), 2u) << "both modes got it";

        m_selection.EndComponentMode();
        // A single mode that declines, so the event goes on to the delegate, which is asked about
        // leaving only after the mode has had its turn.
        BeginMode({ { 3, false } });
        Log().clear();
        EXPECT_FALSE(m_selection.InternalHandleMouseViewportInteraction(Event(MouseEvent::Down)));
        EXPECT_EQ(Log(), (std::vector<std::string>{ "mode 3", "detect leave" }));
    }

    TEST_F(DefaultSelectionTest, ADoubleClickThatADelegateTurnsIntoComponentModeIsNotConsumed)
    {
        EditorHostActions host;
        // Records the viewport UI calls in a log of its own, so the border can be checked apart
        // from the host's entries.
        VqTest::ViewportUiRecorder viewportUi;
        Delegate delegate(VQ::EntityComponentIdPair(VQ::EntityId(5), 1));
        // The delegate is asked but takes only double clicks, so this press leaves the selection
        // out of component mode.
        EXPECT_FALSE(m_selection.InternalHandleMouseViewportInteraction(Event(MouseEvent::Down)));
        EXPECT_FALSE(m_selection.InComponentMode());

        Log().clear();
        // False although the delegate answered true: entering the mode does not use up the event.
        EXPECT_FALSE(m_selection.InternalHandleMouseViewportInteraction(Event(MouseEvent::DoubleClick)));
        EXPECT_TRUE(m_selection.InComponentMode());
        // The host is suspended and its widget installed just once for the whole entry.
        EXPECT_EQ(Log(), (std::vector<std::string>{ "detect enter", "suspend", "install" }));

        // Changes to the type already active, which stays inside component mode; only the real end
        // below removes the border.
        m_selection.ChangeComponentMode(ModeType);
        EXPECT_TRUE(viewportUi.m_log.empty()) << "changing modes keeps the border";
        m_selection.EndComponentMode();
        EXPECT_FALSE(m_selection.InComponentMode());
        EXPECT_EQ(viewportUi.m_log, (std::vector<std::string>{ "border removed" }));
        // The host's actions come back last, after the override widget has been removed.
        EXPECT_EQ(Log().back(), "reenable");
    }

    // With no manipulator present, the pass has to answer false for each kind of event, so that it
    // stays free for the selection behind it.
    TEST_F(DefaultSelectionTest, TheManipulatorPassConsumesNeitherIdleMovesNorDoubleClicks)
    {
        EXPECT_FALSE(m_selection.InternalHandleMouseManipulatorInteraction(Event(MouseEvent::Move)));
        EXPECT_FALSE(m_selection.InternalHandleMouseManipulatorInteraction(Event(MouseEvent::DoubleClick)));
        EXPECT_FALSE(m_selection.InternalHandleMouseManipulatorInteraction(Event(MouseEvent::Down))) << "no manipulator under the cursor";
    }
    TEST_F(DefaultSelectionTest, ADoubleClickEntryListsEachComponentOnce)
    {
        // The delegate that takes the double click adds its mode, and is asked again with the others of the
        // selection for the same type. Listed twice, its component would get every vertex action twice (one
        // Ctrl+D making two copies of each selected vertex).
        EditorHostActions host;
        Delegate delegate(VQ::EntityComponentIdPair(VQ::EntityId(5), 1));
        EXPECT_FALSE(m_selection.InternalHandleMouseViewportInteraction(Event(MouseEvent::DoubleClick)));
        ASSERT_TRUE(m_selection.InComponentMode());
        // Collects ids in a vector and not a set, so a component listed twice would show as { 1, 1
        // }.
        std::vector<VQ::ComponentId> visited;
        // Goes through the registered interface, the way other code reaches the active collection,
        // and not through the fixture's member.
        VQ::Interface<ComponentModeCollectionInterface>::Get()->EnumerateActiveComponents(
            [&visited](const VQ::EntityComponentIdPair& pair, const VQ::Uuid&)
            {
                EXPECT_EQ(pair.GetEntityId(), VQ::EntityId(5));
                visited.push_back(pair.GetComponentId());
            });
        EXPECT_EQ(visited, std::vector<VQ::ComponentId>{ 1 });
    }
} // namespace
