#pragma once
// What the rest of the renderer asks of the buffer system, reached through
// the interface registry: the common hardware buffer pools (one per common
// pool type, made on first use) and buffers made in memory from one of them.

#include <Lumora/RPI.Reflect/Buffer/BufferAsset.h>

#include <LumoraCore/Instance/InstanceData.h>

#include <Lumora/RHI/BufferPool.h>
#include <Lumora/RHI/Ptr.h>
#include <Lumora/RHI.Reflect/Format.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace VQ::RPI
{
    class Buffer;

    //! Asks for a buffer from a common pool.
    struct CommonBufferDescriptor
    {
        //! Name of the buffer asset and of the hardware buffer.
        VQStd::string m_bufferName;
        CommonBufferPoolType m_poolType = CommonBufferPoolType::Invalid;
        //! Bytes per element; also the buffer's alignment. Must not be 0.
        uint32_t m_elementSize = 1;
        //! Unknown gives a structured view, any other format a typed view of it.
        VQ::RHI::Format m_elementFormat = VQ::RHI::Format::Unknown;
        uint64_t m_byteCount = 0;
        //! m_byteCount bytes of initial contents, or null for none.
        const void* m_bufferData = nullptr;
        //! The buffer's identity is derived from its name, which must then be unique; only such buffers are found by name.
        bool m_isUniqueName = false;
        std::optional<int32_t> m_ownerDeviceIndex;
    };

    class BufferSystemInterface
    {
    public:
        VQ_RTTI(BufferSystemInterface, "{8A4C2E17-93B5-4D6F-A0E8-5C7B1D3F9A26}");

        static BufferSystemInterface* Get() { return VQ::Interface<BufferSystemInterface>::Get(); }

        virtual ~BufferSystemInterface() = default;

        //! The pool of the type, made on first use; null for Invalid or an unknown type (reported), before Init, or
        //! when the hardware refuses the pool.
        virtual VQ::RHI::Ptr<VQ::RHI::BufferPool> GetCommonBufferPool(CommonBufferPoolType poolType) = 0;
        //! A buffer built in memory from the descriptor; null (reported) when the unique name is taken, the pool
        //! cannot be had, or the asset or the buffer fails.
        virtual VQ::Data::Instance<Buffer> CreateBufferFromCommonPool(const CommonBufferDescriptor& descriptor) = 0;
        //! The live buffer made with that unique name, or null.
        virtual VQ::Data::Instance<Buffer> FindCommonBuffer(std::string_view uniqueBufferName) = 0;
    };
} // namespace VQ::RPI
