#pragma once
// A request to copy one attachment of a pass back to the CPU. A pass accepts
// it for one of its slots (Pass::ReadbackAttachment), keeps it until its next
// frame begin and then lets it add its copy scope to the frame graph, before
// or after the pass's own scopes. What the readback copies, and when its
// result is handed on, is the readback's own business; the pass relies only
// on the two operations below; frame-capture code reads the result record. Requesters share the readback with the pass
// and keep it alive for the result.

#include <Lumora/RPI.Public/Pass/Pass.h>

#include <Lumora/RHI.Reflect/ImageDescriptor.h>

#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

#include <cstdint>
#include <memory>

namespace VQ::RHI
{
    struct ImageSubresourceRange;
} // namespace VQ::RHI

namespace VQ::RPI
{
    class PassAttachment;

    class AttachmentReadback : public std::enable_shared_from_this<AttachmentReadback>
    {
    public:
        //! What a finished readback hands on: the bytes read and, for an image, what it was.
        struct ReadbackResult
        {
            std::shared_ptr<VQStd::vector<uint8_t>> m_dataBuffer;
            VQ::Name m_name;
            uint32_t m_userIdentifier = 0;
            VQ::RHI::ImageDescriptor m_imageDescriptor;
        };

        virtual ~AttachmentReadback() = default;

        //! Whether the readback takes the attachment under that name, limited to the mips when given.
        virtual bool ReadPassAttachment(const PassAttachment* attachment, const VQ::Name& readbackName,
            const VQ::RHI::ImageSubresourceRange* mipsRange) = 0;
        //! Adds the readback's work to the frame graph of this frame.
        virtual void FrameBegin(Pass::FramePrepareParams params) = 0;
    };
} // namespace VQ::RPI
