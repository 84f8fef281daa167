#pragma once
// A request to copy one attachment of a pass back to the CPU. A pass accepts
// it for one of its slots (Pass::ReadbackAttachment), keeps it until its next
// frame begin and then lets it add its copy scope to the frame graph, before
// or after the pass's own scopes. What the readback copies, and when its
// result is handed on, is the readback's own business; the pass relies only
// on the two operations below. Requesters share the readback with the pass
// and keep it alive for the result.

#include <Lumora/RPI.Public/Pass/Pass.h>

#include <VqCore/Name/Name.h>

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
        virtual ~AttachmentReadback() = default;

        //! Whether the readback takes the attachment under that name, limited to the mips when given.
        virtual bool ReadPassAttachment(const PassAttachment* attachment, const VQ::Name& readbackName,
            const VQ::RHI::ImageSubresourceRange* mipsRange) = 0;
        //! Adds the readback's work to the frame graph of this frame.
        virtual void FrameBegin(Pass::FramePrepareParams params) = 0;
    };
} // namespace VQ::RPI
