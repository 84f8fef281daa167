#pragma once
// A view of a multi-device image, shared through the image's view cache; it
// hands out the device image view of each device index for its descriptor.

#include <Lumora/RHI/DeviceImageView.h>
#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/ResourceView.h>
#include <Lumora/RHI.Reflect/ImageViewDescriptor.h>

#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RHI
{
    class ImageView : public ResourceView
    {
    public:
        VQ_RTTI(ImageView, "{18DAF2C4-8E0A-4FB5-AD63-2C4E6A8B0D36}", ResourceView);

        ImageView(const Image& image, const ImageViewDescriptor& descriptor);

        const ImageViewDescriptor& GetDescriptor() const { return m_descriptor; }
        const Image& GetImage() const { return static_cast<const Image&>(GetResource()); }

        //! The device view of the index; null for a device the image has no device image on.
        Ptr<DeviceImageView> GetDeviceImageView(int deviceIndex) const
        {
            return GetDeviceResourceView<DeviceImageView>(deviceIndex, m_descriptor);
        }
        const DeviceResourceView* GetDeviceView(int deviceIndex) const override { return GetDeviceImageView(deviceIndex).get(); }

        //! The bindless read index of the device view on each device of the
        //! image's mask; 0xFFFFFFFF where the back end gives none or the view fails.
        VQStd::unordered_map<int, uint32_t> GetBindlessReadIndex() const;

    private:
        ImageViewDescriptor m_descriptor;
    };
} // namespace VQ::RHI
