/*
 * Checks how a pass handles images that live outside a single frame. One test attaches a finished
 * image to a slot and imports it into a frame graph's attachment database. The others call
 * UpdateImportedAttachmentImage on attachments made by hand and compare the resource before and
 * after, to see when an image is kept, remade or refused. The fixture sets up asset handlers,
 * instance databases and an image pool first, because the attachment images are created from that
 * pool.
 */
#include <Tests/RPI/PassTestFixture.h>

#include "../Image/RuntimeImageFixture.h"
#include "../Image/TestImageSystem.h"

#include <Lumora/RPI.Public/Image/AttachmentImage.h>
#include <Lumora/RPI.Public/Image/AttachmentImagePool.h>
#include <Lumora/RPI.Reflect/Image/AttachmentImageAsset.h>
#include <Lumora/RPI.Reflect/ResourcePoolAsset.h>

#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI.Reflect/PoolDescriptors.h>

namespace RpiTest
{
    namespace
    {
        //! Attachment images from the image system's attachment pool, and a pass with one free output slot.
        class PassImportedAttachmentTest : public RuntimeImageTest
        {
        protected:
            void SetUp() override
            {
                RuntimeImageTest::SetUp();
                RegisterHandler(new AssetHandler<ResourcePoolAsset>());
                RegisterHandler(new AssetHandler<AttachmentImageAsset>());
                // The instance databases have to exist before the pool is created below, since
                // FindOrCreate looks the pool up in its database.
                CreateDatabase<AttachmentImagePool, ResourcePoolAsset>();
                CreateDatabase<AttachmentImage, AttachmentImageAsset>();
                ResourcePoolAssetCreator creator;
                creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateName("system pool"), 0));
                creator.SetPoolDescriptor(std::make_unique<VQ::RHI::ImagePoolDescriptor>());
                creator.SetPoolName("system pool");
                EXPECT_TRUE(creator.End(m_poolAsset));
                m_imageSystem = std::make_unique<TestImageSystem>(AttachmentImagePool::FindOrCreate(m_poolAsset));

                auto passTemplate = MakeTemplate("T", "TestPass");
                // The template has no connection for this slot, so it is still empty after Build
                // and AttachImageToSlot can fill it.
                passTemplate->m_slots = { MakeSlot("Output", PassSlotType::Output) };
                m_pass = TestPass::Create(MakeDescriptor("Pass", passTemplate));
                m_pass->Build(false);
                // Drops whatever the setup has logged, as the tests count errors and asserts from
                // zero.
                m_trace.Clear();
            }
            void TearDown() override
            {
                // The order runs from users to owners: first the pass, which may hold images, then
                // the image system with its pool, then the pool asset. The databases go only after
                // that, and the base class last.
                m_pass = nullptr;
                m_imageSystem.reset();
                m_poolAsset.Reset();
                VQ::Data::InstanceDatabase<AttachmentImage>::Destroy();
                VQ::Data::InstanceDatabase<AttachmentImagePool>::Destroy();
                RuntimeImageTest::TearDown();
            }

            // Makes a new square color image on each call; width serves for both sides.
            VQ::Data::Instance<AttachmentImage> Image(const char* name, uint32_t width)
            {
                return AttachmentImage::Create(*m_imageSystem->GetSystemAttachmentPool(),
                    VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color, width, width, VQ::RHI::Format::R8G8B8A8_UNORM),
                    VQ::Name(name));
            }

            VQ::Data::Asset<ResourcePoolAsset> m_poolAsset;
            std::unique_ptr<TestImageSystem> m_imageSystem;
            Ptr<TestPass> m_pass;
        };
    } // namespace

    TEST_F(PassImportedAttachmentTest, AnAttachedImageIsImportedUnderItsOwnId)
    {
        VQ::Data::Instance<AttachmentImage> image = Image("Shared", 4);
        ASSERT_TRUE(image);
        m_pass->AttachImageToSlot(VQ::Name("Output"), image);
        Ptr<PassAttachment> attachment = m_pass->FindAttachment(VQ::Name("Output"));
        ASSERT_NE(attachment, nullptr);
        EXPECT_EQ(attachment->GetAttachmentId(), image->GetAttachmentId()) << "not a path under the pass";
        EXPECT_EQ(attachment->m_lifetime, VQ::RHI::AttachmentLifetimeType::Imported);

        // Neither call may change anything: the slot is already filled in the first and does not
        // exist in the second. Each logs one error, and the slot keeps its first attachment.
        m_pass->AttachImageToSlot(VQ::Name("Output"), Image("Other", 4));
        m_pass->AttachImageToSlot(VQ::Name("Missing"), image);
        EXPECT_EQ(m_trace.Errors().size(), 2u);
        EXPECT_NE(m_trace.Errors()[0].find("Pass::AttachImageToSlot - Slot [Output] already has attachment"), std::string::npos);
        EXPECT_EQ(m_trace.Errors()[1], "Pass System: Pass::AttachImageToSlot - Pass [Pass] failed to find slot [Missing].");
        EXPECT_EQ(m_pass->FindAttachment(VQ::Name("Output")), attachment);

        VQ::RHI::FrameGraphAttachmentDatabase database;
        // Importing twice is allowed as long as the id still stands for the same image.
        m_pass->ImportAttachments(database);
        m_pass->ImportAttachments(database); // the same image again: nothing to report
        EXPECT_TRUE(database.IsAttachmentValid(image->GetAttachmentId()));
        EXPECT_TRUE(m_trace.Asserts().empty());

        // Another image under the same id is refused.
        attachment->m_importedResource = Image("Third", 4).get();
        // The attachment still has the id it took from "Shared" but now carries "Third". The
        // database finds one id with two different images and asserts once.
        m_pass->ImportAttachments(database);
        ASSERT_EQ(m_trace.Asserts().size(), 1u);
        EXPECT_NE(m_trace.Asserts()[0].find("but a different attachment with the same name already exists"), std::string::npos);
    }

    TEST_F(PassImportedAttachmentTest, AnImportedImageIsRemadeOnlyWhenItsSizeChanges)
    {
        Ptr<PassAttachment> source = new PassAttachment(MakeImage("Source", 16, 16));
        PassAttachmentBinding sizeSource;
        sizeSource.m_attachment = source;
        // The 1 by 1 size is only a start value: the size source set below replaces it with 16 by
        // 16.
        PassImageAttachmentDesc desc = MakeImage("Imported", 1, 1);
        desc.m_lifetime = VQ::RHI::AttachmentLifetimeType::Imported;
        Ptr<PassAttachment> attachment = new PassAttachment(desc);
        // The attachment is not added to the pass, so its path and owner are filled in by hand.
        attachment->m_path = VQ::Name("Imported");
        attachment->m_ownerPass = m_pass.get();
        // A plain pointer to a local binding, which must stay alive as long as the attachment is
        // updated.
        attachment->m_sizeSource = &sizeSource;

        EXPECT_TRUE(m_pass->UpdateImportedAttachmentImage(attachment, VQ::RHI::ImageBindFlags::Color, VQ::RHI::ImageAspectFlags::Color));
        // Kept only for comparing addresses and not read, as the image behind it may be gone after
        // a remake.
        const VQ::Data::InstanceData* first = attachment->m_importedResource.get();
        ASSERT_NE(first, nullptr);
        const VQ::Name firstId = attachment->GetAttachmentId();
        // Nothing has changed since the first call, so the update succeeds and keeps the image it
        // has.
        EXPECT_TRUE(m_pass->UpdateImportedAttachmentImage(attachment, VQ::RHI::ImageBindFlags::Color, VQ::RHI::ImageAspectFlags::Color));
        EXPECT_EQ(attachment->m_importedResource.get(), first);

        // The change is made in the source, not in the attachment. The update carries the 32 by 32
        // size over, finds that the 16 by 16 image no longer fits, and makes a new one.
        source->m_descriptor.m_imageDescriptor.m_size = VQ::RHI::Size(32, 32, 1);
        EXPECT_TRUE(m_pass->UpdateImportedAttachmentImage(attachment, VQ::RHI::ImageBindFlags::Color, VQ::RHI::ImageAspectFlags::Color));
        EXPECT_NE(attachment->m_importedResource.get(), first);
        // Two images under one id would be refused on import, as the first test shows, so the new
        // image brings a new id.
        EXPECT_NE(attachment->GetAttachmentId(), firstId);
        EXPECT_EQ(static_cast<const AttachmentImage*>(attachment->m_importedResource.get())->GetDescriptor().m_size.m_width, 32u);

        Ptr<PassAttachment> none;
        EXPECT_FALSE(m_pass->UpdateImportedAttachmentImage(none, VQ::RHI::ImageBindFlags::Color, VQ::RHI::ImageAspectFlags::Color));
        // This attachment has no format source, so nothing replaces the Unknown format before the
        // update, and no image can be made from it.
        attachment->m_descriptor.m_imageDescriptor.m_format = VQ::RHI::Format::Unknown;
        EXPECT_FALSE(m_pass->UpdateImportedAttachmentImage(attachment, VQ::RHI::ImageBindFlags::Color, VQ::RHI::ImageAspectFlags::Color));
    }

    TEST_F(PassImportedAttachmentTest, AnImportedImageIsRemadeWhenItsFormatOrSampleCountChanges)
    {
        Ptr<PassAttachment> source = new PassAttachment(MakeImage("Source", 16, 16));
        PassAttachmentBinding sourceBinding;
        sourceBinding.m_attachment = source;
        PassImageAttachmentDesc desc = MakeImage("Imported", 16, 16);
        desc.m_lifetime = VQ::RHI::AttachmentLifetimeType::Imported;
        Ptr<PassAttachment> attachment = new PassAttachment(desc);
        attachment->m_path = VQ::Name("Imported");
        attachment->m_ownerPass = m_pass.get();
        // Format and sample count both follow the source, but no size source is set. The size
        // stays at 16 by 16, so a remake below can only come from the other two.
        attachment->m_formatSource = &sourceBinding;
        attachment->m_multisampleSource = &sourceBinding;
        // Makes the first image, so that the first case has something to compare with.
        ASSERT_TRUE(m_pass->UpdateImportedAttachmentImage(attachment, VQ::RHI::ImageBindFlags::Color, VQ::RHI::ImageAspectFlags::Color));

        struct Case
        {
            const char* m_change;
            void (*m_apply)(VQ::RHI::ImageDescriptor&);
        };
        // The cases build on each other: the source keeps the float format when the second case
        // raises the sample count to 4. Each step therefore changes one property, and each must
        // cause a remake by itself.
        const Case cases[] = {
            { "format", [](VQ::RHI::ImageDescriptor& d) { d.m_format = VQ::RHI::Format::R16G16B16A16_FLOAT; } },
            { "sample count", [](VQ::RHI::ImageDescriptor& d) { d.m_multisampleState.m_samples = 4; } },
        };
        for (const Case& c : cases)
        {
            const VQ::Data::InstanceData* before = attachment->m_importedResource.get();
            c.m_apply(source->m_descriptor.m_imageDescriptor);
            EXPECT_TRUE(m_pass->UpdateImportedAttachmentImage(attachment, VQ::RHI::ImageBindFlags::Color, VQ::RHI::ImageAspectFlags::Color));
            EXPECT_NE(attachment->m_importedResource.get(), before) << c.m_change << ": the pass would draw into an image made for another target";
            const VQ::RHI::ImageDescriptor& made = static_cast<const AttachmentImage*>(attachment->m_importedResource.get())->GetDescriptor();
            EXPECT_EQ(made.m_format, source->m_descriptor.m_imageDescriptor.m_format) << c.m_change;
            EXPECT_EQ(made.m_multisampleState.m_samples, source->m_descriptor.m_imageDescriptor.m_multisampleState.m_samples) << c.m_change;
        }
    }
} // namespace RpiTest

namespace RpiTest
{
    // A buffer attachment holds no image descriptor: its buffer descriptor shares those bytes, and read as an image
    // it would be given bind flags and a resource of an image.
    TEST_F(PassImportedAttachmentTest, ABufferAttachmentIsNoImageToRemake)
    {
        PassBufferAttachmentDesc desc;
        desc.m_name = VQ::Name("Imported");
        desc.m_lifetime = VQ::RHI::AttachmentLifetimeType::Imported;
        // Values that can be recognized afterwards: if the update wrote to the descriptor before
        // refusing, the checks below would no longer find 64 and 16.
        desc.m_bufferDescriptor.m_byteCount = 64;
        desc.m_bufferDescriptor.m_alignment = 16;
        desc.m_bufferDescriptor.m_ownerDeviceIndex = 1;
        Ptr<PassAttachment> attachment = new PassAttachment(desc);
        attachment->m_path = VQ::Name("Imported");
        attachment->m_ownerPass = m_pass.get();

        EXPECT_FALSE(m_pass->UpdateImportedAttachmentImage(attachment, VQ::RHI::ImageBindFlags::Color, VQ::RHI::ImageAspectFlags::Color));
        EXPECT_EQ(attachment->GetAttachmentType(), VQ::RHI::AttachmentType::Buffer);
        EXPECT_EQ(attachment->m_descriptor.m_bufferDescriptor.m_byteCount, 64u) << "the buffer's size was taken for image bind flags";
        EXPECT_EQ(attachment->m_descriptor.m_bufferDescriptor.m_alignment, 16u);
        EXPECT_EQ(attachment->m_importedResource.get(), nullptr);
        // The id is still the path set above, because no image has been made that could bring its
        // own.
        EXPECT_EQ(attachment->GetAttachmentId(), VQ::Name("Imported"));
    }
} // namespace RpiTest
