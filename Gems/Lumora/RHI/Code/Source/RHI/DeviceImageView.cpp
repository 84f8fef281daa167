#include <Lumora/RHI/DeviceImageView.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/TypeHash.h>

#include <algorithm>

namespace VQ::RHI
{
    namespace
    {
        constexpr const char* Window = "DeviceImageView";

        //! With validation on or off: the back end makes its view of the mips, slices and format it is given, and a
        //! first one past the image's, or a range that ends before it starts, is none the image has. The highest
        //! index stands for "to the last one".
        bool ViewsOnlyWhatTheImageHas(const DeviceImage& image, const ImageViewDescriptor& descriptor)
        {
            const ImageDescriptor& held = image.GetDescriptor();
            const auto range = [&](uint16_t first, uint16_t last, uint16_t count, const char* what)
            {
                if (first < std::max<uint16_t>(count, 1) && first <= last)
                {
                    return true;
                }
                VQ_Error(Window, false, "A view of image '%s' takes %s %u to %u of its %u.", image.GetName().GetCStr(), what, unsigned(first),
                    unsigned(last), unsigned(count));
                return false;
            };
            if (!range(descriptor.m_mipSliceMin, descriptor.m_mipSliceMax, held.m_mipLevels, "mips") ||
                !range(descriptor.m_arraySliceMin, descriptor.m_arraySliceMax, held.m_arraySize, "array slices"))
            {
                return false;
            }
            if (static_cast<uint32_t>(descriptor.m_overrideFormat) >= static_cast<uint32_t>(Format::Count))
            {
                VQ_Error(Window, false, "A view of image '%s' has the format %u, which names no format.", image.GetName().GetCStr(),
                    static_cast<uint32_t>(descriptor.m_overrideFormat));
                return false;
            }
            return true;
        }
    } // namespace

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
        if (!ViewsOnlyWhatTheImageHas(image, descriptor))
        {
            return ResultCode::InvalidArgument;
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
