/*
 * Checks that the command list validator accepts a shader resource group only when its bound views
 * agree with what the open scope declared, and that a command list holds its submits against an
 * estimate. The fixture builds a graph with one scope, a layout of four inputs and a register map.
 * A test opens a scope, wraps one view in a group and compares the validator's answer and the
 * recorded warnings. The validator carries state from BeginScope to EndScope, so a begin without
 * an end is tested too, as is validation being switched off.
 */
#include "FrameGraphFixture.h"

#include <Lumora/RHI/CommandList.h>
#include <Lumora/RHI/CommandListValidator.h>
#include <Lumora/RHI/DeviceShaderResourceGroupData.h>
#include <Lumora/RHI/ImageView.h>
#include <Lumora/RHI/ScopeAttachment.h>
#include <Lumora/RHI/ScopeProducer.h>

#include <Lumora/RHI.Reflect/PipelineLayoutDescriptor.h>
#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestShaderResourceGroup.h>
#include <RHI/ValidationScope.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::RecordingTrace;
    using VqTest::Rhi::TestBuffer;
    using VqTest::Rhi::TestDeviceShaderResourceGroup;
    using VqTest::Rhi::TestImage;
    using VqTest::Rhi::ValidationScope;

    // Shadow is declared as a shader read, Color as a render target and Undeclared not at all, so
    // a test selects the kind of mismatch by attachment name and the bound access by input name.
    class CommandListValidatorTest : public VqTest::Rhi::FrameGraphTest
    {
    protected:
        CommandListValidatorTest()
            : FrameGraphTest(1)
        {
        }

        void SetUp() override
        {
            // The mask 0b1 sets bit 0 only, which matches the device index 0 that ViewOf and the
            // buffer test ask for.
            ImportImage("Shadow", 0b1);
            ImportImage("Color", 0b1);
            ImportImage("Undeclared", 0b1);
            AddScope("Lighting");
            Record("Lighting",
                [](FrameGraphInterface graph)
                {
                    EXPECT_EQ(graph.UseShaderAttachment(VqTest::Rhi::ImageUse("Shadow"), ScopeAttachmentAccess::Read, ScopeAttachmentStage::FragmentShader),
                        ResultCode::Success);
                    const ImageScopeAttachmentDescriptor color[] = { VqTest::Rhi::ImageUse("Color") };
                    EXPECT_EQ(graph.UseColorAttachments(color), ResultCode::Success);
                });
            // What compiling the graph does: every use gets a view of its resource.
            for (ScopeAttachment* attachment : m_scopes.at("Lighting")->GetAttachments())
            {
                // The downcast holds because this scope uses images only; a buffer attachment
                // added to it would need its own branch.
                const Image& image = static_cast<const Image&>(*attachment->GetFrameAttachment().GetResource());
                attachment->SetResourceView(ConstPtr<ResourceView>(image.GetImageView(ImageViewDescriptor()).get()));
            }

            // Images and buffers each get one read input and one read-write input. The same view
            // can therefore be tried with either access just by naming another input.
            m_layout->AddShaderInput(ShaderInputImageDescriptor(VQ::Name("m_read"), ShaderInputImageAccess::Read, ShaderInputImageType::Image2D, 1, 0, 0));
            m_layout->AddShaderInput(ShaderInputImageDescriptor(VQ::Name("m_write"), ShaderInputImageAccess::ReadWrite, ShaderInputImageType::Image2D, 1, 1, 0));
            m_layout->AddShaderInput(ShaderInputBufferDescriptor(VQ::Name("m_data"), ShaderInputBufferAccess::Read, ShaderInputBufferType::Structured, 1, 4, 2, 0));
            m_layout->AddShaderInput(ShaderInputBufferDescriptor(VQ::Name("m_dataOut"), ShaderInputBufferAccess::ReadWrite, ShaderInputBufferType::Structured, 1, 4, 3, 0));
            m_layout->SetBindingSlot(1);
            // The inputs are looked up by name in Group, so they are all added before the layout
            // is finalized.
            ASSERT_TRUE(m_layout->Finalize());
            for (const char* name : { "m_read", "m_write", "m_data", "m_dataOut" })
            {
                // Each input is marked as used by the fragment stage, the stage Shadow is declared
                // for. An input whose mask is None is skipped by the validator, which the first
                // test relies on.
                m_binding.m_resourcesRegisterMap[VQ::Name(name)] = ResourceBindingInfo(ShaderStageMask::Fragment, 0, 0);
            }
            BufferDescriptor bufferDescriptor;
            // The views made of this buffer cover at most two elements of 4 bytes, 8 of the 64
            // bytes.
            bufferDescriptor.m_byteCount = 64;
            m_buffer->InitOnDevices(0b1, bufferDescriptor);
        }
        void TearDown() override { m_buffer->Shutdown(); }

        // Returns a raw pointer that stays valid for the rest of the test because m_views keeps a
        // counted reference. Growth of the vector moves the references, not the views they point
        // to.
        const DeviceImageView* ViewOf(const char* attachment)
        {
            const Image& image = static_cast<const Image&>(*m_graph.GetAttachmentDatabase().FindAttachment(VQ::Name(attachment))->GetResource());
            m_views.push_back(image.GetDeviceImage(0)->GetImageView(ImageViewDescriptor()));
            return m_views.back().get();
        }

        //! A group whose data binds the view to the image input (or the buffer view to the buffer input).
        Ptr<TestDeviceShaderResourceGroup> Group(const char* input, const DeviceResourceView* view)
        {
            Ptr<TestDeviceShaderResourceGroup> group = new TestDeviceShaderResourceGroup();
            // The validator quotes this name in its messages, so the expected texts contain SRG
            // 'Pass'.
            group->SetName(VQ::Name("Pass"));
            // The group data's own checks are not under test: the validator must catch what they let through.
            ValidationScope dataChecksOff(false);
            DeviceShaderResourceGroupData data(m_layout.get());
            const VQ::Name name(input);
            // The cast decides which kind of input is looked up. Whatever is not an image view is
            // taken for a buffer view, so callers must pair an image view with m_read or m_write
            // and a buffer view with m_data or m_dataOut.
            if (auto* imageView = RttiCast<const DeviceImageView>(view))
            {
                // If the data refused the view, the group would reach the validator with nothing
                // bound and the test would prove nothing, hence the check here.
                EXPECT_TRUE(data.SetImageView(m_layout->FindShaderInputImageIndex(name), imageView));
            }
            else
            {
                EXPECT_TRUE(data.SetBufferView(m_layout->FindShaderInputBufferIndex(name), static_cast<const DeviceBufferView*>(view)));
            }
            group->SetData(data);
            return group;
        }

        Ptr<ShaderResourceGroupLayout> m_layout = ShaderResourceGroupLayout::Create();
        ShaderResourceGroupBindingInfo m_binding;
        Ptr<TestBuffer> m_buffer = new TestBuffer();
        std::vector<Ptr<DeviceImageView>> m_views;
        CommandListValidator m_validator;
        // Keeps validation on for the life of the fixture; the nested scopes constructed with
        // false switch it off locally.
        ValidationScope m_validation;
    };

    // Each case binds one image view to one input. A refusal is expected to give a summary line
    // followed by one line per mismatch, or a single line if the scope does not declare the
    // attachment.
    TEST_F(CommandListValidatorTest, AttachmentViewsNeedAMatchingShaderUseOfTheScope)
    {
        m_validator.BeginScope(*m_scopes.at("Lighting"));
        const std::string prefix = "CommandListValidator: [Scope 'Lighting', SRG 'Pass']: ";
        struct Case
        {
            const char* m_name;
            const char* m_input;
            const char* m_attachment;
            bool m_valid;
            // Compared as a whole, so order, count and wording of the warnings all matter; an
            // empty list demands silence.
            std::vector<std::string> m_warnings;
        };
        // The number of lines follows from what disagrees. Shadow bound read-write differs in
        // access only, giving two lines, while Color differs in both usage and access, giving
        // three.
        const Case cases[] = {
            { "declared read, bound read", "m_read", "Shadow", true, {} },
            { "declared read, bound read-write", "m_write", "Shadow", false,
                { prefix + "Failed to find a matching usage for attachment 'Shadow'. Mismatches are as follows:",
                    prefix + "Attachment 'Shadow' is marked for 'ReadWrite' access, but the scope declared ['ShaderRead'] access." } },
            { "declared as render target", "m_write", "Color", false,
                { prefix + "Failed to find a matching usage for attachment 'Color'. Mismatches are as follows:",
                    prefix + "Attachment 'Color' is used as ['RenderTarget'], but usage needs to be 'Shader'",
                    prefix + "Attachment 'Color' is marked for 'ReadWrite' access, but the scope declared ['RenderTarget'] access." } },
            { "not declared", "m_read", "Undeclared", false,
                { prefix + "Attachment 'Undeclared' not declared for usage in this scope. Actual usage: 'ImageRead'" } },
        };
        for (const Case& c : cases)
        {
            // Built before the trace starts, so that the trace holds only what the validator
            // reports.
            Ptr<TestDeviceShaderResourceGroup> group = Group(c.m_input, ViewOf(c.m_attachment));
            RecordingTrace trace;
            EXPECT_EQ(m_validator.ValidateShaderResourceGroup(*group, m_binding), c.m_valid) << c.m_name;
            EXPECT_EQ(trace.Warnings(), c.m_warnings) << c.m_name;
        }

        // An input the pipeline does not bind is not checked.
        Ptr<TestDeviceShaderResourceGroup> unbound = Group("m_write", ViewOf("Shadow"));
        // The same binding of Shadow to m_write was refused in the second case, so acceptance here
        // comes from the stage mask alone.
        m_binding.m_resourcesRegisterMap[VQ::Name("m_write")].m_shaderStageMask = ShaderStageMask::None;
        EXPECT_TRUE(m_validator.ValidateShaderResourceGroup(*unbound, m_binding));

        // Beginning again without an end is misuse; the second scope's uses replace the first's.
        RecordingTrace trace;
        // The scope opened at the top of the test is still open at this point, which is what
        // triggers the assert.
        m_validator.BeginScope(*m_scopes.at("Lighting"));
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "BeginScope called twice." });
        m_validator.EndScope();
    }

    // Shadow bound for reading is valid in Lighting but not in Post. If uses of Lighting survived
    // the second begin, the group would be accepted and the test would fail.
    TEST_F(CommandListValidatorTest, ABeginWithoutAnEndChecksAgainstTheNewScopeOnly)
    {
        // A scope that declares nothing: the shadow map bound in it is not declared there.
        AddScope("Post");
        Record("Post", [](FrameGraphInterface) {});
        const std::string undeclared =
            "CommandListValidator: [Scope 'Post', SRG 'Pass']: Attachment 'Shadow' not declared for usage in this scope. Actual usage: 'ImageRead'";
        struct Case
        {
            const char* m_what;
            bool m_validationOffAtTheEnd;
        };
        const Case cases[] = { { "the end was skipped", false }, { "the end came while validation was off", true } };
        for (const Case& c : cases)
        {
            m_validator.BeginScope(*m_scopes.at("Lighting"));
            if (c.m_validationOffAtTheEnd)
            {
                // An end with validation off still counts as an end: the next begin raises no
                // assert, whereas a skipped end raises one. Validation is on again when this block
                // closes, before Post begins.
                ValidationScope off(false);
                m_validator.EndScope();
            }
            RecordingTrace trace;
            m_validator.BeginScope(*m_scopes.at("Post"));
            Ptr<TestDeviceShaderResourceGroup> group = Group("m_read", ViewOf("Shadow"));
            EXPECT_FALSE(m_validator.ValidateShaderResourceGroup(*group, m_binding)) << c.m_what;
            EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ undeclared }) << c.m_what;
            EXPECT_EQ(trace.Asserts().size(), c.m_validationOffAtTheEnd ? 0u : 1u) << c.m_what;
            // Closes Post, so the next case opens Lighting with no scope left over.
            m_validator.EndScope();
        }
    }

    // The buffer is never imported into the graph, so it is no attachment of any scope. Reading it
    // is accepted, writing it is refused unless the view opts out of the attachment check.
    TEST_F(CommandListValidatorTest, OtherResourcesMayOnlyBeReadAndQueuedGroupsAreRefused)
    {
        m_validator.BeginScope(*m_scopes.at("Lighting"));
        const DeviceBuffer& buffer = *m_buffer->GetDeviceBuffer(0);
        Ptr<DeviceBufferView> view = buffer.GetBufferView(BufferViewDescriptor::CreateStructured(0, 1, 4));
        BufferViewDescriptor ignoring = BufferViewDescriptor::CreateStructured(0, 2, 4);
        // This flag is what lets the read-write binding below pass, although the buffer is the one
        // just refused.
        ignoring.m_ignoreFrameAttachmentValidation = true;
        Ptr<DeviceBufferView> ignoringView = buffer.GetBufferView(ignoring);

        RecordingTrace trace;
        EXPECT_TRUE(m_validator.ValidateShaderResourceGroup(*Group("m_data", view.get()), m_binding));
        EXPECT_FALSE(m_validator.ValidateShaderResourceGroup(*Group("m_dataOut", view.get()), m_binding));
        // One warning after two calls means that the read gave none. Stopping here on a mismatch
        // also keeps the index 0 below in range.
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_NE(trace.Warnings()[0].find("is declared as 'BufferReadWrite', but this type requires that the resource be an attachment."), std::string::npos);
        EXPECT_TRUE(m_validator.ValidateShaderResourceGroup(*Group("m_dataOut", ignoringView.get()), m_binding));

        trace.Clear();
        Ptr<TestDeviceShaderResourceGroup> queued = Group("m_data", view.get());
        // A group with the same binding passed above, so the queued flag is the only cause of the
        // refusal.
        queued->SetQueuedForCompile(true);
        EXPECT_FALSE(m_validator.ValidateShaderResourceGroup(*queued, m_binding));
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_NE(trace.Warnings()[0].find("[Scope 'Lighting']: SRG 'Pass' is queued for compilation."), std::string::npos);

        // With validation off nothing is checked.
        m_validator.EndScope();
        ValidationScope off(false);
        trace.Clear();
        // Both groups checked here were refused while validation was on, and now they pass without
        // a warning.
        EXPECT_TRUE(m_validator.ValidateShaderResourceGroup(*queued, m_binding));
        EXPECT_TRUE(m_validator.ValidateShaderResourceGroup(*Group("m_dataOut", view.get()), m_binding));
        EXPECT_TRUE(trace.Warnings().empty());
    }

    // ValidateTotalSubmits compares the counted submits with the length of the submit range and
    // then sets the count back to zero, whether or not it reported anything.
    TEST(CommandListTest, SubmitsPastTheEstimateAreReportedAndTheCountRestarts)
    {
        struct List final : CommandList
        {
        };
        struct Producer final : ScopeProducer
        {
            Producer()
                : ScopeProducer(VQ::Name("Opaque"))
            {
            }
            void SetupFrameGraphDependencies(FrameGraphInterface) override {}
        };
        VqTest::Rhi::TestRhiEnvironment rhi;
        Producer producer;
        List list;
        // The range runs from 4 up to 8, so four submits are expected; the fifth one below exceeds
        // it.
        list.SetSubmitRange({ 4, 8 });
        for (int i = 0; i < 5; ++i)
        {
            list.CountSubmit();
        }
        RecordingTrace trace;
        list.ValidateTotalSubmits(producer);
        ASSERT_EQ(trace.Asserts().size(), 1u);
        EXPECT_NE(trace.Asserts()[0].find("Incorrect number of submit items detected in scope Opaque (4 expected, 5 submitted)."), std::string::npos);
        EXPECT_EQ(list.GetTotalSubmits(), 0u);

        // Start and end are equal, so there is no estimate: five submits are not reported, yet the
        // count must still be cleared.
        list.SetSubmitRange({ 4, 4 });
        for (int i = 0; i < 5; ++i)
        {
            list.CountSubmit();
        }
        trace.Clear();
        list.ValidateTotalSubmits(producer);
        EXPECT_TRUE(trace.Asserts().empty());
        EXPECT_EQ(list.GetTotalSubmits(), 0u) << "a scope without an estimate leaves no submits to the next one";

        // The next scope recorded into the list is held against its own submits only.
        list.SetSubmitRange({ 0, 4 });
        // Three submits fit the estimate of four. Had the five from before been carried over, the
        // total of eight would be reported.
        for (int i = 0; i < 3; ++i)
        {
            list.CountSubmit();
        }
        list.ValidateTotalSubmits(producer);
        EXPECT_TRUE(trace.Asserts().empty());
    }
} // namespace
