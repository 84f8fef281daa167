#pragma once
// The request and response records of buffer pools, one template for the
// device and the multi-device forms of mapping and streaming.

#include <Lumora/RHI.Reflect/BufferDescriptor.h>

#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RHI
{
    class Buffer;
    class DeviceBuffer;
    class DeviceFence;
    class Fence;

    template<class BufferClass>
    struct BufferMapRequestTemplate
    {
        BufferMapRequestTemplate() = default;
        BufferMapRequestTemplate(BufferClass& buffer, uint64_t offset, uint64_t size)
            : m_buffer(&buffer)
            , m_offset(offset)
            , m_size(size)
        {
        }

        BufferClass* m_buffer = nullptr;
        uint64_t m_offset = 0;
        uint64_t m_size = 0;
    };

    using DeviceBufferMapRequest = BufferMapRequestTemplate<DeviceBuffer>;
    using BufferMapRequest = BufferMapRequestTemplate<Buffer>;

    struct DeviceBufferMapResponse
    {
        void* m_mappedData = nullptr;
    };

    struct BufferMapResponse
    {
        VQStd::unordered_map<int, void*> m_mappedData;
    };

    template<class BufferClass, class FenceClass>
    struct BufferStreamRequestTemplate
    {
        //! Signalled by the back end when the upload is done; may be null.
        FenceClass* m_completionFence = nullptr;
        BufferClass* m_buffer = nullptr;
        uint64_t m_offset = 0;
        uint64_t m_size = 0;
        const void* m_source = nullptr;
    };

    using DeviceBufferStreamRequest = BufferStreamRequestTemplate<DeviceBuffer, DeviceFence>;
    using BufferStreamRequest = BufferStreamRequestTemplate<Buffer, Fence>;

    struct BufferInitRequest
    {
        Buffer* m_buffer = nullptr;
        //! The devices wanted; the pool's own mask limits it.
        uint32_t m_deviceMask = 0xFFFFFFFFu;
        const void* m_initialBytes = nullptr;
        BufferDescriptor m_descriptor;
    };

    struct BufferDeviceMaskRequest
    {
        Buffer* m_buffer = nullptr;
        uint32_t m_deviceMask = 0;
        const void* m_initialBytes = nullptr;
    };
} // namespace VQ::RHI
