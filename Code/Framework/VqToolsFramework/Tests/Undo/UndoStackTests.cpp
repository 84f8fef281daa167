/*
 * Exercises an undo stack and the trees of undo points it owns: posting, undoing, redoing,
 * popping, searching and reparenting. Logging points write "undo X", "redo X" and "~X" into a
 * shared log, so one comparison covers both run order and the moment of destruction. Later tests
 * call back into the stack, or destroy it, from inside a point's work or from the change notifier,
 * and check that changes are refused and walks still end properly. Posting hands a root to the
 * stack and attaching hands a point to its parent; a refused post leaves ownership with the
 * caller.
 */
#include <Editor/UndoTestHost.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::UndoSystem;
    using VqTest::BatchPoint;
    using VqTest::LoggingPoint;

    // Counts announcements, so a test can tell an operation that changed the stack from one that
    // did nothing.
    class CountingNotify : public IUndoNotify
    {
    public:
        void OnStackChanged() override { ++m_count; }
        int m_count = 0;
    };

    //! Plain-typed point that still does work: reports the base type.
    class PlainTypedPoint : public URSequencePoint
    {
    public:
        // Declares no type information of its own, so its type queries give the answers of
        // URSequencePoint. The tests on real children rely on that.
        VQ_CLASS_ALLOCATOR(PlainTypedPoint, VQ::SystemAllocator);
        PlainTypedPoint()
            : URSequencePoint(3)
        {
        }
        bool Changed() const override { return true; }
    };

    class UndoStackTest : public ::testing::Test
    {
    protected:
        // Returns a raw heap pointer: posting it or giving it a parent passes ownership on,
        // otherwise the test has to delete it.
        LoggingPoint* Point(const char* name, URCommandID id = 0) { return new LoggingPoint(name, m_log, id); }

        // A fixture member, so it outlives stacks local to a test and their points can still log
        // their destruction.
        std::vector<std::string> m_log;
        VqTest::RecordingTrace m_trace;
        CountingNotify m_notify;
    };

    TEST_F(UndoStackTest, UndoWalksChildrenBackwardsBeforeTheRootAndRedoIsItsMirror)
    {
        // The tree built here is R with the children A, B and C, and A1 below A.
        UndoStack stack(&m_notify);
        LoggingPoint* root = Point("R");
        LoggingPoint* a = Point("A");
        a->SetParent(root);
        Point("A1")->SetParent(a);
        Point("B")->SetParent(root);
        Point("C")->SetParent(root);
        stack.Post(root);

        // Undo returns the root that is now the newest applied one, not the one it has just
        // undone. With a single root that is null.
        EXPECT_EQ(stack.Undo(), nullptr);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "undo C", "undo B", "undo A1", "undo A", "undo R" }));
        m_log.clear();
        // Redo, unlike Undo, returns the root it has just run.
        EXPECT_EQ(stack.Redo(), root);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "redo R", "redo A", "redo A1", "redo B", "redo C" }));
        // One announcement each for the post, the undo and the redo; the number of points in the
        // tree plays no part.
        EXPECT_EQ(m_notify.m_count, 3);
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    TEST_F(UndoStackTest, PointsNamedForTheSceneEditorAreAnnouncedInsteadOfRun)
    {
        struct Case
        {
            const char* m_name;
            bool m_forwarded;
        };
        // The name has to contain "USD_" in exactly this case, at any position: "MyUSD_Edit"
        // matches, while "usd_edit" and the bare "USD" do not.
        const Case cases[] = { { "USD_Move", true }, { "MyUSD_Edit", true }, { "usd_edit", false }, { "USD", false } };
        for (const Case& testCase : cases)
        {
            // A new host for each row, so its list of forwarded names starts empty.
            VqTest::UndoTestHost host;
            m_log.clear();
            LoggingPoint* root = Point(testCase.m_name);
            Point("child")->SetParent(root);
            // Run directly and never posted, so the tree remains the test's and is deleted at the
            // end of the row.
            root->RunUndo();
            root->RunRedo();
            if (testCase.m_forwarded)
            {
                const std::string name = testCase.m_name;
                EXPECT_EQ(host.m_forwarded, (std::vector<std::string>{ "undo " + name, "redo " + name })) << testCase.m_name;
                EXPECT_TRUE(m_log.empty()) << testCase.m_name;
            }
            else
            {
                EXPECT_TRUE(host.m_forwarded.empty()) << testCase.m_name;
                // Two points, each undone and redone once, make four entries.
                EXPECT_EQ(m_log.size(), 4u) << testCase.m_name;
            }
            delete root;
        }
    }

    // Forwarding looks at a point's own name and at its direct parent's. "inner" is forwarded
    // because of "USD_Edit" above it; "deep" runs because its parent "inner" does not carry the
    // mark.
    TEST_F(UndoStackTest, ChildOfAForwardedParentIsAnnouncedUnderItsOwnNameButGrandchildrenRun)
    {
        VqTest::UndoTestHost host;
        LoggingPoint* root = Point("USD_Edit");
        LoggingPoint* child = Point("inner");
        child->SetParent(root);
        LoggingPoint* grandchild = Point("deep");
        grandchild->SetParent(child);
        child->RunUndo();
        grandchild->RunUndo();
        EXPECT_EQ(host.m_forwarded, (std::vector<std::string>{ "undo inner" }));
        // "undo deep" appears once, from the direct call: forwarding "inner" did not run the
        // points below it.
        EXPECT_EQ(m_log, (std::vector<std::string>{ "undo deep" }));
        delete root;
    }

    TEST_F(UndoStackTest, RootMarkedNeverPostedIsHandedBackAndNotKept)
    {
        UndoStack stack(&m_notify);
        stack.Post(Point("A"));
        // Makes the state with A applied the clean one, so that a wrongly accepted post would show
        // as no longer clean.
        stack.SetClean();
        m_notify.m_count = 0;
        LoggingPoint* skipped = Point("Undo USD_UNDO step");
        // The mark is found in the middle of the name. The returned pointer is the same one, still
        // owned by the caller, who deletes it below.
        EXPECT_EQ(stack.Post(skipped), skipped);
        EXPECT_EQ(stack.GetRootCount(), 1u);
        EXPECT_EQ(stack.GetTopIndex(), 0);
        EXPECT_TRUE(stack.IsClean());
        EXPECT_EQ(m_notify.m_count, 0);
        delete skipped;
    }

    // A, B and C are posted and C is marked clean. Two undos leave A on top, so posting D destroys
    // B and C and with them the state that was clean.
    TEST_F(UndoStackTest, PostingAfterUndosDiscardsTheUndoneRootsAndTheirCleanState)
    {
        UndoStack stack(&m_notify);
        LoggingPoint* a = Point("A");
        stack.Post(a);
        stack.Post(Point("B"));
        stack.Post(Point("C"));
        stack.SetClean();
        stack.Undo();
        stack.Undo();
        m_log.clear();
        m_notify.m_count = 0;
        LoggingPoint* d = Point("D");
        stack.Post(d);
        // The discarded roots are destroyed from the oldest to the newest.
        EXPECT_EQ(m_log, (std::vector<std::string>{ "~B", "~C" }));
        // One announcement for the discard and one for the added root.
        EXPECT_EQ(m_notify.m_count, 2);
        EXPECT_EQ(stack.GetRootCount(), 2u);
        EXPECT_EQ(stack.GetTopIndex(), 1);
        EXPECT_EQ(stack.GetTop(), d);
        EXPECT_STREQ(stack.GetUndoName(), "D");
        EXPECT_FALSE(stack.IsClean());
        // Undoes D and then A, which leaves nothing applied. Even that state must not pass for
        // clean.
        stack.Undo();
        stack.Undo();
        EXPECT_FALSE(stack.IsClean()) << "the clean state was thrown away";
        // The next redo is the oldest undone root, so the name is A, not D.
        EXPECT_STREQ(stack.GetRedoName(), "A");
        // The state with nothing applied can be marked clean as well.
        stack.SetClean();
        EXPECT_TRUE(stack.IsClean());
        EXPECT_EQ(a, stack.Redo());
    }

    TEST_F(UndoStackTest, ResetAndEmptyStacksAnswerWithNeutralValues)
    {
        UndoStack stack(5, &m_notify);
        EXPECT_EQ(stack.Undo(), nullptr);
        EXPECT_EQ(stack.Redo(), nullptr);
        // Undo and redo with nothing to do change nothing and so announce nothing.
        EXPECT_EQ(m_notify.m_count, 0);
        stack.Post(Point("A"));
        stack.Post(Point("B"));
        stack.Undo();
        stack.Reset();
        // "undo B" comes from the step before the reset. The reset destroys applied and undone
        // roots alike and runs no undo on them.
        EXPECT_EQ(m_log, (std::vector<std::string>{ "undo B", "~A", "~B" }));
        EXPECT_TRUE(stack.IsClean());
        EXPECT_FALSE(stack.CanUndo());
        EXPECT_FALSE(stack.CanRedo());
        EXPECT_STREQ(stack.GetUndoName(), "");
        EXPECT_STREQ(stack.GetRedoName(), "");
        EXPECT_EQ(stack.GetTop(), nullptr);
    }

    // A is clean, B is applied and C undone when the pop comes. C is destroyed first, then B is
    // handed back without being undone, and the top is A again.
    TEST_F(UndoStackTest, PopTopHandsTheNewestAppliedRootBackAndKeepsTheCleanIndex)
    {
        UndoStack stack(&m_notify);
        EXPECT_EQ(stack.PopTop(), nullptr);
        stack.Post(Point("A"));
        stack.SetClean();
        LoggingPoint* b = Point("B");
        stack.Post(b);
        stack.Post(Point("C"));
        stack.Undo();
        m_log.clear();
        EXPECT_EQ(stack.PopTop(), b);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "~C" }));
        // The clean index still points at A, which is the top once more.
        EXPECT_TRUE(stack.IsClean());
        // The popped root is the caller's again and may be posted anew.
        EXPECT_EQ(stack.Post(b), b);
        EXPECT_EQ(stack.GetTopIndex(), 1);
        // No assert shows that the popped root no longer counts as posted; otherwise posting it
        // again would be refused.
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());

        stack.Undo();
        stack.Undo();
        m_log.clear();
        // Both roots are undone, so the pop destroys them and has no applied root left to return.
        EXPECT_EQ(stack.PopTop(), nullptr);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "~A", "~B" }));
        EXPECT_EQ(stack.GetRootCount(), 0u);
    }

    TEST_F(UndoStackTest, PostsOfOwnedPointsAreReportedAndRefused)
    {
        UndoStack stack(&m_notify);
        // Null is reported with an assert and comes back as null.
        EXPECT_EQ(stack.Post(nullptr), nullptr);
        EXPECT_TRUE(m_trace.HasAssert("UndoStack Post(nullptr)"));

        LoggingPoint* root = Point("root");
        LoggingPoint* child = Point("child");
        child->SetParent(root);
        // A child already belongs to its parent; if the stack took it too, both would free it.
        stack.Post(child);
        EXPECT_TRUE(m_trace.HasAssert("You may not add undo commands with parents to the undo stack."));
        stack.Post(root);
        // The second post of the same root is refused, so the count stays at one.
        stack.Post(root);
        EXPECT_TRUE(m_trace.HasAssert("The given command is posted to the Undo Queue already"));
        EXPECT_EQ(stack.GetRootCount(), 1u);
        // Destroying the stack destroys each point exactly once.
    }

    //! A point that calls back into the stack once from its own undo or redo.
    class CallingBackPoint : public LoggingPoint
    {
    public:
        // The two callbacks are set by a test after construction; a point without one behaves like
        // its base class.
        VQ_CLASS_ALLOCATOR(CallingBackPoint, VQ::SystemAllocator);
        CallingBackPoint(const char* name, std::vector<std::string>& log)
            : LoggingPoint(name, log)
        {
        }
        void Undo() override
        {
            // Logs before calling back, so the log shows this point's own entry ahead of whatever
            // the callback causes.
            LoggingPoint::Undo();
            CallBack(m_onUndo);
        }
        void Redo() override
        {
            LoggingPoint::Redo();
            CallBack(m_onRedo);
        }
        std::function<void()> m_onUndo;
        std::function<void()> m_onRedo;

    private:
        static void CallBack(std::function<void()>& call)
        {
            if (call)
            {
                // Moved into a local and cleared before the call. That makes it run once even if
                // the point is undone again, and keeps the callable alive when the call destroys
                // the point that held it. Nothing of the point is used afterwards.
                std::function<void()> once = std::move(call);
                call = nullptr;
                once();
            }
        }
    };

    TEST_F(UndoStackTest, AStackChangedFromInsideItsOwnUndoOrRedoRefusesTheChangeAndStaysConsistent)
    {
        // The second argument of m_call passes a refused point back out, so that the row can
        // delete it. It stays null in the rows that post nothing.
        struct Case
        {
            const char* m_name;
            bool m_fromRedo; //!< the call comes from C's redo after an undo of C, else from C's undo
            std::function<void(UndoStack&, LoggingPoint*&)> m_call;
            std::vector<std::string> m_log; //!< what the outer undo or redo ran
        };
        const Case cases[] = {
            { "undo from undo", false, [](UndoStack& stack, LoggingPoint*&) { EXPECT_EQ(stack.Undo(), nullptr); }, { "undo C" } },
            { "redo from undo", false, [](UndoStack& stack, LoggingPoint*&) { EXPECT_EQ(stack.Redo(), nullptr); }, { "undo C" } },
            { "redo from redo", true, [](UndoStack& stack, LoggingPoint*&) { EXPECT_EQ(stack.Redo(), nullptr); }, { "redo C" } },
            { "undo from redo", true, [](UndoStack& stack, LoggingPoint*&) { EXPECT_EQ(stack.Undo(), nullptr); }, { "redo C" } },
            { "post from undo", false,
                [this](UndoStack& stack, LoggingPoint*& refused)
                {
                    refused = Point("D");
                    EXPECT_EQ(stack.Post(refused), refused) << "handed back, still the caller's";
                },
                { "undo C" } },
            { "pop from undo", false, [](UndoStack& stack, LoggingPoint*&) { EXPECT_EQ(stack.PopTop(), nullptr); }, { "undo C" } },
            { "reset from undo", false, [](UndoStack& stack, LoggingPoint*&) { stack.Reset(); }, { "undo C" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            m_trace.Clear();
            m_log.clear();
            UndoStack stack(&m_notify);
            stack.Post(Point("A"));
            stack.Post(Point("B"));
            auto* third = new CallingBackPoint("C", m_log);
            stack.Post(third);
            // For a call from C's redo, C has to be undone first; that entry is then dropped from
            // the log.
            if (c.m_fromRedo)
            {
                stack.Undo();
                m_log.clear();
            }
            LoggingPoint* refused = nullptr;
            (c.m_fromRedo ? third->m_onRedo : third->m_onUndo) = [&stack, &c, &refused] { c.m_call(stack, refused); };
            if (c.m_fromRedo)
            {
                stack.Redo();
            }
            else
            {
                stack.Undo();
            }

            // A refused call is reported by this assert as well as by its null or unchanged
            // answer.
            EXPECT_TRUE(m_trace.HasAssert("UndoStack operations are not reentrant"));
            EXPECT_EQ(m_log, c.m_log);
            EXPECT_EQ(stack.GetRootCount(), 3u);
            // Only the outer step counted: after the undo of C the top is B at index 1, after the
            // redo it is C at index 2.
            EXPECT_EQ(stack.GetTopIndex(), c.m_fromRedo ? 2 : 1);
            delete refused;

            // Every root is undone and redone once, in order, afterwards.
            m_log.clear();
            // Undo returns null in the call that undoes the oldest root, so the loop stops with
            // all of them undone. After an undo of C it runs B, gets A back, runs A and gets null.
            while (stack.Undo())
            {
            }
            // Redo returns the root it ran, so it takes one more call, with nothing left to redo,
            // to end this loop.
            while (stack.Redo())
            {
            }
            EXPECT_EQ(m_log, (c.m_fromRedo ? std::vector<std::string>{ "undo C", "undo B", "undo A", "redo A", "redo B", "redo C" }
                                           : std::vector<std::string>{ "undo B", "undo A", "redo A", "redo B", "redo C" }));
            EXPECT_EQ(stack.GetTopIndex(), 2);
        }
    }

    // A notifier called during an undo is still inside that operation, so an undo it starts is
    // refused just like one from a point.
    TEST_F(UndoStackTest, AnUndoStartedByTheNotifierIsRefused)
    {
        class ReentrantNotify : public IUndoNotify
        {
        public:
            void OnStackChanged() override
            {
                // m_stack is set only after both posts, so their announcements pass by. m_done is
                // set before the inner call, which limits the attempt to one.
                if (m_stack && !m_done)
                {
                    m_done = true;
                    EXPECT_EQ(m_stack->Undo(), nullptr);
                }
            }
            UndoStack* m_stack = nullptr;
            bool m_done = false;
        } notify;
        UndoStack stack(&notify);
        stack.Post(Point("A"));
        stack.Post(Point("B"));
        notify.m_stack = &stack;
        stack.Undo();
        EXPECT_TRUE(m_trace.HasAssert("UndoStack operations are not reentrant"));
        EXPECT_EQ(m_log, (std::vector<std::string>{ "undo B" }));
        // A is still applied: the inner call did not move the index a second time.
        EXPECT_EQ(stack.GetTopIndex(), 0);
    }

    // A host may close the document, and its history with it, when told the history changed. A post or a pop
    // over an undone root tells it first that the undone root is discarded.
    TEST_F(UndoStackTest, AChangeWhoseNotifierDestroysTheStackTouchesItNoMore)
    {
        // Owns the very stack it listens to, so an armed announcement destroys the stack while one
        // of its methods is still running.
        class DestroyingNotify : public IUndoNotify
        {
        public:
            void OnStackChanged() override
            {
                if (m_armed)
                {
                    // Disarmed before the reset, so an announcement during the destruction would
                    // not start a second one.
                    m_armed = false;
                    m_stack.reset();
                }
            }
            std::unique_ptr<UndoStack> m_stack;
            bool m_armed = false;
        };
        struct Case
        {
            const char* m_name;
            bool m_undoBefore; //!< A is undone before the change, so that a post or pop discards it
            std::vector<std::string> m_log;
        };
        // In the rows for post and pop the first announcement is that of discarding the undone A.
        // The stack is gone before B is added or a root is popped, so "~A" ends those logs.
        const Case cases[] = {
            { "undo", false, { "undo A", "~A" } },
            { "redo", true, { "undo A", "redo A", "~A" } },
            { "post", true, { "undo A", "~A" } },
            { "pop", true, { "undo A", "~A" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            m_log.clear();
            const VqTest::ScopedFreedMemoryPoison poison;
            DestroyingNotify notify;
            notify.m_stack = std::make_unique<UndoStack>(&notify);
            notify.m_stack->Post(Point("A"));
            if (c.m_undoBefore)
            {
                notify.m_stack->Undo();
            }
            // Fetched in advance, because m_stack is emptied in the middle of the call made
            // through this pointer.
            UndoStack* stack = notify.m_stack.get();
            notify.m_armed = true;
            const std::string name = c.m_name;
            if (name == "post")
            {
                LoggingPoint* posted = Point("B");
                EXPECT_EQ(stack->Post(posted), posted) << "handed back, the caller's";
                delete posted;
                // Drops the "~B" that the delete above has logged, so that the log matches the
                // table.
                m_log.pop_back();
            }
            else
            {
                URSequencePoint* answer = name == "undo" ? stack->Undo() : name == "redo" ? stack->Redo() : stack->PopTop();
                EXPECT_EQ(answer, nullptr) << "no root of the destroyed stack is handed back";
            }
            EXPECT_FALSE(notify.m_stack);
            EXPECT_EQ(m_log, c.m_log);
        }
    }

    TEST_F(UndoStackTest, AChangeTheNotifierStartsWhileAPostOrPopDiscardsUndoneRootsIsRefused)
    {
        // The discard is announced before the post has added its root or the pop has taken its own: an undo,
        // post or pop started then would work on a stack that is neither the old one nor the new one.
        class CallingNotify : public IUndoNotify
        {
        public:
            void OnStackChanged() override
            {
                if (m_call)
                {
                    // Taken out before the call, so an announcement caused by the call itself
                    // finds nothing to run and cannot recurse.
                    std::function<void()> once = std::move(m_call);
                    m_call = nullptr;
                    once();
                }
            }
            std::function<void()> m_call;
        };
        struct Case
        {
            const char* m_name;
            bool m_pop; //!< the discard comes from a pop, else from posting C
            std::function<void(UndoStack&, LoggingPoint*&)> m_call;
        };
        // Shared by two rows. It compares the number of roots before and after, which tells a
        // refusal from a post that was taken, since the returned pointer may be the same in both.
        const auto postRefused = [this](UndoStack& stack, LoggingPoint*& refused)
        {
            const std::size_t roots = stack.GetRootCount();
            refused = Point("D");
            EXPECT_EQ(stack.Post(refused), refused);
            if (stack.GetRootCount() != roots)
            {
                ADD_FAILURE() << "taken while the stack was changing";
                // The stack would free the point in that case, so the row must not delete it
                // again.
                refused = nullptr; // the stack's now
            }
        };
        const Case cases[] = {
            { "undo while a post discards", false, [](UndoStack& stack, LoggingPoint*&) { EXPECT_EQ(stack.Undo(), nullptr); } },
            { "post while a post discards", false,
                postRefused },
            { "post while a pop discards", true,
                postRefused },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            m_trace.Clear();
            CallingNotify notify;
            UndoStack stack(&notify);
            LoggingPoint* first = Point("A");
            stack.Post(first);
            stack.Post(Point("B"));
            // Leaves B undone, so that the post or pop below has something to discard and
            // therefore announces first.
            stack.Undo();
            m_log.clear();
            LoggingPoint* refused = nullptr;
            // Armed only now, so that the posts and the undo above do not use up the single call.
            notify.m_call = [&stack, &c, &refused] { c.m_call(stack, refused); };
            URSequencePoint* popped = nullptr;
            if (c.m_pop)
            {
                popped = stack.PopTop();
            }
            else
            {
                stack.Post(Point("C"));
            }

            EXPECT_TRUE(m_trace.HasAssert("UndoStack operations are not reentrant"));
            EXPECT_FALSE(notify.m_call) << "the notifier was not called";
            // Frees the refused point at the end of the row, also when continue leaves it early,
            // and is empty in the row that posts nothing.
            const std::unique_ptr<LoggingPoint> handedBack(refused);
            if (c.m_pop)
            {
                EXPECT_EQ(popped, first) << "the pop hands back the newest applied root";
                // The popped root is the caller's. With B discarded and A popped the stack is
                // empty.
                delete popped;
                EXPECT_EQ(stack.GetRootCount(), 0u);
                continue;
            }
            // Every root is undone and redone once, in order, afterwards.
            while (stack.Undo())
            {
            }
            while (stack.Redo())
            {
            }
            // "~B" is the discard. The remaining entries show C as the only root the post added,
            // with the refused D not among them.
            EXPECT_EQ(m_log, (std::vector<std::string>{ "~B", "undo C", "undo A", "redo A", "redo C" }));
            EXPECT_EQ(stack.GetRootCount(), 2u);
        }
    }

    // The first undo attaches N and the first redo attaches M, each from A's work in the middle of
    // the walk. The points of a walk are fixed before such a change, so a new point runs from the
    // following walk on.
    TEST_F(UndoStackTest, PointsAttachedWhileATreeIsWalkedWaitForTheNextWalk)
    {
        UndoStack stack(&m_notify);
        LoggingPoint* root = Point("R");
        auto* first = new CallingBackPoint("A", m_log);
        first->SetParent(root);
        Point("B")->SetParent(root);
        // Each callback runs once, so one N and one M are attached in all.
        first->m_onUndo = [this, root] { Point("N")->SetParent(root); };
        first->m_onRedo = [this, root] { Point("M")->SetParent(root); };
        stack.Post(root);

        stack.Undo();
        EXPECT_EQ(m_log, (std::vector<std::string>{ "undo B", "undo A", "undo R" }));
        m_log.clear();
        stack.Redo();
        // N, attached during the undo, now runs last as the newest child. M is attached during
        // this walk and does not run yet.
        EXPECT_EQ(m_log, (std::vector<std::string>{ "redo R", "redo A", "redo B", "redo N" }));
        m_log.clear();
        stack.Undo();
        // A point that missed the previous walk still takes part here: M is undone although its
        // redo never ran.
        EXPECT_EQ(m_log, (std::vector<std::string>{ "undo M", "undo N", "undo B", "undo A", "undo R" }));
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    TEST_F(UndoStackTest, FindMatchesNonZeroIdsOfTheTypeOrDerivedOnesAcrossUndoneRoots)
    {
        UndoStack stack(&m_notify);
        // Id 0 stands for no id: two points carry it here, yet a search for 0 finds neither.
        LoggingPoint* first = Point("first", 0);
        Point("zero", 0)->SetParent(first);
        LoggingPoint* seven = Point("seven", 7);
        seven->SetParent(first);
        stack.Post(first);
        // Shares id 7 with a point in the earlier root, so the searches below also settle which of
        // the two is found.
        LoggingPoint* later = Point("later", 7);
        stack.Post(later);
        // Both roots are undone before the search, which has to look beyond the applied ones.
        stack.Undo();
        stack.Undo();

        EXPECT_EQ(stack.Find(0, LoggingPoint::RTTI_Type()), nullptr);
        EXPECT_EQ(stack.Find(7, LoggingPoint::RTTI_Type()), seven);
        // Asking for the base type also finds points of a derived type, while the unrelated type
        // below finds nothing.
        EXPECT_EQ(stack.Find(7, URSequencePoint::RTTI_Type()), seven);
        EXPECT_EQ(stack.Find(7, VQ::Uuid::CreateName("other")), nullptr);
        // A search that starts at a point includes that point itself.
        EXPECT_EQ(later->Find(7, LoggingPoint::RTTI_Type()), later);
    }

    // Nested batches and points that report the base type do not count. A logging point does, even
    // two levels down.
    TEST_F(UndoStackTest, OnlyPointsOfAnotherKindMakeRealChildren)
    {
        // An automatic variable is fine as a root: its destructor frees the children, and nothing
        // else owns it.
        BatchPoint batch("batch");
        EXPECT_FALSE(batch.HasRealChildren());
        auto* inner = new BatchPoint("inner");
        inner->SetParent(&batch);
        (new PlainTypedPoint())->SetParent(inner);
        EXPECT_FALSE(batch.HasRealChildren());
        Point("real")->SetParent(inner);
        EXPECT_TRUE(batch.HasRealChildren());
        EXPECT_STREQ(PlainTypedPoint().RTTI_GetTypeName(), "URSequencePoint");
    }

    // Covers order and ownership when points are attached, moved and removed outside a walk.
    TEST_F(UndoStackTest, TreeEditsKeepChildOrder)
    {
        LoggingPoint* root = Point("R");
        LoggingPoint* a = Point("A");
        a->SetParent(root);
        Point("A1")->SetParent(a);
        LoggingPoint* b = Point("B");
        b->SetParent(root);
        a->SetParent(root); // the same parent again moves A to the end

        std::vector<std::string> visited;
        // Visits a parent before its children and the children in order, so A1 follows A at the
        // new place.
        root->ApplyToTree([&visited](URSequencePoint* point) { visited.push_back(point->GetName().c_str()); });
        EXPECT_EQ(visited, (std::vector<std::string>{ "R", "B", "A", "A1" }));

        LoggingPoint* other = Point("O");
        // Attaching to another parent also takes the point out of its old parent's list, so it
        // never has two owners.
        b->SetParent(other);
        EXPECT_EQ(root->GetChildren(), (VQStd::vector<URSequencePoint*>{ a }));
        EXPECT_EQ(b->GetParent(), other);
        root->RemoveChild(other); // not a child: nothing happens
        EXPECT_EQ(root->GetChildren().size(), 1u);
        // Pins the type's id to a fixed value, so a change of it is noticed here.
        EXPECT_EQ(URSequencePoint::RTTI_Type(), VQ::Uuid::CreateString("{D6A52DA5-DF44-43BE-B42C-B6E88BDF476A}"));
        const PlainTypedPoint unnamed;
        EXPECT_EQ(unnamed.GetName(), "Unknown Undo Command");
        EXPECT_EQ(unnamed.GetId(), 3u);
        // B now belongs to this tree, so deleting both roots frees each point once.
        delete other;
        delete root;
    }

    // The visitor changes the tree while A is visited: points that have left are skipped, points
    // that were added are not visited in this pass.
    TEST_F(UndoStackTest, AVisitorThatReshapesTheTreeSeesEachPointOnceThatIsStillThere)
    {
        struct Case
        {
            const char* name;
            std::function<void(URSequencePoint* root, URSequencePoint* b, URSequencePoint* other)> reshape;
            std::vector<std::string> visited;
        };
        const std::vector<Case> cases{
            { "a sibling moved away", [](URSequencePoint*, URSequencePoint* b, URSequencePoint* other) { b->SetParent(other); },
              { "R", "A", "C", "D" } },
            { "siblings attached", [this](URSequencePoint* root, URSequencePoint*, URSequencePoint*) {
                  // Repeated attaching can make the child vector reallocate during the walk, which
                  // would leave an iterator into it dangling.
                  for (int extra = 0; extra < 8; ++extra)
                  {
                      Point("new")->SetParent(root);
                  }
              },
              { "R", "A", "B", "C", "D" } },
            { "a sibling destroyed", [](URSequencePoint* root, URSequencePoint* b, URSequencePoint*) {
                  // Taken out of the list before it is deleted, so that the root does not keep a
                  // pointer to a destroyed child.
                  root->RemoveChild(b);
                  delete b;
              },
              { "R", "A", "C", "D" } },
        };
        for (const Case& test : cases)
        {
            std::unique_ptr<LoggingPoint> root(Point("R"));
            // Receives the sibling in the row that moves it and then frees it; in the other rows
            // it just goes away childless.
            std::unique_ptr<LoggingPoint> other(Point("O"));
            LoggingPoint* b = nullptr;
            for (const char* name : { "A", "B", "C", "D" })
            {
                LoggingPoint* child = Point(name);
                child->SetParent(root.get());
                // Keeps the pointer to B, which the rows move or destroy.
                b = std::string(name) == "B" ? child : b;
            }
            std::vector<std::string> visited;
            bool reshaped = false;
            root->ApplyToTree([&](URSequencePoint* point) {
                visited.push_back(point->GetName().c_str());
                // The change is made at A, when B is the next point due, so a walk that had
                // already picked its successor would show it.
                if (!reshaped && point->GetName() == "A")
                {
                    reshaped = true;
                    test.reshape(root.get(), b, other.get());
                }
            });
            EXPECT_EQ(visited, test.visited) << test.name;
        }
    }

    TEST_F(UndoStackTest, PointsDetachedWhileATreeIsUndoneOrRedoneLeaveTheOthersRunOnce)
    {
        // A point's own work moves a point out of the tree being walked: what is left runs once each, the point
        // moved away not at all (it was not this tree's any more when the walk reached it).
        struct Case
        {
            const char* m_name;
            bool m_undo;
            const char* m_caller;
            const char* m_moved;
            std::vector<std::string> m_log;
        };
        // Undo runs C, B, A, so C can move A away before its turn. Redo runs A, B, C, so A has
        // already run when B moves it and the log stays complete. In the rows where a point moves
        // itself, its neighbours must be neither skipped nor repeated.
        const Case cases[] = {
            { "undo moves an earlier sibling away", true, "C", "A", { "undo C", "undo B", "undo R" } },
            { "undo moves itself away", true, "B", "B", { "undo C", "undo B", "undo A", "undo R" } },
            { "redo moves itself away", false, "A", "A", { "redo R", "redo A", "redo B", "redo C" } },
            { "redo moves an earlier sibling away", false, "B", "A", { "redo R", "redo A", "redo B", "redo C" } },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            m_log.clear();
            UndoStack stack(&m_notify);
            LoggingPoint* root = Point("R");
            // Owns the moved point afterwards. It is declared after the stack and destroyed before
            // it, so the two trees are freed separately.
            const std::unique_ptr<LoggingPoint> elsewhere(Point("elsewhere"));
            std::map<std::string, CallingBackPoint*> children;
            for (const char* name : { "A", "B", "C" })
            {
                children[name] = new CallingBackPoint(name, m_log);
                children[name]->SetParent(root);
            }
            stack.Post(root);
            // The redo rows need an undone tree first, and the entries of that undo are not part
            // of the comparison.
            if (!test.m_undo)
            {
                stack.Undo();
                m_log.clear();
            }
            CallingBackPoint* moved = children[test.m_moved];
            // Chooses the callback that fits the direction, so that the change happens during the
            // walk under test and not during the preparing undo.
            std::function<void()>& call = test.m_undo ? children[test.m_caller]->m_onUndo : children[test.m_caller]->m_onRedo;
            call = [moved, &elsewhere] { moved->SetParent(elsewhere.get()); };
            test.m_undo ? stack.Undo() : stack.Redo();
            EXPECT_EQ(m_log, test.m_log);
            m_log.clear();
        }
    }


    TEST_F(UndoStackTest, AStackDestroyedByAPointOfTheTreeItWalksLetsTheWalkEndAndThenDestroysTheTree)
    {
        // The host may close the document, and its stack with it, from inside a point's own work. The tree being
        // walked outlives the stack until its walk ends: every point of it runs once, then it is destroyed.
        struct Case
        {
            const char* m_name;
            bool m_undo;
            const char* m_caller;
            std::vector<std::string> m_log;
        };
        // "~older" marks the moment the stack is deleted, right after the calling point's own
        // entry. The walked tree follows only after its last point has run, with R logged before
        // the children it owns.
        const Case cases[] = {
            { "undo, from a child", true, "B", { "undo C", "undo B", "~older", "undo A", "undo R", "~R", "~A", "~B", "~C" } },
            { "undo, from the root", true, "R", { "undo C", "undo B", "undo A", "undo R", "~older", "~R", "~A", "~B", "~C" } },
            { "redo, from the root", false, "R", { "redo R", "~older", "redo A", "redo B", "redo C", "~R", "~A", "~B", "~C" } },
            { "redo, from a child", false, "B", { "redo R", "redo A", "redo B", "~older", "redo C", "~R", "~A", "~B", "~C" } },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            m_log.clear();
            const VqTest::ScopedFreedMemoryPoison poison;
            // On the heap, because a callback deletes it while its own undo or redo is running.
            auto* stack = new UndoStack(&m_notify);
            // A second root that is not being walked, so its destruction shows when the stack
            // itself went.
            stack->Post(Point("older"));
            std::map<std::string, CallingBackPoint*> points;
            points["R"] = new CallingBackPoint("R", m_log);
            for (const char* name : { "A", "B", "C" })
            {
                points[name] = new CallingBackPoint(name, m_log);
                points[name]->SetParent(points["R"]);
            }
            stack->Post(points["R"]);
            if (!test.m_undo)
            {
                stack->Undo();
                m_log.clear();
            }
            std::function<void()>& call = test.m_undo ? points[test.m_caller]->m_onUndo : points[test.m_caller]->m_onRedo;
            // Captured by reference, so the variable is null afterwards, which the test uses as
            // proof that the callback ran.
            call = [&stack] {
                delete stack;
                stack = nullptr;
            };
            // The pointer is read before the call starts; the callback then sets the variable to
            // null while the call is still in progress.
            URSequencePoint* answer = test.m_undo ? stack->Undo() : stack->Redo();
            EXPECT_EQ(answer, nullptr) << "no root of the destroyed stack is handed back";
            EXPECT_EQ(stack, nullptr);
            EXPECT_EQ(m_log, test.m_log);
        }
    }
    TEST_F(UndoStackTest, AttachmentsThatWouldOwnAPointTwiceOrMakeItItsOwnAncestorAreRefused)
    {
        // On the heap, so that a wrong attachment fails the checks instead of freeing a point twice at scope end.
        auto* stack = new UndoStack(&m_notify);
        LoggingPoint* posted = Point("posted");
        stack->Post(posted);
        LoggingPoint* other = Point("other");
        LoggingPoint* child = Point("child");
        child->SetParent(other);
        LoggingPoint* grandchild = Point("grandchild");
        grandchild->SetParent(child);

        struct Case
        {
            LoggingPoint* point;
            LoggingPoint* parent;
            URSequencePoint* parentBefore;
        };
        // The last row tries to hang a child below its own child: it must keep its old parent,
        // where the other points keep none.
        const Case cases[] = {
            { posted, other, nullptr }, // the stack owns it already
            { other, other, nullptr }, // itself
            { other, grandchild, nullptr }, // below itself
            { child, grandchild, other },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            c.point->SetParent(c.parent);
            // Exactly one report for each refused attachment.
            EXPECT_EQ(m_trace.Asserts().size(), 1u) << c.point->GetName().c_str();
            // An assertion, not an expectation: with a wrong parent the deletes at the end must
            // not be reached.
            ASSERT_EQ(c.point->GetParent(), c.parentBefore) << c.point->GetName().c_str();
        }
        // The child lists are checked too, since a refusal must leave both ends of the link as
        // they were.
        ASSERT_EQ(other->GetChildren(), (VQStd::vector<URSequencePoint*>{ child }));
        ASSERT_EQ(child->GetChildren(), (VQStd::vector<URSequencePoint*>{ grandchild }));
        ASSERT_TRUE(grandchild->GetChildren().empty());

        delete other;
        delete stack;
        // Each name appears once, so each point was freed once, with a parent logged before its
        // child.
        EXPECT_EQ(m_log, (std::vector<std::string>{ "~other", "~child", "~grandchild", "~posted" }));
    }

    TEST(UndoPointOwnership, OnlyPointsWithoutAParentAreReleased)
    {
        // Declared before the batch, so it is still there when the batch frees the point it owns.
        std::vector<std::string> log;
        VqTest::BatchPoint batch("batch");
        auto* owned = new VqTest::LoggingPoint("owned", log);
        owned->SetParent(&batch);
        // False means that nothing was freed: the point still belongs to the batch, which frees it
        // at the end of the test.
        EXPECT_FALSE(VqToolsFramework::UndoSystem::ReleaseIfUnowned(owned));
        EXPECT_TRUE(VqToolsFramework::UndoSystem::ReleaseIfUnowned(new VqTest::LoggingPoint("orphan", log)));
        EXPECT_EQ(log, std::vector<std::string>{ "~orphan" });
        // Null is accepted and reported as nothing released.
        EXPECT_FALSE(VqToolsFramework::UndoSystem::ReleaseIfUnowned(nullptr));
    }

    TEST(UndoPointOwnership, ABatchTakesThePointAndWithoutOneTheHolderFreesIt)
    {
        std::vector<std::string> log;
        VqTest::RecordingTrace trace;
        {
            VqTest::BatchPoint batch("batch");
            auto* attached = new VqTest::LoggingPoint("attached", log);
            // A null holder means that the batch has taken the point, so the caller has nothing
            // left to free.
            EXPECT_EQ(VqToolsFramework::UndoSystem::AttachToBatch(attached, &batch), nullptr);
            EXPECT_EQ(attached->GetParent(), &batch);

            auto* alone = new VqTest::LoggingPoint("alone", log);
            {
                // Without a batch the returned holder owns the point and frees it at the end of
                // this inner scope.
                const auto holder = VqToolsFramework::UndoSystem::AttachToBatch(alone, nullptr);
                EXPECT_EQ(holder.get(), alone);
                EXPECT_EQ(alone->GetParent(), nullptr);
            }
            EXPECT_EQ(log, std::vector<std::string>{ "~alone" });
        }
        EXPECT_EQ(log, (std::vector<std::string>{ "~alone", "~attached" })) << "the batch frees what it took";
        // Neither route may raise a report, attaching with a null batch included.
        EXPECT_TRUE(trace.Asserts().empty());
    }
} // namespace
