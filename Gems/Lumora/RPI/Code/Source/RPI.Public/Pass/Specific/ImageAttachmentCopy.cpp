#include <Lumora/RPI.Public/Pass/Specific/ImageAttachmentCopy.h>

#include <Lumora/RPI.Public/Image/AttachmentImagePool.h>
#include <Lumora/RPI.Public/Image/ImageSystemInterface.h>

#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphBuilder.h>
#include <Lumora/RHI/Image.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/std/string/string.h>

#include <algorithm>

namespace VQ::RPI
{
    namespace
    {
        //! Same dimension, size, mips, format and sampling: a whole copy of the source fits the destination.
        bool HasShapeOf(const VQ::RHI::ImageDescriptor& destination, const VQ::RHI::ImageDescriptor& wanted)
        {
            return destination.m_dimension == wanted.m_dimension && destination.m_size == wanted.m_size &&
                destination.m_mipLevels == wanted.m_mipLevels && destination.m_format == wanted.m_format &&
                destination.m_multisampleState == wanted.m_multisampleState;
        }
    } // namespace

    void ImageAttachmentCopy::SetImageAttachment(VQ::Name sourceId, VQ::Name destinationId)
    {
        m_srcAttachmentId = sourceId;
        m_destAttachmentId = destinationId;
        InitScope(VQ::RHI::ScopeId(destinationId), VQ::RHI::HardwareQueueClass::Graphics, -1);
        m_copyItem = {};
        m_destImage = nullptr;
    }

    void ImageAttachmentCopy::Reset()
    {
        m_srcAttachmentId = VQ::Name();
        m_destAttachmentId = VQ::Name();
        m_copyItem = {};
        m_destImage = nullptr;
    }

    void ImageAttachmentCopy::InvalidateDestImage()
    {
        m_destImage = nullptr;
    }

    void ImageAttachmentCopy::FrameBegin(Pass::FramePrepareParams params)
    {
        if (!params.m_frameGraphBuilder || m_srcAttachmentId.IsEmpty())
        {
            return;
        }
        VQ::RHI::FrameGraphAttachmentDatabase& database = params.m_frameGraphBuilder->GetAttachmentDatabase();
        if (!database.IsAttachmentValid(m_srcAttachmentId))
        {
            Reset();
            return;
        }
        VQ::RHI::ImageDescriptor descriptor = database.GetImageDescriptor(m_srcAttachmentId);
        descriptor.m_bindFlags |= VQ::RHI::ImageBindFlags::ShaderRead;
        descriptor.m_arraySize = 1;
        if (m_destImage && !HasShapeOf(m_destImage->GetDescriptor(), descriptor))
        {
            // A transient source follows its size and format sources every frame without its pass being
            // initialised again; the whole source is copied, so the copy's image must keep its shape.
            m_destImage = nullptr;
        }
        if (!m_destImage)
        {
            ImageSystemInterface* imageSystem = ImageSystemInterface::Get();
            const Data::Instance<AttachmentImagePool>* pool = imageSystem ? &imageSystem->GetSystemAttachmentPool() : nullptr;
            if (pool && *pool)
            {
                const VQ::Name imageName(VQStd::string::format("%s_%s", m_srcAttachmentId.GetCStr(), "Copy"));
                m_destImage = AttachmentImage::Create(**pool, descriptor, imageName, nullptr, nullptr);
            }
            if (!m_destImage)
            {
                VQ_Warning("ImageAttachmentCopy", false, "Failed to create a copy to preview attachment [%s]", m_srcAttachmentId.GetCStr());
                Reset();
                return;
            }
        }
        // The scope writes whatever image the frame holds under the destination id: under the source's own id or
        // another attachment's, the copy would be made over that image. It is left out of this frame instead.
        if (const VQ::RHI::FrameAttachment* held = database.FindAttachment(m_destAttachmentId);
            held && held->GetResource() != m_destImage->GetRHIImage())
        {
            VQ_Warning("ImageAttachmentCopy", false, "The copy of attachment [%s] cannot be imported as [%s], which the frame already holds",
                m_srcAttachmentId.GetCStr(), m_destAttachmentId.GetCStr());
            return;
        }
        params.m_frameGraphBuilder->ImportScopeProducer(*this);
        if (database.ImportImage(m_destAttachmentId, m_destImage->GetRHIImage()) != VQ::RHI::ResultCode::Success)
        {
            // The scope is declared all the same; without its image under the id it records no copy.
            VQ_Warning("ImageAttachmentCopy", false, "The copy of attachment [%s] could not be imported as [%s]", m_srcAttachmentId.GetCStr(),
                m_destAttachmentId.GetCStr());
        }
    }

    void ImageAttachmentCopy::SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface frameGraph)
    {
        frameGraph.UseCopyAttachment(VQ::RHI::ImageScopeAttachmentDescriptor(m_srcAttachmentId), VQ::RHI::ScopeAttachmentAccess::Read);
        frameGraph.UseCopyAttachment(VQ::RHI::ImageScopeAttachmentDescriptor(m_destAttachmentId), VQ::RHI::ScopeAttachmentAccess::Write);
        frameGraph.SetEstimatedItemCount(1);
    }

    void ImageAttachmentCopy::CompileResources(const VQ::RHI::FrameGraphCompileContext& context)
    {
        const VQ::RHI::Image* source = context.GetImage(m_srcAttachmentId);
        const VQ::RHI::Image* destination = context.GetImage(m_destAttachmentId);
        // Only the copy's own image is written: under its id the frame may hold another (see FrameBegin).
        if (!source || !destination || !m_destImage || destination != m_destImage->GetRHIImage())
        {
            // Without both images there is nothing to record; a stale copy must not reach the command list.
            m_copyItem = {};
            return;
        }
        const uint16_t arraySize = std::max<uint16_t>(source->GetDescriptor().m_arraySize, 1);
        if (m_sourceArraySlice >= arraySize)
        {
            // A slice the image does not have: such a copy is no copy the device can make.
            VQ_Warning("ImageAttachmentCopy", false, "Array slice %u of attachment [%s] is past its %u slices; nothing is copied",
                unsigned(m_sourceArraySlice), m_srcAttachmentId.GetCStr(), unsigned(arraySize));
            m_copyItem = {};
            return;
        }
        const VQ::RHI::ImageAspect aspect =
            VQ::RHI::CheckBitsAny(source->GetAspectFlags(), VQ::RHI::ImageAspectFlags::Depth) ? VQ::RHI::ImageAspect::Depth : VQ::RHI::ImageAspect::Color;

        VQ::RHI::CopyImageDescriptor copy;
        copy.m_sourceImage = source;
        copy.m_sourceSubresource = VQ::RHI::ImageSubresource(0, m_sourceArraySlice, aspect);
        copy.m_sourceOrigin = VQ::RHI::Origin(0, 0, 0);
        copy.m_sourceSize = source->GetDescriptor().m_size;
        copy.m_destinationImage = destination;
        copy.m_destinationSubresource = VQ::RHI::ImageSubresource(0, 0, aspect);
        copy.m_destinationOrigin = VQ::RHI::Origin(0, 0, 0);
        m_copyItem = VQ::RHI::CopyItem(copy);
    }

    void ImageAttachmentCopy::BuildCommandList(const VQ::RHI::FrameGraphExecuteContext& context)
    {
        if (m_copyItem.m_type == VQ::RHI::CopyItemType::Invalid)
        {
            return;
        }
        context.GetCommandList()->Submit(m_copyItem.GetDeviceCopyItem(context.GetDeviceIndex()), 0);
    }
} // namespace VQ::RPI
