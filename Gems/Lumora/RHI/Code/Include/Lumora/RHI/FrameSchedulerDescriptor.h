#pragma once
// What the frame scheduler is set up and compiled with: per device, the
// transient attachment pool's descriptor and the platform limits (keyed by
// device index), and how each frame is compiled: the compiler's options,
// the statistics gathered, the log level and the job policy.

#include <Lumora/RHI/Ptr.h>

#include <Lumora/RHI.Reflect/Base.h>
#include <Lumora/RHI.Reflect/PlatformLimitsDescriptor.h>

#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RHI
{
    enum class FrameSchedulerStatisticsFlags : uint32_t
    {
        None = 0,
        GatherCpuTimingStatistics = 1u << 1,
        //! The transient attachment pool gathers statistics while the frame graph compiles.
        GatherTransientAttachmentStatistics = 1u << 2,
        //! Memory statistics are compiled in the detailed form.
        GatherMemoryStatistics = 1u << 3,
        All = GatherTransientAttachmentStatistics | GatherMemoryStatistics | GatherCpuTimingStatistics
    };
    VQ_RHI_BITWISE_OPERATORS(FrameSchedulerStatisticsFlags)

    //! Options of the frame-graph compiler.
    enum class FrameSchedulerCompileFlags : uint32_t
    {
        None = 0,
        //! Every scope runs on the graphics queue; no cross-queue links.
        DisableAsyncQueues = 1u << 1,
        //! Every transient attachment lives for the whole frame.
        DisableAttachmentAliasing = 1u << 2,
        //! No queue keeps tight transient lifetimes inside an asynchronous window.
        DisableAttachmentAliasingAsyncQueue = 1u << 3,
        DisableGroupLifetimeExtension = 1u << 4,
        DisableLoadStoreOptimization = 1u << 5
    };
    VQ_RHI_BITWISE_OPERATORS(FrameSchedulerCompileFlags)

    enum class FrameSchedulerLogVerbosity : uint32_t
    {
        None = 0,
        Summary,
        Detailed
    };

    enum class JobPolicy : uint32_t
    {
        //! On the calling thread, one execute context at a time.
        Serial = 0,
        Parallel
    };

    struct FrameSchedulerDescriptor
    {
        VQStd::unordered_map<int, TransientAttachmentPoolDescriptor> m_transientAttachmentPoolDescriptors;
        VQStd::unordered_map<int, ConstPtr<PlatformLimitsDescriptor>> m_platformLimitsDescriptors;
    };

    struct FrameSchedulerCompileRequest
    {
        FrameSchedulerLogVerbosity m_logVerbosity = FrameSchedulerLogVerbosity::None;
        FrameSchedulerCompileFlags m_compileFlags = FrameSchedulerCompileFlags::None;
        FrameSchedulerStatisticsFlags m_statisticsFlags = FrameSchedulerStatisticsFlags::None;
        JobPolicy m_jobPolicy = JobPolicy::Serial;
        //! Shader resource groups one compile job takes; at least 1 with the parallel policy.
        uint32_t m_shaderResourceGroupCompilesPerJob = 1;
    };
} // namespace VQ::RHI
