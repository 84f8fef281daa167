/*
 * Checks that a frame readback becomes a correct PPM or DDS file, or else a clear refusal that
 * leaves no file behind. Each test builds a readback in memory, passes it with a path to one of
 * the two output functions, and compares the result code, the message and the bytes on disk. The
 * refusals cover missing pixels, too few pixels, unsuitable formats and paths that cannot be
 * written. Two tests run the writer under a resource limit, one on memory and one on file size, to
 * show what happens when a write cannot finish.
 */
#include <FrameCapture/FrameCaptureOutput.h>

#include <Lumora/Utils/DdsFile.h>

#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/IO/FileIO.h>

#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>
#include <Support/BoundedAddressSpace.h>
#include <Support/BoundedFileSize.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
    using VQ::Render::FrameCaptureOutputResult;
    using VQ::RPI::AttachmentReadback;

    // Gives each test its own temporary folder and installs a local file system as the global file
    // access. The destructor body clears that global pointer before the members are destroyed, so
    // it never points at a dead m_fileIO.
    class FrameCaptureOutputTest : public ::testing::Test
    {
    protected:
        FrameCaptureOutputTest() { VQ::IO::FileIOBase::SetInstance(&m_fileIO); }
        ~FrameCaptureOutputTest() override { VQ::IO::FileIOBase::SetInstance(nullptr); }

        // The byte count is deliberately not checked against the size and format, since several
        // tests need a readback that is too short or too long. An empty vector still gives a
        // buffer, not a null pointer.
        static AttachmentReadback::ReadbackResult Readback(uint32_t width, uint32_t height, VQ::RHI::Format format, std::vector<uint8_t> bytes)
        {
            AttachmentReadback::ReadbackResult result;
            result.m_imageDescriptor = VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::None, width, height, format);
            result.m_dataBuffer = std::make_shared<VQStd::vector<uint8_t>>(bytes.begin(), bytes.end());
            return result;
        }

        //! A readback of fewer bytes than its image needs, and the refusal that names both counts.
        struct ShortReadback
        {
            uint32_t m_width, m_height;
            VQ::RHI::Format m_format;
            std::size_t m_bytes;
            // Needs 64 bits: 65536 * 65536 * 4 is 2^34 = 17179869184, which would wrap to 0 in 32
            // bits and make any readback look long enough.
            uint64_t m_needed;

            AttachmentReadback::ReadbackResult Make() const { return Readback(m_width, m_height, m_format, std::vector<uint8_t>(m_bytes, 7)); }
            // Builds the full expected message, so a test fails if either count in it is wrong,
            // not just if the refusal is absent.
            VQStd::string Refusal() const
            {
                return VQStd::string("The readback holds " + std::to_string(m_bytes) + " bytes; its image needs " + std::to_string(m_needed));
            }
        };

        // A file that does not exist reads as an empty vector, which the test of cut-short
        // captures relies on.
        static std::vector<uint8_t> Read(const std::filesystem::path& path)
        {
            std::ifstream in(path, std::ios::binary);
            return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
        }

        VQ::IO::LocalFileIO m_fileIO;
        VqTest::TempFolder m_folder;
    };

    // Neither "captures" nor "today" exists beforehand. The source pixels are in BGRA order and a
    // PPM holds RGB, so 1, 2, 3, 255 has to be written as 3, 2, 1 with the alpha dropped.
    TEST_F(FrameCaptureOutputTest, APpmCaptureIsWrittenIntoFoldersItCreates)
    {
        const std::filesystem::path path = m_folder.Path() / "captures" / "today" / "frame.ppm";
        const FrameCaptureOutputResult result =
            VQ::Render::PpmFrameCaptureOutput(path.string().c_str(), Readback(2, 1, VQ::RHI::Format::B8G8R8A8_UNORM, { 1, 2, 3, 255, 4, 5, 6, 255 }));
        EXPECT_EQ(result.m_result, FrameCaptureOutputResult::Success);
        EXPECT_FALSE(result.m_errorMessage.has_value());
        const std::vector<uint8_t> expected{ 'P', '6', '\n', '2', ' ', '1', '\n', '2', '5', '5', '\n', 3, 2, 1, 6, 5, 4 };
        EXPECT_EQ(Read(path), expected);
    }

    TEST_F(FrameCaptureOutputTest, APpmCaptureToAPathThatCannotBeMadeNamesThePath)
    {
        // A plain file stands where a folder of the path would have to be.
        std::ofstream(m_folder.Path() / "blocker") << "x";
        const std::string path = (m_folder.Path() / "blocker" / "frame.ppm").string();
        const FrameCaptureOutputResult result =
            VQ::Render::PpmFrameCaptureOutput(path.c_str(), Readback(1, 1, VQ::RHI::Format::R8G8B8A8_UNORM, { 1, 2, 3, 4 }));
        EXPECT_EQ(result.m_result, FrameCaptureOutputResult::FileWriteError);
        EXPECT_EQ(result.m_errorMessage, VQStd::string("Failed to open file " + path + " for writing"));
    }

    // The buffer pointer itself is null here, which both writers have to notice before they read
    // pixels or open a file.
    TEST_F(FrameCaptureOutputTest, AReadbackWithoutPixelDataIsRefusedAndWritesNoFile)
    {
        AttachmentReadback::ReadbackResult empty = Readback(2, 2, VQ::RHI::Format::R8G8B8A8_UNORM, {});
        empty.m_dataBuffer = nullptr;
        const std::filesystem::path ppm = m_folder.Path() / "empty.ppm";
        const std::filesystem::path dds = m_folder.Path() / "empty.dds";
        // Both writers run while the list is built, so both files would already exist by the
        // checks after the loop.
        for (const FrameCaptureOutputResult& result :
            { VQ::Render::PpmFrameCaptureOutput(ppm.string().c_str(), empty), VQ::Render::DdsFrameCaptureOutput(dds.string().c_str(), empty) })
        {
            EXPECT_EQ(result.m_result, FrameCaptureOutputResult::InternalError);
            EXPECT_EQ(result.m_errorMessage, VQStd::string("The readback holds no image data"));
        }
        EXPECT_FALSE(std::filesystem::exists(ppm));
        EXPECT_FALSE(std::filesystem::exists(dds));
    }

    // Padded black, a short readback would pass for a capture of a black area, and a huge image over a few bytes
    // would ask for all of its pixels' memory. The child's memory is bounded so that the padded form fails there.
    TEST_F(FrameCaptureOutputTest, APpmCaptureOfAReadbackShorterThanItsImageIsRefusedAndWritesNoFile)
    {
        // The threadsafe style starts the test program afresh for the child instead of continuing
        // in a plain fork, and the memory limit set below stays in that child.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The needs are width * height * 4: 16 bytes against 5, then 8 against 7 as the smallest
        // possible shortfall that matters, and 2^34 against 4 for an image that cannot be padded
        // in memory.
        const ShortReadback cases[] = { { 2, 2, VQ::RHI::Format::R8G8B8A8_UNORM, 5, 16 }, { 2, 1, VQ::RHI::Format::B8G8R8A8_UNORM, 7, 8 },
            { 65536, 65536, VQ::RHI::Format::R8G8B8A8_UNORM, 4, 17179869184u } };
        const auto refusedInBoundedMemory = [&]
        {
            // The limit is 1 GiB, far below the 16 GiB that the largest case would take if it were
            // padded.
            VqTest::BoundAddressSpace(rlim_t(1) << 30);
            int code = 0;
            for (const auto& c : cases)
            {
                const std::filesystem::path path = m_folder.Path() / "short.ppm";
                const FrameCaptureOutputResult result = VQ::Render::PpmFrameCaptureOutput(path.string().c_str(), c.Make());
                // Keeps the first failure: once code is not 0, later cases leave it alone, so the
                // exit code names the first thing that went wrong.
                code = code ? code
                    : result.m_result != FrameCaptureOutputResult::InternalError ? 3
                    : result.m_errorMessage != std::optional<VQStd::string>(c.Refusal()) ? 4
                    : std::filesystem::exists(path)                             ? 5
                                                                                 : 0;
            }
            // EXPECT_EXIT needs the statement to end the process. _Exit does so at once with the
            // code, running no destructors or exit handlers in the child.
            std::_Exit(code);
        };
        EXPECT_EXIT(refusedInBoundedMemory(), ::testing::ExitedWithCode(0), "")
            << "3: not refused; 4: another message; 5: a file was written; a signal: the padded image did not fit";

        const std::filesystem::path whole = m_folder.Path() / "whole.ppm";
        // One byte more than the 4 the image needs: only a shortfall is refused, and the extra
        // byte must not reach the file.
        EXPECT_EQ(VQ::Render::PpmFrameCaptureOutput(whole.string().c_str(), Readback(1, 1, VQ::RHI::Format::R8G8B8A8_UNORM, { 9, 8, 7, 6, 5 })).m_result,
            FrameCaptureOutputResult::Success) << "bytes past the image are no shortfall";
        const std::vector<uint8_t> bytes = Read(whole);
        // The header "P6\n1 1\n255\n" takes 11 bytes and the single pixel 3. This has to be an
        // ASSERT because the next line steps 11 bytes into the vector.
        ASSERT_EQ(bytes.size(), 11u + 3u);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 11, bytes.end()), (std::vector<uint8_t>{ 9, 8, 7 }));
    }

    TEST_F(FrameCaptureOutputTest, APpmCaptureOfAnImageWithoutEightBitChannelsIsRefusedAndWritesNoFile)
    {
        // Read as four bytes a pixel, such an image would be written as noise and reported as a capture.
        const VQ::RHI::Format formats[] = { VQ::RHI::Format::R16G16B16A16_FLOAT, VQ::RHI::Format::R32_FLOAT, VQ::RHI::Format::R10G10B10A2_UNORM,
                                            VQ::RHI::Format::Unknown };
        for (const VQ::RHI::Format format : formats)
        {
            VqTest::RecordingTrace trace;
            const std::filesystem::path ppm = m_folder.Path() / "wide.ppm";
            const FrameCaptureOutputResult result =
                VQ::Render::PpmFrameCaptureOutput(ppm.string().c_str(), Readback(1, 1, format, std::vector<uint8_t>(8, 0x3c)));
            EXPECT_EQ(result.m_result, FrameCaptureOutputResult::InternalError) << static_cast<int>(format);
            EXPECT_EQ(result.m_errorMessage, VQStd::string("A PPM capture takes R8G8B8A8_UNORM or B8G8R8A8_UNORM images only; use DDS for other formats"));
            EXPECT_FALSE(std::filesystem::exists(ppm)) << static_cast<int>(format);
        }
    }

    // A DDS file keeps the pixels as they are in the readback, alpha included, so the tail of the
    // file must equal the input.
    TEST_F(FrameCaptureOutputTest, ADdsCaptureCarriesItsFormatAndPixels)
    {
        const std::filesystem::path path = m_folder.Path() / "deep" / "frame.dds";
        const std::vector<uint8_t> pixels{ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
        const FrameCaptureOutputResult result =
            VQ::Render::DdsFrameCaptureOutput(path.string().c_str(), Readback(2, 2, VQ::RHI::Format::R8G8B8A8_UNORM, pixels));
        EXPECT_EQ(result.m_result, FrameCaptureOutputResult::Success);
        const std::vector<uint8_t> bytes = Read(path);
        // The pixels start after the 4-byte magic, the 124-byte header and the 20-byte DX10
        // extension: 4 + 124 + 20 = 148.
        ASSERT_EQ(bytes.size(), 148u + pixels.size());
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "DDS ");
        // The extension starts at 4 + 124 = 128 with its format field, a little-endian number
        // whose low byte is compared here.
        EXPECT_EQ(bytes[128], VQ::Render::Internal::GetDxgiFormat(VQ::RHI::Format::R8G8B8A8_UNORM)) << "the extension's format";
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 148, bytes.end()), pixels);
    }

    TEST_F(FrameCaptureOutputTest, ADdsCaptureOfAReadbackShorterThanItsImageIsRefusedAndWritesNoFile)
    {
        // The header names the image's size: fewer pixel bytes behind it make a file no reader can open.
        const ShortReadback cases[] = { { 2, 2, VQ::RHI::Format::R8G8B8A8_UNORM, 5, 16 }, { 4, 1, VQ::RHI::Format::R32_FLOAT, 15, 16 },
            { 1, 1, VQ::RHI::Format::R16G16B16A16_FLOAT, 1, 8 }, { 65536, 65536, VQ::RHI::Format::R8G8B8A8_UNORM, 4, 17179869184u },
            { 8, 8, VQ::RHI::Format::BC1_UNORM, 31, 32 } };
        for (const auto& c : cases)
        {
            const std::filesystem::path path = m_folder.Path() / "short.dds";
            const FrameCaptureOutputResult result = VQ::Render::DdsFrameCaptureOutput(path.string().c_str(), c.Make());
            EXPECT_EQ(result.m_result, FrameCaptureOutputResult::InternalError) << c.m_bytes;
            EXPECT_EQ(result.m_errorMessage, c.Refusal());
            EXPECT_FALSE(std::filesystem::exists(path)) << c.m_bytes;
        }
    }

    // A plain file again blocks the folder. The DDS path reports this as InternalError and passes
    // on the writer's own message, whereas the PPM path gives FileWriteError for the same
    // obstacle.
    TEST_F(FrameCaptureOutputTest, ADdsCaptureThatCannotBeWrittenGivesTheWritersReason)
    {
        std::ofstream(m_folder.Path() / "blocker") << "x";
        const std::string path = (m_folder.Path() / "blocker" / "frame.dds").string();
        const FrameCaptureOutputResult result =
            VQ::Render::DdsFrameCaptureOutput(path.c_str(), Readback(1, 1, VQ::RHI::Format::R8G8B8A8_UNORM, { 1, 2, 3, 4 }));
        EXPECT_EQ(result.m_result, FrameCaptureOutputResult::InternalError);
        EXPECT_EQ(result.m_errorMessage, VQStd::string("Failed to open \"" + path + "\" for writing."));
    }

    // A capture cut short (a full disk) was reported, but it had already taken the place of the capture written
    // before under that name, or left half an image behind.
    TEST_F(FrameCaptureOutputTest, APpmCaptureCutShortLeavesWhatWasThere)
    {
        const std::filesystem::path folder = m_folder.Path() / "captures";
        const std::filesystem::path path = folder / "frame.ppm";
        for (const bool earlierCapture : { true, false })
        {
            SCOPED_TRACE(earlierCapture ? "over an earlier capture" : "where there was none");
            // Clears the folder so that the second round really starts without a capture and the
            // file count at the end covers one round only.
            std::filesystem::remove_all(folder);
            std::vector<uint8_t> before;
            if (earlierCapture)
            {
                ASSERT_EQ(VQ::Render::PpmFrameCaptureOutput(path.string().c_str(), Readback(1, 1, VQ::RHI::Format::R8G8B8A8_UNORM, { 1, 2, 3, 4 })).m_result,
                    FrameCaptureOutputResult::Success);
                before = Read(path);
            }
            // As a PPM this takes 64 * 64 * 3 = 12288 pixel bytes plus a 13-byte header, well over
            // the limit of 4096, so the write is bound to stop partway.
            const AttachmentReadback::ReadbackResult large =
                Readback(64, 64, VQ::RHI::Format::R8G8B8A8_UNORM, std::vector<uint8_t>(64 * 64 * 4, 0x5a));
            const std::optional<bool> refused = VqTest::RunWithFileSizeBound(4096,
                [&path, &large] { return VQ::Render::PpmFrameCaptureOutput(path.string().c_str(), large).m_result == FrameCaptureOutputResult::FileWriteError; });
            // An empty optional carries no answer from the bounded run, so it has to be ruled out
            // before the value is read.
            ASSERT_TRUE(refused.has_value());
            EXPECT_TRUE(*refused) << "the cut-off write passed for a capture";
            // With no earlier capture, before is empty and a missing file reads as empty too. An
            // empty file left behind would also pass here, which is why the files are counted
            // next.
            EXPECT_EQ(Read(path), before);
            // A directory_iterator throws for a folder that does not exist, hence the check first.
            // Counting entries also finds leftovers under another name, such as a temporary file.
            const auto files = std::filesystem::exists(folder) ? std::distance(std::filesystem::directory_iterator(folder), {}) : 0;
            EXPECT_EQ(files, earlierCapture ? 1 : 0) << "a partial file was left beside the capture";
        }
    }
} // namespace
