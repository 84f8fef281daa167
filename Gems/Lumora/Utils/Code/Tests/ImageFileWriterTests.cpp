/*
 * Checks two image writers byte by byte. The PPM conversion works purely in memory, so its tests
 * call it directly and inspect the returned vector. The DDS writer goes through the engine's file
 * layer, so its tests share a fixture that installs a local file IO and a temporary folder, write
 * a request to disk and read the file back with the standard library. Both halves use tables of
 * cases with expected bytes worked out by hand, covering ordinary images as well as sizes near the
 * 32-bit and 64-bit limits. The last test also bounds the file size to interrupt a write halfway.
 */
#include <Lumora/Utils/DdsFile.h>
#include <Lumora/Utils/PpmFile.h>

#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/IO/FileIO.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Common/TempFolder.h>
#include <Tests/Support/BoundedFileSize.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    using VQ::RHI::Format;
    using VQ::RHI::Size;

    TEST(PpmFileTest, PixelsBecomeRedGreenBlueTriplesAfterTheHeader)
    {
        // Every colour value is distinct, so a swapped or shifted channel shows up. The fourth
        // byte of each pixel must vanish: four pixels of 4 bytes become 12 bytes of colour.
        const std::vector<uint8_t> pixels = { 10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 1, 2, 3, 4 };
        const std::string header = "P6\n2 2\n255\n";
        struct Case
        {
            Format m_format;
            std::vector<uint8_t> m_rgb;
        };
        // The same input bytes serve both formats: 10, 20, 30 stays as it is for RGBA and comes
        // out as 30, 20, 10 for BGRA.
        const Case cases[] = {
            { Format::R8G8B8A8_UNORM, { 10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3 } },
            { Format::B8G8R8A8_UNORM, { 30, 20, 10, 60, 50, 40, 90, 80, 70, 3, 2, 1 } },
        };
        for (const Case& c : cases)
        {
            const auto ppm = VQ::Utils::PpmFile::CreatePpmFromImageBuffer(pixels, Size(2, 2, 1), c.m_format);
            // 11 header bytes plus 2 x 2 x 3 colour bytes. This has to be an ASSERT, since the
            // iterators below step 11 bytes in and would run past a shorter vector.
            ASSERT_EQ(ppm.size(), 23u);
            EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + 11), header);
            EXPECT_EQ(std::vector<uint8_t>(ppm.begin() + 11, ppm.end()), c.m_rgb);
        }
    }

    TEST(PpmFileTest, OtherFormatsAssertAndAShortBufferLeavesTheRestBlack)
    {
        VqTest::RecordingTrace trace;
        const std::vector<uint8_t> pixels = { 9, 8, 7, 6 };
        // Two pixels are asked for but the buffer holds one. After the assert the conversion goes
        // on in RGBA order, so 9, 8, 7 is copied, the 6 is dropped and the second pixel keeps the
        // zeros the vector was filled with.
        const auto ppm = VQ::Utils::PpmFile::CreatePpmFromImageBuffer(pixels, Size(2, 1, 1), Format::R16_UNORM);
        EXPECT_TRUE(trace.HasAssert("CreatePpmFromImageReadbackResult only supports R8G8B8A8_UNORM"));
        ASSERT_EQ(ppm.size(), 11u + 6u);
        EXPECT_EQ(std::vector<uint8_t>(ppm.begin() + 11, ppm.end()), (std::vector<uint8_t>{ 9, 8, 7, 0, 0, 0 }));
    }

    TEST(PpmFileTest, ASizeWhoseBytesPassTheAddressRangeIsRefused)
    {
        // 1431693603 x 4294853786 pixels of three bytes are 2^64 + 41258 bytes: counted in 64 bits, the file came out
        // 41 KB long under a header of a negative height, and a buffer of more than 13753 pixels wrote past it.
        struct Case
        {
            uint32_t m_width;
            uint32_t m_height;
        };
        // The product of two 32-bit sides still fits in 64 bits, even for the second case; it is
        // the multiplication by three that wraps. The limit is therefore checked by dividing,
        // before any multiplying.
        const Case cases[] = { { 1431693603u, 4294853786u }, { 4294967295u, 4294967295u } };
        const std::vector<uint8_t> pixels(16 * 4, 7);
        for (const Case& c : cases)
        {
            // A fresh trace for each case keeps the count of exactly one error from including the
            // previous case's report.
            VqTest::RecordingTrace trace;
            const auto ppm = VQ::Utils::PpmFile::CreatePpmFromImageBuffer(pixels, Size(c.m_width, c.m_height, 1), Format::R8G8B8A8_UNORM);
            EXPECT_TRUE(ppm.empty()) << c.m_width << " x " << c.m_height << " gave " << ppm.size() << " bytes";
            ASSERT_EQ(trace.Errors().size(), 1u);
            EXPECT_NE(trace.Errors()[0].find("PpmFile: "), std::string::npos) << trace.Errors()[0];
        }
    }

    class DdsFileTest : public ::testing::Test
    {
    protected:
        // The members are already constructed when this body runs and still alive when the
        // destructor's body runs, so the global instance never points at a dead m_fileIO.
        DdsFileTest() { VQ::IO::FileIOBase::SetInstance(&m_fileIO); }
        ~DdsFileTest() override { VQ::IO::FileIOBase::SetInstance(nullptr); }

        //! Writes the request and reads the file back.
        std::vector<uint8_t> Write(const VQ::Render::Internal::DdsWriteRequest& request)
        {
            // The "out" folder is not created here: a successful write also shows that the writer
            // makes missing parent folders.
            const std::string path = (m_folder.Path() / "out/capture.dds").string();
            const auto outcome = VQ::Render::Internal::WriteDdsFile(path.c_str(), request);
            // EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a
            // value. After a failure the caller may get an empty vector, so it checks the size
            // before indexing.
            EXPECT_TRUE(outcome.IsSuccess());
            std::ifstream file(path, std::ios::binary);
            return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
        }
        // Reads a little-endian 32-bit value: 00 04 00 00 gives 1024. Each byte is widened to
        // unsigned before the shift, as a top byte of 0x80 or more would otherwise be shifted into
        // the sign bit of an int. Offsets are not checked.
        static uint32_t Word(const std::vector<uint8_t>& bytes, std::size_t offset)
        {
            return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
                (static_cast<uint32_t>(bytes[offset + 2]) << 16) | (static_cast<uint32_t>(bytes[offset + 3]) << 24);
        }

        VQ::IO::LocalFileIO m_fileIO;
        VqTest::TempFolder m_folder;
    };

    TEST_F(DdsFileTest, HeadersDescribeTheImage)
    {
        struct Case
        {
            const char* m_name;
            Size m_size;
            Format m_format;
            bool m_cube;
            uint32_t m_mips;
            // Expected header words; a pitch of ~0u means the pitch is not compared for that row.
            uint32_t m_flags, m_pitch, m_depth, m_caps, m_caps2, m_dxgi, m_dimension, m_misc;
        };
        // Pitch is the bytes of one row, or of one row of blocks: 256 x 4 = 1024 for rgba, 256 / 4
        // x 8 = 512 for bc1. The dimension follows the height and depth: 16 x 1 expects 2, 1 x 16
        // expects 3, and a depth of 8 expects 4. The cube's five mips are 16, 8, 4, 2 and 1.
        const Case cases[] = {
            { "rgba", Size(256, 256, 1), Format::R8G8B8A8_UNORM, false, 1, 0x100F, 1024, 1, 0x1000, 0, 28, 3, 0 },
            { "bc1", Size(256, 256, 1), Format::BC1_UNORM, false, 1, 0x81007, 512, 1, 0x1000, 0, 71, 3, 0 },
            { "volume", Size(64, 64, 8), Format::R8_UNORM, false, 1, 0x80100F, 64, 8, 0x1008, 0x200000, 61, 4, 0 },
            { "cube", Size(16, 16, 1), Format::B8G8R8A8_UNORM, true, 5, 0x2100F, 64, 1, 0x401008, 0xFE00, 87, 3, 4 },
            { "point", Size(1, 1, 1), Format::R8G8B8A8_UNORM_SRGB, false, 1, 0x100F, 4, 1, 0x1000, 0, 29, 2, 0 },
            { "column", Size(1, 16, 1), Format::R8_UNORM, false, 1, 0x100F, 1, 1, 0x1000, 0, 61, 3, 0 },
            { "row", Size(16, 1, 1), Format::BC7_UNORM_SRGB, false, 1, 0x81007, 64, 1, 0x1000, 0, 99, 2, 0 },
            { "astc", Size(16, 16, 1), Format::ASTC_4x4_UNORM, false, 1, 0x1007, ~0u, 1, 0x1000, 0, 0, 3, 0 },
            { "unknown", Size(16, 16, 1), Format::Unknown, false, 0, 0x1007, 0, 1, 0x1000, 0, 0, 3, 0 },
        };
        // The payload is deliberately unrelated to the image sizes: the writer is expected to
        // append the bytes it is given, whatever the header says.
        const VQStd::vector<uint8_t> data(40, 0xAB);
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace; // a format without a layout is reported by the layout helper
            VQ::Render::Internal::DdsWriteRequest request;
            request.m_size = c.m_size;
            request.m_format = c.m_format;
            // The request keeps only a pointer, so the vector has to outlive the write.
            request.m_data = &data;
            request.m_isCubemap = c.m_cube;
            request.m_mipLevels = c.m_mips;
            const auto bytes = Write(request);
            // 148 is the 4-byte magic, the 124-byte header and the 20-byte DX10 extension, which
            // starts at offset 128.
            ASSERT_EQ(bytes.size(), 148u + data.size()) << c.m_name;
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "DDS ") << c.m_name;
            EXPECT_EQ(Word(bytes, 4), 124u) << c.m_name;
            EXPECT_EQ(Word(bytes, 8), c.m_flags) << c.m_name;
            EXPECT_EQ(Word(bytes, 12), c.m_size.m_height) << c.m_name;
            EXPECT_EQ(Word(bytes, 16), c.m_size.m_width) << c.m_name;
            if (c.m_pitch != ~0u)
            {
                EXPECT_EQ(Word(bytes, 20), c.m_pitch) << c.m_name;
            }
            EXPECT_EQ(Word(bytes, 24), c.m_depth) << c.m_name;
            EXPECT_EQ(Word(bytes, 28), c.m_mips) << c.m_name;
            EXPECT_EQ(Word(bytes, 76), 32u) << c.m_name;
            EXPECT_EQ(Word(bytes, 80), 4u) << c.m_name;
            EXPECT_EQ(std::string(bytes.begin() + 84, bytes.begin() + 88), "DX10") << c.m_name;
            EXPECT_EQ(Word(bytes, 108), c.m_caps) << c.m_name;
            EXPECT_EQ(Word(bytes, 112), c.m_caps2) << c.m_name;
            EXPECT_EQ(Word(bytes, 128), c.m_dxgi) << c.m_name;
            EXPECT_EQ(Word(bytes, 132), c.m_dimension) << c.m_name;
            EXPECT_EQ(Word(bytes, 136), c.m_misc) << c.m_name;
            // The array size stays 1 for the cube too: its six faces count as one element.
            EXPECT_EQ(Word(bytes, 140), 1u) << c.m_name;
            EXPECT_EQ(bytes[148], 0xAB) << c.m_name;
        }
    }

    TEST_F(DdsFileTest, LargeImagesGetTheirRowPitchOrARefusal)
    {
        // The pitch is one row's bytes: an image too large for one subresource layout still has its pitch, and a
        // row wider than the header's 32 bits is refused rather than written as a pitch of 0.
        struct Case
        {
            const char* m_name;
            Size m_size;
            Format m_format;
            bool m_written;
            uint32_t m_pitch;
        };
        // Both 4 GiB images have 262144-byte rows: 16384 x 16, and 65536 / 4 blocks x 16.
        // 0x0FFFFFFF x 16 is 0xFFFFFFF0, the last pitch that fits; one texel more gives 2^32. For
        // the 0xFFFFFFFF-wide block row, rounding up by adding 3 in 32 bits would wrap to 2 and
        // yield no blocks at all.
        const Case cases[] = {
            { "4 GiB image", Size(16384, 16384, 1), Format::R32G32B32A32_FLOAT, true, 262144 },
            { "4 GiB block image", Size(65536, 65536, 1), Format::BC7_UNORM, true, 262144 },
            { "largest pitch", Size(0x0FFFFFFF, 2, 1), Format::R32G32B32A32_FLOAT, true, 0xFFFFFFF0u },
            { "row past 32 bits", Size(0x10000000, 1, 1), Format::R32G32B32A32_FLOAT, false, 0 },
            { "block row past 32 bits", Size(0xFFFFFFFF, 4, 1), Format::BC7_UNORM, false, 0 },
        };
        // Four bytes are enough, as the pitch comes from the size and format; no gigabytes need
        // allocating.
        const VQStd::vector<uint8_t> data(4, 0);
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace;
            VQ::Render::Internal::DdsWriteRequest request;
            request.m_size = c.m_size;
            request.m_format = c.m_format;
            request.m_data = &data;
            request.m_mipLevels = 1;
            // One file per case, so a refused case cannot read back what an earlier one wrote.
            const std::string path = (m_folder.Path() / (std::string(c.m_name) + ".dds")).string();
            const auto outcome = VQ::Render::Internal::WriteDdsFile(path.c_str(), request);
            ASSERT_EQ(outcome.IsSuccess(), c.m_written) << c.m_name;
            std::ifstream file(path, std::ios::binary);
            const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
            if (c.m_written)
            {
                ASSERT_EQ(bytes.size(), 148u + data.size()) << c.m_name;
                EXPECT_EQ(Word(bytes, 20), c.m_pitch) << c.m_name;
            }
            else
            {
                EXPECT_NE(outcome.GetError().find("does not fit"), VQStd::string::npos) << c.m_name << ": " << outcome.GetError().c_str();
                // A file that does not exist also reads as empty, so this holds whether or not one
                // was created.
                EXPECT_TRUE(bytes.empty()) << c.m_name;
            }
        }
    }

    TEST_F(DdsFileTest, AFileThatCannotBeOpenedIsAFailureNamingIt)
    {
        const VQStd::vector<uint8_t> data(4, 0);
        VQ::Render::Internal::DdsWriteRequest request;
        request.m_size = Size(1, 1, 1);
        request.m_format = Format::R8G8B8A8_UNORM;
        request.m_data = &data;
        // A folder of that name stands where the file should go.
        const std::string path = m_folder.Path().string();
        const auto outcome = VQ::Render::Internal::WriteDdsFile(path.c_str(), request);
        ASSERT_FALSE(outcome.IsSuccess());
        EXPECT_EQ(outcome.GetError(), "Failed to open \"" + path + "\" for writing.");
    }

    // A capture cut short (a full disk) left its header with part of the pixels in place of what was there: the
    // capture written before to that name was lost, or a broken file passed for the new one.
    TEST_F(DdsFileTest, AWriteCutShortLeavesWhatWasThere)
    {
        // Must be the path Write uses, since that helper produces the earlier capture.
        const std::string path = (m_folder.Path() / "out/capture.dds").string();
        const VQStd::vector<uint8_t> small(2 * 2 * 4, 7);
        // 16384 bytes of pixels cannot fit under the 4096-byte bound below, while the small
        // capture takes 148 + 16 = 164 bytes and is written without a bound.
        const VQStd::vector<uint8_t> large(64 * 64 * 4, 9);
        VQ::Render::Internal::DdsWriteRequest request;
        request.m_format = Format::R8G8B8A8_UNORM;
        request.m_mipLevels = 1;
        struct Case
        {
            const char* m_name;
            bool m_earlierCapture;
        };
        for (const Case& c : { Case{ "over an earlier capture", true }, Case{ "where there was none", false } })
        {
            SCOPED_TRACE(c.m_name);
            // Starts each case without files, so the second does not inherit the first one's
            // capture.
            std::filesystem::remove_all(m_folder.Path() / "out");
            std::vector<uint8_t> before;
            if (c.m_earlierCapture)
            {
                request.m_size = Size(2, 2, 1);
                request.m_data = &small;
                before = Write(request);
                ASSERT_EQ(before.size(), 148u + small.size());
            }
            request.m_size = Size(64, 64, 1);
            request.m_data = &large;
            const std::optional<bool> refused = VqTest::RunWithFileSizeBound(4096,
                [&request, &path] { return !VQ::Render::Internal::WriteDdsFile(path.c_str(), request).IsSuccess(); });
            // An empty optional holds no verdict on the write, so the test stops before
            // dereferencing it.
            ASSERT_TRUE(refused.has_value());
            EXPECT_TRUE(*refused) << "the cut-off write passed for a capture";
            std::ifstream file(path, std::ios::binary);
            // With no earlier capture both sides are empty. A leftover empty file would pass here
            // too; the count below catches it.
            EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {}), before);
            const std::filesystem::path folder = m_folder.Path() / "out";
            // Iterating a missing folder throws, and the writer may have left none, so existence
            // is checked first.
            const auto files = std::filesystem::exists(folder) ? std::distance(std::filesystem::directory_iterator(folder), {}) : 0;
            EXPECT_EQ(files, c.m_earlierCapture ? 1 : 0) << "a partial file was left beside the capture";
        }
    }
} // namespace
