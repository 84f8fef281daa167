/*
 * Exercises buffer pools at two levels: the pool of a single device, and the pool that spreads a
 * buffer over several devices through one device pool per device. A typical test builds a pool and
 * a buffer, makes a call, then compares the result code, the recorded error texts, the map counts
 * and the log of back-end calls. That log is shared state of the test environment: its entries
 * carry the device index, as in "BufferPool1.MapBufferInternal", and the same names serve to
 * inject failures. Refusals are therefore checked twice, by what the caller gets back and by the
 * back end not being reached.
 */
#include <Lumora/RHI/BufferPool.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/FrameEventBus.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestBufferPool.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::RecordingTrace;
    using VqTest::Rhi::TestBuffer;
    using VqTest::Rhi::TestDeviceBufferPool;
    using VqTest::Rhi::TestRhiEnvironment;
    using VqTest::Rhi::ValidationScope;

    // Level and access are the fields most tests vary; whatever else a test needs, such as a
    // budget or a device mask, it sets on the returned descriptor before Init. The default bind
    // flag has to stay equal to the one in BufferOf, since a pool refuses buffers whose flags
    // differ from its own.
    BufferPoolDescriptor PoolDescriptor(HeapMemoryLevel level, HostMemoryAccess access, BufferBindFlags bindFlags = BufferBindFlags::Constant)
    {
        BufferPoolDescriptor descriptor;
        descriptor.m_heapMemoryLevel = level;
        descriptor.m_hostMemoryAccess = access;
        descriptor.m_bindFlags = bindFlags;
        return descriptor;
    }

    // Uses the same default bind flag as PoolDescriptor, so a buffer described by its size alone
    // is accepted by a pool made with the defaults.
    BufferDescriptor BufferOf(uint64_t byteCount, BufferBindFlags bindFlags = BufferBindFlags::Constant)
    {
        BufferDescriptor descriptor;
        descriptor.m_byteCount = byteCount;
        descriptor.m_bindFlags = bindFlags;
        return descriptor;
    }

    // Runs on one device, index 0, so the back-end calls of every pool made here are logged under
    // "BufferPool0.". Two pools in one test share those log names. GoogleTest builds a new fixture
    // for each test, so injected failures and log entries do not carry over to the next one.
    class DeviceBufferPoolTest : public ::testing::Test
    {
    protected:
        // Init is checked with EXPECT because the fatal ASSERT macros return void and cannot be
        // used in a function that returns a value. A failed Init thus marks the test as failed but
        // still hands the pool back. The name "Pool" is quoted in expected error texts below.
        Ptr<DeviceBufferPool> MakePool(HeapMemoryLevel level, HostMemoryAccess access = HostMemoryAccess::Write)
        {
            Ptr<DeviceBufferPool> pool = Factory::Get().CreateBufferPool();
            pool->SetName(VQ::Name("Pool"));
            EXPECT_EQ(pool->Init(m_rhi.Device(0), PoolDescriptor(level, access)), ResultCode::Success);
            return pool;
        }

        // The request holds a plain pointer, so the caller must keep the returned Ptr for as long
        // as it uses the buffer. Without initial data nothing is uploaded. The name "Buffer" and
        // the default of 256 bytes are both relied on by the map tests.
        Ptr<DeviceBuffer> MakeBuffer(DeviceBufferPool& pool, uint64_t byteCount = 256, const void* initialData = nullptr)
        {
            Ptr<DeviceBuffer> buffer = Factory::Get().CreateBuffer();
            buffer->SetName(VQ::Name("Buffer"));
            DeviceBufferInitRequest request;
            request.m_buffer = buffer.get();
            request.m_descriptor = BufferOf(byteCount);
            request.m_initialBytes = initialData;
            EXPECT_EQ(pool.InitBuffer(request), ResultCode::Success);
            return buffer;
        }

        // Declared first, so it is built before the validation scope and destroyed after it. Pools
        // and buffers held as locals of a test body are released before either member goes.
        TestRhiEnvironment m_rhi{ 1 };
        ValidationScope m_validation;
    };

    // A stored pool descriptor may hold any number for these: the back end and the usage per level would take it as
    // it is, with validation on or off.
    TEST_F(DeviceBufferPoolTest, LevelsAndAccessesThatNameNoneAreRefusedBeforeTheBackEnd)
    {
        struct Case
        {
            HeapMemoryLevel m_level;
            HostMemoryAccess m_access;
            std::string m_error;
        };
        // Every row pairs one bad value with a good one, so the error shows which check refused
        // it. The message prints the number behind the enumerator, which is why Count appears as
        // level 2.
        const Case cases[] = {
            { static_cast<HeapMemoryLevel>(7), HostMemoryAccess::Write, "The heap memory level 7 names no level." },
            { HeapMemoryLevel::Count, HostMemoryAccess::Write, "The heap memory level 2 names no level." },
            { HeapMemoryLevel::Host, static_cast<HostMemoryAccess>(9), "The host memory access 9 names no access." },
        };
        for (const bool validation : { true, false })
        {
            const ValidationScope scope(validation);
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.m_error + (validation ? " with validation" : " without validation"));
                RecordingTrace trace;
                // The log outlives a round of the loop; clearing it makes the zero count below
                // speak of this case alone.
                m_rhi.Log().Clear();
                // Created by hand rather than with MakePool, which expects Init to succeed.
                Ptr<DeviceBufferPool> pool = Factory::Get().CreateBufferPool();
                EXPECT_EQ(pool->Init(m_rhi.Device(0), PoolDescriptor(c.m_level, c.m_access)), ResultCode::InvalidArgument);
                EXPECT_FALSE(pool->IsInitialized());
                EXPECT_EQ(m_rhi.Log().Count("BufferPool0.InitInternal"), 0);
                // The whole list is compared, so a second error raised for the same bad value
                // would fail the test as well as a missing one.
                EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceBufferPool: " + c.m_error });
            }
        }
    }

    // Covers the rules between fields: first level against access when a pool is made, then bind
    // flags and initial data of a buffer against the pool it is meant for.
    TEST_F(DeviceBufferPoolTest, DescriptorsAndInitRequestsAreValidated)
    {
        RecordingTrace trace;
        Ptr<DeviceBufferPool> readDevicePool = Factory::Get().CreateBufferPool();
        EXPECT_EQ(readDevicePool->Init(m_rhi.Device(0), PoolDescriptor(HeapMemoryLevel::Device, HostMemoryAccess::Read)), ResultCode::InvalidArgument);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{
            "DeviceBufferPool: When HeapMemoryLevel::Device is specified, m_hostMemoryAccess must be HostMemoryAccess::Write." });
        // A refused descriptor must leave the pool as if Init had not been called.
        EXPECT_FALSE(readDevicePool->IsInitialized());

        // Read access is fine on the host heap; the refusal above came from combining it with the
        // device heap.
        Ptr<DeviceBufferPool> readPool = MakePool(HeapMemoryLevel::Host, HostMemoryAccess::Read);
        const uint8_t data[4] = {};
        struct Case
        {
            const char* m_name;
            BufferBindFlags m_bindFlags;
            const void* m_initialBytes;
            ResultCode m_result;
            std::string m_error;
        };
        // The first row is the control: the same request without a fault succeeds. The second
        // shows that flags must be equal rather than merely include the pool's, since Constant |
        // ShaderRead contains Constant and is still refused.
        const Case cases[] = {
            { "matching", BufferBindFlags::Constant, nullptr, ResultCode::Success, "" },
            { "one more bind flag", BufferBindFlags::Constant | BufferBindFlags::ShaderRead, nullptr, ResultCode::InvalidArgument,
                "DeviceBufferPool: DeviceBuffer bind flags don't match pool bind flags in pool 'Pool'" },
            { "initial data into a read pool", BufferBindFlags::Constant, data, ResultCode::InvalidArgument,
                "DeviceBufferPool: Initial data is not allowed with read-only pools." },
        };
        for (const Case& c : cases)
        {
            // One trace serves all rows, so the error of the previous row has to go before the
            // next comparison.
            trace.Clear();
            Ptr<DeviceBuffer> buffer = Factory::Get().CreateBuffer();
            DeviceBufferInitRequest request;
            request.m_buffer = buffer.get();
            request.m_descriptor = BufferOf(4, c.m_bindFlags);
            request.m_initialBytes = c.m_initialBytes;
            EXPECT_EQ(readPool->InitBuffer(request), c.m_result) << c.m_name;
            EXPECT_EQ(trace.Errors(), c.m_error.empty() ? std::vector<std::string>{} : std::vector<std::string>{ c.m_error }) << c.m_name;
            // Ties registration to the result in both directions: a buffer that was accepted
            // belongs to the pool, a refused one does not.
            EXPECT_EQ(buffer->GetPool() == readPool.get(), c.m_result == ResultCode::Success) << c.m_name;
        }
    }

    // The bounds hold with validation off too: a map past the end would hand out a pointer beyond the buffer's memory.
    // Only the zero-byte warning is left to validation, since such a map reaches no byte.
    TEST_F(DeviceBufferPoolTest, MapRequestsMustStayInsideTheBuffer)
    {
        Ptr<DeviceBufferPool> pool = MakePool(HeapMemoryLevel::Host);
        Ptr<DeviceBuffer> buffer = MakeBuffer(*pool);
        struct Case
        {
            uint64_t m_offset;
            uint64_t m_count;
            ResultCode m_result;
            std::vector<std::string> m_errors;
            std::vector<std::string> m_warnings;
            // Marks a row whose outcome is promised only while validation is on.
            bool m_validationOnly;
        };
        // With 256 bytes, 240 + 16 ends exactly at the end and passes, while 241 + 16 = 257 is one
        // byte over. Offset 256 is already past the last byte, so even one byte is too many. The
        // wrapping row starts at 2^64 - 8: adding 16 gives 8 in 64-bit arithmetic, which a plain
        // "offset + count <= size" would accept.
        const Case cases[] = {
            { 240, 16, ResultCode::Success, {}, {}, false },
            { 241, 16, ResultCode::InvalidArgument, { "DeviceBufferPool: Unable to map buffer 'Buffer', overrunning the size of the buffer." }, {}, false },
            { 0, 0, ResultCode::InvalidArgument, {}, { "DeviceBufferPool: Trying to map zero bytes from buffer 'Buffer'." }, true },
            // An offset that would wrap past the end when added to the count is refused too.
            { ~0ull - 7, 16, ResultCode::InvalidArgument, { "DeviceBufferPool: Unable to map buffer 'Buffer', overrunning the size of the buffer." }, {}, false },
            { 256, 1, ResultCode::InvalidArgument, { "DeviceBufferPool: Unable to map buffer 'Buffer', overrunning the size of the buffer." }, {}, false },
        };
        for (const bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            const ValidationScope scope(validation);
            for (const Case& c : cases)
            {
                // What a zero-byte map returns with validation off is deliberately left open here,
                // so the row is skipped instead of being given a second expectation.
                if (c.m_validationOnly && !validation)
                {
                    continue;
                }
                RecordingTrace trace;
                // Successful maps of earlier rows stay in the log, so the test looks at the growth
                // of the count and not at its total.
                const int mapsBefore = m_rhi.Log().Count("BufferPool0.MapBufferInternal");
                DeviceBufferMapResponse response;
                EXPECT_EQ(pool->MapBuffer(DeviceBufferMapRequest(*buffer, c.m_offset, c.m_count), response), c.m_result) << c.m_offset;
                EXPECT_EQ(trace.Errors(), c.m_errors) << c.m_offset;
                EXPECT_EQ(trace.Warnings(), c.m_warnings) << c.m_offset;
                // A good request reaches the back end exactly once; a refused one must be stopped
                // before it, not merely have its result replaced afterwards.
                EXPECT_EQ(m_rhi.Log().Count("BufferPool0.MapBufferInternal") - mapsBefore, c.m_result == ResultCode::Success ? 1 : 0) << c.m_offset;
                if (c.m_result == ResultCode::Success)
                {
                    EXPECT_NE(response.m_mappedData, nullptr);
                    // Balances the map so that the count read at the end of the round can be 0
                    // again.
                    pool->UnmapBuffer(*buffer);
                }
                else
                {
                    // A caller that overlooks the result code must find a null pointer, not one
                    // outside the buffer.
                    EXPECT_EQ(response.m_mappedData, nullptr) << c.m_offset;
                }
            }
            RecordingTrace trace;
            DeviceBufferMapResponse response;
            // A request that was given no buffer is refused in both rounds, so this check does not
            // depend on validation either.
            EXPECT_EQ(pool->MapBuffer(DeviceBufferMapRequest(), response), ResultCode::InvalidArgument);
            EXPECT_EQ(buffer->GetMapRefCount(), 0u);
        }
    }

    // Follows the counts through two maps and three unmaps: 2, then 1, then 0, and still 0 after
    // the surplus unmap. The device heap is used because its pools report buffers that are still
    // mapped when a frame begins.
    TEST_F(DeviceBufferPoolTest, MapsAreCountedAndAnUnmatchedUnmapNeverReachesTheBackEnd)
    {
        Ptr<DeviceBufferPool> pool = MakePool(HeapMemoryLevel::Device);
        Ptr<DeviceBuffer> buffer = MakeBuffer(*pool);
        DeviceBufferMapResponse response;
        // Fatal on failure, because the counts below only make sense if both maps were made.
        ASSERT_EQ(pool->MapBuffer(DeviceBufferMapRequest(*buffer, 0, 16), response), ResultCode::Success);
        ASSERT_EQ(pool->MapBuffer(DeviceBufferMapRequest(*buffer, 16, 16), response), ResultCode::Success);
        pool->UnmapBuffer(*buffer);
        // Buffer and pool keep counts of their own, and one unmap must lower both by one. Checking
        // just one would let them drift apart unnoticed.
        EXPECT_EQ(buffer->GetMapRefCount(), 1u);
        EXPECT_EQ(pool->GetMapRefCount(), 1u);

        RecordingTrace trace;
        // The event is addressed by device, and the pool on that device answers it by checking its
        // map count. One map is still open at this point, so the frame is reported.
        FrameEventBus::Event(&m_rhi.Device(0), &FrameEventInterface::OnFrameBegin);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceBufferPool: There are currently buffers mapped on buffer pool 'Pool'. "
                                                            "All buffers must be unmapped when the frame is processing." });

        // This unmap matches the second map and brings the counts to 0. The trace and the log are
        // emptied after it, so what follows is due to the surplus unmap alone.
        pool->UnmapBuffer(*buffer);
        trace.Clear();
        m_rhi.Log().Clear();
        pool->UnmapBuffer(*buffer);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceBufferPoolBase: DeviceBuffer 'Buffer' was unmapped more times than it was mapped." });
        EXPECT_EQ(m_rhi.Log().Count("BufferPool0.UnmapBufferInternal"), 0);
        // The counts are unsigned: lowering them past 0 would wrap to a huge value, and later
        // frames would then report maps that do not exist.
        EXPECT_EQ(buffer->GetMapRefCount(), 0u);
        EXPECT_EQ(pool->GetMapRefCount(), 0u);
        trace.Clear();
        FrameEventBus::Event(&m_rhi.Device(0), &FrameEventInterface::OnFrameBegin);
        EXPECT_TRUE(trace.Errors().empty());

        // A failed map is reported.
        m_rhi.Log().FailOn("BufferPool0.MapBufferInternal", ResultCode::Fail);
        DeviceBufferMapResponse failed;
        EXPECT_EQ(pool->MapBuffer(DeviceBufferMapRequest(*buffer, 0, 16), failed), ResultCode::Fail);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceBufferPoolBase: Failed to map buffer 'Buffer'." });
    }

    // An open map must end with whatever held it. Nothing here calls UnmapBuffer; the counts have
    // to be dropped by the shutdown itself.
    TEST_F(DeviceBufferPoolTest, MapsLeftOpenGoWithTheBufferOrThePool)
    {
        struct Case
        {
            const char* m_what;
            // A plain function pointer is enough because the lambdas capture nothing; pool, buffer
            // and device all arrive as arguments.
            void (*m_end)(DeviceBufferPool& pool, DeviceBuffer& buffer, Device& device);
        };
        const Case cases[] = {
            { "the buffer shut down", [](DeviceBufferPool&, DeviceBuffer& buffer, Device&) { buffer.Shutdown(); } },
            { "the pool shut down and started again",
                [](DeviceBufferPool& pool, DeviceBuffer&, Device& device)
                {
                    // Starting the pool again is what makes the check meaningful: the restarted
                    // pool takes part in the next frame event, where a count kept from before the
                    // shutdown would be reported.
                    pool.Shutdown();
                    EXPECT_EQ(pool.Init(device, PoolDescriptor(HeapMemoryLevel::Device, HostMemoryAccess::Write)), ResultCode::Success);
                } },
        };
        for (const Case& c : cases)
        {
            Ptr<DeviceBufferPool> pool = MakePool(HeapMemoryLevel::Device);
            Ptr<DeviceBuffer> buffer = MakeBuffer(*pool);
            DeviceBufferMapResponse response;
            ASSERT_EQ(pool->MapBuffer(DeviceBufferMapRequest(*buffer, 0, 16), response), ResultCode::Success);
            c.m_end(*pool, *buffer, m_rhi.Device(0));

            RecordingTrace trace;
            // Stands in for the next frame on the device. Silence here means that neither way of
            // ending left the pool believing that a buffer is mapped.
            FrameEventBus::Event(&m_rhi.Device(0), &FrameEventInterface::OnFrameBegin);
            EXPECT_TRUE(trace.Errors().empty()) << c.m_what << ": " << (trace.Errors().empty() ? "" : trace.Errors().front());
            EXPECT_EQ(pool->GetMapRefCount(), 0u) << c.m_what;
            EXPECT_EQ(buffer->GetMapRefCount(), 0u) << c.m_what;
            pool->Shutdown();
        }
    }

    TEST_F(DeviceBufferPoolTest, AFailedMapLeavesNothingOpen)
    {
        // Callers do not unmap what they failed to map: a map that handed out nothing must not stay counted,
        // or every frame of a device-heap pool would report it from then on.
        Ptr<DeviceBufferPool> pool = MakePool(HeapMemoryLevel::Device);
        Ptr<DeviceBuffer> buffer = MakeBuffer(*pool);
        // Lets the request pass the pool's own checks and fail in the back end. Any count taken
        // for the map by then has to be given back.
        m_rhi.Log().FailOn("BufferPool0.MapBufferInternal", ResultCode::Fail);
        DeviceBufferMapResponse failed;
        EXPECT_EQ(pool->MapBuffer(DeviceBufferMapRequest(*buffer, 0, 16), failed), ResultCode::Fail);
        EXPECT_EQ(buffer->GetMapRefCount(), 0u);
        EXPECT_EQ(pool->GetMapRefCount(), 0u);
        RecordingTrace trace;
        FrameEventBus::Event(&m_rhi.Device(0), &FrameEventInterface::OnFrameBegin);
        EXPECT_TRUE(trace.Errors().empty());
    }

    // Initial data reaches a host buffer through the back end's map and unmap, yet it is no map of
    // the caller's: after InitBuffer the caller owes no UnmapBuffer.
    TEST_F(DeviceBufferPoolTest, InitialDataIsUploadedWithoutCountingAMap)
    {
        Ptr<DeviceBufferPool> pool = MakePool(HeapMemoryLevel::Host);
        const uint8_t data[8] = { 9, 8, 7, 6, 5, 4, 3, 2 };
        Ptr<DeviceBuffer> buffer = MakeBuffer(*pool, 8, data);
        // The test environment's factory makes pools of the test type, which is what allows the
        // downcast. Memory gives the bytes the test back end holds for a buffer.
        EXPECT_EQ(static_cast<TestDeviceBufferPool&>(*pool).Memory(*buffer), std::vector<uint8_t>(data, data + 8));
        // One map and one unmap in the log show that the upload closes what it opens.
        EXPECT_EQ(m_rhi.Log().Count("BufferPool0.MapBufferInternal"), 1);
        EXPECT_EQ(m_rhi.Log().Count("BufferPool0.UnmapBufferInternal"), 1);
        EXPECT_EQ(buffer->GetMapRefCount(), 0u);
        EXPECT_EQ(pool->GetMapRefCount(), 0u);
    }

    // Demands that InitBuffer either completes or leaves no trace: registration, initialised state
    // and memory are all undone when the data cannot be copied. The same buffer and the same
    // request are used for every attempt, so a leftover of one would disturb the next.
    TEST_F(DeviceBufferPoolTest, AnInitWhoseUploadFailsLeavesTheBufferFreeForTheNextInit)
    {
        Ptr<DeviceBufferPool> pool = MakePool(HeapMemoryLevel::Host);
        auto& testPool = static_cast<TestDeviceBufferPool&>(*pool);
        const uint8_t data[4] = { 1, 2, 3, 4 };
        // Made without MakeBuffer, since that helper would record the expected failure as a test
        // failure.
        Ptr<DeviceBuffer> buffer = Factory::Get().CreateBuffer();
        DeviceBufferInitRequest request;
        request.m_buffer = buffer.get();
        request.m_descriptor = BufferOf(4);
        request.m_initialBytes = data;
        // The upload's map fails by its result, or succeeds and hands out no pointer to copy the data to.
        for (const bool byResult : { true, false })
        {
            SCOPED_TRACE(byResult ? "a failed map" : "a map to nothing");
            if (byResult)
            {
                m_rhi.Log().FailOn("BufferPool0.MapBufferInternal", ResultCode::Fail);
            }
            // In the second round the back end reports success but yields no pointer. InitBuffer
            // must look at the pointer too, or the copy would write through null.
            testPool.SetMapsToNothing(!byResult);
            RecordingTrace trace;
            EXPECT_EQ(pool->InitBuffer(request), ResultCode::Fail);
            // The two failures differ in what they report: a failed result is passed on silently,
            // whereas a null pointer behind a successful result raises one error.
            EXPECT_EQ(trace.Errors().size(), byResult ? 0u : 1u) << "a map to nothing is reported; a failed one by its result";
            // Both injections are lifted before the state is inspected, so neither reaches the
            // next round or the good call after the loop.
            m_rhi.Log().StopFailing("BufferPool0.MapBufferInternal");
            testPool.SetMapsToNothing(false);
            // These four checks cover the parts of an init separately. A buffer that kept its
            // pool, for instance, would be refused by the next InitBuffer as already registered.
            EXPECT_EQ(buffer->GetPool(), nullptr) << "a buffer whose data never arrived is not left on the pool";
            EXPECT_FALSE(buffer->IsInitialized());
            EXPECT_EQ(pool->GetResourceCount(), 0u);
            EXPECT_TRUE(testPool.Memory(*buffer).empty()) << "its memory was given back";
        }

        EXPECT_EQ(pool->InitBuffer(request), ResultCode::Success) << "the next good call succeeds as on a fresh buffer";
        EXPECT_EQ(testPool.Memory(*buffer), std::vector<uint8_t>(data, data + 4));
        EXPECT_EQ(pool->GetResourceCount(), 1u);
        // Shutting the buffer down takes it off the pool, bringing the resource count from 1 back
        // to 0.
        buffer->Shutdown();
        EXPECT_EQ(pool->GetResourceCount(), 0u);
    }

    // The refusal has to come before the new descriptor is stored or new data is uploaded, so the
    // test checks size, bytes and map bounds after it.
    TEST_F(DeviceBufferPoolTest, ASecondInitOfARegisteredBufferIsRefusedWithoutChangingIt)
    {
        for (const bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            const ValidationScope scope(validation);
            Ptr<DeviceBufferPool> pool = MakePool(HeapMemoryLevel::Host);
            const uint8_t data[4] = { 1, 2, 3, 4 };
            Ptr<DeviceBuffer> buffer = MakeBuffer(*pool, 4, data);
            // Differs from the first init in both size and content: 1024 bytes of 9 against the
            // four bytes 1 to 4. Either one leaking through would show.
            const std::vector<uint8_t> larger(1024, 9);
            DeviceBufferInitRequest again;
            again.m_buffer = buffer.get();
            again.m_descriptor = BufferOf(larger.size());
            again.m_initialBytes = larger.data();
            RecordingTrace trace;
            EXPECT_EQ(pool->InitBuffer(again), ResultCode::InvalidArgument);
            EXPECT_EQ(buffer->GetDescriptor().m_byteCount, 4u);
            EXPECT_EQ(static_cast<TestDeviceBufferPool&>(*pool).Memory(*buffer), std::vector<uint8_t>(data, data + 4));
            // The size the memory has is still the one maps are checked against.
            DeviceBufferMapResponse response;
            // Bytes 512 to 527 lie inside the refused 1024 but outside the real 4. Had the
            // descriptor been overwritten, this map would pass the bounds check and reach past the
            // memory.
            EXPECT_EQ(pool->MapBuffer(DeviceBufferMapRequest(*buffer, 512, 16), response), ResultCode::InvalidArgument);
            EXPECT_EQ(response.m_mappedData, nullptr);
            buffer->Shutdown();
        }
    }

    // A buffer of another pool is refused by every call that takes a registered one, with validation on or off: the
    // back end of this pool would map, orphan or stream memory that it does not hold.
    TEST_F(DeviceBufferPoolTest, ABufferOfAnotherPoolIsRefusedWithValidationOnOrOff)
    {
        Ptr<DeviceBufferPool> pool = MakePool(HeapMemoryLevel::Host);
        Ptr<DeviceBufferPool> other = MakePool(HeapMemoryLevel::Host);
        // With streaming switched on, a refused stream cannot be confused with the Unimplemented
        // that a pool without streaming returns.
        static_cast<TestDeviceBufferPool&>(*pool).SetStreamingSupported(true);
        // Sixteen bytes, so that the map of bytes 8 to 11 and the stream of 4 bytes are within
        // range. The only thing wrong with these calls is the pool they are made on.
        Ptr<DeviceBuffer> foreign = MakeBuffer(*other, 16);
        const uint8_t source[4] = { 1, 2, 3, 4 };
        struct Case
        {
            // Serves as the second half of the log name too: "BufferPool0." plus this text is the
            // entry that must not appear.
            const char* m_call;
            //! The call's result; none for the unmap, which has no result.
            std::function<std::optional<ResultCode>()> m_run;
        };
        // The lambdas hold references to the pools, the buffer and the source bytes, which is fine
        // because they run while those locals are alive.
        const Case cases[] = {
            { "MapBufferInternal",
                [&]() -> std::optional<ResultCode>
                {
                    DeviceBufferMapResponse response;
                    const ResultCode result = pool->MapBuffer(DeviceBufferMapRequest(*foreign, 8, 4), response);
                    EXPECT_EQ(response.m_mappedData, nullptr);
                    return result;
                } },
            { "UnmapBufferInternal",
                [&]() -> std::optional<ResultCode>
                {
                    // Has no result to compare, so this row rests on the log and the error text
                    // alone.
                    pool->UnmapBuffer(*foreign);
                    return std::nullopt;
                } },
            { "OrphanBufferInternal", [&]() -> std::optional<ResultCode> { return pool->OrphanBuffer(*foreign); } },
            { "StreamBufferInternal",
                [&]() -> std::optional<ResultCode>
                {
                    DeviceBufferStreamRequest stream;
                    stream.m_buffer = foreign.get();
                    stream.m_size = 4;
                    stream.m_source = source;
                    return pool->StreamBuffer(stream);
                } },
        };
        for (const bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            const ValidationScope scope(validation);
            for (const Case& c : cases)
            {
                RecordingTrace trace;
                // Both pools belong to device 0 and log under the same name, so the count is
                // compared with its value just before the call.
                const int before = m_rhi.Log().Count(std::string("BufferPool0.") + c.m_call);
                const std::optional<ResultCode> result = c.m_run();
                if (result.has_value())
                {
                    EXPECT_EQ(*result, ResultCode::InvalidArgument) << c.m_call;
                }
                EXPECT_EQ(m_rhi.Log().Count(std::string("BufferPool0.") + c.m_call), before) << c.m_call;
                // Both pools are named "Pool"; the error comes from the shared resource pool code,
                // which explains its different prefix.
                EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceResourcePool: 'Pool': DeviceResource is not registered on this pool." })
                    << c.m_call;
            }
        }
        // After eight refused calls the buffer is still on its own pool, and its 16 bytes are
        // still the zeros it began with, so no call wrote through to it.
        EXPECT_EQ(foreign->GetPool(), other.get());
        EXPECT_EQ(static_cast<TestDeviceBufferPool&>(*other).Memory(*foreign), std::vector<uint8_t>(16, 0));
    }

    // Stands outside the fixture because it needs two devices: one that owns the pool and one
    // whose report must not mention it.
    TEST(DeviceBufferPoolStatistics, EachPoolOfTheCompilingDeviceReportsItselfAndInDetailItsBuffers)
    {
        TestRhiEnvironment rhi(2);
        ValidationScope validation;
        Ptr<DeviceBufferPool> pool = Factory::Get().CreateBufferPool();
        pool->SetName(VQ::Name("Constants"));
        BufferPoolDescriptor descriptor = PoolDescriptor(HeapMemoryLevel::Host, HostMemoryAccess::Write);
        // Set after PoolDescriptor, which leaves the budget at its default. The report is expected
        // to show these 4096 bytes for both heap levels, although the pool lives on the host heap.
        descriptor.m_budgetInBytes = 4096;
        ASSERT_EQ(pool->Init(rhi.Device(0), descriptor), ResultCode::Success);
        Ptr<DeviceBuffer> buffer = Factory::Get().CreateBuffer();
        buffer->SetName(VQ::Name("PerView"));
        DeviceBufferInitRequest request;
        request.m_buffer = buffer.get();
        request.m_descriptor = BufferOf(192);
        ASSERT_EQ(pool->InitBuffer(request), ResultCode::Success);

        MemoryStatistics statistics;
        ASSERT_EQ(rhi.Device(0).CompileMemoryStatistics(statistics, MemoryStatisticsReportFlags::Detail), ResultCode::Success);
        // Searches whatever report was compiled last, because it captures the statistics by
        // reference. The pointer it returns leads into m_pools and must not be kept across another
        // compile; the later checks look the pool up anew for that reason.
        const auto poolNamed = [&statistics](const char* name) -> const MemoryStatistics::Pool*
        {
            for (const MemoryStatistics::Pool& entry : statistics.m_pools)
            {
                if (entry.m_name == VQ::Name(name))
                {
                    return &entry;
                }
            }
            return nullptr;
        };
        const MemoryStatistics::Pool* constants = poolNamed("Constants");
        // Fatal, since the lines below dereference the entry.
        ASSERT_NE(constants, nullptr);
        ASSERT_EQ(constants->m_buffers.size(), 1u);
        EXPECT_EQ(constants->m_buffers[0].m_name, VQ::Name("PerView"));
        EXPECT_EQ(constants->m_buffers[0].m_sizeInBytes, 192u);
        EXPECT_EQ(constants->m_memoryUsage.GetHeapMemoryUsage(HeapMemoryLevel::Host).m_budgetInBytes, 4096u);
        EXPECT_EQ(constants->m_memoryUsage.GetHeapMemoryUsage(HeapMemoryLevel::Device).m_budgetInBytes, 4096u);

        // The frame's transfers are part of the entry: pulled first, then pushed.
        static_cast<TestDeviceBufferPool&>(*pool).RecordTransfers(300, 40);
        ASSERT_EQ(rhi.Device(0).CompileMemoryStatistics(statistics, MemoryStatisticsReportFlags::Basic), ResultCode::Success);
        ASSERT_NE(poolNamed("Constants"), nullptr);
        // Slot 0 carries the 300 pulled bytes and slot 1 the 40 pushed ones, so a swap of the two
        // directions would be noticed.
        EXPECT_EQ(poolNamed("Constants")->m_memoryUsage.m_transferPull[0].m_bytesPerFrame.load(), 300u);
        EXPECT_EQ(poolNamed("Constants")->m_memoryUsage.m_transferPull[0].m_accessesPerFrame, 1u);
        EXPECT_EQ(poolNamed("Constants")->m_memoryUsage.m_transferPull[1].m_bytesPerFrame.load(), 40u);
        EXPECT_EQ(poolNamed("Constants")->m_memoryUsage.m_transferPull[1].m_accessesPerFrame, 1u);
        EXPECT_TRUE(poolNamed("Constants")->m_buffers.empty()) << "a basic report lists no resources";

        // The same statistics object is passed again. Finding no entry now also shows that the
        // compile replaced the previous report instead of adding to it.
        ASSERT_EQ(rhi.Device(1).CompileMemoryStatistics(statistics, MemoryStatisticsReportFlags::Detail), ResultCode::Success);
        EXPECT_EQ(poolNamed("Constants"), nullptr) << "only the pools of the compiling device answer";

        // The buffer is still held here; the pool's shutdown alone has to take it out of the
        // reports.
        pool->Shutdown();
        ASSERT_EQ(rhi.Device(0).CompileMemoryStatistics(statistics, MemoryStatisticsReportFlags::Detail), ResultCode::Success);
        EXPECT_EQ(poolNamed("Constants"), nullptr) << "a pool that has shut down no longer reports";
    }

    // Separates the ways these calls are turned down: InvalidOperation when the pool is in no
    // position to do it, InvalidArgument when the buffer is not the pool's, and Unimplemented when
    // streaming is not supported.
    TEST_F(DeviceBufferPoolTest, OrphaningAndStreamingAreCheckedBeforeTheBackEnd)
    {
        Ptr<DeviceBufferPool> devicePool = MakePool(HeapMemoryLevel::Device);
        Ptr<DeviceBuffer> deviceBuffer = MakeBuffer(*devicePool);
        RecordingTrace trace;
        // The buffer is registered on this very pool, so the heap level is the sole reason for the
        // refusal.
        EXPECT_EQ(devicePool->OrphanBuffer(*deviceBuffer), ResultCode::InvalidOperation);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceBufferPool: This operation is only permitted for pools on the Host heap." });

        Ptr<DeviceBufferPool> hostPool = MakePool(HeapMemoryLevel::Host);
        Ptr<DeviceBuffer> hostBuffer = MakeBuffer(*hostPool);
        EXPECT_EQ(hostPool->OrphanBuffer(*hostBuffer), ResultCode::Success);
        EXPECT_EQ(m_rhi.Log().Count("BufferPool0.OrphanBufferInternal"), 1);
        // Same pool and same call as the success above, but with a buffer registered on the other
        // pool.
        EXPECT_EQ(hostPool->OrphanBuffer(*deviceBuffer), ResultCode::InvalidArgument);

        DeviceBufferStreamRequest stream;
        stream.m_buffer = hostBuffer.get();
        stream.m_size = 4;
        // The buffer is the pool's own, and streaming was not switched on for this pool. The
        // request therefore gets past the buffer check and ends in the answer for missing support.
        EXPECT_EQ(hostPool->StreamBuffer(stream), ResultCode::Unimplemented);
        stream.m_buffer = deviceBuffer.get();
        EXPECT_EQ(hostPool->StreamBuffer(stream), ResultCode::InvalidArgument);
        Ptr<DeviceBufferPool> uninitialised = Factory::Get().CreateBufferPool();
        // The request names a buffer that this pool does not hold either, yet the result is
        // InvalidOperation: whether the pool is initialised is checked before whose buffer it is.
        EXPECT_EQ(uninitialised->StreamBuffer(stream), ResultCode::InvalidOperation);
        EXPECT_EQ(uninitialised->OrphanBuffer(*hostBuffer), ResultCode::InvalidOperation);
    }

    // Runs on two devices, 0 and 1. A pool made here keeps one device pool for each, and the log
    // tells them apart as "BufferPool0." and "BufferPool1.".
    class BufferPoolTest : public ::testing::Test
    {
    protected:
        Ptr<BufferPool> MakePool(HeapMemoryLevel level = HeapMemoryLevel::Host)
        {
            Ptr<BufferPool> pool = new BufferPool();
            pool->SetName(VQ::Name("Pool"));
            BufferPoolDescriptor descriptor = PoolDescriptor(level, HostMemoryAccess::Write);
            // Bits 0 and 1, matching the two devices of the environment. Masks in the tests below
            // are read the same way: 0b10 is device 1 alone.
            descriptor.m_deviceMask = 0b11;
            EXPECT_EQ(pool->Init(descriptor), ResultCode::Success);
            return pool;
        }

        //! A buffer named "Buffer" of that size on every device of the pool.
        Ptr<TestBuffer> MakeBuffer(BufferPool& pool, uint64_t byteCount)
        {
            Ptr<TestBuffer> buffer = new TestBuffer();
            buffer->SetName(VQ::Name("Buffer"));
            // The mask is left at its default, which places the buffer on all devices of the pool.
            BufferInitRequest request;
            request.m_buffer = buffer.get();
            request.m_descriptor = BufferOf(byteCount);
            EXPECT_EQ(pool.InitBuffer(request), ResultCode::Success);
            return buffer;
        }

        //! A request for the buffer at that size, owned by the device, on the devices of the mask.
        static BufferInitRequest OwnedRequest(TestBuffer& buffer, int32_t owner, MultiDevice::DeviceMask deviceMask = MultiDevice::AllDevices)
        {
            BufferInitRequest request;
            request.m_buffer = &buffer;
            // With the default of all devices the buffer ends up on those the pool has, 0b11 for a
            // pool made by MakePool.
            request.m_deviceMask = deviceMask;
            request.m_descriptor = BufferOf(4);
            request.m_descriptor.m_ownerDeviceIndex = owner;
            return request;
        }

        // The mask in the request replaces the old one instead of adding to it: going from 0b01 to
        // 0b10 moves the buffer from device 0 to device 1. The result is returned unchecked, since
        // some tests expect a refusal.
        static ResultCode UpdateMask(BufferPool& pool, Buffer& buffer, MultiDevice::DeviceMask deviceMask)
        {
            BufferDeviceMaskRequest request;
            request.m_buffer = &buffer;
            request.m_deviceMask = deviceMask;
            return pool.UpdateBufferDeviceMask(request);
        }

        // Valid only for a device that the pool covers. Elsewhere, and after a failed Init,
        // GetDeviceBufferPool has no pool to give and the dereference would go through null.
        TestDeviceBufferPool& DevicePool(BufferPool& pool, int deviceIndex)
        {
            return static_cast<TestDeviceBufferPool&>(*pool.GetDeviceBufferPool(deviceIndex));
        }

        TestRhiEnvironment m_rhi{ 2 };
        ValidationScope m_validation;
    };

    // Shutting its buffers down, the pool runs the back end's code for each: from there the last holders of the buffer
    // being shut down and of one not reached yet may let them go. Neither is freed while the walk still uses it.
    TEST_F(BufferPoolTest, BuffersLetGoWhileThePoolShutsThemDownAreNotUsedFreed)
    {
        Ptr<BufferPool> pool = MakePool();
        Ptr<TestBuffer> first = MakeBuffer(*pool, 64);
        Ptr<TestBuffer> second = MakeBuffer(*pool, 64);
        bool released = false;
        // Called from inside pool->Shutdown() for the device buffers on device 0, while the pool
        // is still walking its buffers.
        DevicePool(*pool, 0).m_onShutdownResource = [&]
        {
            // The exchange returns the old value, so the first call enters and sets the flag, and
            // later calls skip the block.
            if (!std::exchange(released, true))
            {
                // Letting both go at once covers both cases whichever buffer comes first: one is
                // being shut down at that moment and the other has not been reached.
                first = nullptr;
                second = nullptr;
            }
        };
        pool->Shutdown();
        // Guards against an empty pass: without it the test would succeed even if the hook had not
        // run.
        EXPECT_TRUE(released);
        EXPECT_EQ(pool->GetResourceCount(), 0u);
        EXPECT_FALSE(pool->IsInitialized());
    }

    // Init is all or nothing across devices. If one device pool cannot be made, those for the
    // other devices must not survive it, or callers would find a pool that half works.
    TEST_F(BufferPoolTest, MakesADevicePoolPerDeviceAndDropsThemAllOnAFailure)
    {
        Ptr<BufferPool> pool = MakePool();
        EXPECT_EQ(pool->GetDeviceMask(), 0b11u);
        EXPECT_TRUE(pool->GetDeviceBufferPool(0)->IsInitialized());
        EXPECT_TRUE(pool->GetDeviceBufferPool(1)->IsInitialized());

        // Affects device 1 only, and only from here on; the pool above is already initialised. The
        // failing Init then has device 0 as the device whose pool must be missing afterwards.
        m_rhi.Log().FailOn("BufferPool1.InitInternal", ResultCode::OutOfMemory);
        Ptr<BufferPool> failing = new BufferPool();
        // No mask is set, and the failure of device 1 still reaches the result, so the default
        // covers that device.
        BufferPoolDescriptor descriptor;
        EXPECT_EQ(failing->Init(descriptor), ResultCode::OutOfMemory);
        EXPECT_EQ(failing->GetDeviceMask(), 0u);
        EXPECT_EQ(failing->GetDeviceBufferPool(0), nullptr);

        RecordingTrace trace;
        Ptr<BufferPool> readDevice = new BufferPool();
        // The failure injected for device 1 is still active, yet the result is InvalidArgument
        // rather than OutOfMemory: the descriptor is judged before any device pool is initialised.
        // The "BufferPool:" prefix shows that the multi-device pool itself refused it.
        EXPECT_EQ(readDevice->Init(PoolDescriptor(HeapMemoryLevel::Device, HostMemoryAccess::Read)), ResultCode::InvalidArgument);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{
            "BufferPool: When HeapMemoryLevel::Device is specified, m_hostMemoryAccess must be HostMemoryAccess::Write." });
    }

    TEST_F(BufferPoolTest, BuffersLiveOnTheDevicesOfTheirMaskAndFollowItsChanges)
    {
        Ptr<BufferPool> pool = MakePool();
        Ptr<TestBuffer> buffer = new TestBuffer();
        BufferInitRequest request;
        request.m_buffer = buffer.get();
        // Fewer devices than the pool has: the buffer should exist on device 0 only.
        request.m_deviceMask = 0b01;
        request.m_descriptor = BufferOf(64);
        ASSERT_EQ(pool->InitBuffer(request), ResultCode::Success);
        EXPECT_EQ(buffer->GetDeviceMask(), 0b01u);
        EXPECT_EQ(buffer->GetDeviceObjectCount(), 1u);
        ASSERT_NE(buffer->GetDeviceBuffer(0), nullptr);
        EXPECT_EQ(buffer->GetDeviceBuffer(0)->GetPool(), pool->GetDeviceBufferPool(0).get());

        // Old and new mask share no bit, so this one call must both drop the device buffer on
        // device 0 and make one on device 1. The object count stays at 1 throughout.
        EXPECT_EQ(UpdateMask(*pool, *buffer, 0b10), ResultCode::Success);
        EXPECT_EQ(buffer->GetDeviceMask(), 0b10u);
        EXPECT_EQ(buffer->GetDeviceObjectCount(), 1u);
        ASSERT_NE(buffer->GetDeviceBuffer(1), nullptr);
        // A device buffer made by a mask update gets its size from the descriptor stored at init,
        // since the update request carries no descriptor.
        EXPECT_EQ(buffer->GetDeviceBuffer(1)->GetDescriptor().m_byteCount, 64u);

        // Request validation of the multi-device pool.
        RecordingTrace trace;
        // A new buffer is needed, as the first is already registered and would be refused for that
        // instead of for its flags.
        Ptr<TestBuffer> wrongFlags = new TestBuffer();
        request.m_buffer = wrongFlags.get();
        request.m_descriptor = BufferOf(64, BufferBindFlags::ShaderRead);
        EXPECT_EQ(pool->InitBuffer(request), ResultCode::InvalidArgument);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "BufferPool: Buffer bind flags don't match pool bind flags in pool 'Pool'" });
        buffer->Shutdown();
    }

    // With an owner set, memory is made on the owner's device alone, and the other devices get
    // device buffers that refer to it. Both kinds still count as devices of the buffer.
    TEST_F(BufferPoolTest, AnOwnerDeviceHoldsTheDataAndTheOthersReachItCrossDevice)
    {
        Ptr<BufferPool> pool = MakePool();
        Ptr<TestBuffer> buffer = new TestBuffer();
        const uint8_t data[4] = { 1, 2, 3, 4 };
        BufferInitRequest request;
        request.m_buffer = buffer.get();
        request.m_descriptor = BufferOf(4);
        // Owner 1 makes the order matter: a plain walk up from device 0 would come to device 0
        // before the memory it refers to exists.
        request.m_descriptor.m_ownerDeviceIndex = 1;
        request.m_initialBytes = data;
        ASSERT_EQ(pool->InitBuffer(request), ResultCode::Success);
        EXPECT_EQ(buffer->GetDeviceMask(), 0b11u);
        EXPECT_EQ(DevicePool(*pool, 1).Memory(*buffer->GetDeviceBuffer(1)), std::vector<uint8_t>(data, data + 4));
        // The log shows the split: device 1 makes an owned buffer, device 0 makes one "from 1",
        // and device 0 makes no ordinary buffer of its own.
        EXPECT_EQ(m_rhi.Log().Count("BufferPool1.InitBufferInternal owned"), 1);
        EXPECT_EQ(m_rhi.Log().Count("BufferPool0.InitBufferCrossDeviceInternal from 1"), 1);
        EXPECT_EQ(m_rhi.Log().Count("BufferPool0.InitBufferInternal"), 0);
        EXPECT_EQ(buffer->GetDeviceBuffer(0)->GetDescriptor().m_byteCount, 4u);
        buffer->Shutdown();
    }

    // The other devices reach the owner's memory: a buffer whose mask leaves its owner out would lose that memory
    // while they are made (the owner first: the next device reached a buffer that was gone), so it is refused whole.
    TEST_F(BufferPoolTest, ABufferWhoseMaskLeavesItsOwnerOutIsRefused)
    {
        struct Case
        {
            int32_t m_owner;
            MultiDevice::DeviceMask m_mask;
        };
        // In both cases the mask names just the device that is not the owner. Trying owner 0 and
        // owner 1 shows that the refusal does not hang on which device is visited first.
        for (const Case c : { Case{ 0, 0b10 }, Case{ 1, 0b01 } })
        {
            SCOPED_TRACE(testing::Message() << "owner " << c.m_owner << ", mask " << c.m_mask);
            Ptr<BufferPool> pool = MakePool();
            Ptr<TestBuffer> buffer = new TestBuffer();
            RecordingTrace trace;
            EXPECT_EQ(pool->InitBuffer(OwnedRequest(*buffer, c.m_owner, c.m_mask)), ResultCode::InvalidArgument);
            EXPECT_EQ(buffer->GetDeviceObjectCount(), 0u);
            EXPECT_EQ(pool->GetResourceCount(), 0u);
            // The counts are unsigned, so a sum of 0 means that neither device pool kept a device
            // buffer.
            EXPECT_EQ(DevicePool(*pool, 0).GetResourceCount() + DevicePool(*pool, 1).GetResourceCount(), 0u);
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "BufferPool: Buffer owner device " + std::to_string(c.m_owner) +
                " is not among the devices of the buffer's mask in pool 'Pool'." });
        }
    }

    // Nor may a mask update take the owner away from the devices made from its memory: it is refused, and the buffer
    // stays whole on the devices it had.
    TEST_F(BufferPoolTest, AMaskUpdateThatLeavesTheOwnerOutIsRefused)
    {
        Ptr<BufferPool> pool = MakePool();
        Ptr<TestBuffer> buffer = new TestBuffer();
        ASSERT_EQ(pool->InitBuffer(OwnedRequest(*buffer, 0)), ResultCode::Success);
        // Holding the Ptr keeps the object alive, so the comparison below cannot be fooled by a
        // new device buffer at the same address.
        const Ptr<DeviceBuffer> owner = buffer->GetDeviceBuffer(0);
        RecordingTrace trace;
        // The buffer is on 0b11 with owner 0, and 0b10 would drop exactly the owner. The mask, the
        // object count and the owner's device buffer must all be as before.
        EXPECT_EQ(UpdateMask(*pool, *buffer, 0b10), ResultCode::InvalidArgument);
        EXPECT_EQ(buffer->GetDeviceMask(), 0b11u);
        EXPECT_EQ(buffer->GetDeviceObjectCount(), 2u);
        EXPECT_EQ(buffer->GetDeviceBuffer(0), owner);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{
            "BufferPool: Buffer owner device 0 is not among the devices of the buffer's mask in pool 'Pool'." });
        buffer->Shutdown();
    }

    TEST_F(BufferPoolTest, ASecondInitOfARegisteredBufferIsRefusedWithoutChangingIt)
    {
        const uint8_t data[4] = { 1, 2, 3, 4 };
        const std::vector<uint8_t> larger(1024, 9);
        // The run number encodes two choices: below 2 validation is on, and odd numbers have an
        // owner. Run 0 is on without an owner, 1 on with owner 1, 2 off without an owner, 3 off
        // with owner 1.
        for (const int run : { 0, 1, 2, 3 })
        {
            const bool validation = run < 2;
            const std::optional<int32_t> owner = run % 2 == 0 ? std::optional<int32_t>() : std::optional<int32_t>(1);
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            const ValidationScope scope(validation);
            Ptr<BufferPool> pool = MakePool();
            Ptr<TestBuffer> buffer = new TestBuffer();
            BufferInitRequest request;
            request.m_buffer = buffer.get();
            request.m_descriptor = BufferOf(4);
            request.m_descriptor.m_ownerDeviceIndex = owner;
            request.m_initialBytes = data;
            ASSERT_EQ(pool->InitBuffer(request), ResultCode::Success);
            // Kept to show later that the refused call did not replace the device buffer. Device 1
            // suits both kinds of run, since it holds the data with or without an owner.
            const Ptr<DeviceBuffer> onDevice1 = buffer->GetDeviceBuffer(1);

            // Only size and data change; buffer, owner and mask are those of the accepted request,
            // so nothing but the repeated init is there to refuse.
            request.m_descriptor.m_byteCount = larger.size();
            request.m_initialBytes = larger.data();
            RecordingTrace trace;
            EXPECT_EQ(pool->InitBuffer(request), ResultCode::InvalidArgument) << owner.has_value();
            EXPECT_EQ(buffer->GetDescriptor().m_byteCount, 4u) << owner.has_value();
            EXPECT_EQ(buffer->GetDeviceBuffer(1), onDevice1) << owner.has_value();
            EXPECT_EQ(DevicePool(*pool, 1).Memory(*buffer->GetDeviceBuffer(1)), std::vector<uint8_t>(data, data + 4)) << owner.has_value();
            BufferMapResponse response;
            // 512 + 16 = 528 fits the refused 1024 bytes and not the real 4, so a success here
            // would betray a changed descriptor.
            EXPECT_EQ(pool->MapBuffer(BufferMapRequest(*buffer, 512, 16), response), ResultCode::InvalidArgument) << owner.has_value();
            EXPECT_TRUE(response.m_mappedData.empty()) << owner.has_value();
            buffer->Shutdown();
        }
    }

    // A map across devices is all or nothing. Where one device fails, the maps already made on the
    // others are undone by the pool, because the caller will not unmap after a failure.
    TEST_F(BufferPoolTest, AMapThatFailsOnOneDeviceUndoesTheOthers)
    {
        Ptr<BufferPool> pool = MakePool(HeapMemoryLevel::Device);
        Ptr<TestBuffer> buffer = MakeBuffer(*pool, 32);

        // Device 0 still maps successfully, which leaves something to undo.
        m_rhi.Log().FailOn("BufferPool1.MapBufferInternal", ResultCode::Fail);
        BufferMapResponse failed;
        EXPECT_EQ(pool->MapBuffer(BufferMapRequest(*buffer, 0, 8), failed), ResultCode::Fail);
        EXPECT_TRUE(failed.m_mappedData.empty()) << "nothing is handed out that the caller would have to unmap";
        // The single unmap on device 0 is the undo of its map; the counts below confirm it on the
        // buffer and the pool of both devices.
        EXPECT_EQ(m_rhi.Log().Count("BufferPool0.UnmapBufferInternal"), 1);
        for (int device : { 0, 1 })
        {
            EXPECT_EQ(buffer->GetDeviceBuffer(device)->GetMapRefCount(), 0u) << device;
            EXPECT_EQ(pool->GetDeviceBufferPool(device)->GetMapRefCount(), 0u) << device;
        }
        RecordingTrace trace;
        for (int device : { 0, 1 })
        {
            // The event goes out once per device, because a device pool answers for its own
            // device. On the device heap an open map would be reported here.
            FrameEventBus::Event(&m_rhi.Device(device), &FrameEventInterface::OnFrameBegin);
        }
        EXPECT_TRUE(trace.Errors().empty());
        buffer->Shutdown();
    }

    // A buffer can be left on none of its pool's devices; mapping it hands out no memory, and must not say it did.
    TEST_F(BufferPoolTest, MappingABufferOnNoneOfThePoolsDevicesFails)
    {
        struct Case
        {
            const char* m_how;
            bool m_maskUpdatedAway;
            bool m_validation;
        };
        // Two ways to end up on no device, each with validation on and off, since the failure must
        // not depend on it.
        const Case cases[] = {
            { "mask updated to no device", true, true },
            { "mask updated to no device", true, false },
            { "made for a device the pool lacks", false, true },
            { "made for a device the pool lacks", false, false },
        };
        for (const Case& c : cases)
        {
            Ptr<BufferPool> pool = MakePool();
            Ptr<TestBuffer> buffer = new TestBuffer();
            buffer->SetName(VQ::Name("Buffer"));
            BufferInitRequest request;
            request.m_buffer = buffer.get();
            request.m_descriptor = BufferOf(64);
            if (c.m_maskUpdatedAway)
            {
                ASSERT_EQ(pool->InitBuffer(request), ResultCode::Success);
                // An empty mask is accepted for this buffer, which has no owner that would have to
                // stay.
                ASSERT_EQ(UpdateMask(*pool, *buffer, 0), ResultCode::Success);
            }
            else
            {
                // Names device 2, while the pool covers 0b11. The two have no bit in common, so
                // init succeeds but leaves the buffer with mask 0.
                request.m_deviceMask = 0b100;
                ASSERT_EQ(pool->InitBuffer(request), ResultCode::Success);
            }
            ASSERT_EQ(buffer->GetDeviceMask(), 0u) << c.m_how;

            // Switched after the setup, so that only the map calls of the round run under the
            // row's setting; it is set to true again before the buffer is shut down.
            Validation::s_isEnabled = c.m_validation;
            RecordingTrace trace;
            BufferMapResponse response;
            EXPECT_EQ(pool->MapBuffer(BufferMapRequest(*buffer, 0, 16), response), ResultCode::Fail) << c.m_how << ", validation " << c.m_validation;
            EXPECT_TRUE(response.m_mappedData.empty());

            // A response kept from the map of another buffer hands out none of that buffer's pointers either.
            Ptr<TestBuffer> mapped = MakeBuffer(*pool, 64);
            // Filled by a successful map first, so that it holds pointers when the failing map
            // receives it. Unless the pool empties the response, the caller would be left with
            // pointers to the other buffer's memory.
            BufferMapResponse kept;
            ASSERT_EQ(pool->MapBuffer(BufferMapRequest(*mapped, 0, 16), kept), ResultCode::Success);
            pool->UnmapBuffer(*mapped);
            EXPECT_EQ(pool->MapBuffer(BufferMapRequest(*buffer, 0, 16), kept), ResultCode::Fail) << c.m_how;
            EXPECT_TRUE(kept.m_mappedData.empty()) << c.m_how;
            mapped->Shutdown();
            // Drops the reports of the two failed maps above, leaving exactly one failing call to
            // compare.
            trace.Clear();
            ASSERT_EQ(pool->MapBuffer(BufferMapRequest(*buffer, 0, 16), response), ResultCode::Fail);
            // Only the message belongs to validation; the Fail result is required in both modes.
            EXPECT_EQ(trace.Errors(), c.m_validation ? std::vector<std::string>{ "BufferPool: Failed to map buffer 'Buffer'." } : std::vector<std::string>{})
                << c.m_how;
            Validation::s_isEnabled = true;
            buffer->Shutdown();
        }
    }

    // A buffer made for fewer devices than its pool has is streamed where it lives, as it is mapped and orphaned.
    TEST_F(BufferPoolTest, ABufferOnSomeOfThePoolsDevicesStreamsToThem)
    {
        Ptr<BufferPool> pool = MakePool();
        // Switched on for both devices, so device 0 is kept out by the buffer's mask and not by a
        // lack of support.
        DevicePool(*pool, 0).SetStreamingSupported(true);
        DevicePool(*pool, 1).SetStreamingSupported(true);
        Ptr<TestBuffer> buffer = new TestBuffer();
        BufferInitRequest request;
        request.m_buffer = buffer.get();
        request.m_deviceMask = 0b10;
        request.m_descriptor = BufferOf(16);
        ASSERT_EQ(pool->InitBuffer(request), ResultCode::Success);

        const uint8_t source[2] = { 9, 7 };
        BufferStreamRequest stream;
        stream.m_buffer = buffer.get();
        stream.m_offset = 2;
        stream.m_size = 2;
        stream.m_source = source;
        EXPECT_EQ(pool->StreamBuffer(stream), ResultCode::Success);
        // Streaming two bytes to offset 2 puts 9 at byte 2 and 7 at byte 3, so this reads the last
        // byte written.
        EXPECT_EQ(DevicePool(*pool, 1).Memory(*buffer->GetDeviceBuffer(1))[3], 7);
        EXPECT_EQ(m_rhi.Log().Count("BufferPool0.StreamBufferInternal"), 0);
        buffer->Shutdown();
    }

    // A factory that gives no device buffer for one device fails the call on every path that makes device buffers,
    // with validation off too, and leaves the buffer on no device it was not on before.
    TEST(BufferPoolFactory, NoDeviceBufferFromTheFactoryForOneDeviceFailsTheCall)
    {
        struct Case
        {
            const char* m_name;
            std::optional<int32_t> m_owner;
            MultiDevice::DeviceMask m_initialMask;
            //! The call after which the factory gives no more buffers; empty for at once, before the mask update.
            const char* m_failAfter;
        };
        // The rows cover three paths: separate buffers per device, a device that refers to the
        // owner's memory, and a device added later. In the first two, device 0 gets its buffer
        // before the factory stops, so there is something to clean up.
        const Case cases[] = {
            { "each device its own buffer", std::nullopt, 0b11, "BufferPool0.InitBufferInternal" },
            { "device 1 reaching the owner's", 0, 0b11, "BufferPool0.InitBufferInternal owned" },
            { "device 1 joined by a mask update", std::nullopt, 0b01, "" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Runs in a child process started by EXPECT_EXIT, so a crash on a missing buffer ends
            // that child and is reported as a failed expectation. The environment is created
            // inside for the same reason: the parent needs none.
            const auto run = [&c]
            {
                TestRhiEnvironment rhi(2);
                ValidationScope validationOff(false);
                VqTest::RecordingTrace quiet;
                Ptr<BufferPool> pool = new BufferPool();
                BufferPoolDescriptor descriptor = PoolDescriptor(HeapMemoryLevel::Host, HostMemoryAccess::Write);
                descriptor.m_deviceMask = 0b11;
                if (pool->Init(descriptor) != ResultCode::Success)
                {
                    // _Exit skips destructors and exit handlers, so the code passed here is what
                    // the parent sees, whatever state the objects are in. Code 2 stands for a
                    // failed setup, as opposed to a failed check.
                    std::_Exit(2);
                }
                // From this call on the factory hands out no device buffers. It can be used at
                // once or be run by the log at a chosen moment.
                const auto stopCreating = [&rhi] { rhi.Log().FailOn("Factory.CreateBuffer", ResultCode::Fail); };
                Ptr<TestBuffer> buffer = new TestBuffer();
                BufferInitRequest request;
                request.m_buffer = buffer.get();
                request.m_deviceMask = c.m_initialMask;
                request.m_descriptor = BufferOf(64);
                request.m_descriptor.m_ownerDeviceIndex = c.m_owner;
                if (*c.m_failAfter != '\0')
                {
                    // Hooks the switch to the moment device 0's buffer is initialised, so the next
                    // request to the factory, for device 1, is the first to come back with
                    // nothing.
                    rhi.Log().RunOn(c.m_failAfter, stopCreating);
                    const ResultCode result = pool->InitBuffer(request);
                    // Success is ruled out first (3), then leftovers on any device (4). Only a
                    // failed call that leaves no device buffer gives 0.
                    std::_Exit(result == ResultCode::Success ? 3 : buffer->GetDeviceObjectCount() != 0 ? 4 : 0);
                }
                if (pool->InitBuffer(request) != ResultCode::Success)
                {
                    std::_Exit(2);
                }
                stopCreating();
                BufferDeviceMaskRequest update;
                update.m_buffer = buffer.get();
                update.m_deviceMask = 0b11;
                const ResultCode result = pool->UpdateBufferDeviceMask(update);
                // Here the buffer was already on device 0, so "nothing left over" means the old
                // state: mask 0b01 and one device buffer. Losing that one would be as wrong as
                // gaining another.
                std::_Exit(result == ResultCode::Success ? 3 : buffer->GetDeviceMask() != 0b01 || buffer->GetDeviceObjectCount() != 1 ? 4 : 0);
            };
            EXPECT_EXIT(run(), testing::ExitedWithCode(0), "")
                << "a signal: the missing device buffer was used; 3: the call succeeded; 4: device buffers were left";
        }
    }

    // Takes one buffer through the whole life of its contents on two devices: map and write, a
    // failed map, stream, orphan, write again. The steps build on each other, so an injected
    // failure has to be lifted before the next step needs that call.
    TEST_F(BufferPoolTest, MapsEveryDeviceBufferOrphansAndStreams)
    {
        Ptr<BufferPool> pool = MakePool();
        Ptr<TestBuffer> buffer = MakeBuffer(*pool, 32);

        BufferMapResponse response;
        ASSERT_EQ(pool->MapBuffer(BufferMapRequest(*buffer, 8, 8), response), ResultCode::Success);
        ASSERT_EQ(response.m_mappedData.size(), 2u);
        // The mapped pointer already stands at offset 8, so this fills bytes 8 to 15, and only on
        // device 1. The check that device 0 still has 0 at byte 8 shows that the two pointers lead
        // to separate memory.
        std::memset(response.m_mappedData[1], 0xAB, 8);
        pool->UnmapBuffer(*buffer);
        EXPECT_EQ(DevicePool(*pool, 1).Memory(*buffer->GetDeviceBuffer(1))[8], 0xAB);
        EXPECT_EQ(DevicePool(*pool, 0).Memory(*buffer->GetDeviceBuffer(0))[8], 0);
        EXPECT_EQ(buffer->GetDeviceBuffer(0)->GetMapRefCount(), 0u);

        RecordingTrace trace;
        m_rhi.Log().FailOn("BufferPool1.MapBufferInternal", ResultCode::Fail);
        BufferMapResponse failed;
        EXPECT_EQ(pool->MapBuffer(BufferMapRequest(*buffer, 0, 8), failed), ResultCode::Fail);
        // Two levels report in turn: the device pool names its device buffer "Buffer1", the
        // buffer's name followed by the device index, then the multi-device pool names the buffer
        // itself.
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "DeviceBufferPoolBase: Failed to map buffer 'Buffer1'.", "BufferPool: Unable to map buffer 'Buffer'." }));
        EXPECT_TRUE(failed.m_mappedData.empty());
        // Without this the map after the orphaning would fail as well.
        m_rhi.Log().StopFailing("BufferPool1.MapBufferInternal");

        DevicePool(*pool, 0).SetStreamingSupported(true);
        DevicePool(*pool, 1).SetStreamingSupported(true);
        const uint8_t source[4] = { 5, 6, 7, 8 };
        BufferStreamRequest stream;
        stream.m_buffer = buffer.get();
        stream.m_offset = 4;
        stream.m_size = 4;
        stream.m_source = source;
        EXPECT_EQ(pool->StreamBuffer(stream), ResultCode::Success);
        // Four bytes from offset 4 fill bytes 4 to 7, so byte 7 holds the last source byte, 8. The
        // orphan check further down looks at the same byte.
        EXPECT_EQ(DevicePool(*pool, 0).Memory(*buffer->GetDeviceBuffer(0))[7], 8);

        // Orphaning gives every device buffer new memory, and the write that follows it lands.
        EXPECT_EQ(pool->OrphanBuffer(*buffer), ResultCode::Success);
        EXPECT_EQ(m_rhi.Log().Count("BufferPool0.OrphanBufferInternal"), 1);
        EXPECT_EQ(m_rhi.Log().Count("BufferPool1.OrphanBufferInternal"), 1);
        EXPECT_EQ(buffer->GetDeviceMask(), 0b11u);
        // Byte 7 held 8 before the call. Reading 0 means that the test back end really gave the
        // device buffer other memory and did not keep the old.
        EXPECT_EQ(DevicePool(*pool, 0).Memory(*buffer->GetDeviceBuffer(0))[7], 0) << "the old bytes are gone";
        BufferMapResponse rewritten;
        ASSERT_EQ(pool->MapBuffer(BufferMapRequest(*buffer, 0, 4), rewritten), ResultCode::Success);
        ASSERT_EQ(rewritten.m_mappedData.size(), 2u);
        std::memset(rewritten.m_mappedData[0], 0x5A, 4);
        pool->UnmapBuffer(*buffer);
        // The write covered bytes 0 to 3 through a pointer obtained after the orphaning, so byte 3
        // shows that maps now lead to the new memory.
        EXPECT_EQ(DevicePool(*pool, 0).Memory(*buffer->GetDeviceBuffer(0))[3], 0x5A);

        m_rhi.Log().FailOn("BufferPool1.OrphanBufferInternal", ResultCode::Fail);
        EXPECT_EQ(pool->OrphanBuffer(*buffer), ResultCode::Fail) << "a device's failure is returned";
        m_rhi.Log().StopFailing("BufferPool1.OrphanBufferInternal");
        Ptr<BufferPool> devicePool = MakePool(HeapMemoryLevel::Device);
        trace.Clear();
        // The buffer belongs to another pool, yet the answer is InvalidOperation: the heap level
        // of the pool is checked before the buffer is looked at.
        EXPECT_EQ(devicePool->OrphanBuffer(*buffer), ResultCode::InvalidOperation);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "BufferPool: This operation is only permitted for pools on the Host heap." });
        buffer->Shutdown();
    }
} // namespace
