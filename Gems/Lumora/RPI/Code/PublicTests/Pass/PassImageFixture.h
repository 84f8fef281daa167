#pragma once
// The world of the pass tests that make attachment images: the test hardware
// interface under a running asset system, an image system whose attachment
// pool backs every image, and small makers for the images a frame imports.

#include "../Image/RuntimeImageFixture.h"
#include "../Image/TestImageSystem.h"

#include <Lumora/RPI.Public/Image/AttachmentImage.h>
#include <Lumora/RPI.Public/Image/AttachmentImagePool.h>

#include <Lumora/RHI.Reflect/PoolDescriptors.h>

#include <memory>

namespace RpiTest
{
    class PassImageTest : public RuntimeImageTest
    {
    protected:
        void SetUp() override
        {
            RuntimeImageTest::SetUp();
            RegisterHandler(new VQ::RPI::AssetHandler<VQ::RPI::ResourcePoolAsset>());
            RegisterHandler(new VQ::RPI::AssetHandler<VQ::RPI::AttachmentImageAsset>());
            CreateDatabase<VQ::RPI::AttachmentImagePool, VQ::RPI::ResourcePoolAsset>();
            CreateDatabase<VQ::RPI::AttachmentImage, VQ::RPI::AttachmentImageAsset>();

            VQ::RPI::ResourcePoolAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateName("pass image pool"), 0));
            creator.SetPoolDescriptor(std::make_unique<VQ::RHI::ImagePoolDescriptor>());
            creator.SetPoolName("pass image pool");
            EXPECT_TRUE(creator.End(m_poolAsset));
            m_imageSystem = std::make_unique<TestImageSystem>(VQ::RPI::AttachmentImagePool::FindOrCreate(m_poolAsset));
            m_trace.Clear();
        }
        void TearDown() override
        {
            m_imageSystem.reset();
            m_poolAsset.Reset();
            VQ::Data::InstanceDatabase<VQ::RPI::AttachmentImage>::Destroy();
            VQ::Data::InstanceDatabase<VQ::RPI::AttachmentImagePool>::Destroy();
            RuntimeImageTest::TearDown();
        }

        //! An image of the system pool, under a name of its own.
        VQ::Data::Instance<VQ::RPI::AttachmentImage> MakeImage(const VQ::RHI::ImageDescriptor& descriptor, const char* name)
        {
            VQ::Data::Instance<VQ::RPI::AttachmentImage> image =
                VQ::RPI::AttachmentImage::Create(*m_imageSystem->GetSystemAttachmentPool(), descriptor, VQ::Name(name));
            EXPECT_TRUE(image) << name;
            return image;
        }

        VQ::Data::Asset<VQ::RPI::ResourcePoolAsset> m_poolAsset;
        std::unique_ptr<TestImageSystem> m_imageSystem;
    };
} // namespace RpiTest
