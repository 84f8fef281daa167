#pragma once
// The multi-device base of the image and streaming image pools: InitImage
// gives an image its descriptor, then registers it through the back-end step.

#include <Lumora/RHI/ResourcePool.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>

namespace VQ::RHI
{
    class Image;

    class ImagePoolBase : public ResourcePool
    {
    public:
        VQ_RTTI(ImagePoolBase, "{5E0C7B3A-9D14-4F62-A8E7-2B6D1C9F4A35}", ResourcePool);

    protected:
        ImagePoolBase() = default;

        //! Gives the image the descriptor, then ResourcePool::InitResource with the step.
        ResultCode InitImage(Image* image, const ImageDescriptor& descriptor, const PlatformMethod& platformInitMethod);
    };
} // namespace VQ::RHI
