#pragma once
// What the streaming image pools pass to their back ends: the requests that
// initialise an image with its tail mips and expand it by more detailed ones.
// The pools read them during the call and keep nothing of them but the expand
// request's completion callback.

#include <Lumora/RHI.Reflect/ImageDescriptor.h>
#include <Lumora/RHI.Reflect/ImageSubresource.h>
#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>
#include <Lumora/RHI.Reflect/StreamingImageMipSlice.h>

#include <VqCore/std/containers.h>

#include <span>

namespace VQ::RHI
{
    class DeviceImage;
    class Image;

    struct DeviceStreamingImageInitRequest
    {
        DeviceImage* m_image = nullptr;
        ImageDescriptor m_descriptor;
        //! The least detailed mips, most detailed first; at least one.
        std::span<const StreamingImageMipSlice> m_tailMipSlices;
    };

    struct StreamingImageInitRequest
    {
        Image* m_image = nullptr;
        std::span<const StreamingImageMipSlice> m_tailMipSlices;
        MultiDevice::DeviceMask m_deviceMask = MultiDevice::AllDevices;
        ImageDescriptor m_descriptor;
    };

    struct StreamingImageDeviceMaskRequest
    {
        Image* m_image = nullptr;
        std::span<const StreamingImageMipSlice> m_tailMipSlices;
        MultiDevice::DeviceMask m_deviceMask = MultiDevice::AllDevices;
    };

    //! One mip slice per level that becomes resident; the back end runs the
    //! completion callback once the upload is done, from any thread.
    template<class ImageT>
    struct StreamingImageExpandRequestTemplate
    {
        ImageT* m_image = nullptr;
        std::span<const StreamingImageMipSlice> m_mipSlices;
        //! Passed to the back end unchanged.
        bool m_waitForUpload = false;
        VQStd::function<void()> m_completeCallback;
    };

    using DeviceStreamingImageExpandRequest = StreamingImageExpandRequestTemplate<DeviceImage>;
    using StreamingImageExpandRequest = StreamingImageExpandRequestTemplate<Image>;
} // namespace VQ::RHI
