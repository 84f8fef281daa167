#pragma once
// The ring of presentable images of one native window (or XR view) on one
// device. A device pool that owns its images; a back end derives from it and
// talks to the platform's presentation interface through the hooks. The
// descriptor holds the dimensions the back end actually created.

#include <Lumora/RHI/DeviceImage.h>
#include <Lumora/RHI/DeviceResourcePool.h>
#include <Lumora/RHI/SwapChainDescriptor.h>

#include <VqCore/std/containers.h>

namespace VQ::RHI
{
    class XRRenderingInterface;

    class DeviceSwapChain : public DeviceResourcePool
    {
    public:
        VQ_RTTI(DeviceSwapChain, "{6F1D84B2-C3A5-47E0-9B28-D5E07A31C9F6}", DeviceResourcePool);

        struct InitImageRequest
        {
            DeviceImage* m_image = nullptr;
            uint32_t m_imageIndex = 0;
            ImageDescriptor m_descriptor;
        };

        //! A new back-end swap chain from the factory; empty, with an error, when it gives none.
        static Ptr<DeviceSwapChain> CreateRHISwapChain();

        ResultCode Init(Device& device, const SwapChainDescriptor& descriptor);
        //! The images are made again at the size the back end reports.
        ResultCode Resize(const SwapChainDimensions& dimensions);
        void SetVerticalSyncInterval(uint32_t verticalSyncInterval);
        //! Presents the current image; the back end answers the image to render to next.
        void Present();

        const VQ::Name& GetAttachmentId() const { return m_descriptor.m_attachmentId; }
        const SwapChainDescriptor& GetDescriptor() const override { return m_descriptor; }
        uint32_t GetImageCount() const { return static_cast<uint32_t>(m_images.size()); }
        uint32_t GetCurrentImageIndex() const { return m_currentImageIndex; }
        //! For an XR swap chain, the image the XR system reports as current.
        DeviceImage* GetCurrentImage() const;
        DeviceImage* GetImage(uint32_t index) const { return m_images.at(index).get(); }
        XRRenderingInterface* GetXRSystem() const { return m_xrSystem; }

        //! With validation on: width, height and image count must not be 0.
        bool ValidateDescriptor(const SwapChainDescriptor& descriptor) const;

        virtual bool IsExclusiveFullScreenPreferred() const { return false; }
        virtual bool GetExclusiveFullScreenState() const { return false; }
        virtual bool SetExclusiveFullScreenState(bool isFullScreenState)
        {
            (void)isFullScreenState;
            return false;
        }
        //! True when the platform images were recreated.
        virtual bool ProcessRecreation() { return false; }

    protected:
        DeviceSwapChain() = default;

        void ShutdownInternal() override;
        void ComputeFragmentation() const override {}

        //! Creates the platform swap chain; may write the dimensions it got.
        virtual ResultCode InitInternal(Device& device, const SwapChainDescriptor& descriptor, SwapChainDimensions* nativeDimensions) = 0;
        virtual ResultCode InitImageInternal(const InitImageRequest& request) = 0;
        virtual ResultCode ResizeInternal(const SwapChainDimensions& dimensions, SwapChainDimensions* nativeDimensions) = 0;
        //! Presents the current image and answers the index of the image to render to next.
        virtual uint32_t PresentInternal() = 0;
        //! The new interval is already in the descriptor.
        virtual void SetVerticalSyncIntervalInternal(uint32_t previousVerticalSyncInterval) { (void)previousVerticalSyncInterval; }

    private:
        ResultCode InitImages();
        void ShutdownImages();

        SwapChainDescriptor m_descriptor;
        VQStd::vector<Ptr<DeviceImage>> m_images;
        uint32_t m_currentImageIndex = 0;
        XRRenderingInterface* m_xrSystem = nullptr;
        //! Set while the images are made, so that a resize from the back end's image hook is refused.
        bool m_isMakingImages = false;
    };
} // namespace VQ::RHI
