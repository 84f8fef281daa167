/*
 * Checks how a render pass resolves and binds shader inputs, joins the frame graph, sets its
 * resource groups, builds its attachment configuration and records command lists from several
 * threads. A subclass opens the protected steps, and the fixture places it in a small tree with
 * attachments of its own and a resource group made to a known layout. The image names of that
 * layout are fixture state and have to be settled before a pass is made, because building the tree
 * resolves each slot's input name against the group. Tests then call single steps or whole frames
 * and compare shader constants, recorded command-list calls and trace messages.
 */
#include <Tests/RPI/PassTestFixture.h>
#include <Tests/RPI/ShaderRuntimeTestFixture.h>

#include "../TaggedPipeline.h"

#include <Lumora/RPI.Public/Pass/RenderPass.h>
#include <Lumora/RPI.Public/View.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>
#include <Lumora/RPI.Reflect/Pass/RenderPassData.h>

#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphBuilder.h>
#include <Lumora/RHI/FrameGraphExecuteContext.h>

#include <RHI/TestQuery.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace RpiTest
{
    namespace
    {
        // Stands in for the frame graph during frame begin: it notes each producer in the order of
        // import and accepts it. The pointers are not owned and are good only as long as the
        // passes behind them.
        class ImportingBuilder final : public VQ::RHI::FrameGraphBuilder
        {
        public:
            VQ::RHI::FrameGraphAttachmentDatabase& GetAttachmentDatabase() override { return m_database; }
            VQ::RHI::ResultCode ImportScopeProducer(VQ::RHI::ScopeProducer& producer) override
            {
                m_imported.push_back(&producer);
                return VQ::RHI::ResultCode::Success;
            }

            VQ::RHI::FrameGraphAttachmentDatabase m_database;
            std::vector<VQ::RHI::ScopeProducer*> m_imported;
        };

        //! A render pass that opens its protected steps to the tests.
        class OpenRenderPass final : public RenderPass
        {
        public:
            VQ_CLASS_ALLOCATOR(OpenRenderPass, VQ::SystemAllocator)

            static Ptr<OpenRenderPass> Create(const PassDescriptor& descriptor) { return new OpenRenderPass(descriptor); }

            // Has to be called before the tree is built, since that is when the slots' input names
            // are looked up in the group's layout.
            void SetGroup(Ptr<ShaderResourceGroup> group) { m_shaderResourceGroup = std::move(group); }
            // Binds a single slot. The two counters are passed by reference and carry on from one
            // call to the next, which lets a test watch how far each binding moves them.
            void Bind(const VQ::RHI::FrameGraphCompileContext& context, PassAttachmentBinding& binding, int16_t& images, int16_t& buffers)
            {
                BindAttachment(context, binding, images, buffers);
            }
            void BindAll(const VQ::RHI::FrameGraphCompileContext& context) { BindPassSrg(context, m_shaderResourceGroup); }
            void Reset() { ResetInternal(); }
            void SetDrawSrgs(const VQ::RHI::FrameGraphExecuteContext& context) { SetSrgsForDraw(context); }
            void SetDispatchSrgs(const VQ::RHI::FrameGraphExecuteContext& context) { SetSrgsForDispatch(context); }
            // Sets the index kept by the Pass base. The scope producer base has a device index of
            // its own, which takes the new value at the next frame begin and not here.
            void SetDevice(int device) { Pass::m_deviceIndex = device; }
            using RenderPass::BuildRenderAttachmentConfiguration;

            //! Per command list, the times it was recorded and the device it was recorded for.
            std::array<std::atomic<int>, 8> m_recorded{};
            std::array<std::atomic<int>, 8> m_recordedDevice{};

        protected:
            // Runs on several threads at once in one of the tests, so it touches nothing but
            // atomics, in the entry of its own command list. The context's device is stored as
            // well, to show that it arrives with the recording.
            void BuildCommandListInternal(const VQ::RHI::FrameGraphExecuteContext& context) override
            {
                const uint32_t list = context.GetCommandListIndex();
                // A list index of 8 or more is not counted, which keeps the access inside the
                // arrays.
                if (list < m_recorded.size())
                {
                    m_recorded[list].fetch_add(1);
                    m_recordedDevice[list].store(context.GetDeviceIndex());
                }
            }

        private:
            using RenderPass::RenderPass;
        };

        class RenderPassTest : public ShaderRuntimeTest
        {
        protected:
            // The tree and the asset are let go first and the base fixture's teardown comes last,
            // so nothing made here is still held by this fixture when the base takes down what it
            // set up.
            void TearDown() override
            {
                m_root = nullptr;
                m_pipeline = nullptr;
                m_asset = {};
                ShaderRuntimeTest::TearDown();
            }

            //! The pass group: the images of m_imageNames, one buffer and a float4 constant, at the pass slot.
            Ptr<ShaderResourceGroup> PassGroup()
            {
                auto layout = VQ::RHI::ShaderResourceGroupLayout::Create();
                layout->SetName(VQ::Name("PassSrg"));
                // This slot number is what the recorded calls show: "DrawSrg 4" and "DispatchSrg
                // 4" mean this group.
                layout->SetBindingSlot(4);
                // The order of the names gives the image index: with the default names "m_t2" is
                // the third image added and gets index 2.
                for (const VQ::Name& name : m_imageNames)
                {
                    layout->AddShaderInput(VQ::RHI::ShaderInputImageDescriptor(
                        name, VQ::RHI::ShaderInputImageAccess::Read, VQ::RHI::ShaderInputImageType::Image2D, 1, 0, 1));
                }
                layout->AddShaderInput(VQ::RHI::ShaderInputBufferDescriptor(
                    VQ::Name("m_buffer"), VQ::RHI::ShaderInputBufferAccess::Read, VQ::RHI::ShaderInputBufferType::Structured, 1, 16, 2, 1));
                // Sixteen bytes hold the four floats that a size constant is made of: width,
                // height and the reciprocal of each.
                layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_size"), 0, 16, 4, 1));
                m_asset = CreateCommonSrgsAsset({ layout });
                return ShaderResourceGroup::Create(m_asset, DefaultSupervariantIndex, VQ::Name("PassSrg"));
            }

            //! A pass under Root > Pipeline with the given slots, each on an owned 1920 x 1080 image of its name, after
            //! the buffer slots, each on an owned 256-byte buffer of its name.
            Ptr<OpenRenderPass> MakePass(std::vector<PassSlot> slots, std::shared_ptr<PassData> data = nullptr, bool withGroup = true,
                const std::vector<PassSlot>& bufferSlots = {})
            {
                // The slots are taken by value because the buffer slots are put in front of them
                // below. With withGroup false the pass has no resource group, and the callers that
                // choose this give their slots the input name "NoBind" or have no slots at all.
                auto passTemplate = MakeTemplate("T", "RenderPass");
                passTemplate->m_passData = std::move(data);
                for (const PassSlot& slot : slots)
                {
                    passTemplate->m_imageAttachments.push_back(MakeImage(slot.m_name.GetCStr(), 1920, 1080));
                    passTemplate->m_connections.push_back(MakeConnection(slot.m_name.GetCStr(), "This", slot.m_name.GetCStr()));
                }
                for (const PassSlot& slot : bufferSlots)
                {
                    PassBufferAttachmentDesc buffer;
                    buffer.m_name = slot.m_name;
                    buffer.m_bufferDescriptor.m_byteCount = 256;
                    passTemplate->m_bufferAttachments.push_back(buffer);
                    passTemplate->m_connections.push_back(MakeConnection(slot.m_name.GetCStr(), "This", slot.m_name.GetCStr()));
                }
                // Buffers come first, so a pass that gathers its targets in slot order meets the
                // buffer before the image. The test with a buffer on a target slot thereby also
                // shows that the image after it is still found.
                slots.insert(slots.begin(), bufferSlots.begin(), bufferSlots.end());
                passTemplate->m_slots.assign(slots.begin(), slots.end());
                m_root = TestRootPass::Create("Root");
                m_pipeline = TestParentPass::Create("Pipeline");
                Ptr<OpenRenderPass> pass = OpenRenderPass::Create(MakeDescriptor("Pass", passTemplate));
                if (withGroup)
                {
                    // The group is in place before BuildAndInitialize runs. Set afterwards, it
                    // would come too late for the lookup of the input names.
                    pass->SetGroup(PassGroup());
                }
                m_root->AddChild(Ptr<Pass>(m_pipeline.get()));
                m_pipeline->AddChild(Ptr<Pass>(pass.get()), true);
                BuildAndInitialize(*m_root);
                return pass;
            }

            // The input name is that of a shader image, or "AutoBind" for the next one by count,
            // or "NoBind" for none. Without a dimensions name the slot writes no size constant.
            static PassSlot Slot(const char* name, PassSlotType type, VQ::RHI::ScopeAttachmentUsage usage, const char* input,
                const char* dimensions = nullptr)
            {
                PassSlot slot = MakeSlot(name, type, usage);
                slot.m_shaderInputName = VQ::Name(input);
                if (dimensions)
                {
                    slot.m_shaderImageDimensionsConstant = VQ::Name(dimensions);
                }
                return slot;
            }

            static std::vector<float> SizeConstant(ShaderResourceGroup& group)
            {
                VQ::RHI::ShaderInputNameIndex index("m_size");
                const auto raw = group.GetConstantRaw(index);
                std::vector<float> values(4, 0.0f);
                // A constant that does not come back as 16 bytes is not copied, and the caller
                // gets four zeros.
                if (raw.size() == 16)
                {
                    std::memcpy(values.data(), raw.data(), 16);
                }
                return values;
            }

            // A test that needs another layout changes this list before it calls MakePass, since
            // PassGroup reads it there.
            std::vector<VQ::Name> m_imageNames{ VQ::Name("m_t0"), VQ::Name("m_t1"), VQ::Name("m_t2"), VQ::Name("m_t3") };
            VQ::Data::Asset<ShaderAsset> m_asset;
            Ptr<TestRootPass> m_root;
            Ptr<TestParentPass> m_pipeline;
        };
    } // namespace

    TEST_F(RenderPassTest, InitializationResolvesEachBindingsShaderInputIndex)
    {
        using VQ::RHI::ScopeAttachmentUsage;
        // One slot for each outcome: "AutoBind" becomes -1, "NoBind" becomes -2, a known name
        // becomes its index in the layout, and an unknown name becomes -2 as well, but with an
        // error.
        Ptr<OpenRenderPass> pass = MakePass({ Slot("Auto", PassSlotType::Input, ScopeAttachmentUsage::Shader, "AutoBind"),
            Slot("Skip", PassSlotType::Input, ScopeAttachmentUsage::Shader, "NoBind"),
            Slot("Named", PassSlotType::Input, ScopeAttachmentUsage::Shader, "m_t2"),
            Slot("Unknown", PassSlotType::Input, ScopeAttachmentUsage::Shader, "m_missing") });
        const struct
        {
            const char* slot;
            int16_t index;
        } cases[] = { { "Auto", -1 }, { "Skip", -2 }, { "Named", 2 }, { "Unknown", -2 } };
        for (const auto& c : cases)
        {
            const PassAttachmentBinding* binding = pass->FindAttachmentBinding(VQ::Name(c.slot));
            ASSERT_NE(binding, nullptr) << c.slot;
            EXPECT_EQ(binding->m_shaderInputIndex, c.index) << c.slot;
        }
        // The comparison is with the whole list of errors, so it also shows that "AutoBind" and
        // "NoBind" are accepted without a message.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Pass System: [Pass Pass] Could not retrieve Shader Image Index for SRG variable'm_missing'" });
    }

    TEST_F(RenderPassTest, AnInputPastTheSixteenBitIndexIsRefusedInsteadOfBindingAnother)
    {
        // The binding keeps its input's index in 16 signed bits, where -1 and -2 mean "automatic" and "none":
        // input 65535 would read as automatic and bind whatever image the counter is at, input 40000 as no index.
        using VQ::RHI::ScopeAttachmentUsage;
        m_imageNames.clear();
        // With 65536 images the highest index is 65535, whose low 16 bits read as a signed number
        // are -1, the mark for automatic binding. Index 40000 would read as 40000 - 65536 =
        // -25536.
        for (int image = 0; image < 65536; ++image)
        {
            m_imageNames.emplace_back(("m_t" + std::to_string(image)).c_str());
        }
        // In the order of the layout's name table, which then grows at its end.
        std::sort(m_imageNames.begin(), m_imageNames.end(), [](const VQ::Name& a, const VQ::Name& b) { return a.GetHash() < b.GetHash(); });
        // The names were sorted by hash, so the image at index 65535 is in general not the one
        // called "m_t65535". The names are therefore taken by position. The pointers stay good
        // because the list is not changed again.
        const char* last = m_imageNames[65535].GetCStr();
        const char* middle = m_imageNames[40000].GetCStr();
        Ptr<OpenRenderPass> pass = MakePass({ Slot("Last", PassSlotType::Input, ScopeAttachmentUsage::Shader, last),
            Slot("Middle", PassSlotType::Input, ScopeAttachmentUsage::Shader, middle),
            Slot("Edge", PassSlotType::Input, ScopeAttachmentUsage::Shader, m_imageNames[32767].GetCStr()) });
        // 32767 is the largest index that 16 signed bits hold, so it is kept, while the two above
        // it become "none".
        const struct
        {
            const char* slot;
            int16_t index;
        } cases[] = { { "Last", -2 }, { "Middle", -2 }, { "Edge", 32767 } };
        for (const auto& c : cases)
        {
            const PassAttachmentBinding* binding = pass->FindAttachmentBinding(VQ::Name(c.slot));
            ASSERT_NE(binding, nullptr) << c.slot;
            EXPECT_EQ(binding->m_shaderInputIndex, c.index) << c.slot;
        }
        EXPECT_EQ(m_trace.Errors(),
            (std::vector<std::string>{ "Pass System: [Pass Pass] Shader Image Index 65535 of SRG variable '" + std::string(last) + "' does not fit a binding",
                "Pass System: [Pass Pass] Shader Image Index 40000 of SRG variable '" + std::string(middle) + "' does not fit a binding" }));
    }

    TEST_F(RenderPassTest, TheImageCounterCountsEveryBoundImageSoAnAutomaticBindingFollowsThemAll)
    {
        using VQ::RHI::ScopeAttachmentUsage;
        Ptr<OpenRenderPass> pass = MakePass({ Slot("Named", PassSlotType::Input, ScopeAttachmentUsage::Shader, "m_t3"),
            Slot("Auto", PassSlotType::Input, ScopeAttachmentUsage::Shader, "AutoBind"),
            Slot("Target", PassSlotType::Output, ScopeAttachmentUsage::RenderTarget, "AutoBind", "m_size") });
        // An empty database is enough here: the attachments were never imported into a frame, and
        // what the test looks at are the counters and the size constant.
        VQ::RHI::FrameGraphAttachmentDatabase database;
        VQ::RHI::FrameGraphCompileContext context(database, VQ::Name("Scope"));
        int16_t images = 0;
        int16_t buffers = 0;
        // This slot names image 3, but the counter goes up by one and not to 4: it counts bound
        // images and does not follow their indices. The automatic slot after it therefore starts
        // from 1.
        pass->Bind(context, *pass->FindAttachmentBinding(VQ::Name("Named")), images, buffers);
        EXPECT_EQ(images, 1);
        pass->Bind(context, *pass->FindAttachmentBinding(VQ::Name("Auto")), images, buffers);
        EXPECT_EQ(images, 2);

        // A render target is written by the output merger: its size constant is written, the counter stays.
        pass->Bind(context, *pass->FindAttachmentBinding(VQ::Name("Target")), images, buffers);
        EXPECT_EQ(images, 2);
        EXPECT_EQ(buffers, 0);
        // The constant holds width, height, 1/width and 1/height, so a shader can turn pixels into
        // texture coordinates by multiplying.
        EXPECT_EQ(SizeConstant(*pass->GetShaderResourceGroup()), (std::vector<float>{ 1920.0f, 1080.0f, 1.0f / 1920.0f, 1.0f / 1080.0f }));
    }

    TEST_F(RenderPassTest, ANoBindImageStillGetsItsSizeConstant)
    {
        using VQ::RHI::ScopeAttachmentUsage;
        Ptr<OpenRenderPass> pass = MakePass({ Slot("Skip", PassSlotType::Input, ScopeAttachmentUsage::Shader, "NoBind", "m_size") });
        VQ::RHI::FrameGraphAttachmentDatabase database;
        VQ::RHI::FrameGraphCompileContext context(database, VQ::Name("Scope"));
        // Goes through the pass's own binding step instead of a single slot. The image itself is
        // not bound, but the width in the constant shows that its size was still written.
        pass->BindAll(context);
        EXPECT_EQ(SizeConstant(*pass->GetShaderResourceGroup())[0], 1920.0f);
    }

    TEST_F(RenderPassTest, AnEmptySideOfTheImageGivesAZeroReciprocalNotAnInfinity)
    {
        // A pipeline of a minimised window, or a template's zero multiplier, sizes the image 0: an infinite
        // reciprocal makes every product a shader forms with it infinite, or not a number where the other side is 0.
        using VQ::RHI::ScopeAttachmentUsage;
        // Each side is treated by itself: at 0 x 1080 the width and its reciprocal are 0, while
        // the height keeps 1080 and 1/1080.
        const struct
        {
            uint32_t m_width, m_height;
            std::vector<float> m_expected;
        } cases[] = {
            { 0, 0, { 0.0f, 0.0f, 0.0f, 0.0f } },
            { 0, 1080, { 0.0f, 1080.0f, 0.0f, 1.0f / 1080.0f } },
            { 1920, 0, { 1920.0f, 0.0f, 1.0f / 1920.0f, 0.0f } },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.m_width << " x " << c.m_height);
            Ptr<OpenRenderPass> pass = MakePass({ Slot("Skip", PassSlotType::Input, ScopeAttachmentUsage::Shader, "NoBind", "m_size") });
            PassAttachmentBinding* binding = pass->FindAttachmentBinding(VQ::Name("Skip"));
            ASSERT_TRUE(binding && binding->m_attachment);
            // MakeImage was given 1920 x 1080, so the size is overwritten on the built attachment.
            // Binding reads the descriptor as it is then, so this has to come before BindAll.
            binding->m_attachment->m_descriptor.m_imageDescriptor.m_size = VQ::RHI::Size(c.m_width, c.m_height, 1);
            VQ::RHI::FrameGraphAttachmentDatabase database;
            VQ::RHI::FrameGraphCompileContext context(database, VQ::Name("Scope"));
            pass->BindAll(context);
            EXPECT_EQ(SizeConstant(*pass->GetShaderResourceGroup()), c.m_expected);
        }
    }

    TEST_F(RenderPassTest, FrameBeginImportsTheScopeUnderThePathAndRecreatesItOnADeviceChange)
    {
        using VQ::RHI::ScopeAttachmentUsage;
        Ptr<OpenRenderPass> pass = MakePass({ Slot("Target", PassSlotType::Output, ScopeAttachmentUsage::RenderTarget, "AutoBind") });
        ImportingBuilder builder;
        pass->FrameBegin(Pass::FramePrepareParams(&builder));
        pass->FrameEnd();
        ASSERT_EQ(builder.m_imported.size(), 1u);
        // The pass has more than one base class, and the builder stored the address of its
        // ScopeProducer part. The cast yields that same address for the comparison.
        EXPECT_EQ(builder.m_imported[0], static_cast<VQ::RHI::ScopeProducer*>(pass.get()));
        EXPECT_EQ(pass->GetScopeId(), VQ::Name("Root.Pipeline.Pass"));
        EXPECT_EQ(pass->ScopeProducer::GetDeviceIndex(), 0);
        // Kept to show that a second frame on the same device goes on with the same scope object
        // and does not make a new one.
        const VQ::RHI::Scope* first = pass->GetScope();

        pass->FrameBegin(Pass::FramePrepareParams(&builder));
        pass->FrameEnd();
        EXPECT_EQ(pass->GetScope(), first);

        // The change takes effect at the next frame begin. It is checked by the producer's device
        // index and not by the scope's address, because a new scope may be placed where the old
        // one was. The scope id stays the path of the pass.
        pass->SetDevice(1);
        pass->FrameBegin(Pass::FramePrepareParams(&builder));
        pass->FrameEnd();
        EXPECT_EQ(pass->ScopeProducer::GetDeviceIndex(), 1);
        EXPECT_EQ(pass->GetScopeId(), VQ::Name("Root.Pipeline.Pass"));
    }

    TEST_F(RenderPassTest, TheGroupsCollectedAtFrameBeginAreSetPerSlotUntilFrameEnd)
    {
        using VQ::RHI::ScopeAttachmentUsage;
        Ptr<OpenRenderPass> pass = MakePass({ Slot("Target", PassSlotType::Output, ScopeAttachmentUsage::RenderTarget, "AutoBind") });
        ImportingBuilder builder;
        pass->FrameBegin(Pass::FramePrepareParams(&builder));
        // A null group is ignored: it neither clears the groups collected so far nor adds an entry
        // to set.
        pass->BindSrg(nullptr);
        // The pass group again under its own slot: it replaces, not adds.
        pass->BindSrg(pass->GetShaderResourceGroup()->GetRHIShaderResourceGroup());

        VqTest::Rhi::TestCommandList commandList;
        VQ::RHI::FrameGraphExecuteContext::Descriptor descriptor;
        descriptor.m_commandList = &commandList;
        // Draw and dispatch read the same collected groups and differ in the call they make. Slot
        // 4 shows up once for each, although its group was bound twice.
        pass->SetDrawSrgs(VQ::RHI::FrameGraphExecuteContext(descriptor));
        pass->SetDispatchSrgs(VQ::RHI::FrameGraphExecuteContext(descriptor));
        EXPECT_EQ(commandList.m_calls, (std::vector<std::string>{ "DrawSrg 4", "DispatchSrg 4" }));

        // Frame end empties the collection, so a recording after it sets nothing until the next
        // frame begin gathers the groups again.
        pass->FrameEnd();
        commandList.m_calls.clear();
        pass->SetDrawSrgs(VQ::RHI::FrameGraphExecuteContext(descriptor));
        EXPECT_TRUE(commandList.m_calls.empty());
    }

    // Frame steps repeated or out of order: a frame end without its begin, two begins, two ends. Each begin imports
    // the one scope once and the groups stay one per slot; each end leaves none to set.
    TEST_F(RenderPassTest, FrameStepsRepeatedOrOutOfOrderKeepOneScopeAndOneGroupPerSlot)
    {
        using VQ::RHI::ScopeAttachmentUsage;
        Ptr<OpenRenderPass> pass = MakePass({ Slot("Target", PassSlotType::Output, ScopeAttachmentUsage::RenderTarget, "AutoBind") });
        VqTest::Rhi::TestCommandList commandList;
        VQ::RHI::FrameGraphExecuteContext::Descriptor descriptor;
        descriptor.m_commandList = &commandList;
        // Clears the recorded calls first and returns a copy, so each result shows the groups held
        // at that moment and nothing of an earlier call.
        const auto drawSrgs = [&]
        {
            commandList.m_calls.clear();
            pass->SetDrawSrgs(VQ::RHI::FrameGraphExecuteContext(descriptor));
            return commandList.m_calls;
        };
        // An end without a begin has to be harmless: no scope has been imported and no group
        // collected yet.
        pass->FrameEnd();
        EXPECT_TRUE(drawSrgs().empty());

        ImportingBuilder builder;
        pass->FrameBegin(Pass::FramePrepareParams(&builder));
        const VQ::RHI::Scope* scope = pass->GetScope();
        // The second begin comes with no end between. It must neither replace the scope nor
        // collect the pass group a second time, which would show as two "DrawSrg 4" entries.
        pass->FrameBegin(Pass::FramePrepareParams(&builder));
        EXPECT_EQ(pass->GetScope(), scope) << "the second begin keeps the scope";
        EXPECT_EQ(drawSrgs(), (std::vector<std::string>{ "DrawSrg 4" })) << "one group per slot";
        pass->FrameEnd();
        pass->FrameEnd();
        EXPECT_TRUE(drawSrgs().empty());
        pass->FrameBegin(Pass::FramePrepareParams(&builder));
        EXPECT_EQ(drawSrgs(), (std::vector<std::string>{ "DrawSrg 4" })) << "the next frame collects again";
        pass->FrameEnd();
    }

    // A view whose group could not be made yet (no common shader asset) is a state a pipeline lives in: the pass
    // binds the groups it has and asks nothing of the missing one.
    TEST_F(RenderPassTest, AViewWithoutAGroupOfItsOwnIsLeftOutOfTheGroupsToBind)
    {
        using VQ::RHI::ScopeAttachmentUsage;
        Ptr<OpenRenderPass> pass = MakePass({ Slot("Target", PassSlotType::Output, ScopeAttachmentUsage::RenderTarget, "AutoBind") });
        const RenderPipelinePtr pipeline = CreateTaggedPipeline("Capture", { { "MainCamera", VQ::RHI::DrawListTag() } });
        ASSERT_TRUE(pipeline);
        // The pipeline's views are built before a camera is set under "MainCamera", and the pass
        // gets the same tag, by which it finds its view in the pipeline.
        pipeline->BuildPipelineViews();
        const ViewPtr camera = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        // The premise of the test: if the camera had a group already, the pass would have nothing
        // to leave out.
        ASSERT_FALSE(camera->GetShaderResourceGroup());
        pipeline->SetPersistentView(VQ::Name("MainCamera"), camera);
        pass->SetPipelineViewTag(VQ::Name("MainCamera"));
        pass->SetRenderPipeline(pipeline.get());
        // Makes sure the pass does see the camera. Otherwise the view's group would be missing
        // simply because there is no view.
        ASSERT_EQ(pass->GetView(), camera);
        m_trace.Clear();

        ImportingBuilder builder;
        pass->FrameBegin(Pass::FramePrepareParams(&builder));
        VqTest::Rhi::TestCommandList commandList;
        VQ::RHI::FrameGraphExecuteContext::Descriptor descriptor;
        descriptor.m_commandList = &commandList;
        pass->SetDrawSrgs(VQ::RHI::FrameGraphExecuteContext(descriptor));
        pass->FrameEnd();
        // The pipeline is declared after the pass and destroyed before it, so the pass is detached
        // here and keeps no pointer to it.
        pass->SetRenderPipeline(nullptr);
        EXPECT_EQ(commandList.m_calls, (std::vector<std::string>{ "DrawSrg 4" })) << "the pass group alone";
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(RenderPassTest, AParentsConfigurationIsKeptUntilAReset)
    {
        using VQ::RHI::ScopeAttachmentUsage;
        Ptr<OpenRenderPass> pass = MakePass({ Slot("Target", PassSlotType::Output, ScopeAttachmentUsage::RenderTarget, "AutoBind") });
        ASSERT_TRUE(pass->HasRenderAttachmentConfiguration());
        EXPECT_EQ(pass->GetRenderAttachmentConfiguration().m_renderAttachmentLayout.m_attachmentCount, 1u);

        // Subpass index 2 serves as a marker: a configuration the pass builds for itself has index
        // 0, so the value tells whose configuration is in place.
        VQ::RHI::RenderAttachmentConfiguration parents;
        parents.m_subpassIndex = 2;
        pass->SetRenderAttachmentConfiguration(parents, VQ::Name("Group"));
        // Building again with a parent's configuration present must change nothing, neither the
        // index nor the group id.
        pass->BuildRenderAttachmentConfiguration();
        EXPECT_EQ(pass->GetRenderAttachmentConfiguration().m_subpassIndex, 2u);
        EXPECT_EQ(pass->GetSubpassGroupId(), VQ::Name("Group"));

        // The reset drops the configuration and the subpass group id together. After that the pass
        // builds its own again, with index 0 and its single target.
        pass->Reset();
        EXPECT_FALSE(pass->HasRenderAttachmentConfiguration());
        EXPECT_TRUE(pass->GetSubpassGroupId().IsEmpty());
        pass->BuildRenderAttachmentConfiguration();
        EXPECT_EQ(pass->GetRenderAttachmentConfiguration().m_subpassIndex, 0u);
        EXPECT_EQ(pass->GetRenderAttachmentConfiguration().m_renderAttachmentLayout.m_attachmentCount, 1u);
    }

    TEST_F(RenderPassTest, ALayoutThatCouldNotBeMadeIsNotKept)
    {
        // Nine targets do not fit one subpass. Kept, what the layout held when it failed would have the pass's
        // pipeline states draw into none of the targets it binds, with nothing reported past the first failure.
        using VQ::RHI::ScopeAttachmentUsage;
        // One more than the eight targets a subpass can hold, which is the smallest number that
        // makes the layout fail.
        std::vector<PassSlot> slots;
        for (int i = 0; i < 9; ++i)
        {
            slots.push_back(Slot(("Target" + std::to_string(i)).c_str(), PassSlotType::Output, ScopeAttachmentUsage::RenderTarget, "NoBind"));
        }
        Ptr<OpenRenderPass> pass = MakePass(slots);
        // Two messages in this order: the layout builder names the limit, then the pass says that
        // its configuration failed. Both come while MakePass builds the tree.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Subpass 0 asks for 9 render targets; a subpass holds at most 8",
                                         "RenderPass [Root.Pipeline.Pass] failed to create render attachment configuration" }));
        EXPECT_FALSE(pass->HasRenderAttachmentConfiguration());
        // Removes the messages of the build, so that the check further down sees only what the
        // getter itself reports.
        m_trace.Clear();
        // Asked for it, the pass says it has none rather than handing out a layout without targets.
        EXPECT_EQ(pass->GetRenderAttachmentConfiguration().m_renderAttachmentLayout.m_subpassCount, 0u);
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Null RenderAttachmentConfiguration for pass [Root.Pipeline.Pass]" }));
        m_trace.Clear();
    }

    TEST_F(RenderPassTest, TheMultisampleStateComesFromTheFirstWrittenTarget)
    {
        using VQ::RHI::ScopeAttachmentUsage;
        // The slot has render target usage but is an input, so the pass does not write it. Its 4
        // samples are passed over and the state stays at the single sample of a pass without a
        // written target.
        Ptr<OpenRenderPass> readOnly = MakePass({ Slot("Read", PassSlotType::Input, ScopeAttachmentUsage::RenderTarget, "NoBind") }, nullptr, false);
        readOnly->FindAttachmentBinding(VQ::Name("Read"))->m_attachment->m_descriptor.m_imageDescriptor.m_multisampleState.m_samples = 4;
        EXPECT_EQ(readOnly->GetMultisampleState().m_samples, 1u);

        Ptr<OpenRenderPass> written = MakePass({ Slot("Read", PassSlotType::Input, ScopeAttachmentUsage::Shader, "NoBind"),
            Slot("Target", PassSlotType::Output, ScopeAttachmentUsage::RenderTarget, "NoBind") }, nullptr, false);
        // The count is set after the tree was built and is still found, so GetMultisampleState
        // reads the attachment's descriptor when it is called and not a value stored at build
        // time.
        written->FindAttachmentBinding(VQ::Name("Target"))->m_attachment->m_descriptor.m_imageDescriptor.m_multisampleState.m_samples = 4;
        EXPECT_EQ(written->GetMultisampleState().m_samples, 4u);
    }

    TEST_F(RenderPassTest, ABufferOnATargetSlotAddsNoTargetAndNoSampleCount)
    {
        // A template may put a buffer on a slot used as a render target, depth-stencil or shading-rate image. The
        // buffer has no image format or sample count: read as an image, its descriptor's bytes would make a
        // target of some format and a sample count that no attachment has.
        using VQ::RHI::ScopeAttachmentUsage;
        for (const ScopeAttachmentUsage usage : { ScopeAttachmentUsage::RenderTarget, ScopeAttachmentUsage::DepthStencil,
                 ScopeAttachmentUsage::ShadingRate })
        {
            SCOPED_TRACE(static_cast<int>(usage));
            // MakePass puts the buffer slot ahead of the image slot, so the buffer is the first
            // written target slot the pass comes to and has to be passed over both for the layout
            // and for the sample count.
            Ptr<OpenRenderPass> pass = MakePass({ Slot("Image", PassSlotType::Output, ScopeAttachmentUsage::RenderTarget, "NoBind") }, nullptr,
                false, { Slot("Buffer", PassSlotType::Output, usage, "NoBind") });
            const PassAttachmentBinding* buffer = pass->FindAttachmentBinding(VQ::Name("Buffer"));
            ASSERT_TRUE(buffer && buffer->m_attachment);
            ASSERT_EQ(buffer->m_attachment->GetAttachmentType(), VQ::RHI::AttachmentType::Buffer);
            // Two samples differ from the default of one, so the result shows that the count was
            // taken from the image and is not just the fallback.
            pass->FindAttachmentBinding(VQ::Name("Image"))->m_attachment->m_descriptor.m_imageDescriptor.m_multisampleState.m_samples = 2;

            ASSERT_TRUE(pass->HasRenderAttachmentConfiguration()) << testing::PrintToString(m_trace.Asserts());
            const VQ::RHI::RenderAttachmentLayout& layout = pass->GetRenderAttachmentConfiguration().m_renderAttachmentLayout;
            EXPECT_EQ(layout.m_attachmentCount, 1u) << "the image target alone";
            EXPECT_EQ(layout.m_attachmentFormats[0], VQ::RHI::Format::R8G8B8A8_UNORM);
            // Exactly one message is expected, naming the buffer's slot. The pass reports it and
            // still builds a configuration from the image.
            EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "RenderPass [Root.Pipeline.Pass]: slot Buffer is used as an image but holds no image" }));
            m_trace.Clear();
            EXPECT_EQ(pass->GetMultisampleState().m_samples, 2u) << "the image target's";

            // With nothing but a buffer there is no image to take a count from, and the state
            // falls back to one sample.
            Ptr<OpenRenderPass> bufferOnly = MakePass({}, nullptr, false, { Slot("Buffer", PassSlotType::Output, usage, "NoBind") });
            EXPECT_EQ(bufferOnly->GetMultisampleState().m_samples, 1u);
            // The next usage compares the complete list of messages, so anything left from this
            // pass would make that comparison fail.
            m_trace.Clear();
        }
    }

    TEST_F(RenderPassTest, TheListsOfAScopeMayBeRecordedOnSeveralThreadsAtOnce)
    {
        // The frame graph records a scope's lists in parallel; what the pass keeps of a recording for the next frame
        // must not be written by every one of them. A thread sanitizer build of this program shows the race.
        Ptr<OpenRenderPass> pass = MakePass({ Slot("Out", PassSlotType::Output, VQ::RHI::ScopeAttachmentUsage::RenderTarget, "NoBind") });
        // Switched on before the threads start, so that the recordings run with timestamp queries
        // in use and no thread changes the setting.
        pass->SetTimestampQueryEnabled(true);
        constexpr uint32_t Lists = 8;
        constexpr int Rounds = 50;
        for (int round = 0; round < Rounds; ++round)
        {
            // Made anew for each round: the threads wait until it reaches 8, and a counter left
            // over from the round before would let them through at once.
            std::atomic<uint32_t> ready{ 0 };
            std::vector<std::thread> threads;
            for (uint32_t list = 0; list < Lists; ++list)
            {
                threads.emplace_back(
                    [&, list]
                    {
                        // Each thread has its own descriptor and context, so the pass is what they
                        // share. The list index is captured by value, as the loop variable moves
                        // on while the threads run.
                        VQ::RHI::FrameGraphExecuteContext::Descriptor descriptor;
                        descriptor.m_scopeId = pass->GetScopeId();
                        // Device 1 is not the default 0, so finding it in every entry afterwards
                        // shows that the context's device reached the recording.
                        descriptor.m_deviceIndex = 1;
                        descriptor.m_commandListIndex = list;
                        descriptor.m_commandListCount = Lists;
                        const VQ::RHI::FrameGraphExecuteContext context(descriptor);
                        // All start together, so that the recordings overlap.
                        ready.fetch_add(1);
                        while (ready.load() < Lists)
                        {
                            std::this_thread::yield();
                        }
                        pass->BuildCommandList(context);
                    });
            }
            // The threads refer to the counter and the pass by reference, so they have to end
            // before the round does. Destroying a thread that was not joined would also terminate
            // the program.
            for (std::thread& thread : threads)
            {
                thread.join();
            }
        }
        for (uint32_t list = 0; list < Lists; ++list)
        {
            // Fifty rounds with eight lists make 400 recordings, 50 for each list. A lower count
            // would mean a recording was lost, and a higher one that a list was recorded twice.
            EXPECT_EQ(pass->m_recorded[list].load(), Rounds) << list;
            EXPECT_EQ(pass->m_recordedDevice[list].load(), 1) << list;
        }
        // The next frame reads back what the recordings left, on the main thread.
        ImportingBuilder builder;
        // Runs after every thread has been joined, so this frame begin is not itself part of the
        // overlap being tested.
        pass->FrameBegin(Pass::FramePrepareParams(&builder));
        pass->FrameEnd();
        EXPECT_TRUE(m_trace.Asserts().empty()) << testing::PrintToString(m_trace.Asserts());
    }

    TEST_F(RenderPassTest, RenderPassDataSetsTheViewTagFlagAndWhetherThePassMayBeASubpass)
    {
        auto data = std::make_shared<RenderPassData>();
        data->m_bindViewSrg = true;
        data->m_canBeSubpass = false;
        // The pass needs neither slots nor a group here, as the two settings come from the data
        // alone.
        Ptr<OpenRenderPass> pass = MakePass({}, data, false);
        EXPECT_FALSE(pass->CanBecomeSubpass());

        // The data asks for the view's group to be bound, and with that the pass takes the view
        // tag it is given and hands it back.
        pass->SetPipelineViewTag(VQ::Name("MainCamera"));
        EXPECT_EQ(pass->GetPipelineViewTag(), VQ::Name("MainCamera"));
    }
} // namespace RpiTest
