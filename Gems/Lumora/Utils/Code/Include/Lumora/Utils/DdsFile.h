#pragma once
// Writes an image as a DirectDraw Surface file with the DX10 extended header:
// the 4-byte magic, the 124-byte header, the 20-byte extension, then the pixel
// data unchanged.

#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/Size.h>

#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VQ::Render::Internal
{
    struct DdsWriteRequest
    {
        RHI::Size m_size;
        RHI::Format m_format = RHI::Format::Unknown;
        const VQStd::vector<uint8_t>* m_data = nullptr;
        bool m_isCubemap = false;
        uint32_t m_mipLevels = 1;
    };

    //! The DXGI format number of the format; 0 for formats without one.
    uint32_t GetDxgiFormat(RHI::Format format);

    //! Success, or failure with the reason.
    VQ::Outcome<void, VQStd::string> WriteDdsFile(const char* path, const DdsWriteRequest& request);
} // namespace VQ::Render::Internal
