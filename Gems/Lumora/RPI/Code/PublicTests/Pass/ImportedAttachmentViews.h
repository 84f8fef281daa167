#pragma once
// Gives the scope attachments of imported images and buffers their views, as
// the frame graph's compiler does before the compile step, so that a test's
// compile context finds the hardware resources of a scope it set up by hand.

#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/BufferFrameAttachment.h>
#include <Lumora/RHI/BufferScopeAttachment.h>
#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/ImageFrameAttachment.h>
#include <Lumora/RHI/ImageScopeAttachment.h>
#include <Lumora/RHI/Scope.h>

namespace RpiTest
{
    inline void GiveImportedViews(VQ::RHI::Scope& scope)
    {
        for (VQ::RHI::ScopeAttachment* attachment : scope.GetAttachments())
        {
            if (auto* imageUse = VQ::RttiCast<VQ::RHI::ImageScopeAttachment>(attachment))
            {
                auto* frameAttachment = VQ::RttiCast<VQ::RHI::ImageFrameAttachment>(&attachment->GetFrameAttachment());
                if (frameAttachment && frameAttachment->GetImage())
                {
                    imageUse->SetImageView(VQ::RHI::ConstPtr<VQ::RHI::ImageView>(
                        frameAttachment->GetImage()->GetImageView(imageUse->GetDescriptor().m_imageViewDescriptor).get()));
                }
            }
            else if (auto* bufferUse = VQ::RttiCast<VQ::RHI::BufferScopeAttachment>(attachment))
            {
                auto* frameAttachment = VQ::RttiCast<VQ::RHI::BufferFrameAttachment>(&attachment->GetFrameAttachment());
                if (frameAttachment && frameAttachment->GetBuffer())
                {
                    bufferUse->SetBufferView(VQ::RHI::ConstPtr<VQ::RHI::BufferView>(
                        frameAttachment->GetBuffer()->GetBufferView(bufferUse->GetDescriptor().m_bufferViewDescriptor).get()));
                }
            }
        }
    }
} // namespace RpiTest
