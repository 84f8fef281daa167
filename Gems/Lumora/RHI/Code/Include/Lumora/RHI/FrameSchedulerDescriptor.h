#pragma once
// What the frame scheduler is set up and compiled with: per device, the
// transient attachment pool's descriptor and the platform limits (keyed by
// device index), and the statistics a frame compilation gathers.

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
        GatherTransientAttachmentStatistics = 1u << 0,
        GatherMemoryStatistics = 1u << 1,
        GatherCpuTimingStatistics = 1u << 2,
        All = GatherTransientAttachmentStatistics | GatherMemoryStatistics | GatherCpuTimingStatistics
    };
    VQ_RHI_BITWISE_OPERATORS(FrameSchedulerStatisticsFlags)

    struct FrameSchedulerDescriptor
    {
        VQStd::unordered_map<int, TransientAttachmentPoolDescriptor> m_transientAttachmentPoolDescriptors;
        VQStd::unordered_map<int, ConstPtr<PlatformLimitsDescriptor>> m_platformLimitsDescriptors;
    };

    struct FrameSchedulerCompileRequest
    {
        FrameSchedulerStatisticsFlags m_statisticsFlags = FrameSchedulerStatisticsFlags::None;
    };
} // namespace VQ::RHI
