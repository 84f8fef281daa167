/*
 * Reads single pixels out of raw image bytes on the CPU, as colours, floats or integers. A
 * coordinate is first turned into an index pair, then a switch on the format picks how many bytes
 * to copy and how to convert them. The public reads run this over a view that knows its length,
 * and look afterwards at whether the read left the bytes or the pixel lay outside the image; in
 * both cases the answer is zero. The sub-image functions fetch the bytes and descriptor of one mip
 * level and array slice from a ready asset and go down the same path. A format the switch doesn't
 * handle is reported and also reads as zero.
 */
#include <Lumora/RPI.Public/RPIUtils.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace VQ::RPI
{
    namespace
    {
        using RHI::Format;

        // The two format values without a name of their own: an sRGB two-channel and one-channel 8-bit format.
        constexpr Format FormatR8G8Srgb = static_cast<Format>(35);
        constexpr Format FormatR8Srgb = static_cast<Format>(46);

        // Filled once so that an sRGB byte reads as a table lookup.
        const std::array<float, 256> s_srgbToLinear = []
        {
            // One entry per byte value, so a uint8_t index can't leave the table.
            std::array<float, 256> table{};
            for (std::size_t i = 0; i < table.size(); ++i)
            {
                const double c = static_cast<double>(i) / 255.0;
                // The sRGB curve is linear near black and a power curve above. Byte 10 is 0.0392
                // and takes the linear part, giving about 0.0030; byte 11 is 0.0431 and takes the
                // power; byte 128 gives about 0.216. The sum is done in double and narrowed once
                // at the end.
                table[i] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
            }
            return table;
        }();

        //! The bytes a read may touch. A read outside them gives zero and marks the whole read as outside, so that
        //! the public reads, which know the bytes' length, answer zero for it. The internal readers on a bare
        //! pointer trust their caller, as before, and pass no length.
        struct ImageBytes
        {
            const uint8_t* m_data = nullptr;
            // The default is the largest size there is, so a view built from a pointer alone
            // passes the length check for any realistic index.
            std::size_t m_size = std::numeric_limits<std::size_t>::max();
            // Mutable because the readers take the view by const reference. It is set on a failed
            // read and not reset, so one view must serve one public read; sharing it would make
            // later good reads come back as zero.
            mutable bool m_outside = false;

            // The index counts elements of T, not bytes. T must be trivially copyable, since its
            // bytes are copied over a value-initialised object.
            template<typename T>
            T Read(std::size_t index) const
            {
                T value{};
                // Dividing the size, rather than multiplying the index, keeps a huge index from
                // overflowing past the check. With 10 bytes and a 4-byte T, 10 / 4 - 1 = 1 is the
                // last whole element; element 2 would need bytes 8 to 11. When not even one
                // element fits, the subtraction wraps to the maximum, and the second test catches
                // that case.
                if (index > (m_size / sizeof(T)) - 1 || m_size < sizeof(T))
                {
                    m_outside = true;
                    return value;
                }
                std::memcpy(&value, m_data + index * sizeof(T), sizeof(T));
                return value;
            }
            uint8_t operator[](std::size_t index) const { return Read<uint8_t>(index); }
        };

        // The bytes carry no alignment promise, so every element is copied out.
        template<typename T>
        T Element(const ImageBytes& data, std::size_t elementIndex)
        {
            return data.Read<T>(elementIndex);
        }

        float Srgb(uint8_t value) { return s_srgbToLinear[value]; }
        float Unorm8(uint8_t value) { return static_cast<float>(value) / 255.0f; }
        float Unorm16(uint16_t value) { return static_cast<float>(value) / 65535.0f; }
        // Maps -127..127 to -1..1. The byte -128 is clamped to -127 first, so both read as exactly
        // -1; 0 gives 127 / 254 * 2 - 1 = 0 and 127 gives 1.
        float Snorm8(int8_t value)
        {
            return ((static_cast<float>(std::max<int>(value, -127)) + 127.0f) / 254.0f) * 2.0f - 1.0f;
        }
        // Same scheme as for 8 bits: -32768 and -32767 both read as -1, and 0 stays exactly 0.
        float Snorm16(int16_t value)
        {
            return ((static_cast<float>(std::max<int>(value, -32767)) + 32767.0f) / 65534.0f) * 2.0f - 1.0f;
        }

        // IEEE 754 binary16 widened to binary32, subnormals, infinities and NaNs included.
        float Half(uint16_t bits)
        {
            // Moves the sign from bit 15 to bit 31, where binary32 keeps it.
            const uint32_t sign = static_cast<uint32_t>(bits & 0x8000u) << 16;
            const uint32_t exponent = (bits >> 10) & 0x1Fu;
            const uint32_t mantissa = bits & 0x3FFu;
            float magnitude;
            if (exponent == 0)
            {
                // Subnormals have no implied leading one: the value is mantissa * 2^-24, so bits
                // 0x0001 give 2^-24 and a zero mantissa gives zero.
                magnitude = std::ldexp(static_cast<float>(mantissa), -24);
            }
            else if (exponent == 0x1F)
            {
                // All exponent bits set means infinity or NaN. The mantissa is shifted along, so a
                // zero one stays infinity and a nonzero one stays a NaN.
                uint32_t special = 0x7F800000u | (mantissa << 13);
                std::memcpy(&magnitude, &special, sizeof(float));
            }
            else
            {
                // 0x400 puts back the implied leading one. The 25 is the exponent bias 15 plus the
                // 10 mantissa bits: 0x3C00 has exponent 15 and mantissa 0, so 1024 * 2^-10 = 1.
                magnitude = std::ldexp(static_cast<float>(mantissa | 0x400u), static_cast<int>(exponent) - 25);
            }
            uint32_t result;
            std::memcpy(&result, &magnitude, sizeof(float));
            // The sign goes in as a bit and not by a multiplication, so 0x8000 becomes negative
            // zero and a NaN keeps its sign.
            result |= sign;
            float value;
            std::memcpy(&value, &result, sizeof(float));
            return value;
        }

        // A channel of a decoded BC1 colour stored back as a byte, for the sRGB table.
        uint8_t ChannelByte(float channel) { return static_cast<uint8_t>(static_cast<int>(channel * 255.0f) & 0xFF); }

        // Blocks are copied out: image data carries no alignment promise, and a block read in place
        // from an odd offset is undefined behaviour.
        template<class Block>
        Block BlockAt(const ImageBytes& data, std::size_t blockIndex)
        {
            // The index counts whole blocks, so sizeof(Block) has to equal the size of a block in
            // the data; a member added to a block type would shift every block after the first.
            return data.Read<Block>(blockIndex);
        }
        BC1Block Bc1At(const ImageBytes& data, std::size_t blockIndex) { return BlockAt<BC1Block>(data, blockIndex); }
        BC4Block Bc4At(const ImageBytes& data, std::size_t blockIndex) { return BlockAt<BC4Block>(data, blockIndex); }

        // Decides two things that must agree: whether an index pair means block and texel, and
        // whether a pixel counts as having four components. A new block format has to be added
        // here as well as to the readers' switches.
        bool IsBlockFormat(Format format)
        {
            return format == Format::BC1_UNORM || format == Format::BC1_UNORM_SRGB || format == Format::BC4_UNORM;
        }

        // The two unnamed values are answered here, before the RHI is asked. The count scales the
        // pixel index, so a wrong one would misplace every pixel but the first.
        uint32_t ComponentCount(Format format)
        {
            if (format == FormatR8G8Srgb)
            {
                return 2;
            }
            if (format == FormatR8Srgb)
            {
                return 1;
            }
            return RHI::GetFormatComponentCount(format);
        }

        // The readers call this from their default case and then return zero themselves, so
        // nothing here supplies a value.
        void ReportUnsupported(Format format)
        {
            VQ_Assert(false, "Unsupported pixel format: %s", RHI::ToString(format));
        }

        // Red is in the top 5 bits, green in the middle 6 and blue in the low 5, each divided by
        // its own maximum. 0xF800 gives (1, 0, 0) and 0x07E0 gives (0, 1, 0); alpha is 1.
        VQ::Color Expand565(uint16_t value)
        {
            return VQ::Color(
                static_cast<float>((value >> 11) & 0x1Fu) / 31.0f, static_cast<float>((value >> 5) & 0x3Fu) / 63.0f,
                static_cast<float>(value & 0x1Fu) / 31.0f, 1.0f);
        }

        // Shared body of the single-pixel sub-image reads. An asset that isn't ready or a level
        // without bytes gives zero, which a caller can't tell from a stored zero.
        template<typename T>
        T ReadSubImage(
            const Data::Asset<StreamingImageAsset>& imageAsset, uint32_t x, uint32_t y, uint32_t component, uint32_t mipLevel,
            uint32_t arraySlice)
        {
            if (!imageAsset.IsReady())
            {
                return T(0);
            }
            const std::span<const uint8_t> bytes = imageAsset->GetSubImageData(mipLevel, arraySlice);
            if (bytes.empty())
            {
                return T(0);
            }
            // The descriptor must be the one for this mip level: its width sets the row length,
            // and that of another level would index the wrong rows.
            return GetImageDataPixelValue<T>(bytes, imageAsset->GetImageDescriptorForMipLevel(mipLevel), x, y, component);
        }
    } // namespace

    // Decodes one texel, numbered 0 to 15 row by row from the block's first row. The result is in
    // the space the colours are stored in; the reader for the sRGB format converts it afterwards.
    VQ::Color BC1Block::GetBlockColor(std::size_t texelIndex) const
    {
        if (texelIndex > 15)
        {
            VQ_Assert(false, "Unsupported pixel index for BC1: %zu", texelIndex);
            // Wrapping keeps the row lookup below inside the four selector bytes if execution goes
            // on after the report: 17 becomes 1.
            texelIndex %= 16;
        }
        // Each selector byte holds one row of four texels, 2 bits each, lowest bits first. Texel 6
        // is in byte 1 at shift 12 % 8 = 4, so bits 4 and 5.
        const uint32_t selector = (m_selectors[texelIndex / 4] >> ((2 * texelIndex) % 8)) & 0x3u;
        const VQ::Color color0 = Expand565(m_color0);
        const VQ::Color color1 = Expand565(m_color1);
        // The order of the two raw 16-bit values is itself the mode flag, so they have to be
        // compared before expansion and must not be swapped.
        const bool fourColors = m_color0 > m_color1;
        switch (selector)
        {
        case 0:
            return color0;
        case 1:
            return color1;
        case 2:
            // Selector 2 lies a third of the way to color1 in four-colour mode and halfway in the
            // other mode.
            return color0 + (color1 - color0) * (fourColors ? 1.0f / 3.0f : 0.5f);
        default:
            // Selector 3 is the second interpolated colour in four-colour mode; otherwise it is
            // the zero colour, whatever the end points are.
            return fourColors ? color0 + (color1 - color0) * (2.0f / 3.0f) : VQ::Color(0.0f);
        }
    }

    // Decodes one texel from two 8-bit end points and a 3-bit code per texel. The order of the end
    // points chooses between six interpolated values, and four plus the constants 0 and 1.
    VQ::Color BC4Block::GetBlockColor(std::size_t texelIndex) const
    {
        if (texelIndex > 15)
        {
            VQ_Assert(false, "Unsupported pixel index for BC4: %zu", texelIndex);
            texelIndex %= 16;
        }
        uint64_t bits;
        std::memcpy(&bits, this, sizeof(bits));
        // Shifting by 16 skips the two end point bytes, which takes the first byte as the lowest,
        // so a little-endian host. Texel 5 has its code at bit 31, and texel 15 ends at bit 63,
        // the last of the 64.
        const uint32_t code = static_cast<uint32_t>((bits >> (16 + 3 * texelIndex)) & 0x7u);
        const float r0 = static_cast<float>(m_red0) / 255.0f;
        const float r1 = static_cast<float>(m_red1) / 255.0f;
        if (code == 0)
        {
            return VQ::Color(r0, r0, r0, 1.0f);
        }
        if (code == 1)
        {
            return VQ::Color(r1, r1, r1, 1.0f);
        }
        if (m_red0 > m_red1)
        {
            // Codes 2 to 7 are steps of a seventh from r0 to r1. With end points 255 and 0, code 2
            // gives 1 - 1/7, about 0.857.
            return VQ::Color(r0 + (r1 - r0) * static_cast<float>(code - 1) / 7.0f);
        }
        if (code <= 5)
        {
            // Codes 2 to 5 are steps of a fifth here. With end points 0 and 255, code 3 gives 2/5
            // = 0.4. Equal end points also come this way.
            return VQ::Color(r0 + (r1 - r0) * static_cast<float>(code - 1) / 5.0f);
        }
        // The two codes left, 6 and 7, stand for the constants 0 and 1 and ignore the end points.
        return VQ::Color(code == 6 ? 0.0f : 1.0f);
    }

    namespace Internal
    {
        // Returns a pair whose meaning depends on the format: for block formats the block's index
        // and the texel within it, otherwise the index of the pixel's first channel and 0. Neither
        // is a byte offset; the readers scale by the element size. Coordinates aren't checked
        // here.
        PixelIndex GetPixelIndex(uint32_t width, Format format, uint32_t x, uint32_t y)
        {
            if (IsBlockFormat(format))
            {
                // Block rows are stored rounded up to whole blocks; rounding down would read the next row's
                // blocks for every level whose width is no multiple of 4, and past the data on its last row.
                const std::size_t blocksPerRow = (static_cast<std::size_t>(width) + 3) / 4;
                // For width 10 and pixel (5, 6) there are 3 blocks per row, so the block is 3 * 1
                // + 1 = 4 and the texel is 24 % 16 + 1 = 9.
                return { blocksPerRow * (y / 4) + x / 4, ((static_cast<std::size_t>(y) * 4) % 16) + (x % 4) };
            }
            // Rows are taken as tightly packed. For width 10, two channels and pixel (3, 2) this
            // is (3 + 20) * 2 = 46. Widening first keeps y * width from overflowing 32 bits.
            return { (static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * width) * ComponentCount(format), 0 };
        }

        // Channels that a format lacks are filled with 0, and a missing alpha with 1, except for
        // A8, which fills its colour channels with 0.
        VQ::Color RetrieveColorValue(const ImageBytes& data, PixelIndex index, Format format)
        {
            const std::size_t i = index.first;
            // These helpers add a channel number to the pixel's first element and copy a value of
            // the channel's stored width. They suit the formats with separate channels; the block
            // cases use the index as a block number instead.
            const auto f32 = [&](std::size_t c) { return Element<float>(data, i + c); };
            const auto f16 = [&](std::size_t c) { return Half(Element<uint16_t>(data, i + c)); };
            const auto u16 = [&](std::size_t c) { return Unorm16(Element<uint16_t>(data, i + c)); };
            const auto s16 = [&](std::size_t c) { return Snorm16(Element<int16_t>(data, i + c)); };
            const auto u8 = [&](std::size_t c) { return Unorm8(data[i + c]); };
            const auto srgb = [&](std::size_t c) { return Srgb(data[i + c]); };
            const auto s8 = [&](std::size_t c) { return Snorm8(static_cast<int8_t>(data[i + c])); };

            // The two unnamed formats are no enumerators, so they are matched before the switch.
            if (format == FormatR8G8Srgb)
            {
                return VQ::Color(srgb(0), srgb(1), 0.0f, 1.0f);
            }
            if (format == FormatR8Srgb)
            {
                return VQ::Color(srgb(0), 0.0f, 0.0f, 1.0f);
            }
            switch (format)
            {
            case Format::R32G32B32A32_FLOAT:
                return VQ::Color(f32(0), f32(1), f32(2), f32(3));
            case Format::R32G32B32_FLOAT:
                return VQ::Color(f32(0), f32(1), f32(2), 1.0f);
            case Format::R32G32_FLOAT:
                return VQ::Color(f32(0), f32(1), 0.0f, 1.0f);
            case Format::D32_FLOAT:
            case Format::R32_FLOAT:
                return VQ::Color(f32(0), 0.0f, 0.0f, 1.0f);
            case Format::R16G16B16A16_FLOAT:
                return VQ::Color(f16(0), f16(1), f16(2), f16(3));
            case Format::R16G16_FLOAT:
                return VQ::Color(f16(0), f16(1), 0.0f, 1.0f);
            case Format::R16_FLOAT:
                return VQ::Color(f16(0), 0.0f, 0.0f, 1.0f);
            case Format::R16G16B16A16_UNORM:
                return VQ::Color(u16(0), u16(1), u16(2), u16(3));
            case Format::R16G16_UNORM:
                return VQ::Color(u16(0), u16(1), 0.0f, 1.0f);
            case Format::D16_UNORM:
            case Format::R16_UNORM:
                return VQ::Color(u16(0), 0.0f, 0.0f, 1.0f);
            case Format::R16G16B16A16_SNORM:
                return VQ::Color(s16(0), s16(1), s16(2), s16(3));
            case Format::R16G16_SNORM:
                return VQ::Color(s16(0), s16(1), 0.0f, 1.0f);
            case Format::R16_SNORM:
                return VQ::Color(s16(0), 0.0f, 0.0f, 1.0f);
            case Format::R8G8B8A8_UNORM:
                return VQ::Color(u8(0), u8(1), u8(2), u8(3));
            case Format::R8G8B8A8_UNORM_SRGB:
                return VQ::Color(srgb(0), srgb(1), srgb(2), srgb(3));
            case Format::R8G8B8A8_SNORM:
                return VQ::Color(s8(0), s8(1), s8(2), s8(3));
            case Format::R8G8_UNORM:
                return VQ::Color(u8(0), u8(1), 0.0f, 1.0f);
            case Format::R8G8_SNORM:
                return VQ::Color(s8(0), s8(1), 0.0f, 1.0f);
            case Format::R8_UNORM:
                return VQ::Color(u8(0), 0.0f, 0.0f, 1.0f);
            case Format::R8_SNORM:
                return VQ::Color(s8(0), 0.0f, 0.0f, 1.0f);
            case Format::A8_UNORM:
                return VQ::Color(0.0f, 0.0f, 0.0f, u8(0));
            case Format::A8B8G8R8_UNORM:
                // The channels lie in memory as alpha, blue, green, red, so they are picked in
                // reverse to give a red-first colour.
                return VQ::Color(u8(3), u8(2), u8(1), u8(0));
            case Format::A8B8G8R8_UNORM_SRGB:
                return VQ::Color(srgb(3), srgb(2), srgb(1), srgb(0));
            case Format::A8B8G8R8_SNORM:
                return VQ::Color(s8(3), s8(2), s8(1), s8(0));
            case Format::BC1_UNORM:
                return Bc1At(data, i).GetBlockColor(index.second);
            case Format::BC1_UNORM_SRGB:
            {
                // The block is decoded and interpolated on the stored values first, and each
                // channel is converted to linear after that. Converting the end points first would
                // give other in-between colours. A red of 16/31 becomes byte 131, the fraction
                // being cut off, and then goes through the table.
                const VQ::Color color = Bc1At(data, i).GetBlockColor(index.second);
                return VQ::Color(
                    Srgb(ChannelByte(color.GetR())), Srgb(ChannelByte(color.GetG())), Srgb(ChannelByte(color.GetB())),
                    Srgb(ChannelByte(color.GetA())));
            }
            case Format::BC4_UNORM:
                return Bc4At(data, i).GetBlockColor(index.second);
            default:
                ReportUnsupported(format);
                return VQ::Color(0.0f);
            }
        }

        // Reads one channel without building a colour, block formats aside. The component counts
        // channels in stored order, so component 0 of an A8B8G8R8 format is the byte the colour
        // read puts in alpha.
        float RetrieveFloatValue(const ImageBytes& data, PixelIndex index, uint32_t component, Format format)
        {
            // Meaningful for formats with separate channels. The block cases below go back to
            // index.first, because there the component picks a channel of the decoded texel;
            // adding it to the index would move on to another block.
            const std::size_t e = index.first + component;
            if (format == FormatR8G8Srgb || format == FormatR8Srgb)
            {
                return Srgb(data[e]);
            }
            switch (format)
            {
            case Format::R32G32B32A32_FLOAT:
            case Format::R32G32B32_FLOAT:
            case Format::R32G32_FLOAT:
            case Format::D32_FLOAT:
            case Format::R32_FLOAT:
                return Element<float>(data, e);
            case Format::R16G16B16A16_FLOAT:
            case Format::R16G16_FLOAT:
            case Format::R16_FLOAT:
                return Half(Element<uint16_t>(data, e));
            case Format::R16G16B16A16_UNORM:
            case Format::R16G16_UNORM:
            case Format::D16_UNORM:
            case Format::R16_UNORM:
                return Unorm16(Element<uint16_t>(data, e));
            case Format::R16G16B16A16_SNORM:
            case Format::R16G16_SNORM:
            case Format::R16_SNORM:
                return Snorm16(Element<int16_t>(data, e));
            case Format::R8G8B8A8_UNORM:
            case Format::R8G8_UNORM:
            case Format::R8_UNORM:
            case Format::A8_UNORM:
            case Format::A8B8G8R8_UNORM:
                return Unorm8(data[e]);
            case Format::R8G8B8A8_UNORM_SRGB:
            case Format::A8B8G8R8_UNORM_SRGB:
                return Srgb(data[e]);
            case Format::R8G8B8A8_SNORM:
            case Format::R8G8_SNORM:
            case Format::R8_SNORM:
            case Format::A8B8G8R8_SNORM:
                return Snorm8(static_cast<int8_t>(data[e]));
            case Format::BC1_UNORM:
                return Bc1At(data, index.first).GetBlockColor(index.second).GetElement(static_cast<int>(component));
            case Format::BC1_UNORM_SRGB:
                return Srgb(ChannelByte(Bc1At(data, index.first).GetBlockColor(index.second).GetElement(static_cast<int>(component))));
            case Format::BC4_UNORM:
                return Bc4At(data, index.first).GetBlockColor(index.second).GetElement(static_cast<int>(component));
            default:
                ReportUnsupported(format);
                return 0.0f;
            }
        }

        // Accepts the UINT formats; others, UNORM ones included, are reported and read as 0 rather
        // than converted.
        uint32_t RetrieveUintValue(const ImageBytes& data, PixelIndex index, uint32_t component, Format format)
        {
            const std::size_t e = index.first + component;
            switch (format)
            {
            case Format::R32G32B32A32_UINT:
            case Format::R32G32B32_UINT:
            case Format::R32G32_UINT:
            case Format::R32_UINT:
                return Element<uint32_t>(data, e);
            case Format::R16G16B16A16_UINT:
            case Format::R16G16_UINT:
            case Format::R16_UINT:
                // The stored value, widened: dividing by the maximum would leave only 0 or 1.
                return Element<uint16_t>(data, e);
            case Format::R8G8B8A8_UINT:
            case Format::R8G8_UINT:
            case Format::R8_UINT:
                return data[e];
            default:
                ReportUnsupported(format);
                return 0;
            }
        }

        // The signed counterpart, for the SINT formats. The element type matters here: a copy into
        // an unsigned type would lose the sign when widened to 32 bits.
        int32_t RetrieveIntValue(const ImageBytes& data, PixelIndex index, uint32_t component, Format format)
        {
            const std::size_t e = index.first + component;
            switch (format)
            {
            case Format::R32G32B32A32_SINT:
            case Format::R32G32B32_SINT:
            case Format::R32G32_SINT:
            case Format::R32_SINT:
                return Element<int32_t>(data, e);
            case Format::R16G16B16A16_SINT:
            case Format::R16G16_SINT:
            case Format::R16_SINT:
                // The stored value, sign-extended: dividing by the maximum would leave only -1, 0 or 1.
                return Element<int16_t>(data, e);
            case Format::R8G8B8A8_SINT:
            case Format::R8G8_SINT:
            case Format::R8_SINT:
                // A signed byte, not the unsigned one divided by 127 (which read -1 as 2).
                return static_cast<int8_t>(data[e]);
            default:
                ReportUnsupported(format);
                return 0;
            }
        }

        VQ::Color RetrieveColorValue(const uint8_t* data, PixelIndex index, Format format)
        {
            // The braces set the pointer alone, so the size keeps its default. The view is a
            // temporary, and its outside mark is dropped with it.
            return RetrieveColorValue(ImageBytes{ data }, index, format);
        }
        float RetrieveFloatValue(const uint8_t* data, PixelIndex index, uint32_t component, Format format)
        {
            return RetrieveFloatValue(ImageBytes{ data }, index, component, format);
        }
        uint32_t RetrieveUintValue(const uint8_t* data, PixelIndex index, uint32_t component, Format format)
        {
            return RetrieveUintValue(ImageBytes{ data }, index, component, format);
        }
        int32_t RetrieveIntValue(const uint8_t* data, PixelIndex index, uint32_t component, Format format)
        {
            return RetrieveIntValue(ImageBytes{ data }, index, component, format);
        }
    } // namespace Internal

    // Tests the number behind the enumerator, so renumbering the enum would change the answers.
    // The two unnamed formats, 35 and 46, fall in the range from 34 to 50.
    bool IsImageDataPixelAPISupported(Format format)
    {
        const uint32_t value = static_cast<uint32_t>(format);
        return (value >= 1 && value <= 14) || (value >= 19 && value <= 32) || (value >= 34 && value <= 50) || value == 55 ||
            value == 56 || value == 61 || (value >= 142 && value <= 144);
    }

    namespace
    {
        Internal::PixelIndex IndexIn(const RHI::ImageDescriptor& descriptor, uint32_t x, uint32_t y)
        {
            return Internal::GetPixelIndex(descriptor.m_size.m_width, descriptor.m_format, x, y);
        }

        //! Whether the pixel and its component lie in the image. Past a row the layout holds the next row, past a
        //! pixel's components the next pixel: bytes that are there, but no part of what was asked for.
        uint32_t PixelComponents(const RHI::ImageDescriptor& descriptor)
        {
            // A texel of a block format decodes to a full colour, so components 0 to 3 are valid
            // even for BC4, which stores a single channel.
            return IsBlockFormat(descriptor.m_format) ? 4u : ComponentCount(descriptor.m_format);
        }
        // The length check alone wouldn't do: in an image 4 wide, pixel (4, 0) has the same index
        // as (0, 1) and would read a real but wrong value.
        bool InsideImage(const RHI::ImageDescriptor& descriptor, uint32_t x, uint32_t y, uint32_t component)
        {
            return x < descriptor.m_size.m_width && y < descriptor.m_size.m_height && component < PixelComponents(descriptor);
        }
        //! The component the read runs with: one the pixel has, so that only the format is reported on the way.
        uint32_t ComponentToRead(const RHI::ImageDescriptor& descriptor, uint32_t component)
        {
            const uint32_t components = PixelComponents(descriptor);
            // Component 5 of a two-channel format becomes 1. The value read is thrown away, since
            // InsideImage was asked about the original 5. The test against 0 keeps components - 1
            // from wrapping when a format has no components.
            return components != 0 && component >= components ? components - 1 : component;
        }

        //! A read of the given bytes only: one that would leave them (a coordinate or component past the image, or
        //! bytes shorter than the level, as a product whose data does not match its descriptor has) gives zero, as
        //! does one of a pixel or component outside the image, wherever its bytes lie. The read still runs, so that
        //! an unsupported format is reported either way.
        template<typename T, typename Read>
        T ReadWithin(std::span<const uint8_t> imageData, bool inside, Read&& read)
        {
            const ImageBytes bytes{ imageData.data(), imageData.size() };
            const T value = read(bytes);
            // The mark has to be looked at after the read, which is what sets it. An empty span
            // has size 0, so its reads fail the length check before the pointer is used.
            if (inside && !bytes.m_outside)
            {
                return value;
            }
            if constexpr (std::is_same_v<T, VQ::Color>)
            {
                return VQ::Color(0.0f);
            }
            else
            {
                return T(0);
            }
        }
    } // namespace

    template<>
    VQ::Color GetImageDataPixelValue<VQ::Color>(
        std::span<const uint8_t> imageData, const RHI::ImageDescriptor& descriptor, uint32_t x, uint32_t y, uint32_t)
    {
        // A colour takes all channels at once, so the component argument is unnamed and 0 stands
        // in for the check.
        return ReadWithin<VQ::Color>(imageData, InsideImage(descriptor, x, y, 0),
            [&](const ImageBytes& bytes) { return Internal::RetrieveColorValue(bytes, IndexIn(descriptor, x, y), descriptor.m_format); });
    }

    template<>
    float GetImageDataPixelValue<float>(
        std::span<const uint8_t> imageData, const RHI::ImageDescriptor& descriptor, uint32_t x, uint32_t y, uint32_t component)
    {
        // The check gets the component as asked for, the read gets the clamped one. Passing the
        // clamped one to both would turn a bad component into the value of the last channel.
        return ReadWithin<float>(imageData, InsideImage(descriptor, x, y, component),
            [&](const ImageBytes& bytes) { return Internal::RetrieveFloatValue(bytes, IndexIn(descriptor, x, y), ComponentToRead(descriptor, component), descriptor.m_format); });
    }

    template<>
    uint32_t GetImageDataPixelValue<uint32_t>(
        std::span<const uint8_t> imageData, const RHI::ImageDescriptor& descriptor, uint32_t x, uint32_t y, uint32_t component)
    {
        return ReadWithin<uint32_t>(imageData, InsideImage(descriptor, x, y, component),
            [&](const ImageBytes& bytes) { return Internal::RetrieveUintValue(bytes, IndexIn(descriptor, x, y), ComponentToRead(descriptor, component), descriptor.m_format); });
    }

    template<>
    int32_t GetImageDataPixelValue<int32_t>(
        std::span<const uint8_t> imageData, const RHI::ImageDescriptor& descriptor, uint32_t x, uint32_t y, uint32_t component)
    {
        return ReadWithin<int32_t>(imageData, InsideImage(descriptor, x, y, component),
            [&](const ImageBytes& bytes) { return Internal::RetrieveIntValue(bytes, IndexIn(descriptor, x, y), ComponentToRead(descriptor, component), descriptor.m_format); });
    }

    template<>
    float GetSubImagePixelValue<float>(
        const Data::Asset<StreamingImageAsset>& imageAsset, uint32_t x, uint32_t y, uint32_t component, uint32_t mipLevel,
        uint32_t arraySlice)
    {
        return ReadSubImage<float>(imageAsset, x, y, component, mipLevel, arraySlice);
    }

    template<>
    uint32_t GetSubImagePixelValue<uint32_t>(
        const Data::Asset<StreamingImageAsset>& imageAsset, uint32_t x, uint32_t y, uint32_t component, uint32_t mipLevel,
        uint32_t arraySlice)
    {
        return ReadSubImage<uint32_t>(imageAsset, x, y, component, mipLevel, arraySlice);
    }

    template<>
    int32_t GetSubImagePixelValue<int32_t>(
        const Data::Asset<StreamingImageAsset>& imageAsset, uint32_t x, uint32_t y, uint32_t component, uint32_t mipLevel,
        uint32_t arraySlice)
    {
        return ReadSubImage<int32_t>(imageAsset, x, y, component, mipLevel, arraySlice);
    }

    // Calls back row by row for a half-open rectangle: from (2, 1) to (4, 3) it visits (2, 1), (3,
    // 1), (2, 2) and (3, 2). An empty or reversed rectangle gives no calls and still returns true.
    bool GetSubImagePixelValues(
        const Data::Asset<StreamingImageAsset>& imageAsset, std::pair<uint32_t, uint32_t> topLeft,
        std::pair<uint32_t, uint32_t> bottomRight, const PixelValueCallback& callback, uint32_t component, uint32_t mipLevel,
        uint32_t arraySlice)
    {
        // The callback may release the caller's reference, the last one: the walk holds its own, so the bytes it
        // reads stay alive until it ends.
        const Data::Asset<StreamingImageAsset> image = imageAsset;
        if (!image.IsReady())
        {
            return false;
        }
        // Fetched once for the whole walk. The span doesn't own its bytes, so it relies on the
        // reference held above.
        const std::span<const uint8_t> bytes = image->GetSubImageData(mipLevel, arraySlice);
        if (bytes.empty())
        {
            return false;
        }
        const RHI::ImageDescriptor descriptor = image->GetImageDescriptorForMipLevel(mipLevel);
        for (uint32_t y = topLeft.second; y < bottomRight.second; ++y)
        {
            for (uint32_t x = topLeft.first; x < bottomRight.first; ++x)
            {
                // The rectangle isn't clipped to the level: a pixel outside it still gets a call,
                // with value 0. Values are read as floats, so an integer format is reported for
                // each pixel and yields 0.
                callback(x, y, GetImageDataPixelValue<float>(bytes, descriptor, x, y, component));
            }
        }
        // True means the level had bytes to walk, not that each pixel could be decoded.
        return true;
    }
} // namespace VQ::RPI
