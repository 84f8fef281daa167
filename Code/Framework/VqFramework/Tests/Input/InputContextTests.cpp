/*
 * Runs input mappings, contexts and the context component against fake devices, from a raw key
 * event to the mapped output. A device channel sends its event to listeners in priority order; a
 * context passes it to its mappings, and a mapping that follows it sends an event of its own, as a
 * channel of that context. Ticking the context takes ended mappings to Idle and ends those whose
 * sources went up unheard. Listeners placed above or below the context record, take or react to
 * these events, in some cases by removing the mapping or destroying the context in the middle of
 * one. The component cases build contexts from configurations, set in code or loaded from JSON.
 */
#include "InputTestDevice.h"

#include <VqFramework/Input/Channels/InputChannelAnalog.h>
#include <VqFramework/Input/Channels/InputChannelDigital.h>
#include <VqFramework/Input/Contexts/InputContextComponent.h>
#include <VqFramework/Input/Mappings/InputMappingAnd.h>
#include <VqFramework/Input/Mappings/InputMappingOr.h>

#include <VqCore/Component/Entity.h>

#include <Tests/Common/QuarantinedObject.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace
{
    using VqFramework::InputChannelId;
    using VqFramework::InputContext;
    using VqFramework::InputDeviceId;
    using VqFramework::InputMappingAnd;
    using VqFramework::InputMappingOr;
    using State = VqFramework::InputChannel::State;
    using VqInputTest::Recorder;
    using VqInputTest::TestDevice;

    // Activates the context at construction, so the cases need no Activate of their own. The
    // priority places it relative to the listeners: at 10 it hears events before a Recorder at 0,
    // and with consume set it keeps those it processed from going further down.
    InputContext::InitData Listening(int priority, bool consume)
    {
        InputContext::InitData data;
        data.priority = priority;
        data.autoActivate = true;
        data.consumesProcessedInput = consume;
        return data;
    }

    // Adds the sources first and the mapping to the context last, so the context receives it
    // complete. The caller gets a second reference; a case that drops the result leaves the
    // context as the owner that keeps the mapping alive. A failed add is reported but does not
    // stop the case, and the mapping is still returned.
    template<class Mapping>
    VQStd::shared_ptr<Mapping> AddMapping(InputContext& context, const char* name, std::initializer_list<const char*> sources)
    {
        auto mapping = VQStd::make_shared<Mapping>(InputChannelId(name), context);
        for (const char* source : sources)
        {
            mapping->AddSourceInput(InputChannelId(source));
        }
        EXPECT_TRUE(context.AddInputMapping(mapping));
        return mapping;
    }

    //! Records only the events of one channel.
    struct Watch : VqFramework::InputChannelEventListener
    {
        // The first priority lets it hear an event before a context or another listener can
        // consume it. It returns false throughout, so watching does not change what the others
        // receive.
        explicit Watch(const char* name)
            : InputChannelEventListener(VqFramework::InputChannelEventListener::GetPriorityFirst(), true)
            , m_id(name)
        {
        }
        bool OnInputChannelEventFiltered(const VqFramework::InputChannel& channel) override
        {
            if (channel.GetInputChannelId() == m_id)
            {
                // Copies name, state, value and delta out of the channel, because the channel
                // changes with its next event and may be gone by the time the case looks.
                m_events.push_back({ channel.GetInputChannelId().GetName(), channel.GetState(), channel.GetValue(), channel.GetDelta() });
            }
            return false;
        }
        InputChannelId m_id;
        std::vector<VqInputTest::RecordedEvent> m_events;
    };

    TEST(InputMappings, AndBeginsWhenTheLastSourceIsHeldAndEndsWithTheFirstRelease)
    {
        TestDevice keyboard(InputDeviceId("keyboard"));
        auto& ctrl = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_modifier_ctrl_l");
        auto& s = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_alphanumeric_S");
        InputContext context("test_context", Listening(10, true));
        auto save = AddMapping<InputMappingAnd>(context, "save", { "keyboard_key_modifier_ctrl_l", "keyboard_key_alphanumeric_S" });
        Watch watch("save");
        Recorder below(0);

        // One of two sources is held, so the mapping sends nothing. The context still consumes the
        // key because the mapping processed it, and the recorder at priority 0 stays empty.
        ctrl.ProcessRawInputEvent(true);
        EXPECT_TRUE(watch.m_events.empty());
        EXPECT_TRUE(below.m_events.empty()) << "processed, so consumed";
        // With both held, the value is (1 + 1) / 2 = 1. Releasing S alone ends the mapping
        // although Ctrl is still down, and the value drops to 0 with a delta of -1.
        s.ProcessRawInputEvent(true);
        s.ProcessRawInputEvent(false);
        ASSERT_EQ(watch.m_events.size(), 2u);
        EXPECT_EQ(watch.m_events[0].m_state, State::Began);
        EXPECT_EQ(watch.m_events[0].m_value, 1.0f);
        EXPECT_EQ(watch.m_events[0].m_delta, 1.0f);
        EXPECT_EQ(watch.m_events[1].m_state, State::Ended);
        EXPECT_EQ(watch.m_events[1].m_value, 0.0f);
        EXPECT_EQ(watch.m_events[1].m_delta, -1.0f);
        context.TickInputDevice();
        EXPECT_TRUE(save->IsStateIdle());
        EXPECT_EQ(watch.m_events.size(), 2u) << "Ended falls to Idle without an event";
    }

    TEST(InputMappings, AndAveragesTheHeldSourcesAndKeepsToOneDeviceIndex)
    {
        TestDevice pad0(InputDeviceId("gamepad", 0));
        TestDevice pad1(InputDeviceId("gamepad", 1));
        auto& trigger = pad0.Add<VqFramework::InputChannelAnalog>("gamepad_trigger_l2");
        auto& button = pad0.Add<VqFramework::InputChannelDigital>("gamepad_button_a");
        auto& otherButton = pad1.Add<VqFramework::InputChannelDigital>("gamepad_button_a");
        InputContext context("test_context", Listening(0, false));
        auto mapping = AddMapping<InputMappingAnd>(context, "aim", { "gamepad_trigger_l2", "gamepad_button_a" });

        // Gamepad 0 has to hold a source before the other gamepad is tried, since it is the held
        // source that ties the mapping to one device index.
        trigger.ProcessRawInputEvent(0.5f);
        // The event is handed to the mapping directly, so its own answer is seen. The channel name
        // matches a source; the device index alone makes it refuse.
        EXPECT_FALSE(mapping->ProcessPotentialSourceInputEvent(otherButton)) << "another gamepad cannot join while gamepad 0 holds a source";
        button.ProcessRawInputEvent(true);
        EXPECT_TRUE(mapping->IsStateBegan());
        // The average of trigger and button is (0.5 + 1) / 2 = 0.75.
        EXPECT_FLOAT_EQ(mapping->GetValue(), 0.75f);
        EXPECT_FLOAT_EQ(mapping->CalculateAverageValue(), 0.75f);
    }

    TEST(InputMappings, AndForgetsARemovedSourceThatWasHeld)
    {
        TestDevice keyboard(InputDeviceId("keyboard"));
        auto& a = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_alphanumeric_A");
        auto& b = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_alphanumeric_B");
        auto& c = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_alphanumeric_C");
        InputContext context("test_context", Listening(0, false));
        auto mapping = AddMapping<InputMappingAnd>(context, "combo", { "keyboard_key_alphanumeric_A", "keyboard_key_alphanumeric_B", "keyboard_key_alphanumeric_C" });
        a.ProcessRawInputEvent(true);
        // Removing a source also has to drop the record that it was held. Otherwise A and B would
        // make two records for the two sources left, B and C, and the mapping would begin with C
        // still up.
        EXPECT_TRUE(mapping->RemoveSourceInput(InputChannelId("keyboard_key_alphanumeric_A")));
        b.ProcessRawInputEvent(true);
        EXPECT_FALSE(mapping->IsActive()) << "A's record must not stand in for C";
        c.ProcessRawInputEvent(true);
        EXPECT_TRUE(mapping->IsStateBegan());
    }

    //! Takes the release of one channel before any context hears it, as a console or menu that opens on top does.
    struct ReleaseTaker : VqFramework::InputChannelEventListener
    {
        explicit ReleaseTaker(const char* name)
            : InputChannelEventListener(VqFramework::InputChannelEventListener::GetPriorityFirst(), true)
            , m_id(name)
        {
        }
        // Returning true consumes the event, so listeners further down do not hear it. Only the
        // Ended event of the named channel is taken; its presses pass through, which is how a
        // mapping comes to hold a source without hearing it go up.
        bool OnInputChannelEventFiltered(const VqFramework::InputChannel& channel) override
        {
            return channel.GetInputChannelId() == m_id && channel.IsStateEnded();
        }
        InputChannelId m_id;
    };

    // A mapping held by sources whose releases went unheard stayed held, every source up, until one of them sent
    // again (an OR follows only its latest source event). It ends on the next tick instead.
    TEST(InputMappings, AHeldMappingEndsOnTheTickAfterItsSourcesWentUpUnheard)
    {
        // Two kinds of mapping times two ways of missing a release give four runs, and devices,
        // context and mapping are built anew in each.
        for (const bool isAnd : { false, true })
        {
            for (const bool takenAbove : { false, true })
            {
                SCOPED_TRACE(std::string(isAnd ? "and, " : "or, ") + (takenAbove ? "release taken above" : "context inactive"));
                TestDevice keyboard(InputDeviceId("keyboard"));
                auto& a = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_alphanumeric_A");
                auto& b = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_alphanumeric_B");
                InputContext context("test_context", Listening(0, false));
                // The list is a named variable because both branches below use it; the array
                // behind it lives as long as the variable does.
                const std::initializer_list<const char*> sources{ "keyboard_key_alphanumeric_A", "keyboard_key_alphanumeric_B" };
                // The two branches yield pointers to different classes, so each is converted to
                // the common base type to let the conditional have one type.
                const VQStd::shared_ptr<VqFramework::InputMapping> mapping = isAnd
                    ? VQStd::shared_ptr<VqFramework::InputMapping>(AddMapping<InputMappingAnd>(context, "move", sources))
                    : VQStd::shared_ptr<VqFramework::InputMapping>(AddMapping<InputMappingOr>(context, "move", sources));
                Watch watch("move");

                a.ProcessRawInputEvent(true);
                // An OR is active with A alone, an AND needs both.
                if (isAnd)
                {
                    b.ProcessRawInputEvent(true);
                }
                // Ticks once while the sources are still held, to tell the later end apart from
                // one that any tick would cause. It sends no event either, or the count of two
                // below would not hold.
                context.TickInputDevice();
                EXPECT_TRUE(mapping->IsActive()) << "held sources keep the output held across ticks";
                {
                    ReleaseTaker takerA("keyboard_key_alphanumeric_A");
                    ReleaseTaker takerB("keyboard_key_alphanumeric_B");
                    // Each run misses the release in one way only. With the context inactive, the
                    // takers are disconnected; otherwise they stay connected and the context keeps
                    // listening.
                    if (!takenAbove)
                    {
                        context.Deactivate();
                        takerA.Disconnect();
                        takerB.Disconnect();
                    }
                    a.ProcessRawInputEvent(false);
                    // In the OR run B was never pressed, so this call changes nothing there.
                    b.ProcessRawInputEvent(false);
                    // In the runs where the release was taken above, the context is already active
                    // and this call has no effect on the outcome.
                    context.Activate();
                }
                EXPECT_TRUE(mapping->IsActive()) << "nothing told the mapping yet";
                context.TickInputDevice();
                // The first event is the Began of the press, the second the Ended that the tick
                // produced, with value 0 and a delta of 0 - 1 = -1. The next tick moves the
                // mapping to Idle and adds no event.
                ASSERT_EQ(watch.m_events.size(), 2u);
                EXPECT_EQ(watch.m_events[1].m_state, State::Ended);
                EXPECT_FLOAT_EQ(watch.m_events[1].m_value, 0.0f);
                EXPECT_FLOAT_EQ(watch.m_events[1].m_delta, -1.0f);
                EXPECT_FALSE(mapping->IsActive());
                context.TickInputDevice();
                EXPECT_TRUE(mapping->IsStateIdle());
                EXPECT_EQ(watch.m_events.size(), 2u);
            }
        }
    }

    // A held source whose release the mapping never hears stays recorded: the chord then fired on its other key
    // alone, and a second gamepad was shut out for good by a button the first no longer held.
    TEST(InputMappings, AndDoesNotCountASourceReleasedWhileItWasNotListening)
    {
        enum class Missed
        {
            ContextInactive,
            ReleaseTakenAbove,
        };
        for (const Missed missed : { Missed::ContextInactive, Missed::ReleaseTakenAbove })
        {
            SCOPED_TRACE(missed == Missed::ContextInactive ? "context inactive" : "release taken above");
            TestDevice pad0(InputDeviceId("gamepad", 0));
            TestDevice pad1(InputDeviceId("gamepad", 1));
            auto& shoulder = pad0.Add<VqFramework::InputChannelDigital>("gamepad_button_l1");
            auto& button = pad0.Add<VqFramework::InputChannelDigital>("gamepad_button_a");
            auto& otherShoulder = pad1.Add<VqFramework::InputChannelDigital>("gamepad_button_l1");
            auto& otherButton = pad1.Add<VqFramework::InputChannelDigital>("gamepad_button_a");
            InputContext context("test_context", Listening(0, false));
            auto mapping = AddMapping<InputMappingAnd>(context, "special", { "gamepad_button_l1", "gamepad_button_a" });

            shoulder.ProcessRawInputEvent(true);
            {
                // The taker lives for this block only, so it is gone before gamepad 1 sends its
                // events and cannot take one of those.
                ReleaseTaker taker("gamepad_button_l1");
                if (missed == Missed::ContextInactive)
                {
                    context.Deactivate();
                    taker.Disconnect();
                }
                shoulder.ProcessRawInputEvent(false);
                context.Activate();
            }
            // The channel itself is up even though the mapping did not hear of it. The mapping can
            // therefore find out by looking at the channel, which the expectations below depend
            // on.
            ASSERT_FALSE(shoulder.IsActive());

            // If the old record of the shoulder button still counted, this press would complete
            // the pair. The mapping has to drop records of channels that are no longer active
            // before it decides.
            button.ProcessRawInputEvent(true);
            EXPECT_FALSE(mapping->IsActive()) << "the shoulder button is up";
            EXPECT_FLOAT_EQ(mapping->GetValue(), 0.0f);
            button.ProcessRawInputEvent(false);

            // Both buttons now come from index 1. A leftover record of gamepad 0 would tie the
            // mapping to index 0 and refuse them; without one, the pair begins with (1 + 1) / 2 =
            // 1.
            otherShoulder.ProcessRawInputEvent(true);
            otherButton.ProcessRawInputEvent(true);
            EXPECT_TRUE(mapping->IsStateBegan()) << "gamepad 0 holds nothing: gamepad 1 may play";
            EXPECT_FLOAT_EQ(mapping->GetValue(), 1.0f);
        }
    }

    TEST(InputMappings, OrFollowsTheLatestSourceEvent)
    {
        TestDevice keyboard(InputDeviceId("keyboard"));
        auto& a = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_alphanumeric_A");
        auto& b = keyboard.Add<VqFramework::InputChannelAnalog>("test_analog_b");
        InputContext context("test_context", Listening(0, false));
        auto mapping = AddMapping<InputMappingOr>(context, "either", { "keyboard_key_alphanumeric_A", "test_analog_b" });
        Watch watch("either");

        a.ProcessRawInputEvent(true);
        b.ProcessRawInputEvent(0.25f);
        EXPECT_EQ(mapping->GetValue(), 0.25f);
        // The delta is that of the source event, 0.25 - 0 = 0.25. Measured against the mapping's
        // own previous value it would be 0.25 - 1 = -0.75.
        EXPECT_EQ(mapping->GetDelta(), 0.25f);
        b.ProcessRawInputEvent(0.0f);
        // A is already held, so this is an Updated event of the key. The mapping had ended with B,
        // which is why it begins again here instead of updating.
        a.ProcessRawInputEvent(true);
        std::vector<State> states;
        for (const auto& event : watch.m_events)
        {
            states.push_back(event.m_state);
        }
        EXPECT_EQ(states, (std::vector<State>{ State::Began, State::Updated, State::Ended, State::Began })) << "B's release ends it although A is held";
        context.TickInputDevice();
        EXPECT_TRUE(mapping->IsStateBegan()) << "ticking leaves an active mapping alone";
    }

    TEST(InputMappings, SourcesAreAddedAndRemovedOnce)
    {
        VqTest::RecordingTrace trace;
        InputContext context("test_context");
        // The mapping stands on its own and is not added to the context. The context still has to
        // outlive it, which the order of declaration takes care of.
        InputMappingAnd mapping(InputChannelId("combo"), context);
        EXPECT_TRUE(mapping.AddSourceInput(InputChannelId("x")));
        // Channel ids compare without regard to case, so X is the same source as x. The warning
        // prints the name as it was passed in, not the one already stored.
        EXPECT_FALSE(mapping.AddSourceInput(InputChannelId("X")));
        EXPECT_FALSE(mapping.RemoveSourceInput(InputChannelId("y")));
        InputMappingOr orMapping(InputChannelId("either"), context);
        EXPECT_FALSE(orMapping.RemoveSourceInput(InputChannelId("y")));
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{ "InputMappingAnd: Input mapping (combo) already contains an input source with id: X, cannot add",
                                        "InputMappingAnd: Input mapping (combo) does not contain an input source with id: y, cannot remove",
                                        "InputMappingOr: Input mapping (either) does not contain an input source with id: y, cannot remove" }));
    }

    TEST(InputMappings, ConfigurationsRefuseEmptyTakenOrSourcelessNames)
    {
        TestDevice keyboard(InputDeviceId("keyboard"));
        keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_alphanumeric_A");
        InputContext context("test_context");
        // Created after the device and the context, so it records only what the configurations
        // below report.
        VqTest::RecordingTrace trace;
        VqFramework::InputMappingAnd::Config andConfig;
        EXPECT_EQ(andConfig.CreateInputMapping(context), nullptr);
        EXPECT_EQ(andConfig.GetNameLabelOverride(), "<Input Mapping>");
        andConfig.m_outputInputChannelName = "keyboard_key_alphanumeric_A";
        // This configuration has no sources in either call, yet each call reports just one error,
        // about the name. The name is therefore checked before the sources, and creation stops at
        // the first failure.
        EXPECT_EQ(andConfig.CreateInputMapping(context), nullptr);
        VqFramework::InputMappingOr::Config orConfig;
        // A fresh name gets past the checks for empty and taken names, so the missing sources are
        // what is reported.
        orConfig.m_outputInputChannelName = "fresh";
        EXPECT_EQ(orConfig.CreateInputMapping(context), nullptr);
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "InputMappingAnd::Config: Cannot create input mapping with empty name.",
                                      "InputMappingAnd::Config: Cannot create input mapping 'keyboard_key_alphanumeric_A' with non-unique name.",
                                      "InputMappingOr::Config: Cannot create input mapping 'fresh' with no source inputs." }));

        orConfig.m_sourceInputChannelNames.resize(1);
        orConfig.m_sourceInputChannelNames[0].m_inputChannelName = "keyboard_key_alphanumeric_A";
        // Unlike CreateInputMapping, this also puts the result into the context. The size of one
        // afterwards shows too that the refused attempts left nothing behind.
        auto mapping = orConfig.CreateInputMappingAndAddToContext(context);
        ASSERT_NE(mapping, nullptr);
        EXPECT_EQ(context.GetInputChannelsById().size(), 1u);
        EXPECT_EQ(orConfig.GetNameLabelOverride(), "fresh");
    }

    TEST(InputContexts, HigherContextsConsumeOnlyWhenAsked)
    {
        TestDevice keyboard(InputDeviceId("keyboard"));
        auto& key = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_edit_space");
        for (bool consume : { true, false })
        {
            // Both contexts are built anew for each run, while the key stays. At priority 10 the
            // first hears the key before the second at 0.
            InputContext high("test_high", Listening(10, consume));
            InputContext low("test_low", Listening(0, false));
            auto highJump = AddMapping<InputMappingOr>(high, "jump_high", { "keyboard_key_edit_space" });
            auto lowJump = AddMapping<InputMappingOr>(low, "jump_low", { "keyboard_key_edit_space" });
            key.ProcessRawInputEvent(true);
            EXPECT_TRUE(highJump->IsActive());
            // Both contexts name the same key, so the lower one follows exactly when the higher
            // one does not consume.
            EXPECT_EQ(lowJump->IsActive(), !consume) << consume;
            key.ProcessRawInputEvent(false);
            // The first release ends the key, the second takes it from Ended to Idle. Without it,
            // the press of the next run would not start from Idle.
            key.ProcessRawInputEvent(false);
        }
    }

    TEST(InputContexts, OnlyTheFirstMappingOfAContextProcessesASharedSource)
    {
        TestDevice keyboard(InputDeviceId("keyboard"));
        auto& key = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_edit_tab");
        InputContext context("test_context", Listening(0, false));
        auto first = AddMapping<InputMappingOr>(context, "first", { "keyboard_key_edit_tab" });
        auto second = AddMapping<InputMappingOr>(context, "second", { "keyboard_key_edit_tab" });
        key.ProcessRawInputEvent(true);
        // Holds when exactly one of the two is active. It does not fix which one, so the order in
        // which the context walks its mappings remains open.
        EXPECT_NE(first->IsActive(), second->IsActive());
    }

    TEST(InputContexts, MappingsFedByTheirOwnOutputsProcessEachEventOnce)
    {
        // Configurations are data: a mapping may name its own output as a source, or two
        // mappings each other's. Their output events must not feed them again without end.
        TestDevice keyboard(InputDeviceId("keyboard"));
        auto& a = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_alphanumeric_A");
        auto& b = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_alphanumeric_B");
        InputContext context("test_context", Listening(0, false));
        // After A begins this mapping, its own Began event matches its second source. Were it fed
        // again, it would turn Updated and send a second event, so both its state and its event
        // count are checked.
        auto loop = AddMapping<InputMappingOr>(context, "loop", { "keyboard_key_alphanumeric_A", "loop" });
        auto ping = AddMapping<InputMappingOr>(context, "ping", { "keyboard_key_alphanumeric_B", "pong" });
        // An AND with a single source follows that source alone. B begins ping, ping begins pong,
        // and the event of pong names a source of ping again; there the chain has to stop.
        auto pong = AddMapping<InputMappingAnd>(context, "pong", { "ping" });
        Watch watchLoop("loop");
        Watch watchPing("ping");
        Watch watchPong("pong");

        a.ProcessRawInputEvent(true);
        EXPECT_TRUE(loop->IsStateBegan());
        EXPECT_EQ(watchLoop.m_events.size(), 1u);
        b.ProcessRawInputEvent(true);
        EXPECT_TRUE(ping->IsStateBegan());
        EXPECT_TRUE(pong->IsStateBegan());
        EXPECT_EQ(watchPing.m_events.size(), 1u);
        EXPECT_EQ(watchPong.m_events.size(), 1u);
    }

    TEST(InputContexts, AListenerMayRemoveAMappingWhenItEnds)
    {
        // The context holds the only reference to the mapping: a listener that removes the
        // mapping on its Ended event must not pull it away from under its own event, or
        // from under a walk of the context's mappings.
        struct RemoveOnEnd : VqFramework::InputChannelEventListener
        {
            // Keeps a reference to the context itself, not to the unique_ptr that owns it. In the
            // destruction run the unique_ptr is already null when the Ended event arrives, while
            // the object is still there to be asked.
            explicit RemoveOnEnd(InputContext& context)
                : InputChannelEventListener(0, true)
                , m_context(context)
            {
            }
            bool OnInputChannelEventFiltered(const VqFramework::InputChannel& channel) override
            {
                // The key's own Ended event reaches this listener too, and the lookup keeps it
                // from being treated as a mapping. It also keeps an id that is no longer in the
                // context from being removed a second time.
                if (channel.IsStateEnded() && m_context.GetInputChannelsById().contains(channel.GetInputChannelId()))
                {
                    // The name is copied before the removal, which drops the context's reference
                    // to the mapping that is sending this event.
                    m_removed.push_back(channel.GetInputChannelId().GetName());
                    m_context.RemoveInputMapping(channel.GetInputChannelId());
                }
                return false;
            }
            InputContext& m_context;
            std::vector<std::string> m_removed;
        };
        enum class End
        {
            Release,
            Constrained,
            Destruction,
            UnheardReleaseThenTick
        };
        for (End end : { End::Release, End::Constrained, End::Destruction, End::UnheardReleaseThenTick })
        {
            TestDevice keyboard(InputDeviceId("keyboard"));
            auto& key = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_escape");
            auto context = std::make_unique<InputContext>("test_context", Listening(10, false));
            RemoveOnEnd listener(*context);
            for (const char* name : { "menu", "back", "pause" })
            {
                // The returned pointer is dropped on purpose: the removal is a real trial only
                // when the context holds the last reference. Three mappings on one key leave
                // others in the container while it is being walked.
                AddMapping<InputMappingOr>(*context, name, { "keyboard_key_escape" });
            }
            key.ProcessRawInputEvent(true);
            std::string active;
            // Only one mapping of a context follows a shared key, and which one depends on the
            // order in which the context walks them. The loop finds its name, and the assertion
            // stops the case should none be active.
            for (const auto& [id, channel] : context->GetInputChannelsById())
            {
                active = channel->IsActive() ? id.GetName() : active;
            }
            ASSERT_FALSE(active.empty());
            switch (end)
            {
            case End::Release:
                key.ProcessRawInputEvent(false);
                break;
            case End::Constrained:
                // Calls the handler directly, without going through the application's lifecycle
                // bus. The key stays held, so the Ended event comes from the context and not from
                // a release.
                context->OnApplicationConstrained(VqFramework::ApplicationLifecycleEvents::Event::None);
                break;
            case End::Destruction:
                context.reset();
                break;
            case End::UnheardReleaseThenTick:
                // The release falls into the time when the context does not listen, so it is the
                // tick that ends the mapping, in the middle of the context's walk over its
                // mappings.
                context->Deactivate();
                key.ProcessRawInputEvent(false);
                context->Activate();
                context->TickInputDevice();
                break;
            }
            // Exactly the mapping that was active sends an Ended event; the idle ones send none.
            // One of three is removed, so two remain, except in the destruction run, where there
            // is no context left to count.
            EXPECT_EQ(listener.m_removed, (std::vector<std::string>{ active })) << int(end);
            if (context)
            {
                EXPECT_EQ(context->GetInputChannelsById().size(), 2u) << int(end);
            }
        }
    }

    TEST(InputContexts, AListenerMayDestroyTheContextOnAMappingsEvent)
    {
        // A game that disables its entity when a mapped key is pressed destroys the context
        // from inside the mapping's own event, before the context has answered the key.
        struct DestroyOnBegin : VqFramework::InputChannelEventListener
        {
            // Holds the owning pointer by reference, so that resetting it destroys the context at
            // once and the case can see afterwards that it is null. The first priority makes this
            // happen before the other listeners hear the mapping's event.
            explicit DestroyOnBegin(std::unique_ptr<InputContext>& context)
                : InputChannelEventListener(VqFramework::InputChannelEventListener::GetPriorityFirst(), true)
                , m_context(context)
            {
            }
            bool OnInputChannelEventFiltered(const VqFramework::InputChannel& channel) override
            {
                // Checks the mapping's name as well as the state, since the key's own Began event
                // passes here first. The context has to still exist at that point for the mapping
                // to be fed at all.
                if (channel.GetInputChannelId() == InputChannelId("jump") && channel.IsStateBegan())
                {
                    m_context.reset();
                }
                return false;
            }
            std::unique_ptr<InputContext>& m_context;
        };
        for (bool consume : { true, false })
        {
            TestDevice keyboard(InputDeviceId("keyboard"));
            auto& key = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_edit_space");
            auto context = std::make_unique<InputContext>("test_context", Listening(10, consume));
            AddMapping<InputMappingOr>(*context, "jump", { "keyboard_key_edit_space" });
            DestroyOnBegin destroyer(context);
            Recorder below(0);
            key.ProcessRawInputEvent(true);
            EXPECT_EQ(context, nullptr);
            // The recorder may also hear events of the mapping, so only those of the key are
            // counted.
            const auto keyEvents = std::count_if(below.m_events.begin(), below.m_events.end(),
                [](const VqInputTest::RecordedEvent& event) { return event.m_channel == "keyboard_key_edit_space"; });
            // The context is gone by the time the key's event is answered, so its wish to consume
            // must have been read before the mapping ran. With consume set the recorder hears the
            // key 0 times, otherwise once.
            EXPECT_EQ(keyEvents, consume ? 0 : 1) << "the key is consumed as the context asked: " << consume;
        }

        // The same from the end a tick gives a mapping whose source went up unheard: the walk of the context's
        // mappings stops with the context.
        struct DestroyOnEnd : DestroyOnBegin
        {
            using DestroyOnBegin::DestroyOnBegin;
            bool OnInputChannelEventFiltered(const VqFramework::InputChannel& channel) override
            {
                // The unique_ptr becomes null before it deletes the context, so an Ended event
                // sent while the context is being destroyed stops at the null check and does not
                // start a second destruction. The lookup limits the answer to outputs of the
                // context.
                if (channel.IsStateEnded() && m_context && m_context->GetInputChannelsById().contains(channel.GetInputChannelId()))
                {
                    m_context.reset();
                }
                return false;
            }
        };
        TestDevice keyboard(InputDeviceId("keyboard"));
        auto& key = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_edit_space");
        auto context = std::make_unique<InputContext>("test_context", Listening(10, false));
        // Three mappings share the key and one of them holds it. The others give the tick
        // something to walk on to after the context is gone.
        for (const char* name : { "jump", "hop", "leap" })
        {
            AddMapping<InputMappingOr>(*context, name, { "keyboard_key_edit_space" });
        }
        key.ProcessRawInputEvent(true);
        context->Deactivate();
        key.ProcessRawInputEvent(false);
        context->Activate();
        {
            // Connected only now, so the press and the release above cannot trigger it and the
            // tick is the one cause left.
            DestroyOnEnd destroyer(context);
            // The call runs on a plain pointer taken beforehand, because the unique_ptr is reset
            // while TickInputDevice is still on the stack.
            InputContext* ticked = context.get();
            ticked->TickInputDevice();
        }
        EXPECT_EQ(context, nullptr) << "the mapping that held the key ended on the tick";
    }

    TEST(InputContexts, AddingRemovingAndDestroyingMappings)
    {
        VqTest::RecordingTrace trace;
        TestDevice keyboard(InputDeviceId("keyboard"));
        auto& key = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_escape");
        // Declared outside the inner block, so it outlives the context and hears the event sent
        // during its destruction.
        Watch watch("menu");
        {
            InputContext context("test_context", Listening(0, false));
            InputContext other("test_other");
            EXPECT_FALSE(context.AddInputMapping(nullptr));
            // A mapping names its parent context when it is built, and this one names the other
            // context. Adding checks that parent before it takes the mapping.
            EXPECT_FALSE(context.AddInputMapping(VQStd::make_shared<InputMappingOr>(InputChannelId("foreign"), other)));
            auto menu = AddMapping<InputMappingOr>(context, "menu", { "keyboard_key_escape" });
            EXPECT_FALSE(context.AddInputMapping(menu));
            EXPECT_FALSE(context.RemoveInputMapping(InputChannelId("missing")));
            EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{ "InputContext: Cannot add a null input mapping",
                                            "InputContext: Input context (test_context) is not the parent of input mapping with id: foreign, cannot add",
                                            "InputContext: Input context (test_context) already contains an input mapping with id: menu, cannot add",
                                            "InputContext: Input context (test_context) does not contain an input mapping with id: missing, cannot remove" }));

            VqFramework::InputDeviceRequests::InputChannelIdSet ids;
            // A context is an input device as well and answers requests sent to its own id. Its
            // channels are the outputs of its mappings, so the key that serves as a source is not
            // in the list.
            VqFramework::InputDeviceRequestBus::Event(context.GetInputDeviceId(), &VqFramework::InputDeviceRequests::GetInputChannelIds, ids);
            EXPECT_EQ(ids, (VqFramework::InputDeviceRequests::InputChannelIdSet{ InputChannelId("menu") }));
            EXPECT_TRUE(context.IsConnected());
            context.Deactivate();
            EXPECT_FALSE(context.IsConnected());
            context.Activate();

            // The first press begins the mapping and the second updates it, so it is still active
            // when the block ends. The local pointer to it goes before the context, which then
            // holds the last reference.
            key.ProcessRawInputEvent(true);
            key.ProcessRawInputEvent(true);
            EXPECT_TRUE(menu->IsStateUpdated());
        }
        ASSERT_FALSE(watch.m_events.empty());
        EXPECT_EQ(watch.m_events.back().m_state, State::Ended) << "destroying the context ended its active mapping";
    }

    TEST(InputContexts, DeviceTypesListLeavesContextsOut)
    {
        TestDevice keyboard(InputDeviceId("keyboard"));
        TestDevice mouse(InputDeviceId("mouse"));
        TestDevice pad0(InputDeviceId("gamepad", 0));
        TestDevice pad1(InputDeviceId("gamepad", 1));
        keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_edit_tab");
        keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_edit_enter");
        InputContext context("a_context");
        VqFramework::InputMapping::InputChannelNameFilteredByDeviceType source;
        // The list is sorted and names each type once, although two gamepads exist. The context's
        // name would sort first if it were listed, and the preset type would then be wrong too, as
        // it is the first entry.
        EXPECT_EQ(source.GetValidInputDeviceTypes(), (VQStd::vector<VQStd::string>{ "gamepad", "keyboard", "mouse" }));
        EXPECT_EQ(source.m_inputDeviceType, "gamepad");
        EXPECT_EQ(source.GetNameLabelOverride(), "<Select>");
        source.m_inputDeviceType = "keyboard";
        // Selecting a type also picks a channel: the first of the sorted list. Enter comes before
        // Tab in it even though Tab was added first.
        source.OnInputDeviceTypeSelected();
        EXPECT_EQ(source.GetValidInputChannelNamesBySelectedDevice(), (VQStd::vector<VQStd::string>{ "keyboard_key_edit_enter", "keyboard_key_edit_tab" }));
        EXPECT_EQ(source.m_inputChannelName, "keyboard_key_edit_enter");
    }

    // Adds OR mappings with one source to the component's configuration. This has to happen before
    // the component is activated, because that is when the context and its mappings are built.
    class TestableContextComponent : public VqFramework::InputContextComponent
    {
    public:
        void AddOr(const char* output, const char* source)
        {
            auto* config = new VqFramework::InputMappingOr::Config();
            config->m_outputInputChannelName = output;
            // Creates one source entry with its default values. Only the channel name is set
            // afterwards, so the device type keeps its default.
            config->m_sourceInputChannelNames.resize(1);
            config->m_sourceInputChannelNames[0].m_inputChannelName = source;
            AddInputMappingConfig(config);
        }
    };

    //! A component on an entity of its own, started by hand: no component application runs here.
    struct OnEntity
    {
        // The entity is declared before the component pointer and is therefore ready when the body
        // adds the component to it. The component is not deleted here.
        OnEntity()
            : m_component(new TestableContextComponent())
        {
            EXPECT_TRUE(m_entity.AddComponent(m_component));
        }
        // Init has to come before Activate. Between construction and this call a case sets the
        // component's name and mappings, which Activate reads.
        void Start()
        {
            m_component->Init();
            m_component->Activate();
        }
        VQ::Entity m_entity{ "test_entity" };
        TestableContextComponent* m_component;
    };

    TEST(InputContextComponents, RefuseEmptyTakenOrMappinglessNames)
    {
        TestDevice keyboard(InputDeviceId("keyboard"));
        VqTest::RecordingTrace trace;
        OnEntity unnamed;
        unnamed.m_component->AddOr("jump", "keyboard_key_edit_space");
        unnamed.Start();
        OnEntity taken;
        // The name of an existing device counts as taken, since a context is registered as a
        // device under its own name.
        taken.m_component->m_uniqueName = "keyboard";
        taken.m_component->AddOr("jump", "keyboard_key_edit_space");
        taken.Start();
        OnEntity empty;
        empty.m_component->m_uniqueName = "test_empty";
        empty.Start();
        // A refused start leaves no context, and each of the three reports one error. They appear
        // in the order of the Start calls above.
        EXPECT_EQ(unnamed.m_component->GetInputContext(), nullptr);
        EXPECT_EQ(taken.m_component->GetInputContext(), nullptr);
        EXPECT_EQ(empty.m_component->GetInputContext(), nullptr);
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "InputContextComponent: Cannot create input context with empty name.",
                                      "InputContextComponent: Cannot create input context 'keyboard' with non-unique name.",
                                      "InputContextComponent: Cannot create input context 'test_empty' with no input mappings." }));
    }

    // A second Activate keeps the context it built (its own device is not "another with that name"), a context
    // that could not be built is tried again, and a Deactivate without an Activate changes nothing.
    TEST(InputContextComponents, ActivateAndDeactivateInEveryOrderLeaveOneContextOrNone)
    {
        VqTest::RecordingTrace trace;
        VqTest::LifecycleCalls<OnEntity> calls;
        calls.make = []
        {
            auto onEntity = std::make_unique<OnEntity>();
            onEntity->m_component->m_uniqueName = "test_matrix";
            onEntity->m_component->AddOr("jump", "keyboard_key_edit_space");
            // Init runs once for each object made. Start and stop below only switch between
            // Activate and Deactivate, so they can be repeated in varying order.
            onEntity->m_component->Init();
            return onEntity;
        };
        calls.start = [](OnEntity& onEntity)
        {
            onEntity.m_component->Activate();
            // Success is judged by the context being there, so a second start on a running
            // component also counts as one.
            return onEntity.m_component->GetInputContext() != nullptr;
        };
        calls.stop = [](OnEntity& onEntity) { onEntity.m_component->Deactivate(); };
        // Describes what can be seen from outside as text, so that states can be compared. A
        // started component gives "a context of 1 channels, device the context", a stopped one "no
        // context, device none". A context left registered after a stop would show up in the
        // device part.
        calls.state = [](OnEntity& onEntity)
        {
            const VqFramework::InputContext* context = onEntity.m_component->GetInputContext();
            const VqFramework::InputDevice* device = VqFramework::InputDeviceRequests::FindInputDevice(InputDeviceId("test_matrix"));
            return std::string(context ? "a context of " + std::to_string(context->GetInputChannelsById().size()) + " channels" : "no context") +
                ", device " + (device == nullptr ? "none" : device == context ? "the context" : "another");
        };
        calls.failingStart = [](OnEntity& onEntity)
        {
            const VQStd::string name = onEntity.m_component->m_uniqueName;
            // Without a name no context can be built, and the name is put back right after so that
            // a later start can succeed. A component that already has its context keeps it, so the
            // result is then true.
            onEntity.m_component->m_uniqueName.clear();
            onEntity.m_component->Activate();
            onEntity.m_component->m_uniqueName = name;
            return onEntity.m_component->GetInputContext() != nullptr;
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>(3, "InputContextComponent: Cannot create input context with empty name."))
            << "only the starts that were meant to fail report, once each: a started component refuses the second quietly";
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }

    TEST(InputContextComponents, BuildMappingsAndFilterByLocalUser)
    {
        // The second argument of the device is its local user id: the keyboard belongs to user 1,
        // the gamepad to user 2.
        TestDevice user1(InputDeviceId("keyboard", 0), 1);
        TestDevice user2(InputDeviceId("gamepad", 0), 2);
        auto& key = user1.Add<VqFramework::InputChannelDigital>("keyboard_key_edit_space");
        auto& button = user2.Add<VqFramework::InputChannelDigital>("gamepad_button_a");
        VqTest::RecordingTrace trace;
        OnEntity player;
        TestableContextComponent& component = *player.m_component;
        component.m_uniqueName = "test_player";
        component.AddOr("jump", "keyboard_key_edit_space");
        // The name "jump" is taken by the mapping before it, so this one is refused with an error
        // while the rest is still built. Of three configurations, two mappings remain: "jump" on
        // the key and "confirm" on the gamepad button.
        component.AddOr("jump", "gamepad_button_a");
        component.AddOr("confirm", "gamepad_button_a");
        player.Start();
        ASSERT_NE(component.GetInputContext(), nullptr);
        EXPECT_EQ(component.GetInputContext()->GetInputChannelsById().size(), 2u);
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "InputMappingOr::Config: Cannot create input mapping 'jump' with non-unique name." }));

        // Sent over the bus to the entity's id, which shows that the component answers there while
        // the entity itself was never activated, only the component.
        VqFramework::InputContextComponentRequestBus::Event(player.m_entity.GetId(), &VqFramework::InputContextComponentRequests::SetLocalUserId, 1u);
        button.ProcessRawInputEvent(true);
        // A reference into the live context. It must not be used after Deactivate at the end,
        // which takes the context away.
        const auto& channels = component.GetInputContext()->GetInputChannelsById();
        EXPECT_TRUE(channels.at(InputChannelId("confirm"))->IsStateIdle()) << "user 2 is filtered out";
        key.ProcessRawInputEvent(true);
        EXPECT_TRUE(channels.at(InputChannelId("jump"))->IsActive());
        component.SetLocalUserId(0xFFFFFFFF);
        // The button has been held since before, so this is an Updated event. An OR begins on an
        // active source event whether or not it heard the press, so "confirm" becomes active once
        // user 2 is let through.
        button.ProcessRawInputEvent(true);
        EXPECT_TRUE(channels.at(InputChannelId("confirm"))->IsActive());
        component.Deactivate();
        EXPECT_EQ(component.GetInputContext(), nullptr);
    }
} // namespace

#include <Tests/Common/ReflectionApplicationStub.h>

#include <VqCore/Serialization/Json/JsonSerialization.h>

namespace
{
    TEST(InputContextComponents, LoadTheirMappingConfigurationsFromJson)
    {
        // Declared first, so that the reflection data outlives the component and the settings that
        // refer to it.
        VqTest::ReflectionApplicationStub application;
        // The base class is reflected before the component derived from it.
        VQ::Component::ReflectComponent(&application.Serialize());
        VqFramework::InputContextComponent::Reflect(&application.Serialize());
        rapidjson::Document document;
        // The "$type" entry tells the loader which configuration class to create for an element,
        // since the list holds mappings of more than one kind.
        document.Parse(R"({"Unique Name":"test_loaded","Consumes Processed Input":true,"Input Listener Priority":5,
            "Input Mappings":[{"$type":"{428AFDD4-D353-494A-BBAC-37E00F82CFFD}","Output Input Channel Name":"jump",
                "Source Input Channel Names":[{"Input Device Type":"keyboard","Input Channel Name":"keyboard_key_edit_space"}]}]})");
        ASSERT_FALSE(document.HasParseError());
        VQ::JsonDeserializerSettings settings;
        settings.m_serializeContext = &application.Serialize();
        settings.m_registrationContext = &application.Registration();
        OnEntity loaded;
        TestableContextComponent& component = *loaded.m_component;
        // The object is of the derived helper class, but loading uses the type of
        // InputContextComponent, which is the one reflected above.
        const auto result = VQ::JsonSerialization::Load(&component, VqFramework::InputContextComponent::RTTI_Type(), document, settings);
        // Rules out only a load that was broken off. Whether the fields arrived is shown by the
        // checks that follow.
        EXPECT_NE(result.GetProcessing(), VQ::JsonSerializationResult::Processing::Halted);
        EXPECT_EQ(component.m_uniqueName, "test_loaded");
        EXPECT_TRUE(component.m_consumesProcessedInput);

        TestDevice keyboard(InputDeviceId("keyboard"));
        auto& space = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_edit_space");
        // Loading fills in the configuration alone; the context is built here. That is why the
        // priority of 5 and the mapping are checked after this call.
        loaded.Start();
        ASSERT_NE(component.GetInputContext(), nullptr);
        ASSERT_EQ(component.GetInputContext()->GetInputChannelsById().size(), 1u);
        EXPECT_EQ(component.GetInputContext()->GetPriority(), 5);
        space.ProcessRawInputEvent(true);
        EXPECT_TRUE(component.GetInputContext()->GetInputChannelsById().at(InputChannelId("jump"))->IsActive());
    }
} // namespace

namespace
{
    using VqFramework::InputChannelId;
    using VqFramework::InputContext;
    using VqFramework::InputDeviceId;
    using VqFramework::InputMapping;
    using VqFramework::InputMappingAnd;
    using VqFramework::InputMappingOr;
    using VqInputTest::TestDevice;

    //! Lets go of the one mapping it was given, and of its context, on the first event of the mapping's output.
    struct DropOnEvent : VqFramework::InputChannelEventListener
    {
        // Takes the case's own pointers by reference, so that resetting them gives up the
        // references the case holds, not copies of them.
        DropOnEvent(std::unique_ptr<InputContext>& context, VQStd::shared_ptr<InputMapping>& mapping, VqFramework::InputChannel::State state)
            : InputChannelEventListener(VqFramework::InputChannelEventListener::GetPriorityFirst(), true)
            , m_context(context)
            , m_mapping(mapping)
            , m_state(state)
        {
        }
        bool OnInputChannelEventFiltered(const VqFramework::InputChannel& channel) override
        {
            // Compares addresses, so it reacts to this very mapping and not to another channel
            // with the same id. The null check also stops events that arrive after the drop, such
            // as those sent while the context is destroyed.
            if (m_mapping && &channel == m_mapping.get() && channel.GetState() == m_state)
            {
                // The case's reference goes first and the context's with the context, so no
                // reference from outside the running event remains. The channel must not be
                // touched after this point.
                m_mapping.reset();
                m_context.reset();
            }
            return false;
        }
        std::unique_ptr<InputContext>& m_context;
        VQStd::shared_ptr<InputMapping>& m_mapping;
        VqFramework::InputChannel::State m_state;
    };

    // The mapping whose event a game answers by closing its input context goes with it from inside its own event,
    // from a source event or from the tick that ends it: it must not be written to once it is gone.
    template<class Mapping>
    void ExpectAMappingDroppedInsideItsOwnEventNotToBeWrittenAfter(const char* kind)
    {
        using Kept = VqTest::Quarantined<Mapping>;
        // One moment at which the mapping is dropped: the state whose event triggers it, and
        // whether that state is reached by an event or by the tick.
        struct Case
        {
            const char* m_when;
            VqFramework::InputChannel::State m_state;
            bool m_tick; //!< the release goes unheard and the tick ends the mapping
        };
        const Case cases[] = {
            { "begins", VqFramework::InputChannel::State::Began, false },
            { "ends on a release", VqFramework::InputChannel::State::Ended, false },
            { "ends on the tick", VqFramework::InputChannel::State::Ended, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(kind) + " " + c.m_when);
            TestDevice keyboard(InputDeviceId("keyboard"));
            auto& key = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_edit_space");
            auto context = std::make_unique<InputContext>("test_context", Listening(10, false));
            // Uses new and not make_shared, which would place the object in one block with its
            // reference count and never run a delete expression for it. The quarantine has to see
            // the deletion to notice later writes.
            VQStd::shared_ptr<InputMapping> mapping(new Kept(InputChannelId("jump"), *context));
            // The pointer has the base type because the listener takes it that way. The cast back
            // is valid, as the object was built as a class derived from Mapping.
            static_cast<Mapping&>(*mapping).AddSourceInput(InputChannelId("keyboard_key_edit_space"));
            ASSERT_TRUE(context->AddInputMapping(mapping));
            // Connected before the press, so the first case can already drop the mapping on its
            // Began event.
            DropOnEvent dropper(context, mapping, c.m_state);
            key.ProcessRawInputEvent(true);
            // In the first case the context is gone after the press, and both branches are
            // skipped. In the other two it still exists and the mapping is held.
            if (c.m_tick && context)
            {
                context->Deactivate();
                key.ProcessRawInputEvent(false);
                if (context)
                {
                    context->Activate();
                    context->TickInputDevice();
                }
            }
            else if (context)
            {
                key.ProcessRawInputEvent(false);
            }
            // Confirms that the drop took place; otherwise the check on the memory would prove
            // nothing.
            EXPECT_EQ(context, nullptr);
            std::size_t deleted = 0;
            EXPECT_TRUE(Kept::UntouchedSinceDeleted(deleted)) << "written to after it went";
            // The mapping must also have been deleted exactly once. A count of 0 would mean that a
            // reference was left over somewhere.
            EXPECT_EQ(deleted, 1u);
        }
    }

    TEST(InputMappings, AMappingDroppedInsideItsOwnEventIsNotWrittenToAfterwards)
    {
        // With its single source an AND begins and ends on the same events as an OR, so both kinds
        // go through the same three cases.
        ExpectAMappingDroppedInsideItsOwnEventNotToBeWrittenAfter<InputMappingAnd>("and");
        ExpectAMappingDroppedInsideItsOwnEventNotToBeWrittenAfter<InputMappingOr>("or");
    }
} // namespace

namespace
{
    using VqFramework::InputChannelId;
    using VqFramework::InputContext;
    using VqFramework::InputDeviceId;
    using VqFramework::InputMappingAnd;
    using VqFramework::InputMappingOr;
    using State = VqFramework::InputChannel::State;
    using VqInputTest::Recorder;
    using VqInputTest::TestDevice;

    // Mappings may name each other, or themselves, as sources (a game's configuration is free text): the event a
    // mapping sends comes back to its own context, and the chain must end, each output following once.
    TEST(InputMappings, MappingsThatAreEachOthersSourcesFollowOnceAndEnd)
    {
        TestDevice keyboard(InputDeviceId("keyboard"));
        auto& key = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_edit_space");
        // The helpers come from the first unnamed namespace above. Unnamed namespaces within one
        // translation unit are the same namespace, so they are visible here.
        InputContext context("test_context", Listening(10, false));
        auto first = AddMapping<InputMappingOr>(context, "first_out", { "keyboard_key_edit_space", "second_out", "first_out" });
        auto second = AddMapping<InputMappingAnd>(context, "second_out", { "first_out" });
        // Listens below the context, which has priority 10 and does not consume, so both the key
        // and the outputs get down to it.
        Recorder recorder(-100);

        key.ProcessRawInputEvent(true);
        EXPECT_EQ(first->GetState(), State::Began);
        EXPECT_EQ(second->GetState(), State::Began);
        // The average over a single source is that source's value, 1 / 1 = 1.
        EXPECT_FLOAT_EQ(second->GetValue(), 1.0f);
        key.ProcessRawInputEvent(false);
        EXPECT_EQ(first->GetState(), State::Ended);
        EXPECT_EQ(second->GetState(), State::Ended);
        // Both ended mappings go to Idle in the same tick. The events are gathered after it, so
        // the list below also shows that the tick sent none.
        context.TickInputDevice();
        EXPECT_EQ(first->GetState(), State::Idle);
        EXPECT_EQ(second->GetState(), State::Idle);

        std::vector<std::string> heard;
        for (const VqInputTest::RecordedEvent& event : recorder.m_events)
        {
            if (event.m_channel != "keyboard_key_edit_space")
            {
                // A mapping that was fed again while active would turn Updated and show up as
                // "other", which makes a repeated turn of the loop visible.
                heard.push_back(event.m_channel + (event.m_state == State::Began ? " began" : event.m_state == State::Ended ? " ended" : " other"));
            }
        }
        // The second follows from inside the first's event, so a listener below both hears it first.
        EXPECT_EQ(heard, (std::vector<std::string>{ "second_out began", "first_out began", "second_out ended", "first_out ended" }));
    }
} // namespace

namespace
{
    using VqFramework::InputChannelId;
    using VqFramework::InputContext;
    using VqFramework::InputDeviceId;
    using VqFramework::InputMappingAnd;
    using VqFramework::InputMappingOr;
    using State = VqFramework::InputChannel::State;
    using VqInputTest::TestDevice;

    // A device may go while its keys are held (a gamepad unplugged) at a moment its mappings do not hear it: the
    // channels the mapping held are gone then, and the output must not stay held for want of a release to hear.
    TEST(InputMappings, AHeldMappingEndsOnTheTickAfterItsSourceDeviceWentUnheard)
    {
        for (const bool isAnd : { false, true })
        {
            SCOPED_TRACE(isAnd ? "and" : "or");
            // Held by pointer so that the device can be destroyed in the middle of the case. The
            // references to its buttons end with it and are not used after the reset.
            auto gamepad = std::make_unique<TestDevice>(InputDeviceId("gamepad"));
            auto& a = gamepad->Add<VqFramework::InputChannelDigital>("gamepad_button_a");
            auto& b = gamepad->Add<VqFramework::InputChannelDigital>("gamepad_button_b");
            InputContext context("test_context", Listening(0, false));
            const std::initializer_list<const char*> sources{ "gamepad_button_a", "gamepad_button_b" };
            const VQStd::shared_ptr<VqFramework::InputMapping> mapping = isAnd
                ? VQStd::shared_ptr<VqFramework::InputMapping>(AddMapping<InputMappingAnd>(context, "jump", sources))
                : VQStd::shared_ptr<VqFramework::InputMapping>(AddMapping<InputMappingOr>(context, "jump", sources));
            a.ProcessRawInputEvent(true);
            // Both buttons are pressed for the OR as well, so its latest source event is that of
            // the second one.
            b.ProcessRawInputEvent(true);
            context.TickInputDevice();
            ASSERT_TRUE(mapping->IsActive());
            // The context has to stop listening before the device goes, so that nothing sent on
            // the way out can reach the mapping. It must then notice on the tick that the channels
            // it recorded no longer exist.
            context.Deactivate();
            gamepad.reset();
            context.Activate();
            context.TickInputDevice();
            EXPECT_FALSE(mapping->IsActive()) << "held by a device that is gone";
            // The first tick ended the mapping, this one brings it to Idle with value 0, ready to
            // begin again.
            context.TickInputDevice();
            EXPECT_EQ(mapping->GetState(), State::Idle);
            EXPECT_EQ(mapping->GetValue(), 0.0f);
            // Nor does the gone device keep another of its kind out: the second gamepad's buttons make the output.
            TestDevice second(InputDeviceId("gamepad", 1));
            auto& secondA = second.Add<VqFramework::InputChannelDigital>("gamepad_button_a");
            auto& secondB = second.Add<VqFramework::InputChannelDigital>("gamepad_button_b");
            // The index differs from that of the device that went. If the mapping were still tied
            // to the old one, an AND would refuse these presses; with the tie gone, the value is
            // (1 + 1) / 2 = 1, and an OR takes the 1 of the latest press.
            secondA.ProcessRawInputEvent(true);
            secondB.ProcessRawInputEvent(true);
            EXPECT_TRUE(mapping->IsActive()) << "a second gamepad's buttons are refused";
            EXPECT_EQ(mapping->GetValue(), 1.0f);
        }
    }
} // namespace
