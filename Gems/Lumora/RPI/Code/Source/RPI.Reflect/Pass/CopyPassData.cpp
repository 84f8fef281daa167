/*
 * Registers the copy pass settings for serialization, with PassData as the base. One field set
 * covers buffer and image copies alike, next to the source and destination device indices and the
 * clone-input and copy-queue settings.
 */
#include <Lumora/RPI.Reflect/Pass/CopyPassData.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void CopyPassData::Reflect(VQ::ReflectContext* context)
    {
        // Other reflection contexts give null here and are skipped.
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Buffer offsets and row and image strides exist separately for source and
            // destination, while the buffer size is shared. The image size is registered for the
            // source only; the destination has just a subresource and an origin.
            serializeContext->Class<CopyPassData, PassData>()
                ->Version(1)
                ->Field("BufferSize", &CopyPassData::m_bufferSize)
                ->Field("BufferSourceOffset", &CopyPassData::m_bufferSourceOffset)
                ->Field("BufferSourceBytesPerRow", &CopyPassData::m_bufferSourceBytesPerRow)
                ->Field("BufferSourceBytesPerImage", &CopyPassData::m_bufferSourceBytesPerImage)
                ->Field("BufferDestinationOffset", &CopyPassData::m_bufferDestinationOffset)
                ->Field("BufferDestinationBytesPerRow", &CopyPassData::m_bufferDestinationBytesPerRow)
                ->Field("BufferDestinationBytesPerImage", &CopyPassData::m_bufferDestinationBytesPerImage)
                ->Field("ImageSourceSize", &CopyPassData::m_imageSourceSize)
                ->Field("ImageSourceSubresource", &CopyPassData::m_imageSourceSubresource)
                ->Field("ImageSourceOrigin", &CopyPassData::m_imageSourceOrigin)
                ->Field("ImageDestinationSubresource", &CopyPassData::m_imageDestinationSubresource)
                ->Field("ImageDestinationOrigin", &CopyPassData::m_imageDestinationOrigin)
                ->Field("SourceDeviceIndex", &CopyPassData::m_sourceDeviceIndex)
                ->Field("DestinationDeviceIndex", &CopyPassData::m_destinationDeviceIndex)
                ->Field("CloneInput", &CopyPassData::m_cloneInput)
                ->Field("UseCopyQueue", &CopyPassData::m_useCopyQueue);
        }
    }
} // namespace VQ::RPI
