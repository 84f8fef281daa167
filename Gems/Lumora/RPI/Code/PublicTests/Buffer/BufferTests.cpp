/*
 * Tests how a Buffer gets, fills, maps, orphans and resizes its hardware buffer, and what state
 * remains when a step is refused. The tests build assets through the fixture, turn them into
 * instances with Buffer::FindOrCreate, and check the result through pool memory, use counts and
 * recorded messages. The log behind m_rhi counts named back-end calls and makes a named call fail
 * between FailOn and StopFailing, while m_trace collects errors and asserts. Both accumulate, so a
 * test clears them just before the step it measures. Streamed uploads also need their streams held
 * before the buffer is created and completed afterwards.
 */
#include <Tests/RPI/BufferTestFixture.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace RpiTest
{
    namespace
    {
        using VQ::RHI::BufferBindFlags;
        using VQ::RHI::HeapMemoryLevel;

        // The bytes run 1, 8, 15 and so on, wrapping at 256: index 36 gives 253 and index 37 gives
        // 4. As 7 is odd, the sequence repeats only after 256 bytes, so shifted or zero-filled
        // contents don't compare equal by accident. A count of 0 gives an empty vector.
        std::vector<uint8_t> Pattern(size_t count)
        {
            std::vector<uint8_t> bytes(count);
            for (size_t index = 0; index < count; ++index)
            {
                bytes[index] = static_cast<uint8_t>(index * 7 + 1);
            }
            return bytes;
        }

        // Bind flags for the pools that tests make themselves. ShaderRead is not listed on its
        // own, yet ShaderRead buffers are expected to be created in such a pool.
        constexpr BufferBindFlags EveryTestedFlag = BufferBindFlags::InputAssembly | BufferBindFlags::DynamicInputAssembly |
            BufferBindFlags::ShaderReadWrite | BufferBindFlags::CopyWrite;
    } // namespace

    TEST_F(BufferTest, SmallAssetsUploadWithTheirInitialisationAndLargerOnesAreStreamedUntilTheirFencesAreSignalled)
    {
        // The streams must be held before a buffer is created, so that the streamed case can be
        // observed while its upload is still pending.
        auto& devicePool = HoldStaticInputAssemblyStreams();
        const VQ::RHI::BufferPool& pool = *m_system->GetCommonBufferPool(CommonBufferPoolType::StaticInputAssembly);
        const BufferBindFlags flags = BufferBindFlags::InputAssembly | BufferBindFlags::ShaderRead;
        struct Case
        {
            // Serves as the asset name, the expected hardware buffer name and the label of a
            // failed check.
            const char* m_name;
            size_t m_byteCount;
            size_t m_dataCount;
            bool m_streamed;
        };
        // The last two rows sit on either side of the limit: a size equal to InlineUploadLimit is
        // still uploaded during initialisation, one byte more is streamed. The first row has a
        // size but no initial data.
        const Case cases[] = {
            { "no bytes", 256, 0, false },
            { "largest inline", Buffer::InlineUploadLimit, Buffer::InlineUploadLimit, false },
            { "smallest streamed", Buffer::InlineUploadLimit + 1, Buffer::InlineUploadLimit + 1, true },
        };
        for (const Case& c : cases)
        {
            // The log adds up across iterations, so without this the later cases would count
            // earlier calls too.
            m_rhi->Log().Clear();
            const std::vector<uint8_t> bytes = Pattern(c.m_dataCount);
            Asset<BufferAsset> asset = MakeAsset(c.m_name, Descriptor(c.m_byteCount, flags), bytes, CommonBufferPoolType::StaticInputAssembly);
            // Taken after the asset is made and before the buffer exists, so a later difference
            // comes from what the buffer or its upload holds.
            const int assetUsesBefore = asset->GetUseCount();
            VQ::Data::Instance<Buffer> buffer = Buffer::FindOrCreate(asset);
            ASSERT_TRUE(buffer) << c.m_name;
            EXPECT_EQ(buffer->GetBufferSize(), c.m_byteCount) << c.m_name;
            EXPECT_EQ(m_rhi->Log().Count("BufferPool0.StreamBufferInternal"), c.m_streamed ? 1 : 0) << c.m_name;
            EXPECT_EQ(buffer->GetRHIBuffer()->GetName().GetStringView(), c.m_name);
            // A buffer made without data is expected to read as zeros over its full 256 bytes.
            const std::vector<uint8_t> expected = c.m_dataCount ? bytes : std::vector<uint8_t>(c.m_byteCount, 0);
            // For the streamed case this comparison runs before the held stream is completed: the
            // contents are already in place and only the completion is outstanding.
            EXPECT_EQ(Memory(*buffer, pool), expected) << c.m_name;
            if (c.m_streamed)
            {
                // The asset's bytes are the stream's source: held until the device's fence is signalled.
                EXPECT_EQ(asset->GetUseCount(), assetUsesBefore + 1) << c.m_name;
                devicePool.CompleteHeldStreams();
                // The reference may be dropped a little after CompleteHeldStreams returns, so the
                // count is polled rather than read once.
                EXPECT_TRUE(Eventually([&] { return asset->GetUseCount() == assetUsesBefore; })) << c.m_name;
            }
            else
            {
                EXPECT_EQ(asset->GetUseCount(), assetUsesBefore) << c.m_name;
            }
            // By now no upload is pending in either kind of case, so this call has to return at
            // once; a wait that missed the earlier completion would hang the test here.
            buffer->WaitForUpload();
            // The instance held in buffer is still alive, so the second lookup has to return that
            // one and not initialise another.
            EXPECT_EQ(Buffer::FindOrCreate(asset), buffer) << "one asset has one buffer: " << c.m_name;
        }
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // Covers both ends of a stream: one that completes late, where the wait has to last until the
    // asset is released, and one that the back end refuses, where FindOrCreate has to return null
    // instead of waiting for a completion that won't come.
    TEST_F(BufferTest, WaitForUploadBlocksUntilTheStreamCompletesAndARefusedStreamFailsWithoutBlocking)
    {
        auto& devicePool = HoldStaticInputAssemblyStreams();
        // 16 bytes over the inline limit, so that the upload takes the streamed path.
        const std::vector<uint8_t> bytes = Pattern(Buffer::InlineUploadLimit + 16);
        Asset<BufferAsset> asset = MakeStaticInputAssemblyAsset("streamed", bytes);
        const int assetUsesBefore = asset->GetUseCount();
        VQ::Data::Instance<Buffer> buffer = Buffer::FindOrCreate(asset);
        ASSERT_TRUE(buffer);
        // WaitForUpload blocks the test's own thread, so the completion has to come from another
        // one. The 20 ms delay gives the main thread time to enter the wait; if it were late, the
        // wait would still return, but blocking would not be exercised.
        std::thread completer(
            [&devicePool]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                devicePool.CompleteHeldStreams();
            });
        buffer->WaitForUpload();
        // Read directly, without polling: once WaitForUpload has returned, the upload's reference
        // to the asset must already be gone.
        EXPECT_EQ(asset->GetUseCount(), assetUsesBefore);
        // A std::thread destroyed while still joinable terminates the process, and the lambda
        // refers to devicePool, so the join has to come before the end of the test.
        completer.join();
        // Releases the first instance, so the instance count of 0 checked below speaks for the
        // refused buffer alone.
        buffer = nullptr;

        m_rhi->Log().FailOn("BufferPool0.StreamBufferInternal", VQ::RHI::ResultCode::Fail);
        Asset<BufferAsset> refused = MakeStaticInputAssemblyAsset("refused", bytes);
        EXPECT_FALSE(Buffer::FindOrCreate(refused));
        EXPECT_TRUE(SawError("Buffer::Init() failed to stream buffer contents to GPU."));
        EXPECT_EQ(VQ::Data::InstanceDatabase<Buffer>::Instance().GetInstanceCount(), 0u);
    }

    // The first FindOrCreate fails at the fence, the second uses the same asset with the failure
    // lifted. Together they show that a failed Init leaves no stream, no asset reference and no
    // instance behind.
    TEST_F(BufferTest, AStreamWhoseFenceCannotBeMadeIsRefusedBeforeItStartsAndTheNextInitStreams)
    {
        auto& devicePool = HoldStaticInputAssemblyStreams();
        Asset<BufferAsset> asset = MakeStaticInputAssemblyAsset("unfenced", Pattern(Buffer::InlineUploadLimit + 16));
        const int assetUsesBefore = asset->GetUseCount();

        // The key is the log entry with its arguments, and StopFailing below has to be given the
        // same text to lift the failure.
        m_rhi->Log().FailOn("Fence0.InitInternal state=0 flags=0", VQ::RHI::ResultCode::Fail);
        EXPECT_FALSE(Buffer::FindOrCreate(asset));
        EXPECT_TRUE(SawError("Buffer::Init() failed to create the fence of the stream upload. Error code: 1"));
        // A stream nothing can wait for would let the asset's bytes go while the copy still reads them.
        EXPECT_EQ(m_rhi->Log().Count("BufferPool0.StreamBufferInternal"), 0);
        EXPECT_EQ(asset->GetUseCount(), assetUsesBefore);
        // A half-initialised instance left in the database could be handed out by the next lookup;
        // with none there, the retry below runs Init afresh.
        EXPECT_EQ(VQ::Data::InstanceDatabase<Buffer>::Instance().GetInstanceCount(), 0u);

        m_rhi->Log().StopFailing("Fence0.InitInternal state=0 flags=0");
        VQ::Data::Instance<Buffer> buffer = Buffer::FindOrCreate(asset);
        ASSERT_TRUE(buffer);
        // The log is not cleared in this test, so the count of 1 covers both attempts and the one
        // stream belongs to the second.
        EXPECT_EQ(m_rhi->Log().Count("BufferPool0.StreamBufferInternal"), 1);
        EXPECT_EQ(asset->GetUseCount(), assetUsesBefore + 1);
        devicePool.CompleteHeldStreams();
        EXPECT_TRUE(Eventually([&] { return asset->GetUseCount() == assetUsesBefore; }));
    }

    TEST_F(BufferTest, ANamedPoolAssetWinsOverTheCommonPoolAndAMissingPoolFailsInit)
    {
        Asset<ResourcePoolAsset> poolAsset = MakePoolAsset("MeshPool", PoolDescriptor(EveryTestedFlag, HeapMemoryLevel::Host));
        // Names both a pool asset and the common type Constant, so the two choices compete and the
        // checks below can tell which was used.
        Asset<BufferAsset> named = MakeAsset("named", Descriptor(64, BufferBindFlags::ShaderRead), {}, CommonBufferPoolType::Constant, poolAsset);
        VQ::Data::Instance<Buffer> buffer = Buffer::FindOrCreate(named);
        ASSERT_TRUE(buffer);
        VQ::Data::Instance<BufferPool> pool = BufferPool::FindOrCreate(poolAsset);
        ASSERT_TRUE(pool);
        EXPECT_EQ(pool->GetRHIPool()->GetName().GetStringView(), "MeshPool");
        // Looking up the buffer's device memory in the pool made from MeshPool proves that it was
        // allocated there; 64 is the size in the asset's descriptor.
        EXPECT_EQ(DevicePool(*pool->GetRHIPool()).Memory(*buffer->GetRHIBuffer()->GetDeviceBuffer(0)).size(), 64u);

        struct Case
        {
            const char* m_name;
            Asset<ResourcePoolAsset> m_pool;
            CommonBufferPoolType m_type;
            // The complete list of expected errors in the order they are raised: the pool's own
            // message first, then the buffer's.
            std::vector<std::string> m_errors;
        };
        // The pool asset here is valid but describes an image pool, so the failure arises when a
        // buffer pool is made from it. The common type Constant is given too, and Init still fails
        // rather than falling back to that pool.
        const Case cases[] = {
            { "pool asset without a buffer pool", MakePoolAsset("ImagePool", std::make_unique<VQ::RHI::ImagePoolDescriptor>()),
                CommonBufferPoolType::Constant,
                { "RPI::BufferPool: The resource pool asset does not contain a buffer pool descriptor.",
                    "RPI::Buffer: Failed to acquire the buffer pool instance from asset." } },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            EXPECT_FALSE(Buffer::FindOrCreate(MakeAsset(c.m_name, Descriptor(64, BufferBindFlags::ShaderRead), {}, c.m_type, c.m_pool)))
                << c.m_name;
            EXPECT_EQ(m_trace.Errors(), c.m_errors) << c.m_name;
        }

        // A common pool type whose pool the hardware refuses leaves the buffer without a pool.
        m_trace.Clear();
        // This takes effect because the ReadBack pool is created when a buffer first asks for it,
        // which here happens after the failure is set.
        m_rhi->Log().FailOn("BufferPool0.InitInternal", VQ::RHI::ResultCode::Fail);
        EXPECT_FALSE(Buffer::FindOrCreate(MakeAsset("no pool", Descriptor(64, BufferBindFlags::CopyWrite), {}, CommonBufferPoolType::ReadBack)));
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "BufferSystem: Failed to create buffer pool: 3", "RPI::Buffer: Failed to acquire the buffer pool." }));
    }

    // A buffer with input assembly flags alone has no default view, since it is bound through
    // stream or index views. An attachment id goes with the flags that allow changes, so plain
    // InputAssembly and ShaderRead buffers have none. Asking for what a buffer lacks raises an
    // assert and returns null or an empty id.
    TEST_F(BufferTest, BindFlagsDecideTheDefaultViewAndTheAttachmentId)
    {
        Asset<ResourcePoolAsset> poolAsset = MakePoolAsset("AnyPool", PoolDescriptor(EveryTestedFlag, HeapMemoryLevel::Host));
        struct Case
        {
            BufferBindFlags m_flags;
            bool m_hasView;
            bool m_hasAttachmentId;
        };
        const Case cases[] = {
            { BufferBindFlags::InputAssembly, false, false },
            { BufferBindFlags::DynamicInputAssembly, false, true },
            { BufferBindFlags::InputAssembly | BufferBindFlags::ShaderRead, true, false },
            { BufferBindFlags::ShaderRead, true, false },
            { BufferBindFlags::ShaderReadWrite, true, true },
            { BufferBindFlags::CopyWrite, true, true },
        };
        for (const Case& c : cases)
        {
            const auto flags = static_cast<uint32_t>(c.m_flags);
            // Gives no common pool type, so the pool asset is the only source of a pool. The name
            // Lights is the same in each pass, so only the guid part of the attachment id tells
            // the assets apart.
            Asset<BufferAsset> asset = MakeAsset("Lights", Descriptor(64, c.m_flags), {}, CommonBufferPoolType::Invalid, poolAsset);
            VQ::Data::Instance<Buffer> buffer = Buffer::FindOrCreate(asset);
            ASSERT_TRUE(buffer) << flags;
            m_trace.Clear();
            EXPECT_EQ(buffer->GetBufferView() != nullptr, c.m_hasView) << flags;
            // Checked in both directions: the assert must appear when there is no view and must be
            // absent when there is one.
            EXPECT_EQ(m_trace.HasAssert("Input assembly buffer doesn't need a regular buffer view, it requires a stream or index buffer view."),
                !c.m_hasView)
                << flags;
            // Clears the view's assert, so the next check sees only what GetAttachmentId raises.
            m_trace.Clear();
            // The id is the asset name, an underscore and the asset's guid, for example Lights_
            // followed by the guid text.
            const std::string expectedId = c.m_hasAttachmentId ? "Lights_" + std::string(asset.GetId().m_guid.ToString(false, false).c_str()) : "";
            EXPECT_EQ(std::string(buffer->GetAttachmentId().GetStringView()), expectedId) << flags;
            EXPECT_EQ(m_trace.HasAssert("Read-only buffer doesn't need attachment id"), !c.m_hasAttachmentId) << flags;
        }
    }

    TEST_F(BufferTest, MapChecksTheRangeAndUpdateDataWritesEveryMappedDevice)
    {
        Asset<BufferAsset> asset = MakeAsset("Constants", Descriptor(64, BufferBindFlags::DynamicInputAssembly | BufferBindFlags::ShaderRead),
            {}, CommonBufferPoolType::DynamicInputAssembly);
        VQ::Data::Instance<Buffer> buffer = Buffer::FindOrCreate(asset);
        ASSERT_TRUE(buffer);
        const VQ::RHI::BufferPool& pool = *m_system->GetCommonBufferPool(CommonBufferPoolType::DynamicInputAssembly);

        m_rhi->Log().Clear();
        // Map takes the byte count first and the offset second. 48 bytes at offset 16 end at 64,
        // exactly the buffer's size, so this is the largest range that fits there. The result has
        // one entry, for the one device.
        EXPECT_EQ(buffer->Map(48, 16).size(), 1u);
        buffer->Unmap();
        EXPECT_EQ(m_rhi->Log().Count("BufferPool0.MapBufferInternal"), 1);
        // 49 + 16 = 65 is one byte past the end. A refused Map returns an empty result and has
        // nothing to unmap.
        EXPECT_TRUE(buffer->Map(49, 16).empty());
        // 1 plus the largest 64-bit value wraps to 0, so a check that simply added count and
        // offset would accept this range.
        EXPECT_TRUE(buffer->Map(1, ~uint64_t(0)).empty()) << "an offset that would wrap the range test";
        EXPECT_EQ(m_rhi->Log().Count("BufferPool0.MapBufferInternal"), 1);
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "Buffer: Map out of range", "Buffer: Map out of range" }));

        const uint8_t bytes[4] = { 9, 8, 7, 6 };
        EXPECT_TRUE(buffer->UpdateData(bytes, 0, 0));
        EXPECT_EQ(m_rhi->Log().Count("BufferPool0.MapBufferInternal"), 1) << "nothing is mapped for 0 bytes";
        // 60 + 4 = 64 fits exactly, and the bytes 9, 8, 7, 6 land at 60 to 63. One byte further
        // on, at offset 61, the write would end at 65 and is refused.
        EXPECT_TRUE(buffer->UpdateData(bytes, 4, 60));
        EXPECT_EQ(Memory(*buffer, pool)[60], 9);
        EXPECT_EQ(Memory(*buffer, pool)[63], 6);
        EXPECT_FALSE(buffer->UpdateData(bytes, 4, 61));

        // The range errors above are expected and are dropped here, so the next check concerns the
        // failed map alone.
        m_trace.Clear();
        m_rhi->Log().FailOn("BufferPool0.MapBufferInternal", VQ::RHI::ResultCode::Fail);
        EXPECT_FALSE(buffer->UpdateData(bytes, 4, 0));
        EXPECT_TRUE(SawError("Failed to update RHI buffer. Error code: 1"));
    }

    // Uses two buffers of the same size and differing pools: host comes from DynamicInputAssembly,
    // which can be orphaned, and device from ReadOnly, which cannot. Refusals come first, so the
    // device object counts show that neither buffer was changed by them.
    TEST_F(BufferTest, OrphanNeedsAHostHeapPoolAndARangeThatFits)
    {
        const auto flags = BufferBindFlags::DynamicInputAssembly | BufferBindFlags::ShaderRead;
        VQ::Data::Instance<Buffer> host = Buffer::FindOrCreate(MakeAsset("host", Descriptor(32, flags), {}, CommonBufferPoolType::DynamicInputAssembly));
        VQ::Data::Instance<Buffer> device = Buffer::FindOrCreate(
            MakeAsset("device", Descriptor(32, BufferBindFlags::ShaderRead), {}, CommonBufferPoolType::ReadOnly));
        ASSERT_TRUE(host && device);
        m_rhi->Log().Clear();
        // One byte more than the 32 that the buffers hold, so that the oversized call below has a
        // source long enough for its count.
        const uint8_t bytes[33] = {};
        EXPECT_FALSE(device->Orphan());
        EXPECT_FALSE(device->OrphanAndUpdateData(bytes, 4));
        EXPECT_FALSE(host->OrphanAndUpdateData(bytes, 33));
        EXPECT_EQ(device->GetRHIBuffer()->GetDeviceObjectCount(), 1u) << "the device-heap buffer was not orphaned";
        EXPECT_EQ(host->GetRHIBuffer()->GetDeviceObjectCount(), 1u) << "too many bytes are refused before orphaning";
        EXPECT_TRUE(host->Orphan());
        EXPECT_EQ(host->GetRHIBuffer()->GetDeviceObjectCount(), 1u) << "each device buffer took new memory and stays usable";
        EXPECT_TRUE(host->UpdateData(bytes, 4)) << "the write after orphaning lands";
    }

    TEST_F(BufferTest, ResizeReplacesTheHardwareBufferAndKeepsTheThreeLatestReplacedAlive)
    {
        VQ::Data::Instance<Buffer> buffer = Buffer::FindOrCreate(
            MakeAsset("grown", Descriptor(64, BufferBindFlags::ShaderRead), {}, CommonBufferPoolType::ReadOnly, {}, 16));
        ASSERT_TRUE(buffer);
        // This extra reference keeps the first hardware buffer alive after the Buffer lets go of
        // it, so its use count can still be read and its address is not reused.
        VQ::RHI::Ptr<VQ::RHI::Buffer> first = buffer->GetRHIBuffer();

        buffer->Resize(100);
        EXPECT_NE(buffer->GetRHIBuffer(), first.get());
        EXPECT_EQ(buffer->GetBufferSize(), 100u);
        EXPECT_EQ(buffer->GetBufferViewDescriptor().m_elementCount, 6u) << "100 bytes hold 6 whole elements of 16";
        EXPECT_EQ(buffer->GetRHIBuffer()->GetDescriptor().m_bindFlags, BufferBindFlags::ShaderRead);
        ASSERT_NE(buffer->GetBufferView(), nullptr);
        // The view has to be rebuilt with the hardware buffer; one kept from before would still
        // refer to the replaced memory.
        EXPECT_EQ(&buffer->GetBufferView()->GetBuffer(), buffer->GetRHIBuffer());
        buffer->Resize(200);
        buffer->Resize(300);
        // The three resizes replaced the buffers of 64, 100 and 200 bytes, and all three are still
        // parked. The next one parks the 300-byte buffer and pushes out the 64-byte one, leaving
        // only the test's reference.
        EXPECT_EQ(first->GetUseCount(), 2) << "held by the test and still parked after three resizes";
        buffer->Resize(400);
        EXPECT_EQ(first->GetUseCount(), 1) << "the fourth resize releases the first replaced buffer";

        m_trace.Clear();
        m_rhi->Log().FailOn("BufferPool0.InitBufferInternal", VQ::RHI::ResultCode::Fail);
        buffer->Resize(800);
        EXPECT_TRUE(SawError("Buffer::Resize() failed to resize buffer. Error code: 1"));
        // 25 is 400 / 16 from the last resize that succeeded; 800 bytes would have given 50.
        EXPECT_EQ(buffer->GetBufferViewDescriptor().m_elementCount, 25u) << "the view descriptor stays as it was";
    }

    // Both ways of asking for a huge buffer, creating it from a common pool and resizing one, have
    // to refuse the size themselves. The call count of 0 shows that the refusal happens before the
    // pool is involved.
    TEST_F(BufferTest, SizesWithMoreElementsThanAViewCountsAreRefusedBeforeThePoolIsAsked)
    {
        // 4294967296 + 16 = 4294967312, the number in the expected messages. Cut to 32 bits it
        // would become 16, which would pass for a small valid element count.
        constexpr uint64_t PastFourGiB = (uint64_t(1) << 32) + 16;
        // With elements of 1 byte, the element count equals the byte count, so the 64 bytes here
        // are also 64 elements.
        VQ::Data::Instance<Buffer> resized = Buffer::FindOrCreate(
            MakeAsset("bytes", Descriptor(64, BufferBindFlags::ShaderRead), {}, CommonBufferPoolType::ReadOnly, {}, 1));
        ASSERT_TRUE(resized);
        struct Case
        {
            const char* m_name;
            std::function<bool()> m_call; //!< whether the buffer is as the case expects
            std::string m_error;
        };
        const Case cases[] = {
            { "common buffer",
                [&] {
                    CommonBufferDescriptor descriptor;
                    descriptor.m_bufferName = "huge";
                    descriptor.m_poolType = CommonBufferPoolType::ReadOnly;
                    descriptor.m_byteCount = PastFourGiB;
                    return !BufferSystemInterface::Get()->CreateBufferFromCommonPool(descriptor);
                },
                "BufferSystem: Buffer 'huge' of 4294967312 bytes has more elements of 1 bytes than a buffer view can count" },
            { "resize",
                [&] {
                    resized->Resize(PastFourGiB);
                    // Both values must still be those from before the call, so a refused resize
                    // may not store the new size or count first.
                    return resized->GetBufferSize() == 64u && resized->GetBufferViewDescriptor().m_elementCount == 64u;
                },
                "Buffer: Buffer::Resize() refused 4294967312 bytes: more elements of 1 bytes than a buffer view can count" },
        };
        // Were the pool asked, the test back end would hold the whole size in memory.
        m_rhi->Log().FailOn("BufferPool0.InitBufferInternal", VQ::RHI::ResultCode::Fail);
        for (const Case& c : cases)
        {
            m_trace.Clear();
            // Also removes the entry left by creating the resized buffer, which would otherwise be
            // counted as a pool call of the first case.
            m_rhi->Log().Clear();
            EXPECT_TRUE(c.m_call()) << c.m_name;
            EXPECT_EQ(m_rhi->Log().Count("BufferPool0.InitBufferInternal"), 0) << c.m_name;
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ c.m_error }) << c.m_name;
        }
        m_rhi->Log().StopFailing("BufferPool0.InitBufferInternal");
    }

    // A resize has to obtain the new hardware buffer before it gives up the old one. The test
    // checks that pointer, size and view survive a refusal, that the buffer still takes writes,
    // and that a later resize succeeds.
    TEST_F(BufferTest, AFailedResizeKeepsTheBufferItHadUsable)
    {
        VQ::Data::Instance<Buffer> buffer = Buffer::FindOrCreate(
            MakeAsset("kept", Descriptor(64, BufferBindFlags::ShaderRead), {}, CommonBufferPoolType::ReadOnly, {}, 16));
        ASSERT_TRUE(buffer);
        // Kept as plain pointers and used only to compare identity, so they add no reference that
        // could keep the old buffer alive by themselves.
        const VQ::RHI::Buffer* before = buffer->GetRHIBuffer();
        const VQ::RHI::BufferView* viewBefore = buffer->GetBufferView();

        m_rhi->Log().FailOn("BufferPool0.InitBufferInternal", VQ::RHI::ResultCode::Fail);
        buffer->Resize(800);
        m_rhi->Log().StopFailing("BufferPool0.InitBufferInternal");
        EXPECT_TRUE(SawError("Buffer::Resize() failed to resize buffer. Error code: 1"));
        EXPECT_EQ(buffer->GetRHIBuffer(), before) << "the refused size leaves the buffer that works";
        EXPECT_EQ(buffer->GetBufferSize(), 64u);
        EXPECT_EQ(buffer->GetBufferView(), viewBefore);
        ASSERT_NE(buffer->GetBufferView(), nullptr);
        EXPECT_EQ(&buffer->GetBufferView()->GetBuffer(), buffer->GetRHIBuffer()) << "the view and the buffer agree";
        const uint8_t bytes[4] = { 9, 8, 7, 6 };
        EXPECT_TRUE(buffer->UpdateData(bytes, 4)) << "writes still land";

        buffer->Resize(128);
        EXPECT_EQ(buffer->GetBufferSize(), 128u) << "a later resize goes through";
        EXPECT_EQ(&buffer->GetBufferView()->GetBuffer(), buffer->GetRHIBuffer());
    }

    // A view that starts past the buffer's first element kept its start while Resize gave it the count of the whole
    // buffer: it then ended past the new buffer, the hardware refused it and the buffer was left without a view.
    TEST_F(BufferTest, ResizeKeepsAViewThatStartsPastTheFirstElementWithinTheBuffer)
    {
        // The last two arguments are the element size of 16 and the view's first element, 1. Of
        // the four elements in 64 bytes, the view therefore leaves out the first.
        VQ::Data::Instance<Buffer> buffer = Buffer::FindOrCreate(
            MakeAsset("offset", Descriptor(64, BufferBindFlags::ShaderRead), {}, CommonBufferPoolType::ReadOnly, {}, 16, 1));
        ASSERT_TRUE(buffer);
        ASSERT_NE(buffer->GetBufferView(), nullptr);

        buffer->Resize(128);
        EXPECT_EQ(buffer->GetBufferSize(), 128u);
        EXPECT_EQ(buffer->GetBufferViewDescriptor().m_elementOffset, 1u);
        // 128 / 16 = 8 elements, less the 1 before the view's start, gives 7. A count of 8 from
        // element 1 would end at element 9, one past the buffer.
        EXPECT_EQ(buffer->GetBufferViewDescriptor().m_elementCount, 7u) << "elements 1 to 7 of the 8 that 128 bytes hold";
        ASSERT_NE(buffer->GetBufferView(), nullptr);
        EXPECT_EQ(&buffer->GetBufferView()->GetBuffer(), buffer->GetRHIBuffer());
        EXPECT_TRUE(m_trace.Asserts().empty());

        // A size that leaves nothing past the view's start is refused, and the buffer keeps what it had.
        const VQ::RHI::Buffer* kept = buffer->GetRHIBuffer();
        m_trace.Clear();
        // 16 bytes hold only element 0 while the view starts at element 1, so no element would
        // remain for it.
        buffer->Resize(16);
        EXPECT_EQ(buffer->GetRHIBuffer(), kept);
        EXPECT_EQ(buffer->GetBufferSize(), 128u);
        EXPECT_EQ(buffer->GetBufferViewDescriptor().m_elementCount, 7u);
        EXPECT_EQ(m_trace.Errors(),
            std::vector<std::string>{ "Buffer: Buffer::Resize() refused 16 bytes: its view starts at element 1 of 16 bytes, past the buffer" });
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Runs the same fixture with two devices, so that writes meant for one device can be told
    // apart from writes to all of them.
    class TwoDeviceBufferTest : public BufferTest
    {
    protected:
        int DeviceCount() const override { return 2; }
    };

    TEST_F(TwoDeviceBufferTest, PerDeviceUpdatesWriteEachDevicesOwnBytesAndSkipMissingDevices)
    {
        VQ::Data::Instance<Buffer> buffer = Buffer::FindOrCreate(MakeAsset("split",
            Descriptor(8, BufferBindFlags::DynamicInputAssembly | BufferBindFlags::ShaderRead), {}, CommonBufferPoolType::DynamicInputAssembly));
        ASSERT_TRUE(buffer);
        const VQ::RHI::BufferPool& pool = *m_system->GetCommonBufferPool(CommonBufferPoolType::DynamicInputAssembly);
        const uint8_t zero[2] = { 1, 2 };
        const uint8_t one[2] = { 3, 4 };
        // The data pointers are keyed by device index, followed by the byte count 2 and the offset
        // 4. There is no device 5, so its entry is skipped, and the call still succeeds because
        // devices 0 and 1 were written.
        EXPECT_TRUE(buffer->UpdateData(VQStd::unordered_map<int, const void*>{ { 0, zero }, { 1, one }, { 5, one } }, 2, 4));
        // Only bytes 4 and 5 change; the rest keep the zeros the buffer started with, as its asset
        // has no data.
        EXPECT_EQ(Memory(*buffer, pool, 0), (std::vector<uint8_t>{ 0, 0, 0, 0, 1, 2, 0, 0 }));
        EXPECT_EQ(Memory(*buffer, pool, 1), (std::vector<uint8_t>{ 0, 0, 0, 0, 3, 4, 0, 0 }));
        EXPECT_FALSE(buffer->UpdateData(VQStd::unordered_map<int, const void*>{ { 7, zero } }, 2, 0)) << "no device was written";

        const uint8_t both[1] = { 9 };
        // The overload taking a single pointer writes the same bytes to each device, unlike the
        // map overload above.
        EXPECT_TRUE(buffer->UpdateData(both, 1, 0));
        EXPECT_EQ(Memory(*buffer, pool, 0)[0], 9);
        EXPECT_EQ(Memory(*buffer, pool, 1)[0], 9);
    }
} // namespace RpiTest
