#pragma once
// The copy a copy pass performs. Which fields apply depends on whether it
// copies buffer to buffer, image to image, buffer to image or image to buffer;
// with two different device indices the copy crosses from one device to the
// other, with none set or both equal it stays on one device.

#include <Lumora/RPI.Reflect/Pass/PassData.h>

#include <Lumora/RHI.Reflect/ImageSubresource.h>
#include <Lumora/RHI.Reflect/Origin.h>
#include <Lumora/RHI.Reflect/Size.h>

namespace VQ::RPI
{
    struct CopyPassData : public PassData
    {
        VQ_RTTI(CopyPassData, "{A0E4DBBF-2FE7-4027-B6B1-4F15AEB03B04}", PassData)
        static void Reflect(VQ::ReflectContext* context);

        ~CopyPassData() override = default;

        //! Bytes to copy from a buffer source.
        uint32_t m_bufferSize = 0;
        //! The extent of the image region to copy.
        VQ::RHI::Size m_imageSourceSize{ 1, 1, 1 };
        uint32_t m_bufferSourceOffset = 0;
        uint32_t m_bufferSourceBytesPerRow = 0;
        uint32_t m_bufferSourceBytesPerImage = 0;
        uint32_t m_bufferDestinationOffset = 0;
        uint32_t m_bufferDestinationBytesPerRow = 0;
        uint32_t m_bufferDestinationBytesPerImage = 0;
        VQ::RHI::ImageSubresource m_imageSourceSubresource;
        VQ::RHI::Origin m_imageSourceOrigin;
        VQ::RHI::ImageSubresource m_imageDestinationSubresource;
        VQ::RHI::Origin m_imageDestinationOrigin;
        int32_t m_sourceDeviceIndex = -1;
        int32_t m_destinationDeviceIndex = -1;
        //! The output attachment is created as a clone of the input attachment.
        bool m_cloneInput = true;
        bool m_useCopyQueue = false;
    };
} // namespace VQ::RPI
