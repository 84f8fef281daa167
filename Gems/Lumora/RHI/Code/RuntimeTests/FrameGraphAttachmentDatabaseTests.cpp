/*
 * Checks the table that holds a frame's attachments and the uses that scopes make of them.
 * Attachments are imported or created as transients under an id that must be unique;
 * EmplaceScopeAttachment then ties a use to a scope and an attachment and chains it to that
 * attachment's other uses on the same device. Lookups, made directly or through a
 * FrameGraphCompileContext, find uses by scope and attachment id, and Clear ends the frame. A
 * resource points back at its frame attachment while it is bound, and that pointer must be gone
 * when the attachment is. The helpers are called after a TestRhiEnvironment has been created.
 */
#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphCompileContext.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestSwapChain.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace FrameGraphAttachmentDatabaseTests
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestBuffer;
    using VqTest::Rhi::TestImage;
    using VqTest::Rhi::TestRhiEnvironment;
    using VqTest::Rhi::ValidationScope;
    using Usage = ScopeAttachmentUsage;
    using Access = ScopeAttachmentAccess;
    using Stage = ScopeAttachmentStage;

    // A square image of depth 1. Its width is the one thing that varies, which lets a test tell
    // from a descriptor which image it has.
    ImageDescriptor Image2D(uint32_t width)
    {
        ImageDescriptor descriptor;
        descriptor.m_size = Size(width, width, 1);
        descriptor.m_format = Format::R8G8B8A8_UNORM;
        return descriptor;
    }

    Ptr<Image> NewImage(MultiDevice::DeviceMask mask, uint32_t width = 4)
    {
        Ptr<TestImage> image = new TestImage();
        image->InitOnDevices(mask, Image2D(width));
        // The new Ptr is made from a raw pointer that another Ptr already holds, which relies on
        // the reference count living in the object. The image thus survives the end of the local
        // one.
        return Ptr<Image>(image.get());
    }

    // The default of 64 bytes is room for sixteen of the 4-byte elements that BufferUse describes.
    Ptr<Buffer> NewBuffer(MultiDevice::DeviceMask mask, uint64_t byteCount = 64)
    {
        BufferDescriptor descriptor;
        descriptor.m_byteCount = byteCount;
        Ptr<TestBuffer> buffer = new TestBuffer();
        buffer->InitOnDevices(mask, descriptor);
        return Ptr<Buffer>(buffer.get());
    }

    // Takes the scope from the registered factory. The device index is passed on unchecked, so a
    // test can give -1 for a scope that has no device.
    Ptr<Scope> NewScope(const char* id, int deviceIndex, HardwareQueueClass queueClass = HardwareQueueClass::Graphics)
    {
        Ptr<Scope> scope = Factory::Get().CreateScope();
        scope->Init(VQ::Name(id), queueClass);
        scope->SetDeviceIndex(deviceIndex);
        return scope;
    }

    // Loads both the main and the stencil part unless told otherwise; a clear value matters just
    // when one of the two actions is Clear.
    ImageScopeAttachmentDescriptor ImageUse(const char* id, AttachmentLoadAction load = AttachmentLoadAction::Load,
        AttachmentLoadAction stencilLoad = AttachmentLoadAction::Load, ClearValue clear = ClearValue())
    {
        ImageScopeAttachmentDescriptor descriptor;
        descriptor.m_attachmentId = VQ::Name(id);
        descriptor.m_loadStoreAction.m_loadAction = load;
        descriptor.m_loadStoreAction.m_loadActionStencil = stencilLoad;
        descriptor.m_loadStoreAction.m_clearValue = clear;
        return descriptor;
    }

    // Describes a view of elementCount elements of 4 bytes each. A count of 0 makes the invalid
    // view that the declaration test needs.
    BufferScopeAttachmentDescriptor BufferUse(const char* id, uint32_t elementCount, AttachmentLoadAction load = AttachmentLoadAction::Load)
    {
        BufferScopeAttachmentDescriptor descriptor;
        descriptor.m_attachmentId = VQ::Name(id);
        descriptor.m_bufferViewDescriptor.m_elementCount = elementCount;
        descriptor.m_bufferViewDescriptor.m_elementSize = 4;
        descriptor.m_loadStoreAction.m_loadAction = load;
        return descriptor;
    }

    TEST(FrameGraphAttachmentDatabase, RegistrationKeepsTheFirstAttachmentOfAnId)
    {
        TestRhiEnvironment rhi(1);
        FrameGraphAttachmentDatabase database;
        Ptr<Image> first = NewImage(1, 4);
        EXPECT_EQ(database.ImportImage(VQ::Name("Albedo"), first), ResultCode::Success);
        {
            // Installed after the first import, so that it records the repeated ones alone.
            VqTest::RecordingTrace trace;
            EXPECT_EQ(database.ImportImage(VQ::Name("Albedo"), first), ResultCode::Success) << "the same image again";
            EXPECT_TRUE(trace.Errors().empty());
            // Another resource under a taken id would be replaced by the first without a word.
            EXPECT_EQ(database.ImportImage(VQ::Name("Albedo"), NewImage(1, 8)), ResultCode::InvalidArgument);
            // Images and buffers share one set of ids, so a buffer is refused under an id that an
            // image holds.
            EXPECT_EQ(database.ImportBuffer(VQ::Name("Albedo"), NewBuffer(1)), ResultCode::InvalidArgument);
            EXPECT_EQ(trace.Errors(), std::vector<std::string>(2, "AttachmentDatabase: Attachment with 'id' Albedo is already registered!"));
        }
        // Importing the same image twice succeeded without adding a second entry.
        EXPECT_EQ(database.GetImportedImageAttachments().size(), 1u);
        EXPECT_TRUE(database.GetImportedBufferAttachments().empty());
        EXPECT_EQ(database.FindAttachment(VQ::Name("Albedo"))->GetResource(), first.get());
        // The link goes both ways: the id leads to the image, and the image leads back to its
        // attachment.
        EXPECT_EQ(first->GetFrameAttachment(), database.FindAttachment(VQ::Name("Albedo")));

        TransientImageDescriptor transient;
        transient.m_attachmentId = VQ::Name("Depth");
        transient.m_supportedQueueMask = HardwareQueueClassMask::Graphics | HardwareQueueClassMask::Compute;
        transient.m_imageDescriptor = Image2D(16);
        ASSERT_EQ(database.CreateTransientImage(transient), ResultCode::Success);
        // Changed after the first creation, so that the refused attempts below ask for width 32.
        // Reading 16 afterwards proves that the first attachment was kept.
        transient.m_imageDescriptor = Image2D(32);
        TransientBufferDescriptor transientBuffer;
        transientBuffer.m_attachmentId = VQ::Name("Lights");
        transientBuffer.m_bufferDescriptor.m_byteCount = 256;
        ASSERT_EQ(database.CreateTransientBuffer(transientBuffer), ResultCode::Success);
        // A taken id is refused with validation off too: the second attachment would be listed, and given memory,
        // beside the first while the id finds only the first.
        for (const bool validation : { false, true })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            const ValidationScope scope(validation);
            VqTest::RecordingTrace trace;
            EXPECT_EQ(database.CreateTransientImage(transient), ResultCode::InvalidArgument);
            EXPECT_EQ(database.CreateTransientBuffer(transientBuffer), ResultCode::InvalidArgument);
            EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "AttachmentDatabase: Attachment with 'id' Depth is already registered!",
                                          "AttachmentDatabase: Attachment with 'id' Lights is already registered!" }));
            // Checked as well as the result code, because a refusal that had already listed the
            // second attachment would still hand it on.
            EXPECT_EQ(database.GetTransientImageAttachments().size(), 1u);
            EXPECT_EQ(database.GetTransientBufferAttachments().size(), 1u);
            EXPECT_EQ(database.GetImageDescriptor(VQ::Name("Depth")).m_size.m_width, 16u);
        }
        // Albedo and Depth are the two images, and the buffer Lights makes three attachments. The
        // refused calls have added nothing.
        EXPECT_EQ(database.GetImageAttachments().size(), 2u);
        EXPECT_EQ(database.GetAttachments().size(), 3u);

        ASSERT_EQ(database.ImportBuffer(VQ::Name("Bones"), NewBuffer(1)), ResultCode::Success);

        struct Case
        {
            const char* m_id;
            HardwareQueueClassMask m_supported;
            AttachmentLifetimeType m_lifetime;
        };
        // Depth alone was given a queue mask and must report exactly that one. The others were
        // not, and support all queues.
        const Case cases[] = {
            { "Albedo", HardwareQueueClassMask::All, AttachmentLifetimeType::Imported },
            { "Depth", transient.m_supportedQueueMask, AttachmentLifetimeType::Transient },
            { "Lights", HardwareQueueClassMask::All, AttachmentLifetimeType::Transient },
            { "Bones", HardwareQueueClassMask::All, AttachmentLifetimeType::Imported },
        };
        for (const Case& c : cases)
        {
            const FrameAttachment* attachment = database.FindAttachment(VQ::Name(c.m_id));
            ASSERT_NE(attachment, nullptr) << c.m_id;
            EXPECT_EQ(attachment->GetSupportedQueueMask(), c.m_supported) << c.m_id;
            EXPECT_EQ(attachment->GetLifetimeType(), c.m_lifetime) << c.m_id;
            EXPECT_FALSE(attachment->HasScopeAttachments());
            // No scope uses these attachments yet, so there is no first device, which is expressed
            // as -1, and the mask of used queues is empty.
            EXPECT_EQ(attachment->GetFirstDeviceIndex(), -1);
            EXPECT_EQ(attachment->GetUsedQueueMask(), HardwareQueueClassMask::None);
            EXPECT_EQ(attachment->GetFirstScopeAttachment(0), nullptr);
        }
        EXPECT_EQ(database.GetBufferDescriptor(VQ::Name("Lights")).m_byteCount, 256u);
        // Asking for the wrong kind of descriptor, or for an unknown id, gives a default one.
        // Lights is a buffer, so its image descriptor has the default width; Missing has a byte
        // count of 0.
        EXPECT_EQ(database.GetImageDescriptor(VQ::Name("Lights")).m_size.m_width, ImageDescriptor().m_size.m_width);
        EXPECT_EQ(database.GetBufferDescriptor(VQ::Name("Missing")).m_byteCount, 0u);

        database.Clear();
        EXPECT_EQ(first->GetFrameAttachment(), nullptr) << "the back pointer goes with the attachment";
        EXPECT_TRUE(database.GetAttachments().empty());
        EXPECT_FALSE(database.IsAttachmentValid(VQ::Name("Albedo")));
    }

    TEST(FrameGraphAttachmentDatabase, UsesAreChainedPerDeviceAndWidenTheUsedQueues)
    {
        TestRhiEnvironment rhi(2);
        FrameGraphAttachmentDatabase database;
        TransientImageDescriptor transient;
        // The supported queues are left at their default, which does not include Compute. The
        // warning for scope C further down comes from that.
        transient.m_attachmentId = VQ::Name("Shadow");
        transient.m_imageDescriptor = Image2D(8);
        ASSERT_EQ(database.CreateTransientImage(transient), ResultCode::Success);
        auto& shadow = *database.FindAttachment<ImageFrameAttachment>(VQ::Name("Shadow"));

        // A and C are on device 1, B and D on device 0. The uses are declared in the order A, B,
        // C, D, so the chains of the two devices interleave.
        Ptr<Scope> a = NewScope("A", 1);
        Ptr<Scope> b = NewScope("B", 0);
        Ptr<Scope> c = NewScope("C", 1, HardwareQueueClass::Compute);
        Ptr<Scope> d = NewScope("D", 0);
        const ClearValue grey = ClearValue::CreateVector4Float(0.5f, 0.5f, 0.5f, 1.0f);
        const ClearValue stencil = ClearValue::CreateStencil(3);
        auto* a1 = database.EmplaceScopeAttachment<ImageScopeAttachment>(*a, shadow, Usage::RenderTarget, Access::Write,
            Stage::ColorAttachmentOutput, ImageUse("Shadow"));
        auto* b1 = database.EmplaceScopeAttachment<ImageScopeAttachment>(*b, shadow, Usage::RenderTarget, Access::Write,
            Stage::ColorAttachmentOutput, ImageUse("Shadow", AttachmentLoadAction::Clear, AttachmentLoadAction::Load, grey));
        VqTest::RecordingTrace trace;
        auto* c1 = database.EmplaceScopeAttachment<ImageScopeAttachment>(*c, shadow, Usage::Shader, Access::ReadWrite,
            Stage::ComputeShader, ImageUse("Shadow", AttachmentLoadAction::Load, AttachmentLoadAction::Clear, stencil));
        // A warning and not a refusal: the use is recorded all the same, and Compute is part of
        // the used queues checked below.
        EXPECT_EQ(trace.Warnings(),
            std::vector<std::string>{ "FrameGraph: Attachment 'Shadow' does not support usage on the Compute queue on scope 'C'. This may "
                                      "cause visual artifacts or even device removal and should be addressed." });
        auto* d1 = database.EmplaceScopeAttachment<ImageScopeAttachment>(*d, shadow, Usage::Shader, Access::Read, Stage::FragmentShader,
            ImageUse("Shadow"));

        // The first declared use decides, not the lowest index: A is on device 1, although device
        // 0 is used as well.
        EXPECT_EQ(shadow.GetFirstDeviceIndex(), 1);
        EXPECT_EQ(shadow.GetUsedQueueMask(), HardwareQueueClassMask::Graphics | HardwareQueueClassMask::Compute);
        EXPECT_EQ(shadow.GetFirstScopeAttachment(1), a1);
        EXPECT_EQ(shadow.GetLastScopeAttachment(1), c1);
        EXPECT_EQ(shadow.GetLastScope(1), c.get()) << "a later use on device 0 does not move device 1's end";
        EXPECT_EQ(shadow.GetFirstScope(0), b.get());
        EXPECT_EQ(shadow.GetLastScopeAttachment(0), d1);
        // On device 1 a1 leads straight to c1, and on device 0 b1 leads to d1. The use of the
        // other device that was declared in between is skipped.
        EXPECT_EQ(a1->GetNext(), c1);
        EXPECT_EQ(c1->GetPrevious(), a1);
        EXPECT_EQ(b1->GetNext(), d1);
        EXPECT_EQ(d1->GetNext(), nullptr);
        // This list, unlike the chains, keeps the order of declaration across devices.
        EXPECT_EQ(database.GetScopeAttachments(), (VQStd::vector<ScopeAttachment*>{ a1, b1, c1, d1 }));

        // No descriptor clear value: the first clearing use of the device decides; a stencil clear counts.
        EXPECT_EQ(shadow.GetOptimizedClearValue(0), grey);
        // On device 1, a1 just loads and c1 clears the stencil, so c1 supplies the value. Device 2
        // has no use at all and gets a default ClearValue.
        EXPECT_EQ(shadow.GetOptimizedClearValue(1), stencil);
        EXPECT_EQ(shadow.GetOptimizedClearValue(2), ClearValue());

        const ClearValue black = ClearValue::CreateVector4Float(0, 0, 0, 1);
        transient.m_attachmentId = VQ::Name("Lit");
        // The descriptor holds a pointer to this local, so black has to stay alive for as long as
        // the pointer may be read.
        transient.m_optimizedClearValue = &black;
        ASSERT_EQ(database.CreateTransientImage(transient), ResultCode::Success);
        auto& lit = *database.FindAttachment<ImageFrameAttachment>(VQ::Name("Lit"));
        database.EmplaceScopeAttachment<ImageScopeAttachment>(*b, lit, Usage::RenderTarget, Access::Write, Stage::ColorAttachmentOutput,
            ImageUse("Lit", AttachmentLoadAction::Clear, AttachmentLoadAction::Load, grey));
        EXPECT_EQ(lit.GetOptimizedClearValue(0), black) << "the descriptor's value wins over the scope's";

        trace.Clear();
        // Index -1 names no device. That is reported as an error, yet the use is filed under -1
        // and can be found there.
        Ptr<Scope> unplaced = NewScope("Unplaced", -1);
        database.EmplaceScopeAttachment<ImageScopeAttachment>(*unplaced, lit, Usage::Shader, Access::Read, Stage::FragmentShader, ImageUse("Lit"));
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "FrameGraph: Scope 'Unplaced' has an invalid device index." });
        EXPECT_EQ(lit.GetFirstScope(-1), unplaced.get()) << "the use is still recorded";
    }

    TEST(FrameGraphAttachmentDatabase, ScopeAttachmentsCheckTheirDeclaration)
    {
        TestRhiEnvironment rhi(1);
        FrameGraphAttachmentDatabase database;
        ASSERT_EQ(database.ImportBuffer(VQ::Name("Buffer"), NewBuffer(1)), ResultCode::Success);
        ASSERT_EQ(database.ImportImage(VQ::Name("Image"), NewImage(1)), ResultCode::Success);
        auto& buffer = *database.FindAttachment(VQ::Name("Buffer"));
        auto& image = *database.FindAttachment(VQ::Name("Image"));
        Ptr<Scope> scope = NewScope("Pass", 0);
        const auto clear = AttachmentLoadAction::Clear;
        const auto load = AttachmentLoadAction::Load;
        // Expected in two rows, as the rule is the same for a buffer's load action and for an
        // image's stencil load action.
        const std::string readOnlyClear = "FrameScheduler: Attempting to clear an attachment that is read-only";

        struct Case
        {
            const char* m_what;
            // A function and not a finished attachment, so that the use is declared inside the
            // loop, after that row's trace has been installed.
            std::function<ScopeAttachment*()> m_make;
            std::vector<std::string> m_asserts;
            std::vector<std::string> m_errors;
            const char* m_typeName;
        };
        // A clear needs write access. The first row breaks two rules at once: a view of 0 elements
        // raises the assert, and the clear with Read access logs the error. The type name joins
        // usage and access, as in "ShaderReadWrite", except that a resolve is plainly "Resolve".
        const Case cases[] = {
            { "buffer view of no elements, read-only clear",
                [&] { return database.EmplaceScopeAttachment<BufferScopeAttachment>(*scope, buffer, Usage::Shader, Access::Read,
                          Stage::ComputeShader, BufferUse("Buffer", 0, clear)); },
                { "Invalid buffer view for attachment." }, { readOnlyClear }, "ShaderRead" },
            { "writable buffer clear",
                [&] { return database.EmplaceScopeAttachment<BufferScopeAttachment>(*scope, buffer, Usage::Shader, Access::ReadWrite,
                          Stage::ComputeShader, BufferUse("Buffer", 8, clear)); },
                {}, {}, "ShaderReadWrite" },
            { "read-only stencil clear",
                [&] { return database.EmplaceScopeAttachment<ImageScopeAttachment>(*scope, image, Usage::DepthStencil, Access::Read,
                          Stage::EarlyFragmentTest, ImageUse("Image", load, clear)); },
                {}, { readOnlyClear }, "DepthStencilRead" },
            { "read-write depth clear",
                [&] { return database.EmplaceScopeAttachment<ImageScopeAttachment>(*scope, image, Usage::DepthStencil, Access::ReadWrite,
                          Stage::EarlyFragmentTest, ImageUse("Image", clear, clear)); },
                {}, {}, "DepthStencilReadWrite" },
            { "resolve whatever its load actions",
                [&]
                {
                    ResolveScopeAttachmentDescriptor resolve;
                    // Assigns just the base part of the descriptor. The resolve id belongs to the
                    // derived part and is set separately.
                    static_cast<ImageScopeAttachmentDescriptor&>(resolve) = ImageUse("Image", clear, clear);
                    resolve.m_resolveAttachmentId = VQ::Name("Msaa");
                    return database.EmplaceScopeAttachment<ResolveScopeAttachment>(*scope, image, resolve);
                },
                {}, {}, "Resolve" },
        };
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace;
            // A use is returned even when its declaration was reported as wrong, so the checks
            // below can read it in each row.
            ScopeAttachment* use = c.m_make();
            EXPECT_EQ(trace.Asserts(), c.m_asserts) << c.m_what;
            EXPECT_EQ(trace.Errors(), c.m_errors) << c.m_what;
            EXPECT_STREQ(use->GetTypeName(), c.m_typeName) << c.m_what;
            EXPECT_FALSE(use->IsSwapChainAttachment());
        }
        // Uses are listed in the order of declaration and the resolve is the last row, so it is
        // found at the back.
        auto* resolve = VQ::RttiCast<ResolveScopeAttachment>(database.GetScopeAttachments().back());
        ASSERT_NE(resolve, nullptr);
        // Emplace was given neither an access nor a stage for the resolve; the attachment itself
        // supplies Write and Copy.
        EXPECT_EQ(resolve->GetAccess(), Access::Write);
        EXPECT_EQ(resolve->GetStage(), Stage::Copy);
        EXPECT_EQ(resolve->GetDescriptor().m_resolveAttachmentId, VQ::Name("Msaa"));
    }

    TEST(FrameGraphAttachmentDatabase, ACompileContextFindsTheScopesUsesAndViews)
    {
        TestRhiEnvironment rhi(1);
        FrameGraphAttachmentDatabase database;
        Ptr<Image> image = NewImage(1);
        ASSERT_EQ(database.ImportImage(VQ::Name("Image"), image), ResultCode::Success);
        ASSERT_EQ(database.ImportBuffer(VQ::Name("Buffer"), NewBuffer(1)), ResultCode::Success);
        auto& frameImage = *database.FindAttachment(VQ::Name("Image"));
        Ptr<Scope> scope = NewScope("Pass", 0);
        auto* first = database.EmplaceScopeAttachment<ImageScopeAttachment>(*scope, frameImage, Usage::Shader, Access::Read,
            Stage::FragmentShader, ImageUse("Image"));
        // The same image in the same scope, but limited to mip 1. This view descriptor is what
        // sets the second use apart from the first.
        ImageScopeAttachmentDescriptor mip1 = ImageUse("Image");
        mip1.m_imageViewDescriptor.m_mipSliceMin = 1;
        mip1.m_imageViewDescriptor.m_mipSliceMax = 1;
        auto* second = database.EmplaceScopeAttachment<ImageScopeAttachment>(*scope, frameImage, Usage::Shader, Access::ReadWrite,
            Stage::ComputeShader, mip1);
        database.EmplaceScopeAttachment<BufferScopeAttachment>(*scope, *database.FindAttachment(VQ::Name("Buffer")), Usage::Shader, Access::Read, Stage::ComputeShader, BufferUse("Buffer", 4));

        // Tied to one scope id, so its queries take an attachment id alone.
        FrameGraphCompileContext context(database, scope->GetId());
        EXPECT_EQ(context.GetScopeAttachmentCount(VQ::Name("Image")), 2u);
        EXPECT_EQ(context.GetScopeAttachmentCount(VQ::Name("Other")), 0u);
        // With the id alone the first declared use is found. The second is reached by giving its
        // view descriptor and usage as well.
        EXPECT_EQ(database.FindScopeAttachment(scope->GetId(), VQ::Name("Image")), first);
        EXPECT_EQ(database.FindScopeAttachment(scope->GetId(), VQ::Name("Image"), mip1.m_imageViewDescriptor, Usage::Shader), second);
        EXPECT_EQ(context.GetImageView(VQ::Name("Image")), nullptr) << "no view before compilation";

        Ptr<ImageView> view = image->GetImageView(ImageViewDescriptor());
        // Sets the view by hand. From here on the context finds both the view and its image, while
        // it gave no view just before.
        first->SetImageView(ConstPtr<ImageView>(view.get()));
        EXPECT_EQ(context.GetImageView(VQ::Name("Image")), view.get());
        EXPECT_EQ(context.GetImage(VQ::Name("Image")), image.get());
        EXPECT_EQ(context.GetBufferView(VQ::Name("Image")), nullptr) << "an image use has no buffer view";
        // The buffer is used by this scope, but no view was set on that use, and the context gives
        // null for it.
        EXPECT_EQ(context.GetBuffer(VQ::Name("Buffer")), nullptr);

        VqTest::RecordingTrace trace;
        EXPECT_EQ(database.FindScopeAttachment(scope->GetId(), VQ::Name("Image"), Usage::RenderTarget), nullptr);
        // The scope does use Buffer, though not as an image. Asking for it with an image view
        // descriptor raises the type assert and also ends in a "not found" error.
        EXPECT_EQ(database.FindScopeAttachment(scope->GetId(), VQ::Name("Buffer"), ImageViewDescriptor(), Usage::Shader), nullptr);
        EXPECT_EQ(database.FindScopeAttachment(scope->GetId(), VQ::Name("Missing")), nullptr);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "AttachmentId Buffer is not of type ImageScopeAttachment" });
        // Three lookups failed but two errors are logged: a lookup that names a usage reports its
        // failure, while the one by id alone just returns null.
        EXPECT_EQ(trace.Errors(),
            (std::vector<std::string>{
                "AttachmentDatabase: Couldnt find ScopeAttachment Image with the same view and usage for scope Pass",
                "AttachmentDatabase: Couldnt find ScopeAttachment Buffer with the same view and usage for scope Pass" }));
    }

    // The two (scope, attachment) pairs fold together in the pair hash that keyed the lookup: each scope finds its own use.
    TEST(FrameGraphAttachmentDatabase, EachScopeFindsItsOwnUseWhenTwoPairsShareAHash)
    {
        TestRhiEnvironment rhi(1);
        FrameGraphAttachmentDatabase database;
        // Chosen together with the scope names: the pairs (Scope1, Attachment457) and (Scope8,
        // Attachment460) are the ones that clash. With one of the four strings changed, the test
        // would no longer cover a collision.
        const VQ::Name first("Attachment457");
        const VQ::Name second("Attachment460");
        ASSERT_EQ(database.ImportImage(first, NewImage(1)), ResultCode::Success);
        ASSERT_EQ(database.ImportImage(second, NewImage(1)), ResultCode::Success);
        Ptr<Scope> scope1 = NewScope("Scope1", 0);
        Ptr<Scope> scope8 = NewScope("Scope8", 0);
        auto* firstUse = database.EmplaceScopeAttachment<ImageScopeAttachment>(
            *scope1, *database.FindAttachment(first), Usage::Shader, Access::Read, Stage::FragmentShader, ImageUse("Attachment457"));
        auto* secondUse = database.EmplaceScopeAttachment<ImageScopeAttachment>(
            *scope8, *database.FindAttachment(second), Usage::Shader, Access::Read, Stage::FragmentShader, ImageUse("Attachment460"));

        VqTest::RecordingTrace trace;
        // Both pairs are registered by now. A lookup that went by the hash alone would mix up
        // their uses.
        EXPECT_EQ(database.FindScopeAttachment(scope1->GetId(), first), firstUse);
        EXPECT_EQ(database.FindScopeAttachment(scope8->GetId(), second), secondUse) << "the other scope's use of another attachment";
        EXPECT_EQ(database.FindScopeAttachment(scope8->GetId(), second, Usage::Shader), secondUse);
        // Scope1 exists and so does the attachment, but this scope does not use it; both ids have
        // to match together.
        EXPECT_EQ(database.FindScopeAttachment(scope1->GetId(), second), nullptr);
        // A count of 1 for each pair shows that the two uses were not gathered in one list.
        EXPECT_EQ(FrameGraphCompileContext(database, scope8->GetId()).GetScopeAttachmentCount(second), 1u);
        EXPECT_EQ(FrameGraphCompileContext(database, scope1->GetId()).GetScopeAttachmentCount(first), 1u);
        // front() is safe from an empty list here: the macro evaluates the streamed message just
        // when the expectation fails, that is, when there is an error to show.
        EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();
    }

    TEST(FrameGraphAttachmentDatabase, ClearReleasesPoolsAndAsksSwapChainsToRecreate)
    {
        TestRhiEnvironment rhi(1);
        FrameGraphAttachmentDatabase database;
        Ptr<SwapChain> swapChain = new SwapChain();
        SwapChainDescriptor descriptor;
        descriptor.m_dimensions.m_imageCount = 2;
        descriptor.m_dimensions.m_imageWidth = 4;
        descriptor.m_dimensions.m_imageHeight = 4;
        descriptor.m_dimensions.m_imageFormat = Format::R8G8B8A8_UNORM;
        descriptor.m_attachmentId = VQ::Name("Window");
        ASSERT_EQ(swapChain->Init(0, descriptor), ResultCode::Success);
        ASSERT_EQ(database.ImportSwapChain(VQ::Name("Window"), swapChain), ResultCode::Success);
        auto* window = database.FindAttachment<SwapChainFrameAttachment>(VQ::Name("Window"));
        ASSERT_NE(window, nullptr);
        // The attachment stands for the swap chain's current image and not for the chain as a
        // whole.
        EXPECT_EQ(window->GetResource(), swapChain->GetCurrentImage());
        EXPECT_EQ(database.GetImageAttachments().size(), 1u);
        EXPECT_TRUE(database.GetImportedImageAttachments().empty()) << "a swap chain is not an imported image";
        Ptr<Scope> scope = NewScope("Present", 0);
        EXPECT_TRUE(database.EmplaceScopeAttachment<ImageScopeAttachment>(*scope, *window, Usage::RenderTarget, Access::Write,
                                Stage::ColorAttachmentOutput, ImageUse("Window"))
                        ->IsSwapChainAttachment());

        Ptr<QueryPool> pool = new QueryPool();
        QueryPoolDescriptor poolDescriptor;
        poolDescriptor.m_count = 1;
        ASSERT_EQ(pool->Init(poolDescriptor), ResultCode::Success);
        // Returns the scope that used the pool before. The first use has none and gets an empty
        // name; the second gets "First".
        EXPECT_TRUE(database.EmplaceResourcePoolUse(*pool, VQ::Name("First")).IsEmpty());
        EXPECT_EQ(database.EmplaceResourcePoolUse(*pool, VQ::Name("Second")), VQ::Name("First"));
        // One reference is the local pool's and the other the database's. The second use of the
        // same pool did not add a third.
        EXPECT_EQ(pool->GetUseCount(), 2);

        // Forgets the calls made so far, so that the recreation counted below is the one that
        // Clear asks for.
        rhi.Log().Clear();
        database.Clear();
        EXPECT_EQ(rhi.Log().Count("SwapChain0.ProcessRecreation"), 1);
        // The database has let go of its reference and the local one remains.
        EXPECT_EQ(pool->GetUseCount(), 1);
        EXPECT_TRUE(database.GetScopeAttachments().empty());
        EXPECT_TRUE(database.GetSwapChainAttachments().empty());
        EXPECT_EQ(database.FindScopeAttachmentList(VQ::Name("Present"), VQ::Name("Window")), nullptr);
        // The earlier uses went with Clear, so the pool counts as unused and the returned name is
        // empty again.
        EXPECT_TRUE(database.EmplaceResourcePoolUse(*pool, VQ::Name("Third")).IsEmpty());
        // Gives up the reference taken by the third use before the pool is shut down.
        database.Clear();
        pool->Shutdown();
        swapChain->Shutdown();
    }

    TEST(FrameGraphAttachmentDatabase, ASwapChainRecreatedByClearShutsDownNoImageInUse)
    {
        // A lost surface is handled when the frame ends: the chain's images are remade then, and the one the frame
        // used must no longer count as an attachment by the time it is shut down.
        TestRhiEnvironment rhi(1);
        FrameGraphAttachmentDatabase database;
        Ptr<SwapChain> swapChain = new SwapChain();
        SwapChainDescriptor descriptor;
        descriptor.m_dimensions.m_imageCount = 2;
        descriptor.m_dimensions.m_imageWidth = 4;
        descriptor.m_dimensions.m_imageHeight = 4;
        descriptor.m_dimensions.m_imageFormat = Format::R8G8B8A8_UNORM;
        descriptor.m_attachmentId = VQ::Name("Window");
        ASSERT_EQ(swapChain->Init(0, descriptor), ResultCode::Success);
        // Keeps the first image object alive beyond the recreation, so that its state can still be
        // read at the end of the test.
        const Ptr<Image> used(swapChain->GetCurrentImage());
        // The second pass begins with a chain that Clear has already recreated once, which shows
        // that it can be imported and recreated again.
        for (int frame = 0; frame < 2; ++frame)
        {
            ASSERT_EQ(database.ImportSwapChain(VQ::Name("Window"), swapChain), ResultCode::Success);
            auto* window = database.FindAttachment<SwapChainFrameAttachment>(VQ::Name("Window"));
            ASSERT_NE(window, nullptr);
            Ptr<Scope> scope = NewScope("Present", 0);
            database.EmplaceScopeAttachment<ImageScopeAttachment>(
                *scope, *window, Usage::RenderTarget, Access::Write, Stage::ColorAttachmentOutput, ImageUse("Window"));
            SwapChainDimensions recreated = descriptor.m_dimensions;
            // Gives 3 images in the first pass and 4 in the second. That differs from the 2 or 3
            // the chain has at the time, so the image count proves that the recreation took place.
            recreated.m_imageCount = 3 + frame;
            recreated.m_imageWidth = 16;
            // Tells the test swap chain which dimensions to take when it is recreated. Nothing
            // changes until Clear, so the frame's uses are still recorded at that moment.
            static_cast<VqTest::Rhi::TestDeviceSwapChain*>(swapChain->GetDeviceSwapChain().get())->m_recreateAs = recreated;

            VqTest::RecordingTrace trace;
            {
                // Validation covers Clear alone, which is where the old images are shut down;
                // complaints end up in the trace installed just before.
                ValidationScope validation(true);
                database.Clear();
            }
            EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();
            EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
            EXPECT_EQ(swapChain->GetDeviceSwapChain()->GetImageCount(), 3u + frame);
            ASSERT_NE(swapChain->GetCurrentImage(), nullptr);
            // The new current image must not be tied to the frame that has ended; the next pass
            // imports it afresh.
            EXPECT_FALSE(swapChain->GetCurrentImage()->IsAttachment());
        }
        EXPECT_FALSE(used->IsAttachment());
        swapChain->Shutdown();
    }

    TEST(FrameAttachment, ATransientAttachmentLeavesNoDeviceResourcePointingAtIt)
    {
        TestRhiEnvironment rhi(2);
        Ptr<Image> image = NewImage(0b11);
        // Declared outside the block to outlast the database. After the block it may be compared
        // with null but not dereferenced, as the attachment is gone.
        FrameAttachment* keptOn0 = nullptr;
        {
            // Destroyed at the end of the block without a call to Clear, so the destruction itself
            // has to remove the back pointers.
            FrameGraphAttachmentDatabase database;
            TransientImageDescriptor transient;
            transient.m_attachmentId = VQ::Name("Transient");
            ASSERT_EQ(database.CreateTransientImage(transient), ResultCode::Success);
            FrameAttachment& attachment = *database.FindAttachment(VQ::Name("Transient"));
            // With -1 in place of a device index the image is bound beyond a single device: device
            // 0's image gets a back pointer too, which the next line reads.
            attachment.SetResource(Ptr<Resource>(image.get()), -1);
            keptOn0 = image->GetDeviceImage(0)->GetFrameAttachment();
            // The one use is on device 1. Device 0's image is bound without being used, so a
            // clean-up that followed the recorded uses alone would miss it.
            Ptr<Scope> scope = NewScope("OnDevice1", 1);
            database.EmplaceScopeAttachment<ImageScopeAttachment>(*scope, attachment, Usage::Shader, Access::Read, Stage::FragmentShader,
                ImageUse("Transient"));

            VqTest::RecordingTrace trace;
            // Binding a different image raises an assert but still replaces the first one, whose
            // back pointers have to be cleared.
            attachment.SetResource(Ptr<Resource>(NewImage(0b11).get()), 1);
            EXPECT_EQ(image->GetDeviceImage(0)->GetFrameAttachment(), nullptr) << "a replaced resource no longer points here";
            // Puts back by hand the pointer that the replacement has just cleared, so that the end
            // of the block again finds one on device 0 to remove.
            image->SetFrameAttachment(keptOn0, 0);
            attachment.SetResource(nullptr, 1);
            const std::string different = "A different resource has already been assigned to this frame attachment.";
            // The replacement accounts for the first message. The null assignment gives the other
            // two, since null is both a different resource and no resource.
            EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ different, different, "Assigning a null resource to attachment Transient." }));
            // Binds the first image again, for device 1 this time. Device 0 has just the pointer
            // set by hand, and the checks after the block expect both to be null.
            attachment.SetResource(Ptr<Resource>(image.get()), 1);
        }
        EXPECT_NE(keptOn0, nullptr);
        EXPECT_EQ(image->GetDeviceImage(1)->GetFrameAttachment(), nullptr);
        EXPECT_EQ(image->GetDeviceImage(0)->GetFrameAttachment(), nullptr) << "device 0 never used it, yet it must not name the gone attachment";
        EXPECT_FALSE(image->GetDeviceImage(0)->IsAttachment());
        image->SetFrameAttachment(nullptr, 1);
    }
} // namespace FrameGraphAttachmentDatabaseTests
