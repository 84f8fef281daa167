/*
 * Checks two things in a test environment with two devices: that copy descriptors naming
 * multi-device objects turn into descriptors for one chosen device, and that a scope producer
 * built from functions runs and releases them properly. The conversion tests fill a descriptor,
 * ask for the form of one device index, and compare object pointers and placement numbers. The
 * producer tests run the prepare, compile and execute steps by hand, with counters and weak
 * pointers showing what ran and when captured state was freed. The fixture's trace lives through
 * the whole test, so reports from earlier calls stay visible in it.
 */
#include <Lumora/RHI/CopyItem.h>
#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/QueryPool.h>
#include <Lumora/RHI/ScopeProducerFunction.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestRhiEnvironment.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestBuffer;
    using VqTest::Rhi::TestImage;
    using VqTest::Rhi::TestRhiEnvironment;

    // Members are built in declaration order, so the two-device environment and the trace are in
    // place before the buffer and image are created, and are destroyed after them. The constructor
    // body then initializes both objects with device mask 0b11, that is, on devices 0 and 1.
    class CopyItemTest : public ::testing::Test
    {
    protected:
        CopyItemTest()
        {
            BufferDescriptor bufferDescriptor;
            bufferDescriptor.m_byteCount = 4096;
            m_buffer->InitOnDevices(0b11, bufferDescriptor);
            ImageDescriptor imageDescriptor = ImageDescriptor::Create2D(ImageBindFlags::CopyWrite, 32, 32, Format::R8G8B8A8_UNORM);
            m_image->InitOnDevices(0b11, imageDescriptor);
        }

        TestRhiEnvironment m_rhi{ 2 };
        VqTest::RecordingTrace m_trace;
        Ptr<TestBuffer> m_buffer{ new TestBuffer };
        Ptr<TestImage> m_image{ new TestImage };
    };

    // Object pointers change to those of the requested device, while offsets, strides, format,
    // subresource and origin pass through. The offsets, strides, slices and origin values all
    // differ from each other, so two swapped fields would be noticed.
    TEST_F(CopyItemTest, BufferToImageDescriptorTakesTheDevicesObjectsAndKeepsEveryPlacement)
    {
        CopyBufferToImageDescriptor copy;
        copy.m_sourceBuffer = m_buffer.get();
        copy.m_sourceOffset = 64;
        copy.m_sourceBytesPerRow = 128;
        copy.m_sourceBytesPerImage = 4096;
        copy.m_sourceFormat = Format::R8G8B8A8_UNORM;
        copy.m_sourceSize = Size(32, 32, 1);
        copy.m_destinationImage = m_image.get();
        copy.m_destinationSubresource.m_mipSlice = 1;
        copy.m_destinationSubresource.m_arraySlice = 2;
        copy.m_destinationOrigin.m_left = 4;
        copy.m_destinationOrigin.m_top = 5;

        const DeviceCopyBufferToImageDescriptor device = copy.GetDeviceCopyBufferToImageDescriptor(1);
        EXPECT_EQ(device.m_sourceBuffer, m_buffer->GetDeviceBuffer(1).get());
        EXPECT_NE(device.m_sourceBuffer, m_buffer->GetDeviceBuffer(0).get());
        EXPECT_EQ(device.m_destinationImage, m_image->GetDeviceImage(1).get());
        EXPECT_EQ(device.m_sourceOffset, 64u);
        EXPECT_EQ(device.m_sourceBytesPerRow, 128u);
        EXPECT_EQ(device.m_sourceBytesPerImage, 4096u);
        EXPECT_EQ(device.m_sourceFormat, Format::R8G8B8A8_UNORM);
        EXPECT_EQ(device.m_sourceSize, Size(32, 32, 1));
        EXPECT_EQ(device.m_destinationSubresource.m_mipSlice, 1);
        EXPECT_EQ(device.m_destinationSubresource.m_arraySlice, 2);
        EXPECT_EQ(device.m_destinationOrigin.m_left, 4u);
        EXPECT_EQ(device.m_destinationOrigin.m_top, 5u);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(CopyItemTest, EachDescriptorConvertsForEveryDevice)
    {
        for (int device = 0; device < 2; ++device)
        {
            // One buffer serves as source and destination, which is enough because only the
            // conversion is tested and nothing is copied. The values are source, source offset 8,
            // destination, destination offset 16 and size 32.
            CopyBufferDescriptor buffers{ m_buffer.get(), 8, m_buffer.get(), 16, 32 };
            const DeviceCopyBufferDescriptor deviceBuffers = buffers.GetDeviceCopyBufferDescriptor(device);
            EXPECT_EQ(deviceBuffers.m_destinationBuffer, m_buffer->GetDeviceBuffer(device).get());
            EXPECT_EQ(deviceBuffers.m_destinationOffset, 16u);
            EXPECT_EQ(deviceBuffers.m_size, 32u);

            CopyImageDescriptor images;
            images.m_sourceImage = m_image.get();
            images.m_sourceSize = Size(8, 8, 1);
            images.m_destinationImage = m_image.get();
            images.m_destinationOrigin.m_front = 3;
            const DeviceCopyImageDescriptor deviceImages = images.GetDeviceCopyImageDescriptor(device);
            EXPECT_EQ(deviceImages.m_sourceImage, m_image->GetDeviceImage(device).get());
            EXPECT_EQ(deviceImages.m_sourceSize, Size(8, 8, 1));
            EXPECT_EQ(deviceImages.m_destinationOrigin.m_front, 3u);

            CopyImageToBufferDescriptor readback;
            readback.m_sourceImage = m_image.get();
            readback.m_destinationBuffer = m_buffer.get();
            readback.m_destinationBytesPerRow = 256;
            readback.m_destinationFormat = Format::R16_FLOAT;
            const DeviceCopyImageToBufferDescriptor deviceReadback = readback.GetDeviceCopyImageToBufferDescriptor(device);
            EXPECT_EQ(deviceReadback.m_destinationBuffer, m_buffer->GetDeviceBuffer(device).get());
            EXPECT_EQ(deviceReadback.m_destinationBytesPerRow, 256u);
            EXPECT_EQ(deviceReadback.m_destinationFormat, Format::R16_FLOAT);
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(CopyItemTest, QueryToBufferKeepsItsRangeAndDestinationValuesForEveryDevice)
    {
        Ptr<QueryPool> pool(new QueryPool);
        QueryPoolDescriptor poolDescriptor;
        poolDescriptor.m_count = 8;
        poolDescriptor.m_type = QueryType::Timestamp;
        poolDescriptor.m_deviceMask = 0b11;
        ASSERT_EQ(pool->Init(poolDescriptor), ResultCode::Success);

        // Describes queries 2 to 5 of the pool's eight, with results placed from byte 512 on, 8
        // bytes apart. The last begins at 512 + 3 * 8 = 536, inside the 4096-byte buffer.
        CopyQueryToBufferDescriptor copy{ pool.get(), 2, 4, m_buffer.get(), 512, 8 };
        for (int device = 0; device < 2; ++device)
        {
            const DeviceCopyQueryToBufferDescriptor converted = copy.GetDeviceCopyQueryToBufferDescriptor(device);
            EXPECT_EQ(converted.m_sourceQueryPool, pool->GetDeviceQueryPool(device).get());
            EXPECT_EQ(converted.m_firstQuery, 2u);
            EXPECT_EQ(converted.m_queryCount, 4u);
            EXPECT_EQ(converted.m_destinationOffset, 512u);
            EXPECT_EQ(converted.m_destinationStride, 8u);
        }
    }

    // A missing object is reported but does not stop the conversion: its pointer comes out null,
    // and an object that is set is still converted. Whoever uses the result has to look at its
    // pointers.
    TEST_F(CopyItemTest, UnsetObjectsAssertAndGiveNullDeviceObjects)
    {
        const CopyBufferDescriptor noSource{ nullptr, 0, m_buffer.get(), 0, 4 };
        const DeviceCopyBufferDescriptor converted = noSource.GetDeviceCopyBufferDescriptor(0);
        EXPECT_EQ(converted.m_sourceBuffer, nullptr);
        EXPECT_EQ(converted.m_destinationBuffer, m_buffer->GetDeviceBuffer(0).get());
        EXPECT_TRUE(m_trace.Saw("Not initialized with source Buffer\n"));

        CopyImageToBufferDescriptor noDestination;
        noDestination.m_sourceImage = m_image.get();
        EXPECT_EQ(noDestination.GetDeviceCopyImageToBufferDescriptor(0).m_destinationBuffer, nullptr);
        EXPECT_TRUE(m_trace.Saw("Not initialized with destination Buffer\n"));

        const CopyQueryToBufferDescriptor noPool{};
        EXPECT_EQ(noPool.GetDeviceCopyQueryToBufferDescriptor(0).m_sourceQueryPool, nullptr);
        EXPECT_TRUE(m_trace.Saw("Not initialized with source QueryPool\n"));

        // A device the objects do not live on is reported and gives null as well.
        const CopyBufferDescriptor otherDevice{ m_buffer.get(), 0, m_buffer.get(), 0, 4 };
        // Mask 0b11 covers indices 0 and 1, so index 5 has no device buffer even though the buffer
        // itself is set.
        EXPECT_EQ(otherDevice.GetDeviceCopyBufferDescriptor(5).m_sourceBuffer, nullptr);
        // The same buffer is source and destination and may be reported for both, so the loop
        // looks for a matching error and does not count them.
        bool reported = false;
        for (const std::string& error : m_trace.Errors())
        {
            reported = reported || error.find("No DeviceObject found for device index 5") != std::string::npos;
        }
        EXPECT_TRUE(reported);
    }

    // The three functions share ownership of one state object, so its lifetime shows that the
    // producer holds their captures and lets them go when it is destroyed. The counters show which
    // step runs which function.
    TEST_F(CopyItemTest, FunctionScopeProducerCallsItsFunctionsAndReleasesTheirState)
    {
        auto state = std::make_shared<int>(0);
        std::weak_ptr<int> watch = state;
        int prepared = 0;
        int compiled = 0;
        int executed = 0;
        ScopeProducerFunctionNoData::PrepareFunction prepare = [state, &prepared](FrameGraphInterface) { ++prepared; };
        ScopeProducerFunctionNoData::CompileFunction compile = [state, &compiled](const FrameGraphCompileContext&) { ++compiled; };
        ScopeProducerFunctionNoData::ExecuteFunction execute = [state, &executed](const FrameGraphExecuteContext&) { ++executed; };
        // From here on only the captures own the state; a reference left in this test would keep
        // the weak pointer from expiring.
        state.reset();
        auto producer = std::make_shared<ScopeProducerFunctionNoData>(
            ScopeId("Readback"), std::move(prepare), std::move(compile), std::move(execute), HardwareQueueClass::Copy, 1);
        // The functions must have been moved from, not copied. Copies left in these locals would
        // still own the state, and the expiry check at the end would fail.
        EXPECT_FALSE(prepare);
        EXPECT_FALSE(execute);
        EXPECT_EQ(producer->GetScopeId(), ScopeId("Readback"));
        EXPECT_EQ(producer->GetDeviceIndex(), 1);
        ASSERT_NE(producer->GetScope(), nullptr);
        EXPECT_EQ(producer->GetScope()->GetHardwareQueueClass(), HardwareQueueClass::Copy);

        FrameGraph frameGraph;
        producer->SetupFrameGraphDependencies(FrameGraphInterface(frameGraph));
        EXPECT_EQ(prepared, 1);
        EXPECT_EQ(compiled, 0);
        producer->CompileResources(FrameGraphCompileContext(frameGraph.GetAttachmentDatabase(), ScopeId("Readback")));
        EXPECT_EQ(compiled, 1);
        producer->BuildCommandList(FrameGraphExecuteContext(FrameGraphExecuteContext::Descriptor{}));
        EXPECT_EQ(executed, 1);

        EXPECT_FALSE(watch.expired());
        producer.reset();
        EXPECT_TRUE(watch.expired());
    }

    // A step may be called with no function behind it and then does nothing, without raising an
    // assert.
    TEST_F(CopyItemTest, FunctionScopeProducerSkipsAStepWithoutAFunction)
    {
        ScopeProducerFunctionNoData producer(ScopeId("Empty"), {}, {}, {}, HardwareQueueClass::Graphics, -1);
        FrameGraph frameGraph;
        producer.SetupFrameGraphDependencies(FrameGraphInterface(frameGraph));
        producer.CompileResources(FrameGraphCompileContext(frameGraph.GetAttachmentDatabase(), ScopeId("Empty")));
        producer.BuildCommandList(FrameGraphExecuteContext(FrameGraphExecuteContext::Descriptor{}));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // The running function is owned by the producer it destroys. The step must therefore keep that
    // function alive until it returns; otherwise the closure would touch its captures after they
    // had been freed.
    TEST_F(CopyItemTest, FunctionScopeProducerReleasedByItsOwnStepLetsTheStepFinish)
    {
        // Each step in turn releases the last reference to its producer (a pass rebuilding itself) and then goes on
        // with its own captures.
        for (int step = 0; step < 3; ++step)
        {
            std::shared_ptr<ScopeProducerFunctionNoData> producer;
            auto capture = std::make_shared<int>(0);
            const std::weak_ptr<int> watched = capture;
            bool aliveAfterRelease = false;
            // Captures the counter by value and the rest by reference. After the reset, using any
            // of these captures is valid only while the closure itself still exists, and the weak
            // pointer records whether its state does at that moment.
            auto releaseThenUse = [capture, &producer, &watched, &aliveAfterRelease]()
            {
                producer.reset();
                aliveAfterRelease = !watched.expired();
                ++*capture;
            };
            ScopeProducerFunctionNoData::PrepareFunction prepare;
            ScopeProducerFunctionNoData::CompileFunction compile;
            ScopeProducerFunctionNoData::ExecuteFunction execute;
            // One of the three functions gets the closure in each round and the other two stay
            // empty, so the release happens inside the step being tested.
            if (step == 0)
            {
                prepare = [run = std::move(releaseThenUse)](FrameGraphInterface) { run(); };
            }
            else if (step == 1)
            {
                compile = [run = std::move(releaseThenUse)](const FrameGraphCompileContext&) { run(); };
            }
            else
            {
                execute = [run = std::move(releaseThenUse)](const FrameGraphExecuteContext&) { run(); };
            }
            // Drops the local reference so that the closure is the sole owner and its destruction
            // can be seen through the weak pointer.
            capture.reset();
            producer = std::make_shared<ScopeProducerFunctionNoData>(
                ScopeId("Rebuilt"), std::move(prepare), std::move(compile), std::move(execute), HardwareQueueClass::Graphics, -1);
            // The call goes through a reference because producer becomes null in the middle of the
            // step. Once the step has returned, self refers to a destroyed object and must not be
            // used.
            ScopeProducer& self = *producer;
            FrameGraph frameGraph;
            if (step == 0)
            {
                self.SetupFrameGraphDependencies(FrameGraphInterface(frameGraph));
            }
            else if (step == 1)
            {
                self.CompileResources(FrameGraphCompileContext(frameGraph.GetAttachmentDatabase(), ScopeId("Rebuilt")));
            }
            else
            {
                self.BuildCommandList(FrameGraphExecuteContext(FrameGraphExecuteContext::Descriptor{}));
            }
            // Three facts together: the producer was released, the state was still alive right
            // after the release, and it has been freed since. Keeping the closure for the length
            // of the call must not turn into a leak.
            EXPECT_FALSE(producer) << step;
            EXPECT_TRUE(aliveAfterRelease) << step;
            EXPECT_TRUE(watched.expired()) << step;
        }
    }

    // The descriptor type given to CopyItem decides its m_type, and the conversion fills the
    // matching member of the device item. Both device indices are used, so a conversion with a
    // fixed index would not pass.
    TEST_F(CopyItemTest, AnItemTurnsIntoTheDeviceFormOfItsOwnType)
    {
        CopyBufferDescriptor buffer;
        buffer.m_sourceBuffer = m_buffer.get();
        buffer.m_destinationBuffer = m_buffer.get();
        buffer.m_size = 100;
        CopyImageDescriptor image;
        image.m_sourceImage = m_image.get();
        image.m_destinationImage = m_image.get();
        CopyImageToBufferDescriptor imageToBuffer;
        imageToBuffer.m_sourceImage = m_image.get();
        imageToBuffer.m_destinationBuffer = m_buffer.get();

        const DeviceCopyItem bufferItem = CopyItem(buffer).GetDeviceCopyItem(1);
        EXPECT_EQ(bufferItem.m_type, CopyItemType::Buffer);
        EXPECT_EQ(bufferItem.m_buffer.m_sourceBuffer, m_buffer->GetDeviceBuffer(1).get());
        EXPECT_EQ(bufferItem.m_buffer.m_size, 100u);
        const DeviceCopyItem imageItem = CopyItem(image).GetDeviceCopyItem(0);
        EXPECT_EQ(imageItem.m_type, CopyItemType::Image);
        EXPECT_EQ(imageItem.m_image.m_destinationImage, m_image->GetDeviceImage(0).get());
        const DeviceCopyItem imageToBufferItem = CopyItem(imageToBuffer).GetDeviceCopyItem(1);
        EXPECT_EQ(imageToBufferItem.m_type, CopyItemType::ImageToBuffer);
        EXPECT_EQ(imageToBufferItem.m_imageToBuffer.m_destinationBuffer, m_buffer->GetDeviceBuffer(1).get());

        // An item built without a descriptor can still be converted and gives the Invalid type
        // without an assert.
        const CopyItem empty;
        EXPECT_EQ(empty.m_submitIndex, -1);
        EXPECT_EQ(empty.GetDeviceCopyItem(0).m_type, CopyItemType::Invalid);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A step may run the producer's other steps itself, the last of which lets the producer go: every step finishes.
    TEST_F(CopyItemTest, FunctionScopeProducerStepThatRunsTheOthersAndReleasesItsProducerFinishes)
    {
        std::shared_ptr<ScopeProducerFunctionNoData> producer;
        int compiled = 0;
        int executed = 0;
        FrameGraph frameGraph;
        // Captures producer by reference, so it sees the object assigned further down. Running it
        // calls the other two steps on the same producer, nested inside the prepare step.
        ScopeProducerFunctionNoData::PrepareFunction prepare = [&](FrameGraphInterface)
        {
            producer->CompileResources(FrameGraphCompileContext(frameGraph.GetAttachmentDatabase(), ScopeId("Reentered")));
            producer->BuildCommandList(FrameGraphExecuteContext(FrameGraphExecuteContext::Descriptor{}));
        };
        ScopeProducerFunctionNoData::CompileFunction compile = [&](const FrameGraphCompileContext&) { ++compiled; };
        ScopeProducerFunctionNoData::ExecuteFunction execute = [&](const FrameGraphExecuteContext&)
        {
            ++executed;
            // The last reference goes here, while both this execute step and the prepare step that
            // called it are still on the stack. Both have to return normally although nobody else
            // owns the producer any more.
            producer.reset();
        };
        producer = std::make_shared<ScopeProducerFunctionNoData>(
            ScopeId("Reentered"), std::move(prepare), std::move(compile), std::move(execute), HardwareQueueClass::Graphics, -1);
        ScopeProducer& self = *producer;
        self.SetupFrameGraphDependencies(FrameGraphInterface(frameGraph));
        EXPECT_EQ(compiled, 1);
        EXPECT_EQ(executed, 1);
        EXPECT_FALSE(producer);
    }
} // namespace
