/*
 * Exercises the stacks of trace context entries, the formatter that turns a stack into text, and
 * the two handlers that gather entries from TraceContextBus. An event carries a thread id as its
 * first argument, and the handlers file it under that id, so a test can send on behalf of a thread
 * that does not exist. The single-thread tests compare exact text through Printed. The last two
 * run handlers against live senders, count bad observations in a plain integer that just the test
 * thread touches, and assert once the senders are joined.
 */
#include <VqToolsFramework/Debug/TraceContextLogFormatter.h>
#include <VqToolsFramework/Debug/TraceContextMultiStackHandler.h>
#include <VqToolsFramework/Debug/TraceContextSingleStackHandler.h>

#include <Common/DecimalCommaLocale.h>
#include <Support/StressDuration.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace
{
    using namespace VqToolsFramework::Debug;
    using EntryType = TraceContextStackInterface::EntryType;

    std::string Printed(const TraceContextStackInterface& stack, bool includeUuids = true)
    {
        // The prefix shows that Print appends to the string it is given. It also makes an empty
        // stack recognisable, which prints as exactly "before|".
        VQStd::string out = "before|";
        TraceContextLogFormatter::Print(out, stack, includeUuids);
        return out.c_str();
    }

    TEST(TraceContextStack, PopsTakeTheirValuesWithThem)
    {
        TraceContextStack stack;
        const VQ::Uuid uuid = VQ::Uuid::CreateString("{0123ABCD-4567-89EF-0123-456789ABCDEF}");
        stack.PushStringEntry("Scene", "robot");
        stack.PushUuidEntry("Id", &uuid);
        stack.PushIntEntry("Node", 7);
        // Removes the Int entry on top. Index 0 is the bottom of the stack, so "robot" and the
        // uuid keep indices 0 and 1.
        stack.PopEntry();
        ASSERT_EQ(stack.GetStackCount(), 2u);
        EXPECT_STREQ(stack.GetStringValue(0), "robot");
        EXPECT_EQ(stack.GetUuidValue(1), uuid);
        stack.PopEntry();
        stack.PopEntry();
        stack.PopEntry(); // nothing left: no effect
        EXPECT_EQ(stack.GetStackCount(), 0u);
        // Reuses index 0 after the stack was emptied. If a pop removed the entry but left its
        // string behind, this read could still return "robot".
        stack.PushStringEntry("Again", "fresh");
        EXPECT_STREQ(stack.GetStringValue(0), "fresh") << "the earlier string value is gone";
    }

    TEST(TraceContextStack, WrongTypesAndIndicesReadNeutral)
    {
        TraceContextStack stack;
        // One Int entry gives both failure kinds: index 0 exists but has the wrong type for most
        // getters, and index 5 is out of range. The negative value matters for GetUIntValue, which
        // must return 0 and not -3 reinterpreted as a huge unsigned number.
        stack.PushIntEntry("n", -3);
        EXPECT_STREQ(stack.GetStringValue(0), "");
        EXPECT_EQ(stack.GetIntValue(0), -3);
        EXPECT_EQ(stack.GetUIntValue(0), 0u);
        EXPECT_FALSE(stack.GetBoolValue(5));
        EXPECT_EQ(stack.GetType(5), EntryType::Undefined);
        EXPECT_STREQ(stack.GetKey(5), "");
        EXPECT_TRUE(stack.GetUuidValue(0).IsNull());
    }

    TEST(TraceContextLogFormatter, WritesOneLinePerEntryBottomFirst)
    {
        TraceContextStack stack;
        stack.PushStringEntry("Scene", "robot");
        stack.PushBoolEntry("Flag", true);
        stack.PushIntEntry("Int", -5);
        // A null pointer is accepted here: the entry still exists and prints as a null uuid.
        stack.PushUuidEntry("Id", nullptr);
        // The largest 64-bit unsigned value, which would print as -1 if it passed through a signed
        // type on the way to the text.
        stack.PushUintEntry("UInt", 18446744073709551615ull);
        // 0.25 and 0.5 have exact binary forms, so the six printed decimals do not depend on
        // rounding.
        stack.PushFloatEntry("Float", 0.25f);
        stack.PushDoubleEntry("Double", 0.5);
        EXPECT_EQ(Printed(stack),
            "before|[Scene] = robot\n[Flag] = true\n[Int] = -5\n[Id] = 00000000-0000-0000-0000-000000000000\n"
            "[UInt] = 18446744073709551615\n[Float] = 0.250000\n[Double] = 0.500000\n");
        // Without uuids the whole line goes, key included, and the lines around it close up.
        EXPECT_EQ(Printed(stack, false), "before|[Scene] = robot\n[Flag] = true\n[Int] = -5\n[UInt] = 18446744073709551615\n[Float] = 0.250000\n[Double] = 0.500000\n");
        VQStd::string out;
        // An index past the end must leave the string untouched, with no key, brackets or line
        // break written.
        TraceContextLogFormatter::PrintLine(out, stack, 99);
        TraceContextLogFormatter::PrintValue(out, stack, 99);
        EXPECT_TRUE(out.empty());
    }

    TEST(TraceContextLogFormatter, NumbersKeepADecimalPointUnderACommaLocale)
    {
        TraceContextStack stack;
        stack.PushFloatEntry("Float", -0.25f);
        stack.PushDoubleEntry("Double", 1.5);
        // Stays in force until the end of the test, so the formatting below runs under it.
        VqTest::ScopedDecimalCommaLocale comma;
        // Without the comma locale the comparison below would pass and prove nothing, so the test
        // stops with the reason.
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        EXPECT_EQ(Printed(stack), "before|[Float] = -0.250000\n[Double] = 1.500000\n");
    }

    TEST(TraceContextHandlers, ASingleStackTakesOneThreadAndAMultiStackEvery)
    {
        // Built without an id, the handler takes the thread that creates it.
        TraceContextSingleStackHandler mine;
        TraceContextMultiStackHandler all;
        const VQStd::thread_id self = VQStd::this_thread::get_id();
        EXPECT_EQ(mine.GetStackThreadId(), self);
        // Creating the handler adds no stack; a thread gets one when its first event arrives.
        EXPECT_EQ(all.GetCurrentStack(), nullptr);

        TraceContextBus::Broadcast(&TraceContext::PushStringEntry, self, "File", "a.fbx");
        // Sent with the other thread's own id. The single-stack handler must ignore it, while the
        // multi-stack handler opens a second stack.
        std::thread other([] { TraceContextBus::Broadcast(&TraceContext::PushIntEntry, VQStd::this_thread::get_id(), "Node", 2); });
        other.join();

        EXPECT_EQ(Printed(mine.GetStack()), "before|[File] = a.fbx\n");
        EXPECT_EQ(all.GetStackCount(), 2u);
        ASSERT_NE(all.GetCurrentStack(), nullptr);
        EXPECT_EQ(Printed(*all.GetCurrentStack()), "before|[File] = a.fbx\n");
        // The order of stacks in the multi-stack handler is not relied on, so the other thread's
        // stack is found by its id.
        int nodes = 0;
        for (size_t i = 0; i < all.GetStackCount(); ++i)
        {
            if (all.GetStackId(i) != self)
            {
                nodes += all.GetStack(i)->GetIntValue(0) == 2 ? 1 : 0;
            }
        }
        EXPECT_EQ(nodes, 1);
        EXPECT_EQ(all.GetStack(9), nullptr);

        TraceContextBus::Broadcast(&TraceContext::PopEntry, self);
        EXPECT_EQ(mine.GetStack().GetStackCount(), 0u);
        EXPECT_EQ(all.GetStackCount(), 2u) << "a thread keeps its (empty) stack";
    }

    // Handlers come and go on one thread while another keeps sending: a handler is never reached once it is gone,
    // and one that joined mid-stream holds at most the one entry the sender has open.
    TEST(TraceContextHandlers, HandlersComeAndGoWhileAnotherThreadSends)
    {
        // An invented id. The handlers go by the id in the event and not by the thread that really
        // makes the call.
        const VQStd::thread_id sender(static_cast<VQStd::native_thread_handle_type>(77));
        std::atomic<bool> done{ false };
        std::thread sending(
            [&]
            {
                while (!done.load())
                {
                    TraceContextBus::Broadcast(&TraceContext::PushStringEntry, sender, "File", "a long file name that the stack keeps in its own string");
                    TraceContextBus::Broadcast(&TraceContext::PopEntry, sender);
                }
            });
        int wrong = 0;
        for (int round = 0; round < 2000; ++round)
        {
            auto single = std::make_unique<TraceContextSingleStackHandler>(sender);
            auto multi = std::make_unique<TraceContextMultiStackHandler>();
            // Gives the sender a chance to run while both handlers are connected.
            std::this_thread::yield();
            // The single stack belongs to the sending thread while connected: it is only dropped here.
            single.reset();
            // No event may have arrived yet, so a count of 0 is as valid as 1. The shared pointer
            // is taken so the stack can be examined after its handler is destroyed.
            const std::shared_ptr<const TraceContextStackInterface> kept = multi->GetStackCount() == 1 ? multi->GetStack(0) : nullptr;
            wrong += multi->GetStackCount() > 1 ? 1 : 0;
            multi.reset();
            // At most one entry can be open. A handler that joins between a push and its pop first
            // sees a pop on an empty stack, which has no effect, and then a push that brings it to
            // one.
            wrong += kept && kept->GetStackCount() > 1 ? 1 : 0;
        }
        // Must come before the join, since the sender loops until it sees the flag.
        done.store(true);
        sending.join();
        EXPECT_EQ(wrong, 0);
    }

    // A host reads the stacks while other threads keep sending events: new
    // threads add stacks (the map grows and rehashes) and a busy thread pushes
    // and pops. Every copy the reader gets is whole, and every stack arrives.
    TEST(TraceContextHandlers, AMultiStackIsReadWhileOtherThreadsAddStacksAndChangeThem)
    {
        const VqTest::StressClock clock;
        // The highest possible handle value, so it cannot collide with the ids 1 to 20000 used for
        // the new threads.
        const VQStd::thread_id busy(~VQStd::native_thread_handle_type(0));
        int rounds = 0;
        do
        {
            ++rounds;
            TraceContextMultiStackHandler all;
            constexpr int NewThreads = 20000;
            std::atomic<bool> done{ false };
            std::thread busyThread(
                [&]
                {
                    // At least once: on a loaded machine the new threads may all have arrived before this one runs,
                    // and its stack is one of those counted.
                    do
                    {
                        TraceContextBus::Broadcast(&TraceContext::PushStringEntry, busy, "File", "a long file name that the stack keeps in its own string");
                        TraceContextBus::Broadcast(&TraceContext::PopEntry, busy);
                    } while (!done.load());
                });
            std::thread newThreads(
                [&]
                {
                    for (int i = 1; i <= NewThreads; ++i)
                    {
                        TraceContextBus::Broadcast(&TraceContext::PushIntEntry, VQStd::thread_id(static_cast<VQStd::native_thread_handle_type>(i)), "Node", i);
                    }
                    done.store(true);
                });
            int wrong = 0;
            size_t lastCount = 0;
            while (!done.load())
            {
                const size_t count = all.GetStackCount();
                // Stacks are added but not removed during a round, so a smaller count than last
                // time is an error.
                wrong += count < lastCount ? 1 : 0;
                lastCount = count;
                // Samples the stacks to keep each pass short: with 20001 stacks it reads indices
                // 0, 97, 194 and so on to 19982, which is 207 of them.
                for (size_t i = 0; i < count; i += 97)
                {
                    const VQStd::thread_id id = all.GetStackId(i);
                    const std::shared_ptr<const TraceContextStackInterface> stack = all.GetStack(i);
                    // The index is below a count that does not shrink, so a null stack or a
                    // default id here means the read went wrong.
                    if (!stack || id == VQStd::thread_id())
                    {
                        ++wrong;
                        continue;
                    }
                    // The stacks may have moved in the map between the two calls: the copy is judged by itself.
                    const std::string printed = Printed(*stack);
                    // Three texts count as whole: an empty stack, the busy thread's single open
                    // entry, or one Int whose printed number matches the value read from the same
                    // copy.
                    const bool whole = printed == "before|" || printed == "before|[File] = a long file name that the stack keeps in its own string\n" ||
                        (stack->GetType(0) == EntryType::Int && printed == "before|[Node] = " + std::to_string(stack->GetIntValue(0)) + "\n");
                    wrong += whole ? 0 : 1;
                }
            }
            newThreads.join();
            busyThread.join();
            EXPECT_EQ(wrong, 0) << "round " << rounds;
            // One stack for each of the 20000 ids plus the busy thread's own, which remains after
            // its last pop.
            ASSERT_EQ(all.GetStackCount(), static_cast<size_t>(NewThreads) + 1) << "round " << rounds;
        } while (clock.Running());
    }
} // namespace
