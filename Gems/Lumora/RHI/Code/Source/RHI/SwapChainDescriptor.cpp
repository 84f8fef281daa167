/*
 * Registers the swap chain's dimensions and its descriptor for serialization, the descriptor as a
 * class derived from ResourcePoolDescriptor. With a context that is no SerializeContext the cast
 * gives null and nothing is registered.
 */
#include <Lumora/RHI/SwapChainDescriptor.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    void SwapChainDimensions::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<SwapChainDimensions>()
                ->Version(1)
                ->Field("m_imageCount", &SwapChainDimensions::m_imageCount)
                ->Field("m_imageWidth", &SwapChainDimensions::m_imageWidth)
                ->Field("m_imageHeight", &SwapChainDimensions::m_imageHeight)
                ->Field("m_imageFormat", &SwapChainDimensions::m_imageFormat);
        }
    }

    void SwapChainDescriptor::Reflect(VQ::ReflectContext* context)
    {
        // Registers the class of the m_dimensions field along with the descriptor, so a caller
        // needs no second call for it.
        SwapChainDimensions::Reflect(context);
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<SwapChainDescriptor, ResourcePoolDescriptor>()
                ->Version(1)
                ->Field("m_dimensions", &SwapChainDescriptor::m_dimensions)
                ->Field("m_verticalSyncInterval", &SwapChainDescriptor::m_verticalSyncInterval);
        }
    }
} // namespace VQ::RHI
