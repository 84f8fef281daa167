/*
 * Makes attachment images and looks up live ones by id or unique name. Create turns a request into
 * an in-memory asset through AttachmentImageAssetCreator, then asks the instance database for the
 * image of that asset's id; FindOrCreate does this last step for an asset that already exists.
 * CreateInternal and Init build the image itself: pool, RHI image, view and, at the end, the
 * registration of a unique name with the image system, which Shutdown withdraws. The image system
 * has to be initialised first, as the database does not exist before that.
 */
#include <Lumora/RPI.Public/Image/AttachmentImage.h>

#include <Lumora/RPI.Public/Image/AttachmentImageAssetCreator.h>
#include <Lumora/RPI.Public/Image/ImageSystemInterface.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    namespace
    {
        bool DatabaseIsReady()
        {
            if (!Data::InstanceDatabase<AttachmentImage>::IsReady())
            {
                VQ_Error("AttachmentImage", false, "The attachment image database does not exist before the image system is initialised.");
                return false;
            }
            return true;
        }
    } // namespace

    Data::Instance<AttachmentImage> AttachmentImage::FindOrCreate(const Data::Asset<AttachmentImageAsset>& imageAsset)
    {
        if (!DatabaseIsReady())
        {
            return nullptr;
        }
        return Data::InstanceDatabase<AttachmentImage>::Instance().FindOrCreate(Data::InstanceId::CreateFromAssetId(imageAsset.GetId()), imageAsset);
    }

    Data::Instance<AttachmentImage> AttachmentImage::Create(const AttachmentImagePool& imagePool, const RHI::ImageDescriptor& imageDescriptor,
        const VQ::Name& imageName, const RHI::ClearValue* optimizedClearValue, const RHI::ImageViewDescriptor* imageViewDescriptor)
    {
        // The request only points at the pool, clear value and view descriptor, which is enough
        // because it is used up before this call returns.
        CreateAttachmentImageRequest request;
        request.m_imageName = imageName;
        request.m_imageDescriptor = imageDescriptor;
        request.m_imagePool = &imagePool;
        request.m_optimizedClearValue = optimizedClearValue;
        request.m_imageViewDescriptor = imageViewDescriptor;
        return Create(request);
    }

    Data::Instance<AttachmentImage> AttachmentImage::Create(const CreateAttachmentImageRequest& request)
    {
        if (!request.m_imagePool)
        {
            VQ_Error("AttachmentImage", false, "An attachment image cannot be created without a pool.");
            return nullptr;
        }
        if (!DatabaseIsReady())
        {
            return nullptr;
        }
        // The id of a unique name is computed from the name, so asking again while the image lives
        // returns that image, whatever descriptor the second request carries. Without a unique
        // name, a random id gives a separate image for each call.
        const VQ::Uuid guid = request.m_isUniqueName ? VQ::Uuid::CreateName(request.m_imageName.GetStringView()) : VQ::Uuid::CreateRandom();
        const Data::AssetId assetId(guid, 0);
        const Data::InstanceId instanceId = Data::InstanceId::CreateFromAssetId(assetId);
        // An empty unique name gives the null id, which no image can be listed under: nothing is made for it.
        if (!instanceId.IsValid())
        {
            return nullptr;
        }
        // A live image of the name is the answer: an asset built for it anyway would take the live image's asset's
        // place in the asset manager (and tell its listeners it was reloaded), and then be dropped, leaving the
        // manager knowing no asset of the id while the image still draws from one.
        if (request.m_isUniqueName)
        {
            if (Data::Instance<AttachmentImage> live = Data::InstanceDatabase<AttachmentImage>::Instance().Find(instanceId))
            {
                return live;
            }
        }

        AttachmentImageAssetCreator creator;
        creator.Begin(assetId);
        creator.SetImageDescriptor(request.m_imageDescriptor);
        // Refers to the pool by id and type; Init later resolves that to a pool instance.
        creator.SetPoolAsset(Data::Asset<ResourcePoolAsset>(request.m_imagePool->GetAssetId(), VQ::VqTypeInfo<ResourcePoolAsset>::Uuid()));
        creator.SetName(request.m_imageName, request.m_isUniqueName);
        if (request.m_imageViewDescriptor)
        {
            creator.SetImageViewDescriptor(*request.m_imageViewDescriptor);
        }
        if (request.m_optimizedClearValue)
        {
            creator.SetOptimizedClearValue(*request.m_optimizedClearValue);
        }
        Data::Asset<AttachmentImageAsset> asset;
        if (!creator.End(asset))
        {
            return nullptr;
        }
        // Looks the id up once more, so an image of the same name listed since the Find above is
        // returned instead of a second one.
        return Data::InstanceDatabase<AttachmentImage>::Instance().FindOrCreate(instanceId, asset);
    }

    // Searches the image system's registrations, not the instance database, so an image made
    // without a unique name is not found. Null is also the answer when there is no image system.
    Data::Instance<AttachmentImage> AttachmentImage::FindByUniqueName(const VQ::Name& uniqueName)
    {
        ImageSystemInterface* imageSystem = ImageSystemInterface::Get();
        return imageSystem ? imageSystem->FindRegisteredAttachmentImage(uniqueName) : nullptr;
    }

    Data::Instance<AttachmentImage> AttachmentImage::CreateInternal(AttachmentImageAsset& imageAsset)
    {
        Data::Instance<AttachmentImage> image(new AttachmentImage());
        image->m_imageAsset = Data::Asset<AttachmentImageAsset>(&imageAsset, Data::AssetLoadBehavior::PreLoad);
        // Registering the name is the last step of Init, so an image dropped after a failure has
        // none to withdraw.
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
        // An asset that names no pool falls back to the system attachment pool. Without an image
        // system the pool stays null, and the check below fails the call.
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

        // Keeps a reference to the pool that the image was initialised from.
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
                // The image system is handed this pointer, so a registration that succeeded must
                // be undone before the image is gone; m_registered remembers that.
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
            // Cleared first, so a second Shutdown, such as the one from the destructor, does
            // nothing.
            m_registered = false;
            if (ImageSystemInterface* imageSystem = ImageSystemInterface::Get())
            {
                imageSystem->UnregisterAttachmentImage(this);
            }
        }
    }
} // namespace VQ::RPI
