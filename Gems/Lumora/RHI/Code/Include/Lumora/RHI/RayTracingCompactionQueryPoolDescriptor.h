#pragma once
// What a ray-tracing compaction query pool is made with: its devices, and two
// objects that every device pool receives unchanged for the back end's use.

#include <Lumora/RHI/Object.h>

#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>

namespace VQ::RHI
{
    struct RayTracingCompactionQueryPoolDescriptor
    {
        MultiDevice::DeviceMask m_deviceMask = 0;
        Ptr<Object> m_readbackBufferPool;
        Ptr<Object> m_queryPool;
    };
} // namespace VQ::RHI
