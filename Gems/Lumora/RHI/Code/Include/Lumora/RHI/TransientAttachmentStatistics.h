#pragma once
// What the transient attachment pools report about a frame: each heap's
// placements (attachment, byte range, activating and deactivating scope),
// the frame's scopes and the reserved bytes per kind of resource. Copies are
// deep. Also the compile flags a pool's frame is begun with.

#include <Lumora/RHI.Reflect/AttachmentEnums.h>
#include <Lumora/RHI.Reflect/Base.h>
#include <Lumora/RHI.Reflect/PlatformLimitsDescriptor.h>

#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RHI
{
    enum class AliasedResourceTypeFlags : uint32_t
    {
        None = 0,
        Buffer = 1u << static_cast<uint32_t>(AliasedResourceType::Buffer),
        Image = 1u << static_cast<uint32_t>(AliasedResourceType::Image),
        Rendertarget = 1u << static_cast<uint32_t>(AliasedResourceType::Rendertarget),
        All = Buffer | Image | Rendertarget
    };
    VQ_RHI_BITWISE_OPERATORS(AliasedResourceTypeFlags)

    enum class TransientAttachmentPoolCompileFlags : uint32_t
    {
        None = 0,
        //! Statistics sorted by activating scope, then by first byte.
        TrackStatistics = 2,
        //! Place and record only: no device object is created, cached or tracked.
        NoResourceAllocation = 4
    };
    VQ_RHI_BITWISE_OPERATORS(TransientAttachmentPoolCompileFlags)

    struct TransientAttachmentStatistics
    {
        struct Attachment
        {
            VQ::Name m_id;
            uint64_t m_heapOffsetMin = 0;
            uint64_t m_heapOffsetMax = 0; //!< inclusive
            uint64_t m_scopeOffsetMin = 0; //!< index of the activating scope
            uint64_t m_scopeOffsetMax = 0; //!< index of the deactivating scope; 0 until deactivated
            uint64_t m_sizeInBytes = 0;
            AliasedResourceType m_type = AliasedResourceType::Buffer;
        };

        struct Heap
        {
            VQ::Name m_name;
            uint64_t m_heapSize = 0;
            uint64_t m_watermarkSize = 0; //!< the highest end offset placed this frame
            VQStd::vector<Attachment> m_attachments;
            AliasedResourceTypeFlags m_resourceTypeFlags = AliasedResourceTypeFlags::None;
        };

        struct Scope
        {
            VQ::Name m_scopeId;
            HardwareQueueClass m_hardwareQueueClass = HardwareQueueClass::Graphics;
        };

        struct MemoryUsage
        {
            uint64_t m_buffersSize = 0;
            uint64_t m_imagesSize = 0;
            uint64_t m_rendertargetsSize = 0;
        };

        //! Set by a back end only.
        uint32_t m_allocationPolicy = 0;
        VQStd::vector<Scope> m_scopes;
        VQStd::vector<Heap> m_heaps;
        MemoryUsage m_reservedMemory;
    };
} // namespace VQ::RHI
