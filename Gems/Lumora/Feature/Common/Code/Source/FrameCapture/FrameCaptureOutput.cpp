#include <FrameCapture/FrameCaptureOutput.h>

#include <Lumora/Utils/DdsFile.h>
#include <Lumora/Utils/PpmFile.h>

#include <VqCore/IO/FileIO.h>
#include <VqCore/Utils/WholeFile.h>

#include <Lumora/RHI.Reflect/ImageSubresource.h>

#include <algorithm>
#include <cinttypes>
#include <span>

namespace VQ::Render
{
    namespace
    {
        //! A readback without pixel data captured nothing: writing an empty or black file would pass for a capture.
        std::optional<FrameCaptureOutputResult> MissingData(const VQ::RPI::AttachmentReadback::ReadbackResult& readbackResult)
        {
            if (readbackResult.m_dataBuffer)
            {
                return std::nullopt;
            }
            return FrameCaptureOutputResult{ FrameCaptureOutputResult::InternalError, VQStd::string("The readback holds no image data") };
        }
    } // namespace

    FrameCaptureOutputResult DdsFrameCaptureOutput(const VQStd::string& outputFilePath, const VQ::RPI::AttachmentReadback::ReadbackResult& readbackResult)
    {
        if (auto missing = MissingData(readbackResult))
        {
            return *missing;
        }
        const VQ::RHI::ImageDescriptor& image = readbackResult.m_imageDescriptor;
        // The header promises every pixel of the image: with fewer bytes behind it the file is cut short, and no
        // reader opens it.
        // Counted from one row and one column: the layout of the whole image holds 32 bits and is refused, with no
        // bytes, past 4 GiB, which let any readback pass for an image that large.
        const uint64_t rowBytes = VQ::RHI::GetImageSubresourceLayout(VQ::RHI::Size(image.m_size.m_width, 1, 1), image.m_format).m_bytesPerRow;
        const uint64_t rows = VQ::RHI::GetImageSubresourceLayout(VQ::RHI::Size(1, image.m_size.m_height, 1), image.m_format).m_rowCount;
        const uint64_t needed = rowBytes * rows * std::max<uint32_t>(image.m_size.m_depth, 1);
        if (readbackResult.m_dataBuffer->size() < needed)
        {
            return FrameCaptureOutputResult{ FrameCaptureOutputResult::InternalError,
                VQStd::string::format("The readback holds %zu bytes; its image needs %" PRIu64, readbackResult.m_dataBuffer->size(), needed) };
        }
        VQ::Render::Internal::DdsWriteRequest request;
        request.m_size = image.m_size;
        request.m_format = image.m_format;
        request.m_data = readbackResult.m_dataBuffer.get();
        request.m_isCubemap = false;
        request.m_mipLevels = 1;
        const auto written = VQ::Render::Internal::WriteDdsFile(outputFilePath.c_str(), request);
        if (written.IsSuccess())
        {
            return FrameCaptureOutputResult{ FrameCaptureOutputResult::Success, std::nullopt };
        }
        return FrameCaptureOutputResult{ FrameCaptureOutputResult::InternalError, written.GetError() };
    }

    FrameCaptureOutputResult PpmFrameCaptureOutput(const VQStd::string& outputFilePath, const VQ::RPI::AttachmentReadback::ReadbackResult& readbackResult)
    {
        if (auto missing = MissingData(readbackResult))
        {
            return *missing;
        }
        // The file holds 8-bit colour channels: the pixels of any other format would be read as bytes they are not,
        // and a picture of noise reported as the capture.
        const VQ::RHI::Format format = readbackResult.m_imageDescriptor.m_format;
        if (format != VQ::RHI::Format::R8G8B8A8_UNORM && format != VQ::RHI::Format::B8G8R8A8_UNORM)
        {
            return FrameCaptureOutputResult{ FrameCaptureOutputResult::InternalError,
                VQStd::string("A PPM capture takes R8G8B8A8_UNORM or B8G8R8A8_UNORM images only; use DDS for other formats") };
        }
        // Padded black, a short readback would pass for a capture of a black area, and a huge image behind a few
        // bytes would ask for all of its pixels' memory. Counted in 64 bits: the product overflows 32 past 4 GiB.
        const VQ::RHI::Size& size = readbackResult.m_imageDescriptor.m_size;
        const uint64_t needed = uint64_t(size.m_width) * size.m_height * 4;
        if (readbackResult.m_dataBuffer->size() < needed)
        {
            return FrameCaptureOutputResult{ FrameCaptureOutputResult::InternalError,
                VQStd::string::format("The readback holds %zu bytes; its image needs %" PRIu64, readbackResult.m_dataBuffer->size(), needed) };
        }
        const std::span<const uint8_t> pixels(readbackResult.m_dataBuffer->data(), readbackResult.m_dataBuffer->size());
        const VQStd::vector<uint8_t> bytes = VQ::Utils::PpmFile::CreatePpmFromImageBuffer(
            pixels, readbackResult.m_imageDescriptor.m_size, readbackResult.m_imageDescriptor.m_format);

        // Written beside the file and put in its place once whole, so that a write cut short keeps the capture
        // that was there before and leaves no half image.
        VQ::Utils::FileReplacement replacement(VQ::IO::FileIOBase::GetInstance(), outputFilePath.c_str());
        VQ::IO::FileIOStream stream;
        if (replacement.Refused() || !stream.Open(replacement.WritePath(), VQ::IO::OpenMode::Write | VQ::IO::OpenMode::CreatePath))
        {
            return FrameCaptureOutputResult{ FrameCaptureOutputResult::FileWriteError,
                VQStd::string::format("Failed to open file %s for writing", outputFilePath.c_str()) };
        }
        // A short write leaves a broken image behind: that is a failure, not a capture.
        const size_t written = stream.Write(bytes.size(), bytes.data());
        stream.Close();
        if (written != bytes.size() || !replacement.Commit())
        {
            return FrameCaptureOutputResult{ FrameCaptureOutputResult::FileWriteError,
                VQStd::string::format("Failed to write all data to %s", outputFilePath.c_str()) };
        }
        return FrameCaptureOutputResult{ FrameCaptureOutputResult::Success, std::nullopt };
    }
} // namespace VQ::Render
