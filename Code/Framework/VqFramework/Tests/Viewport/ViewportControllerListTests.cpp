/*
 * Fills viewport controller lists with test controllers that write the calls they get into a log,
 * then compares the log with the exact sequence expected. Input walks from the lowest priority
 * number to the highest, updates walk the other way, and a consumed input ends its walk. Many
 * tests act on the list from inside a callback: they add, remove, disable, turn a viewport back or
 * destroy the list while it is walking. The logging controllers share one log by reference, so it
 * has to outlive them. The last two tests put the list on the heap and overwrite its memory when
 * it is freed.
 */
#include <VqFramework/Viewport/SingleViewportController.h>
#include <VqFramework/Viewport/ViewportControllerList.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/CallbackMatrix.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using VqFramework::ViewportControllerInputEvent;
    using VqFramework::ViewportControllerList;
    using VqFramework::ViewportControllerPtr;
    using VqFramework::ViewportControllerPriority;
    using VqFramework::ViewportControllerUpdateEvent;
    using VqFramework::ViewportId;
    using Priority = ViewportControllerPriority;

    //! Writes "<name>:<call>[:<priority>]" into a shared log.
    struct LoggingController : VqFramework::ViewportControllerInterface
    {
        LoggingController(std::string name, Priority priority, std::vector<std::string>& log, bool consumes = false)
            : m_name(std::move(name)), m_priority(priority), m_log(log), m_consumes(consumes)
        {
        }
        bool HandleInputChannelEvent(const ViewportControllerInputEvent& event) override
        {
            // The number is the event's priority, not the controller's own, so the log shows which
            // step of the walk made the call. The expected logs below use 0 for Highest, 1 for
            // High, 2 for Normal, 3 for Low and 4 for Lowest; an AllPriorities controller shows up
            // once under each.
            m_log.push_back(m_name + ":input:" + std::to_string(int(event.m_priority)));
            return m_consumes;
        }
        void ResetInputChannels() override { m_log.push_back(m_name + ":reset"); }
        void UpdateViewport(const ViewportControllerUpdateEvent& event) override
        {
            m_log.push_back(m_name + ":update:" + std::to_string(int(event.m_priority)));
        }
        void RegisterViewportContext(ViewportId id) override { m_log.push_back(m_name + ":register:" + std::to_string(id)); }
        void UnregisterViewportContext(ViewportId id) override { m_log.push_back(m_name + ":unregister:" + std::to_string(id)); }
        Priority GetPriority() const override { return m_priority; }

        std::string m_name;
        Priority m_priority;
        // Shared by reference, so that calls to different controllers land in one sequence and
        // their order can be compared. The log must outlive every controller that refers to it.
        std::vector<std::string>& m_log;
        // The answer to each input call; true ends the input walk at this controller.
        bool m_consumes;
    };

    using Log = std::vector<std::string>;

    struct ControllerList : ::testing::Test
    {
        // Controllers made here write to the fixture's m_log. Tests that keep a local log
        // construct their controllers directly instead.
        std::shared_ptr<LoggingController> Make(std::string name, Priority priority, bool consumes = false)
        {
            return std::make_shared<LoggingController>(std::move(name), priority, m_log, consumes);
        }
        VqTest::RecordingTrace m_trace;
        // Declared before m_list and therefore destroyed after it, so controllers kept alive by
        // the list do not outlast the log they refer to.
        Log m_log;
        ViewportControllerList m_list;
    };

    // The answer of the list is the answer of the controller that consumed: true when A takes the
    // event, in which case B is not asked, and false when A and B both let it pass.
    TEST_F(ControllerList, InputGoesHighestFirstAndStopsWhereConsumed)
    {
        struct Case
        {
            bool m_highConsumes;
            Log m_expected;
        };
        const Case cases[] = {
            { true, { "A:input:0" } },
            { false, { "A:input:0", "B:input:2" } },
        };
        for (const Case& c : cases)
        {
            // A list of its own for each case; controllers left in a shared one would be called
            // again in the next case.
            ViewportControllerList list;
            m_log.clear();
            // B goes in before A, so a walk in order of addition would log B first and not match.
            list.Add(Make("B", Priority::Normal));
            list.Add(Make("A", Priority::Highest, c.m_highConsumes));
            EXPECT_EQ(list.HandleInputChannelEvent({}), c.m_highConsumes);
            EXPECT_EQ(m_log, c.m_expected);
        }
    }

    TEST_F(ControllerList, UpdatesGoLowestFirstAndAllPrioritiesControllersJoinEveryStep)
    {
        m_list.Add(Make("A", Priority::Highest));
        m_list.Add(Make("B", Priority::Normal));
        m_list.Add(Make("C", Priority::AllPriorities));
        // An event left at its defaults runs through all five priorities. The list replaces the
        // priority with that of the current step, which is why the log holds 4 down to 0 for C.
        m_list.UpdateViewport({});
        // Within one step the controllers of exactly that priority come before the AllPriorities
        // ones: B before C at 2, A before C at 0. Steps 3 and 1 have no controller of their own
        // and still reach C.
        EXPECT_EQ(m_log, (Log{ "C:update:4", "C:update:3", "B:update:2", "C:update:2", "C:update:1", "A:update:0", "C:update:0" }));

        m_log.clear();
        EXPECT_FALSE(m_list.HandleInputChannelEvent({}));
        EXPECT_EQ(m_log, (Log{ "A:input:0", "C:input:0", "C:input:1", "B:input:2", "C:input:2", "C:input:3", "C:input:4" }));

        m_log.clear();
        // An event that names one priority makes a single step: A, at Highest, is left out, while
        // C joins because it belongs to every step.
        ViewportControllerInputEvent onlyNormal;
        onlyNormal.m_priority = Priority::Normal;
        m_list.HandleInputChannelEvent(onlyNormal);
        EXPECT_EQ(m_log, (Log{ "B:input:2", "C:input:2" }));
    }

    TEST_F(ControllerList, ControllersMayRemoveThemselvesAndAddOthersWhileTheyAreCalled)
    {
        //! On its first call it leaves the list, which held its last reference, and adds a successor.
        struct OneShot : LoggingController
        {
            using LoggingController::LoggingController;
            void Hand(ViewportControllerList& list, std::shared_ptr<OneShot> self, std::shared_ptr<LoggingController> next)
            {
                m_list = &list;
                // Kept as a weak pointer: a strong one would make the controller own itself, and
                // the list's reference would no longer be the last.
                m_self = self;
                m_next = std::move(next);
            }
            void Leave()
            {
                // The lock succeeds on the first call only, since m_self is cleared right after
                // it. The strong reference it yields is needed to name the controller to Remove.
                if (const std::shared_ptr<OneShot> self = m_self.lock())
                {
                    m_self.reset();
                    m_list->Remove(self);
                    // Added while the list is still walking the same priority. The successor must
                    // wait for the next walk, so it is missing from the first round of the
                    // expected log.
                    m_list->Add(m_next);
                }
                // The local reference is gone by this line and the list has dropped its own, so
                // reading m_name relies on the walk itself holding the controller until the call
                // returns.
                m_log.push_back(m_name + ":after");
            }
            bool HandleInputChannelEvent(const ViewportControllerInputEvent& event) override
            {
                LoggingController::HandleInputChannelEvent(event);
                Leave();
                return false;
            }
            void UpdateViewport(const ViewportControllerUpdateEvent& event) override
            {
                LoggingController::UpdateViewport(event);
                Leave();
            }
            ViewportControllerList* m_list = nullptr;
            std::weak_ptr<OneShot> m_self;
            std::shared_ptr<LoggingController> m_next;
        };
        // Input and update are walked by different calls of the list, so the same scenario is run
        // through both.
        for (bool input : { true, false })
        {
            m_log.clear();
            ViewportControllerList list;
            auto once = std::make_shared<OneShot>("Once", Priority::Normal, m_log);
            once->Hand(list, once, Make("Late", Priority::Normal));
            list.Add(once);
            list.Add(Make("B", Priority::Normal));
            // Leaves the list as the only owner, so that Remove inside the callback really gives
            // up the last lasting reference.
            once.reset();
            for (int round = 0; round < 2; ++round)
            {
                if (input)
                {
                    ViewportControllerInputEvent event;
                    // One priority means one step per round, so each controller can appear at most
                    // once in a round.
                    event.m_priority = Priority::Normal;
                    list.HandleInputChannelEvent(event);
                }
                else
                {
                    ViewportControllerUpdateEvent event;
                    event.m_priority = Priority::Normal;
                    list.UpdateViewport(event);
                }
            }
            const std::string kind = input ? ":input:2" : ":update:2";
            // Round one gives Once, its "after" mark and B; B must not be skipped although the
            // entry before it was removed. Round two gives B and then Late, which was appended
            // behind B.
            EXPECT_EQ(m_log, (Log{ "Once" + kind, "Once:after", "B" + kind, "B" + kind, "Late" + kind })) << input;
        }
    }

    // The outer list walks 0, 1, 2, 3 and has to offer each step to the inner list, which finds
    // its Low controller at 3. That one consumes, the inner list returns true, and the outer walk
    // ends before step 4, so Outer is not called.
    TEST_F(ControllerList, ANestedListPassesEachPriorityOnToItsOwnControllers)
    {
        auto inner = std::make_shared<ViewportControllerList>();
        inner->Add(Make("Inner", Priority::Low, true));
        m_list.Add(Make("Outer", Priority::Lowest));
        m_list.Add(inner);
        EXPECT_TRUE(m_list.HandleInputChannelEvent({}));
        EXPECT_EQ(m_log, (Log{ "Inner:input:3" }));
    }

    TEST_F(ControllerList, DuplicatesAreReportedAndNotAdded)
    {
        auto a = Make("A", Priority::High);
        m_list.Add(a);
        // The second Add of the same pointer raises the assert and changes nothing else: the input
        // below reaches A once, not twice.
        m_list.Add(a);
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Attempted to add a duplicate controller to a ViewportControllerList" }));
        m_list.HandleInputChannelEvent({});
        EXPECT_EQ(m_log, (Log{ "A:input:1" }));
    }

    TEST_F(ControllerList, DisabledListDoesNothingAndEnablingResetsOnce)
    {
        // A consumes input, so the false returned while the list is off shows that A was not
        // asked, not merely that it declined.
        m_list.Add(Make("A", Priority::High, true));
        m_list.SetEnabled(false);
        EXPECT_FALSE(m_list.IsEnabled());
        EXPECT_FALSE(m_list.HandleInputChannelEvent({}));
        m_list.UpdateViewport({});
        m_list.ResetInputChannels();
        EXPECT_TRUE(m_log.empty());
        // Going from off to on resets the controllers, so no input state from before the pause is
        // carried over. The second call changes nothing and must not reset again, hence a single
        // entry in the log.
        m_list.SetEnabled(true);
        m_list.SetEnabled(true);
        EXPECT_EQ(m_log, (Log{ "A:reset" }));
    }

    //! A controller that switches the list off while it is called: the list is then off for the rest of that
    //! walk too, so no controller after it consumes, updates or resets through a list that is disabled.
    TEST_F(ControllerList, AListSwitchedOffByAControllerStopsTheWalkUnderWay)
    {
        // Switches its own list off from input, update and reset, each time after logging. Its
        // input call returns false, so a walk that ends there was ended by the switch and not by
        // consumption.
        struct Switcher : LoggingController
        {
            using LoggingController::LoggingController;
            bool HandleInputChannelEvent(const ViewportControllerInputEvent& event) override
            {
                LoggingController::HandleInputChannelEvent(event);
                m_owner->SetEnabled(false);
                return false;
            }
            void UpdateViewport(const ViewportControllerUpdateEvent& event) override
            {
                LoggingController::UpdateViewport(event);
                m_owner->SetEnabled(false);
            }
            void ResetInputChannels() override
            {
                LoggingController::ResetInputChannels();
                m_owner->SetEnabled(false);
            }
            ViewportControllerList* m_owner = nullptr;
        };
        struct Walk
        {
            const char* m_name;
            std::function<bool(ViewportControllerList&)> m_run; //!< what the walk returned: true when consumed
            Priority m_switcherPriority;
            Priority m_laterPriority;
            Log m_expected;
        };
        // The two priorities in each row place L after S in that walk's direction: input goes from
        // 1 to 2, update from 2 to 1. In the second row both share step 2, where the AllPriorities
        // controller comes last; in the reset row the order of addition decides.
        const Walk walks[] = {
            { "input, highest first", [](ViewportControllerList& list) { return list.HandleInputChannelEvent({}); }, Priority::High,
                Priority::Normal, { "S:input:1" } },
            { "input of one priority", [](ViewportControllerList& list)
                { ViewportControllerInputEvent event; event.m_priority = Priority::Normal; return list.HandleInputChannelEvent(event); },
                Priority::Normal, Priority::AllPriorities, { "S:input:2" } },
            { "update, lowest first", [](ViewportControllerList& list) { list.UpdateViewport({}); return false; }, Priority::Normal,
                Priority::High, { "S:update:2" } },
            { "reset", [](ViewportControllerList& list) { list.ResetInputChannels(); return false; }, Priority::Normal,
                Priority::Normal, { "S:reset" } },
        };
        for (const Walk& walk : walks)
        {
            SCOPED_TRACE(walk.m_name);
            Log log;
            ViewportControllerList list;
            list.SetEnabled(true);
            auto switcher = std::make_shared<Switcher>("S", walk.m_switcherPriority, log);
            switcher->m_owner = &list;
            list.Add(switcher);
            // L consumes, so if an input walk did reach it, the returned true would give it away
            // as well as the log.
            list.Add(std::make_shared<LoggingController>("L", walk.m_laterPriority, log, true));
            // Drops whatever setting up may have logged, so that the comparison covers the walk
            // alone.
            log.clear();
            EXPECT_FALSE(walk.m_run(list));
            EXPECT_FALSE(list.IsEnabled());
            EXPECT_EQ(log, walk.m_expected);
        }
    }

    //! A controller told of a viewport may take it out of the list again, or put back one being taken out: the
    //! controllers told after it are left holding what the list holds, not what the walk under way began with.
    TEST_F(ControllerList, AViewportTurnedBackFromInsideItsOwnWalkEndsAsTheListHoldsIt)
    {
        enum class Turn { None, UndoRegister, UndoUnregister };
        // Does the opposite of what it is told, once, from inside the call. That starts a second
        // walk over the same controllers while the first is still at this one.
        struct Turning : LoggingController
        {
            using LoggingController::LoggingController;
            void RegisterViewportContext(ViewportId id) override
            {
                LoggingController::RegisterViewportContext(id);
                // Clears m_turn only if it is the turn meant for this call, and does so before
                // calling back into the list. With UndoRegister the exchange returns UndoRegister
                // and stores None, so the nested walk finds None and does not turn again; with
                // UndoUnregister the value is put back unchanged for the other method.
                if (std::exchange(m_turn, m_turn == Turn::UndoRegister ? Turn::None : m_turn) == Turn::UndoRegister)
                {
                    m_owner->UnregisterViewportContext(id);
                }
            }
            void UnregisterViewportContext(ViewportId id) override
            {
                LoggingController::UnregisterViewportContext(id);
                if (std::exchange(m_turn, m_turn == Turn::UndoUnregister ? Turn::None : m_turn) == Turn::UndoUnregister)
                {
                    m_owner->RegisterViewportContext(id);
                }
            }
            ViewportControllerList* m_owner = nullptr;
            Turn m_turn = Turn::None;
        };
        struct Case
        {
            const char* m_name;
            Turn m_turn;
            Log m_expected; //!< what the controllers were told, in order
            bool m_listHolds;
        };
        // In the first row the nested walk tells T and L of the removal, and the outer one then
        // must not tell L of a registration that no longer holds. L thus hears an unregister for a
        // viewport it was not told of. In the second row L hears a second register with no
        // unregister between, so controllers have to cope with both.
        const Case cases[] = {
            { "taken out while it is registered", Turn::UndoRegister, { "T:register:7", "T:unregister:7", "L:unregister:7" }, false },
            { "put back while it is taken out", Turn::UndoUnregister, { "T:unregister:7", "T:register:7", "L:register:7" }, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            Log log;
            ViewportControllerList list;
            auto turning = std::make_shared<Turning>("T", Priority::Normal, log);
            turning->m_owner = &list;
            list.Add(turning);
            auto later = std::make_shared<LoggingController>("L", Priority::Normal, log);
            list.Add(later);
            // Undoing a removal needs a viewport to remove. It is registered while m_turn is still
            // None, so this preparation passes straight through T.
            if (c.m_turn == Turn::UndoUnregister)
            {
                list.RegisterViewportContext(7);
            }
            log.clear();
            // Armed just before the walk under test, after the setup calls, because the turn is
            // used up by the first matching call.
            turning->m_turn = c.m_turn;
            if (c.m_turn == Turn::UndoRegister)
            {
                list.RegisterViewportContext(7);
            }
            else
            {
                list.UnregisterViewportContext(7);
            }
            EXPECT_EQ(log, c.m_expected);
            // A controller added now is told of exactly the viewports the list holds.
            log.clear();
            list.Add(std::make_shared<LoggingController>("N", Priority::Normal, log));
            EXPECT_EQ(log, c.m_listHolds ? Log{ "N:register:7" } : Log{});
        }
    }

    // Taking out A, the first of three equal priorities, must close the gap without reordering.
    // Filling it with the last Normal controller would log C before B.
    TEST_F(ControllerList, RemoveKeepsTheOthersInOrder)
    {
        auto a = Make("A", Priority::Normal);
        m_list.Add(a);
        m_list.Add(Make("B", Priority::Normal));
        m_list.Add(Make("C", Priority::Normal));
        m_list.Add(Make("D", Priority::Lowest));
        m_list.Remove(a);
        m_list.HandleInputChannelEvent({});
        EXPECT_EQ(m_log, (Log{ "B:input:2", "C:input:2", "D:input:4" }));
    }

    TEST_F(ControllerList, AControllerRemovedByAnotherIsNotCalledAfterwards)
    {
        //! On its first call it takes the other controller out of the list; the caller still holds that one.
        struct Remover : LoggingController
        {
            using LoggingController::LoggingController;
            // Runs before the controller logs its own call. The exchange empties m_victim first,
            // so later calls do nothing and Remove is asked for the victim once.
            void Act()
            {
                if (m_list && m_victim)
                {
                    m_list->Remove(std::exchange(m_victim, nullptr));
                }
            }
            bool HandleInputChannelEvent(const ViewportControllerInputEvent& event) override
            {
                Act();
                return LoggingController::HandleInputChannelEvent(event);
            }
            void UpdateViewport(const ViewportControllerUpdateEvent& event) override
            {
                Act();
                LoggingController::UpdateViewport(event);
            }
            void ResetInputChannels() override
            {
                Act();
                LoggingController::ResetInputChannels();
            }
            void RegisterViewportContext(ViewportId id) override
            {
                Act();
                LoggingController::RegisterViewportContext(id);
            }
            void UnregisterViewportContext(ViewportId id) override
            {
                Act();
                LoggingController::UnregisterViewportContext(id);
            }
            ViewportControllerList* m_list = nullptr;
            std::shared_ptr<LoggingController> m_victim;
        };
        struct Case
        {
            const char* m_name;
            std::function<void(ViewportControllerList&)> m_walk;
            const char* m_call;
        };
        // The last row unregisters viewport 3 although it was not registered in this list; the
        // controllers are told all the same. The row for every priority logs 2 because the step's
        // priority replaces AllPriorities in the event.
        const Case cases[] = {
            { "input", [](ViewportControllerList& list) { list.HandleInputChannelEvent({ ViewportId(1), nullptr, Priority::Normal }); }, "A:input:2" },
            { "input at every priority",
                [](ViewportControllerList& list) { list.HandleInputChannelEvent({ ViewportId(1), nullptr, Priority::AllPriorities }); }, "A:input:2" },
            { "update", [](ViewportControllerList& list) { list.UpdateViewport({ ViewportId(1), 0.1f, Priority::Normal }); }, "A:update:2" },
            { "reset", [](ViewportControllerList& list) { list.ResetInputChannels(); }, "A:reset" },
            { "register", [](ViewportControllerList& list) { list.RegisterViewportContext(3); }, "A:register:3" },
            { "unregister", [](ViewportControllerList& list) { list.UnregisterViewportContext(3); }, "A:unregister:3" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            m_log.clear();
            ViewportControllerList list;
            list.SetEnabled(true);
            auto remover = std::make_shared<Remover>("A", Priority::Normal, m_log);
            // This local pointer keeps B alive for the whole case, so its absence from the log
            // means that the list did not call it, not that it was gone.
            auto victim = Make("B", Priority::Normal);
            list.Add(remover);
            list.Add(victim);
            // Set after both controllers are in the list: until then Act finds null pointers and
            // has no effect, whatever adding calls.
            remover->m_list = &list;
            remover->m_victim = victim;
            c.m_walk(list);
            EXPECT_EQ(m_log, (Log{ c.m_call }));
        }
    }

    // The list remembers its viewports and tells a newcomer of each one. Registering 7 twice still
    // counts once, so A hears of 7 and 9 once each.
    TEST_F(ControllerList, ViewportsReachControllersAddedLater)
    {
        m_list.RegisterViewportContext(7);
        m_list.RegisterViewportContext(7);
        m_list.RegisterViewportContext(9);
        m_list.Add(Make("A", Priority::Normal));
        // Sorted because the test leaves open in which order a newcomer hears of the viewports.
        std::sort(m_log.begin(), m_log.end());
        EXPECT_EQ(m_log, (Log{ "A:register:7", "A:register:9" }));
        m_log.clear();
        m_list.UnregisterViewportContext(7);
        m_list.Add(Make("B", Priority::Normal));
        // B joined after 7 was taken out and so hears of 9 alone.
        EXPECT_EQ(m_log, (Log{ "A:unregister:7", "B:register:9" }));
    }

    TEST_F(ControllerList, SingleViewportControllerHoldsOneViewport)
    {
        VqFramework::SingleViewportController single;
        EXPECT_EQ(single.GetViewportId(), VqFramework::InvalidViewportId);
        EXPECT_EQ(single.GetPriority(), Priority::Normal);
        single.RegisterViewportContext(3);
        EXPECT_TRUE(m_trace.Asserts().empty());
        // Raises the assert and leaves the controller with viewport 3.
        single.RegisterViewportContext(4);
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Attempted to register an additional viewport to a single-viewport controller" }));
        // The second viewport is refused: the first still holds the controller, and its leaving is what frees it.
        EXPECT_EQ(single.GetViewportId(), 3);
        single.UnregisterViewportContext(4);
        single.UnregisterViewportContext(12345);
        EXPECT_EQ(single.GetViewportId(), 3) << "a viewport that does not hold the controller cannot take it away";
        single.UnregisterViewportContext(3);
        EXPECT_EQ(single.GetViewportId(), VqFramework::InvalidViewportId);
        single.RegisterViewportContext(4);
        EXPECT_EQ(single.GetViewportId(), 4);
        // Still the one assert from the refused registration: unregistering a foreign viewport is
        // ignored silently, and taking 4 once the controller is free is no error.
        EXPECT_EQ(m_trace.Asserts().size(), 1u);
    }

    //! A list with a token of its life, so that a subscription dropped after the list is gone does not touch it.
    //! Its memory is spoiled when it is freed, so that a walk going on in the freed list fails at once.
    struct OwnedList
    {
        ViewportControllerList m_list;
        // Declared after m_list and so destroyed before it. A subscription dropped while the list
        // is being torn down already finds the token expired and does not call into it.
        std::shared_ptr<int> m_alive = std::make_shared<int>(0);

        // Used by a delete expression, such as that of the unique_ptr that owns the object, after
        // the destructor has run. An object created inside make_shared would not pass through
        // here.
        static void operator delete(void* memory, std::size_t size)
        {
            std::memset(memory, 0xA5, size);
            ::operator delete(memory);
        }
    };

    //! Calls its function from each update it is given.
    struct CallingController : VqFramework::ViewportControllerInterface
    {
        explicit CallingController(std::function<void()> call)
            : m_call(std::move(call))
        {
        }
        bool HandleInputChannelEvent(const ViewportControllerInputEvent&) override { return false; }
        void ResetInputChannels() override {}
        // The update is the one call that runs the function; input is declined and the other calls
        // are ignored.
        void UpdateViewport(const ViewportControllerUpdateEvent&) override { m_call(); }
        void RegisterViewportContext(ViewportId) override {}
        void UnregisterViewportContext(ViewportId) override {}
        Priority GetPriority() const override { return Priority::Normal; }
        std::function<void()> m_call;
    };

    //! Calls its function from each registration it is given, and counts them.
    struct RegisteringController : CallingController
    {
        using CallingController::CallingController;
        void RegisterViewportContext(ViewportId id) override
        {
            // Counted before the function is called, because the function may remove the
            // controller or destroy the list. Nothing after the call touches a member.
            ++m_registrations[id];
            if (m_onRegister)
            {
                m_onRegister(id);
            }
        }
        std::function<void(ViewportId)> m_onRegister;
        std::map<ViewportId, int> m_registrations;
    };

    // A controller being added learns the viewports already registered; from inside that it may register or
    // unregister viewports of the list, be taken out of it again, or let the list go, at its first one. Each viewport
    // reaches it once, none once it is out, and nothing walks on.
    TEST(ControllerListMatrix, WhatAControllerDoesWhileItIsAddedLeavesEachViewportRegisteredOnce)
    {
        struct Case
        {
            const char* name;
            std::function<void(std::unique_ptr<OwnedList>& owned, ViewportId id, const ViewportControllerPtr& added)> inside;
            std::size_t toldAtMost = 0; //!< viewports it may be told of; 0 for no limit
        };
        const Case cases[] = {
            { "registers more viewports",
                [](std::unique_ptr<OwnedList>& owned, ViewportId, const ViewportControllerPtr&)
                {
                    // Adds 64 viewports to the 8 being reported, enough to upset a walk that keeps
                    // a position in a growing array. Each of them may be reported by its own
                    // registration or by the walk of Add, but not by both.
                    for (ViewportId more = 100; more < 164; ++more)
                    {
                        owned->m_list.RegisterViewportContext(more);
                    }
                } },
            { "unregisters the viewport it is given",
                [](std::unique_ptr<OwnedList>& owned, ViewportId id, const ViewportControllerPtr&) { owned->m_list.UnregisterViewportContext(id); } },
            { "is taken out of the list",
                [](std::unique_ptr<OwnedList>& owned, ViewportId, const ViewportControllerPtr& added) { owned->m_list.Remove(added); }, 1 },
            { "lets the list go",
                [](std::unique_ptr<OwnedList>& owned, ViewportId, const ViewportControllerPtr&) { owned.reset(); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            std::unique_ptr<OwnedList> owned = std::make_unique<OwnedList>();
            for (ViewportId id = 1; id <= 8; ++id)
            {
                owned->m_list.RegisterViewportContext(id);
            }
            auto controller = std::make_shared<RegisteringController>([] {});
            bool first = true;
            // A pointer of the type the callbacks take, held by the test. It also keeps the
            // controller alive when the list is destroyed under it, so the counts can still be
            // read.
            const ViewportControllerPtr added = controller;
            // Captures by reference: a strong copy of the controller stored inside the
            // controller's own function would keep it alive for good.
            controller->m_onRegister = [&owned, &c, &first, &added](ViewportId id)
            {
                // Cleared before the action runs, so the registrations that the action causes are
                // counted but do not start it again.
                if (std::exchange(first, false))
                {
                    c.inside(owned, id, added);
                }
            };
            // In the last case the list is destroyed before Add returns and owned is null from
            // here on, so the checks below look at the controller alone.
            owned->m_list.Add(controller);
            for (const auto& [id, count] : controller->m_registrations)
            {
                EXPECT_EQ(count, 1) << "viewport " << id;
            }
            // Without this the loop above would also pass if the controller had been told of
            // nothing.
            EXPECT_FALSE(controller->m_registrations.empty());
            if (c.toldAtMost != 0)
            {
                EXPECT_LE(controller->m_registrations.size(), c.toldAtMost);
            }
        }
    }

    TEST(ControllerListMatrix, WhatAControllerDoesFromInsideAnUpdateLeavesTheListWorking)
    {
        VqTest::CallbackCalls<OwnedList> calls;
        calls.make = [] { return std::make_unique<OwnedList>(); };
        calls.subscribe = [](OwnedList& owned, std::function<void()> call) -> VqTest::CallbackCalls<OwnedList>::Token
        {
            auto controller = std::make_shared<CallingController>(std::move(call));
            owned.m_list.Add(controller);
            std::weak_ptr<int> alive = owned.m_alive;
            ViewportControllerList* list = &owned.m_list;
            // A shared_ptr built from null with a deleter still runs that deleter when its last
            // copy goes, so dropping the token is what unsubscribes. The deleter holds the
            // controller too, because Remove needs the pointer to find it.
            return std::shared_ptr<void>(nullptr,
                [alive, list, controller](void*)
                {
                    // The raw list pointer may be used only while the token lives; once the list
                    // is destroyed there is nothing left to unsubscribe from.
                    if (alive.lock())
                    {
                        list->Remove(controller);
                    }
                });
        };
        // AllPriorities walks every step, and the subscribed controllers are Normal, so each is
        // due once per trigger.
        calls.trigger = [](OwnedList& owned) { owned.m_list.UpdateViewport({ ViewportId(1), 0.1f, Priority::AllPriorities }); };
        calls.ask = [](OwnedList& owned) { EXPECT_TRUE(owned.m_list.IsEnabled()); };
        VqTest::RunCallbackMatrix(calls);
    }
} // namespace
