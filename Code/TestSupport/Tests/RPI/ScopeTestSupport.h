#pragma once
// What tests that run a scope's setup, compile and execute by hand need of
// the hardware: views for the scope attachments of imported resources (the
// frame graph's compiler gives them before the compile step), and the bytes
// of a device buffer, written as a GPU copy would or read back.

#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/DeviceBufferPool.h>
#include <Lumora/RHI/BufferFrameAttachment.h>
#include <Lumora/RHI/BufferScopeAttachment.h>
#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/ImageFrameAttachment.h>
#include <Lumora/RHI/ImageScopeAttachment.h>
#include <Lumora/RHI/Scope.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace RpiTest
{
    //! Writes the bytes at the start of the device buffer.
    inline void FillDeviceBuffer(const VQ::RHI::DeviceBuffer& target, const std::vector<uint8_t>& bytes)
    {
        auto& buffer = const_cast<VQ::RHI::DeviceBuffer&>(target);
        auto* pool = static_cast<VQ::RHI::DeviceBufferPool*>(buffer.GetPool());
        VQ::RHI::DeviceBufferMapResponse response;
        ASSERT_EQ(pool->MapBuffer(VQ::RHI::DeviceBufferMapRequest(buffer, 0, bytes.size()), response), VQ::RHI::ResultCode::Success);
        std::memcpy(response.m_mappedData, bytes.data(), bytes.size());
        pool->UnmapBuffer(buffer);
    }

    //! The first byteCount bytes of the device buffer; empty when it cannot be mapped.
    inline std::vector<uint8_t> ReadDeviceBuffer(const VQ::RHI::DeviceBuffer& source, size_t byteCount)
    {
        auto& buffer = const_cast<VQ::RHI::DeviceBuffer&>(source);
        auto* pool = static_cast<VQ::RHI::DeviceBufferPool*>(buffer.GetPool());
        VQ::RHI::DeviceBufferMapResponse response;
        if (pool->MapBuffer(VQ::RHI::DeviceBufferMapRequest(buffer, 0, byteCount), response) != VQ::RHI::ResultCode::Success)
        {
            return {};
        }
        std::vector<uint8_t> bytes(static_cast<const uint8_t*>(response.m_mappedData), static_cast<const uint8_t*>(response.m_mappedData) + byteCount);
        pool->UnmapBuffer(buffer);
        return bytes;
    }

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
