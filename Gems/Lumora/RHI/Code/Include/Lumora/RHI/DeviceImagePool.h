#pragma once
// A device pool of ordinary (non-streaming) images: it initialises images
// with their descriptors and writes CPU data into one subresource at a time.
// The back end supplies the pool's native heaps (InitInternal), the images'
// memory (InitImageInternal) and the copies (UpdateImageContentsInternal);
// their failures are returned unchanged.
//
// UpdateImageContents refuses, before the back end is asked: an uninitialised
// pool or one inside a frame (InvalidOperation), an image of another pool and,
// under validation, a mip or array slice outside the image (InvalidArgument).

#include <Lumora/RHI/DeviceImageInitRequest.h>
#include <Lumora/RHI/DeviceImagePoolBase.h>
#include <Lumora/RHI.Reflect/ImageUpdateRequest.h>
#include <Lumora/RHI.Reflect/PoolDescriptors.h>

namespace VQ::RHI
{
    class DeviceImagePool : public DeviceImagePoolBase
    {
    public:
        VQ_RTTI(DeviceImagePool, "{7C3A1E58-2D9B-4F06-B4E1-8A5C0D3F6B27}", DeviceImagePoolBase);

        //! Keeps the descriptor and initialises the pool through InitInternal.
        ResultCode Init(Device& device, const ImagePoolDescriptor& descriptor);

        //! Gives the image the request's descriptor and registers it once InitImageInternal succeeds.
        ResultCode InitImage(const DeviceImageInitRequest& request);

        ResultCode UpdateImageContents(const DeviceImageUpdateRequest& request);

        const ImagePoolDescriptor& GetDescriptor() const override { return m_descriptor; }

    protected:
        DeviceImagePool() = default;

        void ComputeFragmentation() const override {}

        virtual ResultCode InitInternal(Device& device, const ImagePoolDescriptor& descriptor) = 0;
        virtual ResultCode UpdateImageContentsInternal(const DeviceImageUpdateRequest& request) = 0;
        virtual ResultCode InitImageInternal(const DeviceImageInitRequest& request) = 0;

    private:
        ImagePoolDescriptor m_descriptor;
    };
} // namespace VQ::RHI
