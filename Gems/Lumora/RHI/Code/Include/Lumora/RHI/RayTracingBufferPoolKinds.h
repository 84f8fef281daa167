/*
 * Ties each pool kind to its creation data by position alone: an enumerator's value is the index
 * of its row in the constexpr table. No row names its kind, so an enumerator and its row must be
 * added, moved or removed together. The count derived from the enumeration sizes this table and
 * the pool array of RayTracingBufferPools.
 */
#pragma once
// The eleven buffer pools of ray tracing, in the one order that the members,
// getters, bind-flag queries and creation of both pools classes follow, with
// the name and heap level of each pool and the report of its failure.

#include <Lumora/RHI.Reflect/PoolDescriptors.h>

#include <array>
#include <cstddef>

namespace VQ::RHI
{
    // Values run from 0 without gaps because they serve as indices: Blas is 3 and so means the
    // fourth row, RayTracingBlasBufferPool.
    enum class RayTracingBufferPoolKind : size_t
    {
        ShaderTable = 0,
        Scratch,
        AabbStaging,
        Blas,
        DstImplicit,
        DstAddressesArray,
        DstSizesArray,
        SrcInfosArray,
        SrcInfosCount,
        TlasInstances,
        Tlas,
        // Not a pool; it must stay last, so that its value, 11 after Tlas at 10, equals the number
        // of kinds.
        Count
    };

    struct RayTracingBufferPoolKindInfo
    {
        // Both strings point to literals in the table below, so nothing has to free them.
        const char* m_poolName;
        HeapMemoryLevel m_heapMemoryLevel;
        const char* m_failureMessage;
    };

    inline constexpr size_t RayTracingBufferPoolCount = static_cast<size_t>(RayTracingBufferPoolKind::Count);

    // A forgotten row still compiles and leaves the last entry with null strings, whereas a
    // surplus row is a compile error.
    inline constexpr std::array<RayTracingBufferPoolKindInfo, RayTracingBufferPoolCount> RayTracingBufferPoolKinds = { {
        { "RayTracingShaderTableBufferPool", HeapMemoryLevel::Host, "Failed to initialize ray tracing shader table buffer pool" },
        { "RayTracingScratchBufferPool", HeapMemoryLevel::Device, "Failed to initialize ray tracing scratch buffer pool" },
        { "RayTracingAabbStagingBufferPool", HeapMemoryLevel::Device, "Failed to initialize ray tracing AABB staging buffer pool" },
        { "RayTracingBlasBufferPool", HeapMemoryLevel::Device, "Failed to initialize ray tracing BLAS buffer pool" },
        { "RayTracingDstImplicitBufferPool", HeapMemoryLevel::Device, "Failed to initialize ray tracing destination implicit buffer pool" },
        { "RayTracingDstAddressesArrayBufferPool", HeapMemoryLevel::Device,
            "Failed to initialize ray tracing destination addresses array buffer pool" },
        { "RayTracingDstSizesArrayBufferPool", HeapMemoryLevel::Device, "Failed to initialize ray tracing destination sizes array buffer pool" },
        { "RayTracingSrcInfosArrayBufferPool", HeapMemoryLevel::Device, "Failed to initialize ray tracing source infos array buffer pool" },
        { "RayTracingSrcInfosCountBufferPool", HeapMemoryLevel::Device, "Failed to initialize ray tracing source infos count buffer pool" },
        { "RayTracingTlasInstancesBufferPool", HeapMemoryLevel::Device, "Failed to initialize ray tracing TLAS instances buffer pool" },
        { "RayTracingTLASBufferPool", HeapMemoryLevel::Device, "Failed to initialize ray tracing TLAS buffer pool" },
    } };
} // namespace VQ::RHI
