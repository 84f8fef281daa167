#pragma once
// The kinds of views a shader reaches through the bindless heap, by index.

#include <cstdint>

namespace VQ::RHI
{
    enum class BindlessResourceType : uint32_t
    {
        ReadTexture = 0,
        ReadWriteTexture,
        //! Known to the device's bindless layout; shader resource groups do not record it.
        ReadCubeTexture,
        ReadBuffer,
        ReadWriteBuffer,
        //! The number of kinds; the kind of a bindless entry before any view is recorded.
        Count
    };
} // namespace VQ::RHI
