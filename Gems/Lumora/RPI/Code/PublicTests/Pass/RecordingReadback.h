#pragma once
// A readback that records what a pass asked of it and when it was started,
// accepting or refusing as told; what it would copy is not its concern here.

#include <Lumora/RPI.Public/Pass/AttachmentReadback.h>
#include <Lumora/RPI.Public/Pass/PassAttachment.h>

#include <string>

namespace RpiTest
{
    class RecordingReadback final : public VQ::RPI::AttachmentReadback
    {
    public:
        explicit RecordingReadback(bool accept = true)
            : m_accept(accept)
        {
        }
        bool ReadPassAttachment(const VQ::RPI::PassAttachment* attachment, const VQ::Name& readbackName,
            const VQ::RHI::ImageSubresourceRange* mipsRange) override
        {
            m_attachment = attachment;
            m_name = readbackName.GetCStr();
            m_hadMips = mipsRange != nullptr;
            return m_accept;
        }
        void FrameBegin(VQ::RPI::Pass::FramePrepareParams) override { ++m_frameBegins; }

        bool m_accept;
        const VQ::RPI::PassAttachment* m_attachment = nullptr;
        std::string m_name;
        bool m_hadMips = false;
        int m_frameBegins = 0;
    };
} // namespace RpiTest
