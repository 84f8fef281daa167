#pragma once
// What a back end needs to make the native object of a device buffer: the
// buffer, its descriptor and its initial data (may be null).

#include <Lumora/RHI.Reflect/BufferDescriptor.h>

namespace VQ::RHI
{
    class DeviceBuffer;

    struct DeviceBufferInitRequest
    {
        DeviceBuffer* m_buffer = nullptr;
        BufferDescriptor m_descriptor;
        const void* m_initialBytes = nullptr;
    };
} // namespace VQ::RHI
