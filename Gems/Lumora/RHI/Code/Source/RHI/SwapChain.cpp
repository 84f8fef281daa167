#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/SwapChain.h>
#include <Lumora/RHI/XRRenderingInterface.h>

#include <Lumora/RHI.Reflect/Validation.h>

namespace VQ::RHI
{
    bool SwapChain::ValidateDescriptor(const SwapChainDescriptor& descriptor) const
    {
        if (!Validation::s_isEnabled)
        {
            return true;
        }
        const SwapChainDimensions& dimensions = descriptor.m_dimensions;
        const bool valid = dimensions.m_imageWidth != 0 && dimensions.m_imageHeight != 0 && dimensions.m_imageCount != 0;
        VQ_Warning("SwapChain", valid, "SwapChain display dimensions cannot be 0.");
        return valid;
    }

    ResultCode SwapChain::Init(int deviceIndex, const SwapChainDescriptor& descriptor)
    {
        if (!ValidateDescriptor(descriptor))
        {
            return ResultCode::InvalidArgument;
        }
        // Checked whatever the validation switch says: any other index shifts past the device mask or names
        // a bit no device has, and the swap chain would come up without a device swap chain.
        if (deviceIndex < 0 || deviceIndex >= GetDeviceCount() || deviceIndex >= 32)
        {
            VQ_Error("SwapChain", false, "Device index %d names no device of the system.", deviceIndex);
            return ResultCode::InvalidArgument;
        }
        // A chain that runs already is refused by the pool below and keeps its XR system; a new start drops the
        // XR system of an earlier one.
        if (!IsInitialized())
        {
            m_xrSystem = nullptr;
            if (descriptor.m_isXrSwapChain)
            {
                RHISystemInterface* system = RHISystemInterface::Get();
                m_xrSystem = system != nullptr ? system->GetXRSystem() : nullptr;
                VQ_Assert(m_xrSystem != nullptr, "XR System is null");
            }
        }

        SwapChainDimensions nativeDimensions = descriptor.m_dimensions;
        const MultiDevice::DeviceMask deviceMask = MultiDevice::DeviceMask(1) << deviceIndex;
        const ResultCode result = ResourcePool::Init(deviceMask,
            [this, deviceMask, &descriptor, &nativeDimensions]()
            {
                ResultCode stepResult = ResultCode::Success;
                IterateDevices(deviceMask,
                    [&](int index)
                    {
                        Device* device = RHISystemInterface::Get()->GetDevice(index);
                        Ptr<DeviceSwapChain> deviceSwapChain = DeviceSwapChain::CreateRHISwapChain();
                        m_deviceObjects[index] = deviceSwapChain.get();
                        stepResult = device != nullptr && deviceSwapChain ? deviceSwapChain->Init(*device, descriptor) : ResultCode::Fail;
                        if (stepResult == ResultCode::Success)
                        {
                            nativeDimensions = deviceSwapChain->GetDescriptor().m_dimensions;
                        }
                        return stepResult == ResultCode::Success;
                    });
                return stepResult;
            });
        if (result != ResultCode::Success)
        {
            return result;
        }

        m_descriptor = descriptor;
        m_descriptor.m_dimensions = nativeDimensions;
        const ResultCode imagesResult = InitImages();
        const VQ::Name name = GetName();
        if (!name.IsEmpty())
        {
            SetName(name);
        }
        return imagesResult;
    }

    ResultCode SwapChain::InitImages()
    {
        for (uint32_t i = 0; i < m_descriptor.m_dimensions.m_imageCount; ++i)
        {
            m_images.push_back(new Image());
        }
        const SwapChainDimensions& dimensions = m_descriptor.m_dimensions;
        const ImageDescriptor imageDescriptor =
            ImageDescriptor::Create2D(ImageBindFlags::Color, dimensions.m_imageWidth, dimensions.m_imageHeight, dimensions.m_imageFormat);

        ResultCode result = ResultCode::Success;
        for (uint32_t index = 0; index < m_images.size() && result == ResultCode::Success; ++index)
        {
            Image* image = m_images[index].get();
            image->SetDescriptor(imageDescriptor);
            result = InitResource(image,
                [this, image, index]()
                {
                    for (const auto& [deviceIndex, deviceObject] : m_deviceObjects)
                    {
                        auto* deviceSwapChain = static_cast<DeviceSwapChain*>(deviceObject.get());
                        if (index >= deviceSwapChain->GetImageCount())
                        {
                            return ResultCode::Fail;
                        }
                        image->m_deviceObjects[deviceIndex] = deviceSwapChain->GetImage(index);
                    }
                    return ResultCode::Success;
                });
        }
        if (result != ResultCode::Success)
        {
            VQ_Error("Swapchain", false, "Failed to initialize images.");
            Shutdown();
        }
        return result;
    }

    void SwapChain::ShutdownImages()
    {
        for (const Ptr<Image>& image : m_images)
        {
            image->Shutdown();
        }
        m_images.clear();
    }

    ResultCode SwapChain::Resize(const SwapChainDimensions& dimensions)
    {
        if (!IsInitialized())
        {
            // Without device swap chains nothing would be resized, and images made on the pool would come up
            // wrapping nothing.
            VQ_Error("Swapchain", false, "Cannot resize a swapchain that is not initialized.");
            return ResultCode::InvalidOperation;
        }
        ShutdownImages();
        SwapChainDimensions nativeDimensions = dimensions;
        // A device swap chain's resize is the back end's code: it may shut this swap chain down, start it again or let
        // it go. The walk is over the device swap chains held when it began, with this one kept alive; a swap chain
        // changed meanwhile keeps what the change made of it.
        const Ptr<SwapChain> self = try_add_ref() ? Ptr<SwapChain>(this, false) : nullptr;
        const auto deviceSwapChains = DeviceObjectsInOrder();
        for (const auto& [deviceIndex, deviceObject] : deviceSwapChains)
        {
            auto* deviceSwapChain = static_cast<DeviceSwapChain*>(deviceObject.get());
            const ResultCode result = deviceSwapChain->Resize(dimensions);
            if (result != ResultCode::Success)
            {
                return result;
            }
            nativeDimensions = deviceSwapChain->GetDescriptor().m_dimensions;
        }
        if (!IsInitialized() || DeviceObjectsInOrder() != deviceSwapChains)
        {
            VQ_Error("Swapchain", false, "The swapchain changed while it was resized.");
            return ResultCode::InvalidOperation;
        }
        m_descriptor.m_dimensions = nativeDimensions;
        return InitImages();
    }

    void SwapChain::SetVerticalSyncInterval(uint32_t verticalSyncInterval)
    {
        // Kept first: the device swap chains' calls are the back end's, after which this swap chain may be gone.
        m_descriptor.m_verticalSyncInterval = verticalSyncInterval;
        ForEachDeviceSwapChain([verticalSyncInterval](DeviceSwapChain& swapChain) { swapChain.SetVerticalSyncInterval(verticalSyncInterval); });
    }

    void SwapChain::Present()
    {
        ForEachDeviceSwapChain([](DeviceSwapChain& swapChain) { swapChain.Present(); });
    }

    bool SwapChain::IsExclusiveFullScreenPreferred() const
    {
        bool preferred = true;
        ForEachDeviceSwapChain([&preferred](DeviceSwapChain& swapChain) { preferred = swapChain.IsExclusiveFullScreenPreferred() && preferred; });
        return preferred;
    }

    bool SwapChain::GetExclusiveFullScreenState() const
    {
        bool state = true;
        ForEachDeviceSwapChain([&state](DeviceSwapChain& swapChain) { state = swapChain.GetExclusiveFullScreenState() && state; });
        return state;
    }

    bool SwapChain::SetExclusiveFullScreenState(bool fullScreenState)
    {
        bool succeeded = true;
        ForEachDeviceSwapChain(
            [&succeeded, fullScreenState](DeviceSwapChain& swapChain) { succeeded = swapChain.SetExclusiveFullScreenState(fullScreenState) && succeeded; });
        return succeeded;
    }

    void SwapChain::ProcessRecreation()
    {
        bool recreated = false;
        SwapChainDimensions nativeDimensions = m_descriptor.m_dimensions;
        ForEachDeviceSwapChain(
            [&recreated, &nativeDimensions](DeviceSwapChain& swapChain)
            {
                recreated = swapChain.ProcessRecreation();
                nativeDimensions = swapChain.GetDescriptor().m_dimensions;
            });
        if (recreated && IsInitialized())
        {
            // The platform may recreate its images at another count or size (a lost surface of a resized window):
            // made at the old ones, the images would wrap too few device images or fail and take the chain down.
            ShutdownImages();
            m_descriptor.m_dimensions = nativeDimensions;
            InitImages();
        }
    }

    Image* SwapChain::GetCurrentImage() const
    {
        uint32_t index = 0;
        if (m_descriptor.m_isXrSwapChain && m_xrSystem != nullptr)
        {
            index = m_xrSystem->GetCurrentImageIndex(m_descriptor.m_xrSwapChainIndex);
        }
        else if (m_deviceObjects.empty())
        {
            VQ_Error("Swapchain", false, "No device swapchain image available.");
            return nullptr;
        }
        else
        {
            index = static_cast<const DeviceSwapChain*>(m_deviceObjects.begin()->second.get())->GetCurrentImageIndex();
        }
        // A resize that failed leaves no images until one succeeds: there is none to answer then.
        if (index >= m_images.size())
        {
            VQ_Error("Swapchain", false, "Swapchain image %u is not available: the swapchain holds %u images.", index,
                static_cast<uint32_t>(m_images.size()));
            return nullptr;
        }
        return m_images[index].get();
    }

    Ptr<DeviceSwapChain> SwapChain::GetDeviceSwapChain() const
    {
        if (m_deviceObjects.empty())
        {
            return nullptr;
        }
        return GetDeviceObject<DeviceSwapChain>(m_deviceObjects.begin()->first);
    }
} // namespace VQ::RHI
