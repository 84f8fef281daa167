#include <Lumora/RPI.Public/Image/AttachmentImage.h>

#include <Lumora/RPI.Public/Image/ImageSystemInterface.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    Data::Instance<AttachmentImage> AttachmentImage::FindOrCreate(const Data::Asset<AttachmentImageAsset>& imageAsset)
    {
        if (!Data::InstanceDatabase<AttachmentImage>::IsReady())
        {
            return nullptr;
        }
        return Data::InstanceDatabase<AttachmentImage>::Instance().FindOrCreate(Data::InstanceId::CreateFromAsset(imageAsset), imageAsset);
    }

    Data::Instance<AttachmentImage> AttachmentImage::CreateInternal(AttachmentImageAsset& imageAsset)
    {
        Data::Instance<AttachmentImage> image(new AttachmentImage());
        image->m_imageAsset = Data::Asset<AttachmentImageAsset>(&imageAsset, Data::AssetLoadBehavior::PreLoad);
        if (image->Init(imageAsset) != RHI::ResultCode::Success)
        {
            return nullptr;
        }
        return image;
    }

    AttachmentImage::~AttachmentImage()
    {
        Shutdown();
    }

    RHI::ResultCode AttachmentImage::Init(const AttachmentImageAsset& imageAsset)
    {
        Data::Instance<AttachmentImagePool> pool;
        if (!imageAsset.GetPoolAsset().GetId().IsValid())
        {
            if (ImageSystemInterface* imageSystem = ImageSystemInterface::Get())
            {
                pool = imageSystem->GetSystemAttachmentPool();
            }
        }
        else
        {
            pool = AttachmentImagePool::FindOrCreate(imageAsset.GetPoolAsset());
        }
        if (!pool || !pool->GetRHIPool())
        {
            VQ_Error("AttachmentImage", false, "Failed to acquire the attachment image pool instance.");
            return RHI::ResultCode::Fail;
        }

        RHI::ImageInitRequest request;
        request.m_image = m_image.get();
        request.m_descriptor = imageAsset.GetImageDescriptor();
        request.m_optimizedClearValue = imageAsset.GetOptimizedClearValue();
        const RHI::ResultCode result = pool->GetRHIPool()->InitImage(request);
        if (result != RHI::ResultCode::Success)
        {
            VQ_Error("AttachmentImage", false, "AttachmentImage::Init() failed to initialize RHI image [%d].", static_cast<int>(result));
            return result;
        }

        m_imagePool = pool;
        m_imageView = m_image->GetImageView(imageAsset.GetImageViewDescriptor());
        if (!m_imageView)
        {
            VQ_Error("AttachmentImage", false, "AttachmentImage::Init() failed to initialize RHI image view.");
            return RHI::ResultCode::Fail;
        }

        m_image->SetName(imageAsset.GetName());
        m_attachmentId = imageAsset.GetAttachmentId();

        if (imageAsset.HasUniqueName())
        {
            if (ImageSystemInterface* imageSystem = ImageSystemInterface::Get())
            {
                m_registered = imageSystem->RegisterAttachmentImage(this);
            }
        }
        return RHI::ResultCode::Success;
    }

    void AttachmentImage::Shutdown()
    {
        // Only what this image registered is withdrawn, so a name held by another image stays with it.
        if (m_registered)
        {
            m_registered = false;
            if (ImageSystemInterface* imageSystem = ImageSystemInterface::Get())
            {
                imageSystem->UnregisterAttachmentImage(this);
            }
        }
    }
} // namespace VQ::RPI
