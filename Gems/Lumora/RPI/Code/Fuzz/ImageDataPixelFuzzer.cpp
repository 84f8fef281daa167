// libFuzzer entry point for the pixel reads of raw image bytes. The first
// three bytes choose a format, a width and a height (1 to 64); the rest is the
// image. Whenever the bytes hold a whole level of a readable format, every
// pixel and component is read as a colour, a float, an unsigned and a signed
// value: no read may leave the level, and normalised formats must give values
// in [-1, 1]. Unreadable formats must be reported and read as zero.

#include "../../../../../Code/Framework/VqCore/Fuzz/QuietTrace.h"

#include <Lumora/RPI.Public/RPIUtils.h>

#include <cmath>
#include <string_view>
#include <cstdint>
#include <cstdlib>

namespace
{
    using VQ::RHI::Format;

    bool IsBlockFormat(Format format)
    {
        return format == Format::BC1_UNORM || format == Format::BC1_UNORM_SRGB || format == Format::BC4_UNORM;
    }

    // Formats whose every read is a fraction: UNORM, SNORM, sRGB and the BC formats.
    bool IsNormalised(Format format)
    {
        const uint32_t value = static_cast<uint32_t>(format);
        return IsBlockFormat(format) || value == 35 || value == 46 ||
            (std::string_view(VQ::RHI::ToString(format)).find("NORM") != std::string_view::npos);
    }

    uint32_t ComponentCount(Format format)
    {
        const uint32_t value = static_cast<uint32_t>(format);
        return value == 35 ? 2 : value == 46 ? 1 : VQ::RHI::GetFormatComponentCount(format);
    }

    // Bytes of one component, from the format's name (32-bit, 16-bit or 8-bit channels): the format table has
    // no size for every readable format, so the level's size is worked out independently of it.
    std::size_t ComponentSize(Format format)
    {
        const std::string_view name = VQ::RHI::ToString(format);
        return name.find("32") != std::string_view::npos ? 4 : name.find("16") != std::string_view::npos ? 2 : 1;
    }

    std::size_t LevelSize(Format format, uint32_t width, uint32_t height)
    {
        if (IsBlockFormat(format))
        {
            return static_cast<std::size_t>((width + 3) / 4) * ((height + 3) / 4) * 8;
        }
        return ComponentSize(format) * ComponentCount(format) * width * height;
    }

    void CheckFraction(float value)
    {
        if (!(value >= -1.0f && value <= 1.0f))
        {
            std::abort();
        }
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static VqFuzz::QuietTrace trace;
    if (size < 3)
    {
        return 0;
    }
    const Format format = static_cast<Format>(data[0] % static_cast<uint32_t>(Format::Count));
    const uint32_t width = data[1] % 64 + 1;
    const uint32_t height = data[2] % 64 + 1;
    const std::span<const uint8_t> image(data + 3, size - 3);
    const VQ::RHI::ImageDescriptor descriptor =
        VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::ShaderRead, width, height, format);

    if (!VQ::RPI::IsImageDataPixelAPISupported(format))
    {
        // Nothing is read for a format that cannot be read, whatever the bytes.
        const VQ::Color color = VQ::RPI::GetImageDataPixelValue<VQ::Color>(image, descriptor, 0, 0);
        if (color.GetR() != 0.0f || color.GetA() != 0.0f || VQ::RPI::GetImageDataPixelValue<float>(image, descriptor, 0, 0) != 0.0f)
        {
            std::abort();
        }
        return 0;
    }
    if (image.size() < LevelSize(format, width, height))
    {
        return 0;
    }
    const uint32_t components = IsBlockFormat(format) ? 4 : ComponentCount(format);
    const bool normalised = IsNormalised(format);
    for (uint32_t y = 0; y < height; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            const VQ::Color color = VQ::RPI::GetImageDataPixelValue<VQ::Color>(image, descriptor, x, y);
            for (uint32_t c = 0; c < components; ++c)
            {
                const float value = VQ::RPI::GetImageDataPixelValue<float>(image, descriptor, x, y, c);
                if (normalised)
                {
                    CheckFraction(value);
                    CheckFraction(color.GetElement(static_cast<int>(c)));
                }
                (void)VQ::RPI::GetImageDataPixelValue<uint32_t>(image, descriptor, x, y, c);
                (void)VQ::RPI::GetImageDataPixelValue<int32_t>(image, descriptor, x, y, c);
            }
        }
    }
    return 0;
}
