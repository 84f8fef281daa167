// Pixel reads of decoded image bytes through the pixel functions beside
// reading the same bytes directly. Images of 10^4, 10^5 and 10^6 pixels
// (100 x 100, 1,000 x 100 and 1,000 x 1,000), in two formats: 8-bit RGBA
// (every channel of every pixel read as a float) and 32-bit float R. Each
// function call finds the pixel's element from the image's width and format
// and converts it by the format; the direct loop knows both. Both must read
// the same values.

#include "RpiRows.h"

#include <Lumora/RPI.Public/RPIUtils.h>

#include <Lumora/RHI.Reflect/ImageDescriptor.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <vector>

namespace RpiBenchmark
{
    namespace
    {
        using VQ::RHI::Format;

        // The bytes are packed row after row with no padding, which the direct loops rely on when
        // they compute offsets.
        struct Image
        {
            VQ::RHI::ImageDescriptor m_descriptor;
            std::vector<uint8_t> m_bytes;
        };

        // R32_FLOAT gets whole floats and any other format gets random bytes. Random bytes read as
        // floats could form NaNs, which never equal themselves and would make Compare fail on
        // identical data.
        Image MakeImage(uint32_t width, uint32_t height, Format format, uint32_t bytesPerPixel)
        {
            Image image;
            image.m_descriptor = VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::None, width, height, format);
            // Widening the first factor makes the whole product std::size_t; 1,000 x 1,000 pixels
            // of 4 bytes take 4,000,000 bytes.
            image.m_bytes.resize(std::size_t(width) * height * bytesPerPixel);
            std::mt19937 random{ width * height };
            if (format == Format::R32_FLOAT)
            {
                std::uniform_real_distribution<float> value(0.0f, 1.0f);
                for (std::size_t offset = 0; offset < image.m_bytes.size(); offset += sizeof(float))
                {
                    const float chosen = value(random);
                    std::memcpy(&image.m_bytes[offset], &chosen, sizeof(float));
                }
            }
            else
            {
                // The standard does not allow uint8_t as this distribution's type, so it draws
                // ints, and 0 to 255 fits the cast.
                std::uniform_int_distribution<int> value(0, 255);
                for (uint8_t& byte : image.m_bytes)
                {
                    byte = static_cast<uint8_t>(value(random));
                }
            }
            return image;
        }

        // Equality is exact, with no tolerance. Both lists must have the same length and at least
        // one value, since back() is read at the end.
        void Compare(const std::vector<float>& ours, const std::vector<float>& peer, const char* what)
        {
            for (std::size_t index = 0; index < ours.size(); ++index)
            {
                if (ours[index] != peer[index])
                {
                    Disagree("%s: value %zu of %zu is %g through the pixel functions and %g read directly\n", what, index, ours.size(),
                        ours[index], peer[index]);
                }
            }
            // The values lie between 0 and 1, so a plain cast would turn nearly all of them into
            // 0; scaled, 0.5 adds 500. main returns 1 if the sink is still 0 at the end.
            g_sink += static_cast<std::size_t>(ours.back() * 1000.0f);
        }
    } // namespace

    void PixelReadRows(std::size_t pixels, int rounds, Rows& rows)
    {
        const uint32_t width = pixels >= 100000 ? 1000 : 100;
        // The division truncates, so pixels should be a multiple of the width: 150,050 would give
        // 150 rows of 1,000 and drop the last 50.
        const uint32_t height = static_cast<uint32_t>(pixels / width);

        {
            const Image image = MakeImage(width, height, Format::R8G8B8A8_UNORM, 4);
            const std::span<const uint8_t> bytes(image.m_bytes);
            // Each byte is one channel and yields one float, so 10^4 pixels need 40,000 values.
            std::vector<float> ours(image.m_bytes.size());
            std::vector<float> peer(image.m_bytes.size());
            const auto functions = [&]
            {
                // Restarting at 0 lets each round overwrite the same values. The direct loop walks
                // rows, pixels and channels in this order too, so equal indices mean the same
                // channel.
                std::size_t out = 0;
                for (uint32_t y = 0; y < height; ++y)
                {
                    for (uint32_t x = 0; x < width; ++x)
                    {
                        for (uint32_t component = 0; component < 4; ++component)
                        {
                            ours[out++] = VQ::RPI::GetImageDataPixelValue<float>(bytes, image.m_descriptor, x, y, component);
                        }
                    }
                }
            };
            const auto direct = [&]
            {
                std::size_t out = 0;
                for (uint32_t y = 0; y < height; ++y)
                {
                    for (uint32_t x = 0; x < width; ++x)
                    {
                        // For x = 3, y = 2 and width 100 this is (200 + 3) * 4 = byte 812, the
                        // pixel's first channel.
                        const uint8_t* pixel = &image.m_bytes[(std::size_t(y) * width + x) * 4];
                        for (uint32_t component = 0; component < 4; ++component)
                        {
                            // Unorm maps 0 to 0.0 and 255 to 1.0; 128 becomes about 0.502. The
                            // result has to match the pixel function's to the last bit.
                            peer[out++] = static_cast<float>(pixel[component]) / 255.0f;
                        }
                    }
                }
            };
            // main sorts rows by label, so the label stays the same at each size to keep its rows
            // together.
            rows.push_back(VqBenchmark::TimeInTurn("RGBA8 unorm, every channel", double(pixels), rounds, [] {}, { functions, direct }));
            Compare(ours, peer, "RGBA8");
        }
        {
            const Image image = MakeImage(width, height, Format::R32_FLOAT, 4);
            const std::span<const uint8_t> bytes(image.m_bytes);
            // One channel per pixel, so one float each, where the RGBA8 case needs four.
            std::vector<float> ours(pixels);
            std::vector<float> peer(pixels);
            const auto functions = [&]
            {
                std::size_t out = 0;
                for (uint32_t y = 0; y < height; ++y)
                {
                    for (uint32_t x = 0; x < width; ++x)
                    {
                        ours[out++] = VQ::RPI::GetImageDataPixelValue<float>(bytes, image.m_descriptor, x, y, 0);
                    }
                }
            };
            const auto direct = [&]
            {
                std::size_t out = 0;
                for (uint32_t y = 0; y < height; ++y)
                {
                    for (uint32_t x = 0; x < width; ++x)
                    {
                        // The bytes already hold a float, so this only copies them; memcpy avoids
                        // reading a byte array through a float pointer.
                        std::memcpy(&peer[out++], &image.m_bytes[(std::size_t(y) * width + x) * sizeof(float)], sizeof(float));
                    }
                }
            };
            rows.push_back(VqBenchmark::TimeInTurn("R32 float", double(pixels), rounds, [] {}, { functions, direct }));
            Compare(ours, peer, "R32 float");
        }
    }
} // namespace RpiBenchmark
