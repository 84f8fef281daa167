#include <Lumora/RHI/DeviceSwapChain.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/RHIBudget.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/XRRenderingInterface.h>

#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Profiler.h>

#include <utility>

namespace VQ::RHI
{
    Ptr<DeviceSwapChain> DeviceSwapChain::CreateRHISwapChain()
    {
        Ptr<DeviceSwapChain> swapChain = Factory::Get().CreateSwapChain();
        VQ_Error("DeviceSwapChain", swapChain, "Failed to create RHI::DeviceSwapChain");
        return swapChain;
    }

    bool DeviceSwapChain::ValidateDescriptor(const SwapChainDescriptor& descriptor) const
    {
        if (!Validation::s_isEnabled)
        {
            return true;
        }
        const SwapChainDimensions& dimensions = descriptor.m_dimensions;
        const bool valid = dimensions.m_imageWidth != 0 && dimensions.m_imageHeight != 0 && dimensions.m_imageCount != 0;
        VQ_Warning("DeviceSwapChain", valid, "DeviceSwapChain display dimensions cannot be 0.");
        return valid;
    }

    ResultCode DeviceSwapChain::Init(Device& device, const SwapChainDescriptor& descriptor)
    {
        if (!ValidateDescriptor(descriptor))
        {
            return ResultCode::InvalidArgument;
        }
        // A chain that runs already is refused by the pool below and keeps its XR system and name; a new start
        // drops the XR system of an earlier one.
        if (!IsInitialized())
        {
            m_xrSystem = nullptr;
            if (descriptor.m_isXrSwapChain)
            {
                RHISystemInterface* system = RHISystemInterface::Get();
                m_xrSystem = system != nullptr ? system->GetXRSystem() : nullptr;
                VQ_Assert(m_xrSystem != nullptr, "XR System is null");
            }
            SetName(VQ::Name("DeviceSwapChain"));
        }

        SwapChainDimensions nativeDimensions = descriptor.m_dimensions;
        const ResultCode result = DeviceResourcePool::Init(
            device, descriptor, [this, &device, &descriptor, &nativeDimensions]() { return InitInternal(device, descriptor, &nativeDimensions); });
        if (result != ResultCode::Success)
        {
            return result;
        }
        m_descriptor = descriptor;
        m_descriptor.m_dimensions = nativeDimensions;
        const ResultCode imagesResult = InitImages();
        if (imagesResult != ResultCode::Success)
        {
            Shutdown();
        }
        return imagesResult;
    }

    ResultCode DeviceSwapChain::InitImages()
    {
        for (uint32_t i = 0; i < m_descriptor.m_dimensions.m_imageCount; ++i)
        {
            m_images.push_back(Factory::Get().CreateImage());
        }
        const SwapChainDimensions& dimensions = m_descriptor.m_dimensions;
        const ImageDescriptor imageDescriptor =
            ImageDescriptor::Create2D(ImageBindFlags::Color, dimensions.m_imageWidth, dimensions.m_imageHeight, dimensions.m_imageFormat);

        // The image hook is the back end's code: a resize from there would let go of the images this setup works on.
        // It is refused while the setup runs, and the image set up holds a reference of its own meanwhile.
        struct MakingImages
        {
            explicit MakingImages(bool& flag)
                : m_flag(flag)
                , m_outer(std::exchange(flag, true))
            {
            }
            ~MakingImages() { m_flag = m_outer; }
            bool& m_flag;
            const bool m_outer;
        } makingImages(m_isMakingImages);

        ResultCode result = ResultCode::Success;
        for (uint32_t index = 0; index < m_images.size() && result == ResultCode::Success; ++index)
        {
            const Ptr<DeviceImage> held = m_images[index];
            DeviceImage* image = held.get();
            if (image == nullptr)
            {
                result = ResultCode::Fail;
                break;
            }
            image->SetDescriptor(imageDescriptor);
            result = InitResource(image, [this, image, index, &imageDescriptor]() { return InitImageInternal({ image, index, imageDescriptor }); });
        }
        m_currentImageIndex = 0;
        if (result != ResultCode::Success)
        {
            VQ_Error("Swapchain", false, "Failed to initialize images.");
        }
        return result;
    }

    void DeviceSwapChain::ShutdownImages()
    {
        for (const Ptr<DeviceImage>& image : m_images)
        {
            if (image)
            {
                image->Shutdown();
            }
        }
        m_images.clear();
    }

    void DeviceSwapChain::ShutdownInternal()
    {
        m_images.clear();
    }

    ResultCode DeviceSwapChain::Resize(const SwapChainDimensions& dimensions)
    {
        if (!IsInitialized())
        {
            // Never initialized, or shut down: there is no platform swap chain to resize nor a device to make images on.
            VQ_Error("Swapchain", false, "Cannot resize a swapchain that is not initialized.");
            return ResultCode::InvalidOperation;
        }
        if (m_isMakingImages)
        {
            VQ_Error("Swapchain", false, "Cannot resize a swapchain while its images are being made.");
            return ResultCode::InvalidOperation;
        }
        ShutdownImages();
        SwapChainDimensions nativeDimensions = dimensions;
        const ResultCode result = ResizeInternal(dimensions, &nativeDimensions);
        if (result != ResultCode::Success)
        {
            return result;
        }
        m_descriptor.m_dimensions = nativeDimensions;
        const ResultCode imagesResult = InitImages();
        if (imagesResult != ResultCode::Success)
        {
            // Unlike a failed start, the platform swap chain stays: the images that were made go, and the next
            // resize that succeeds makes them all again.
            ShutdownImages();
        }
        return imagesResult;
    }

    void DeviceSwapChain::SetVerticalSyncInterval(uint32_t verticalSyncInterval)
    {
        const uint32_t previous = m_descriptor.m_verticalSyncInterval;
        m_descriptor.m_verticalSyncInterval = verticalSyncInterval;
        SetVerticalSyncIntervalInternal(previous);
    }

    DeviceImage* DeviceSwapChain::GetCurrentImage() const
    {
        const uint32_t index = m_descriptor.m_isXrSwapChain && m_xrSystem != nullptr
            ? m_xrSystem->GetCurrentImageIndex(m_descriptor.m_xrSwapChainIndex)
            : m_currentImageIndex;
        // A resize that failed leaves no images until one succeeds: there is none to answer then.
        if (index >= m_images.size())
        {
            VQ_Error("Swapchain", false, "Swapchain image %u is not available: the swapchain holds %u images.", index,
                static_cast<uint32_t>(m_images.size()));
            return nullptr;
        }
        return m_images[index].get();
    }

    void DeviceSwapChain::Present()
    {
        VQ_PROFILE_SCOPE(RHI, "DeviceSwapChain: Present");
        if (m_images.empty())
        {
            return;
        }
        // Presenting is the back end's code, which may let go of this swap chain's last holder (a window closed while
        // it presents): kept alive to the end of the call.
        const Ptr<DeviceSwapChain> self = try_add_ref() ? Ptr<DeviceSwapChain>(this, false) : nullptr;
        m_currentImageIndex = PresentInternal();
        VQ_Assert(m_currentImageIndex < GetImageCount(), "Invalid image index");
    }
} // namespace VQ::RHI
