/*
 * Drives an image copy scope through single frames and checks the destination image it makes, the
 * copy item it compiles and the calls it records. A test puts a source image in a frame's
 * attachment database as "A", gives the copy a source and a destination id, and calls FrameBegin,
 * which makes and imports the destination and declares the scope. The frame is then compiled,
 * CompileResources fills the copy item from the compiled frame, and BuildCommandList records it,
 * so the steps have to run in that order. Problems are read back from m_trace, whose warnings the
 * tests compare in number or in full text.
 */
#include "PassImageFixture.h"

#include <Lumora/RPI.Public/Pass/Specific/ImageAttachmentCopy.h>

#include <Lumora/RHI/FrameGraphExecuteContext.h>
#include <Lumora/RHI/Image.h>

#include <RHI/TestFrameGraphRun.h>
#include <RHI/TestQuery.h>

#include <memory>

namespace RpiTest
{
    namespace
    {
        using namespace VQ::RPI;
        using VQ::RHI::Format;
        using VQ::RHI::ImageDescriptor;

        // Keeps one source image at a time. FrameWithSource replaces it, so after a second call
        // m_source is the image of the newer frame, and expectations about an earlier frame must
        // be checked before that call.
        class ImageAttachmentCopyTest : public PassImageTest
        {
        protected:
            // The source image goes while its pool and the asset manager that deletes its product still exist.
            void TearDown() override
            {
                m_source = nullptr;
                PassImageTest::TearDown();
            }

            //! A frame whose graph holds the image under the id "A".
            std::unique_ptr<VqTest::Rhi::TestFrameGraphRun> FrameWithSource(const ImageDescriptor& descriptor)
            {
                auto frame = std::make_unique<VqTest::Rhi::TestFrameGraphRun>();
                m_source = MakeImage(descriptor, "SourceImage");
                frame->GetAttachmentDatabase().ImportImage(VQ::Name("A"), m_source->GetRHIImage());
                return frame;
            }

            // Held beyond the call that made it because the tests compare the copy item's source
            // and the frame's attachment with this very image.
            VQ::Data::Instance<VQ::RPI::AttachmentImage> m_source;
        };
    } // namespace

    // Follows one copy from FrameBegin to the recorded command. The table pairs a slice from the
    // middle of an array with a depth image, so both the slice index and the aspect derived from
    // the format are seen to reach the copy item.
    TEST_F(ImageAttachmentCopyTest, OneArraySliceIsCopiedThroughTheAspectOfTheSourceIntoAOneSliceImage)
    {
        // Slice 3 of 6 is neither the first nor the last, so a copy that ignored the requested
        // slice and took slice 0 would fail the first case. The second case leaves the slice at 0
        // and varies the aspect instead.
        const struct
        {
            ImageDescriptor image;
            uint16_t slice;
            VQ::RHI::ImageAspect aspect;
        } cases[] = {
            { ImageDescriptor::Create2DArray(VQ::RHI::ImageBindFlags::Color, 64, 32, 6, Format::R8G8B8A8_UNORM), 3, VQ::RHI::ImageAspect::Color },
            { ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::DepthStencil, 64, 32, Format::D32_FLOAT), 0, VQ::RHI::ImageAspect::Depth },
        };
        for (const auto& c : cases)
        {
            // A fresh copy for each case starts without a destination image, so nothing made for
            // the colour case can serve the depth case.
            auto copy = std::make_shared<ImageAttachmentCopy>();
            auto frame = FrameWithSource(c.image);
            copy->SetImageAttachment(VQ::Name("A"), VQ::Name("A_2_Preview"));
            copy->SetSourceArraySlice(c.slice);
            copy->FrameBegin(Pass::FramePrepareParams(frame.get()));

            ASSERT_TRUE(copy->GetDestinationImage());
            // Two names are in play: the image itself is called after its source, "A_Copy", while
            // the frame knows it by the destination id "A_2_Preview".
            EXPECT_EQ(copy->GetDestinationImage()->GetRHIImage()->GetName(), VQ::Name("A_Copy"));
            const ImageDescriptor& made = copy->GetDestinationImage()->GetDescriptor();
            // The first source has 6 slices and the copy has 1, which is why the destination slice
            // checked further down is 0 while the source slice is 3.
            EXPECT_EQ(made.m_arraySize, 1u);
            EXPECT_EQ(made.m_size.m_width, 64u);
            EXPECT_EQ(made.m_format, c.image.m_format);
            // The descriptors in the table ask for Color or DepthStencil alone, so the copy has to
            // add ShaderRead itself for the result to be sampled.
            EXPECT_TRUE(VQ::RHI::CheckBitsAll(made.m_bindFlags, VQ::RHI::ImageBindFlags::ShaderRead));
            // FrameBegin has declared the scope by itself; the test does not import it by hand.
            // The scope takes its id from the destination attachment.
            EXPECT_EQ(frame->Producers(), std::vector<VQ::RHI::ScopeProducer*>{ copy.get() });
            EXPECT_EQ(copy->GetScopeId(), VQ::Name("A_2_Preview"));
            EXPECT_EQ(frame->GetAttachmentDatabase().FindAttachment(VQ::Name("A_2_Preview"))->GetResource(), copy->GetDestinationImage()->GetRHIImage());

            // Compile returns its errors as text, so an empty string means success. CompileContext
            // is asked for only after that.
            ASSERT_EQ(frame->Compile(), "");
            copy->CompileResources(frame->CompileContext(*copy));
            const VQ::RHI::CopyItem& item = copy->GetCopyItem();
            ASSERT_EQ(item.m_type, VQ::RHI::CopyItemType::Image);
            EXPECT_EQ(item.m_image.m_sourceImage, m_source->GetRHIImage());
            EXPECT_EQ(item.m_image.m_destinationImage, copy->GetDestinationImage()->GetRHIImage());
            EXPECT_EQ(item.m_image.m_sourceSubresource.m_arraySlice, c.slice);
            EXPECT_EQ(item.m_image.m_sourceSubresource.m_aspect, c.aspect);
            EXPECT_EQ(item.m_image.m_destinationSubresource.m_arraySlice, 0u);
            EXPECT_EQ(item.m_image.m_destinationSubresource.m_aspect, c.aspect);
            // The height is that of the full source, so the whole slice is copied and not a part
            // of it.
            EXPECT_EQ(item.m_image.m_sourceSize.m_height, 32u);

            VqTest::Rhi::TestCommandList commandList;
            VQ::RHI::FrameGraphExecuteContext::Descriptor descriptor;
            descriptor.m_commandList = &commandList;
            copy->BuildCommandList(VQ::RHI::FrameGraphExecuteContext(descriptor));
            ASSERT_EQ(commandList.m_copies.size(), 1u);
            EXPECT_EQ(commandList.m_copies[0].m_type, VQ::RHI::CopyItemType::Image);
            // The copy item refers to the image across devices, whereas the recorded command
            // refers to the image of one device, here device 0. Hence the different right-hand
            // sides of this check and the earlier one on the item.
            EXPECT_EQ(commandList.m_copies[0].m_image.m_sourceImage, m_source->GetRHIImage()->GetDeviceImage(0).get());
            EXPECT_EQ(commandList.m_copies[0].m_image.m_sourceSubresource.m_arraySlice, c.slice);
        }
        EXPECT_TRUE(m_trace.Warnings().empty());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A slice index out of range leaves the copy item invalid, and an invalid item records
    // nothing. The scope stays in the frame, which still has to compile.
    TEST_F(ImageAttachmentCopyTest, ASlicePastTheSourcesArrayIsNotCopied)
    {
        // Valid slices of a 6-slice array are 0 to 5, so 6 is the first one past the end, as 1 is
        // for a single image. 65535 is the largest value the 16-bit slice can hold.
        const struct
        {
            ImageDescriptor image;
            uint16_t slice;
        } cases[] = {
            { ImageDescriptor::Create2DArray(VQ::RHI::ImageBindFlags::Color, 64, 32, 6, Format::R8G8B8A8_UNORM), 6 },
            { ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color, 64, 32, Format::R8G8B8A8_UNORM), 1 },
            { ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color, 64, 32, Format::R8G8B8A8_UNORM), 65535 },
        };
        for (const auto& c : cases)
        {
            // The warning count below is per case, so what the previous case reported has to go
            // first.
            m_trace.Clear();
            auto copy = std::make_shared<ImageAttachmentCopy>();
            auto frame = FrameWithSource(c.image);
            copy->SetImageAttachment(VQ::Name("A"), VQ::Name("A_2_Preview"));
            copy->SetSourceArraySlice(c.slice);
            copy->FrameBegin(Pass::FramePrepareParams(frame.get()));
            ASSERT_EQ(frame->Compile(), "");
            copy->CompileResources(frame->CompileContext(*copy));
            // A copy of a subresource the image does not have is no copy the device can make.
            EXPECT_EQ(copy->GetCopyItem().m_type, VQ::RHI::CopyItemType::Invalid) << c.slice;
            VqTest::Rhi::TestCommandList commandList;
            VQ::RHI::FrameGraphExecuteContext::Descriptor descriptor;
            descriptor.m_commandList = &commandList;
            copy->BuildCommandList(VQ::RHI::FrameGraphExecuteContext(descriptor));
            EXPECT_TRUE(commandList.m_copies.empty()) << c.slice;
            // One warning for the whole run of FrameBegin, CompileResources and BuildCommandList:
            // the later steps must not report the same slice again.
            EXPECT_EQ(m_trace.Warnings().size(), 1u) << c.slice;
        }
    }

    // Compares the destination by address over two frames, then drops it and checks that a later
    // frame makes one again.
    TEST_F(ImageAttachmentCopyTest, TheDestinationImageIsKeptAcrossFramesUntilInvalidated)
    {
        const ImageDescriptor image = ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color, 8, 8, Format::R8G8B8A8_UNORM);
        auto copy = std::make_shared<ImageAttachmentCopy>();
        copy->SetImageAttachment(VQ::Name("A"), VQ::Name("Copy"));
        auto first = FrameWithSource(image);
        copy->FrameBegin(Pass::FramePrepareParams(first.get()));
        const VQ::RPI::AttachmentImage* kept = copy->GetDestinationImage().get();
        // The source goes through MakeImage again here, so the destination is kept because the
        // shape is the same and not because of anything the first frame still holds.
        auto second = FrameWithSource(image);
        copy->FrameBegin(Pass::FramePrepareParams(second.get()));
        EXPECT_EQ(copy->GetDestinationImage().get(), kept);

        // The image goes at once, not at the next frame. The ids stay, so the third FrameBegin can
        // make a new image without another SetImageAttachment.
        copy->InvalidateDestImage();
        EXPECT_FALSE(copy->GetDestinationImage());
        auto third = FrameWithSource(image);
        copy->FrameBegin(Pass::FramePrepareParams(third.get()));
        EXPECT_TRUE(copy->GetDestinationImage());
        EXPECT_EQ(copy->GetSourceAttachmentId(), VQ::Name("A"));
    }

    TEST_F(ImageAttachmentCopyTest, ASourceThatChangesShapeGetsADestinationOfItsNewShape)
    {
        // A transient source follows its size and format sources from frame to frame without its pass being
        // initialised again: the copy must not keep writing a whole source into an image of the old shape.
        const ImageDescriptor first = ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color, 8, 8, Format::R8G8B8A8_UNORM);
        // Only the mip count differs from the first image. An 8 x 8 image has at most 4 levels: 8,
        // 4, 2 and 1.
        ImageDescriptor mipped = first;
        mipped.m_mipLevels = 4;
        // Each case changes one thing, the size, the format or the mip count, so a comparison that
        // leaves one of them out fails the case of that name.
        const struct
        {
            const char* name;
            ImageDescriptor next;
        } cases[] = {
            { "larger", ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color, 16, 12, Format::R8G8B8A8_UNORM) },
            { "other format", ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color, 8, 8, Format::R16G16B16A16_FLOAT) },
            { "more mips", mipped },
        };
        for (const auto& c : cases)
        {
            auto copy = std::make_shared<ImageAttachmentCopy>();
            copy->SetImageAttachment(VQ::Name("A"), VQ::Name("Copy"));
            auto before = FrameWithSource(first);
            copy->FrameBegin(Pass::FramePrepareParams(before.get()));
            ASSERT_TRUE(copy->GetDestinationImage()) << c.name;

            auto after = FrameWithSource(c.next);
            copy->FrameBegin(Pass::FramePrepareParams(after.get()));
            ASSERT_TRUE(copy->GetDestinationImage()) << c.name;
            const ImageDescriptor& made = copy->GetDestinationImage()->GetDescriptor();
            EXPECT_EQ(made.m_size, c.next.m_size) << c.name;
            EXPECT_EQ(made.m_format, c.next.m_format) << c.name;
            // Unlike the array size, which is cut to one slice, the mip count is carried over from
            // the source.
            EXPECT_EQ(made.m_mipLevels, c.next.m_mipLevels) << c.name;

            ASSERT_EQ(after->Compile(), "") << c.name;
            copy->CompileResources(after->CompileContext(*copy));
            ASSERT_EQ(copy->GetCopyItem().m_type, VQ::RHI::CopyItemType::Image) << c.name;
            // Replacing the image is not enough: the copy item has to point at the new one, not at
            // the image of the frame before.
            EXPECT_EQ(copy->GetCopyItem().m_image.m_destinationImage, copy->GetDestinationImage()->GetRHIImage()) << c.name;
        }

        // The same shape keeps the image it has.
        auto copy = std::make_shared<ImageAttachmentCopy>();
        copy->SetImageAttachment(VQ::Name("A"), VQ::Name("Copy"));
        auto one = FrameWithSource(first);
        copy->FrameBegin(Pass::FramePrepareParams(one.get()));
        const VQ::RPI::AttachmentImage* kept = copy->GetDestinationImage().get();
        auto two = FrameWithSource(first);
        copy->FrameBegin(Pass::FramePrepareParams(two.get()));
        EXPECT_EQ(copy->GetDestinationImage().get(), kept);
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    TEST_F(ImageAttachmentCopyTest, AnEmptyOrVanishedSourceCopiesNothingAndAVanishedOneResetsTheCopy)
    {
        auto frame = FrameWithSource(ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color, 8, 8, Format::R8G8B8A8_UNORM));
        auto idle = std::make_shared<ImageAttachmentCopy>();
        // No ids were set on this copy, so FrameBegin has nothing to look up and must return
        // without a scope or a warning.
        idle->FrameBegin(Pass::FramePrepareParams(frame.get()));

        auto vanished = std::make_shared<ImageAttachmentCopy>();
        // This id is in no database, as when a pass has stopped declaring its attachment.
        // FrameBegin then empties both ids, so later frames do not look for it again.
        vanished->SetImageAttachment(VQ::Name("NotThisFrame"), VQ::Name("Copy"));
        vanished->FrameBegin(Pass::FramePrepareParams(frame.get()));
        EXPECT_TRUE(vanished->GetSourceAttachmentId().IsEmpty());
        EXPECT_TRUE(vanished->GetDestinationAttachmentId().IsEmpty());
        // The scope keeps its id after a reset.
        EXPECT_EQ(vanished->GetScopeId(), VQ::Name("Copy"));
        EXPECT_FALSE(vanished->GetDestinationImage());

        // Covers both copies, since they were given the same frame: neither declared a scope.
        EXPECT_TRUE(frame->Producers().empty());
        EXPECT_FALSE(frame->GetAttachmentDatabase().IsAttachmentValid(VQ::Name("Copy")));
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    TEST_F(ImageAttachmentCopyTest, ADestinationIdTakenInTheFrameIsNotWrittenAndIsReported)
    {
        // The copy writes into whatever image the frame holds under the destination id: under the source's own id it
        // would copy slice 3 over slice 0 of the source, under another attachment's id over that attachment.
        const char* const takenIds[] = { "A", "B" };
        for (const char* taken : takenIds)
        {
            m_trace.Clear();
            auto copy = std::make_shared<ImageAttachmentCopy>();
            auto frame = FrameWithSource(ImageDescriptor::Create2DArray(VQ::RHI::ImageBindFlags::Color, 64, 32, 6, Format::R8G8B8A8_UNORM));
            const VQ::Data::Instance<VQ::RPI::AttachmentImage> other =
                MakeImage(ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color, 64, 32, Format::R8G8B8A8_UNORM), "OtherImage");
            // The frame holds "B" before the copy begins, and `other` keeps that image alive to
            // the end of the case for the comparison of what the id refers to.
            frame->GetAttachmentDatabase().ImportImage(VQ::Name("B"), other->GetRHIImage());

            copy->SetImageAttachment(VQ::Name("A"), VQ::Name(taken));
            copy->SetSourceArraySlice(3);
            copy->FrameBegin(Pass::FramePrepareParams(frame.get()));
            // When the destination id is taken, the scope is not declared at all, so the frame
            // compiles without it.
            EXPECT_TRUE(frame->Producers().empty()) << taken;
            EXPECT_EQ(m_trace.Warnings(),
                std::vector<std::string>{ std::string("ImageAttachmentCopy: The copy of attachment [A] cannot be imported as [") + taken +
                    "], which the frame already holds" })
                << taken;
            // Converting one side to std::string compares the text; two const char pointers would
            // be compared by address.
            const VQ::RHI::Image* held = taken == std::string("A") ? m_source->GetRHIImage() : other->GetRHIImage();
            EXPECT_EQ(frame->GetAttachmentDatabase().FindAttachment(VQ::Name(taken))->GetResource(), held) << taken;

            ASSERT_EQ(frame->Compile(), "") << taken;
        }

        // Declared by hand all the same, the scope records no copy into an image that is not its own.
        m_trace.Clear();
        auto copy = std::make_shared<ImageAttachmentCopy>();
        auto frame = FrameWithSource(ImageDescriptor::Create2DArray(VQ::RHI::ImageBindFlags::Color, 64, 32, 6, Format::R8G8B8A8_UNORM));
        const VQ::Data::Instance<VQ::RPI::AttachmentImage> other =
            MakeImage(ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color, 64, 32, Format::R8G8B8A8_UNORM), "OtherImage");
        frame->GetAttachmentDatabase().ImportImage(VQ::Name("B"), other->GetRHIImage());
        copy->SetImageAttachment(VQ::Name("A"), VQ::Name("B"));
        copy->SetSourceArraySlice(3);
        copy->FrameBegin(Pass::FramePrepareParams(frame.get()));
        // FrameBegin has turned the destination down and left the scope out. Importing it here
        // forces it through Compile and CompileResources, where "A" and "B" are both valid ids, to
        // show that the copy item still stays invalid.
        frame->ImportScopeProducer(*copy);
        ASSERT_EQ(frame->Compile(), "");
        copy->CompileResources(frame->CompileContext(*copy));
        EXPECT_EQ(copy->GetCopyItem().m_type, VQ::RHI::CopyItemType::Invalid);
    }

    TEST_F(ImageAttachmentCopyTest, AnImageThatCannotBeMadeIsReportedAndResetsTheCopy)
    {
        // The source is made while the image system exists, so the only creation left to fail is
        // that of the destination.
        auto frame = FrameWithSource(ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color, 8, 8, Format::R8G8B8A8_UNORM));
        m_imageSystem.reset();
        auto copy = std::make_shared<ImageAttachmentCopy>();
        copy->SetImageAttachment(VQ::Name("A"), VQ::Name("Copy"));
        copy->FrameBegin(Pass::FramePrepareParams(frame.get()));
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "ImageAttachmentCopy: Failed to create a copy to preview attachment [A]" });
        // With the ids emptied, a following frame has no source to try again with, so the warning
        // does not repeat each frame.
        EXPECT_TRUE(copy->GetSourceAttachmentId().IsEmpty());
        EXPECT_TRUE(frame->Producers().empty());
    }
} // namespace RpiTest
