#pragma once
// A copy of one array slice of an attachment into an image of its own, made
// every frame while the copy lives, and imported into the frame graph under a
// second id so that debugging tools can read it. It is a scope producer of its
// own, not a pass. Its owner holds it strongly; the pass whose attachment is
// copied holds it only weakly, starts it from its own frame begin (so the copy
// sees the attachment as that pass leaves it) and makes it re-create its
// destination image whenever the pass is initialised again.
// Failures go to the trace and leave the copy idle: a source missing from
// this frame's graph resets it until SetImageAttachment is called again.
// Everything runs on the thread that runs the pass system's frame update and
// the frame graph's compile and execute of this scope.

#include <Lumora/RPI.Public/Image/AttachmentImage.h>
#include <Lumora/RPI.Public/Pass/Pass.h>

#include <Lumora/RHI/CopyItem.h>
#include <Lumora/RHI/ScopeProducer.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/RTTI.h>

#include <cstdint>

namespace VQ::RPI
{
    class ImageAttachmentCopy : public VQ::RHI::ScopeProducer
    {
    public:
        VQ_RTTI(ImageAttachmentCopy, "{27E35230-48D1-4950-8489-F301A45D4A0B}")
        VQ_CLASS_ALLOCATOR(ImageAttachmentCopy, VQ::SystemAllocator)

        ImageAttachmentCopy() = default;
        ~ImageAttachmentCopy() override = default;

        //! Starts a new copy: both ids, the scope under the destination id, no copy recorded and no image yet.
        void SetImageAttachment(VQ::Name sourceId, VQ::Name destinationId);
        //! Leaves the copy idle until the next SetImageAttachment; the scope keeps its id.
        void Reset();
        //! The destination image is made anew at the next frame begin.
        virtual void InvalidateDestImage();

        //! Imports the scope and the destination image; resets the copy when the source is not in this frame's graph.
        virtual void FrameBegin(Pass::FramePrepareParams params);

        void SetSourceArraySlice(uint16_t arraySlice) { m_sourceArraySlice = arraySlice; }
        uint16_t GetSourceArraySlice() const { return m_sourceArraySlice; }
        const VQ::Name& GetSourceAttachmentId() const { return m_srcAttachmentId; }
        const VQ::Name& GetDestinationAttachmentId() const { return m_destAttachmentId; }
        //! Null until the first frame begin that finds the source.
        const VQ::Data::Instance<AttachmentImage>& GetDestinationImage() const { return m_destImage; }
        const VQ::RHI::CopyItem& GetCopyItem() const { return m_copyItem; }

        // ScopeProducer
        void SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface frameGraph) override;
        void CompileResources(const VQ::RHI::FrameGraphCompileContext& context) override;
        void BuildCommandList(const VQ::RHI::FrameGraphExecuteContext& context) override;

    private:
        VQ::Name m_srcAttachmentId;
        VQ::Name m_destAttachmentId;
        VQ::Data::Instance<AttachmentImage> m_destImage;
        uint16_t m_sourceArraySlice = 0;
        VQ::RHI::CopyItem m_copyItem;
    };
} // namespace VQ::RPI
