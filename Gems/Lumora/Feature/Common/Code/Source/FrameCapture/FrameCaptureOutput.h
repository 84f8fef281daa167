#pragma once
// Writes a captured frame (an attachment readback of an image) to disk as a
// DDS file, format and all, or as a binary PPM (8-bit red, green, blue).

#include <Lumora/RPI.Public/Pass/AttachmentReadback.h>

#include <VqCore/std/string/string.h>

#include <cstdint>
#include <optional>

namespace VQ::Render
{
    struct FrameCaptureOutputResult
    {
        //! Codes of the write outcomes.
        static constexpr uint32_t Success = 1;
        static constexpr uint32_t FileWriteError = 2;
        static constexpr uint32_t InternalError = 5;

        uint32_t m_result = InternalError;
        std::optional<VQStd::string> m_errorMessage;
    };

    // A readback without pixel data is refused (InternalError) by both, and no file is written.

    //! The readback's image as one mip of a non-cube DDS image; the DDS writer's error text on failure. A readback
    //! holding fewer bytes than its image needs is refused (InternalError) and writes no file.
    FrameCaptureOutputResult DdsFrameCaptureOutput(const VQStd::string& outputFilePath, const VQ::RPI::AttachmentReadback::ReadbackResult& readbackResult);

    //! The readback's 8-bit four-channel image as a binary PPM; a path that cannot be opened for writing (its folders
    //! are created) is reported with the path.
    FrameCaptureOutputResult PpmFrameCaptureOutput(const VQStd::string& outputFilePath, const VQ::RPI::AttachmentReadback::ReadbackResult& readbackResult);
} // namespace VQ::Render
