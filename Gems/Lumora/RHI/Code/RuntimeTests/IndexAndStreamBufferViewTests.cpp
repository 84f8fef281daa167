/*
 * Checks index and stream buffer views, the geometry views that gather them, and the packed
 * indices by which a draw picks streams from a geometry. A multi-device view names a buffer and a
 * byte range, and each device gets a matching view of its own device buffer; the tests follow
 * views down that path and compare what arrives. Validation compares the selected views with a
 * finalised InputStreamLayout and reports through traces, which the tests match word for word.
 * Others cover changes over time: growing the view list, replacing an index view, reaching the
 * limit of 255 views, and moving or restarting a buffer under live views.
 */
#include <Lumora/RHI/BufferPool.h>
#include <Lumora/RHI/GeometryView.h>
#include <Lumora/RHI/IndexBufferView.h>
#include <Lumora/RHI/StreamBufferView.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>

#include <gtest/gtest.h>

#include <functional>

#include <cstring>
#include <string>
#include <variant>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestBuffer;
    using VqTest::Rhi::TestRhiEnvironment;
    using VqTest::Rhi::ValidationScope;

    // Two buffers with equal descriptors let a test show that a view or hash depends on which
    // buffer it was given. They are started without a pool; the test that needs pool behaviour
    // makes its own.
    class BufferViewsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_buffer->InitOnDevices(0b11, BufferDescriptor());
            m_other->InitOnDevices(0b11, BufferDescriptor());
        }
        void TearDown() override
        {
            // The buffers are shut down while the environment is still up. Members are destroyed
            // in reverse order, so m_rhi, declared first, also outlives the two Ptr members.
            m_buffer->Shutdown();
            m_other->Shutdown();
        }

        TestRhiEnvironment m_rhi{ 2 };
        Ptr<TestBuffer> m_buffer = new TestBuffer();
        Ptr<TestBuffer> m_other = new TestBuffer();
    };

    TEST_F(BufferViewsTest, StreamViewsHashTheirBufferRangeAndStride)
    {
        const DeviceBuffer& device = *m_buffer->GetDeviceBuffer(0);
        const DeviceStreamBufferView view(device, 16, 256, 12);
        EXPECT_EQ(view, DeviceStreamBufferView(device, 16, 256, 12));
        EXPECT_EQ(view.GetHash(), DeviceStreamBufferView(device, 16, 256, 12).GetHash());
        // Each of these differs from the view in one respect: stride, offset, byte count, and
        // device buffer in turn. A field left out of the hash or the comparison would fail its own
        // row.
        for (const DeviceStreamBufferView& other : { DeviceStreamBufferView(device, 16, 256, 16), DeviceStreamBufferView(device, 0, 256, 12),
                 DeviceStreamBufferView(device, 16, 128, 12), DeviceStreamBufferView(*m_buffer->GetDeviceBuffer(1), 16, 256, 12) })
        {
            EXPECT_NE(other.GetHash(), view.GetHash());
            EXPECT_FALSE(other == view);
        }

        // The first fold of a pointer p is p + (p >> 3) + 0x9E3779B9.
        const uint64_t p = reinterpret_cast<uintptr_t>(&device);
        // This equals the step in the loop below taken from a seed of zero, where both shifted
        // terms vanish and the xor leaves the sum as it is. 2654435769 is 0x9E3779B9 in decimal.
        uint64_t seed = p + (p >> 3) + 2654435769ull;
        // Offset, byte count and stride, in that order. Each step mixes in the seed so far, so
        // folding the same three numbers in another order would give another hash.
        for (uint64_t value : { 16ull, 256ull, 12ull })
        {
            seed ^= value + 2654435769ull + (seed << 6) + (seed >> 2);
        }
        EXPECT_EQ(view.GetHash(), seed);
        // The multi-device view hashes the address of the multi-device buffer, not that of a
        // device buffer, so it is checked against the helper with m_buffer itself.
        EXPECT_EQ(StreamBufferView(*m_buffer, 16, 256, 12).GetHash(), Internal::StreamBufferViewHash(m_buffer.get(), 16, 256, 12));
    }

    TEST_F(BufferViewsTest, IndexViewsHandOutTheSameRangeOfEachDeviceBuffer)
    {
        const IndexBufferView view(*m_buffer, 64, 600, IndexFormat::Uint16);
        EXPECT_EQ(view.GetHash(), IndexBufferView(*m_buffer, 64, 600, IndexFormat::Uint16).GetHash());
        EXPECT_NE(view.GetHash(), IndexBufferView(*m_buffer, 64, 600, IndexFormat::Uint32).GetHash());
        EXPECT_NE(view.GetHash(), IndexBufferView(*m_other, 64, 600, IndexFormat::Uint16).GetHash());

        // Device 1 is used rather than 0, so a view that handed out the first device buffer to
        // everyone would fail the buffer check.
        const DeviceIndexBufferView device = view.GetDeviceIndexBufferView(1);
        EXPECT_EQ(device.GetBuffer(), m_buffer->GetDeviceBuffer(1).get());
        EXPECT_EQ(device.GetByteOffset(), 64u);
        EXPECT_EQ(device.GetByteCount(), 600u);
        EXPECT_EQ(device.GetIndexFormat(), IndexFormat::Uint16);
        // A device view taken from the multi-device view and one built by hand must be
        // interchangeable wherever hashes are compared.
        EXPECT_EQ(device.GetHash(), DeviceIndexBufferView(*m_buffer->GetDeviceBuffer(1), 64, 600, IndexFormat::Uint16).GetHash());

        VqTest::RecordingTrace trace;
        // A default view has no buffer to look up a device in. The call asserts and still returns
        // a device view, one with a null buffer, so the caller has something to test.
        EXPECT_EQ(IndexBufferView().GetDeviceIndexBufferView(0).GetBuffer(), nullptr);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "No Buffer available\n" });
    }

    TEST_F(BufferViewsTest, StreamViewsAreCheckedAgainstTheLayoutWithValidationOn)
    {
        struct Case
        {
            const char* m_name;
            // One stream buffer is added to the layout per stride, so a stride's position here is
            // the buffer number the messages quote.
            std::vector<uint32_t> m_layoutStrides;
            std::vector<std::pair<uint32_t, bool>> m_views; //!< stride, has a buffer
            bool m_valid;
            std::vector<std::string> m_errors;
        };
        const std::string window = "InputStreamLayout: ";
        // A view without a buffer is passed over: the 16 in its row never reaches a view and the
        // row stays valid. In the last row the wrong count does not end the check, so the stride
        // error of view 0 follows it, while the third view, which has no layout buffer to match,
        // gets no message.
        const Case cases[] = {
            { "matching", { 12, 8 }, { { 12, true }, { 8, true } }, true, {} },
            { "second stride", { 12, 8 }, { { 12, true }, { 16, true } }, false,
                { window + "InputStreamLayout's buffer[1] has stride=8 but StreamBufferView[1] has stride=16." } },
            { "no buffer", { 12, 8 }, { { 12, true }, { 16, false } }, true, {} },
            { "extra view", { 12, 8 }, { { 4, true }, { 8, true }, { 8, true } }, false,
                { window + "InputStreamLayout references 2 stream buffers but 3 StreamBufferViews were provided.",
                    window + "InputStreamLayout's buffer[0] has stride=12 but StreamBufferView[0] has stride=4." } },
        };
        ValidationScope validation;
        for (const Case& c : cases)
        {
            InputStreamLayout layout;
            layout.SetTopology(PrimitiveTopology::TriangleList);
            for (uint32_t stride : c.m_layoutStrides)
            {
                layout.AddStreamBuffer(StreamBufferDescriptor(StreamStepFunction::PerVertex, 1, stride));
            }
            // The layout must be finalised before it is validated; the check after the loop shows
            // the error given otherwise.
            ASSERT_TRUE(layout.Finalize());
            std::vector<StreamBufferView> views;
            for (const auto& [stride, hasBuffer] : c.m_views)
            {
                views.push_back(hasBuffer ? StreamBufferView(*m_buffer, 0, 64, stride) : StreamBufferView());
            }
            VqTest::RecordingTrace trace;
            EXPECT_EQ(ValidateStreamBufferViews(layout, views), c.m_valid) << c.m_name;
            EXPECT_EQ(trace.Errors(), c.m_errors) << c.m_name;
        }

        VqTest::RecordingTrace trace;
        // An empty layout and an empty list would agree on a count of zero, so the missing
        // Finalize is the sole reason for the refusal.
        EXPECT_FALSE(ValidateStreamBufferViews(InputStreamLayout(), {}));
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ window + "InputStreamLayout is not finalized." });
    }

    TEST_F(BufferViewsTest, ValidationOffAcceptsAnything)
    {
        ValidationScope off(false);
        VqTest::RecordingTrace trace;
        // Wrong twice over: the layout is not finalised and takes no stream buffers, yet one view
        // is given. With validation off neither is looked at.
        const StreamBufferView views[] = { StreamBufferView(*m_buffer, 0, 64, 99) };
        EXPECT_TRUE(ValidateStreamBufferViews(InputStreamLayout(), views));
        EXPECT_TRUE(trace.Errors().empty());
    }

    TEST_F(BufferViewsTest, GeometryViewsAreCheckedThroughTheItemsIndices)
    {
        GeometryView geometry(0b11);
        // Positions 0 to 3 get strides 8, 16, 12 and no buffer. The layout below wants 12 and then
        // 8, so no run of neighbouring views fits and the match has to go through the indices.
        geometry.AddStreamBufferView(StreamBufferView(*m_buffer, 0, 64, 8));
        geometry.AddStreamBufferView(StreamBufferView(*m_buffer, 0, 64, 16));
        geometry.AddStreamBufferView(StreamBufferView(*m_buffer, 0, 64, 12));
        geometry.AddStreamBufferView(StreamBufferView());
        ASSERT_NE(geometry.GetDeviceGeometryView(1), nullptr);
        EXPECT_EQ(geometry.GetDeviceGeometryView(1)->GetStreamBufferView(2).GetBuffer(), m_buffer->GetDeviceBuffer(1).get());
        EXPECT_EQ(geometry.GetDeviceGeometryView(1)->GetStreamBufferView(2).GetByteStride(), 12u);

        InputStreamLayout layout;
        layout.SetTopology(PrimitiveTopology::TriangleList);
        layout.AddStreamBuffer(StreamBufferDescriptor(StreamStepFunction::PerVertex, 1, 12));
        layout.AddStreamBuffer(StreamBufferDescriptor(StreamStepFunction::PerVertex, 1, 8));
        ASSERT_TRUE(layout.Finalize());

        struct Case
        {
            const char* m_name;
            std::vector<uint8_t> m_indices;
            bool m_valid;
            std::vector<std::string> m_asserts;
        };
        // Indices { 2, 0 } pick strides 12 and 8, as the layout asks. With { 1, 0 }, buffer 0 gets
        // view 1 and its stride of 16; that message counts among the selected views, hence
        // StreamBufferView[0], whereas the message for an index past the end names the geometry
        // position, 7.
        const Case cases[] = {
            { "views 2 and 0", { 2, 0 }, true, {} },
            { "one index", { 2 }, false, { "InputStreamLayout references 2 stream buffers but 1 StreamBufferViews passed the mask check." } },
            { "wrong stride", { 1, 0 }, false, { "InputStreamLayout's buffer[0] has stride=12 but StreamBufferView[0] has stride=16." } },
            { "no buffer", { 3, 0 }, true, {} },
            // More selected views than the layout takes is a mismatch too.
            { "three indices", { 2, 0, 0 }, false, { "InputStreamLayout references 2 stream buffers but 3 StreamBufferViews passed the mask check." } },
            // An index past the geometry's views selects no view: the draw would have no stream to read there.
            { "an index past the views", { 7, 0 }, false, { "InputStreamLayout's buffer[0] is fed by StreamBufferView 7, but the geometry has 4." } },
        };
        ValidationScope validation;
        for (const Case& c : cases)
        {
            StreamBufferIndices indices;
            for (uint8_t index : c.m_indices)
            {
                indices.AddIndex(index);
            }
            VqTest::RecordingTrace trace;
            EXPECT_EQ(ValidateStreamBufferViews(layout, geometry, indices), c.m_valid) << c.m_name;
            // This overload reports through asserts, while the one that takes a plain list of
            // views reports errors, so the two tests read different lists of the trace.
            EXPECT_EQ(trace.Asserts(), c.m_asserts) << c.m_name;
        }

        VqTest::RecordingTrace trace;
        StreamBufferIndices none;
        EXPECT_FALSE(ValidateStreamBufferViews(InputStreamLayout(), geometry, none));
        EXPECT_TRUE(trace.HasAssert("InputStreamLayout is not finalized."));
        {
            // The same call that failed just above passes inside this scope. Validation is back on
            // after the closing brace.
            ValidationScope off(false);
            EXPECT_TRUE(ValidateStreamBufferViews(InputStreamLayout(), geometry, none));
        }

        trace.Clear();
        // The mask 0b11 made views for devices 0 and 1. Asking for device 2 gives null and an
        // error, so callers have to check before they dereference.
        EXPECT_EQ(geometry.GetDeviceGeometryView(2), nullptr);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "GeometryView: No DeviceGeometryView found for device index 2\n" });
    }

    TEST_F(BufferViewsTest, AViewAddedFromTheGeometryItselfReachesEveryDevice)
    {
        // Both ways of adding a view take it by reference and must survive the same aliasing, so
        // the test body runs once for each.
        const std::function<void(GeometryView&, const StreamBufferView&)> adders[] = {
            [](GeometryView& geometry, const StreamBufferView& view) { geometry.AddStreamBufferView(view); },
            [](GeometryView& geometry, const StreamBufferView& view) { geometry.AddDummyStreamBufferView(view); },
        };
        for (const auto& add : adders)
        {
            GeometryView geometry(0b11);
            geometry.AddStreamBufferView(StreamBufferView(*m_buffer, 0, 64, 12));
            // The view given lives in the list the addition grows.
            add(geometry, geometry.GetStreamBufferViews()[0]);
            ASSERT_EQ(geometry.GetStreamBufferViews().size(), 2u);
            EXPECT_EQ(geometry.GetStreamBufferViews()[1].GetHash(), geometry.GetStreamBufferViews()[0].GetHash());
            // The device views are made from the given view too. If that reference were read after
            // the list had moved its elements, a wrong buffer or stride would turn up here even
            // with the geometry's own list intact.
            for (int device = 0; device < 2; ++device)
            {
                ASSERT_NE(geometry.GetDeviceGeometryView(device), nullptr) << device;
                EXPECT_EQ(geometry.GetDeviceGeometryView(device)->GetStreamBufferView(1).GetBuffer(), m_buffer->GetDeviceBuffer(device).get())
                    << device;
                EXPECT_EQ(geometry.GetDeviceGeometryView(device)->GetStreamBufferView(1).GetByteStride(), 12u) << device;
            }
        }
    }

    // An index view without a buffer replaces the one before it on every device too: kept there, the devices would draw
    // from a buffer the geometry no longer names and its owner may have let go.
    TEST_F(BufferViewsTest, AnIndexViewWithoutABufferClearsTheDevicesIndexViews)
    {
        // Gives null both when a device has no index view and when it has one without a buffer,
        // since either way the device has nothing to draw from.
        const auto deviceIndexBuffer = [](const GeometryView& geometry, int device) -> const DeviceBuffer*
        {
            const auto& view = geometry.GetDeviceGeometryView(device)->GetIndexBufferView();
            return view ? view->GetBuffer() : nullptr;
        };
        GeometryView geometry(0b11);
        geometry.SetIndexBufferView(IndexBufferView(*m_buffer, 0, 64, IndexFormat::Uint16));
        ASSERT_EQ(deviceIndexBuffer(geometry, 1), m_buffer->GetDeviceBuffer(1).get());
        geometry.SetIndexBufferView(IndexBufferView());
        // The geometry itself still holds an index view, now one without a buffer; that state is
        // distinct from never having had a view set.
        ASSERT_TRUE(geometry.GetIndexBufferView());
        EXPECT_EQ(geometry.GetIndexBufferView()->GetBuffer(), nullptr);
        for (int device : { 0, 1 })
        {
            EXPECT_EQ(deviceIndexBuffer(geometry, device), nullptr) << device;
        }
    }

    TEST_F(BufferViewsTest, OneDummyViewAndTheDrawArgumentsReachEveryDevice)
    {
        GeometryView geometry(0b11);
        EXPECT_EQ(geometry.GetDummyStreamBufferIndex(), InvalidStreamBufferIndex);
        EXPECT_TRUE(std::holds_alternative<DrawLinear>(geometry.GetDrawArguments()));
        // Set before any view is added, and expected on both devices below, so the arguments must
        // reach the device views independently of the streams.
        geometry.SetDrawArguments(DrawIndexed(36, 0, 0));
        geometry.AddStreamBufferView(StreamBufferView(*m_buffer, 0, 64, 12));
        // The dummy goes into the same list as the other views and is remembered by position: it
        // follows one real view, so its index is 1. Devices must use the same position, because
        // stream indices are shared between them.
        geometry.AddDummyStreamBufferView(StreamBufferView(*m_other, 0, 0, 16));
        EXPECT_EQ(geometry.GetDummyStreamBufferIndex(), 1);
        ASSERT_EQ(geometry.GetStreamBufferViews().size(), 2u);
        for (int device : { 0, 1 })
        {
            const DeviceGeometryView& deviceView = *geometry.GetDeviceGeometryView(device);
            EXPECT_EQ(deviceView.GetDummyStreamBufferIndex(), 1) << device;
            EXPECT_EQ(deviceView.GetStreamBufferView(1).GetBuffer(), m_other->GetDeviceBuffer(device).get()) << device;
            ASSERT_TRUE(std::holds_alternative<DrawIndexed>(deviceView.GetDrawArguments())) << device;
            EXPECT_EQ(std::get<DrawIndexed>(deviceView.GetDrawArguments()).m_indexCount, 36u) << device;
        }

        VqTest::RecordingTrace trace;
        // A geometry takes one dummy. The second call asserts and adds nothing, neither to the
        // geometry's list nor to a device's, so the lists stay in step.
        geometry.AddDummyStreamBufferView(StreamBufferView(*m_buffer, 0, 0, 16));
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Calling AddDummyStreamBufferView but dummy view is already set." });
        EXPECT_EQ(geometry.GetStreamBufferViews().size(), 2u);
        EXPECT_EQ(geometry.GetDeviceGeometryView(1)->GetStreamBufferViews().size(), 2u);

        // Works on a copy, so the geometry's own device view is left alone. Clearing must reset
        // the dummy index as well, or it would point to a position in an empty list.
        DeviceGeometryView cleared = *geometry.GetDeviceGeometryView(0);
        cleared.ClearStreamBufferViews();
        EXPECT_EQ(cleared.GetDummyStreamBufferIndex(), InvalidStreamBufferIndex);
        EXPECT_TRUE(cleared.GetStreamBufferViews().empty());
    }

    // Positions are 8-bit and the last value means "no dummy": a view past the last position is refused, on a
    // geometry view and on a device geometry view alike, rather than named by a value that wraps onto view 0.
    TEST_F(BufferViewsTest, AViewPastTheLastPositionIsRefused)
    {
        constexpr size_t positions = 255; // 0 to 254
        GeometryView geometry(0b11);
        DeviceGeometryView device;
        for (size_t i = 0; i < positions; ++i)
        {
            // Every stride is different, from 4 up to 4 + 254 = 258. A refused view that wrapped
            // round and overwrote position 0 would then show as a stride other than 4.
            ASSERT_EQ(geometry.AddStreamBufferView(StreamBufferView(*m_buffer, 0, 64, static_cast<uint32_t>(4 + i))), i);
            ASSERT_EQ(device.AddStreamBufferView(DeviceStreamBufferView()), i);
        }

        VqTest::RecordingTrace trace;
        EXPECT_EQ(geometry.AddStreamBufferView(StreamBufferView(*m_other, 0, 64, 12)), InvalidStreamBufferIndex);
        // Repeated to show that a refusal leaves the count alone and that the next attempt is
        // refused in the same way.
        EXPECT_EQ(geometry.AddStreamBufferView(StreamBufferView(*m_other, 0, 64, 12)), InvalidStreamBufferIndex);
        geometry.AddDummyStreamBufferView(StreamBufferView(*m_other, 0, 0, 16));
        EXPECT_EQ(device.AddStreamBufferView(DeviceStreamBufferView()), InvalidStreamBufferIndex);
        device.AddDummyStreamBufferView(DeviceStreamBufferView());

        const std::string refused = "Stream buffer view 255 refused: a geometry view holds at most 255";
        // Three refusals by the geometry and two by the standalone device view. The geometry's own
        // device views add no messages, so it refuses a view before passing it on to them;
        // otherwise the lists could drift apart.
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "GeometryView: " + refused, "GeometryView: " + refused, "GeometryView: " + refused,
                                      "DeviceGeometryView: " + refused, "DeviceGeometryView: " + refused }));
        EXPECT_EQ(geometry.GetStreamBufferViews().size(), positions);
        EXPECT_EQ(geometry.GetDummyStreamBufferIndex(), InvalidStreamBufferIndex);
        EXPECT_EQ(geometry.GetStreamBufferView(0).GetByteStride(), 4u);
        for (int deviceIndex : { 0, 1 })
        {
            EXPECT_EQ(geometry.GetDeviceGeometryView(deviceIndex)->GetStreamBufferViews().size(), positions) << deviceIndex;
            EXPECT_EQ(geometry.GetDeviceGeometryView(deviceIndex)->GetDummyStreamBufferIndex(), InvalidStreamBufferIndex) << deviceIndex;
        }
        EXPECT_EQ(device.GetStreamBufferViews().size(), positions);
        EXPECT_EQ(device.GetDummyStreamBufferIndex(), InvalidStreamBufferIndex);
    }

    // A pool moves a live buffer off a device by letting go of that device buffer, and starts it again with new
    // ones: the device views this geometry handed out keep naming what they were given.
    TEST_F(BufferViewsTest, DeviceViewsNameLiveBuffersAfterTheirBufferMovesOrStartsAgain)
    {
        struct Case
        {
            const char* m_name;
            // Gets the pool, the live buffer and the request that started it, so a case can change
            // the buffer's devices or start it again with the same descriptor.
            std::function<void(BufferPool&, Buffer&, const BufferInitRequest&)> m_change;
        };
        const Case cases[] = {
            { "moved off device 1",
                [](BufferPool& pool, Buffer& buffer, const BufferInitRequest&)
                {
                    BufferDeviceMaskRequest request;
                    request.m_buffer = &buffer;
                    // Keeps device 0 and drops device 1, while the geometry still has a view for
                    // device 1 that names the buffer given up.
                    request.m_deviceMask = 0b01;
                    EXPECT_EQ(pool.UpdateBufferDeviceMask(request), ResultCode::Success);
                } },
            { "shut down and started again",
                [](BufferPool& pool, Buffer& buffer, const BufferInitRequest& request)
                {
                    // Shutdown comes first so that the same buffer object can be initialised
                    // again, this time through the unchanged request.
                    buffer.Shutdown();
                    EXPECT_EQ(pool.InitBuffer(request), ResultCode::Success);
                } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            VqTest::RecordingTrace trace;
            Ptr<BufferPool> pool = new BufferPool();
            BufferPoolDescriptor poolDescriptor;
            poolDescriptor.m_deviceMask = 0b11;
            ASSERT_EQ(pool->Init(poolDescriptor), ResultCode::Success);
            Ptr<TestBuffer> buffer = new TestBuffer();
            BufferInitRequest request;
            request.m_buffer = buffer.get();
            // The size doubles as a mark: a device buffer that still reports 256 at the end has
            // kept its descriptor. The views below cover bytes 0 to 63 and 64 to 191, well inside
            // it.
            request.m_descriptor.m_byteCount = 256;
            ASSERT_EQ(pool->InitBuffer(request), ResultCode::Success);
            GeometryView geometry(0b11);
            geometry.SetIndexBufferView(IndexBufferView(*buffer, 0, 64, IndexFormat::Uint16));
            geometry.AddStreamBufferView(StreamBufferView(*buffer, 64, 128, 16));

            // The geometry made its device views before this point and is not told of the change,
            // so what is read below is what it handed out earlier.
            c.m_change(*pool, *buffer, request);
            for (int device : { 0, 1 })
            {
                const DeviceGeometryView& deviceView = *geometry.GetDeviceGeometryView(device);
                ASSERT_TRUE(deviceView.GetIndexBufferView() && deviceView.GetStreamBufferViews().size() == 1u);
                for (const DeviceBuffer* named : { deviceView.GetIndexBufferView()->GetBuffer(), deviceView.GetStreamBufferViews()[0].GetBuffer() })
                {
                    ASSERT_TRUE(named);
                    // A count above zero means the device buffer still has an owner although the
                    // pool or the buffer let go of it. It must also still be initialised, since a
                    // draw would read from it.
                    EXPECT_GT(named->GetUseCount(), 0) << "device " << device;
                    EXPECT_TRUE(named->IsInitialized()) << "device " << device;
                    EXPECT_EQ(named->GetDescriptor().m_byteCount, 256u) << "device " << device;
                }
            }
            pool->Shutdown();
        }
    }

    TEST(StreamBufferIndicesTest, PacksTwelveNibblesLowFirst)
    {
        StreamBufferIndices indices;
        for (uint8_t i = 0; i < 12; ++i)
        {
            // Values run from 15 down to 4. Each fits in four bits and none equals its own
            // position, so a getter that returned the position would fail.
            indices.AddIndex(static_cast<uint8_t>(15 - i));
        }
        ASSERT_EQ(indices.Size(), 12);
        for (uint8_t i = 0; i < 12; ++i)
        {
            EXPECT_EQ(indices.GetIndex(i), 15 - i);
        }
        uint8_t bytes[sizeof(StreamBufferIndices)];
        // Copying out the raw bytes fixes the packing itself, which the getter alone cannot show.
        // Byte 0 holds the count and the nibbles start at byte 1: 14 * 16 + 15 = 0xEF.
        std::memcpy(bytes, &indices, sizeof(bytes));
        EXPECT_EQ(bytes[0], 12);
        EXPECT_EQ(bytes[1], 0xEF); // 15 in the low nibble, 14 in the high one

        VqTest::RecordingTrace trace;
        // The twelve places are taken, so each of these calls logs an error and changes nothing.
        indices.AddIndex(1);
        indices.AddIndex(1);
        EXPECT_EQ(indices.Size(), 12);
        EXPECT_EQ(trace.Errors().size(), 2u);
        // Position 12 is one past the last. The read asserts and gives 0, which is also a valid
        // index, so a caller cannot tell the failure from the value.
        EXPECT_EQ(indices.GetIndex(12), 0);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Accessing index 12 but only have 12 indices" });

        StreamBufferIndices small;
        // 16 needs a fifth bit. It is refused outright; cutting it to four bits would have stored
        // 0 and picked the first stream.
        small.AddIndex(16);
        EXPECT_TRUE(small.IsEmpty());
    }
} // namespace
