/*
 * Drives RenderAttachmentLayoutBuilder through descriptions of subpasses and checks the layout
 * that End produces, the messages it reports and the way the result is compared, hashed and
 * stored. A test adds subpasses and attachments to a builder, then Build calls End, checks its
 * result code and hands back the layout. End turns attachment names into indices shared by the
 * whole layout, and RenderAttachmentConfiguration answers queries by following those indices for
 * one chosen subpass. Refusals are read from the fixture's recording trace, which is cleared
 * before each case in a loop so that messages do not run together.
 */
#include <Lumora/RHI.Reflect/RenderAttachmentLayoutBuilder.h>

#include "ReflectedRecordTest.h"

#include <memory>
#include <string>

namespace
{
    using namespace VQ::RHI;
    using RhiTest::ClassLayout;
    using Builder = RenderAttachmentLayoutBuilder;

    //! Layouts are large; tests keep them on the heap.
    std::unique_ptr<RenderAttachmentLayout> Build(const Builder& builder, ResultCode expected = ResultCode::Success,
        std::array<VQ::Name, Limits::Pipeline::RenderAttachmentCountMax>* names = nullptr)
    {
        auto layout = std::make_unique<RenderAttachmentLayout>();
        // A wrong result code is recorded without stopping, and the layout is returned either way,
        // so callers can inspect what a refused End left behind.
        EXPECT_EQ(builder.End(*layout, names), expected);
        return layout;
    }

    const AttachmentLoadStoreAction ClearTo(float red)
    {
        // Only red varies between calls, so two attachments built with different arguments differ
        // in their clear value and nothing else.
        return AttachmentLoadStoreAction(ClearValue::CreateVector4Float(red, 0, 0, 1), AttachmentLoadAction::Clear, AttachmentStoreAction::Store,
            AttachmentLoadAction::Load, AttachmentStoreAction::Store);
    }

    // Adds no reflection of its own: the builder tests need just the name dictionary and the
    // trace, and the one test that stores records reflects them itself.
    class RenderAttachmentLayoutTest : public RhiTest::ReflectedRecordTest
    {
    };

    TEST_F(RenderAttachmentLayoutTest, DefaultsAndComparisons)
    {
        auto configuration = std::make_unique<RenderAttachmentConfiguration>();
        const RenderAttachmentLayout& layout = configuration->m_renderAttachmentLayout;
        EXPECT_EQ(layout.m_attachmentCount + layout.m_subpassCount, 0u);
        // The indices 17, 12 and 7 are the last entries of the 18 attachments, 13 subpasses and 8
        // render targets, so the defaults are seen to reach the end of each array.
        EXPECT_EQ(layout.m_attachmentFormats[17], Format::Unknown);
        // An unused index rests at 18, one past the last attachment slot. Subpass inputs are the
        // exception and rest at 0, so for them the index alone does not tell a used entry from an
        // unused one.
        EXPECT_EQ(layout.m_subpassLayouts[12].m_rendertargetDescriptors[7].m_resolveAttachmentIndex, 18u);
        EXPECT_EQ(layout.m_subpassLayouts[3].m_shadingRateDescriptor.m_attachmentIndex, 18u);
        EXPECT_EQ(layout.m_subpassLayouts[3].m_subpassInputDescriptors[2].m_attachmentIndex, 0u);
        EXPECT_EQ(configuration->GetDepthStencilFormat(), Format::Unknown);
        EXPECT_FALSE(configuration->DoesRenderTargetResolve(0));
        EXPECT_EQ(configuration->GetRenderTargetResolveFormat(0), Format::Unknown);

        Builder first;
        first.AddSubpass()->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("Color"), ClearTo(0.0f));
        Builder second;
        second.AddSubpass()->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("Color"), ClearTo(1.0f));
        const auto a = Build(first);
        const auto b = Build(second);
        // The false argument leaves load and store actions out of the comparison. The two layouts
        // differ only in clear colour, red 0 against red 1, so they match here and differ under
        // operator==.
        EXPECT_TRUE(a->IsEqual(*b, false));
        EXPECT_FALSE(*a == *b);

        auto shaded = std::make_unique<RenderAttachmentLayout>(*a);
        shaded->m_subpassLayouts[0].m_shadingRateDescriptor.m_attachmentIndex = 1;
        EXPECT_TRUE(*shaded == *a);
        EXPECT_NE(shaded->GetHash(), a->GetHash());

        auto atZero = std::make_unique<RenderAttachmentConfiguration>();
        atZero->m_renderAttachmentLayout = *a;
        // Copied from atZero so that the subpass index is the only difference; it must count in
        // both the comparison and the hash.
        auto atOne = std::make_unique<RenderAttachmentConfiguration>(*atZero);
        atOne->m_subpassIndex = 1;
        EXPECT_NE(*atZero, *atOne);
        EXPECT_NE(atZero->GetHash(), atOne->GetHash());
        // Pins how the hash is put together: the subpass index, as a 32-bit value, is hashed on
        // top of the layout's hash. The cast fixes the width of the value being hashed.
        EXPECT_EQ(atZero->GetHash(), HashBytesOf(uint32_t(0), a->GetHash()));
    }

    // With no resolves involved, indices follow the order of the calls: A gets 0, B gets 1 and the
    // depth attachment D gets 2.
    TEST_F(RenderAttachmentLayoutTest, AttachmentsAreNumberedInFirstUseOrder)
    {
        Builder builder;
        builder.AddSubpass()
            ->RenderTargetAttachment(Format::R16G16B16A16_FLOAT, VQ::Name("A"))
            ->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("B"))
            ->DepthStencilAttachment(Format::D32_FLOAT, VQ::Name("D"));
        std::array<VQ::Name, Limits::Pipeline::RenderAttachmentCountMax> names;
        const auto layout = Build(builder, ResultCode::Success, &names);
        EXPECT_EQ(layout->m_attachmentCount, 3u);
        EXPECT_EQ(layout->m_attachmentFormats[0], Format::R16G16B16A16_FLOAT);
        EXPECT_EQ(layout->m_attachmentFormats[2], Format::D32_FLOAT);
        const SubpassRenderAttachmentLayout& subpass = layout->m_subpassLayouts[0];
        EXPECT_EQ(subpass.m_rendertargetCount, 2u);
        EXPECT_EQ(subpass.m_rendertargetDescriptors[1].m_attachmentIndex, 1u);
        EXPECT_EQ(subpass.m_rendertargetDescriptors[1].m_scopeAttachmentAccess, ScopeAttachmentAccess::Write);
        EXPECT_EQ(subpass.m_depthStencilDescriptor.m_attachmentIndex, 2u);
        // No resolve was asked for, so the index stays at its resting value of 18.
        EXPECT_EQ(subpass.m_rendertargetDescriptors[0].m_resolveAttachmentIndex, 18u);
        EXPECT_EQ(names[0], VQ::Name("A"));
        EXPECT_EQ(names[2], VQ::Name("D"));
        // Three attachments fill entries 0 to 2 of the name array, and the entries past the count
        // stay empty.
        EXPECT_TRUE(names[3].IsEmpty());

        auto configuration = std::make_unique<RenderAttachmentConfiguration>();
        configuration->m_renderAttachmentLayout = *layout;
        // The lookup takes two steps: target 1 of subpass 0 holds attachment index 1, and that
        // index selects the format. The subpass index is still at its default of 0.
        EXPECT_EQ(configuration->GetRenderTargetFormat(1), Format::R8G8B8A8_UNORM);
        EXPECT_EQ(configuration->GetDepthStencilFormat(), Format::D32_FLOAT);
        EXPECT_EQ(configuration->GetRenderTargetCount(), 2u);
    }

    TEST_F(RenderAttachmentLayoutTest, ResolveTargetsComeFirstAndSubpassInputsReuseIndices)
    {
        Builder resolving;
        resolving.AddSubpass()->RenderTargetAttachment(Format::R8G8B8A8_UNORM_SRGB, VQ::Name("A"))->ResolveAttachment(VQ::Name("A"), VQ::Name("R"));
        const auto resolved = Build(resolving);
        // Within a subpass the resolve targets are numbered before the targets they resolve, so R
        // takes 0 and A, although named first, takes 1.
        EXPECT_EQ(resolved->m_subpassLayouts[0].m_rendertargetDescriptors[0].m_attachmentIndex, 1u);
        EXPECT_EQ(resolved->m_subpassLayouts[0].m_rendertargetDescriptors[0].m_resolveAttachmentIndex, 0u);
        // R was given no format of its own; it takes the format of A, the target resolved into it.
        EXPECT_EQ(resolved->m_attachmentFormats[0], Format::R8G8B8A8_UNORM_SRGB);
        EXPECT_EQ(resolved->m_attachmentFormats[1], Format::R8G8B8A8_UNORM_SRGB);
        auto configuration = std::make_unique<RenderAttachmentConfiguration>();
        configuration->m_renderAttachmentLayout = *resolved;
        EXPECT_TRUE(configuration->DoesRenderTargetResolve(0));
        EXPECT_EQ(configuration->GetRenderTargetResolveFormat(0), Format::R8G8B8A8_UNORM_SRGB);

        Builder deferred;
        deferred.AddSubpass()->RenderTargetAttachment(Format::R16G16B16A16_FLOAT, VQ::Name("G"));
        // Naming G as an input adds no attachment: it refers back to index 0 from the first
        // subpass, and Out is the next new one at 1.
        deferred.AddSubpass()->SubpassInputAttachment(VQ::Name("G"), ImageAspectFlags::Color)->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("Out"));
        EXPECT_EQ(deferred.GetSubpassCount(), 2u);
        const auto layout = Build(deferred);
        EXPECT_EQ(layout->m_subpassCount, 2u);
        EXPECT_EQ(layout->m_subpassLayouts[1].m_subpassInputDescriptors[0].m_attachmentIndex, 0u);
        EXPECT_EQ(layout->m_subpassLayouts[1].m_subpassInputDescriptors[0].m_scopeAttachmentStage, ScopeAttachmentStage::FragmentShader);
        EXPECT_EQ(layout->m_subpassLayouts[1].m_rendertargetDescriptors[0].m_attachmentIndex, 1u);
        configuration->m_renderAttachmentLayout = *layout;
        // Queries answer for the selected subpass. With index 1, input 0 leads to attachment 0,
        // which is G in its 16-bit float format.
        configuration->m_subpassIndex = 1;
        EXPECT_EQ(configuration->GetSubpassInputFormat(0), Format::R16G16B16A16_FLOAT);
        // Covers the whole test: neither the resolving nor the deferred description may report
        // anything.
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A render target named without a format is the attachment of that name, in its recorded format: resolving it
    // into an image of another format was accepted, and the back end would resolve between two formats.
    TEST_F(RenderAttachmentLayoutTest, ATargetNamedWithoutAFormatResolvesOnlyIntoItsOwnFormat)
    {
        // Runs the same description twice, changing only the format of Wide, so the format alone
        // decides between refusal and success.
        for (const Format wideFormat : { Format::R16G16B16A16_FLOAT, Format::R8G8B8A8_UNORM })
        {
            const bool same = wideFormat == Format::R8G8B8A8_UNORM;
            SCOPED_TRACE(same ? "same format" : "another format");
            // The trace belongs to the fixture and outlives an iteration, so without this the
            // second run would still see the reports of the first.
            m_trace.Clear();
            Builder builder;
            builder.AddSubpass()
                ->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("Colour"))
                ->RenderTargetAttachment(wideFormat, VQ::Name("Wide"));
            // Colour carries no format here, so its recorded one has to be found by name before it
            // can be compared with the format of Wide.
            builder.AddSubpass()->RenderTargetAttachment(VQ::Name("Colour"))->ResolveAttachment(VQ::Name("Colour"), VQ::Name("Wide"));
            const auto layout = Build(builder, same ? ResultCode::Success : ResultCode::InvalidArgument, nullptr);
            // Reported by the pass that numbers resolve targets first too.
            const std::string report = "Incompatible format for resolve attachment Colour. Expected 7. Actual 19";
            // A mismatch appears twice because two passes check it. The message gives formats as
            // numbers: 7 is what Wide was recorded with and 19 is what Colour brings.
            const std::vector<std::string> expected = same ? std::vector<std::string>() : std::vector<std::string>{ report, report };
            EXPECT_EQ(m_trace.Asserts(), expected);
            if (same)
            {
                // Wide already received index 1 as a render target of the first subpass, so the
                // resolve reuses that index instead of taking a new one.
                EXPECT_EQ(layout->m_subpassLayouts[1].m_rendertargetDescriptors[0].m_resolveAttachmentIndex, 1u);
            }
        }
    }

    // Two render targets of one subpass resolved into the same image: each resolve would overwrite the other's, and
    // End accepted it.
    TEST_F(RenderAttachmentLayoutTest, TwoTargetsOfASubpassNeverResolveIntoOneImage)
    {
        struct Case
        {
            const char* m_what;
            // A plain function pointer is enough because the lambdas in the table capture nothing.
            void (*m_describe)(Builder&);
        };
        const Case cases[] = {
            { "a name given to a default one",
                [](Builder& b)
                {
                    // The true flag resolves A under a default name, which for the first target of
                    // subpass 0 is Resolve1_Subpass0. B then asks for exactly that name, so the
                    // clash arises without any name being written twice.
                    b.AddSubpass()
                        ->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("A"), {}, true)
                        ->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("B"))
                        ->ResolveAttachment(VQ::Name("B"), VQ::Name("Resolve1_Subpass0"));
                } },
            { "one name given twice",
                [](Builder& b)
                {
                    b.AddSubpass()
                        ->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("A"))
                        ->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("B"))
                        ->ResolveAttachment(VQ::Name("A"), VQ::Name("Shared"))
                        ->ResolveAttachment(VQ::Name("B"), VQ::Name("Shared"));
                } },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            Builder builder;
            c.m_describe(builder);
            const auto layout = Build(builder, ResultCode::InvalidArgument);
            // One report is expected, unlike the format mismatch, which two passes report.
            EXPECT_EQ(m_trace.Asserts().size(), 1u) << c.m_what;
            // The emptiness check comes first because EXPECT_EQ does not stop the test, and
            // reading entry 0 of an empty list would be undefined.
            EXPECT_TRUE(!m_trace.Asserts().empty() && m_trace.Asserts()[0].find("resolve into one attachment") != std::string::npos) << c.m_what;
        }
    }

    // Each case breaks one rule and is arranged so that no other check reports first or as well;
    // the message is compared in full. A new case should keep the rest of its description valid.
    TEST_F(RenderAttachmentLayoutTest, EndRefusesBadFormatsAndUnknownInputs)
    {
        struct Case
        {
            const char* m_what;
            void (*m_describe)(Builder&);
            const char* m_assert;
        };
        const Case cases[] = {
            { "unwritten input", [](Builder& b) { b.AddSubpass()->SubpassInputAttachment(VQ::Name("Nowhere"), ImageAspectFlags::Color); },
                "Subpass input attachment Nowhere was not written by any subpass" },
            { "render target without format", [](Builder& b) { b.AddSubpass()->RenderTargetAttachment(VQ::Name("Late")); },
                "Invalid format for rendertarget Late" },
            { "two formats for one name",
                [](Builder& b)
                {
                    // The first use fixes the format of a name. The report gives that one as
                    // expected, 19, and the later one as actual, 24.
                    b.AddSubpass()->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("Same"));
                    b.AddSubpass()->RenderTargetAttachment(Format::R16G16_FLOAT, VQ::Name("Same"));
                },
                "Incompatible format for attachment Same. Expected 19. Actual 24" },
            { "two depth formats",
                [](Builder& b)
                {
                    // The two names differ, so the check on one name with two formats cannot
                    // apply. What is refused is a second depth-stencil format within the same
                    // layout.
                    b.AddSubpass()->DepthStencilAttachment(Format::D32_FLOAT, VQ::Name("Depth"));
                    b.AddSubpass()->DepthStencilAttachment(Format::D24_UNORM_S8_UINT, VQ::Name("OtherDepth"));
                },
                "Invalid depth stencil format. Expected D32_FLOAT. Current D24_UNORM_S8_UINT" },
            { "a colour target used as depth",
                [](Builder& b)
                {
                    // Formats are held per name and not per role, so a colour target and a depth
                    // attachment of the same name meet in the same check.
                    b.AddSubpass()->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("Colour"));
                    b.AddSubpass()->DepthStencilAttachment(Format::D32_FLOAT, VQ::Name("Colour"));
                },
                "Incompatible format for attachment Colour. Expected 19. Actual 29" },
            { "a colour target used as shading rate",
                [](Builder& b)
                {
                    b.AddSubpass()->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("Colour"));
                    b.AddSubpass()->ShadingRateAttachment(Format::R8_UINT, VQ::Name("Colour"));
                },
                "Incompatible format for attachment Colour. Expected 19. Actual 47" },
            { "a colour target named as the depth-stencil of its own subpass",
                [](Builder& b)
                {
                    // Uses the overload without a format, so there is no mismatch to report. The
                    // format recorded for the render target is found by name and then refused
                    // because it is not a depth-stencil format.
                    b.AddSubpass()->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("Colour"))->DepthStencilAttachment(
                        VQ::Name("Colour"), {}, ScopeAttachmentAccess::ReadWrite, ScopeAttachmentStage::LateFragmentTest);
                },
                "Attachment Colour of format R8G8B8A8_UNORM cannot be a depth-stencil attachment" },
            { "a depth attachment named as a later render target",
                [](Builder& b)
                {
                    // The reverse of the case before: the depth format is found by name and
                    // refused for a render target.
                    b.AddSubpass()->DepthStencilAttachment(Format::D32_FLOAT, VQ::Name("Depth"));
                    b.AddSubpass()->RenderTargetAttachment(VQ::Name("Depth"));
                },
                "Attachment Depth of format D32_FLOAT cannot be a render target" },
            { "one attachment more than the layout holds",
                [](Builder& b)
                {
                    // 8 + 8 + 2 render targets fill the 18 attachments; the 19th, a shading-rate image, has no room.
                    int next = 0;
                    for (int count : { 8, 8, 2 })
                    {
                        auto* subpass = b.AddSubpass();
                        for (int i = 0; i < count; ++i)
                        {
                            // The counter runs on across subpasses, giving Target0 to Target17. A
                            // repeated name would reuse an index and leave room for the
                            // shading-rate image.
                            subpass->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("Target" + std::to_string(next++)));
                        }
                    }
                    b.AddSubpass()->ShadingRateAttachment(Format::R8_UINT, VQ::Name("Rate"));
                },
                "A render attachment layout holds at most 18 attachments: Rate is one too many." },
            { "a ninth render target in one subpass",
                [](Builder& b)
                {
                    // The empty first subpass makes the faulty one number 1, so the message is
                    // seen to name the right subpass.
                    b.AddSubpass();
                    auto* subpass = b.AddSubpass();
                    // Nine attachments stay well below the 18 a layout holds, so only the limit of
                    // 8 per subpass is exceeded.
                    for (int i = 0; i < 9; ++i)
                    {
                        subpass->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("Target" + std::to_string(i)));
                    }
                },
                "Subpass 1 asks for 9 render targets; a subpass holds at most 8" },
            { "a ninth subpass input in one subpass",
                [](Builder& b)
                {
                    // Written has to exist, or the report would be about an input that no subpass
                    // wrote.
                    b.AddSubpass()->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("Written"));
                    auto* reader = b.AddSubpass();
                    for (int i = 0; i < 9; ++i)
                    {
                        // The same name each time: every call counts as an input of its own, so
                        // nine of them exceed the limit although the layout holds a single
                        // attachment.
                        reader->SubpassInputAttachment(VQ::Name("Written"), ImageAspectFlags::Color);
                    }
                },
                "Subpass 1 asks for 9 subpass inputs; a subpass holds at most 8" },
            { "a target resolved into itself",
                [](Builder& b)
                {
                    b.AddSubpass()
                        ->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("Colour"))
                        ->ResolveAttachment(VQ::Name("Colour"), VQ::Name("Colour"));
                },
                "Render target Colour resolves into Colour, an attachment its own subpass draws into" },
            { "a target resolved into another target of its subpass",
                [](Builder& b)
                {
                    // Both targets have the same format, so the resolve passes the format check
                    // and is refused only because the subpass also draws into Other.
                    b.AddSubpass()
                        ->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("Colour"))
                        ->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("Other"))
                        ->ResolveAttachment(VQ::Name("Colour"), VQ::Name("Other"));
                },
                "Render target Colour resolves into Other, an attachment its own subpass draws into" },
            { "a render target of its own subpass as the shading-rate image",
                [](Builder& b)
                {
                    // Both uses ask for R8_UINT, which keeps the check on differing formats out of
                    // the way.
                    b.AddSubpass()
                        ->RenderTargetAttachment(Format::R8_UINT, VQ::Name("Rate"))
                        ->ShadingRateAttachment(Format::R8_UINT, VQ::Name("Rate"));
                },
                "Shading-rate attachment Rate is an attachment its own subpass draws into" },
            { "the depth-stencil of its own subpass as the shading-rate image",
                [](Builder& b)
                {
                    // Format::Unknown states no format, so the depth format recorded for the name
                    // does not conflict with it and the rule on attachments drawn by the same
                    // subpass is what reports.
                    b.AddSubpass()
                        ->DepthStencilAttachment(Format::D32_FLOAT, VQ::Name("Depth"))
                        ->ShadingRateAttachment(Format::Unknown, VQ::Name("Depth"));
                },
                "Shading-rate attachment Depth is an attachment its own subpass draws into" },
            { "a resolve target of its own subpass as the shading-rate image",
                [](Builder& b)
                {
                    // Here the image is written by the resolve and not by drawing, and it is
                    // refused with the same message.
                    b.AddSubpass()
                        ->RenderTargetAttachment(Format::R8_UINT, VQ::Name("Colour"))
                        ->ResolveAttachment(VQ::Name("Colour"), VQ::Name("Rate"))
                        ->ShadingRateAttachment(Format::R8_UINT, VQ::Name("Rate"));
                },
                "Shading-rate attachment Rate is an attachment its own subpass draws into" },
            { "a fourteenth subpass",
                [](Builder& b)
                {
                    // Subpasses are counted from 0, so the fourteenth is number 13, the first
                    // without a slot. Sharing one name keeps the layout at a single attachment,
                    // far from the other limit.
                    for (int i = 0; i < 14; ++i)
                    {
                        b.AddSubpass()->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("Shared"));
                    }
                },
                "A render attachment layout holds at most 13 subpasses: subpass 13 is one too many." },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            Builder builder;
            c.m_describe(builder);
            std::array<VQ::Name, Limits::Pipeline::RenderAttachmentCountMax> names;
            const auto layout = Build(builder, ResultCode::InvalidArgument, &names);
            // Comparing the whole list also proves that describing the case and ending it reported
            // nothing besides this message.
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ c.m_assert }) << c.m_what;
            // A refused End hands out no names, even where attachments were valid up to the point
            // of failure.
            EXPECT_TRUE(names[0].IsEmpty()) << c.m_what;
            // Partly filled, but never counting a subpass or an attachment it has no slot for.
            EXPECT_LE(layout->m_subpassCount, Limits::Pipeline::SubpassCountMax) << c.m_what;
            EXPECT_LE(layout->m_attachmentCount, Limits::Pipeline::RenderAttachmentCountMax) << c.m_what;
        }

        // The accepted counterpart to the depth cases: the same name and format in two subpasses
        // is one attachment, and both subpasses refer to index 0.
        m_trace.Clear();
        Builder sharedDepth;
        sharedDepth.AddSubpass()->DepthStencilAttachment(Format::D32_FLOAT, VQ::Name("Depth"));
        sharedDepth.AddSubpass()->DepthStencilAttachment(Format::D32_FLOAT, VQ::Name("Depth"));
        const auto layout = Build(sharedDepth);
        EXPECT_EQ(layout->m_attachmentCount, 1u);
        EXPECT_EQ(layout->m_subpassLayouts[1].m_depthStencilDescriptor.m_attachmentIndex, 0u);
    }

    TEST_F(RenderAttachmentLayoutTest, DefaultNamesAndAdderReports)
    {
        Builder builder;
        Builder::SubpassAttachmentLayoutBuilder* subpass = builder.AddSubpass();
        EXPECT_FALSE(subpass->HasAttachments());
        // The overloads without a name make the builder choose one, and the true flag asks for a
        // resolve under a default name too.
        subpass->RenderTargetAttachment(Format::R8G8B8A8_UNORM, true)->ShadingRateAttachment(Format::R8_UINT)->DepthStencilAttachment(Format::D32_FLOAT);
        EXPECT_TRUE(subpass->HasAttachments());
        // From here on the calls report at once, when they are made, not in End. The second depth
        // call reports but still replaces the entry, which is why D16_UNORM is expected at the
        // end.
        subpass->DepthStencilAttachment(Format::D16_UNORM);
        subpass->ShadingRateAttachment(Format::R8G8_UINT);
        subpass->ResolveAttachment(VQ::Name("Missing"));
        // Checked before End runs, so all three messages come from the adding calls. End still
        // succeeds afterwards: these reports do not make the description invalid.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "DepthStencil format has already been set", "Shading Rate format has already been set",
                                         "Could not find render target attachment Missing to resolve" }));
        std::array<VQ::Name, Limits::Pipeline::RenderAttachmentCountMax> names;
        const auto layout = Build(builder, ResultCode::Success, &names);
        // Default names carry the subpass number, except for DepthStencil. Colour targets count
        // from 0 and resolves from 1, and the resolve again takes the first index.
        EXPECT_EQ(names[0], VQ::Name("Resolve1_Subpass0"));
        EXPECT_EQ(names[1], VQ::Name("Color0_Subpass0"));
        EXPECT_EQ(names[2], VQ::Name("DepthStencil"));
        EXPECT_EQ(names[3], VQ::Name("ShadingRate_Subpass0"));
        const RenderAttachmentDescriptor& shadingRate = layout->m_subpassLayouts[0].m_shadingRateDescriptor;
        // Numbering goes resolve 0, colour 1, depth 2, shading rate 3, although the shading-rate
        // image was added before the depth attachment.
        EXPECT_EQ(shadingRate.m_attachmentIndex, 3u);
        EXPECT_EQ(shadingRate.m_loadStoreAction.m_storeAction, AttachmentStoreAction::None);
        EXPECT_EQ(shadingRate.m_scopeAttachmentStage, ScopeAttachmentStage::ShadingRate);
        EXPECT_EQ(layout->m_attachmentFormats[2], Format::D16_UNORM) << "the later depth format replaced the entry";
    }

    TEST_F(RenderAttachmentLayoutTest, TargetsResolvedByDefaultNameGetResolvesOfTheirOwn)
    {
        Builder builder;
        builder.AddSubpass()
            ->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("A"))
            ->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("B"))
            ->ResolveAttachment(VQ::Name("A"))
            ->ResolveAttachment(VQ::Name("B"));
        std::array<VQ::Name, Limits::Pipeline::RenderAttachmentCountMax> names;
        const auto layout = Build(builder, ResultCode::Success, &names);
        const SubpassRenderAttachmentLayout& subpass = layout->m_subpassLayouts[0];
        // Two targets and two resolves. If both default names were the same, the count would be 3
        // and the two resolves would land in one image.
        EXPECT_EQ(layout->m_attachmentCount, 4u);
        EXPECT_NE(subpass.m_rendertargetDescriptors[0].m_resolveAttachmentIndex, subpass.m_rendertargetDescriptors[1].m_resolveAttachmentIndex);
        // Looks the name up through the descriptor's index, so the test fixes which target gets
        // which name without fixing the order of the resolves.
        EXPECT_EQ(names[subpass.m_rendertargetDescriptors[0].m_resolveAttachmentIndex].GetStringView(), "Resolve1_Subpass0");
        EXPECT_EQ(names[subpass.m_rendertargetDescriptors[1].m_resolveAttachmentIndex].GetStringView(), "Resolve2_Subpass0");
    }

    TEST_F(RenderAttachmentLayoutTest, StoredLayoutsAndRoundTrips)
    {
        // The descriptor and layout records checked below have no call of their own here; they are
        // registered through these calls.
        ReflectFormatEnums(&m_serialize);
        ReflectAttachmentEnums(&m_serialize);
        ReflectAttachmentLoadStoreEnums(&m_serialize);
        ClearValue::Reflect(&m_serialize);
        AttachmentLoadStoreAction::Reflect(&m_serialize);
        RenderAttachmentConfiguration::Reflect(&m_serialize);
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{2855E1D2-BDA1-45A8-ABB9-5D8FB1E78EF4}")),
            (ClassLayout{ "RenderAttachmentDescriptor", 1, { "AttachmentIndex", "ResolveAttachmentIndex", "AttachmentLoadStore",
                "ScopeAttachmentAccess", "ScopeAttachmentStage" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{5E5B933D-8209-4722-8AC5-C3FEA1D75BB3}")),
            (ClassLayout{ "SubpassInputDescriptor", 1, { "RenderAttachmentIndex", "AspectFlags", "ScopeAttachmentAccess", "ScopeAttachmentStage" } }));
        // Field names are compared exactly, so the spelling SubpasInputAttachmentDescriptors is
        // part of the stored form. No shading-rate field is registered, and the configuration
        // stored below sets none.
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{7AF04EC1-D835-4F97-8433-0D445C0D6F5B}")),
            (ClassLayout{ "SubpassRenderAttachmentLayout", 0, { "RenderTargetCount", "SubpassInputCount", "RenderTargetDescriptors",
                "SubpasInputAttachmentDescriptors", "DepthStencilDescriptor" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{5ED96982-BFB0-4EFF-ABBE-1552CECE707D}")),
            (ClassLayout{ "RenderAttachmentLayout", 0, { "AttachmentCount", "SubpassCount", "AttachmentFormats", "SubpassLayouts" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{037F27A5-B568-439B-81D4-928DFA3A74F2}")),
            (ClassLayout{ "RenderAttachmentConfiguration", 0, { "RenderAttachmentLayout", "SubpassIndex" } }));

        Builder builder;
        // The description covers a resolve, a clear value, a depth attachment and, in the second
        // subpass, an input, so the round trip carries values other than defaults in each of these
        // records.
        builder.AddSubpass()
            ->RenderTargetAttachment(Format::R16G16B16A16_FLOAT, VQ::Name("Hdr"), ClearTo(0.5f), true)
            ->DepthStencilAttachment(Format::D32_FLOAT_S8X24_UINT, VQ::Name("Depth"));
        builder.AddSubpass()->SubpassInputAttachment(VQ::Name("Hdr"), ImageAspectFlags::Color)->RenderTargetAttachment(Format::R8G8B8A8_UNORM, VQ::Name("Ldr"));
        auto configuration = std::make_unique<RenderAttachmentConfiguration>();
        // End writes straight into the configuration. ASSERT stops the test here, since storing a
        // refused layout would say nothing about the round trip.
        ASSERT_EQ(builder.End(configuration->m_renderAttachmentLayout), ResultCode::Success);
        configuration->m_subpassIndex = 1;
        for (VQ::DataStream::StreamType type : RhiTest::AllStreams)
        {
            // Calls Save and Load directly because RoundTrips keeps its target on the stack, and
            // these records are too large for that.
            auto loaded = std::make_unique<RenderAttachmentConfiguration>();
            ASSERT_TRUE(Load(Save(*configuration, type), *loaded)) << type;
            // This comparison includes load and store actions, so the clear colour with red 0.5
            // has to survive every stream form.
            EXPECT_EQ(*loaded, *configuration);
            EXPECT_EQ(loaded->GetHash(), configuration->GetHash()) << "entries beyond the counts stay at their defaults";
        }
    }
} // namespace

namespace
{
    // A stored configuration is read back as written: counts and indices past the arrays must answer as absent
    // (no format, no resolve) and compare without reading past the records.
    TEST_F(RenderAttachmentLayoutTest, StoredCountsAndIndicesPastTheArraysReadNothingBeyondThem)
    {
        auto configuration = std::make_unique<RenderAttachmentConfiguration>();
        RenderAttachmentLayout& layout = configuration->m_renderAttachmentLayout;
        layout.m_attachmentCount = 0xFFFFFFFFu;
        layout.m_subpassCount = 0xFFFFFFFFu;
        // Every slot gets a real format, so an answer of Unknown can only come from a range check
        // and never from an empty slot.
        layout.m_attachmentFormats.fill(Format::R8G8B8A8_UNORM);
        for (SubpassRenderAttachmentLayout& subpass : layout.m_subpassLayouts)
        {
            // The largest 32-bit value: a loop that trusted this count would run far past the 8
            // entries of the array.
            subpass.m_rendertargetCount = 0xFFFFFFFFu;
            subpass.m_subpassInputCount = 0xFFFFFFFFu;
            for (RenderAttachmentDescriptor& target : subpass.m_rendertargetDescriptors)
            {
                target.m_attachmentIndex = 0xFFFFFFFFu;
                // One more than the mark for "no resolve", so the value is neither that mark nor a
                // usable attachment index.
                target.m_resolveAttachmentIndex = InvalidRenderAttachmentIndex + 1;
            }
            subpass.m_depthStencilDescriptor.m_attachmentIndex = 1000;
        }
        // Both sides hold the same oversized counts, so equal counts cannot end a comparison
        // early; it has to walk the records and stop at the array sizes.
        auto copy = std::make_unique<RenderAttachmentConfiguration>(*configuration);
        EXPECT_TRUE(configuration->IsEqual(*copy, false));
        EXPECT_TRUE(*configuration == *copy);
        EXPECT_EQ(configuration->GetHash(), copy->GetHash());

        // Takes a valid index, the first one past the array and the largest possible value. The
        // inner loop does the same for the entries of a subpass.
        for (const uint32_t subpassIndex : { 0u, Limits::Pipeline::SubpassCountMax, 0xFFFFFFFFu })
        {
            SCOPED_TRACE(subpassIndex);
            configuration->m_subpassIndex = subpassIndex;
            for (const uint32_t index : { 0u, Limits::Pipeline::RenderTargetCountMax, 0xFFFFFFFFu })
            {
                // Even with both indices at 0 the answer is Unknown, because the stored attachment
                // index of that target is itself out of range.
                EXPECT_EQ(configuration->GetRenderTargetFormat(index), Format::Unknown);
                EXPECT_EQ(configuration->GetRenderTargetResolveFormat(index), Format::Unknown);
                // Subpass inputs default to attachment 0, in a subpass past the array as in any other.
                EXPECT_EQ(configuration->GetSubpassInputFormat(index), index == 0 ? Format::R8G8B8A8_UNORM : Format::Unknown);
                // True only where both indices are in range: the value read there is not the "no
                // resolve" mark, so the target counts as resolving although its resolve format is
                // Unknown. Everything past the arrays answers no.
                EXPECT_EQ(configuration->DoesRenderTargetResolve(index), index == 0 && subpassIndex == 0);
            }
            // In subpass 0 this comes from the stored index 1000, and past the array from there
            // being no such subpass.
            EXPECT_EQ(configuration->GetDepthStencilFormat(), Format::Unknown);
        }
    }
} // namespace
