/*
 * Checks how a pass attachment derives its descriptor and how a binding takes or refuses an
 * attachment, without building a pass tree. An attachment reads its size, format, multisample
 * state and array size through a plain pointer to a source binding, so a test changes the outcome
 * by changing what that binding holds and then calling an update. The fixture owns those source
 * bindings, which must outlive the attachments' use of them. The later tests drive bindings
 * themselves: they attach, reconnect and fall back, then compare the chosen attachment with the id
 * and type in the binding's scope descriptor. Expected errors are read from a recording trace, so
 * a test can demand an exact list of messages.
 */
#include <Tests/RPI/PassTestFixture.h>

#include <Lumora/RPI.Public/Pass/PassAttachment.h>
#include <Lumora/RPI.Public/Pass/PassAttachmentBinding.h>
#include <Lumora/RPI.Public/RenderPipeline.h>

#include <functional>

namespace RpiTest
{
    namespace
    {
        // Members are destroyed in reverse order of declaration: the bindings let go of their
        // attachments first, then the trace ends, and the RHI environment goes last. A new member
        // that needs the RHI must therefore be declared after m_rhi.
        class PassAttachmentTest : public ::testing::Test
        {
        protected:
            // Every attachment made here is named "Image" and has no path yet. A test that
            // compares ids must call ComputePathName with a different prefix for each one, or the
            // ids cannot be told apart.
            Ptr<PassAttachment> Image(uint32_t width, uint32_t height)
            {
                return new PassAttachment(MakeImage("Image", width, height));
            }

            //! A binding that holds the attachment, as a source binding would.
            PassAttachmentBinding& Holding(const Ptr<PassAttachment>& attachment)
            {
                // Each binding gets its own allocation, because callers keep its address in an
                // attachment's source pointers. Held by value, the bindings would move when the
                // vector grows, and the addresses handed out earlier would dangle.
                m_bindings.push_back(std::make_unique<PassAttachmentBinding>());
                // The field is set directly rather than through SetAttachment, so no type check
                // runs and the attachment gains no bind flags from being a source.
                m_bindings.back()->m_attachment = attachment;
                return *m_bindings.back();
            }

            VqTest::Rhi::TestRhiEnvironment m_rhi;
            VqTest::RecordingTrace m_trace;
            std::vector<std::unique_ptr<PassAttachmentBinding>> m_bindings;
        };
    } // namespace

    // The id is a plain join of prefix, dot and name, and reading it before a path was computed
    // gives an empty name with a warning.
    TEST_F(PassAttachmentTest, PathIsThePassPathADotAndTheName)
    {
        EXPECT_EQ(ConcatPassName(VQ::Name("Root.Pipeline"), VQ::Name("Pass")), VQ::Name("Root.Pipeline.Pass"));

        Ptr<PassAttachment> attachment = new PassAttachment(MakeImage("Color", 4, 4));
        attachment->ComputePathName(VQ::Name("A.B"));
        EXPECT_EQ(attachment->GetAttachmentId(), VQ::Name("A.B.Color"));

        // An empty name does not drop the separator: "A.B" joined with "" gives "A.B.", not "A.B".
        Ptr<PassAttachment> unnamed = new PassAttachment(MakeImage("", 4, 4));
        unnamed->ComputePathName(VQ::Name("A.B"));
        EXPECT_EQ(unnamed->GetAttachmentId(), VQ::Name("A.B."));
        // Checked before the next block on purpose of order: the two ids read so far had computed
        // paths, so the warnings counted below can come only from the attachment that was never
        // named.
        EXPECT_TRUE(m_trace.Warnings().empty());

        Ptr<PassAttachment> neverNamed = new PassAttachment(MakeImage("Color", 4, 4));
        // The same read is made twice because the warning is given per call, not once per
        // attachment: two reads must leave two warnings.
        EXPECT_TRUE(neverNamed->GetAttachmentId().IsEmpty());
        EXPECT_TRUE(neverNamed->GetAttachmentId().IsEmpty());
        EXPECT_EQ(m_trace.Warnings().size(), 2u);
        EXPECT_NE(m_trace.Warnings()[0].find("PassSystem: PassAttachment::GetAttachmentId(): Trying to get AttachmentId"), std::string::npos);
    }

    // A clone takes over the descriptor, the lifetime and the links to source bindings, but none
    // of the state that ties the original to its place in a pass or pipeline.
    TEST_F(PassAttachmentTest, CloneKeepsTheSourcesButNotThePathPipelineResourceOrOwner)
    {
        Ptr<PassAttachment> source = Image(8, 8);
        PassAttachmentBinding& sizeSource = Holding(source);
        PassImageAttachmentDesc desc = MakeImage("Imported", 2, 2);
        desc.m_lifetime = VQ::RHI::AttachmentLifetimeType::Imported;
        Ptr<PassAttachment> original = new PassAttachment(desc);
        original->ComputePathName(VQ::Name("P"));
        original->m_sizeSource = &sizeSource;
        original->m_sizeMultipliers.m_widthMultiplier = 0.5f;
        original->m_settingFlags.m_getFormatFromPipeline = true;
        // Any non-null value serves here, since the test only asks whether the clone took it over.
        // No pass lives at this address, so nothing called on the original in this test may follow
        // the pointer.
        original->m_ownerPass = reinterpret_cast<Pass*>(0x10);

        Ptr<PassAttachment> clone = original->Clone();
        EXPECT_EQ(clone->m_name, VQ::Name("Imported"));
        EXPECT_EQ(clone->m_lifetime, VQ::RHI::AttachmentLifetimeType::Imported);
        EXPECT_TRUE(clone->m_path.IsEmpty());
        EXPECT_EQ(clone->m_ownerPass, nullptr);
        EXPECT_EQ(clone->m_importedResource, nullptr);
        // The flag was set on the original above, so a false here shows that the setting flags
        // start afresh, while the source pointer checked next is shared by both attachments.
        EXPECT_FALSE(clone->m_settingFlags.m_getFormatFromPipeline);
        EXPECT_EQ(clone->m_sizeSource, &sizeSource);

        // The clone follows the same source.
        clone->m_lifetime = VQ::RHI::AttachmentLifetimeType::Transient;
        // The lifetime had to be changed first, because a plain Update leaves an imported image as
        // it is. The 8 wide source times the factor 0.5 gives 4, so the clone must have taken over
        // the multiplier as well as the source.
        clone->Update();
        EXPECT_EQ(clone->m_descriptor.m_imageDescriptor.m_size.m_width, 4u);
    }

    TEST_F(PassAttachmentTest, SizeFollowsItsSourceScaledAndRoundedUp)
    {
        // The factors apply to width and height separately, and a fraction rounds up: 1921 * 0.5 =
        // 960.5 becomes 961, and 1 * 0.25 becomes 1 rather than vanishing. Only a factor of zero
        // yields zero; the result is not raised to 1.
        struct Case
        {
            uint32_t m_width, m_height;
            float m_widthFactor, m_heightFactor;
            uint32_t m_expectedWidth, m_expectedHeight;
        };
        const Case cases[] = {
            { 1920, 1080, 0.5f, 0.5f, 960, 540 },
            { 1921, 1081, 0.5f, 0.5f, 961, 541 },
            { 5, 1, 0.5f, 0.25f, 3, 1 },
            { 640, 480, 0.0f, 1.0f, 0, 480 },
        };
        for (const Case& c : cases)
        {
            Ptr<PassAttachment> source = Image(c.m_width, c.m_height);
            // The target starts at 1x1, a size that differs from the source's in each case, so an
            // update that did nothing would show in the width.
            Ptr<PassAttachment> target = Image(1, 1);
            target->m_sizeSource = &Holding(source);
            target->m_sizeMultipliers.m_widthMultiplier = c.m_widthFactor;
            target->m_sizeMultipliers.m_heightMultiplier = c.m_heightFactor;
            target->Update();
            EXPECT_EQ(target->m_descriptor.m_imageDescriptor.m_size.m_width, c.m_expectedWidth) << c.m_width;
            EXPECT_EQ(target->m_descriptor.m_imageDescriptor.m_size.m_height, c.m_expectedHeight) << c.m_height;
        }
    }

    // Resolved again frame after frame, an attachment follows what its source binding holds now: a source that
    // changes size is followed, one that lets go of its attachment or holds a buffer leaves the size last taken, and
    // an update repeated in one frame changes nothing more.
    TEST_F(PassAttachmentTest, ASizeSourceThatChangesBetweenUpdatesIsFollowedOrLeftAsItWas)
    {
        Ptr<PassAttachment> source = Image(64, 32);
        Ptr<PassAttachment> target = Image(1, 1);
        // With the full chain asked for, the mip count is derived again from whatever size the
        // update settles on. A width of 64 gives 64, 32, 16, 8, 4, 2, 1, which is 7 levels, and
        // 256 gives 9, so a size and a mip count out of step would show.
        target->m_generateFullMipChain = true;
        PassAttachmentBinding& binding = Holding(source);
        target->m_sizeSource = &binding;
        PassBufferAttachmentDesc bufferDesc;
        bufferDesc.m_name = VQ::Name("Buffer");
        bufferDesc.m_bufferDescriptor.m_byteCount = 16;
        const Ptr<PassAttachment> buffer = new PassAttachment(bufferDesc);
        const Ptr<PassAttachment> larger = Image(256, 128);

        // One step is what the binding holds before the updates and what the target must show
        // after them. Steps build on each other, since a held attachment of the wrong kind, or
        // none, must leave the result of the step before.
        struct Step
        {
            Ptr<PassAttachment> m_held;
            uint32_t m_width, m_mips;
        };
        // The order matters: the empty and the buffer steps follow the 256 wide one, so 256 with 9
        // levels can only be a kept result. The return to 64 at the end shows that the link still
        // works after them and that a size can shrink again.
        const Step steps[] = { { source, 64, 7 }, { source, 64, 7 }, { larger, 256, 9 }, { nullptr, 256, 9 }, { buffer, 256, 9 }, { source, 64, 7 } };
        for (const Step& step : steps)
        {
            // The target points at the binding, not at the attachment inside it, so swapping the
            // attachment here is enough for the next update to see it.
            binding.m_attachment = step.m_held;
            target->Update();
            target->Update();
            EXPECT_EQ(target->m_descriptor.m_imageDescriptor.m_size.m_width, step.m_width);
            EXPECT_EQ(target->m_descriptor.m_imageDescriptor.m_mipLevels, step.m_mips) << step.m_width;
        }
        // The streamed message is evaluated only when the expectation fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    // Updating the last link first updates its source, and that one's source before it. Taken
    // nearest first, the third would copy the second's stale 1x1 size.
    TEST_F(PassAttachmentTest, AChainOfSourcesResolvesFarthestFirstInOneCall)
    {
        Ptr<PassAttachment> first = Image(800, 600);
        Ptr<PassAttachment> second = Image(1, 1);
        Ptr<PassAttachment> third = Image(1, 1);
        second->m_sizeSource = &Holding(first);
        second->m_sizeMultipliers.m_widthMultiplier = 0.5f;
        third->m_sizeSource = &Holding(second);
        third->m_sizeMultipliers.m_heightMultiplier = 0.5f;
        // Only the third is updated. The second becomes 800 * 0.5 = 400 by 600, and the third then
        // takes 400 by 600 * 0.5 = 300, so each link applies its own factor to its source's
        // finished size.
        third->UpdateImageSize();
        EXPECT_EQ(third->m_descriptor.m_imageDescriptor.m_size, VQ::RHI::Size(400, 300, 1));
    }

    // The three flags only state a wish; they take effect once a pipeline is linked. Until then
    // the source binding is followed as if they were not set.
    TEST_F(PassAttachmentTest, PipelineSettingsWinOverTheSourceOnlyWhenAPipelineIsLinked)
    {
        RenderPipelineDescriptor descriptor;
        descriptor.m_name = "Pipeline";
        descriptor.m_renderSettings.m_size = VQ::RHI::Size(1280, 720, 1);
        descriptor.m_renderSettings.m_format = VQ::RHI::Format::R16G16B16A16_FLOAT;
        descriptor.m_renderSettings.m_multisampleState.m_samples = 4;
        RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(descriptor);

        Ptr<PassAttachment> source = Image(100, 100);
        Ptr<PassAttachment> target = Image(1, 1);
        target->m_sizeSource = &Holding(source);
        target->m_sizeMultipliers.m_widthMultiplier = 0.5f;
        target->m_settingFlags.m_getSizeFromPipeline = true;
        target->m_settingFlags.m_getFormatFromPipeline = true;
        target->m_settingFlags.m_getMultisampleStateFromPipeline = true;

        // The flags are already set while no pipeline is linked, so the width comes from the
        // source: 100 * 0.5 = 50.
        target->Update();
        EXPECT_EQ(target->m_descriptor.m_imageDescriptor.m_size.m_width, 50u) << "no pipeline: the source is used";

        // The attachment stores a plain pointer and does not keep the pipeline alive. The
        // pipeline's own handle is declared before the target, so it outlives the target here.
        target->m_renderPipelineSource = pipeline.get();
        target->Update();
        const VQ::RHI::ImageDescriptor& image = target->m_descriptor.m_imageDescriptor;
        // The factor 0.5 is still set from above; applied to the pipeline's size it would give a
        // width of 640 instead of 1280.
        EXPECT_EQ(image.m_size, VQ::RHI::Size(1280, 720, 1)) << "the pipeline's size is not scaled";
        EXPECT_EQ(image.m_format, VQ::RHI::Format::R16G16B16A16_FLOAT);
        EXPECT_EQ(image.m_multisampleState.m_samples, 4);
    }

    // Updating a source before reading it would recurse without end on a loop, so an attachment
    // already being updated reports the loop and returns.
    TEST_F(PassAttachmentTest, ACycleOfSourcesIsReportedOncePerCallAndLeavesNoGuardSet)
    {
        PassImageAttachmentDesc firstDesc = MakeImage("First", 4, 4);
        // Only the first is given this format. Seeing it on both afterwards shows that the rest of
        // the walk still copies after the inner call has stopped.
        firstDesc.m_imageDescriptor.m_format = VQ::RHI::Format::R32_FLOAT;
        Ptr<PassAttachment> first = new PassAttachment(firstDesc);
        Ptr<PassAttachment> second = Image(4, 4);
        // The loop is one of plain pointers between attachments through bindings the fixture owns,
        // so it keeps nothing alive after the fixture is gone.
        first->m_formatSource = &Holding(second);
        second->m_formatSource = &Holding(first);

        first->UpdateImageFormat();
        // Comparing the whole list demands exactly one report: the walk goes first, second, first
        // again, and stops there.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "PassAttachment::UpdateImageFormat: Error: Circular reference detected" });
        // The inner call on the first stops; the second copies the first's old format, and the first copies it back.
        EXPECT_EQ(second->m_descriptor.m_imageDescriptor.m_format, VQ::RHI::Format::R32_FLOAT);
        EXPECT_EQ(first->m_descriptor.m_imageDescriptor.m_format, VQ::RHI::Format::R32_FLOAT);
        // The mark that detects the loop must be cleared on the way out of both attachments. Left
        // set, it would make a later, ordinary update look like another loop.
        EXPECT_EQ(first->m_settingFlags.m_allFlags, 0u);
        EXPECT_EQ(second->m_settingFlags.m_allFlags, 0u);
    }

    TEST_F(PassAttachmentTest, AFullMipChainCountsTheLevelsOfTheLargerSide)
    {
        // The count is one more than the whole number of times the larger side can be halved: 1024
        // halves 10 times and gives 11. For 300x1000 the height decides, with 1000 halved 9 times
        // giving 10, where the width alone would give 9.
        const std::pair<VQ::RHI::Size, uint16_t> cases[] = {
            { VQ::RHI::Size(1024, 512, 1), 11 },
            { VQ::RHI::Size(1, 1, 1), 1 },
            { VQ::RHI::Size(300, 1000, 1), 10 },
        };
        for (const auto& [size, levels] : cases)
        {
            Ptr<PassAttachment> attachment = Image(size.m_width, size.m_height);
            attachment->m_generateFullMipChain = true;
            // No source is set, so the size stays as it was made and this update changes only the
            // mip count.
            attachment->Update();
            EXPECT_EQ(attachment->m_descriptor.m_imageDescriptor.m_mipLevels, levels) << size.m_width;
        }
    }

    // An imported image keeps its own description unless the caller passes true; a buffer ignores
    // even that, since the updates concern image properties.
    TEST_F(PassAttachmentTest, ImportedImagesUpdateOnlyWhenAskedAndBuffersNever)
    {
        Ptr<PassAttachment> source = Image(64, 32);
        PassImageAttachmentDesc importedDesc = MakeImage("Imported", 1, 1);
        importedDesc.m_lifetime = VQ::RHI::AttachmentLifetimeType::Imported;
        Ptr<PassAttachment> imported = new PassAttachment(importedDesc);
        imported->m_sizeSource = &Holding(source);
        // The size source is linked and would give 64, so a width still at 1 means the lifetime
        // alone stopped the update.
        imported->Update();
        EXPECT_EQ(imported->m_descriptor.m_imageDescriptor.m_size.m_width, 1u);
        imported->Update(true);
        EXPECT_EQ(imported->m_descriptor.m_imageDescriptor.m_size.m_width, 64u);

        PassBufferAttachmentDesc bufferDesc;
        bufferDesc.m_name = VQ::Name("Buffer");
        bufferDesc.m_bufferDescriptor.m_byteCount = 16;
        Ptr<PassAttachment> buffer = new PassAttachment(bufferDesc);
        buffer->m_sizeSource = &Holding(source);
        // The forced form is used because it is the one that got past the imported image's check;
        // a buffer must still come out with its byte count of 16.
        buffer->Update(true);
        EXPECT_EQ(buffer->GetAttachmentType(), VQ::RHI::AttachmentType::Buffer);
        EXPECT_EQ(buffer->m_descriptor.m_bufferDescriptor.m_byteCount, 16u);
    }

    // The image updates are public, each reachable on its own: on a buffer they would write the image's
    // properties into the buffer descriptor, which shares the image descriptor's bytes.
    TEST_F(PassAttachmentTest, NoImageUpdateChangesABuffer)
    {
        // The updates are called through member pointers so that each is tried alone. Update would
        // stop at the buffer before reaching them and hide a missing check in any one.
        const std::pair<const char*, void (PassAttachment::*)()> updates[] = {
            { "format", &PassAttachment::UpdateImageFormat },
            { "multisample state", &PassAttachment::UpdateImageMultisampleState },
            { "size", &PassAttachment::UpdateImageSize },
            { "array size", &PassAttachment::UpdateImageArraySize },
        };
        Ptr<PassAttachment> source = Image(64, 32);
        // The source carries values of its own for format, array size and sample count, so an
        // update that ran on the buffer would have something to write over its bytes.
        source->m_descriptor.m_imageDescriptor.m_format = VQ::RHI::Format::R16G16B16A16_FLOAT;
        source->m_descriptor.m_imageDescriptor.m_arraySize = 6;
        source->m_descriptor.m_imageDescriptor.m_multisampleState.m_samples = 4;
        for (const auto& [label, update] : updates)
        {
            // A fresh buffer is made for each update; otherwise damage done by one would be
            // reported under the labels of those after it.
            PassBufferAttachmentDesc desc;
            desc.m_name = VQ::Name("Buffer");
            desc.m_bufferDescriptor.m_byteCount = 16;
            desc.m_bufferDescriptor.m_alignment = 8;
            desc.m_bufferDescriptor.m_bindFlags = VQ::RHI::BufferBindFlags::ShaderRead;
            Ptr<PassAttachment> buffer = new PassAttachment(desc);
            // All four sources are set, whichever update runs. Without a source an update has
            // nothing to copy, and the test would pass without having tried anything.
            buffer->m_formatSource = buffer->m_multisampleSource = buffer->m_sizeSource = buffer->m_arraySizeSource = &Holding(source);
            (buffer.get()->*update)();
            const VQ::RHI::BufferDescriptor& after = buffer->m_descriptor.m_bufferDescriptor;
            EXPECT_EQ(after.m_byteCount, 16u) << label;
            EXPECT_EQ(after.m_alignment, 8u) << label;
            EXPECT_EQ(after.m_bindFlags, VQ::RHI::BufferBindFlags::ShaderRead) << label;
            EXPECT_EQ(after.m_ownerDeviceIndex, std::nullopt) << label;
        }
    }

    // Attaching adds the flags that a slot's type and usage call for to those already present. A
    // buffer made for constants is the exception and keeps exactly its own flag.
    TEST_F(PassAttachmentTest, AttachingWidensBindFlagsButLeavesFixedUseBuffersAlone)
    {
        Ptr<PassAttachment> image = Image(4, 4);
        PassAttachmentBinding renderTarget(MakeSlot("Output", PassSlotType::Output, VQ::RHI::ScopeAttachmentUsage::RenderTarget));
        image->OnAttached(renderTarget);
        PassAttachmentBinding shaderRead(MakeSlot("Input", PassSlotType::Input, VQ::RHI::ScopeAttachmentUsage::Shader));
        // The second attachment must add to the flags, not replace them: Color comes from the
        // render target slot above, ShaderRead from this one, and both are expected at the end.
        image->OnAttached(shaderRead);
        const VQ::RHI::ImageBindFlags flags = image->m_descriptor.m_imageDescriptor.m_bindFlags;
        EXPECT_NE(flags & VQ::RHI::ImageBindFlags::Color, VQ::RHI::ImageBindFlags::None);
        EXPECT_NE(flags & VQ::RHI::ImageBindFlags::ShaderRead, VQ::RHI::ImageBindFlags::None);

        PassBufferAttachmentDesc constantDesc;
        constantDesc.m_bufferDescriptor.m_bindFlags = VQ::RHI::BufferBindFlags::Constant;
        Ptr<PassAttachment> constant = new PassAttachment(constantDesc);
        PassAttachmentBinding shaderWrite(MakeSlot("Out", PassSlotType::Output, VQ::RHI::ScopeAttachmentUsage::Shader));
        // The same slot is used for the plain buffer below, where it does add ShaderWrite, so the
        // unchanged flags here are due to the buffer's constant use and not to the slot.
        constant->OnAttached(shaderWrite);
        EXPECT_EQ(constant->m_descriptor.m_bufferDescriptor.m_bindFlags, VQ::RHI::BufferBindFlags::Constant);

        Ptr<PassAttachment> plain = new PassAttachment(PassBufferAttachmentDesc());
        plain->OnAttached(shaderWrite);
        EXPECT_NE(plain->m_descriptor.m_bufferDescriptor.m_bindFlags & VQ::RHI::BufferBindFlags::ShaderWrite, VQ::RHI::BufferBindFlags::None);
    }

    // The transient descriptors take their attachment id from the computed path, so
    // ComputePathName has to come first, or the id would be empty.
    TEST_F(PassAttachmentTest, TransientDescriptorsAreBuiltFromThePathAndReportTheWrongKind)
    {
        Ptr<PassAttachment> image = Image(16, 8);
        image->ComputePathName(VQ::Name("Pass"));
        const VQ::RHI::TransientImageDescriptor descriptor = image->GetTransientImageDescriptor();
        EXPECT_EQ(descriptor.m_attachmentId, VQ::Name("Pass.Image"));
        EXPECT_EQ(descriptor.m_imageDescriptor.m_size, VQ::RHI::Size(16, 8, 1));
        EXPECT_EQ(descriptor.m_supportedQueueMask, VQ::RHI::HardwareQueueClassMask::All);
        EXPECT_EQ(descriptor.m_optimizedClearValue, nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty());

        // The result is dropped because only the report matters. The call still returns after the
        // assert, and the message names the attachment by its full path.
        image->GetTransientBufferDescriptor();
        EXPECT_EQ(m_trace.Asserts(),
            std::vector<std::string>{ "Error, building a transient buffer descriptor for an attachment that is not a buffer: Pass.Image" });
    }

    // Clearing the list sets its size to zero but keeps the binding objects for reuse, so later
    // bindings take the same addresses in the same order.
    TEST_F(PassAttachmentTest, TheBindingListKeepsItsObjectsAcrossAClear)
    {
        PassAttachmentBindingList list;
        for (const char* name : { "A", "B", "C" })
        {
            list.push_back(PassAttachmentBinding(MakeSlot(name, PassSlotType::Input)));
        }
        const PassAttachmentBinding* addresses[] = { &list[0], &list[1], &list[2] };
        // Gives the first binding something to leave behind. The check at the end, that the reused
        // object has no attachment, would prove nothing if it never had one.
        list[0].m_attachment = Image(1, 1);
        list.clear();
        EXPECT_TRUE(list.empty());
        EXPECT_TRUE(list.begin() == list.end());
        // Four names against the earlier three: the first three must land in the kept objects, and
        // the fourth must make the list grow without moving them.
        for (const char* name : { "X", "Y", "Z", "W" })
        {
            list.push_back(PassAttachmentBinding(MakeSlot(name, PassSlotType::Output)));
        }
        ASSERT_EQ(list.size(), 4u);
        // Stops at three because the fourth binding has no earlier address to compare with.
        for (size_t index = 0; index < 3; ++index)
        {
            EXPECT_EQ(&list[index], addresses[index]);
        }
        EXPECT_EQ(list[0].m_name, VQ::Name("X"));
        EXPECT_EQ(list[0].m_attachment, nullptr);
    }

    // The choice runs in a fixed order: the fallback binding when it is asked for and the slot is
    // an output, then the connected binding, then the pass's own original attachment.
    TEST_F(PassAttachmentTest, UpdateConnectionPicksFallbackConnectionOrOriginal)
    {
        Ptr<PassAttachment> own = Image(1, 1);
        // The prefixes P, Q and R give the three attachments, all named "Image", different ids,
        // which the check of the scope descriptor's id relies on.
        own->ComputePathName(VQ::Name("P"));
        Ptr<PassAttachment> connected = Image(2, 2);
        connected->ComputePathName(VQ::Name("Q"));
        Ptr<PassAttachment> fallback = Image(3, 3);
        fallback->ComputePathName(VQ::Name("R"));
        PassAttachmentBinding connectedBinding;
        connectedBinding.m_attachment = connected;
        PassAttachmentBinding fallbackBinding;
        fallbackBinding.m_attachment = fallback;
        PassAttachmentBinding emptyBinding;

        // Inputs and input-outputs ignore a fallback even when asked to use it. In the last case
        // the chosen fallback is empty while the connection is not: the choice is not made again,
        // so the binding stays on its own attachment.
        struct Case
        {
            PassSlotType m_type;
            PassAttachmentBinding* m_connection;
            PassAttachmentBinding* m_fallback;
            bool m_useFallback;
            PassAttachment* m_expected;
        };
        const Case cases[] = {
            { PassSlotType::Output, &connectedBinding, &fallbackBinding, true, fallback.get() },
            { PassSlotType::Output, &connectedBinding, &fallbackBinding, false, connected.get() },
            { PassSlotType::Input, &connectedBinding, &fallbackBinding, true, connected.get() },
            { PassSlotType::InputOutput, nullptr, &fallbackBinding, true, own.get() },
            { PassSlotType::Output, nullptr, nullptr, true, own.get() },
            // A source without attachment leaves the binding with what it had.
            { PassSlotType::Output, &connectedBinding, &emptyBinding, true, own.get() },
        };
        for (const Case& c : cases)
        {
            PassAttachmentBinding binding(MakeSlot("Slot", c.m_type));
            binding.SetOriginalAttachment(own);
            binding.m_connectedBinding = c.m_connection;
            binding.m_fallbackBinding = c.m_fallback;
            binding.UpdateConnection(c.m_useFallback);
            EXPECT_EQ(binding.m_attachment.get(), c.m_expected) << static_cast<int>(c.m_type) << c.m_useFallback;
            // The scope descriptor holds a copy of the id, so it has to change together with the
            // attachment; a mismatch would make the binding name one attachment and hold another.
            EXPECT_EQ(binding.m_unifiedScopeDesc.m_attachmentId, c.m_expected->GetAttachmentId());
        }
    }

    // With neither connection nor fallback, the update picks the same attachment object again, so
    // comparing pointers alone would find nothing to do and leave the old id in the scope
    // descriptor.
    TEST_F(PassAttachmentTest, UpdateConnectionReattachesWhenTheAttachmentIdChanged)
    {
        Ptr<PassAttachment> own = Image(1, 1);
        own->ComputePathName(VQ::Name("P"));
        PassAttachmentBinding binding(MakeSlot("Slot", PassSlotType::Output));
        binding.SetOriginalAttachment(own);
        // Writes the path behind the binding's back: the binding copied the id "P.Image" when it
        // was attached and is not told of the new one.
        own->m_path = VQ::Name("Image.Renamed");
        binding.UpdateConnection(false);
        EXPECT_EQ(binding.m_unifiedScopeDesc.m_attachmentId, VQ::Name("Image.Renamed"));
        EXPECT_EQ(binding.m_unifiedScopeDesc.GetType(), VQ::RHI::AttachmentType::Image);
    }

    // An attachment of the other kind is refused before anything is taken from it: the binding keeps what it had
    // (nothing, or its own attachment against a reconnection or fallback), and the refused one gains no bind flags.
    TEST_F(PassAttachmentTest, AnAttachmentOfTheOtherKindIsRefusedAndTheBindingKeepsWhatItHad)
    {
        Ptr<PassAttachment> own = Image(1, 1);
        own->ComputePathName(VQ::Name("P"));
        Ptr<PassAttachment> buffer = new PassAttachment(PassBufferAttachmentDesc());
        buffer->ComputePathName(VQ::Name("Q"));
        PassAttachmentBinding bufferSource;
        bufferSource.m_attachment = buffer;
        PassSlot imageSlot = MakeSlot("Slot", PassSlotType::Output, VQ::RHI::ScopeAttachmentUsage::Shader);
        // Having an image view description is what makes this slot declare an image, so the scope
        // descriptor has the image type before anything is attached and a buffer can be refused at
        // once.
        imageSlot.m_imageViewDesc = std::make_shared<VQ::RHI::ImageViewDescriptor>();

        // The kept attachment also picks the slot below: where something is kept, the slot
        // declares no kind and the binding becomes an image through its own attachment; where
        // nothing is, the slot itself declares the image.
        const struct
        {
            const char* m_name;
            std::function<void(PassAttachmentBinding&)> m_attach;
            PassAttachment* m_kept;
        } cases[] = {
            { "set on a slot that declares an image", [&](PassAttachmentBinding& binding) { binding.SetAttachment(buffer); }, nullptr },
            { "set as the original", [&](PassAttachmentBinding& binding) { binding.SetOriginalAttachment(buffer); }, nullptr },
            { "connected after an image",
                [&](PassAttachmentBinding& binding)
                {
                    binding.SetOriginalAttachment(own);
                    binding.m_connectedBinding = &bufferSource;
                    binding.UpdateConnection(false);
                },
                own.get() },
            { "fallback after an image",
                [&](PassAttachmentBinding& binding)
                {
                    binding.SetOriginalAttachment(own);
                    binding.m_fallbackBinding = &bufferSource;
                    binding.UpdateConnection(true);
                },
                own.get() },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            PassAttachmentBinding binding(c.m_kept ? MakeSlot("Slot", PassSlotType::Output, VQ::RHI::ScopeAttachmentUsage::Shader) : imageSlot);
            // A trace for each case, so the error list holds that case's messages alone and must
            // contain exactly one.
            VqTest::RecordingTrace trace;
            c.m_attach(binding);
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "PassSystem: Attachment must have same type as unified scope descriptor" });
            EXPECT_EQ(binding.m_attachment.get(), c.m_kept);
            // The original must be untouched too. Had SetOriginalAttachment stored the buffer
            // before the refusal, a later update without a connection would pick it.
            EXPECT_EQ(binding.m_originalAttachment.get(), c.m_kept);
            EXPECT_EQ(binding.m_unifiedScopeDesc.m_attachmentId, c.m_kept ? c.m_kept->GetAttachmentId() : VQ::RHI::AttachmentId());
            EXPECT_EQ(binding.m_unifiedScopeDesc.GetType(), VQ::RHI::AttachmentType::Image);
            // The buffer is shared by all cases and its slot usage would add shader flags, so
            // flags taken in any case would show here.
            EXPECT_EQ(buffer->m_descriptor.m_bufferDescriptor.m_bindFlags, VQ::RHI::BufferBindFlags::None) << "not attached";
        }
    }
} // namespace RpiTest
