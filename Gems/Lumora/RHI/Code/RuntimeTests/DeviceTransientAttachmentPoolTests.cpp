/*
 * Checks the transient attachment pool of one device: which descriptors call for a pool, what a
 * repeated Init does, and what a round of Begin, scopes, heaps and End leaves in the statistics.
 * The test environment supplies a back end that writes its hook calls to a log, so the tests count
 * entries such as TransientPool0.InitInternal besides reading result codes. Error texts are caught
 * by a RecordingTrace created before the call under test.
 */
#include <Lumora/RHI/Scope.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/TestTransientAttachmentPool.h>
#include <RHI/ValidationScope.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestDeviceTransientAttachmentPool;
    using VqTest::Rhi::TestRhiEnvironment;

    // Writes the inherited id and queue class directly, so a scope with known values exists
    // without any further set-up.
    class NamedScope final : public Scope
    {
    public:
        NamedScope(const char* id, HardwareQueueClass queueClass)
        {
            m_id = VQ::Name(id);
            m_hardwareQueueClass = queueClass;
        }
    };

    TEST(DeviceTransientAttachmentPool, OnlyAFixedStrategyWithoutBudgetsNeedsNoPool)
    {
        struct Case
        {
            HeapAllocationParameters m_heap;
            uint64_t m_buffer, m_image, m_renderTarget;
            bool m_needed;
        };
        // Each later row changes one thing in the first: a render target budget of 1, a buffer
        // budget of 5, or a paging or memory hint strategy with all budgets at zero. A single such
        // change must be enough to need a pool.
        const Case cases[] = {
            { HeapAllocationParameters(), 0, 0, 0, false },
            { HeapAllocationParameters(), 0, 0, 1, true },
            { HeapAllocationParameters(), 5, 0, 0, true },
            { HeapAllocationParameters(HeapPagingParameters()), 0, 0, 0, true },
            { HeapAllocationParameters(HeapMemoryHintParameters()), 0, 0, 0, true },
        };
        for (const Case& c : cases)
        {
            TransientAttachmentPoolDescriptor descriptor;
            descriptor.m_heapParameters = c.m_heap;
            descriptor.m_bufferBudgetInBytes = c.m_buffer;
            descriptor.m_imageBudgetInBytes = c.m_image;
            descriptor.m_renderTargetBudgetInBytes = c.m_renderTarget;
            EXPECT_EQ(DeviceTransientAttachmentPool::NeedsTransientAttachmentPool(descriptor), c.m_needed)
                << static_cast<int>(c.m_heap.m_type) << " " << c.m_buffer << " " << c.m_renderTarget;
        }
    }

    TEST(DeviceTransientAttachmentPool, ASecondInitIsRefusedWithValidationOnOrOffAndKeepsTheHeaps)
    {
        TestRhiEnvironment rhi;
        for (bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            VqTest::Rhi::ValidationScope scope(validation);
            // Both rounds share one log and its counts add up. Without clearing it, the second
            // round would count two InitInternal calls and fail.
            rhi.Log().Clear();
            Ptr<DeviceTransientAttachmentPool> pool = DeviceTransientAttachmentPool::CreateRHITransientAttachmentPool();
            TransientAttachmentPoolDescriptor descriptor;
            descriptor.m_imageBudgetInBytes = 99;
            ASSERT_EQ(pool->Init(rhi.Device(0), descriptor), ResultCode::Success);
            // A different budget shows whether the refused call still stored its descriptor: the
            // pool must go on reporting 99, not 7.
            descriptor.m_imageBudgetInBytes = 7;
            VqTest::RecordingTrace trace;
            EXPECT_EQ(pool->Init(rhi.Device(0), descriptor), ResultCode::InvalidOperation);
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceTransientAttachmentPool: DeviceTransientAttachmentPool is already initialized!" });
            EXPECT_EQ(pool->GetDescriptor().m_imageBudgetInBytes, 99u);
            EXPECT_EQ(rhi.Log().Count("TransientPool0.InitInternal"), 1) << "the back end made its heaps again";
            pool->Shutdown();
        }
    }

    TEST(DeviceTransientAttachmentPool, KeepsTheFramesScopesAndReservedMemory)
    {
        TestRhiEnvironment rhi;
        Ptr<DeviceTransientAttachmentPool> created = DeviceTransientAttachmentPool::CreateRHITransientAttachmentPool();
        // The cast is unchecked and relies on the environment's factory making pools of the test
        // type.
        auto* pool = static_cast<TestDeviceTransientAttachmentPool*>(created.get());
        TransientAttachmentPoolDescriptor descriptor;
        descriptor.m_imageBudgetInBytes = 99;
        ASSERT_EQ(pool->Init(rhi.Device(0), descriptor), ResultCode::Success);
        EXPECT_EQ(pool->GetDescriptor().m_imageBudgetInBytes, 99u);
        {
            VqTest::Rhi::ValidationScope validation;
            VqTest::RecordingTrace trace;
            EXPECT_EQ(pool->Init(rhi.Device(0), descriptor), ResultCode::InvalidOperation);
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceTransientAttachmentPool: DeviceTransientAttachmentPool is already initialized!" });
        }

        TransientAttachmentStatistics::Heap heap;
        heap.m_heapSize = 1000;
        pool->Begin(TransientAttachmentPoolCompileFlags::TrackStatistics);
        NamedScope scope("Shadows", HardwareQueueClass::Compute);
        pool->BeginScope(scope);
        // Two heaps of 1000 bytes go whole to the render targets, giving 2000, and add nothing to
        // the buffers although that flag is set too.
        pool->CollectHeaps(AliasedResourceTypeFlags::Buffer | AliasedResourceTypeFlags::Rendertarget, { heap, heap });
        // With no render target flag the heap counts as buffer memory, so the image total comes
        // from the next call alone.
        pool->CollectHeaps(AliasedResourceTypeFlags::Buffer | AliasedResourceTypeFlags::Image, { heap });
        pool->CollectHeaps(AliasedResourceTypeFlags::Image, { heap });
        // A heap without a resource type must change none of the three totals.
        pool->CollectHeaps(AliasedResourceTypeFlags::None, { heap });
        pool->EndScope();
        pool->End();
        const TransientAttachmentStatistics& statistics = pool->GetStatistics();
        ASSERT_EQ(statistics.m_scopes.size(), 1u);
        EXPECT_EQ(statistics.m_scopes[0].m_scopeId.GetStringView(), "Shadows");
        EXPECT_EQ(statistics.m_scopes[0].m_hardwareQueueClass, HardwareQueueClass::Compute);
        EXPECT_EQ(statistics.m_reservedMemory.m_rendertargetsSize, 2000u) << "render targets take precedence over buffers";
        EXPECT_EQ(statistics.m_reservedMemory.m_buffersSize, 1000u) << "buffers take precedence over images";
        EXPECT_EQ(statistics.m_reservedMemory.m_imagesSize, 1000u);
        EXPECT_EQ(pool->GetCompileFlags(), TransientAttachmentPoolCompileFlags::TrackStatistics);

        // Two Begins in a row, with no End between them, must still leave empty statistics: the
        // Shadows scope and its 2000 bytes belong to the earlier frame.
        pool->Begin(TransientAttachmentPoolCompileFlags::None);
        pool->Begin(TransientAttachmentPoolCompileFlags::None);
        EXPECT_TRUE(pool->GetStatistics().m_scopes.empty());
        EXPECT_EQ(pool->GetStatistics().m_reservedMemory.m_rendertargetsSize, 0u);

        // The second Shutdown finds the pool already down and must not reach the back end, so the
        // hook is counted once.
        pool->Shutdown();
        pool->Shutdown();
        EXPECT_EQ(rhi.Log().Count("TransientPool0.ShutdownInternal"), 1);
        EXPECT_FALSE(pool->IsInitialized());
    }
} // namespace
