#pragma once
// The image system's settings: the budget and mip bias of the system
// streaming pool and the budget of the system attachment pool.

#include <VqCore/RTTI/TypeInfo.h>

#include <cstdint>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    struct ImageSystemDescriptor
    {
        VQ_TYPE_INFO(ImageSystemDescriptor, "{319D14F6-F7F2-487A-AA6B-5800E328C79B}");
        static void Reflect(VQ::ReflectContext* context);

        uint64_t m_systemStreamingImagePoolSize = 0;
        int16_t m_systemStreamingImagePoolMipBias = 0;
        uint64_t m_systemAttachmentImagePoolSize = 512ull * 1024 * 1024;
    };
} // namespace VQ::RPI
