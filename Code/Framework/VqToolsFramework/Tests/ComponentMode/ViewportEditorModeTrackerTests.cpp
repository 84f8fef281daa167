/*
 * Pins down how the tracker keeps a set of mode flags for each viewport id and announces changes
 * to listeners on that id. Tests call the tracker, compare its outcome as text through ErrorOf,
 * and compare the strings that listeners logged while being called. The delicate case is a
 * listener that changes the mode back from inside an announcement; ReversingModeListener provokes
 * it, with a flag shared between two listeners so that it happens once. The last test uses the
 * flag set directly, without a tracker or bus.
 */
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTracker.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerNotificationBus.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;

    const ViewportEditorModeTrackerInfo Viewport{ VQ::Uuid::CreateString("{6B9C1F2E-4D3A-4E5B-8C7D-9E0F1A2B3C4D}") };
    // The same id as text, because the tracker's error messages quote it; the two literals must
    // stay equal.
    const std::string ViewportText = "{6B9C1F2E-4D3A-4E5B-8C7D-9E0F1A2B3C4D}";

    //! Records each announcement with what the passed modes said at the time.
    class ModeListener : public ViewportEditorModeNotificationsBus::Handler
    {
    public:
        // Being connected from construction, a listener hears only changes made after it exists,
        // and only those sent to this id.
        explicit ModeListener(const VQ::Uuid& id) { BusConnect(id); }
        ~ModeListener() override { BusDisconnect(); }
        void OnEditorModeActivated(const ViewportEditorModesInterface& modes, ViewportEditorMode mode) override
        {
            // The number is the enum value and the suffix is read from the passed modes during the
            // call. So "on 1 set" proves that the flag had already changed when Component was
            // announced.
            m_calls.push_back("on " + std::to_string(static_cast<int>(mode)) + (modes.IsModeActive(mode) ? " set" : " clear"));
        }
        void OnEditorModeDeactivated(const ViewportEditorModesInterface& modes, ViewportEditorMode mode) override
        {
            m_calls.push_back("off " + std::to_string(static_cast<int>(mode)) + (modes.IsModeActive(mode) ? " set" : " clear"));
        }
        std::vector<std::string> m_calls;
    };

    //! Records as ModeListener does; the first of them to hear a change undoes it through the tracker.
    class ReversingModeListener : public ModeListener
    {
    public:
        // Both listeners get the same reversed flag by reference, so it and the tracker must
        // outlive them, and whichever is called first does the undoing.
        ReversingModeListener(ViewportEditorModeTracker& tracker, bool& reversed)
            : ModeListener(Viewport.m_id)
            , m_tracker(tracker)
            , m_reversed(reversed)
        {
        }
        void OnEditorModeActivated(const ViewportEditorModesInterface& modes, ViewportEditorMode mode) override
        {
            // The entry is written before the tracker is called again; the other way round, an
            // announcement caused by the reversal could be logged ahead of the change it reverses.
            ModeListener::OnEditorModeActivated(modes, mode);
            Reverse([&] { m_outcomes.push_back(m_tracker.DeactivateMode(Viewport, mode).IsSuccess()); });
        }
        void OnEditorModeDeactivated(const ViewportEditorModesInterface& modes, ViewportEditorMode mode) override
        {
            ModeListener::OnEditorModeDeactivated(modes, mode);
            Reverse([&] { m_outcomes.push_back(m_tracker.ActivateMode(Viewport, mode).IsSuccess()); });
        }
        template<class Undo>
        void Reverse(Undo&& undo)
        {
            if (!m_reversed)
            {
                // Set before undo runs, because undo makes the tracker announce again and that
                // announcement may arrive here while undo is still on the stack. Setting it
                // afterwards could reverse the change again and again.
                m_reversed = true;
                undo();
            }
        }
        ViewportEditorModeTracker& m_tracker;
        bool& m_reversed;
        std::vector<bool> m_outcomes;
    };

    // Turns an outcome into one comparable string, so that a failing check prints the actual
    // error. GetError is read only for a failed outcome.
    std::string ErrorOf(const ViewportEditorModeTrackerInterface::ModeOutcome& outcome)
    {
        return outcome.IsSuccess() ? std::string("success") : std::string(outcome.GetError().c_str());
    }

    TEST(ViewportEditorModeTracker, TheFirstActivationTracksTheViewportAndAnnouncesTheSetFlag)
    {
        ViewportEditorModeTracker tracker;
        ModeListener listener(Viewport.m_id);
        // Listens on another id, to show that an announcement goes only to the viewport it
        // concerns.
        ModeListener elsewhere(VQ::Uuid::CreateRandom());
        EXPECT_EQ(tracker.GetTrackedViewportCount(), 0u);

        EXPECT_EQ(ErrorOf(tracker.ActivateMode(Viewport, ViewportEditorMode::Component)), "success");
        EXPECT_EQ(tracker.GetTrackedViewportCount(), 1u);
        EXPECT_TRUE(tracker.IsViewportModeTracked(Viewport));
        ASSERT_NE(tracker.GetViewportEditorModes(Viewport), nullptr);
        EXPECT_TRUE(tracker.GetViewportEditorModes(Viewport)->IsModeActive(ViewportEditorMode::Component));
        EXPECT_FALSE(tracker.GetViewportEditorModes(Viewport)->IsModeActive(ViewportEditorMode::Default));
        EXPECT_EQ(listener.m_calls, std::vector<std::string>{ "on 1 set" });
        EXPECT_TRUE(elsewhere.m_calls.empty());

        // Modes are independent flags: activating Default leaves Component set, and no "off" is
        // heard until Component is deactivated by its own call.
        EXPECT_EQ(ErrorOf(tracker.ActivateMode(Viewport, ViewportEditorMode::Default)), "success");
        EXPECT_EQ(ErrorOf(tracker.DeactivateMode(Viewport, ViewportEditorMode::Component)), "success");
        EXPECT_TRUE(tracker.GetViewportEditorModes(Viewport)->IsModeActive(ViewportEditorMode::Default));
        EXPECT_FALSE(tracker.GetViewportEditorModes(Viewport)->IsModeActive(ViewportEditorMode::Component));
        EXPECT_EQ(listener.m_calls, (std::vector<std::string>{ "on 1 set", "on 0 set", "off 1 clear" }));
    }

    // The change made inside a handler must wait until the running announcement has reached both
    // listeners. If it were delivered at once, the listener called second would hear "off 2"
    // before "on 2" when activating, and with flags that no longer fit.
    TEST(ViewportEditorModeTracker, AModeChangedBackWhileItIsAnnouncedIsHeardInOrderByEveryListener)
    {
        struct Case
        {
            const char* m_name;
            bool m_activate;
            std::vector<std::string> m_heard; //!< each change once, in the order made, as it was then
        };
        const Case cases[] = {
            { "activating", true, { "on 2 set", "off 2 clear" } },
            { "deactivating", false, { "off 2 clear", "on 2 set" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            ViewportEditorModeTracker tracker;
            // A deactivation succeeds only for an active mode. It is activated before the
            // listeners are made, so this preparation stays out of their logs.
            if (!c.m_activate)
            {
                ASSERT_TRUE(tracker.ActivateMode(Viewport, ViewportEditorMode::Focus).IsSuccess());
            }
            bool reversed = false;
            ReversingModeListener first(tracker, reversed);
            ReversingModeListener second(tracker, reversed);
            const auto outcome = c.m_activate ? tracker.ActivateMode(Viewport, ViewportEditorMode::Focus)
                                              : tracker.DeactivateMode(Viewport, ViewportEditorMode::Focus);
            // The outer call still succeeds although its effect has already been undone by the
            // time it returns.
            EXPECT_TRUE(outcome.IsSuccess());
            // The final state is the opposite of the request: activating Focus ends with it clear,
            // deactivating ends with it set.
            EXPECT_EQ(tracker.GetViewportEditorModes(Viewport)->IsModeActive(ViewportEditorMode::Focus), !c.m_activate);
            EXPECT_EQ(first.m_calls, c.m_heard);
            EXPECT_EQ(second.m_calls, c.m_heard);
            // Summed over both listeners, because the order in which the bus calls them is not
            // part of the check.
            EXPECT_EQ(first.m_outcomes.size() + second.m_outcomes.size(), 1u);
            for (bool undone : first.m_outcomes) { EXPECT_TRUE(undone); }
            for (bool undone : second.m_outcomes) { EXPECT_TRUE(undone); }
        }
    }

    TEST(ViewportEditorModeTracker, DuplicateRequestsAreRefusedWithoutAnnouncement)
    {
        ViewportEditorModeTracker tracker;
        ModeListener listener(Viewport.m_id);
        tracker.ActivateMode(Viewport, ViewportEditorMode::Component);
        // Drops the "on 1 set" entry from the preparation, so that an empty log at the end proves
        // both refusals were silent.
        listener.m_calls.clear();

        EXPECT_EQ(ErrorOf(tracker.ActivateMode(Viewport, ViewportEditorMode::Component)),
            "Duplicate call to ActivateMode for mode '1' on id '" + ViewportText + "'");
        // Focus was never active, but the viewport is already tracked through Component, so this
        // counts as a duplicate and not as a missing first activation.
        EXPECT_EQ(ErrorOf(tracker.DeactivateMode(Viewport, ViewportEditorMode::Focus)),
            "Duplicate call to DeactivateMode for mode '2' on id '" + ViewportText + "'");
        EXPECT_TRUE(listener.m_calls.empty());
        EXPECT_TRUE(tracker.GetViewportEditorModes(Viewport)->IsModeActive(ViewportEditorMode::Component));
    }

    // A failed outcome does not mean that nothing happened here: the call returns an error, yet
    // listeners hear "off 3 clear" and the viewport is tracked from then on.
    TEST(ViewportEditorModeTracker, DeactivatingOnAnUnseenViewportAnnouncesTracksAndStillFails)
    {
        ViewportEditorModeTracker tracker;
        ModeListener listener(Viewport.m_id);
        EXPECT_EQ(ErrorOf(tracker.DeactivateMode(Viewport, ViewportEditorMode::Pick)),
            "Call to DeactivateMode for mode '3' on id '" + ViewportText + "' without precursor call to ActivateMode");
        EXPECT_EQ(listener.m_calls, std::vector<std::string>{ "off 3 clear" });
        EXPECT_TRUE(tracker.IsViewportModeTracked(Viewport));
    }

    TEST(ViewportEditorModeTracker, ValuesThatAreNoModeAreRefusedWithoutReadingOutsideTheFlags)
    {
        VqTest::RecordingTrace trace;
        ViewportEditorModeTracker tracker;
        ModeListener listener(Viewport.m_id);
        // The named modes have the values 0 to 3, so 4 is the first value past the flags; 255 is
        // tried below as a far one.
        const auto notAMode = static_cast<ViewportEditorMode>(4);

        EXPECT_EQ(ErrorOf(tracker.ActivateMode(Viewport, notAMode)), "Cannot activate mode 4, mode is not recognized");
        // Even the refused activation makes the viewport tracked. The deactivations that follow
        // therefore fail because of the mode and not for want of an earlier ActivateMode call.
        EXPECT_TRUE(tracker.IsViewportModeTracked(Viewport));
        EXPECT_EQ(ErrorOf(tracker.DeactivateMode(Viewport, notAMode)), "Cannot deactivate mode 4, mode is not recognized");
        EXPECT_EQ(ErrorOf(tracker.DeactivateMode(Viewport, static_cast<ViewportEditorMode>(255))),
            "Cannot deactivate mode 255, mode is not recognized");
        EXPECT_TRUE(listener.m_calls.empty());
        EXPECT_TRUE(trace.Asserts().empty());

        // The tracker refuses such values through its outcome without asserting, whereas asking
        // the flags directly answers false and raises one assert.
        EXPECT_FALSE(tracker.GetViewportEditorModes(Viewport)->IsModeActive(notAMode));
        EXPECT_EQ(trace.Asserts().size(), 1u);
    }

    // A lookup must not insert an entry as a side effect. Callers get null for an untracked
    // viewport and have to test for it.
    TEST(ViewportEditorModeTracker, LookingUpAnUntrackedViewportCreatesNothing)
    {
        ViewportEditorModeTracker tracker;
        EXPECT_EQ(tracker.GetViewportEditorModes(Viewport), nullptr);
        EXPECT_FALSE(tracker.IsViewportModeTracked(Viewport));
        EXPECT_EQ(tracker.GetTrackedViewportCount(), 0u);
    }

    TEST(ViewportEditorModes, FlagsAreSetAndClearedWhateverTheyWere)
    {
        ViewportEditorModes modes;
        for (ViewportEditorMode mode :
             { ViewportEditorMode::Default, ViewportEditorMode::Component, ViewportEditorMode::Focus, ViewportEditorMode::Pick })
        {
            EXPECT_FALSE(modes.IsModeActive(mode));
            EXPECT_TRUE(modes.ActivateMode(mode).IsSuccess());
            // Repeating a change succeeds at this level; refusing duplicates is something only the
            // tracker does.
            EXPECT_TRUE(modes.ActivateMode(mode).IsSuccess());
            EXPECT_TRUE(modes.IsModeActive(mode));
        }
        EXPECT_TRUE(modes.DeactivateMode(ViewportEditorMode::Focus).IsSuccess());
        EXPECT_TRUE(modes.DeactivateMode(ViewportEditorMode::Focus).IsSuccess());
        EXPECT_FALSE(modes.IsModeActive(ViewportEditorMode::Focus));
        // Clearing Focus, even twice, leaves the neighbouring Pick flag set.
        EXPECT_TRUE(modes.IsModeActive(ViewportEditorMode::Pick));
    }
} // namespace
