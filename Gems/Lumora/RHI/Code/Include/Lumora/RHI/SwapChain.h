#pragma once
// The swap chain the renderer uses: a pool whose device object is the device
// swap chain of the one device it was made on, and whose images are
// multi-device images wrapping that swap chain's images. The window context
// makes one per window and per XR view, resizes it and presents it.

#include <Lumora/RHI/DeviceSwapChain.h>
#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/ResourcePool.h>

namespace VQ::RHI
{
    class SwapChain final : public ResourcePool
    {
    public:
        VQ_RTTI(SwapChain, "{93C5E07A-1B48-4D2F-A6E9-0F7D3B85C241}", ResourcePool);

        SwapChain() = default;

        ResultCode Init(int deviceIndex, const SwapChainDescriptor& descriptor);
        //! Resizes every device swap chain; the images are new objects afterwards.
        ResultCode Resize(const SwapChainDimensions& dimensions);
        void SetVerticalSyncInterval(uint32_t verticalSyncInterval);
        void Present();

        //! The device swap chains' answers and-ed together; true without any.
        bool IsExclusiveFullScreenPreferred() const;
        bool GetExclusiveFullScreenState() const;
        bool SetExclusiveFullScreenState(bool fullScreenState);
        //! Makes the images again when the device swap chain recreated its own.
        void ProcessRecreation();

        const VQ::Name& GetAttachmentId() const { return m_descriptor.m_attachmentId; }
        const SwapChainDescriptor& GetDescriptor() const override { return m_descriptor; }
        uint32_t GetImageCount() const { return static_cast<uint32_t>(m_images.size()); }
        //! Null, with an error, without a device swap chain.
        Image* GetCurrentImage() const;
        Image* GetImage(uint32_t index) const { return m_images.at(index).get(); }
        XRRenderingInterface* GetXRSystem() const { return m_xrSystem; }
        Ptr<DeviceSwapChain> GetDeviceSwapChain() const;

        bool ValidateDescriptor(const SwapChainDescriptor& descriptor) const;

        //! The images go with the pool: a start after it makes the descriptor's count again, not that many more.
        void Shutdown() override
        {
            ResourcePool::Shutdown();
            m_images.clear();
        }

    private:
        template<class Callback>
        void ForEachDeviceSwapChain(Callback&& callback) const
        {
            // A device swap chain's call is the back end's code, which may shut this swap chain down, start it again
            // or let it go: the walk is over the device swap chains held when it began.
            for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
            {
                callback(*static_cast<DeviceSwapChain*>(deviceObject.get()));
            }
        }

        ResultCode InitImages();
        void ShutdownImages();

        SwapChainDescriptor m_descriptor;
        VQStd::vector<Ptr<Image>> m_images;
        XRRenderingInterface* m_xrSystem = nullptr;
    };
} // namespace VQ::RHI
