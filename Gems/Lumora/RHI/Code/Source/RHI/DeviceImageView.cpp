#include <Lumora/RHI/DeviceImageView.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/TypeHash.h>

namespace VQ::RHI
{
    namespace
    {
        constexpr const char* Window = "DeviceImageView";
    }

    ResultCode DeviceImageView::Init(const DeviceImage& image, const ImageViewDescriptor& descriptor)
    {
        if (!ValidateForInit(image, descriptor))
        {
            return ResultCode::InvalidOperation;
        }
        if (IsInitialized())
        {
            // Refused by the base, before the live view's descriptor and hash are replaced.
            return DeviceResourceView::Init(image);
        }
        m_descriptor = descriptor;
        // The image's hash alone is equal for two images with equal descriptors;
        // the address keeps their views apart for the groups that compare hashes.
        const DeviceImage* address = &image;
        const HashValue64 imageHash = TypeHash64(reinterpret_cast<const u8*>(&address), sizeof(address), image.GetHash());
        const HashValue64 descriptorHash = descriptor.GetHash(HashValue64{ 0 });
        m_hash = TypeHash64(reinterpret_cast<const u8*>(&descriptorHash), sizeof(descriptorHash), imageHash);
        return DeviceResourceView::Init(image);
    }

    bool DeviceImageView::ValidateForInit(const DeviceImage& image, const ImageViewDescriptor& descriptor) const
    {
        if (!Validation::s_isEnabled)
        {
            return true;
        }
        if (IsInitialized())
        {
            VQ_Warning(Window, false, "Image view already initialized");
            return false;
        }
        if (!image.IsInitialized())
        {
            VQ_Warning(Window, false, "Attempting to create view from uninitialized image '%s'.", image.GetName().GetCStr());
            return false;
        }
        if ((descriptor.m_overrideBindFlags & ~image.GetDescriptor().m_bindFlags) != ImageBindFlags::None)
        {
            VQ_Warning(Window, false, "Image view has bind flags that are incompatible with the underlying image.");
            return false;
        }
        return true;
    }

    bool DeviceImageView::IsFullView() const
    {
        const ImageDescriptor& image = GetImage().GetDescriptor();
        return m_descriptor.m_mipSliceMin == 0 && m_descriptor.m_arraySliceMin == 0 &&
            uint32_t(m_descriptor.m_mipSliceMax) + 1 >= image.m_mipLevels && uint32_t(m_descriptor.m_arraySliceMax) + 1 >= image.m_arraySize;
    }

    Ptr<DeviceResourceView> ResourceViewCacheHelper<ImageViewDescriptor>::CreateView(
        const DeviceResource& image, const ImageViewDescriptor& descriptor)
    {
        Ptr<DeviceImageView> view = Factory::Get().CreateImageView();
        if (!view || view->Init(static_cast<const DeviceImage&>(image), descriptor) != ResultCode::Success)
        {
            return nullptr;
        }
        return view.get();
    }
} // namespace VQ::RHI
