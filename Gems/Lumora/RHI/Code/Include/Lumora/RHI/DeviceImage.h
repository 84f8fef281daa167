#pragma once
// An image on one device. This is the part that views and shader resource
// groups read: its descriptor, and (from DeviceResource) its pool, frame
// attachment and version. The image pool that creates it fills the descriptor.

#include <Lumora/RHI/DeviceResource.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>

namespace VQ::RHI
{
    class DeviceImage : public DeviceResource
    {
    public:
        VQ_RTTI(DeviceImage, "{A4C7E1B9-3D52-4F08-8E6A-9B1D0C2F7E45}", DeviceResource);

        const ImageDescriptor& GetDescriptor() const { return m_descriptor; }

    protected:
        DeviceImage() = default;

        // Aliased heaps and swap chains give the images they make their descriptors.
        friend class AliasedHeap;
        friend class DeviceSwapChain;

        void SetDescriptor(const ImageDescriptor& descriptor) { m_descriptor = descriptor; }

    private:
        ImageDescriptor m_descriptor;
    };
} // namespace VQ::RHI
