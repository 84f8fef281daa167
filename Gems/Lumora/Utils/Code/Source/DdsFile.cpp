/*
 * Builds the headers of a DDS file in memory and writes them with the caller's pixel data.
 * WriteDdsFile first fills arrays of 32-bit words from the request, using GetDxgiFormat for the
 * format number, then turns them into little-endian bytes. A row too wide for the header is
 * refused before the file system is touched. The output goes to a replacement file that takes the
 * target's place only after the writes have succeeded and the stream is closed.
 */
#include <Lumora/Utils/DdsFile.h>

#include <Lumora/RHI.Reflect/ImageSubresource.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/OpenMode.h>
#include <VqCore/Utils/WholeFile.h>

#include <array>
#include <cstdio>

namespace VQ::Render::Internal
{
    namespace
    {
        // The bits 0x1, 0x2, 0x4 and 0x1000 together; the optional fields below add theirs only
        // when they apply.
        constexpr uint32_t FlagsRequired = 0x1007; // caps, height, width, pixel format
        constexpr uint32_t FlagPitch = 0x8;
        constexpr uint32_t FlagMipMapCount = 0x20000;
        constexpr uint32_t FlagLinearSize = 0x80000;
        constexpr uint32_t FlagDepth = 0x800000;
        constexpr uint32_t CapsComplex = 0x8;
        constexpr uint32_t CapsTexture = 0x1000;
        constexpr uint32_t CapsMipMap = 0x400000;
        // The cube map bit 0x200 and the six face bits from 0x400 to 0x8000, so a file marked with
        // this promises all six faces.
        constexpr uint32_t Caps2CubeMapAllFaces = 0xFE00;
        constexpr uint32_t Caps2Volume = 0x200000;
        constexpr uint32_t PixelFormatFourCc = 0x4;
        constexpr uint32_t MiscTextureCube = 0x4;

        // Packs four characters with the first in the lowest byte, so that they appear in reading
        // order once written little-endian: 'D', 'X', '1', '0' gives 0x30315844.
        constexpr uint32_t FourCc(char a, char b, char c, char d)
        {
            // Each character passes through uint8_t because char may be signed; a negative one
            // would otherwise spread its sign over the higher bytes.
            return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
                (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
        }

        // Tests two ranges of enum values, since other formats may lie between BC5 and BC6H. It
        // relies on the order of RHI::Format: a format without blocks added inside one of the
        // ranges would be taken for a compressed one.
        bool IsBlockCompressed(RHI::Format format)
        {
            const auto value = static_cast<uint32_t>(format);
            return (value >= static_cast<uint32_t>(RHI::Format::BC1_UNORM) && value <= static_cast<uint32_t>(RHI::Format::BC5_SNORM)) ||
                (value >= static_cast<uint32_t>(RHI::Format::BC6H_UF16) && value <= static_cast<uint32_t>(RHI::Format::BC7_UNORM_SRGB));
        }

        //! Appends the words little-endian.
        template<std::size_t N>
        std::array<uint8_t, N * 4> Bytes(const std::array<uint32_t, N>& words)
        {
            std::array<uint8_t, N * 4> bytes{};
            for (std::size_t i = 0; i < N; ++i)
            {
                for (std::size_t b = 0; b < 4; ++b)
                {
                    // Shifting gives the same bytes on a host of either byte order, which copying
                    // the words' memory would not: 0x1007 becomes 07 10 00 00.
                    bytes[i * 4 + b] = static_cast<uint8_t>(words[i] >> (8 * b));
                }
            }
            return bytes;
        }

        // Formats in the manner of printf. The arguments must match the format and be plain values
        // or C strings, because they pass through a variadic call.
        template<class... Args>
        VQStd::string Text(const char* format, Args... args)
        {
            char buffer[1024];
            // snprintf cuts the text at 1023 characters and still ends it with a null, so a very
            // long path shortens the message but does not overrun the buffer.
            std::snprintf(buffer, sizeof(buffer), format, args...);
            return buffer;
        }
    } // namespace

    // The numbers are fixed by DXGI and stored in files, so they are spelled out rather than cast
    // from the enum; reordering RHI::Format then cannot change what is written. Skipped numbers
    // such as 1, 5 and 9 are typeless formats of DXGI, which have no case here.
    uint32_t GetDxgiFormat(RHI::Format format)
    {
        switch (format)
        {
        case RHI::Format::R32G32B32A32_FLOAT:
            return 2;
        case RHI::Format::R32G32B32A32_UINT:
            return 3;
        case RHI::Format::R32G32B32A32_SINT:
            return 4;
        case RHI::Format::R32G32B32_FLOAT:
            return 6;
        case RHI::Format::R32G32B32_UINT:
            return 7;
        case RHI::Format::R32G32B32_SINT:
            return 8;
        case RHI::Format::R16G16B16A16_FLOAT:
            return 10;
        case RHI::Format::R16G16B16A16_UNORM:
            return 11;
        case RHI::Format::R16G16B16A16_UINT:
            return 12;
        case RHI::Format::R16G16B16A16_SNORM:
            return 13;
        case RHI::Format::R16G16B16A16_SINT:
            return 14;
        case RHI::Format::R32G32_FLOAT:
            return 16;
        case RHI::Format::R32G32_UINT:
            return 17;
        case RHI::Format::R32G32_SINT:
            return 18;
        case RHI::Format::D32_FLOAT_S8X24_UINT:
            return 20;
        case RHI::Format::R10G10B10A2_UNORM:
            return 24;
        case RHI::Format::R10G10B10A2_UINT:
            return 25;
        case RHI::Format::R11G11B10_FLOAT:
            return 26;
        case RHI::Format::R8G8B8A8_UNORM:
            return 28;
        case RHI::Format::R8G8B8A8_UNORM_SRGB:
            return 29;
        case RHI::Format::R8G8B8A8_UINT:
            return 30;
        case RHI::Format::R8G8B8A8_SNORM:
            return 31;
        case RHI::Format::R8G8B8A8_SINT:
            return 32;
        case RHI::Format::R16G16_FLOAT:
            return 34;
        case RHI::Format::R16G16_UNORM:
            return 35;
        case RHI::Format::R16G16_UINT:
            return 36;
        case RHI::Format::R16G16_SNORM:
            return 37;
        case RHI::Format::R16G16_SINT:
            return 38;
        case RHI::Format::D32_FLOAT:
            return 40;
        case RHI::Format::R32_FLOAT:
            return 41;
        case RHI::Format::R32_UINT:
            return 42;
        case RHI::Format::R32_SINT:
            return 43;
        case RHI::Format::D24_UNORM_S8_UINT:
            return 45;
        case RHI::Format::R8G8_UNORM:
            return 49;
        case RHI::Format::R8G8_UINT:
            return 50;
        case RHI::Format::R8G8_SNORM:
            return 51;
        case RHI::Format::R8G8_SINT:
            return 52;
        case RHI::Format::R16_FLOAT:
            return 54;
        case RHI::Format::D16_UNORM:
            return 55;
        case RHI::Format::R16_UNORM:
            return 56;
        case RHI::Format::R16_UINT:
            return 57;
        case RHI::Format::R16_SNORM:
            return 58;
        case RHI::Format::R16_SINT:
            return 59;
        case RHI::Format::R8_UNORM:
            return 61;
        case RHI::Format::R8_UINT:
            return 62;
        case RHI::Format::R8_SNORM:
            return 63;
        case RHI::Format::R8_SINT:
            return 64;
        case RHI::Format::A8_UNORM:
            return 65;
        case RHI::Format::R1_UNORM:
            return 66;
        case RHI::Format::R9G9B9E5_SHAREDEXP:
            return 67;
        case RHI::Format::R8G8_B8G8_UNORM:
            return 68;
        case RHI::Format::G8R8_G8B8_UNORM:
            return 69;
        case RHI::Format::BC1_UNORM:
            return 71;
        case RHI::Format::BC1_UNORM_SRGB:
            return 72;
        case RHI::Format::BC2_UNORM:
            return 74;
        case RHI::Format::BC2_UNORM_SRGB:
            return 75;
        case RHI::Format::BC3_UNORM:
            return 77;
        case RHI::Format::BC3_UNORM_SRGB:
            return 78;
        case RHI::Format::BC4_UNORM:
            return 80;
        case RHI::Format::BC4_SNORM:
            return 81;
        case RHI::Format::BC5_UNORM:
            return 83;
        case RHI::Format::BC5_SNORM:
            return 84;
        case RHI::Format::B5G6R5_UNORM:
            return 85;
        case RHI::Format::B5G5R5A1_UNORM:
            return 86;
        case RHI::Format::B8G8R8A8_UNORM:
            return 87;
        case RHI::Format::B8G8R8X8_UNORM:
            return 88;
        case RHI::Format::R10G10B10_XR_BIAS_A2_UNORM:
            return 89;
        // The step from 89 to 91, and the next one to 93, leave out the typeless variants 90 and
        // 92.
        case RHI::Format::B8G8R8A8_UNORM_SRGB:
            return 91;
        case RHI::Format::B8G8R8X8_UNORM_SRGB:
            return 93;
        case RHI::Format::BC6H_UF16:
            return 95;
        case RHI::Format::BC6H_SF16:
            return 96;
        case RHI::Format::BC7_UNORM:
            return 98;
        case RHI::Format::BC7_UNORM_SRGB:
            return 99;
        case RHI::Format::AYUV:
            return 100;
        case RHI::Format::Y410:
            return 101;
        case RHI::Format::Y416:
            return 102;
        case RHI::Format::NV12:
            return 103;
        case RHI::Format::P010:
            return 104;
        case RHI::Format::P016:
            return 105;
        case RHI::Format::YUY2:
            return 107;
        case RHI::Format::Y210:
            return 108;
        case RHI::Format::Y216:
            return 109;
        case RHI::Format::NV11:
            return 110;
        case RHI::Format::AI44:
            return 111;
        case RHI::Format::IA44:
            return 112;
        case RHI::Format::P8:
            return 113;
        case RHI::Format::A8P8:
            return 114;
        case RHI::Format::B4G4R4A4_UNORM:
            return 115;
        case RHI::Format::R10G10B10_7E3_A2_FLOAT:
            return 116;
        case RHI::Format::R10G10B10_6E4_A2_FLOAT:
            return 117;
        case RHI::Format::D16_UNORM_S8_UINT:
            return 118;
        case RHI::Format::X16_TYPELESS_G8_UINT:
            return 120;
        // DXGI continues at 130 for these video formats, so the run of numbers breaks off after
        // 120.
        case RHI::Format::P208:
            return 130;
        case RHI::Format::V208:
            return 131;
        case RHI::Format::V408:
            return 132;
        default:
            // DXGI uses 0 for an unknown format, so it cannot be mistaken for a real one.
            // WriteDdsFile does not fail on it: it stores the 0 and sets neither the pitch nor the
            // linear size flag.
            return 0;
        }
    }

    // The header is derived from the request's size, format, mip count and cube map flag alone.
    // The data is not compared with them, so the caller must pass bytes laid out to match.
    VQ::Outcome<void, VQStd::string> WriteDdsFile(const char* path, const DdsWriteRequest& request)
    {
        const uint32_t width = request.m_size.m_width;
        const uint32_t height = request.m_size.m_height;
        const uint32_t depth = request.m_size.m_depth;

        // Header words from offset 4 (size) to 124 (reserved), 31 in all.
        std::array<uint32_t, 31> header{};
        // Word i lies at file offset 4 + 4 * i. The first word is the header's own size, 124,
        // which does not count the magic. Words not set below stay 0 from the initialisation, as
        // the reserved ones must.
        header[0] = 124;
        uint32_t flags = FlagsRequired;
        header[2] = height;
        header[3] = width;
        // The depth is stored as at least 1, even for a flat image; whether it counts as a volume
        // is told by the flags further down.
        header[5] = depth > 1 ? depth : 1;
        header[6] = request.m_mipLevels;
        // Word 18, at offset 76, starts the pixel format block, whose first word is its own size
        // of 32 bytes.
        header[18] = 32;
        header[19] = PixelFormatFourCc;
        // The code "DX10" tells readers to take the format from the 20-byte extension, so the bit
        // counts and masks in words 21 to 25 can stay 0.
        header[20] = FourCc('D', 'X', '1', '0');
        uint32_t caps = CapsTexture;
        uint32_t caps2 = 0;

        // Readers refuse a dimension of 0 ("unknown"), so every image names one: a single pixel or row is a
        // 1-D texture, a single column a 2-D texture one pixel wide, anything with depth a volume.
        uint32_t resourceDimension = 2;
        // Depth is tested first, so a volume one row high still counts as a volume: 8 x 1 x 4
        // gives 4, 8 x 4 x 1 gives 3 and 8 x 1 x 1 keeps 2.
        if (depth > 1)
        {
            resourceDimension = 4;
        }
        else if (height >= 2)
        {
            resourceDimension = 3;
        }

        const uint32_t dxgiFormat = GetDxgiFormat(request.m_format);
        // An unknown format has no row size to ask for, so the pitch word stays 0 and no pitch
        // flag is set.
        if (request.m_format != RHI::Format::Unknown)
        {
            flags &= ~(FlagPitch | FlagLinearSize);
            if (dxgiFormat != 0)
            {
                flags |= IsBlockCompressed(request.m_format) ? FlagLinearSize : FlagPitch;
            }
            // The pitch is one row's bytes, taken from a layout of one row: the whole image's layout is refused past
            // 4 GiB (16384 x 16384 of 16-byte texels), which would leave a pitch of 0 in the header of a valid image.
            const uint32_t pitch = RHI::GetImageSubresourceLayout(RHI::Size(width, 1, 1), request.m_format).m_bytesPerRow;
            // A format with bytes in a texel's row has a pitch past 0 for any width: 0 there is a row too wide for
            // the header's 32 bits, which no file of this kind can describe.
            if (pitch == 0 && width > 0 && RHI::GetImageSubresourceLayout(RHI::Size(1, 1, 1), request.m_format).m_bytesPerRow > 0)
            {
                // Returned before the replacement is created, so an existing file at the path is
                // left as it is.
                return VQ::Outcome<void, VQStd::string>::Failure(Text("A row of %u texels in format %s does not fit the 32-bit pitch of \"%s\".",
                    width, RHI::ToString(request.m_format), path ? path : ""));
            }
            header[4] = pitch;
        }
        if (depth > 1)
        {
            flags |= FlagDepth;
            caps |= CapsComplex;
            caps2 |= Caps2Volume;
        }
        // Independent of the depth test above; the complex bit may already be set, and setting it
        // again changes nothing.
        if (request.m_isCubemap)
        {
            caps |= CapsComplex;
            caps2 |= Caps2CubeMapAllFaces;
        }
        // A single level needs no flag, though the count itself was stored above in either case.
        if (request.m_mipLevels > 1)
        {
            flags |= FlagMipMapCount;
            caps |= CapsComplex | CapsMipMap;
        }
        // Stored only now, because the branches above were still adding bits. Words 26 and 27 lie
        // at offsets 108 and 112.
        header[1] = flags;
        header[26] = caps;
        header[27] = caps2;

        // In order: format number, dimension, cube map flag, array size and a last word left at 0.
        // The array size stays 1 for a cube map too, since it counts whole cubes and not faces.
        const std::array<uint32_t, 5> extension = { dxgiFormat, resourceDimension, request.m_isCubemap ? MiscTextureCube : 0u, 1u, 0u };
        const std::array<uint32_t, 1> magic = { FourCc('D', 'D', 'S', ' ') };

        // Written beside the file and put in its place once whole: a write cut short (a full disk) would leave a
        // header promising pixels that are not there, in place of the capture that was there before.
        VQ::Utils::FileReplacement replacement(VQ::IO::FileIOBase::GetInstance(), path);
        VQ::IO::FileIOStream stream;
        // The conditions run from left to right, so the write path is asked for only when there is
        // a path and the replacement was not refused.
        if (!path || replacement.Refused() || !stream.Open(replacement.WritePath(), VQ::IO::OpenMode::Write | VQ::IO::OpenMode::CreatePath))
        {
            return VQ::Outcome<void, VQStd::string>::Failure(Text("Failed to open \"%s\" for writing.", path ? path : ""));
        }
        const auto magicBytes = Bytes(magic);
        const auto headerBytes = Bytes(header);
        const auto extensionBytes = Bytes(extension);
        const std::size_t headerWritten = stream.Write(magicBytes.size(), magicBytes.data()) + stream.Write(headerBytes.size(), headerBytes.data()) +
            stream.Write(extensionBytes.size(), extensionBytes.data());
        // 4 bytes of magic, 124 of header and 20 of extension make 148; a write that fell short
        // leaves the sum below that. The function goes on to close the stream and reports the
        // failure at the end.
        const bool headerOk = headerWritten == 148;
        VQ_Warning("DdsFile", headerOk, "Failed to write all data to the stream");

        // A null or empty buffer is allowed and gives a file of headers alone, which counts as
        // success.
        const std::size_t dataSize = request.m_data ? request.m_data->size() : 0;
        const std::size_t dataWritten = dataSize ? stream.Write(dataSize, request.m_data->data()) : 0;
        // Closed before the commit, so that buffered bytes are out and the file is no longer open
        // when it is put in place.
        stream.Close();
        // Commit comes last in the condition, so it is not reached after a short write and the
        // incomplete file never replaces the target.
        if (!headerOk || dataWritten != dataSize || !replacement.Commit())
        {
            // The path can be printed directly here: a null one has already returned above.
            return VQ::Outcome<void, VQStd::string>::Failure(Text("Failed to write all data to \"%s\"", path));
        }
        return VQ::Outcome<void, VQStd::string>::Success();
    }
} // namespace VQ::Render::Internal
