#include <Lumora/RPI.Reflect/Image/ImageInstance.h>

#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/ImagePool.h>
#include <Lumora/RHI/ImageView.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    namespace
    {
        // The hardware interface makes its image objects for its pools only; the
        // runtime image owns one before any pool has initialised it.
        class RuntimeImageObject final : public RHI::Image
        {
        public:
            VQ_CLASS_ALLOCATOR(RuntimeImageObject, VQ::SystemAllocator);
        };
    } // namespace

    Image::Image()
        : m_image(new RuntimeImageObject())
    {
        VQ_Assert(m_image, "Failed to acquire an image instance from the RHI. Is the RHI initialized?");
    }

    Image::~Image()
    {
        m_imageView = nullptr;
        m_image = nullptr;
    }

    const RHI::ImageDescriptor& Image::GetDescriptor() const
    {
        return m_image->GetDescriptor();
    }

    bool Image::IsInitialized() const
    {
        return m_image && m_image->IsInitialized();
    }

    RHI::ResultCode Image::UpdateImageContents(const RHI::ImageUpdateRequest& request)
    {
        auto* pool = VQ::RttiCast<RHI::ImagePool>(m_image->GetPool());
        if (!pool)
        {
            return RHI::ResultCode::InvalidOperation;
        }
        return pool->UpdateImageContents(request);
    }
} // namespace VQ::RPI
