/*
 * Drives an aliased heap on a test device through hand-written frames and then random ones,
 * checking offsets, barriers, statistics and how long cached objects live. A test heap overrides
 * the back-end hooks and logs bindings, barriers and releases as text, so expectations are plain
 * lists of strings. A frame runs Begin, then an activation and a deactivation per attachment, both
 * given a scope, then End; results are read between those calls or after them. Most tests share a
 * fixture heap of 4096 bytes, while those that stop or restart a heap mostly build their own.
 * Last, a byte model predicts the placements of random step sequences, and a sequence that
 * disagrees is shrunk before it is reported.
 */
#include <Lumora/RHI/AliasedHeap.h>
#include <Lumora/RHI/DeviceBuffer.h>
#include <Lumora/RHI/DeviceImage.h>
#include <Lumora/RHI/Scope.h>

#include "ByteRangeModel.h"

#include <Common/RecordingTrace.h>
#include <RHI/TestRhiEnvironment.h>
#include <Support/RandomRounds.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace AliasedHeapTests
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestRhiEnvironment;

    // A scope that carries nothing but a chosen index. The heap copies that index into the
    // statistics, so activating in the scope of index 1 shows up as an m_scopeOffsetMin of 1.
    class TestScope final : public Scope
    {
    public:
        explicit TestScope(uint32_t index) { m_index = index; }
    };

    // Logs into strings, a hook and a counter that belong to the heap that created it. They are
    // held by reference, so the log can be read after the tracker is gone, but the heap's members
    // must still exist when the tracker is destroyed, because its destructor writes to the
    // counter.
    class BarrierLog final : public AliasingBarrierTracker
    {
    public:
        BarrierLog(std::vector<std::string>& barriers, std::vector<std::string>& events, const std::function<void()>& onBarrier,
            int& deletesInOwnHook)
            : m_barriers(barriers)
            , m_events(events)
            , m_onBarrier(onBarrier)
            , m_deletesInOwnHook(deletesInOwnHook)
        {
        }
        ~BarrierLog() override
        {
            // Deleted inside its own hook: the tracker's walk goes on in freed memory once the hook returns.
            m_deletesInOwnHook += m_inHook ? 1 : 0;
        }

    private:
        void AppendBarrierInternal(const AliasedResource& before, const AliasedResource& after) override
        {
            // The barrier is written as "before->after" by attachment name: B placed on bytes that
            // A used gives "A->B".
            m_barriers.push_back(std::string(before.m_attachmentId.GetStringView()) + "->" + std::string(after.m_attachmentId.GetStringView()));
            // The same text goes into the shared event list, where its position relative to a
            // "released A" entry shows which of the two happened first.
            m_events.push_back("barrier " + m_barriers.back());
            if (m_onBarrier)
            {
                // The hook is copied before it is called, because it may stop the heap or have
                // m_onBarrier reassigned while it runs. Calling through the reference would then
                // destroy the function object in the middle of its own call.
                const std::function<void()> hook = m_onBarrier;
                // True only while the hook runs, so the destructor can tell a deletion from inside
                // the hook from an ordinary one at the end of a frame.
                m_inHook = true;
                hook();
                m_inHook = false;
            }
        }
        std::vector<std::string>& m_barriers;
        std::vector<std::string>& m_events;
        // A reference to the heap's hook rather than a copy, so a test can set or clear the hook
        // after the tracker was created, in the middle of a frame.
        const std::function<void()>& m_onBarrier;
        int& m_deletesInOwnHook;
        bool m_inHook = false;
    };

    //! Records the offsets it binds resources at.
    class TestAliasedHeap final : public AliasedHeap
    {
    public:
        // Barriers alone as "A->B", and bindings with kind, size or colour, and offset. Both grow
        // over the heap's whole life and are not cleared by Begin, so a test that spans several
        // frames compares sizes or looks at the last entry.
        std::vector<std::string> m_barriers;
        std::vector<std::string> m_bindings;
        //! Barriers and destroyed objects, in the order they happen.
        std::vector<std::string> m_events;
        // Both bind hooks return this. A failure set here reaches the heap after it has chosen an
        // offset, which exercises the path that has to give the bytes back.
        ResultCode m_bindResult = ResultCode::Success;
        //! The bits of every cache key kept: with none, every object shares one key.
        uint64_t m_cacheKeyMask = ~uint64_t(0);
        //! Run by the back end's barrier hook, after it recorded the barrier.
        std::function<void()> m_onBarrier;
        // Kept in the heap because the tracker that increments it is being destroyed at that
        // moment; the test reads it afterwards and expects 0.
        int m_trackersDeletedInOwnHook = 0;

    private:
        // Narrowing the mask forces collisions: with a mask of 0 every hash becomes key 0,
        // whatever the attachment, kind, offset or description. The heap then has to compare what
        // it finds in the cache instead of trusting the key.
        VQ::HashValue64 GetCacheKey(VQ::HashValue64 hash) const override { return VQ::HashValue64(uint64_t(hash) & m_cacheKeyMask); }
        // Runs when an object is really given up, not when its attachment is deactivated, so a
        // "released" entry marks the end of the object's life. The name is read here, while the
        // object still has it.
        void ShutdownResourceInternal(DeviceResource& resource) override { m_events.push_back("released " + std::string(resource.GetName().GetStringView())); }
        std::unique_ptr<AliasingBarrierTracker> CreateBarrierTrackerInternal() override
        {
            return std::make_unique<BarrierLog>(m_barriers, m_events, m_onBarrier, m_trackersDeletedInOwnHook);
        }
        ResultCode InitInternal(Device&, const AliasedHeapDescriptor&) override { return ResultCode::Success; }
        ResultCode InitImageInternal(const DeviceImageInitRequest& request, uint64_t offset) override
        {
            // Logged before the result is returned, so a binding that is made to fail leaves an
            // entry too. An image reads "color" only when Color is its sole bind flag.
            m_bindings.push_back("image " + std::string(request.m_descriptor.m_bindFlags == ImageBindFlags::Color ? "color" : "other") + " at " +
                std::to_string(offset));
            return m_bindResult;
        }
        ResultCode InitBufferInternal(const DeviceBufferInitRequest& request, uint64_t offset) override
        {
            m_bindings.push_back("buffer of " + std::to_string(request.m_descriptor.m_byteCount) + " at " + std::to_string(offset));
            return m_bindResult;
        }
    };

    // The byte count is passed on unrounded. The heap aligns the offset of a placement, not its
    // size, so a buffer of 1000 bytes ends at 1000 and the next one beside it starts at 1024.
    TransientBufferDescriptor Buffer(const char* id, uint64_t byteCount)
    {
        BufferDescriptor buffer;
        buffer.m_byteCount = byteCount;
        buffer.m_bindFlags = BufferBindFlags::ShaderReadWrite;
        return TransientBufferDescriptor(VQ::Name(id), buffer);
    }

    // The bind flags decide how the statistics class the image: Color makes it a render target,
    // the shader flags leave it a plain image.
    TransientImageDescriptor Image(const char* id, ImageBindFlags bindFlags)
    {
        TransientImageDescriptor descriptor;
        descriptor.m_attachmentId = VQ::Name(id);
        descriptor.m_imageDescriptor.m_bindFlags = bindFlags;
        descriptor.m_imageDescriptor.m_size = Size(16, 16, 1); // 1024 bytes on the test device
        return descriptor;
    }

    class AliasedHeapTest : public ::testing::Test
    {
    protected:
        // A small heap whose numbers are easy to follow: 4096 bytes, offsets in steps of 256 and a
        // cache of four objects. Two 1000-byte buffers alive together land at 0 and 1024.
        AliasedHeapTest()
        {
            AliasedHeapDescriptor descriptor;
            descriptor.m_budgetInBytes = 4096;
            descriptor.m_cacheSize = 4;
            descriptor.m_alignment = 256;
            // The name is set before Init, so the statistics that Init prepares can carry it.
            m_heap->SetName(VQ::Name("Heap"));
            // A check that does not abort, because the aborting assertions of GoogleTest return
            // from the function and cannot be used in a constructor.
            EXPECT_EQ(m_heap->Init(m_rhi.Device(0), descriptor), ResultCode::Success);
        }
        // Runs before any member is destroyed, so the heap stops while the device and the scopes
        // still exist. A test may have shut the heap down already, so a second Shutdown has to be
        // harmless.
        ~AliasedHeapTest() override { m_heap->Shutdown(); }

        // Declared before the heap and therefore destroyed after it; the heap's objects come from
        // this environment's device.
        TestRhiEnvironment m_rhi;
        Ptr<TestAliasedHeap> m_heap = new TestAliasedHeap();
        TestScope m_scope0{ 0 };
        TestScope m_scope1{ 1 };
        TestScope m_scope2{ 2 };
    };

    TEST_F(AliasedHeapTest, InitCountsTheWholeBlockAsUsedAndNamesTheStatistics)
    {
        const HeapMemoryUsage& usage = m_heap->GetHeapMemoryUsage(HeapMemoryLevel::Device);
        EXPECT_EQ(usage.m_totalResidentInBytes.load(), 4096u);
        // Used equals total although nothing is placed yet: the heap reports its block as one
        // reservation, not the bytes its attachments occupy.
        EXPECT_EQ(usage.m_usedResidentInBytes.load(), 4096u);
        EXPECT_EQ(m_heap->GetStatistics().m_name.GetStringView(), "Heap");
        EXPECT_EQ(m_heap->GetStatistics().m_heapSize, 4096u);
        EXPECT_EQ(m_heap->GetStatistics().m_resourceTypeFlags, AliasedResourceTypeFlags::All);
    }

    TEST_F(AliasedHeapTest, LifetimesThatDoNotOverlapShareBytesAndTheNextFrameReusesTheObject)
    {
        m_heap->Begin(TransientAttachmentPoolCompileFlags::None);
        DeviceBuffer* first = nullptr;
        DeviceBuffer* second = nullptr;
        ASSERT_EQ(m_heap->ActivateBuffer(Buffer("A", 1000), m_scope0, &first), ResultCode::Success);
        // A ends in scope 0 before B starts in scope 1, so A's bytes are free again and first fit
        // puts B at 0 as well. That reuse of bytes is what calls for the barrier A->B.
        m_heap->DeactivateBuffer(VQ::Name("A"), m_scope0);
        ASSERT_EQ(m_heap->ActivateBuffer(Buffer("B", 500), m_scope1, &second), ResultCode::Success);
        m_heap->DeactivateBuffer(VQ::Name("B"), m_scope1);
        m_heap->End();
        EXPECT_EQ(m_heap->m_bindings, (std::vector<std::string>{ "buffer of 1000 at 0", "buffer of 500 at 0" }));
        EXPECT_EQ(m_heap->m_barriers, std::vector<std::string>{ "A->B" });
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetName().GetStringView(), "A");
        EXPECT_EQ(first->GetDescriptor().m_byteCount, 1000u);

        const auto& attachments = m_heap->GetStatistics().m_attachments;
        ASSERT_EQ(attachments.size(), 2u);
        EXPECT_EQ(attachments[1].m_id.GetStringView(), "B");
        // The end offset is inclusive: 500 bytes from offset 0 end at byte 499.
        EXPECT_EQ(attachments[1].m_heapOffsetMax, 499u);
        EXPECT_EQ(attachments[1].m_scopeOffsetMin, 1u);
        EXPECT_EQ(attachments[1].m_scopeOffsetMax, 1u);
        // The watermark is the highest end reached in the frame, not the sum of the sizes: A ends
        // at 1000 and B at 500, so it stays 1000.
        EXPECT_EQ(m_heap->GetStatistics().m_watermarkSize, 1000u);

        m_heap->Begin(TransientAttachmentPoolCompileFlags::None);
        DeviceBuffer* again = nullptr;
        ASSERT_EQ(m_heap->ActivateBuffer(Buffer("A", 1000), m_scope0, &again), ResultCode::Success);
        // The pointer matches because attachment, description and offset are all as in the frame
        // before. The count of two creations below is A and B of the first frame, with none added
        // here.
        EXPECT_EQ(again, first);
        EXPECT_EQ(m_rhi.Log().Count("Factory.CreateBuffer"), 2) << "no new object for the same description at the same offset";
        m_heap->DeactivateBuffer(VQ::Name("A"), m_scope0);
        m_heap->End();
    }

    TEST_F(AliasedHeapTest, AChangedDescriptionReplacesTheCachedObject)
    {
        m_heap->Begin(TransientAttachmentPoolCompileFlags::None);
        DeviceBuffer* first = nullptr;
        ASSERT_EQ(m_heap->ActivateBuffer(Buffer("A", 1000), m_scope0, &first), ResultCode::Success);
        // An extra reference keeps the old object alive, so its use count can still be read after
        // the cache drops it and its address cannot be handed to the new object.
        Ptr<DeviceBuffer> held = first;
        m_heap->DeactivateBuffer(VQ::Name("A"), m_scope0);
        m_heap->End();
        // Two owners are left once the frame is over: the cache and the reference held here.
        EXPECT_EQ(held->GetUseCount(), 2);

        m_heap->Begin(TransientAttachmentPoolCompileFlags::None);
        DeviceBuffer* resized = nullptr;
        ASSERT_EQ(m_heap->ActivateBuffer(Buffer("A", 2000), m_scope0, &resized), ResultCode::Success);
        EXPECT_NE(resized, held.get());
        EXPECT_EQ(held->GetUseCount(), 1) << "the cache released the object of the old description";
        m_heap->DeactivateBuffer(VQ::Name("A"), m_scope0);
        m_heap->End();

        // Removal goes by attachment name. The description below is the same as in the last frame,
        // so without this call the cached object would be reused and no third one created.
        m_heap->RemoveFromCache(VQ::Name("A"));
        m_heap->Begin(TransientAttachmentPoolCompileFlags::None);
        ASSERT_EQ(m_heap->ActivateBuffer(Buffer("A", 2000), m_scope0), ResultCode::Success);
        // The three creations are A with 1000 bytes, A with 2000 bytes, and A with 2000 bytes
        // again after the removal.
        EXPECT_EQ(m_rhi.Log().Count("Factory.CreateBuffer"), 3);
        m_heap->DeactivateBuffer(VQ::Name("A"), m_scope0);
        m_heap->End();
    }

    // Every key equal: an object cached for one attachment, kind or description is never handed out for another.
    TEST_F(AliasedHeapTest, ObjectsWhoseCacheKeysCollideAreHandedOutOnlyForWhatTheyWereMadeFor)
    {
        m_heap->m_cacheKeyMask = 0;
        // The first pass meets collisions among objects that are active together; the second
        // starts with whatever the first left under the one shared key.
        for (int frame = 0; frame < 2; ++frame)
        {
            SCOPED_TRACE(frame);
            m_heap->Begin(TransientAttachmentPoolCompileFlags::None);
            DeviceBuffer* a = nullptr;
            DeviceImage* b = nullptr;
            DeviceBuffer* c = nullptr;
            // The three lifetimes overlap in scope 1, so each needs bytes of its own: A at 0, the
            // 1024-byte image B at 1024 and C at 2048. A and C differ in nothing but name and
            // offset.
            ASSERT_EQ(m_heap->ActivateBuffer(Buffer("A", 1000), m_scope0, &a), ResultCode::Success);
            ASSERT_EQ(m_heap->ActivateImage(Image("B", ImageBindFlags::ShaderRead), m_scope1, &b), ResultCode::Success);
            ASSERT_EQ(m_heap->ActivateBuffer(Buffer("C", 1000), m_scope1, &c), ResultCode::Success);
            ASSERT_TRUE(a && b && c);
            // Both are compared as the common base type, since a buffer pointer and an image
            // pointer cannot be compared directly.
            EXPECT_NE(static_cast<DeviceResource*>(a), static_cast<DeviceResource*>(b));
            EXPECT_NE(a, c);
            // The cast checks the object's run-time type. A static cast from a wrongly matched
            // cache entry would still give a non-null pointer, so testing for null alone proves
            // nothing.
            EXPECT_NE(VQ::RttiCast<DeviceImage>(static_cast<DeviceResource*>(b)), nullptr) << "a buffer handed out as an image";
            EXPECT_EQ(b->GetName(), VQ::Name("B"));
            EXPECT_EQ(c->GetName(), VQ::Name("C"));
            EXPECT_EQ(a->GetName(), VQ::Name("A")) << "the object of an active attachment was taken over";
            EXPECT_EQ(a->GetDescriptor().m_byteCount, 1000u);
            m_heap->DeactivateBuffer(VQ::Name("A"), m_scope1);
            m_heap->DeactivateImage(VQ::Name("B"), m_scope2);
            m_heap->DeactivateBuffer(VQ::Name("C"), m_scope2);
            m_heap->End();
        }
    }

    // Every key equal again: an image made for one clear value is not handed out for another, and a clear value that
    // is not a number still finds its own image.
    // B's object took the key A's object had been cached under. A kept its record of that key, so letting A's object
    // go (A removed, or A activated under another key) took B's object out of the cache while B was attached.
    TEST_F(AliasedHeapTest, AnAttachmentPutOutByACollidingKeyLeavesTheOtherOneCached)
    {
        // Each case is one way of making the cache let go of A's object while B, which took over
        // the shared key, is still active.
        struct Case
        {
            const char* m_name;
            std::function<void(TestAliasedHeap&)> m_letAGo;
        };
        const Case cases[] = {
            { "A removed from the cache", [](TestAliasedHeap& heap) { heap.RemoveFromCache(VQ::Name("A")); } },
            { "A activated under another key",
                [this](TestAliasedHeap& heap)
                {
                    // With the full mask A hashes to a key of its own instead of 0, so this
                    // activation leaves the key under which A was recorded before. A failed ASSERT
                    // here leaves only the lambda, not the whole test.
                    heap.m_cacheKeyMask = ~uint64_t(0);
                    ASSERT_EQ(heap.ActivateBuffer(Buffer("A", 1000), m_scope2, nullptr), ResultCode::Success);
                    heap.DeactivateBuffer(VQ::Name("A"), m_scope2);
                } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            m_heap->m_cacheKeyMask = 0;
            m_heap->Begin(TransientAttachmentPoolCompileFlags::None);
            ASSERT_EQ(m_heap->ActivateBuffer(Buffer("A", 1000), m_scope0, nullptr), ResultCode::Success);
            // A is deactivated first, so B gets the same offset as well as the same key and puts
            // A's object out of the cache.
            m_heap->DeactivateBuffer(VQ::Name("A"), m_scope0);
            DeviceBuffer* b = nullptr;
            ASSERT_EQ(m_heap->ActivateBuffer(Buffer("B", 1000), m_scope1, &b), ResultCode::Success);
            ASSERT_NE(b, nullptr);
            const Ptr<DeviceBuffer> held(b);
            // Taken after B is cached and held, and compared as a difference: how many owners B
            // has inside the heap does not matter, only that none of them lets go.
            const int countBefore = held->GetUseCount();
            c.m_letAGo(*m_heap);
            EXPECT_EQ(held->GetUseCount(), countBefore) << "the cache let go of B for A";
            m_heap->DeactivateBuffer(VQ::Name("B"), m_scope1);
            m_heap->End();
            // Both names are dropped so that the next case starts without objects cached by this
            // one.
            m_heap->RemoveFromCache(VQ::Name("A"));
            m_heap->RemoveFromCache(VQ::Name("B"));
        }
    }

    TEST_F(AliasedHeapTest, ImagesWhoseCacheKeysCollideAreReusedOnlyForTheirOwnClearValue)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const ClearValue red = ClearValue::CreateVector4Float(1, 0, 0, 1);
        const ClearValue blue = ClearValue::CreateVector4Float(0, 0, 1, 1);
        // NaN compares unequal to itself, so a comparison of the floats with == would never find
        // this image again and would make a new one every frame.
        const ClearValue noNumber = ClearValue::CreateVector4Float(nan, 0, 0, 1);
        struct Case
        {
            const char* name;
            // Null stands for an image made without a clear value. It must match neither a set
            // value nor be matched by one, which the "added" and "dropped" cases check in both
            // directions.
            const ClearValue* first;
            const ClearValue* second;
            bool reused;
        };
        const Case cases[] = {
            { "same clear value", &red, &red, true },
            { "other clear value", &red, &blue, false },
            { "clear value added", nullptr, &red, false },
            { "clear value dropped", &red, nullptr, false },
            { "not a number", &noNumber, &noNumber, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Drops the image of the previous case; otherwise the first activation could find it,
            // and the case would not start from an image made for its own first value.
            m_heap->RemoveFromCache(VQ::Name("A"));
            m_heap->m_cacheKeyMask = 0;
            TransientImageDescriptor first = Image("A", ImageBindFlags::Color);
            first.m_optimizedClearValue = c.first;
            TransientImageDescriptor second = Image("A", ImageBindFlags::Color);
            second.m_optimizedClearValue = c.second;

            m_heap->Begin(TransientAttachmentPoolCompileFlags::None);
            DeviceImage* made = nullptr;
            ASSERT_EQ(m_heap->ActivateImage(first, m_scope0, &made), ResultCode::Success);
            // Holding the first image keeps its address taken, so a newly made second image cannot
            // end up at the same address and pass for a reuse.
            Ptr<DeviceImage> held = made;
            m_heap->DeactivateImage(VQ::Name("A"), m_scope0);
            m_heap->End();

            m_heap->Begin(TransientAttachmentPoolCompileFlags::None);
            // Counted after the first image was bound, so any growth comes from the second
            // activation alone: 0 when the image is reused, 1 when another is made.
            const size_t bindings = m_heap->m_bindings.size();
            DeviceImage* again = nullptr;
            ASSERT_EQ(m_heap->ActivateImage(second, m_scope0, &again), ResultCode::Success);
            EXPECT_EQ(again == held.get(), c.reused);
            EXPECT_EQ(m_heap->m_bindings.size(), bindings + (c.reused ? 0 : 1)) << "an image made for the second clear value";
            m_heap->DeactivateImage(VQ::Name("A"), m_scope0);
            m_heap->End();
        }
    }

    TEST_F(AliasedHeapTest, ImagesAreRenderTargetsWhenTheyBindAsAttachments)
    {
        // Sorting is done only with this flag. "color" is activated first but in scope 1, and
        // "storage" second but in scope 0, so sorted order and order of activation differ and the
        // check can tell them apart.
        m_heap->Begin(TransientAttachmentPoolCompileFlags::TrackStatistics);
        DeviceImage* color = nullptr;
        ASSERT_EQ(m_heap->ActivateImage(Image("color", ImageBindFlags::Color), m_scope1, &color), ResultCode::Success);
        ASSERT_EQ(m_heap->ActivateImage(Image("storage", ImageBindFlags::ShaderReadWrite), m_scope0), ResultCode::Success);
        m_heap->DeactivateImage(VQ::Name("color"), m_scope1);
        m_heap->DeactivateImage(VQ::Name("storage"), m_scope2);
        m_heap->End();
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(color->GetDescriptor().m_bindFlags, ImageBindFlags::Color);
        // Both images are active at once, so "storage" starts after the 1024 bytes of "color". The
        // bindings keep the order of activation, unlike the sorted statistics.
        EXPECT_EQ(m_heap->m_bindings, (std::vector<std::string>{ "image color at 0", "image other at 1024" }));

        const auto& attachments = m_heap->GetStatistics().m_attachments;
        ASSERT_EQ(attachments.size(), 2u);
        EXPECT_EQ(attachments[0].m_id.GetStringView(), "storage") << "sorted by activating scope";
        EXPECT_EQ(attachments[0].m_type, AliasedResourceType::Image);
        EXPECT_EQ(attachments[0].m_scopeOffsetMax, 2u);
        EXPECT_EQ(attachments[1].m_type, AliasedResourceType::Rendertarget);
    }

    TEST_F(AliasedHeapTest, WithoutResourceAllocationOnlyPlacementsAndStatisticsAreMade)
    {
        m_heap->Begin(TransientAttachmentPoolCompileFlags::NoResourceAllocation);
        // A marker that is no valid object, and is never dereferenced. It shows that the heap
        // writes null to the output itself instead of leaving it alone.
        DeviceBuffer* buffer = reinterpret_cast<DeviceBuffer*>(0x1);
        ASSERT_EQ(m_heap->ActivateBuffer(Buffer("A", 3000), m_scope0, &buffer), ResultCode::Success);
        EXPECT_EQ(buffer, nullptr);
        m_heap->DeactivateBuffer(VQ::Name("A"), m_scope0);
        m_heap->End();
        // The placement is still computed and recorded, so a frame can be measured in this mode:
        // 3000 bytes from offset 0 give a watermark of 3000.
        EXPECT_EQ(m_heap->GetStatistics().m_watermarkSize, 3000u);
        EXPECT_EQ(m_heap->GetStatistics().m_attachments.size(), 1u);
        EXPECT_EQ(m_rhi.Log().Count("Factory.CreateBuffer"), 0);
        EXPECT_TRUE(m_heap->m_barriers.empty());
    }

    // Pass templates give transient attachments their descriptors, read with any number in each field.
    TEST_F(AliasedHeapTest, ImagesNoImageCanHaveAreRefusedBeforeTheBackEnd)
    {
        struct Case
        {
            // Spoils one field of an otherwise valid 16 x 16 x 1 image, so the error text can be
            // traced to that field alone.
            void (*m_break)(ImageDescriptor&);
            std::string m_error;
        };
        // The mip limit follows from the largest side: 16, 8, 4, 2 and 1 make five levels, so six
        // is one too many.
        const Case cases[] = {
            { [](ImageDescriptor& d) { d.m_size.m_height = 0; }, "AliasedHeap: The image is 16 x 0 x 1 texels; an image has at least one in each direction." },
            { [](ImageDescriptor& d) { d.m_mipLevels = 6; }, "AliasedHeap: The image has 6 mip levels, but one of 16 x 16 x 1 texels has at most 5." },
            { [](ImageDescriptor& d) { d.m_format = static_cast<Format>(500); }, "AliasedHeap: The image's format 500 names no format." },
        };
        m_heap->Begin(TransientAttachmentPoolCompileFlags::None);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_error);
            TransientImageDescriptor descriptor = Image("broken", ImageBindFlags::Color);
            c.m_break(descriptor.m_imageDescriptor);
            VqTest::RecordingTrace trace;
            DeviceImage* image = nullptr;
            EXPECT_EQ(m_heap->ActivateImage(descriptor, m_scope0, &image), ResultCode::InvalidArgument);
            EXPECT_EQ(image, nullptr);
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ c.m_error });
        }
        // A refused image must leave neither a record nor a binding, which means it was turned
        // down before an offset was handed to the back end.
        EXPECT_TRUE(m_heap->GetStatistics().m_attachments.empty());
        EXPECT_TRUE(m_heap->m_bindings.empty());
        TransientImageDescriptor fullChain = Image("chain", ImageBindFlags::Color);
        // Five levels is exactly the limit, so this must pass. It also shows that the refusals
        // before it left the frame usable.
        fullChain.m_imageDescriptor.m_mipLevels = 5;
        EXPECT_EQ(m_heap->ActivateImage(fullChain, m_scope0), ResultCode::Success);
        m_heap->DeactivateImage(VQ::Name("chain"), m_scope0);
        m_heap->End();
    }

    TEST_F(AliasedHeapTest, FailuresAreReturnedAndRecordNothing)
    {
        VqTest::RecordingTrace trace;
        m_heap->Begin(TransientAttachmentPoolCompileFlags::None);
        // 5000 bytes exceed the 4096 of the heap, so no offset exists. The next activation does
        // fit and fails later, at binding; neither may leave a record.
        EXPECT_EQ(m_heap->ActivateBuffer(Buffer("huge", 5000), m_scope0), ResultCode::OutOfMemory);
        m_heap->m_bindResult = ResultCode::Fail;
        EXPECT_EQ(m_heap->ActivateBuffer(Buffer("unbound", 100), m_scope0), ResultCode::Fail);
        EXPECT_TRUE(m_heap->GetStatistics().m_attachments.empty());

        m_heap->DeactivateBuffer(VQ::Name("never"), m_scope0);
        EXPECT_TRUE(trace.HasAssert("Failed to find transient attachment: never"));

        m_heap->m_bindResult = ResultCode::Success;
        ASSERT_EQ(m_heap->ActivateBuffer(Buffer("left", 100), m_scope0), ResultCode::Success);
        // Drops the assert raised by the unknown name above, so the list compared below holds only
        // what End reports.
        trace.Clear();
        m_heap->End();
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "There are still active allocations." }) << "the one left active";
    }

    // The barriers of a frame name the objects deactivated in it by raw pointer until the tracker ends. An object the
    // cache lets go of meanwhile (evicted when it is full, or dropped for its attachment's new description) must live
    // on until the frame ends, or the back end reads a destroyed object when it makes the barrier.
    TEST_F(AliasedHeapTest, ObjectsTheFramesBarriersNameLiveUntilTheFrameEnds)
    {
        struct Case
        {
            const char* m_name;
            // Both lists work by leaving part of A's bytes untouched until the last use. In the
            // first, B, C and D cover bytes 0 to 255 only, so E, at 0 to 1999, follows A directly
            // from byte 256 on. In the second, B covers 0 to 499, and the new A of 2000 bytes
            // meets the old one from byte 500.
            std::vector<std::pair<const char*, uint64_t>> m_uses; //!< activated and deactivated at once, one scope each
            std::string m_barrier; //!< the barrier that names the object the cache let go of
        };
        const Case cases[] = {
            { "evicted by a full cache", { { "A", 2000 }, { "B", 256 }, { "C", 256 }, { "D", 256 }, { "E", 2000 } }, "A->E" },
            { "dropped for a new description", { { "A", 1000 }, { "B", 500 }, { "A", 2000 } }, "A->A" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            VqTest::RecordingTrace trace;
            Ptr<TestAliasedHeap> heap = new TestAliasedHeap();
            AliasedHeapDescriptor descriptor;
            descriptor.m_budgetInBytes = 4096;
            // Four objects fill the cache: A, B, C and D. Making E then pushes A out in the same
            // frame whose barrier A->E still has to name it.
            descriptor.m_cacheSize = 4;
            descriptor.m_alignment = 256;
            ASSERT_EQ(heap->Init(m_rhi.Device(0), descriptor), ResultCode::Success);

            heap->Begin(TransientAttachmentPoolCompileFlags::None);
            // A deque keeps its elements in place when it grows at the end, so references to
            // earlier scopes stay valid while later ones are added. A vector could move them.
            std::deque<TestScope> scopes;
            for (const auto& [id, bytes] : c.m_uses)
            {
                scopes.emplace_back(static_cast<uint32_t>(scopes.size()));
                ASSERT_EQ(heap->ActivateBuffer(Buffer(id, bytes), scopes.back()), ResultCode::Success);
                heap->DeactivateBuffer(VQ::Name(id), scopes.back());
            }
            heap->End();
            const auto& events = heap->m_events;
            const auto barrier = std::find(events.begin(), events.end(), "barrier " + c.m_barrier);
            // Searched before Shutdown, so a release that only happens when the heap stops does
            // not count. The first match is the old object; in the second case the new A is still
            // cached.
            const auto released = std::find(events.begin(), events.end(), std::string("released A"));
            EXPECT_NE(barrier, events.end());
            EXPECT_NE(released, events.end()) << "kept past the frame";
            // Comparing positions is not enough on its own, since a missing entry counts as the
            // end of the list and would look late enough. The two checks above rule that out.
            EXPECT_LT(barrier - events.begin(), released - events.begin()) << "destroyed while the frame's barriers name it";
            heap->Shutdown();
        }
    }

    // An attachment activated again before it was deactivated: the object handed out first is the frame graph's
    // until the frame ends, whatever the second activation makes, for an image as for a buffer.
    TEST_F(AliasedHeapTest, AnObjectActivatedAgainInItsFrameLivesUntilTheFrameEnds)
    {
        for (const bool image : { false, true })
        {
            const char* id = image ? "image" : "buffer";
            SCOPED_TRACE(id);
            VqTest::RecordingTrace trace;
            m_heap->m_events.clear();
            m_heap->Begin(TransientAttachmentPoolCompileFlags::None);
            DeviceResource* objects[2] = {};
            // The loop variable refers to the array slot, so both activations of the same
            // attachment are kept for comparison, with no deactivation between them.
            for (DeviceResource*& object : objects)
            {
                if (image)
                {
                    DeviceImage* activated = nullptr;
                    ASSERT_EQ(m_heap->ActivateImage(Image(id, ImageBindFlags::Color), m_scope0, &activated), ResultCode::Success);
                    object = activated;
                }
                else
                {
                    DeviceBuffer* activated = nullptr;
                    ASSERT_EQ(m_heap->ActivateBuffer(Buffer(id, 1000), m_scope0, &activated), ResultCode::Success);
                    object = activated;
                }
            }
            ASSERT_NE(objects[0], nullptr);
            EXPECT_NE(objects[0], objects[1]) << "two placements at once have two offsets";
            // The text after << is evaluated only when the check fails, so front() is not reached
            // on an empty list.
            EXPECT_TRUE(m_heap->m_events.empty()) << "destroyed in its frame: " << m_heap->m_events.front();
            EXPECT_EQ(objects[0]->GetName().GetStringView(), id);
            m_heap->DeactivateBuffer(VQ::Name(id), m_scope1);
            m_heap->End();
            // An empty second frame leaves room for a release made either at the end of the first
            // frame or at the start of the next. Exactly one is expected, because the second
            // object stays in the cache.
            m_heap->Begin(TransientAttachmentPoolCompileFlags::None);
            m_heap->End();
            EXPECT_EQ(std::count(m_heap->m_events.begin(), m_heap->m_events.end(), "released " + std::string(id)), 1)
                << "the first object is let go once the frame is over";
        }
    }

    // A frame that ends with placements still held (an attachment never deactivated, or one activated twice so
    // that its first placement has no entry left) must not keep those bytes: the next frame gets the whole heap.
    TEST_F(AliasedHeapTest, AFrameEndedWithPlacementsStillHeldGivesTheNextFrameTheWholeHeap)
    {
        struct Case
        {
            const char* m_name;
            std::vector<const char*> m_activated; //!< 1000 bytes each, in this order
            std::vector<const char*> m_deactivated;
        };
        const Case cases[] = {
            { "one left active", { "left" }, {} },
            { "two left active", { "a", "b" }, {} },
            { "one activated twice", { "twice", "twice" }, { "twice" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            VqTest::RecordingTrace trace;
            m_heap->Begin(TransientAttachmentPoolCompileFlags::None);
            for (const char* id : c.m_activated)
            {
                // Activating "twice" again gives it a second placement at 1024, while the first at
                // 0 is still held. One deactivation frees only one of them, so End must find the
                // other.
                ASSERT_EQ(m_heap->ActivateBuffer(Buffer(id, 1000), m_scope0), ResultCode::Success);
            }
            for (const char* id : c.m_deactivated)
            {
                m_heap->DeactivateBuffer(VQ::Name(id), m_scope1);
            }
            m_heap->End();
            EXPECT_TRUE(trace.HasAssert("There are still active allocations."));

            m_heap->Begin(TransientAttachmentPoolCompileFlags::None);
            // A request for all 4096 bytes succeeds only if not a single byte of the last frame is
            // still held, which makes it a stricter check than any smaller size.
            EXPECT_EQ(m_heap->ActivateBuffer(Buffer("whole", 4096), m_scope0), ResultCode::Success) << "bytes of the last frame kept";
            m_heap->DeactivateBuffer(VQ::Name("whole"), m_scope0);
            m_heap->End();
        }
    }

    // The tracker's barrier hook is the back end's code, run while the heap deactivates the attachment that needs the
    // barrier: it may stop the heap or begin a new frame on it. The heap must come out of it whole and usable.
    TEST_F(AliasedHeapTest, ABarrierHookMayStopTheHeapOrBeginAFrame)
    {
        struct Case
        {
            const char* m_what;
            // What the hook does to the heap while that heap is still inside DeactivateBuffer.
            std::function<void(TestAliasedHeap&)> m_inHook;
            std::vector<std::string> m_asserts;
        };
        const AliasedHeapDescriptor descriptor = m_heap->GetDescriptor();
        const Case cases[] = {
            { "stopped", [](TestAliasedHeap& heap) { heap.Shutdown(); }, {} },
            // B's bytes and entry are given back before the tracker hears of it: the frame begun is a clean one.
            { "begun again", [](TestAliasedHeap& heap) { heap.Begin(TransientAttachmentPoolCompileFlags::None); }, {} },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            VqTest::RecordingTrace trace;
            Ptr<TestAliasedHeap> heap = new TestAliasedHeap();
            ASSERT_EQ(heap->Init(m_rhi.Device(0), descriptor), ResultCode::Success);
            heap->Begin(TransientAttachmentPoolCompileFlags::None);
            ASSERT_EQ(heap->ActivateBuffer(Buffer("A", 1000), m_scope0), ResultCode::Success);
            heap->DeactivateBuffer(VQ::Name("A"), m_scope0);
            ASSERT_EQ(heap->ActivateBuffer(Buffer("B", 500), m_scope1), ResultCode::Success);
            // Lets the action run once only. Stopping or beginning again could produce a further
            // barrier, and the hook would then call itself without end.
            bool ran = false;
            heap->m_onBarrier = [&]
            {
                if (!std::exchange(ran, true))
                {
                    c.m_inHook(*heap);
                }
            };
            // The barrier A->B is made during this call, so the hook runs here, with the heap's
            // own code still on the stack above it.
            heap->DeactivateBuffer(VQ::Name("B"), m_scope1);
            // The hook captures locals of this iteration by reference, so it is cleared before the
            // rest of the test uses the heap.
            heap->m_onBarrier = {};
            EXPECT_TRUE(ran);
            // The heap has to keep the tracker alive until its hook has returned, even when that
            // hook shuts the heap down or replaces the frame.
            EXPECT_EQ(heap->m_trackersDeletedInOwnHook, 0);
            EXPECT_EQ(heap->m_barriers, std::vector<std::string>{ "A->B" });
            EXPECT_EQ(trace.Asserts(), c.m_asserts);

            // Usable again: a whole frame places from the front of the block and ends clean.
            trace.Clear();
            // Only the case that stopped the heap needs a new Init; after a mere Begin the heap is
            // still initialised.
            if (!heap->IsInitialized())
            {
                ASSERT_EQ(heap->Init(m_rhi.Device(0), descriptor), ResultCode::Success);
            }
            heap->Begin(TransientAttachmentPoolCompileFlags::None);
            // Filling the whole block works only if A's and B's bytes are both back, and the
            // binding at offset 0 confirms it.
            ASSERT_EQ(heap->ActivateBuffer(Buffer("C", 4096), m_scope2), ResultCode::Success);
            heap->DeactivateBuffer(VQ::Name("C"), m_scope2);
            heap->End();
            EXPECT_EQ(heap->m_bindings.back(), "buffer of 4096 at 0");
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
            heap->Shutdown();
        }
    }

    // A heap that was never initialised, or was shut down, has no device to ask and no block to place in.
    TEST_F(AliasedHeapTest, ActivationsOfAHeapThatIsNotInitialisedAreRefused)
    {
        Ptr<TestAliasedHeap> fresh = new TestAliasedHeap();
        m_heap->Shutdown();
        for (TestAliasedHeap* heap : { fresh.get(), m_heap.get() })
        {
            SCOPED_TRACE(heap == fresh.get() ? "never initialised" : "shut down");
            VqTest::RecordingTrace trace;
            heap->Begin(TransientAttachmentPoolCompileFlags::None);
            DeviceBuffer* buffer = reinterpret_cast<DeviceBuffer*>(0x1);
            DeviceImage* image = reinterpret_cast<DeviceImage*>(0x1);
            EXPECT_EQ(heap->ActivateBuffer(Buffer("A", 100), m_scope0, &buffer), ResultCode::InvalidOperation);
            EXPECT_EQ(heap->ActivateImage(Image("B", ImageBindFlags::Color), m_scope0, &image), ResultCode::InvalidOperation);
            // Unlike an activation without resource allocation, which writes null, a refused one
            // leaves the output as it was. A caller must look at the result before it uses the
            // pointer.
            EXPECT_EQ(buffer, reinterpret_cast<DeviceBuffer*>(0x1));
            EXPECT_EQ(image, reinterpret_cast<DeviceImage*>(0x1));
            EXPECT_TRUE(heap->GetStatistics().m_attachments.empty());
            // Begin and End may be called on a heap that is not initialised and raise no assert,
            // so a caller need not special-case it.
            heap->End();
            EXPECT_TRUE(trace.Asserts().empty());
        }
        EXPECT_EQ(m_heap->m_bindings, std::vector<std::string>{});
    }

    // Shut down in the middle of a frame and started again, or begun again while the last frame was never ended (its
    // compile given up half-way, say), the heap keeps nothing of the frame it left: the next frame reports only its own
    // placements, and a late deactivation of the old attachment takes no other's record or bytes.
    TEST_F(AliasedHeapTest, StartedAgainMidFrameTheHeapForgetsThatFrame)
    {
        struct Case
        {
            const char* m_what;
            // Runs after "old" was activated and before the next Begin. For the second case it
            // does nothing, because that Begin is itself the restart being tested.
            std::function<void(TestAliasedHeap&)> m_restart;
            // Shutting down forgets "old" silently, so only its late deactivation is reported.
            // Beginning again also reports the allocation that was still active, and does so
            // first.
            std::vector<std::string> m_asserts;
        };
        const AliasedHeapDescriptor descriptor = m_heap->GetDescriptor();
        const Case cases[] = {
            { "shut down and initialised again",
                [&](TestAliasedHeap& heap)
                {
                    heap.Shutdown();
                    ASSERT_EQ(heap.Init(m_rhi.Device(0), descriptor), ResultCode::Success);
                },
                { "Failed to find transient attachment: old" } },
            { "begun again without an end", [](TestAliasedHeap&) {},
                { "There are still active allocations.", "Failed to find transient attachment: old" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            Ptr<TestAliasedHeap> heap = new TestAliasedHeap();
            ASSERT_EQ(heap->Init(m_rhi.Device(0), descriptor), ResultCode::Success);
            VqTest::RecordingTrace trace;
            heap->Begin(TransientAttachmentPoolCompileFlags::None);
            ASSERT_EQ(heap->ActivateBuffer(Buffer("old", 1000), m_scope0), ResultCode::Success);
            c.m_restart(*heap);

            heap->Begin(TransientAttachmentPoolCompileFlags::None);
            ASSERT_EQ(heap->ActivateBuffer(Buffer("new", 1000), m_scope0), ResultCode::Success);
            // The name belongs to the abandoned frame and must not be found. "new" now sits at the
            // same offset 0, so a leftover entry for "old" would free bytes that "new" is using.
            heap->DeactivateBuffer(VQ::Name("old"), m_scope1);
            EXPECT_EQ(heap->GetStatistics().m_attachments.at(0).m_scopeOffsetMax, 0u) << "the old attachment ended the new one's record";
            // Probes whether the bytes of "new" are still held: the right place is 1024, and 0
            // would mean that the late deactivation had freed them.
            EXPECT_EQ(heap->ActivateBuffer(Buffer("other", 1000), m_scope1), ResultCode::Success);
            heap->DeactivateBuffer(VQ::Name("new"), m_scope2);
            heap->DeactivateBuffer(VQ::Name("other"), m_scope2);
            heap->End();
            EXPECT_EQ(heap->m_bindings, (std::vector<std::string>{ "buffer of 1000 at 0", "buffer of 1000 at 0", "buffer of 1000 at 1024" }))
                << "the old attachment's deactivation freed the new one's bytes";
            EXPECT_EQ(trace.Asserts(), c.m_asserts);
            heap->Shutdown();
        }
    }

    // One step of a random frame sequence, kept as plain numbers so that any subset of steps is
    // still a valid sequence. Shrinking depends on that.
    struct HeapStep
    {
        enum Kind
        {
            Activate,
            Deactivate, //!< the pick-th active attachment, modulo their number
            NextFrame, //!< deactivates what is active, ends the frame and begins the next
        };
        Kind m_kind = Activate;
        uint64_t m_size = 0;
        bool m_bindFails = false;
        // Not an index but a number reduced by the count of active attachments when the step runs:
        // pick 7 with 3 active means number 1.
        std::size_t m_pick = 0;

        // Describes the step for failure messages; a shrunk sequence is printed as these texts
        // joined together.
        std::string Text() const
        {
            switch (m_kind)
            {
            case Activate:
                return "activate " + std::to_string(m_size) + (m_bindFails ? " failing to bind" : "");
            case Deactivate:
                return "deactivate #" + std::to_string(m_pick);
            default:
                return "next frame";
            }
        }
    };

    //! Empty when every placement of the heap is the one a byte model predicts (first fit at the larger of the
    //! device's and the heap's alignment, freed at deactivation or when binding fails), else the first difference.
    std::string RunHeap(uint64_t budget, uint64_t alignment, const std::vector<HeapStep>& steps)
    {
        // Each run has its own device and heap, so a rerun during shrinking starts from the same
        // state and gives the same answer.
        TestRhiEnvironment rhi;
        Ptr<TestAliasedHeap> heap = new TestAliasedHeap();
        AliasedHeapDescriptor descriptor;
        descriptor.m_budgetInBytes = budget;
        // Far more than the number of steps in a generated sequence, so no object is evicted and
        // evictions cannot influence the outcome.
        descriptor.m_cacheSize = 4096;
        descriptor.m_alignment = alignment;
        if (heap->Init(rhi.Device(0), descriptor) != ResultCode::Success)
        {
            return "the heap does not initialise";
        }
        VqTest::RecordingTrace trace;
        TestScope scope{ 0 };
        VqTest::Rhi::ByteRangeModel model(0, budget);
        // What the heap should hold now. It mirrors the model's held ranges and serves to pick and
        // release attachments by number.
        std::vector<std::pair<std::string, uint64_t>> active; // attachment and offset
        uint64_t watermark = 0;
        // Not reset between frames. A repeated name could find a cached object, no binding would
        // take place, and a step meant to fail at binding would succeed.
        std::size_t names = 0;
        std::string problem;

        // Deactivates what is left, compares the watermark and ends the frame. It also runs after
        // a difference was found, so the heap is wound down in any case, and a difference already
        // noted is never overwritten.
        auto endFrame = [&](const std::string& after)
        {
            for (const auto& [name, offset] : active)
            {
                heap->DeactivateBuffer(VQ::Name(name.c_str()), scope);
                model.Release(offset);
            }
            active.clear();
            if (heap->GetStatistics().m_watermarkSize != watermark && problem.empty())
            {
                problem = after + ": watermark " + std::to_string(heap->GetStatistics().m_watermarkSize) + ", the model " + std::to_string(watermark);
            }
            heap->End();
            // With everything deactivated, End has nothing to complain about. An assert here also
            // covers earlier steps of the run, since the trace is not cleared between them.
            if (!trace.Asserts().empty() && problem.empty())
            {
                problem = after + ": " + trace.Asserts()[0];
            }
            watermark = 0;
        };

        heap->Begin(TransientAttachmentPoolCompileFlags::None);
        for (std::size_t index = 0; index < steps.size() && problem.empty(); ++index)
        {
            const HeapStep& step = steps[index];
            const std::string after = "step " + std::to_string(index) + " (" + step.Text() + ")";
            switch (step.m_kind)
            {
            case HeapStep::Activate:
            {
                const std::string name = "A" + std::to_string(names++); // a new attachment: its object is created and bound
                // The test device asks for 256, so a heap alignment of 0 still gives steps of 256,
                // while 1024 overrides it. Place only looks for the range; it is held further
                // down, once the activation has succeeded.
                const auto placed = model.Place(step.m_size, std::max<uint64_t>(256, alignment), false);
                heap->m_bindResult = step.m_bindFails ? ResultCode::Fail : ResultCode::Success;
                DeviceBuffer* buffer = nullptr;
                const std::size_t records = heap->GetStatistics().m_attachments.size();
                const ResultCode result = heap->ActivateBuffer(Buffer(name.c_str(), step.m_size), scope, &buffer);
                // Running out of memory comes first: with no offset there is nothing to bind, so a
                // step marked as failing to bind then reports OutOfMemory.
                const ResultCode expected = !placed ? ResultCode::OutOfMemory : step.m_bindFails ? ResultCode::Fail : ResultCode::Success;
                if (result != expected)
                {
                    problem = after + ": result " + std::to_string(static_cast<int>(result)) + ", the model " + std::to_string(static_cast<int>(expected));
                    break;
                }
                // The watermark rises even if the binding fails afterwards, because the range was
                // placed. A 300-byte buffer placed at 0 that fails to bind still leaves it at 300
                // or more.
                if (placed)
                {
                    watermark = std::max(watermark, placed->first + step.m_size);
                }
                if (result != ResultCode::Success)
                {
                    if (heap->GetStatistics().m_attachments.size() != records)
                    {
                        problem = after + ": a failed activation was recorded";
                    }
                    break;
                }
                // Records are appended as attachments are activated and this frame does not ask
                // for sorting, so the last record is the one just made.
                const uint64_t offset = heap->GetStatistics().m_attachments.back().m_heapOffsetMin;
                if (offset != placed->first || buffer == nullptr)
                {
                    problem = after + ": placed at " + std::to_string(offset) + ", the model at " + std::to_string(placed->first);
                    break;
                }
                model.Hold(placed->first, placed->second);
                active.emplace_back(name, offset);
                break;
            }
            case HeapStep::Deactivate:
                // Without an active attachment the step does nothing. This avoids a modulo by zero
                // and keeps sequences valid from which shrinking has removed activations.
                if (!active.empty())
                {
                    const std::size_t pick = step.m_pick % active.size();
                    heap->DeactivateBuffer(VQ::Name(active[pick].first.c_str()), scope);
                    model.Release(active[pick].second);
                    active.erase(active.begin() + static_cast<std::ptrdiff_t>(pick));
                }
                break;
            case HeapStep::NextFrame:
                endFrame(after);
                heap->Begin(TransientAttachmentPoolCompileFlags::None);
                break;
            }
        }
        endFrame("the last frame");
        heap->Shutdown();
        return problem;
    }

    TEST(AliasedHeapOracle, PlacementsAreWhereAByteModelPutsThemAndAllBytesComeBack)
    {
        static const uint64_t alignments[] = { 0, 256, 512, 1024 };
        std::size_t sequences = 0;
        VqTest::ForEachRandomCase(40,
            [&](std::uint32_t seed, std::size_t round, std::mt19937& random)
            {
                // A number from 0 to bound - 1, so the bound must be at least 1.
                auto below = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
                // From 1 to 64 blocks of 256 bytes, and about half the time up to 255 bytes more,
                // so budgets that are no multiple of the alignment are tried too.
                const uint64_t budget = 256 * (1 + below(64)) + below(2) * below(256);
                const uint64_t alignment = alignments[below(std::size(alignments))];
                std::vector<HeapStep> sequence(1 + below(30));
                for (HeapStep& step : sequence)
                {
                    const std::size_t kind = below(10);
                    // Of ten values, 0 to 4 activate, 5 to 8 deactivate and 9 ends the frame.
                    // Activations slightly outnumber deactivations, so the heap tends to fill up
                    // and leave gaps.
                    step.m_kind = kind < 5 ? HeapStep::Activate : kind < 9 ? HeapStep::Deactivate : HeapStep::NextFrame;
                    // About one size in six is drawn from the whole range up to budget + 512 and
                    // may not fit at all; the others are at most a quarter of the budget plus one
                    // byte. With a budget of 4096 that means up to 4608 or up to 1025.
                    step.m_size = 1 + below(below(6) == 0 ? budget + 512 : budget / 4 + 1);
                    step.m_bindFails = below(6) == 0;
                    step.m_pick = below(64);
                }
                ++sequences;
                if (const std::string problem = RunHeap(budget, alignment, sequence); !problem.empty())
                {
                    // Keeps removing steps as long as the rest still fails with the same budget
                    // and alignment. The smaller sequence may fail in another way than the full
                    // one, so it is run once more for the message, which shows both problems.
                    const auto small = VqTest::ShrinkSequence(
                        sequence, [&](const std::vector<HeapStep>& candidate) { return !RunHeap(budget, alignment, candidate).empty(); });
                    std::string text;
                    for (const HeapStep& step : small)
                    {
                        text += (text.empty() ? "" : "; ") + step.Text();
                    }
                    ADD_FAILURE() << VqTest::SeedText(seed, round) << ", budget " << budget << ", alignment " << alignment << ": " << problem
                                  << "; shrunk to [" << text << "]: " << RunHeap(budget, alignment, small);
                    // Tells the driver whether this case passed.
                    return false;
                }
                return true;
            });
        std::printf("[ aliased heap ] %zu sequences\n", sequences);
    }
} // namespace AliasedHeapTests
