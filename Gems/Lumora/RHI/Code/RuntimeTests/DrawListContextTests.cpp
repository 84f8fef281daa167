/*
 * Tests the draw list context, which gathers draw items from several threads and merges them into
 * one list per draw list tag. Init sets the mask of accepted tags, the Add calls collect into a
 * storage for the calling thread, FinalizeLists merges the storages, and GetList reads the result
 * until the next merge or shutdown. The threaded tests steer their workers with a mutex, a
 * condition and flags, so that each thread is known to be alive or ended at the merge. Packets are
 * held by the tests because the lists point to their items.
 */
#include <Lumora/RHI/DrawListContext.h>
#include <Lumora/RHI/DrawPacketBuilder.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqCore/std/parallel/thread.h>

#include <gtest/gtest.h>

#include <string>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::RecordingTrace;
    using VqTest::Rhi::TestRhiEnvironment;
    using VqTest::Rhi::ValidationScope;

    // Sets one bit for each tag. An empty list gives an empty mask, and each tag has to lie below
    // the size of the mask.
    DrawListMask MaskOf(std::initializer_list<int> tags)
    {
        DrawListMask mask;
        for (int tag : tags)
        {
            mask.set(tag);
        }
        return mask;
    }

    class DrawListContextTest : public ::testing::Test
    {
    protected:
        // Makes one draw item for each tag, in the order given, with sort keys counting up from 0.
        // Packet({ 5, 1 }) has item 0 with tag 5 and key 0, and item 1 with tag 1 and key 1.
        VQStd::intrusive_ptr<DrawPacket> Packet(std::initializer_list<uint8_t> tags)
        {
            DrawPacketBuilder builder(0b1);
            builder.Begin(nullptr);
            int64_t key = 0;
            for (uint8_t tag : tags)
            {
                DrawPacketBuilder::DrawRequest request;
                request.m_listTag = DrawListTag(tag);
                request.m_sortKey = key++;
                builder.AddDrawItem(request);
            }
            return builder.End();
        }

        TestRhiEnvironment m_rhi{ 1 };
        DrawListContext m_context;
    };

    TEST_F(DrawListContextTest, AddsTheEnabledItemsOfTheMasksTagsWithTheirDepth)
    {
        // Tag 2 is left out of the mask, so the middle item of the first packet must not be
        // listed.
        m_context.Init(MaskOf({ 1, 5 }));
        VQStd::intrusive_ptr<DrawPacket> packet = Packet({ 1, 2, 5 });
        VQStd::intrusive_ptr<DrawPacket> partlyDisabled = Packet({ 5, 1 });
        // Switches off the item with tag 5, so that list 5 receives one item although both packets
        // have that tag.
        partlyDisabled->GetDrawItem(size_t(0))->SetEnabled(false);
        m_context.AddDrawPacket(packet.get(), 2.5f);
        m_context.AddDrawPacket(partlyDisabled.get(), 7.0f);
        m_context.FinalizeLists();

        // Entries stand in the order of adding, and each takes the depth given with its packet:
        // 2.5 for the first, 7.0 for the second.
        const std::span<const DrawItemProperties> list1 = m_context.GetList(DrawListTag(1));
        ASSERT_EQ(list1.size(), 2u);
        EXPECT_EQ(list1[0].m_item, packet->GetDrawItem(size_t(0)));
        EXPECT_EQ(list1[0].m_depth, 2.5f);
        EXPECT_EQ(list1[1].m_item, partlyDisabled->GetDrawItem(size_t(1)));
        EXPECT_EQ(list1[1].m_sortKey, 1);
        EXPECT_EQ(list1[1].m_depth, 7.0f);
        const std::span<const DrawItemProperties> list5 = m_context.GetList(DrawListTag(5));
        ASSERT_EQ(list5.size(), 1u);
        EXPECT_EQ(list5[0].m_item, packet->GetDrawItem(size_t(2)));
        EXPECT_TRUE(m_context.GetList(DrawListTag(2)).empty());
        // A null tag can be asked for and gives an empty list.
        EXPECT_TRUE(m_context.GetList(DrawListTag()).empty());

        // Single items: the tag must be in the mask and the item enabled; the entry keeps its depth.
        m_context.AddDrawItem(DrawListTag(5), DrawItemProperties{ packet->GetDrawItem(size_t(0)), 9, 0x1, 4.0f });
        m_context.AddDrawItem(DrawListTag(2), DrawItemProperties{ packet->GetDrawItem(size_t(1)), 0, 0x1, 0.0f });
        m_context.AddDrawItem(DrawListTag(5), DrawItemProperties{ partlyDisabled->GetDrawItem(size_t(0)), 0, 0x1, 0.0f });
        m_context.FinalizeLists();
        // A merge replaces the lists of the one before: tag 5 has one entry rather than two, and
        // list 1 is empty.
        ASSERT_EQ(m_context.GetList(DrawListTag(5)).size(), 1u);
        EXPECT_EQ(m_context.GetList(DrawListTag(5))[0].m_depth, 4.0f);
        EXPECT_EQ(m_context.GetList(DrawListTag(5))[0].m_sortKey, 9);
        EXPECT_TRUE(m_context.GetList(DrawListTag(1)).empty());

        // Nothing added since: the merged lists are empty again.
        m_context.FinalizeLists();
        EXPECT_TRUE(m_context.GetList(DrawListTag(5)).empty());
    }

    // Many threads take their first storage at once (each under the writer lock while the others read), add, and
    // either stay until the merge or end before it. Every entry is merged once, each thread's in its own order.
    TEST_F(DrawListContextTest, ThreadsStartingTogetherAreMergedWholeAndInTheirOwnOrder)
    {
        constexpr int ThreadCount = 8;
        constexpr int AddsPerThread = 500;
        m_context.Init(MaskOf({ 2 }));
        VQStd::intrusive_ptr<DrawPacket> packet = Packet({ 2 });
        for (const bool endBeforeMerge : { false, true })
        {
            SCOPED_TRACE(endBeforeMerge ? "ended before the merge" : "alive at the merge");
            std::mutex mutex;
            std::condition_variable wake;
            // ready and added count threads, while go and merged are gates opened by the test. All
            // four are touched under the mutex alone.
            int ready = 0;
            int added = 0;
            bool go = false;
            bool merged = false;
            std::vector<std::thread> threads;
            for (int thread = 0; thread < ThreadCount; ++thread)
            {
                // The thread number is captured by value because the loop changes it while the
                // threads run.
                threads.emplace_back(
                    [&, thread]
                    {
                        {
                            std::unique_lock lock(mutex);
                            // Every thread reports in and then waits for go, so that their first
                            // adds, which create their storages, overlap as much as possible.
                            ++ready;
                            wake.notify_all();
                            wake.wait(lock, [&] { return go; });
                        }
                        for (int add = 0; add < AddsPerThread; ++add)
                        {
                            DrawItemProperties entry = packet->GetDrawItemProperties(0);
                            // The sort key carries the number of the add and the depth the number
                            // of the thread, so each merged entry tells where it came from.
                            entry.m_sortKey = add;
                            entry.m_depth = static_cast<float>(thread);
                            m_context.AddDrawItem(DrawListTag(2), entry);
                        }
                        std::unique_lock lock(mutex);
                        ++added;
                        wake.notify_all();
                        // In the first round the thread stays here until the merge is over, so the
                        // merge reads the storage of a living thread. In the second round it falls
                        // through and ends.
                        if (!endBeforeMerge)
                        {
                            wake.wait(lock, [&] { return merged; });
                        }
                    });
            }
            {
                std::unique_lock lock(mutex);
                // Waiting gives up the mutex, which lets the workers get in to count themselves
                // and later to see go.
                wake.wait(lock, [&] { return ready == ThreadCount; });
                go = true;
                wake.notify_all();
                wake.wait(lock, [&] { return added == ThreadCount; });
            }
            // Joined here in the second round alone. In the first round the threads are waiting
            // for merged, and a join at this point would never return.
            if (endBeforeMerge)
            {
                for (std::thread& thread : threads)
                {
                    thread.join();
                }
            }
            m_context.FinalizeLists();
            const std::span<const DrawItemProperties> list = m_context.GetList(DrawListTag(2));
            EXPECT_EQ(list.size(), static_cast<size_t>(ThreadCount * AddsPerThread));
            // The next sort key expected from each thread. Threads may follow one another in any
            // order, but the keys of each have to run 0, 1, 2 without a gap. As no key exceeds
            // 499, a total of 4000 entries then means exactly 500 from each of the eight.
            std::vector<int64_t> nextKey(ThreadCount, 0);
            for (const DrawItemProperties& entry : list)
            {
                const int thread = static_cast<int>(entry.m_depth);
                // The depth becomes an index into nextKey, so it is checked before it is used.
                ASSERT_TRUE(thread >= 0 && thread < ThreadCount);
                EXPECT_EQ(entry.m_sortKey, nextKey[thread]++) << "thread " << thread;
            }
            {
                std::unique_lock lock(mutex);
                merged = true;
                wake.notify_all();
            }
            for (std::thread& thread : threads)
            {
                // The threads of the second round were joined before the merge, and joining a
                // thread twice is an error.
                if (thread.joinable())
                {
                    thread.join();
                }
            }
        }
    }

    TEST_F(DrawListContextTest, MergesThreadsInTheOrderTheyFirstAdded)
    {
        m_context.Init(MaskOf({ 3 }));
        VQStd::intrusive_ptr<DrawPacket> first = Packet({ 3, 3 });
        VQStd::intrusive_ptr<DrawPacket> second = Packet({ 3 });
        // Gives this thread the first storage in the context, which decides its place in the
        // merge.
        m_context.AddDrawPacket(first.get(), 1.0f);
        // The other thread adds while this one waits, then this one adds again: the merge still
        // puts this thread's entries first, since it used the context first.
        std::vector<const DrawItem*> items;
        std::thread keeper;
        {
            std::mutex mutex;
            std::condition_variable wake;
            bool added = false;
            bool merged = false;
            keeper = std::thread(
                [&]
                {
                    // Adds second and then stays alive, so that its storage is still that of a
                    // running thread at the merge.
                    m_context.AddDrawPacket(second.get(), 3.0f);
                    std::unique_lock lock(mutex);
                    added = true;
                    wake.notify_all();
                    wake.wait(lock, [&] { return merged; });
                });
            {
                std::unique_lock lock(mutex);
                // Makes sure the keeper has added before this thread adds again. Otherwise the
                // test could pass by the order of the calls alone.
                wake.wait(lock, [&] { return added; });
            }
            m_context.AddDrawPacket(first.get(), 4.0f);
            m_context.FinalizeLists();
            // The item pointers are copied out here and compared after the keeper has been joined.
            for (const DrawItemProperties& entry : m_context.GetList(DrawListTag(3)))
            {
                items.push_back(entry.m_item);
            }
            {
                std::unique_lock lock(mutex);
                merged = true;
                wake.notify_all();
            }
            // Joined before the mutex, the flag and the condition it still waits on go out of scope.
            keeper.join();
        }
        // The two items of first appear twice, from the adds at depth 1.0 and 4.0, and second
        // comes last. By time of adding, second would stand between the two pairs.
        const std::vector<const DrawItem*> expected = { first->GetDrawItem(size_t(0)), first->GetDrawItem(size_t(1)),
            first->GetDrawItem(size_t(0)), first->GetDrawItem(size_t(1)), second->GetDrawItem(size_t(0)) };
        EXPECT_EQ(items, expected);
    }

    // A worker may end between its adds and the merge: what it added is still drawn that frame, once.
    TEST_F(DrawListContextTest, ItemsOfAThreadThatEndedBeforeTheMergeAreMergedOnceAndShutdownDropsThem)
    {
        m_context.Init(MaskOf({ 3, 4 }));
        VQStd::intrusive_ptr<DrawPacket> ended = Packet({ 3, 4 });
        VQStd::intrusive_ptr<DrawPacket> mine = Packet({ 3 });
        // Joined at once, so this thread has ended before the next add and well before the merge.
        VQStd::thread([&] { m_context.AddDrawPacket(ended.get(), 1.0f); }).join();
        m_context.AddDrawPacket(mine.get(), 2.0f);
        m_context.FinalizeLists();
        const std::span<const DrawItemProperties> list3 = m_context.GetList(DrawListTag(3));
        ASSERT_EQ(list3.size(), 2u);
        EXPECT_EQ(list3[0].m_item, ended->GetDrawItem(size_t(0))) << "the ended thread used the context first";
        EXPECT_EQ(list3[1].m_item, mine->GetDrawItem(size_t(0)));
        // Only the ended thread added an item with tag 4, so this list depends on its storage
        // having survived it.
        EXPECT_EQ(m_context.GetList(DrawListTag(4)).size(), 1u);
        m_context.FinalizeLists();
        EXPECT_TRUE(m_context.GetList(DrawListTag(3)).empty()) << "merged in one frame only";

        // Leaves items of an ended thread unmerged, so that the shutdown has something to drop.
        // The new Init accepts tag 3 again, so a leftover would show up.
        VQStd::thread([&] { m_context.AddDrawPacket(ended.get(), 1.0f); }).join();
        m_context.Shutdown();
        m_context.Init(MaskOf({ 3 }));
        m_context.FinalizeLists();
        EXPECT_TRUE(m_context.GetList(DrawListTag(3)).empty()) << "a shutdown drops them as it drops the others";
    }

    TEST_F(DrawListContextTest, ReportsMisuseAndShutsDownToUninitialised)
    {
        RecordingTrace trace;
        EXPECT_FALSE(m_context.IsInitialized());
        m_context.Init(MaskOf({ 0 }));
        m_context.Init(MaskOf({ 1 }));
        // The second Init asserts but is carried out: its mask replaces the first.
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "You must call Shutdown() before re-initializing DrawListContext." });
        EXPECT_EQ(m_context.GetDrawListMask(), MaskOf({ 1 }));
        // An empty mask is not taken over, and the context keeps the one it had.
        m_context.Init(DrawListMask());
        EXPECT_EQ(m_context.GetDrawListMask(), MaskOf({ 1 }));

        trace.Clear();
        m_context.AddDrawPacket(nullptr);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{
            "DrawListContext: Null draw packet was added to a draw list context. Visible object will be ignored." });

        trace.Clear();
        VQStd::intrusive_ptr<DrawPacket> packet = Packet({ 1 });
        {
            // Validation is switched on for this one call, since the message itself warns of a
            // crash with a null tag when it is off.
            ValidationScope on;
            m_context.AddDrawItem(DrawListTag(), packet->GetDrawItemProperties(0));
        }
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{
            "DrawListContext: Null draw list tag specified in AddDrawItem. This is not permitted and will crash if validation is disabled.." });

        m_context.AddDrawPacket(packet.get());
        m_context.FinalizeLists();
        EXPECT_EQ(m_context.GetList(DrawListTag(1)).size(), 1u);
        // Leaves one add pending beside the list already merged, so the shutdown has to drop both
        // kinds.
        m_context.AddDrawPacket(packet.get());
        m_context.Shutdown();
        EXPECT_FALSE(m_context.IsInitialized());
        // Reading a list after the shutdown is allowed and gives an empty one.
        EXPECT_TRUE(m_context.GetList(DrawListTag(1)).empty());

        // Lists added before the shutdown are gone; the context works again after Init.
        m_context.Init(MaskOf({ 1 }));
        m_context.FinalizeLists();
        EXPECT_TRUE(m_context.GetList(DrawListTag(1)).empty());
        m_context.AddDrawPacket(packet.get());
        m_context.FinalizeLists();
        EXPECT_EQ(m_context.GetList(DrawListTag(1)).size(), 1u);
    }

    // A view initialises its draw list context for each frame it is drawn in and shuts it down after, from jobs
    // whose threads outlive the frame: every order of the two leaves one frame's lists, and a worker thread that
    // added to a context ends harmlessly after the context is gone.
    TEST_F(DrawListContextTest, InitAndShutdownInEveryOrderKeepOneFramesLists)
    {
        VQStd::intrusive_ptr<DrawPacket> packet = Packet({ 1, 2, 6 });
        std::mutex mutex;
        std::condition_variable released;
        bool release = false;
        // Threads started by launchWork gather here and keep running until the matrix is done.
        std::vector<VQStd::thread> workers;
        VqTest::LifecycleCalls<DrawListContext> calls;
        calls.make = [] { return std::make_unique<DrawListContext>(); };
        calls.start = [](DrawListContext& context)
        {
            context.Init(MaskOf({ 1, 6 }));
            // Tells the matrix whether the start succeeded.
            return context.IsInitialized();
        };
        calls.stop = [](DrawListContext& context) { context.Shutdown(); };
        calls.state = [](DrawListContext& context)
        {
            // The text of the mask begins with its highest bit, so the last eight characters cover
            // tags 7 to 0. A mask of tags 1 and 6 reads 01000010.
            std::string text = "mask=" + context.GetDrawListMask().to_string().substr(DrawListTagCountMax - 8);
            for (const uint8_t tag : { 1, 2, 6 })
            {
                // After one frame of use the sizes are 2 for tags 1 and 6 and 0 for tag 2, which
                // the mask leaves out although the packet has it.
                text += " list" + std::to_string(tag) + "=" + std::to_string(context.GetList(DrawListTag(tag)).size());
            }
            return text;
        };
        calls.failingStart = [](DrawListContext& context)
        {
            // Init does not accept an empty mask, which makes it the start that fails.
            context.Init(DrawListMask());
            return context.IsInitialized();
        };
        calls.use = [&packet](DrawListContext& context)
        {
            // One thread that has ended by the merge, and this one.
            VQStd::thread([&] { context.AddDrawPacket(packet.get(), 1.0f); }).join();
            // The second of two adds of the same packet, so tags 1 and 6 have two entries each
            // after the merge. Twice as many would mean that an earlier frame was kept.
            context.AddDrawPacket(packet.get(), 2.0f);
            context.FinalizeLists();
        };
        calls.launchWork = [&](DrawListContext& context)
        {
            // These three live in this call alone and tell it when the worker has added. The mutex
            // and condition of the test are separate because the worker waits on them long after
            // this call has returned.
            std::mutex added;
            std::condition_variable addedSignal;
            bool hasAdded = false;
            workers.emplace_back(
                [&, target = &context]
                {
                    // The worker uses the context here and not again, before it signals. From then
                    // on the context may be destroyed while the thread lives on.
                    target->AddDrawPacket(packet.get(), 3.0f);
                    {
                        // Told under the lock: the waiter returns, and its signal goes, once it has the lock again.
                        std::lock_guard<std::mutex> lock(added);
                        hasAdded = true;
                        addedSignal.notify_all();
                    }
                    // Parks the thread until the end of the test, so that its exit comes after the
                    // matrix has finished with the contexts.
                    std::unique_lock<std::mutex> lock(mutex);
                    released.wait(lock, [&] { return release; });
                });
            std::unique_lock<std::mutex> lock(added);
            // Returning earlier would let the matrix shut down or destroy the context during the
            // add.
            addedSignal.wait(lock, [&] { return hasAdded; });
        };
        VqTest::RunLifecycleMatrix(calls);
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Set under the mutex, so that a worker between testing the flag and going to sleep
            // cannot miss the notification.
            release = true;
        }
        released.notify_all();
        for (VQStd::thread& worker : workers)
        {
            // The workers use the packet, the mutex and the condition of this test, so they have
            // to end before those go out of scope.
            worker.join();
        }
    }

    TEST_F(DrawListContextTest, AnInitWithoutShutdownKeepsNothingTheFirstInitCollected)
    {
        struct Case
        {
            const char* m_name;
            std::initializer_list<int> m_firstMask;
            std::initializer_list<int> m_secondMask;
            bool m_finalizeBefore;
            // The tag whose list is read after the second Init, where something of the first would
            // show.
            uint8_t m_readTag;
        };
        // Leftovers could sit in two places: in a merged list, whose tag the second mask may or
        // may not contain, or in a thread's storage that no merge has emptied yet. The rows cover
        // these, each with a tag the first mask accepted.
        const Case cases[] = {
            { "a list merged under the first mask, outside the second", { 1 }, { 2 }, true, 1 },
            { "items added under the first mask and not merged yet", { 1, 2 }, { 2 }, false, 2 },
            { "a list merged under the first mask, inside the second", { 1, 2 }, { 2 }, true, 2 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            RecordingTrace trace;
            // A new context for each case, since its first Init has to be a proper one without an
            // assert.
            DrawListContext context;
            // Packets outlive the context: its lists point into them.
            VQStd::intrusive_ptr<DrawPacket> packet = Packet({ 1, 2 });
            context.Init(MaskOf(c.m_firstMask));
            context.AddDrawPacket(packet.get());
            if (c.m_finalizeBefore)
            {
                context.FinalizeLists();
            }
            context.Init(MaskOf(c.m_secondMask));
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "You must call Shutdown() before re-initializing DrawListContext." });
            EXPECT_EQ(context.GetDrawListMask(), MaskOf(c.m_secondMask));

            // Merging before the read brings up items still waiting in a storage. In the second
            // row the packet's item with tag 2 would appear here, as the new mask accepts that
            // tag.
            context.FinalizeLists();
            EXPECT_TRUE(context.GetList(DrawListTag(c.m_readTag)).empty()) << "a draw item of the first initialisation is still listed";

            // The context collects under its new mask as one Init would have it.
            context.AddDrawPacket(packet.get());
            context.FinalizeLists();
            EXPECT_TRUE(context.GetList(DrawListTag(1)).empty());
            // Exactly one entry, from the add just made. A leftover with tag 2 would make it two.
            EXPECT_EQ(context.GetList(DrawListTag(2)).size(), 1u);
            context.Shutdown();
        }
    }
} // namespace

namespace
{
    // A worker outlives the context it added to: a new context, possibly at the dead one's address, must hand the
    // worker a storage of its own, and the worker's end must reach neither the dead context nor the new one's lists.
    TEST_F(DrawListContextTest, AWorkerOutlivingItsContextAddsOnlyToTheNextOne)
    {
        VQStd::intrusive_ptr<DrawPacket> first = Packet({ 2 });
        VQStd::intrusive_ptr<DrawPacket> second = Packet({ 2 });
        std::mutex mutex;
        std::condition_variable changed;
        // Passes the turn between the threads. At 1 the worker adds to the first context, at 2 the
        // test destroys it, at 3 the worker adds to the second, and at 4 the test looks at the
        // result.
        int step = 0;
        // A plain pointer is enough: the test writes it before advance and the worker reads it
        // after waitFor, and the mutex orders the two.
        DrawListContext* target = nullptr;
        const auto waitFor = [&](int wanted)
        {
            std::unique_lock lock(mutex);
            // Waits for an exact value, which cannot be overshot because the side that waits is
            // the one to make the next step.
            changed.wait(lock, [&] { return step == wanted; });
        };
        const auto advance = [&]
        {
            std::lock_guard lock(mutex);
            ++step;
            changed.notify_all();
        };
        std::thread worker(
            [&]
            {
                waitFor(1);
                target->AddDrawPacket(first.get(), 1.0f);
                advance();
                waitFor(3);
                // The same thread adds again, now to another context, so it must not go on using
                // the storage it had for the first one.
                target->AddDrawPacket(second.get(), 2.0f);
                advance();
            });
        for (int round = 0; round < 2; ++round)
        {
            // Allocated on the heap in each round, so the second context may well land at the
            // address of the first.
            auto context = std::make_unique<DrawListContext>();
            context->Init(MaskOf({ 2 }));
            target = context.get();
            advance();
            waitFor(round == 0 ? 2 : 4);
            if (round == 0)
            {
                // Destroyed with the worker's storage listed, the worker alive.
                context.reset();
                continue;
            }
            // The worker ends before the merge, so its item has to survive the thread as well.
            worker.join();
            context->FinalizeLists();
            const std::span<const DrawItemProperties> list = context->GetList(DrawListTag(2));
            // One entry, with the item and depth of the second add. Anything from the destroyed
            // context would raise the count or carry depth 1.0.
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(list[0].m_item, second->GetDrawItem(size_t(0)));
            EXPECT_EQ(list[0].m_depth, 2.0f);
        }
    }
} // namespace
