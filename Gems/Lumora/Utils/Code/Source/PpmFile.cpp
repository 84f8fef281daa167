#include <Lumora/Utils/PpmFile.h>

#include <VqCore/Debug/Report.h>

#include <cstdio>
#include <cstring>

namespace VQ::Utils::PpmFile
{
    VQStd::vector<uint8_t> CreatePpmFromImageBuffer(std::span<const uint8_t> buffer, const RHI::Size& size, RHI::Format format)
    {
        const bool bgra = format == RHI::Format::B8G8R8A8_UNORM;
        VQ_Assert(format == RHI::Format::R8G8B8A8_UNORM || bgra, "CreatePpmFromImageReadbackResult only supports R8G8B8A8_UNORM");

        char header[64];
        // Unsigned: a dimension past 2^31 printed as a negative number would give a header no reader accepts.
        const int headerLength = std::snprintf(header, sizeof(header), "P6\n%u %u\n255\n", static_cast<unsigned>(size.m_width),
            static_cast<unsigned>(size.m_height));
        const std::size_t pixelCount = static_cast<std::size_t>(size.m_width) * size.m_height;
        VQStd::vector<uint8_t> result;
        // Three bytes of every pixel counted in 64 bits wrap for the largest sizes: the vector came out a few
        // kilobytes long, and converting the pixels of the buffer wrote past it.
        if (pixelCount > (result.max_size() - static_cast<std::size_t>(headerLength)) / 3)
        {
            VQ_Error("PpmFile", false, "An image of %u x %u pixels does not fit in a PPM file in memory.", static_cast<unsigned>(size.m_width),
                static_cast<unsigned>(size.m_height));
            return result;
        }
        result.resize(static_cast<std::size_t>(headerLength) + pixelCount * 3, 0);
        std::memcpy(result.data(), header, static_cast<std::size_t>(headerLength));

        // A short buffer converts the pixels it holds; the rest of the image stays black.
        const std::size_t available = std::min(pixelCount, buffer.size() / 4);
        uint8_t* out = result.data() + headerLength;
        for (std::size_t i = 0; i < available; ++i)
        {
            const uint8_t* pixel = buffer.data() + i * 4;
            out[i * 3 + 0] = bgra ? pixel[2] : pixel[0];
            out[i * 3 + 1] = pixel[1];
            out[i * 3 + 2] = bgra ? pixel[0] : pixel[2];
        }
        return result;
    }
} // namespace VQ::Utils::PpmFile
