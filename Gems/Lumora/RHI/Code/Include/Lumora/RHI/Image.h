#pragma once
// An image on every device of its mask: one DeviceImage per device index.
// This is the part that multi-device views and shader resource groups read:
// the descriptor and the device image of an index. The image pool that
// creates it fills the descriptor.

#include <Lumora/RHI/DeviceImage.h>
#include <Lumora/RHI/Resource.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>

namespace VQ::RHI
{
    class Image : public Resource
    {
    public:
        VQ_RTTI(Image, "{F4B6D8A0-5C7E-4D91-8B3F-0A2C4E6F8B12}", Resource);

        const ImageDescriptor& GetDescriptor() const { return m_descriptor; }

        //! The device image of the index; null, with the error, when the image has none there.
        Ptr<DeviceImage> GetDeviceImage(int deviceIndex) const { return GetDeviceObject<DeviceImage>(deviceIndex); }

        void Shutdown() override { Resource::Shutdown(); }

    protected:
        Image() = default;

        // The transient attachment pool and swap chains make and fill theirs.
        friend class SwapChain;
        friend class TransientAttachmentPool;

        void SetDescriptor(const ImageDescriptor& descriptor) { m_descriptor = descriptor; }

    private:
        ImageDescriptor m_descriptor;
    };
} // namespace VQ::RHI
