/*
 * Checks how attachment images are made, shared, named and placed in pools, both from products and
 * from run-time requests. The fixture sets up two asset handlers, two instance databases and a
 * test image system whose system pool serves images that name no pool of their own. Tests build
 * products with PoolAsset and ImageAsset, turn them into instances through FindOrCreate or Create,
 * and ask the image system which unique names it knows. The messages gathered in m_trace show how
 * bad input was refused.
 */
#include <Lumora/RPI.Public/Image/AttachmentImage.h>
#include <Lumora/RPI.Public/Image/AttachmentImageAssetCreator.h>
#include <Lumora/RPI.Public/Image/AttachmentImagePool.h>
#include <Lumora/RPI.Public/Image/ImageSystemInterface.h>
#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>

#include <Lumora/RHI.Reflect/PoolDescriptors.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <Tests/Asset/AssetTestFixture.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/RHI/TestRhiEnvironment.h>

#include "RuntimeImageFixture.h"
#include "TestImageSystem.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::Data::Asset;
    using VQ::Data::AssetId;
    using RpiTest::TestImageSystem;

    class AttachmentImageTest : public RpiTest::RuntimeImageTest
    {
    protected:
        void SetUp() override
        {
            RuntimeImageTest::SetUp();
            RegisterHandler(new AssetHandler<ResourcePoolAsset>());
            RegisterHandler(new AssetHandler<AttachmentImageAsset>());
            // Both databases have to exist before FindOrCreate below makes the instance of the
            // system pool.
            CreateDatabase<AttachmentImagePool, ResourcePoolAsset>();
            CreateDatabase<AttachmentImage, AttachmentImageAsset>();

            m_systemPoolAsset = PoolAsset(std::make_unique<VQ::RHI::ImagePoolDescriptor>(), "system pool");
            m_imageSystem = std::make_unique<TestImageSystem>(AttachmentImagePool::FindOrCreate(m_systemPoolAsset));
            // Drops what the set-up logged, so that a test judges only the messages of its own
            // steps.
            m_trace.Clear();
        }
        void TearDown() override
        {
            // The image system holds an instance of the system pool, so it goes first, then the
            // product, and the databases after both. A test may already have reset it, which makes
            // this a no-op.
            m_imageSystem.reset();
            m_systemPoolAsset.Reset();
            VQ::Data::InstanceDatabase<AttachmentImage>::Destroy();
            VQ::Data::InstanceDatabase<AttachmentImagePool>::Destroy();
            RuntimeImageTest::TearDown();
        }

        // Builds a pool product whose id is derived from its name, so two pools in one test need
        // different names. The kind of descriptor is left to the caller: a buffer pool descriptor
        // passes here too and is refused later, when an image pool is made from the product.
        Asset<ResourcePoolAsset> PoolAsset(std::unique_ptr<VQ::RHI::ResourcePoolDescriptor> descriptor, const char* name)
        {
            ResourcePoolAssetCreator creator;
            creator.Begin(AssetId(VQ::Uuid::CreateName(name), 0));
            creator.SetPoolDescriptor(std::move(descriptor));
            creator.SetPoolName(name);
            Asset<ResourcePoolAsset> pool;
            EXPECT_TRUE(creator.End(pool));
            return pool;
        }

        // Builds a 4 by 4 colour image product. The id text and the name are separate because the
        // id decides which instance FindOrCreate returns, while the name matters for registration
        // when it is unique.
        Asset<AttachmentImageAsset> ImageAsset(const char* id, const char* name, bool unique, const Asset<ResourcePoolAsset>& pool = {})
        {
            AttachmentImageAssetCreator creator;
            creator.Begin(AssetId(VQ::Uuid::CreateName(id), 0));
            creator.SetImageDescriptor(VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color, 4, 4, VQ::RHI::Format::R8G8B8A8_UNORM));
            // The default argument has no valid id, so SetPoolAsset is skipped and the creator
            // falls back on the pool of the running image system.
            if (pool.GetId().IsValid())
            {
                creator.SetPoolAsset(pool);
            }
            creator.SetName(VQ::Name(name), unique);
            Asset<AttachmentImageAsset> image;
            EXPECT_TRUE(creator.End(image));
            return image;
        }

        Asset<ResourcePoolAsset> m_systemPoolAsset;
        std::unique_ptr<TestImageSystem> m_imageSystem;
    };

    TEST_F(AttachmentImageTest, AnImageWithoutAPoolLandsInTheSystemPoolAndUniqueNamesAreRegisteredWhileItLives)
    {
        const Asset<AttachmentImageAsset> asset = ImageAsset("target", "ShadowMap", true);
        // The fallback is settled in the product already, before an instance exists.
        EXPECT_EQ(asset->GetPoolAsset().GetId(), m_systemPoolAsset.GetId());

        VQ::Data::Instance<AttachmentImage> image = AttachmentImage::FindOrCreate(asset);
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->IsInitialized());
        ASSERT_NE(image->GetImageView(), nullptr);
        EXPECT_EQ(image->GetDescriptor().m_size.m_width, 4u);
        EXPECT_EQ(image->GetMipLevelCount(), 1u);
        EXPECT_EQ(image->GetRHIImage()->GetPool(), m_imageSystem->GetSystemAttachmentPool()->GetRHIPool());
        EXPECT_EQ(image->GetAttachmentId(), VQ::Name("ShadowMap"));
        // The same product gives the same instance while that instance lives.
        EXPECT_EQ(AttachmentImage::FindOrCreate(asset), image);
        EXPECT_EQ(m_imageSystem->FindRegisteredAttachmentImage(VQ::Name("ShadowMap")), image);

        // This was the last reference to the image. The product is still held, so the count of 0
        // shows that the name is tied to the image's life and not to the asset's.
        image = nullptr;
        EXPECT_EQ(m_imageSystem->RegisteredCount(), 0u);
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(AttachmentImageTest, ImagesWithoutAUniqueNameAreKnownByTheirAssetIdAndNotRegistered)
    {
        struct Case
        {
            const char* id;
            const char* name;
            bool unique;
        };
        const Case cases[] = { { "plain", "Scratch", false }, { "unnamed", "", true } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.id);
            // Cleared in each round so that the count of warnings below belongs to this case
            // alone.
            m_trace.Clear();
            const Asset<AttachmentImageAsset> asset = ImageAsset(c.id, c.name, c.unique);
            // The first character is zero for an empty name, and such a name costs exactly one
            // warning while the product is built. The product is still made.
            EXPECT_EQ(m_trace.Warnings().size(), c.name[0] ? 0u : 1u);
            const VQ::Data::Instance<AttachmentImage> image = AttachmentImage::FindOrCreate(asset);
            ASSERT_TRUE(image);
            // Without a usable unique name, the text form of the asset id serves as the attachment
            // id.
            EXPECT_EQ(image->GetAttachmentId(), VQ::Name(asset.GetId().ToFixedString().c_str()));
            EXPECT_EQ(m_imageSystem->RegisteredCount(), 0u);
        }
    }

    TEST_F(AttachmentImageTest, APoolNeedsAnImagePoolDescriptorAndAnImageNeedsAPool)
    {
        const Asset<ResourcePoolAsset> own = PoolAsset(std::make_unique<VQ::RHI::ImagePoolDescriptor>(), "own pool");
        const VQ::Data::Instance<AttachmentImage> placed = AttachmentImage::FindOrCreate(ImageAsset("placed", "", false, own));
        ASSERT_TRUE(placed);
        // The pool made for the placed image is still alive, so FindOrCreate returns that very
        // instance and the two RHI pools can be compared by address.
        EXPECT_EQ(placed->GetRHIImage()->GetPool(), AttachmentImagePool::FindOrCreate(own)->GetRHIPool());
        EXPECT_NE(placed->GetRHIImage()->GetPool(), m_imageSystem->GetSystemAttachmentPool()->GetRHIPool());

        m_trace.Clear();
        const Asset<ResourcePoolAsset> buffers = PoolAsset(std::make_unique<VQ::RHI::BufferPoolDescriptor>(), "buffer pool");
        // The product itself was built without complaint. The refusal comes when the instance is
        // made, as a null result with one error.
        EXPECT_FALSE(AttachmentImagePool::FindOrCreate(buffers));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "RPI::ImagePool: The resource pool asset does not contain an image pool descriptor." });

        m_trace.Clear();
        EXPECT_FALSE(AttachmentImage::FindOrCreate(ImageAsset("homeless", "", false, buffers)));
        // Only the last message is compared, since the pool's own refusal can be logged ahead of
        // it.
        EXPECT_EQ(m_trace.Errors().back(), "AttachmentImage: Failed to acquire the attachment image pool instance.");
    }

    TEST_F(AttachmentImageTest, WithoutAnImageSystemThereIsNoPoolForAnImageAndNoInterface)
    {
        // Takes the interface away with the system. The creator below is given no pool, and with
        // no system to ask for one, End fails with one error and leaves the asset empty.
        m_imageSystem.reset();
        EXPECT_EQ(ImageSystemInterface::Get(), nullptr);
        AttachmentImageAssetCreator creator;
        creator.Begin(AssetId(VQ::Uuid::CreateName("orphan"), 0));
        Asset<AttachmentImageAsset> asset;
        EXPECT_FALSE(creator.End(asset));
        EXPECT_FALSE(asset);
        EXPECT_EQ(creator.GetErrorCount(), 1);
    }

    TEST_F(AttachmentImageTest, RunTimeImagesAreSharedByUniqueNameOnlyAndFoundByIt)
    {
        const AttachmentImagePool& pool = *m_imageSystem->GetSystemAttachmentPool();
        CreateAttachmentImageRequest request;
        request.m_imageName = VQ::Name("Bloom");
        request.m_isUniqueName = true;
        request.m_imageDescriptor = VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color, 8, 2, VQ::RHI::Format::R8G8B8A8_UNORM);
        request.m_imagePool = &pool;
        // The request keeps the address of this local, so it has to outlive the Create calls that
        // read it.
        const VQ::RHI::ClearValue clear = VQ::RHI::ClearValue::CreateVector4Float(0, 0, 0, 1);
        request.m_optimizedClearValue = &clear;

        const VQ::Data::Instance<AttachmentImage> first = AttachmentImage::Create(request);
        ASSERT_TRUE(first);
        // The same request again finds the living image by its unique name instead of making
        // another.
        EXPECT_EQ(AttachmentImage::Create(request), first);
        EXPECT_EQ(AttachmentImage::FindByUniqueName(VQ::Name("Bloom")), first);
        // For a unique name the asset id is derived from the name itself, with sub id 0.
        EXPECT_EQ(first->GetAttachmentImageAsset().GetId(), AssetId(VQ::Uuid::CreateName("Bloom"), 0));
        ASSERT_NE(first->GetAttachmentImageAsset()->GetOptimizedClearValue(), nullptr);
        EXPECT_EQ(first->GetDescriptor().m_size.m_width, 8u);

        // This overload passes neither a unique flag nor a clear value. Two images may therefore
        // share the name "Scratch" and still be separate instances, and the name cannot be looked
        // up.
        const auto a = AttachmentImage::Create(pool, request.m_imageDescriptor, VQ::Name("Scratch"));
        const auto b = AttachmentImage::Create(pool, request.m_imageDescriptor, VQ::Name("Scratch"));
        ASSERT_TRUE(a && b);
        EXPECT_NE(a, b);
        EXPECT_EQ(a->GetAttachmentImageAsset()->GetOptimizedClearValue(), nullptr);
        EXPECT_FALSE(AttachmentImage::FindByUniqueName(VQ::Name("Scratch")));

        // The request still asks for a unique name, but a default Name is empty, so creation is
        // refused.
        request.m_imageName = VQ::Name();
        EXPECT_FALSE(AttachmentImage::Create(request));
        request.m_imagePool = nullptr;
        EXPECT_FALSE(AttachmentImage::Create(request));
        // The name is still empty as well, yet the last error speaks of the pool.
        EXPECT_EQ(m_trace.Errors().back(), "AttachmentImage: An attachment image cannot be created without a pool.");
    }

    TEST_F(AttachmentImageTest, AFreshImageHasNoViewAndAnUninitialisedRhiImage)
    {
        // Constructed directly, without a product, pool or database. The RHI image object is there
        // from construction, which is why it is not null although nothing has been initialised.
        const VQ::Data::Instance<AttachmentImage> image(new AttachmentImage());
        EXPECT_FALSE(image->IsInitialized());
        EXPECT_EQ(image->GetImageView(), nullptr);
        EXPECT_NE(image->GetRHIImage(), nullptr);
        EXPECT_EQ(image->GetAttachmentId(), VQ::Name());
        // An image outside any image pool cannot take an upload.
        EXPECT_EQ(image->UpdateImageContents(VQ::RHI::ImageUpdateRequest()), VQ::RHI::ResultCode::InvalidOperation);
    }
} // namespace

namespace
{
    TEST_F(AttachmentImageTest, ARepeatedUniqueNameLeavesTheLiveImagesAssetKnownToTheManager)
    {
        CreateAttachmentImageRequest request;
        request.m_imageName = VQ::Name("Shared");
        request.m_isUniqueName = true;
        request.m_imageDescriptor = VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color, 8, 8, VQ::RHI::Format::R8G8B8A8_UNORM);
        // A raw pointer is enough because the image system keeps the pool alive throughout the
        // test.
        request.m_imagePool = m_imageSystem->GetSystemAttachmentPool().get();
        const VQ::Data::Instance<AttachmentImage> first = AttachmentImage::Create(request);
        ASSERT_TRUE(first);
        const AssetId id = first->GetAttachmentImageAsset().GetId();
        ASSERT_EQ(VQ::Data::AssetManager::Instance().FindAsset(id, VQ::Data::AssetLoadBehavior::Default).GetData(),
            first->GetAttachmentImageAsset().GetData());

        // Same name, different width: 16 is asked for, but the living image is returned unchanged
        // at 8. The caller has to read the descriptor to learn the real size.
        request.m_imageDescriptor.m_size.m_width = 16;
        EXPECT_EQ(AttachmentImage::Create(request), first);
        EXPECT_EQ(first->GetDescriptor().m_size.m_width, 8u);
        // Repeated after the second request to show that it neither replaced nor removed the
        // manager's entry for this id.
        EXPECT_EQ(VQ::Data::AssetManager::Instance().FindAsset(id, VQ::Data::AssetLoadBehavior::Default).GetData(),
            first->GetAttachmentImageAsset().GetData());
        // The product can still be used to reach the living image.
        EXPECT_EQ(AttachmentImage::FindOrCreate(first->GetAttachmentImageAsset()), first);
    }
} // namespace
