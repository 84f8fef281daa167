/*
 * Exercises RHI buffers and their views at two levels: buffers and views of a single device, and
 * multi-device buffers that hold one device buffer for each bit of a device mask. A buffer gets
 * its descriptor first, is then initialised, and hands out views described in elements of the
 * buffer. The tests check which views are refused and with what message, how hashes and shared
 * views depend on the descriptors, and what the multi-device calls answer for a device inside or
 * outside the mask. Messages are captured by a recording trace, so a case compares the exact text
 * as well as the result code.
 */
#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/BufferView.h>
#include <Lumora/RHI/MemoryStatisticsBuilder.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestBuffer;
    using VqTest::Rhi::TestDeviceBuffer;
    using VqTest::Rhi::TestDeviceBufferView;
    using VqTest::Rhi::TestRhiEnvironment;
    using VqTest::Rhi::ValidationScope;

    BufferDescriptor Bytes(uint64_t byteCount, BufferBindFlags bindFlags = BufferBindFlags::ShaderRead)
    {
        BufferDescriptor descriptor;
        descriptor.m_byteCount = byteCount;
        descriptor.m_bindFlags = bindFlags;
        return descriptor;
    }

    // Offset and count are in elements and size is in bytes, so the view covers bytes offset *
    // size up to (offset + count) * size. Elements(1, 15, 16) covers bytes 16 to 256. With the
    // default bind flags of None the view asks for nothing beyond what the buffer has.
    BufferViewDescriptor Elements(uint32_t offset, uint32_t count, uint32_t size, BufferBindFlags bindFlags = BufferBindFlags::None,
        Format format = Format::Unknown)
    {
        BufferViewDescriptor descriptor;
        descriptor.m_elementOffset = offset;
        descriptor.m_elementCount = count;
        descriptor.m_elementSize = size;
        descriptor.m_overrideBindFlags = bindFlags;
        descriptor.m_elementFormat = format;
        return descriptor;
    }

    class BufferTest : public ::testing::Test
    {
    protected:
        // The descriptor has to be set before Init, and the buffer always goes on device 0. The
        // returned buffer is already initialised, so views can be made from it at once.
        Ptr<TestDeviceBuffer> DeviceBuffer(const BufferDescriptor& descriptor)
        {
            Ptr<TestDeviceBuffer> buffer(new TestDeviceBuffer);
            buffer->SetDescriptor(descriptor);
            buffer->Init(m_rhi.Device(0));
            // A second reference keeps the buffer alive until the fixture goes, even when the
            // caller uses the result as a temporary, as in DeviceBuffer(Bytes(512))->GetHash().
            m_keep.push_back(buffer.get());
            return buffer;
        }

        TestRhiEnvironment m_rhi{ 3 };
        // Declared after m_rhi and so destroyed before it: the last references to the buffers are
        // dropped while the environment still exists. Swapping the two members would reverse that.
        std::vector<Ptr<Object>> m_keep;
    };

    TEST_F(BufferTest, ViewsAreCheckedAgainstTheirBuffer)
    {
        struct Case
        {
            const char* m_name;
            BufferViewDescriptor m_view;
            ResultCode m_result;
            std::vector<std::string> m_warnings;
            // Compared only when Init succeeds, so the value in a refused row has no effect.
            bool m_full;
        };
        // All rows run against a 256 byte buffer. 16 elements of 16 bytes fill it exactly, while
        // starting at element 1 gives (1 + 16) * 16 = 272, past the end. Two elements of
        // 0x80000000 bytes end at 4294967296, which is 0 in 32 bits and would pass a narrower
        // check. The format and bind flag rows use the full, valid range, so that nothing but the
        // format or the flags can be the reason for the refusal.
        const Case cases[] = {
            { "whole buffer", Elements(0, 16, 16), ResultCode::Success, {}, true },
            { "part", Elements(0, 8, 16), ResultCode::Success, {}, false },
            { "offset", Elements(1, 15, 16), ResultCode::Success, {}, false },
            { "past the end", Elements(1, 16, 16), ResultCode::OutOfMemory,
                { "DeviceBufferView: Buffer view out of boundaries of buffer's memory. Buffer size 256. End of view 272" }, false },
            { "end past 32 bits", Elements(0, 2, 0x80000000u), ResultCode::OutOfMemory,
                { "DeviceBufferView: Buffer view out of boundaries of buffer's memory. Buffer size 256. End of view 4294967296" }, false },
            // (offset + count) * size is 2^64 + 4, which wraps to 4 in 64 bits.
            { "end past 64 bits", Elements(0xFFFFFFFFu, 131075u, 4294836226u), ResultCode::OutOfMemory,
                { "DeviceBufferView: Buffer view out of boundaries of buffer's memory. Buffer size 256. End of view beyond 18446744073709551615" },
                false },
            // Stored pass and group data give the format as read: the back end would make a typed view of it.
            { "format past the last", Elements(0, 16, 16, BufferBindFlags::None, static_cast<Format>(9999)), ResultCode::InvalidArgument,
                { "DeviceBufferView: The buffer view's format 9999 names no format." }, false },
            { "bind flags", Elements(0, 16, 16, BufferBindFlags::ShaderWrite), ResultCode::InvalidOperation,
                { "DeviceBufferView: Buffer view has bind flags that are incompatible with the underlying buffer." }, false },
        };
        const Ptr<TestDeviceBuffer> buffer = DeviceBuffer(Bytes(256));
        // The bounds hold with validation off too: a view past the end has the back end read and write past the
        // buffer's memory. The bind flags are a rule of use, checked only with validation.
        for (const bool checks : { true, false })
        {
            SCOPED_TRACE(checks ? "validation on" : "validation off");
            const ValidationScope scope(checks);
            for (const Case& c : cases)
            {
                // The row is picked out by its result code, so any further row that expects
                // InvalidOperation is skipped here too.
                if (!checks && c.m_result == ResultCode::InvalidOperation)
                {
                    continue;
                }
                // A new trace for each row keeps the warnings of one case out of the next; rows
                // that succeed must record none.
                VqTest::RecordingTrace trace;
                Ptr<TestDeviceBufferView> view(new TestDeviceBufferView(m_rhi.Log()));
                EXPECT_EQ(view->Init(*buffer, c.m_view), c.m_result) << c.m_name;
                EXPECT_EQ(trace.Warnings(), c.m_warnings) << c.m_name;
                EXPECT_EQ(view->IsInitialized(), c.m_result == ResultCode::Success) << c.m_name;
                if (view->IsInitialized())
                {
                    EXPECT_EQ(view->IsFullView(), c.m_full) << c.m_name;
                    view->Shutdown();
                }
            }
        }
        ValidationScope validation;

        VqTest::RecordingTrace trace;
        Ptr<TestDeviceBufferView> view(new TestDeviceBufferView(m_rhi.Log()));
        // This view stays initialised down to the Shutdown at the end of the test, because both
        // later attempts to initialise it again need a live view.
        ASSERT_EQ(view->Init(*buffer, Elements(0, 4, 4)), ResultCode::Success);
        EXPECT_EQ(view->Init(*buffer, Elements(0, 4, 4)), ResultCode::InvalidOperation);
        // Gets a name and a descriptor but no Init, so the missing Init is what the view is
        // refused for. The name is there to be found in the warning.
        Ptr<TestDeviceBuffer> uninitialised(new TestDeviceBuffer);
        uninitialised->SetName(VQ::Name("Loose"));
        uninitialised->SetDescriptor(Bytes(256));
        Ptr<TestDeviceBufferView> other(new TestDeviceBufferView(m_rhi.Log()));
        EXPECT_EQ(other->Init(*uninitialised, Elements(0, 4, 4)), ResultCode::InvalidOperation);
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{ "DeviceBufferView: Buffer view already initialized",
                                        "DeviceBufferView: Attempting to create view from uninitialized buffer 'Loose'." }));

        // Without validation a second Init is still refused, and the live view keeps its descriptor and hash.
        ValidationScope off(false);
        // The trace still holds the two warnings from above. From here the refusal is expected as
        // an error of the base view rather than as a warning.
        trace.Clear();
        const VQ::HashValue64 hash = view->GetHash();
        // Offset and count differ from the live view's 0 and 4, so a descriptor overwritten by the
        // refused call would show in the checks below.
        EXPECT_EQ(view->Init(*buffer, Elements(1, 2, 4)), ResultCode::InvalidOperation);
        EXPECT_EQ(view->GetHash(), hash);
        EXPECT_EQ(view->GetDescriptor().m_elementOffset, 0u);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceResourceView: DeviceResourceView '' is already initialized." });
        view->Shutdown();
    }

    TEST_F(BufferTest, HashesFollowTheDescriptorsAndViewsAreShared)
    {
        const Ptr<TestDeviceBuffer> a = DeviceBuffer(Bytes(256));
        const Ptr<TestDeviceBuffer> b = DeviceBuffer(Bytes(256));
        EXPECT_EQ(a->GetHash(), b->GetHash());
        // Only the byte count differs, 512 against 256, which is enough to change the hash.
        EXPECT_NE(a->GetHash(), DeviceBuffer(Bytes(512))->GetHash());

        const Ptr<DeviceBufferView> view = a->GetBufferView(Elements(0, 16, 16));
        ASSERT_TRUE(view);
        EXPECT_EQ(a->GetBufferView(Elements(0, 16, 16)), view) << "an equal descriptor shares the cached view";
        EXPECT_NE(a->GetBufferView(Elements(0, 8, 16)), view);
        // No bindless index has been set on this view, and it then reports the value with all 32
        // bits set.
        EXPECT_EQ(view->GetBindlessReadIndex(), 0xFFFFFFFFu);
        EXPECT_EQ(view->GetDeviceAddress(), DeviceBuffer::NoDeviceAddress);
        EXPECT_EQ(a->GetDeviceAddress(), DeviceBuffer::NoDeviceAddress);

        a->SetName(VQ::Name("Vertices"));
        MemoryStatistics statistics;
        MemoryStatisticsBuilder builder;
        // The report has to be made between BeginPool and EndPool, and the statistics are read
        // after End. The buffer is named beforehand because its entry carries the name.
        builder.Begin(statistics, MemoryStatisticsReportFlags::Detail);
        builder.BeginPool();
        a->ReportMemoryUsage(builder);
        builder.EndPool();
        builder.End();
        // The size checks are assertions that stop the test, since the lines below index the first
        // pool and its first buffer.
        ASSERT_EQ(statistics.m_pools.size(), 1u);
        ASSERT_EQ(statistics.m_pools[0].m_buffers.size(), 1u);
        EXPECT_EQ(statistics.m_pools[0].m_buffers[0].m_name, VQ::Name("Vertices"));
        EXPECT_EQ(statistics.m_pools[0].m_buffers[0].m_sizeInBytes, 256u);
        EXPECT_EQ(statistics.m_pools[0].m_buffers[0].m_bindFlags, static_cast<uint32_t>(BufferBindFlags::ShaderRead));
    }

    TEST_F(BufferTest, ViewsOfTwoBuffersWithEqualDescriptorsHashApart)
    {
        // Shader resource groups recompile a binding only when its views hash differently:
        // swapping a buffer for an equal-looking one must still be seen.
        const Ptr<TestDeviceBuffer> a = DeviceBuffer(Bytes(256));
        const Ptr<TestDeviceBuffer> b = DeviceBuffer(Bytes(256));
        const Ptr<DeviceBufferView> onA = a->GetBufferView(Elements(0, 16, 16));
        const Ptr<DeviceBufferView> onB = b->GetBufferView(Elements(0, 16, 16));
        ASSERT_TRUE(onA && onB);
        // The buffers hash equal and the view descriptors are equal, so a view hash built from
        // those alone would be the same for both.
        EXPECT_NE(onA->GetHash(), onB->GetHash());
        EXPECT_EQ(a->GetBufferView(Elements(0, 16, 16))->GetHash(), onA->GetHash()) << "the same view keeps its hash";
    }

    TEST_F(BufferTest, MultiDeviceBuffersAnswerPerDeviceOfTheirMask)
    {
        Ptr<TestBuffer> buffer(new TestBuffer);
        // The mask 0b101 has bits 0 and 2 set: devices 0 and 2 get a device buffer and device 1
        // gets none.
        buffer->InitOnDevices(0b101, Bytes(256));
        const auto addresses = buffer->GetDeviceAddress();
        EXPECT_EQ(addresses.size(), 2u);
        // Each count is 0 or 1, so a sum of 2 proves that both devices are present.
        EXPECT_EQ(addresses.count(0) + addresses.count(2), 2u);
        EXPECT_EQ(addresses.at(2), DeviceBuffer::NoDeviceAddress);

        const Ptr<BufferView> view = buffer->GetBufferView(Elements(0, 16, 16));
        ASSERT_TRUE(view);
        EXPECT_EQ(buffer->GetBufferView(Elements(0, 16, 16)), view);
        const auto indices = view->GetBindlessReadIndex();
        EXPECT_EQ(indices.size(), 2u);
        EXPECT_EQ(indices.count(1), 0u);
        EXPECT_EQ(view->GetDeviceAddress().size(), 2u);

        // The indices are set on the view of device 2 alone. Two different values make a mix-up of
        // the read and read-write outputs visible.
        static_cast<TestDeviceBufferView*>(view->GetDeviceBufferView(2).get())->SetBindlessIndices(7, 9);
        uint32_t read = 0;
        uint32_t readWrite = 0;
        EXPECT_TRUE(view->GetBindlessIndices(2, &read, &readWrite));
        EXPECT_EQ(read, 7u);
        EXPECT_EQ(readWrite, 9u);
        // Either output may be null when the caller does not want it.
        EXPECT_TRUE(view->GetBindlessIndices(2, nullptr, nullptr));
        {
            VqTest::RecordingTrace trace;
            // A value other than the 7 read before shows that the failed call leaves the output
            // untouched.
            read = 5;
            EXPECT_FALSE(view->GetBindlessIndices(1, &read, nullptr)) << "no device buffer on device 1";
            EXPECT_EQ(read, 5u);
        }

        buffer->Invalidate();
        // Invalidate drops the device buffers but keeps the mask, so the mask alone does not tell
        // whether a device buffer exists.
        EXPECT_EQ(buffer->GetDeviceMask(), 0b101u);
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(buffer->GetDeviceBuffer(0));
        buffer->Shutdown();
    }

    TEST_F(BufferTest, AZeroMaskIsReportedAndGivesNothing)
    {
        // InitOnDevices is not called, so the mask is still zero. The query must then return an
        // empty map and record exactly one error.
        Ptr<TestBuffer> buffer(new TestBuffer);
        VqTest::RecordingTrace trace;
        EXPECT_TRUE(buffer->GetDeviceAddress().empty());
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "RPI::MultiDeviceObject::IterateDevices: Device mask is not initialized with a valid value." });
    }
} // namespace
