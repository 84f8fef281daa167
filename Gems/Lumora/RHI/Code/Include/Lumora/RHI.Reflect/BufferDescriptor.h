#pragma once
// What a GPU buffer is: its size, alignment, the ways it may be bound, the
// queue classes that share it and the device that owns it, if one does.
// Pools create buffers from it and transient pools key their caches on its hash.

#include <Lumora/RHI.Reflect/AttachmentEnums.h>

#include <optional>

namespace VQ::RHI
{
    namespace BufferBindFlagsNamespace
    {
        enum class BufferBindFlags : uint32_t
        {
            None = 0,
            InputAssembly = 1 << 0,
            DynamicInputAssembly = 1 << 1,
            Constant = 1 << 2,
            ShaderRead = 1 << 3,
            ShaderWrite = 1 << 4,
            ShaderReadWrite = ShaderRead | ShaderWrite,
            CopyRead = 1 << 5,
            CopyWrite = 1 << 6,
            Predication = 1 << 7,
            Indirect = 1 << 8,
            //! Buffers holding ray-tracing acceleration structures.
            RayTracingAccelerationStructure = 1 << 9,
        };
        VQ_RHI_BITWISE_OPERATORS(BufferBindFlags)
        VQ_RHI_ENUM_TYPE_INFO(BufferBindFlags, "BufferBindFlags", "{BC151340-958F-4EDA-802F-2F34566D4329}")
    } // namespace BufferBindFlagsNamespace
    using BufferBindFlagsNamespace::BufferBindFlags;

    struct BufferDescriptor
    {
        VQ_TYPE_INFO(BufferDescriptor, "{05321516-CDE4-451D-80A2-3D179AB3DB5D}")
        //! Registers BufferBindFlags too.
        static void Reflect(VQ::ReflectContext* context);

        BufferDescriptor() = default;
        BufferDescriptor(BufferBindFlags bindFlags, uint64_t byteCount);

        //! An empty owner index adds nothing; a set one adds its index and held flag.
        HashValue64 GetHash(HashValue64 seed = 0) const;

        uint64_t m_byteCount = 0;
        uint64_t m_alignment = 0; //!< 0 for none
        BufferBindFlags m_bindFlags = BufferBindFlags::None;
        HardwareQueueClassMask m_sharedQueueMask = HardwareQueueClassMask::All; //!< not stored
        std::optional<int32_t> m_ownerDeviceIndex;
    };

    //! The bind flags a buffer needs for a scope's use of it.
    BufferBindFlags GetBufferBindFlags(ScopeAttachmentUsage usage, ScopeAttachmentAccess access);
} // namespace VQ::RHI
