/*
 * Drives a pipeline state cache against a test back end whose log counts calls, makes them fail,
 * or runs a test's own code in the middle of them. An acquired state passes through a thread-local
 * and a pending cache, and Compact moves the compiled ones to the read-only cache. The first tests
 * cover library handles and this path. Later ones use the log's hooks to stop a compile halfway,
 * or to call back into the cache from a compile or a release, and check that threads share one
 * result and that a wait which could never end is refused. The last ones merge the libraries of
 * several threads into one.
 */
#include <Lumora/RHI/PipelineStateCache.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestPipelineState.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>
#include <Tests/Support/Deadline.h>

#include <VqCore/std/parallel/thread.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestDevicePipelineLibrary;
    using VqTest::Rhi::TestRhiEnvironment;
    using VqTest::Rhi::TestShaderStageFunction;

    // Each test gets its own environment and cache. The members are destroyed in reverse order, so
    // the cache goes first, while the functions, the layout and the device environment it works
    // with still exist.
    class PipelineStateCacheTest : public ::testing::Test
    {
    protected:
        // Builds a descriptor whose identity hangs on the function object. The table returns the
        // same object for the same hash, so two calls with 1 name the same state, while erasing
        // the entry makes the next call name a new one. The table has no lock: threads may call
        // this only one after another.
        PipelineStateDescriptorForDispatch Dispatch(VQ::HashValue64 functionHash)
        {
            PipelineStateDescriptorForDispatch descriptor;
            descriptor.m_pipelineLayoutDescriptor = m_layout;
            Ptr<ShaderStageFunction>& function = m_functions[functionHash];
            if (!function)
            {
                function = new TestShaderStageFunction(ShaderStage::Compute, functionHash);
            }
            descriptor.m_computeFunction = function;
            return descriptor;
        }

        PipelineLibraryHandle NewLibrary() { return m_cache->CreateLibrary({}, {}); }

        // Counts the back end's compute compiles on device 0 since the log was last cleared.
        // Failed compiles count as well, which lets tests tell a remembered failure from a new
        // attempt.
        int Compiles() { return m_rhi.Log().Count("DevicePipelineState0.InitDispatch"); }

        static Ptr<PipelineLayoutDescriptor> FinalizedLayout()
        {
            Ptr<PipelineLayoutDescriptor> layout = PipelineLayoutDescriptor::Create();
            layout->Finalize();
            return layout;
        }

        TestRhiEnvironment m_rhi{ 1 };
        VqTest::Rhi::ValidationScope m_validation;
        Ptr<PipelineLayoutDescriptor> m_layout = FinalizedLayout();
        std::map<VQ::HashValue64, Ptr<ShaderStageFunction>> m_functions;
        VQStd::intrusive_ptr<PipelineStateCache> m_cache = PipelineStateCache::Create(MultiDevice::AllDevices);
    };

    TEST_F(PipelineStateCacheTest, HandlesRunOutAtTheLimitAndAreReusedLastInFirstOut)
    {
        std::vector<PipelineLibraryHandle> handles;
        // Fresh slots are given out in rising order from 0, so the handle's index equals the loop
        // counter until the limit is reached.
        for (size_t i = 0; i < PipelineStateCache::LibraryCountMax; ++i)
        {
            handles.push_back(NewLibrary());
            EXPECT_EQ(handles.back().GetIndex(), i);
        }
        {
            VqTest::RecordingTrace trace;
            EXPECT_TRUE(NewLibrary().IsNull());
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{
                "PipelineStateCache: Exceeded maximum number of allowed pipeline libraries in cache. You must update LibraryCountMax to add more." });
        }
        m_cache->ReleaseLibrary(handles[3]);
        m_cache->ReleaseLibrary(handles[5]);
        // Slot 5 was released last and comes back first, then 3. Slots are compared and not whole
        // handles, because a handle to a reused slot differs from the one before it.
        EXPECT_EQ(PipelineStateCache::SlotOf(NewLibrary()), 5u);
        EXPECT_EQ(PipelineStateCache::SlotOf(NewLibrary()), 3u);

        // Null handles are accepted everywhere: lookups return null, and release and reset do
        // nothing.
        EXPECT_EQ(m_cache->AcquirePipelineState(PipelineLibraryHandle(), Dispatch(1)), nullptr);
        EXPECT_EQ(m_cache->GetMergedLibrary(PipelineLibraryHandle()), nullptr);
        m_cache->ReleaseLibrary(PipelineLibraryHandle());
        m_cache->ResetLibrary(PipelineLibraryHandle());
    }

    TEST_F(PipelineStateCacheTest, ReleasingAHandleTwiceFreesItOnce)
    {
        const PipelineLibraryHandle first = NewLibrary();
        const PipelineLibraryHandle second = NewLibrary();
        m_cache->ReleaseLibrary(first);
        {
            VqTest::RecordingTrace trace;
            m_cache->ReleaseLibrary(first);
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Releasing a library that is no longer valid." });
        }
        // The handle is handed out once, and the next one is a new entry, never a second owner of the first.
        VqTest::RecordingTrace trace;
        // If the second release had put the slot on the free list again, this library and the next
        // would both get it.
        EXPECT_EQ(PipelineStateCache::SlotOf(NewLibrary()), PipelineStateCache::SlotOf(first));
        const PipelineLibraryHandle next = NewLibrary();
        EXPECT_NE(PipelineStateCache::SlotOf(next), PipelineStateCache::SlotOf(first));
        EXPECT_NE(PipelineStateCache::SlotOf(next), PipelineStateCache::SlotOf(second));
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST_F(PipelineStateCacheTest, AReleasedHandleKeptPastTheSlotsNextOwnerTouchesNothingOfIt)
    {
        // The stale handle and the owner's share a slot but do not compare equal, and that
        // difference is what lets the cache turn the old one away.
        const PipelineLibraryHandle stale = NewLibrary();
        m_cache->ReleaseLibrary(stale);
        const PipelineLibraryHandle owner = NewLibrary();
        ASSERT_EQ(PipelineStateCache::SlotOf(owner), PipelineStateCache::SlotOf(stale));
        EXPECT_NE(owner, stale);
        ASSERT_NE(m_cache->AcquirePipelineState(owner, Dispatch(1)), nullptr);
        // Leaves the owner with one state in the read-only cache and one pending, so the loop
        // below can see a stale call damage either of them.
        m_cache->Compact();
        ASSERT_NE(m_cache->AcquirePipelineState(owner, Dispatch(2)), nullptr);

        struct Call
        {
            const char* m_name;
            std::function<void()> m_call;
        };
        const Call calls[] = {
            { "release", [&] { m_cache->ReleaseLibrary(stale); } },
            { "reset", [&] { m_cache->ResetLibrary(stale); } },
            { "acquire", [&] { EXPECT_EQ(m_cache->AcquirePipelineState(stale, Dispatch(3)), nullptr); } },
        };
        for (const Call& call : calls)
        {
            VqTest::RecordingTrace trace;
            call.m_call();
            EXPECT_EQ(trace.Asserts().size(), 1u) << call.m_name;
            EXPECT_EQ(m_cache->GetReadOnlyCacheSize(owner), 1u) << call.m_name;
            EXPECT_EQ(m_cache->GetPendingCacheSize(owner), 1u) << call.m_name;
            // The slot does hold a pending state, but it belongs to the owner, so the stale handle
            // must read 0.
            EXPECT_EQ(m_cache->GetPendingCacheSize(stale), 0u) << call.m_name;
        }
        // Two compiles for the owner's two states; the stale acquire of Dispatch(3) must not have
        // started a third.
        EXPECT_EQ(Compiles(), 2);
        // Still the owner's: the slot was not handed out again.
        const PipelineLibraryHandle next = NewLibrary();
        EXPECT_NE(PipelineStateCache::SlotOf(next), PipelineStateCache::SlotOf(owner));
        // Served from the read-only cache, which shows that neither the stale release nor the
        // stale reset emptied the library.
        EXPECT_NE(m_cache->AcquirePipelineState(owner, Dispatch(1)), nullptr);
        EXPECT_EQ(Compiles(), 2);
    }

    TEST_F(PipelineStateCacheTest, AReleasedHandleAcquiresNothing)
    {
        const PipelineLibraryHandle library = NewLibrary();
        m_cache->ReleaseLibrary(library);
        {
            VqTest::RecordingTrace trace;
            EXPECT_EQ(m_cache->AcquirePipelineState(library, Dispatch(1)), nullptr);
            EXPECT_EQ(trace.Asserts().size(), 1u);
        }
        EXPECT_EQ(Compiles(), 0);

        // Nothing was left behind for the frame's compaction or for the handle's next owner.
        VqTest::RecordingTrace trace;
        // A state left pending by the refused acquire would turn up here, or in the counts of the
        // library that takes over the slot.
        m_cache->Compact();
        const PipelineLibraryHandle reused = NewLibrary();
        EXPECT_EQ(PipelineStateCache::SlotOf(reused), PipelineStateCache::SlotOf(library));
        EXPECT_EQ(m_cache->GetPendingCacheSize(reused), 0u);
        EXPECT_EQ(m_cache->GetThreadLocalCacheSize(reused), 0u);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST_F(PipelineStateCacheTest, StatesCompileOnceAndMoveToTheReadOnlyCacheAtCompaction)
    {
        const PipelineLibraryHandle library = NewLibrary();
        const PipelineState* state = m_cache->AcquirePipelineState(library, Dispatch(1), VQ::Name("blur"));
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(state->IsInitialized());
        EXPECT_EQ(state->GetName().GetStringView(), "blur");
        // The second request must return the same pointer, not just an equal state, without
        // another compile.
        EXPECT_EQ(m_cache->AcquirePipelineState(library, Dispatch(1)), state);
        EXPECT_EQ(Compiles(), 1);
        EXPECT_EQ(m_cache->GetPendingCacheSize(library), 1u);
        EXPECT_EQ(m_cache->GetThreadLocalCacheSize(library), 1u);

        // A different function object with the same hash is another descriptor.
        m_functions.erase(1);
        const PipelineState* twin = m_cache->AcquirePipelineState(library, Dispatch(1));
        EXPECT_NE(twin, state);
        // Drops the fixture's own references, so the compaction has to manage with what the cache
        // holds itself.
        m_functions.clear();

        VqTest::RecordingTrace trace;
        m_cache->Compact();
        EXPECT_TRUE(trace.Asserts().empty());
        EXPECT_EQ(m_cache->GetReadOnlyCacheSize(library), 2u);
        EXPECT_EQ(m_cache->GetPendingCacheSize(library), 0u);
        // Compaction also empties this thread's cache; from then on both states are found in the
        // read-only cache.
        EXPECT_EQ(m_cache->GetThreadLocalCacheSize(library), 0u);
        EXPECT_EQ(Compiles(), 2);

        m_cache->ResetLibrary(library);
        EXPECT_EQ(m_cache->GetReadOnlyCacheSize(library), 0u);
        // The reset leaves the library usable: the handle stays valid and a new state compiles
        // into it as the third compile.
        const PipelineState* recompiled = m_cache->AcquirePipelineState(library, Dispatch(2));
        EXPECT_EQ(Compiles(), 3);
        EXPECT_NE(recompiled, nullptr);
    }

    // A reset lets the library's states go while it changes the cache, and a state's release is the back end's code:
    // asked from there for the cache again, the thread would wait on the lock it holds. Each such call is refused.
    TEST_F(PipelineStateCacheTest, WhatAStatesReleaseAsksOfTheCacheDuringAResetIsRefused)
    {
        struct Case
        {
            const char* m_operation;
            std::function<void(PipelineStateCache&, PipelineLibraryHandle, const PipelineStateDescriptor&)> m_call;
        };
        const Case cases[] = {
            { "Compact", [](PipelineStateCache& cache, PipelineLibraryHandle, const PipelineStateDescriptor&) { cache.Compact(); } },
            { "ResetLibrary", [](PipelineStateCache& cache, PipelineLibraryHandle library, const PipelineStateDescriptor&) { cache.ResetLibrary(library); } },
            { "CreateLibrary",
                [](PipelineStateCache& cache, PipelineLibraryHandle, const PipelineStateDescriptor&) { EXPECT_TRUE(cache.CreateLibrary({}, {}).IsNull()); } },
            { "AcquirePipelineState",
                [](PipelineStateCache& cache, PipelineLibraryHandle library, const PipelineStateDescriptor& other)
                { EXPECT_EQ(cache.AcquirePipelineState(library, other), nullptr); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_operation);
            const PipelineLibraryHandle library = NewLibrary();
            ASSERT_NE(m_cache->AcquirePipelineState(library, Dispatch(1)), nullptr);
            // Built before the reset, so the hook does not have to touch the fixture's table while
            // a state is being released.
            const PipelineStateDescriptorForDispatch other = Dispatch(2);
            VqTest::RecordingTrace trace;
            bool acted = false;
            m_rhi.Log().RunOn("DevicePipelineState.ShutdownInternal",
                [&]
                {
                    // The exchange marks the hook as done before the call is made. Should the call
                    // release another state, the hook runs again but does nothing, so just one
                    // refusal is recorded.
                    if (!std::exchange(acted, true))
                    {
                        c.m_call(*m_cache, library, other);
                    }
                });
            {
                // A call that was not refused would wait on its own thread for ever; the deadline
                // bounds that to ten seconds.
                const VqTest::Deadline deadline(std::string("a reset whose state's release asks for ") + c.m_operation, std::chrono::seconds(10));
                m_cache->ResetLibrary(library);
            }
            // The hook refers to variables of this loop pass, so it is removed before they go and
            // before the release below can run it.
            m_rhi.Log().RunOn("DevicePipelineState.ShutdownInternal", {});
            EXPECT_TRUE(acted);
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ std::string(c.m_operation) + " is refused while the thread changes the cache." });
            EXPECT_EQ(m_cache->GetThreadLocalCacheSize(library), 0u);
            EXPECT_NE(m_cache->AcquirePipelineState(library, Dispatch(1)), nullptr) << "the cache goes on as before";
            // Gives the slot back, so that each case starts with a new and empty library.
            m_cache->ReleaseLibrary(library);
        }
    }

    TEST_F(PipelineStateCacheTest, CompactionWithNothingPendingChangesNothing)
    {
        const PipelineLibraryHandle first = NewLibrary();
        const PipelineLibraryHandle second = NewLibrary();
        m_cache->AcquirePipelineState(first, Dispatch(1));
        m_cache->Compact();
        // Found in the read-only cache, which is why the thread-local count below stays 0: such a
        // hit leaves no entry in the thread's own cache.
        m_cache->AcquirePipelineState(first, Dispatch(1));
        EXPECT_EQ(Compiles(), 1);
        EXPECT_EQ(m_cache->GetThreadLocalCacheSize(first), 0u);
        EXPECT_EQ(m_cache->GetThreadLocalCacheSize(second), 0u);
        // Nothing is pending this time, and the state moved by the first compaction must still be
        // there.
        m_cache->Compact();
        EXPECT_EQ(m_cache->GetReadOnlyCacheSize(first), 1u);
    }

    TEST_F(PipelineStateCacheTest, ThreadsAskingForOneNewDescriptorShareOneCompile)
    {
        const PipelineLibraryHandle library = NewLibrary();
        // Built once, before the threads start, because the fixture's table of functions is not
        // locked.
        const PipelineStateDescriptorForDispatch descriptor = Dispatch(7);
        constexpr int ThreadCount = 4;
        std::atomic<int> arrived{ 0 };
        const PipelineState* results[ThreadCount] = {};
        size_t localSizes[ThreadCount] = {};
        std::vector<VQStd::thread> threads;
        for (int i = 0; i < ThreadCount; ++i)
        {
            threads.emplace_back([&, i] {
                ++arrived;
                // Spins until the four threads are all running, so that their requests arrive as
                // close together as possible and compete for the one compile.
                while (arrived < ThreadCount) {}
                results[i] = m_cache->AcquirePipelineState(library, descriptor);
                // Has to be read on the thread itself, since the count covers the calling thread's
                // cache. It is 1 on each thread, including those that did not do the compile.
                localSizes[i] = m_cache->GetThreadLocalCacheSize(library);
            });
        }
        for (VQStd::thread& thread : threads)
        {
            thread.join();
        }
        EXPECT_EQ(Compiles(), 1);
        for (int i = 0; i < ThreadCount; ++i)
        {
            EXPECT_EQ(results[i], results[0]);
            EXPECT_EQ(localSizes[i], 1u);
        }
        // Four requests leave a single pending entry, so compaction moves one state and meets no
        // duplicates.
        EXPECT_EQ(m_cache->GetPendingCacheSize(library), 1u);
        m_cache->Compact();
        EXPECT_EQ(m_cache->GetReadOnlyCacheSize(library), 1u);
    }

    TEST_F(PipelineStateCacheTest, AFailedCompileIsRefusedForItsFrameAndCompiledAgainAfterIt)
    {
        const PipelineLibraryHandle library = NewLibrary();
        m_rhi.Log().FailOn("DevicePipelineState0.InitDispatch", ResultCode::Fail);
        VqTest::RecordingTrace trace;
        // Handing out the failed state would have its callers draw with a pipeline that does not exist.
        EXPECT_EQ(m_cache->AcquirePipelineState(library, Dispatch(1)), nullptr);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "PipelineStateCache: Failed to compile pipeline state. It will remain in an initialized state." });

        // Refused, and not compiled again, for the rest of the frame: from this thread's cache and from the pending
        // cache another thread finds it in, even once the back end would take it.
        EXPECT_EQ(m_cache->AcquirePipelineState(library, Dispatch(1)), nullptr);
        m_rhi.Log().StopFailing("DevicePipelineState0.InitDispatch");
        // Starts as a pointer that is not null, so finding null afterwards proves that the thread
        // ran and was refused.
        const PipelineState* fromOtherThread = reinterpret_cast<const PipelineState*>(this);
        VQStd::thread other([&] { fromOtherThread = m_cache->AcquirePipelineState(library, Dispatch(1)); });
        // Joining here also keeps the fixture's table to one thread at a time, as the lambda calls
        // Dispatch itself.
        other.join();
        EXPECT_EQ(fromOtherThread, nullptr);
        EXPECT_EQ(m_cache->AcquirePipelineState(library, Dispatch(1)), nullptr);
        // Still the one failed attempt: the later requests were answered from the remembered
        // failure, although the back end would have accepted the compile by then.
        EXPECT_EQ(Compiles(), 1);
        EXPECT_NE(m_cache->AcquirePipelineState(library, Dispatch(2)), nullptr) << "only the failed descriptor is refused";

        // Kept past the frame, the failure would refuse the descriptor for as long as the library lives.
        m_cache->Compact();
        EXPECT_EQ(m_cache->GetReadOnlyCacheSize(library), 1u) << "only the compiled state is kept";
        const PipelineState* recompiled = m_cache->AcquirePipelineState(library, Dispatch(1));
        ASSERT_NE(recompiled, nullptr) << "the next frame compiles it again";
        EXPECT_TRUE(recompiled->IsInitialized());
        // The three compiles are the failed one, the one of Dispatch(2), and this repeat of
        // Dispatch(1) after the compaction dropped the failure.
        EXPECT_EQ(Compiles(), 3);
        m_cache->Compact();
        EXPECT_EQ(m_cache->AcquirePipelineState(library, Dispatch(1)), recompiled);
        EXPECT_EQ(Compiles(), 3);
    }

    TEST_F(PipelineStateCacheTest, AStateFoundWhileItCompilesIsRefusedOnceTheCompileFailed)
    {
        const PipelineLibraryHandle library = NewLibrary();
        m_rhi.Log().FailOn("DevicePipelineState0.InitDispatch", ResultCode::Fail);
        std::promise<void> entered;
        std::promise<void> release;
        // A shared future can be copied into the hook and waited on there, while a plain one can
        // only be moved.
        std::shared_future<void> released = release.get_future().share();
        m_rhi.Log().RunOn("DevicePipelineState0.InitDispatch", [&entered, released] {
            entered.set_value();
            released.wait();
        });
        const PipelineState* compiled = reinterpret_cast<const PipelineState*>(this);
        VQStd::thread compiling([&] { compiled = m_cache->AcquirePipelineState(library, Dispatch(1)); });
        // From here on the compiling thread is known to be inside the back end. It has also
        // finished with the fixture's table, so the finding thread may call Dispatch without a
        // clash.
        entered.get_future().wait();
        // Handed out while it compiles, the state would be drawn with before its compile failed.
        const PipelineState* found = reinterpret_cast<const PipelineState*>(this);
        std::promise<void> foundPromise;
        std::future<void> foundFuture = foundPromise.get_future();
        VQStd::thread finding([&] {
            found = m_cache->AcquirePipelineState(library, Dispatch(1));
            foundPromise.set_value();
        });
        // Not being answered within 200 milliseconds is taken as waiting. The release comes only
        // after this check, so a correct finder cannot be ready early, however slow the machine
        // is.
        EXPECT_EQ(foundFuture.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
            << "the finder waits for the compile in flight";
        release.set_value();
        compiling.join();
        finding.join();
        // The hook must be gone before the compile further down: it would set the promise a second
        // time, which throws.
        m_rhi.Log().RunOn("DevicePipelineState0.InitDispatch", {});

        EXPECT_EQ(compiled, nullptr);
        EXPECT_EQ(found, nullptr) << "a state found while it compiles is answered with the compile's outcome";
        EXPECT_EQ(m_cache->AcquirePipelineState(library, Dispatch(1)), nullptr) << "this thread's cache learns of the failure";
        EXPECT_EQ(Compiles(), 1);
        m_cache->Compact();
        // The failure is still switched on in the log, so the new attempt after the compaction
        // fails as well and brings the count to 2.
        EXPECT_EQ(m_cache->AcquirePipelineState(library, Dispatch(1)), nullptr) << "compiled again, and refused again";
        EXPECT_EQ(Compiles(), 2);
    }

    TEST_F(PipelineStateCacheTest, AStateCompilingOnAnotherThreadIsHandedOutOnlyOnceCompiled)
    {
        const PipelineLibraryHandle library = NewLibrary();
        std::promise<void> entered;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        m_rhi.Log().RunOn("DevicePipelineState0.InitDispatch", [&entered, released] {
            entered.set_value();
            released.wait();
        });
        const PipelineState* compiled = nullptr;
        VQStd::thread compiling([&] { compiled = m_cache->AcquirePipelineState(library, Dispatch(1)); });
        entered.get_future().wait();

        // The finder would otherwise read the state's device mask and device states while the compiling thread
        // writes them, and draw with a pipeline that is not compiled yet.
        const PipelineState* found = nullptr;
        bool initializedWhenFound = false;
        std::promise<void> foundPromise;
        std::future<void> foundFuture = foundPromise.get_future();
        VQStd::thread finding([&] {
            found = m_cache->AcquirePipelineState(library, Dispatch(1));
            // Looked up on the finding thread right after the acquire returns, so the flag tells
            // whether the state was ready at that moment and not merely by the end of the test.
            const Ptr<DevicePipelineState> deviceState = found != nullptr ? found->GetDevicePipelineState(0) : nullptr;
            initializedWhenFound = deviceState != nullptr && deviceState->IsInitialized();
            foundPromise.set_value();
        });
        EXPECT_EQ(foundFuture.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
            << "the finder waits for the compile in flight";
        release.set_value();
        compiling.join();
        finding.join();
        m_rhi.Log().RunOn("DevicePipelineState0.InitDispatch", {});

        ASSERT_NE(compiled, nullptr);
        // The finder gets the very state the other thread compiled, and the count of 1 shows that
        // it did not compile its own.
        EXPECT_EQ(found, compiled);
        EXPECT_TRUE(initializedWhenFound);
        EXPECT_EQ(Compiles(), 1);
    }

    TEST_F(PipelineStateCacheTest, ACompileThatAsksForItsOwnStateIsNotKeptWaiting)
    {
        // A back end that looks its own state up while compiling it must not wait for itself.
        VqTest::RecordingTrace trace;
        const PipelineLibraryHandle library = NewLibrary();
        // A marker that is not null, so a hook that never ran cannot pass for one that was
        // answered with null.
        const PipelineState* inner = reinterpret_cast<const PipelineState*>(this);
        bool asked = false;
        m_rhi.Log().RunOn("DevicePipelineState0.InitDispatch", [&] {
            if (!asked)
            {
                // Set before the nested request: if that request led to another compile, the hook
                // would run again and must not ask without end.
                asked = true;
                inner = m_cache->AcquirePipelineState(library, Dispatch(1));
            }
        });
        const PipelineState* outer = nullptr;
        VQStd::thread compiling([&] { outer = m_cache->AcquirePipelineState(library, Dispatch(1)); });
        compiling.join();
        m_rhi.Log().RunOn("DevicePipelineState0.InitDispatch", {});
        ASSERT_NE(outer, nullptr);
        // The nested request is given the state that is still being compiled. That is allowed only
        // because it comes from the compiling thread itself, which would otherwise wait for its
        // own return.
        EXPECT_EQ(inner, outer);
        EXPECT_EQ(Compiles(), 1);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // Two compiles on two threads, each asking from inside for the state the other compiles: each waited for the
    // other's compile to end, and neither ever did.
    TEST_F(PipelineStateCacheTest, CompilesAskingForEachOthersStateDoNotWaitOnEachOther)
    {
        VqTest::Deadline deadline("two compiles waiting on each other");
        VqTest::RecordingTrace trace;
        const PipelineLibraryHandle library = NewLibrary();
        std::promise<void> firstIn;
        std::promise<void> secondIn;
        std::shared_future<void> firstEntered = firstIn.get_future().share();
        std::shared_future<void> secondEntered = secondIn.get_future().share();
        // Made here: the threads must not fill the fixture's table of functions at the same time.
        const PipelineStateDescriptorForDispatch descriptors[3] = { Dispatch(0), Dispatch(1), Dispatch(2) };
        // Each thread has its own copy, which lets one hook tell the threads apart. The main
        // thread's stays 0, so compiles started there pass straight through the hook.
        thread_local int t_role = 0;
        const PipelineState* innerFound[3] = {};
        m_rhi.Log().RunOn("DevicePipelineState0.InitDispatch", [&] {
            // Taking the role also clears it, so a further compile on the same thread returns
            // early and does not set a promise twice.
            const int role = std::exchange(t_role, 0);
            if (role == 0)
            {
                return;
            }
            (role == 1 ? firstIn : secondIn).set_value();
            (role == 1 ? secondEntered : firstEntered).wait();
            // Both compiles are under way by now, as each thread has waited for the other to
            // enter. 3 - role picks the other's descriptor: role 1 asks for number 2 and role 2
            // for number 1.
            innerFound[role] = m_cache->AcquirePipelineState(library, descriptors[3 - role]);
        });
        const PipelineState* outer[3] = {};
        VQStd::thread first([&] {
            t_role = 1;
            outer[1] = m_cache->AcquirePipelineState(library, descriptors[1]);
        });
        VQStd::thread second([&] {
            t_role = 2;
            outer[2] = m_cache->AcquirePipelineState(library, descriptors[2]);
        });
        first.join();
        second.join();
        m_rhi.Log().RunOn("DevicePipelineState0.InitDispatch", {});

        // The refusal concerns the inner request alone; both outer compiles still succeed.
        ASSERT_NE(outer[1], nullptr);
        ASSERT_NE(outer[2], nullptr);
        EXPECT_EQ(Compiles(), 2);
        // One of the two waits for the other's compile and gets its state; the other is refused, with the error.
        const bool firstWaited = innerFound[1] == outer[2];
        const bool secondWaited = innerFound[2] == outer[1];
        // Which thread is refused depends on timing, so the test only demands that it is exactly
        // one. If both had waited there would be no end, and if neither had, a refusal too many
        // was given.
        EXPECT_NE(firstWaited, secondWaited);
        EXPECT_EQ(firstWaited ? innerFound[2] : innerFound[1], nullptr);
        EXPECT_EQ(trace.Errors().size(), 1u);
        // The refusal is not kept: both states are found by either thread afterwards.
        EXPECT_EQ(m_cache->AcquirePipelineState(library, descriptors[1]), outer[1]);
        EXPECT_EQ(m_cache->AcquirePipelineState(library, descriptors[2]), outer[2]);
    }

    // A compile on one thread takes, from inside, the lock of a cache (to compact or reset it, or make or release a
    // library) while an acquire from that cache on another thread waits for that compile: the acquire holds the lock
    // shared for as long as it waits, so neither thread ever went on. Whichever wait comes second is refused.
    TEST_F(PipelineStateCacheTest, ACompileTakingTheLockOfAnAcquireWaitingForItIsRefused)
    {
        using Call = std::function<void(PipelineStateCache&, PipelineLibraryHandle)>;
        const std::pair<const char*, Call> calls[] = {
            { "Compact", [](PipelineStateCache& cache, PipelineLibraryHandle) { cache.Compact(); } },
            { "Reset", [](PipelineStateCache& cache, PipelineLibraryHandle) { cache.Reset(); } },
            { "ReleaseLibrary", [](PipelineStateCache& cache, PipelineLibraryHandle spare) { cache.ReleaseLibrary(spare); } },
            { "CreateLibrary", [](PipelineStateCache& cache, PipelineLibraryHandle) { cache.CreateLibrary({}, {}); } },
        };
        for (const auto& [operation, call] : calls)
        {
            for (const bool lockFirst : { false, true })
            {
                // Both orders are tried, because the circle can be closed from either side: by the
                // holder starting to wait for the compile, or by the compiler asking for the lock.
                SCOPED_TRACE(std::string(operation) + (lockFirst ? ", the lock asked for first" : ", the compile waited for first"));
                VqTest::Deadline deadline("a compile taking the lock of an acquire that waits for it");
                VqTest::RecordingTrace trace;
                // A second cache is needed so that the two threads hold different locks. The
                // holder is inside an acquire from m_cache, the compiler inside one from this
                // cache.
                const VQStd::intrusive_ptr<PipelineStateCache> other = PipelineStateCache::Create(MultiDevice::AllDevices);
                const PipelineLibraryHandle library = NewLibrary();
                // Gives ReleaseLibrary something to release that neither thread is using, so the
                // call is refused over the lock and not over its handle.
                const PipelineLibraryHandle spare = NewLibrary();
                const PipelineLibraryHandle otherLibrary = other->CreateLibrary({}, {});
                const PipelineStateDescriptorForDispatch held = Dispatch(1);
                const PipelineStateDescriptorForDispatch waitedFor = Dispatch(2);
                std::promise<void> holderIn;
                std::promise<void> compilerIn;
                std::shared_future<void> holderEntered = holderIn.get_future().share();
                std::shared_future<void> compilerEntered = compilerIn.get_future().share();
                thread_local int t_role = 0;
                const PipelineState* innerFound = nullptr;
                m_rhi.Log().RunOn("DevicePipelineState0.InitDispatch", [&, lockFirst = lockFirst, &call = call] {
                    const int role = std::exchange(t_role, 0);
                    if (role == 1)
                    {
                        holderIn.set_value();
                        compilerEntered.wait();
                        if (lockFirst)
                        {
                            // The pause gives the compiler time to ask for the lock first. It
                            // makes this order likely but cannot force it, which is why the check
                            // on innerFound accepts both outcomes.
                            std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        }
                        // Waits for the compile on the other thread while this thread's outer
                        // acquire still holds the lock of m_cache shared.
                        innerFound = other->AcquirePipelineState(otherLibrary, waitedFor);
                    }
                    else if (role == 2)
                    {
                        compilerIn.set_value();
                        holderEntered.wait();
                        if (!lockFirst)
                        {
                            std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        }
                        // Needs the lock of m_cache for itself alone, which the holder's acquire
                        // keeps until the compile running right here has ended.
                        call(*m_cache, spare);
                    }
                });
                const PipelineState* holderState = nullptr;
                const PipelineState* compiledState = nullptr;
                VQStd::thread holder([&] {
                    t_role = 1;
                    holderState = m_cache->AcquirePipelineState(library, held);
                });
                VQStd::thread compiler([&] {
                    t_role = 2;
                    compiledState = other->AcquirePipelineState(otherLibrary, waitedFor);
                });
                holder.join();
                compiler.join();
                // The hook refers to promises and results of this pass, so it is taken out before
                // they are destroyed and before the calls below can compile again.
                m_rhi.Log().RunOn("DevicePipelineState0.InitDispatch", {});

                ASSERT_NE(holderState, nullptr);
                ASSERT_NE(compiledState, nullptr);
                // One error for the whole pass: refusing one of the two waits is enough to break
                // the circle, and the other wait then ends normally.
                EXPECT_EQ(trace.Errors().size(), 1u);
                // Refused its wait, the holder's inner acquire gets nothing; refused the lock instead, it waits and
                // gets the state.
                EXPECT_TRUE(innerFound == nullptr || innerFound == compiledState);
                // Neither refusal is kept: the lock is taken again, and the state is found.
                call(*m_cache, NewLibrary());
                EXPECT_EQ(other->AcquirePipelineState(otherLibrary, waitedFor), compiledState);
                // Still the error from before, so the repeated call and the repeated acquire went
                // through without a refusal.
                EXPECT_EQ(trace.Errors().size(), 1u);
                // Empties the shared cache for the next pass; the second cache is made anew each
                // time.
                m_cache->Reset();
            }
        }
    }

    // An acquire holds the cache's lock shared through the compile: a back end that, from inside it, released,
    // reset or compacted the cache, or made or merged a library, waited for ever on the lock its own thread held.
    TEST_F(PipelineStateCacheTest, ACompileThatChangesTheCacheIsRefusedNotLeftWaitingOnItself)
    {
        // Here the compile and the change of the cache are on one thread, so the refusal can be
        // decided at once. It shows as an assert, where the circle across two threads in the test
        // above is reported as an error.
        struct Row
        {
            const char* name;
            std::function<void(PipelineStateCache&, PipelineLibraryHandle)> act;
        };
        const Row rows[] = {
            { "releases its library", [](PipelineStateCache& cache, PipelineLibraryHandle handle) { cache.ReleaseLibrary(handle); } },
            { "resets its library", [](PipelineStateCache& cache, PipelineLibraryHandle handle) { cache.ResetLibrary(handle); } },
            { "resets the cache", [](PipelineStateCache& cache, PipelineLibraryHandle) { cache.Reset(); } },
            { "compacts the cache", [](PipelineStateCache& cache, PipelineLibraryHandle) { cache.Compact(); } },
            { "makes a library", [](PipelineStateCache& cache, PipelineLibraryHandle) { EXPECT_TRUE(cache.CreateLibrary({}, {}).IsNull()); } },
            { "merges its library", [](PipelineStateCache& cache, PipelineLibraryHandle handle) { EXPECT_EQ(cache.GetMergedLibrary(handle), nullptr); } },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            VqTest::Deadline deadline(row.name);
            // A new library for each row makes Dispatch(1) compile again, and it is that compile
            // which runs the hook.
            const PipelineLibraryHandle library = NewLibrary();
            bool acted = false;
            m_rhi.Log().RunOn("DevicePipelineState0.InitDispatch", [&] {
                if (!acted)
                {
                    // Set before the action, so a compile started by the action could not repeat
                    // it.
                    acted = true;
                    row.act(*m_cache, library);
                }
            });
            VqTest::RecordingTrace trace;
            const PipelineState* state = m_cache->AcquirePipelineState(library, Dispatch(1));
            m_rhi.Log().RunOn("DevicePipelineState0.InitDispatch", {});
            EXPECT_TRUE(acted);
            EXPECT_EQ(trace.Asserts().size(), 1u);
            EXPECT_NE(state, nullptr) << "the compile goes on";
            // The same pointer comes back, so the refused release, reset or compaction left the
            // library's entry in place.
            EXPECT_EQ(m_cache->AcquirePipelineState(library, Dispatch(1)), state) << "the library is as it was";
            m_cache->Compact();
            // Done outside any compile, the same kind of calls are accepted, and the slot is free
            // for the next row.
            m_cache->ReleaseLibrary(library);
        }
    }

    TEST_F(PipelineStateCacheTest, ThreadLibrariesThatFailCompileWithoutALibrary)
    {
        const PipelineLibraryHandle library = NewLibrary();
        m_rhi.Log().FailOn("PipelineLibrary0.InitInternal", ResultCode::Fail);
        VqTest::RecordingTrace trace;
        m_cache->AcquirePipelineState(library, Dispatch(1));
        m_cache->AcquirePipelineState(library, Dispatch(2));
        // One warning for two acquires: after the first failure this thread does not try to set up
        // a library for the second state.
        EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ "PipelineStateCache: Failed to initialize pipeline library. PipelineLibrary usage is disabled." });
        EXPECT_EQ(Compiles(), 2);
        // Both states compiled, but no thread has a library to contribute, so there is nothing to
        // merge and the result is null.
        EXPECT_EQ(m_cache->GetMergedLibrary(library), nullptr);
    }

    TEST_F(PipelineStateCacheTest, MergedLibraryStartsFromTheSavedDataAndTakesEveryThreadsLibrary)
    {
        const PipelineLibraryHandle empty = NewLibrary();
        // Without saved data and without any compile there is nothing to start from, and the
        // result is null and not an empty library.
        EXPECT_EQ(m_cache->GetMergedLibrary(empty), nullptr);

        VQStd::vector<uint8_t> bytes{ 1, 2, 3 };
        // Both maps are keyed by device index, here 0 for the single device. No state is acquired
        // from this library, so the saved bytes alone must be enough to get a merged one.
        const PipelineLibraryHandle seeded = m_cache->CreateLibrary({ { 0, PipelineLibraryData::Create(std::move(bytes)) } }, { { 0, "psos/lib.bin" } });
        const Ptr<PipelineLibrary> fromSaved = m_cache->GetMergedLibrary(seeded);
        ASSERT_TRUE(fromSaved);
        // The name is the last part of the path: "psos/lib.bin" gives "lib.bin".
        EXPECT_EQ(fromSaved->GetDevicePipelineLibrary(0)->GetName().GetStringView(), "lib.bin");

        m_cache->AcquirePipelineState(empty, Dispatch(1));
        VQStd::thread other([&] { m_cache->AcquirePipelineState(empty, Dispatch(2)); });
        // The thread has ended before the merge starts, and its library with it, so of the two
        // compiles only the one made on this thread has a library left.
        other.join();
        // Clears the earlier calls, so the count of merges below belongs to this one merge.
        m_rhi.Log().Clear();
        const Ptr<PipelineLibrary> merged = m_cache->GetMergedLibrary(empty);
        ASSERT_TRUE(merged);
        // The other thread's library went with its thread; the calling thread's remains.
        const auto& device = static_cast<const TestDevicePipelineLibrary&>(*merged->GetDevicePipelineLibrary(0));
        EXPECT_EQ(device.Merged().size(), 1u);
        EXPECT_EQ(m_rhi.Log().Count("PipelineLibrary0.MergeIntoInternal"), 1);
        merged->Shutdown();
        fromSaved->Shutdown();
    }
    // The libraries to merge were collected as plain pointers, with only the thread-local context's lock held for
    // the collection: a thread that ended before the merge took its library with it, and the merge read it freed.
    TEST_F(PipelineStateCacheTest, AThreadEndingDuringAMergeKeepsItsLibraryForTheMerge)
    {
        const PipelineLibraryHandle library = NewLibrary();
        std::promise<void> acquired;
        std::promise<void> end;
        // Compiles one state, which gives this thread a library of its own, and then stays alive
        // until told to end, as that library would go with the thread.
        VQStd::thread worker(
            [&]
            {
                m_cache->AcquirePipelineState(library, Dispatch(1));
                acquired.set_value();
                end.get_future().wait();
            });
        acquired.get_future().wait();
        // Cleared while the worker waits, so the recorded order starts with the merge. The hook is
        // also installed only now, because the worker's own library has already been through the
        // same InitInternal call.
        m_rhi.Log().Clear();
        bool ended = false;
        // The merged library starts after the collection: the worker ends then.
        m_rhi.Log().RunOn("PipelineLibrary0.InitInternal",
            [&]
            {
                if (!ended)
                {
                    // Guards the two steps below, which may happen only once: setting a promise
                    // twice throws, and a joined thread cannot be joined again.
                    ended = true;
                    end.set_value();
                    // Joining inside the hook makes sure the thread is completely gone, with its
                    // thread-local data, before the merge goes on to read the libraries it
                    // collected.
                    worker.join();
                }
            });
        const Ptr<PipelineLibrary> merged = m_cache->GetMergedLibrary(library);
        m_rhi.Log().RunOn("PipelineLibrary0.InitInternal", {});
        ASSERT_TRUE(ended);
        ASSERT_TRUE(merged);
        const auto& device = static_cast<const TestDevicePipelineLibrary&>(*merged->GetDevicePipelineLibrary(0));
        // The worker's library is the only one, as this thread never acquired a state, so a count
        // of 1 means the ended thread's work was not lost.
        EXPECT_EQ(device.Merged().size(), 1u);
        // Kept in a local so that both iterators point into the same list and can be compared.
        // Taken before the merged library is shut down, whose own shutdown is therefore not in it.
        const std::vector<std::string> calls = m_rhi.Log().Calls();
        const auto mergedAt = std::find(calls.begin(), calls.end(), "PipelineLibrary0.MergeIntoInternal");
        const auto shutAt = std::find(calls.begin(), calls.end(), "PipelineLibrary0.ShutdownInternal");
        ASSERT_NE(mergedAt, calls.end());
        EXPECT_LT(mergedAt, shutAt) << "the ended thread's library lives until the merge is done";
        merged->Shutdown();
    }
} // namespace
