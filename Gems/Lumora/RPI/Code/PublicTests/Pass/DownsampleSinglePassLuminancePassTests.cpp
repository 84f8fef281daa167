/*
 * Tests a compute pass that reduces an image to its whole mip chain in one dispatch. A test has
 * the fixture build a small pass tree around it, then runs FrameBegin, mostly CompileResources,
 * and FrameEnd by hand, and reads back the tile counts, shader constants, image views and dispatch
 * size. No shader is loaded: the fixture hands the pass a shader resource group laid out in code,
 * which has to happen before a frame begins. Errors, warnings and asserts gather in the shared
 * trace, so tests that count them clear it or allow for what earlier builds left there.
 */
#include <Tests/RPI/PassTestFixture.h>
#include <RHI/TestFrameGraphBuilders.h>
#include <Tests/RPI/ShaderRuntimeTestFixture.h>

#include <Lumora/RPI.Public/Pass/Specific/DownsampleSinglePassLuminancePass.h>
#include <Lumora/RPI.Reflect/Pass/ComputePassData.h>

#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphBuilder.h>

#include <RHI/TestDevice.h>
#include <RHI/TestFrameGraphRun.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RPI/RunningBufferSystem.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace RpiTest
{
    namespace
    {
        using NullBuilder = VqTest::Rhi::NullFrameGraphBuilder;

        // Lets a test replace the pass's shader resource group, which the pass keeps in a member
        // that only a derived class can reach. What is tested is otherwise the base class's own
        // behaviour, since nothing is overridden.
        class OpenLuminancePass final : public DownsampleSinglePassLuminancePass
        {
        public:
            VQ_CLASS_ALLOCATOR(OpenLuminancePass, VQ::SystemAllocator)
            static Ptr<OpenLuminancePass> Create(const PassDescriptor& descriptor)
            {
                // The base class's factory chooses the supervariant, so a base pass is made first
                // only to ask it for the name. That pass is dropped on return; the one handed back
                // is built with the same descriptor and name. A factory that yields null gives
                // null here too.
                Ptr<DownsampleSinglePassLuminancePass> made = DownsampleSinglePassLuminancePass::Create(descriptor);
                return made ? new OpenLuminancePass(descriptor, made->GetSupervariantName()) : nullptr;
            }
            // Swaps the group without a rebuild, so the next FrameBegin is the first the pass sees
            // of it.
            void SetGroup(Ptr<ShaderResourceGroup> group) { m_shaderResourceGroup = std::move(group); }

        private:
            using DownsampleSinglePassLuminancePass::DownsampleSinglePassLuminancePass;
        };

        //! Root > Pipeline > Spd, reading the pass's own image "In" and writing its image "Out".
        class DownsampleSinglePassLuminancePassTest : public ShaderRuntimeTest
        {
        protected:
            void SetUp() override
            {
                // The base fixture comes up first and goes down last, as the buffer system is
                // built on top of it.
                ShaderRuntimeTest::SetUp();
                m_buffers = std::make_unique<VqTest::Rpi::RunningBufferSystem>();
            }
            void TearDown() override
            {
                // Released from the top down: the pass tree first, then the asset and the template
                // it was built from, then the buffer system, so nothing that may hold a buffer
                // outlives the system.
                m_root = nullptr;
                m_pipeline = nullptr;
                m_groupAsset = {};
                m_template.reset();
                m_buffers.reset();
                ShaderRuntimeTest::TearDown();
            }

            //! Reordered, the group's constants take other indices, as a reloaded shader's may.
            Ptr<ShaderResourceGroup> PassGroup(bool reordered = false)
            {
                using namespace VQ::RHI;
                // The names have to match those the pass looks up. The destination array takes
                // registers 0 to 12, one for each of its thirteen views, so the scratch image
                // follows at 13, the counter at 14 and the constants at 15.
                auto layout = ShaderResourceGroupLayout::Create();
                layout->SetName(VQ::Name("SpdSrg"));
                layout->SetBindingSlot(4);
                layout->AddShaderInput(ShaderInputImageDescriptor(VQ::Name("m_imageDestination"), ShaderInputImageAccess::ReadWrite,
                    ShaderInputImageType::Image2D, 13, 0, 1));
                layout->AddShaderInput(
                    ShaderInputImageDescriptor(VQ::Name("m_mip6"), ShaderInputImageAccess::ReadWrite, ShaderInputImageType::Image2D, 1, 13, 1));
                layout->AddShaderInput(ShaderInputBufferDescriptor(
                    VQ::Name("m_globalAtomic"), ShaderInputBufferAccess::ReadWrite, ShaderInputBufferType::Structured, 1, 4, 14, 1));
                if (reordered)
                {
                    // All four constants change index against the other order: size 3 to 0, tile
                    // count 2 to 1, destination mips 1 to 2, reduction mips 0 to 3. An index kept
                    // from the other layout therefore hits the wrong constant every time, for
                    // instance the reduction count written over the image width.
                    layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("m_imageSize"), 0, 8, 15, 1));
                    layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("m_numWorkGroups"), 8, 4, 15, 1));
                    layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("m_destinationMipLevelCount"), 12, 4, 15, 1));
                    layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("m_spdMipLevelCount"), 16, 4, 15, 1));
                }
                else
                {
                    layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("m_spdMipLevelCount"), 0, 4, 15, 1));
                    layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("m_destinationMipLevelCount"), 4, 4, 15, 1));
                    layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("m_numWorkGroups"), 8, 4, 15, 1));
                    // Starts at 16, not at 12 where the previous constant ends: eight bytes from
                    // 12 would cross a 16-byte row, which HLSL constant packing does not allow.
                    layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("m_imageSize"), 16, 8, 15, 1));
                }
                // The fixture keeps only the latest asset, so each call replaces the one of the
                // group made before.
                m_groupAsset = CreateCommonSrgsAsset({ layout });
                return VQ::RPI::ShaderResourceGroup::Create(m_groupAsset, DefaultSupervariantIndex, VQ::Name("SpdSrg"));
            }

            //! With input buffer bytes, "In" is a buffer of that size instead of an image.
            Ptr<OpenLuminancePass> MakePass(uint32_t width, uint32_t height, uint16_t outputMips = 1, uint64_t inputBufferBytes = 0)
            {
                // Every call makes a new template, root and pipeline and lets go of the fixture's
                // earlier ones, so a loop over cases starts each from a fresh tree.
                auto passTemplate = MakeTemplate("SpdTemplate", "DownsampleSinglePassLuminancePass");
                passTemplate->m_slots = { MakeSlot("In", PassSlotType::Input, VQ::RHI::ScopeAttachmentUsage::Shader),
                    MakeSlot("Out", PassSlotType::Output, VQ::RHI::ScopeAttachmentUsage::Shader) };
                // The pass binds the output's mips itself; the slots take no shader input of their own here.
                for (PassSlot& slot : passTemplate->m_slots)
                {
                    slot.m_shaderInputName = VQ::Name("NoBind");
                }
                PassImageAttachmentDesc out = MakeImage("Out", width, height);
                // Only the output gets the given mip count. It is independent of the mips the pass
                // derives from the input size, which lets a test hold an output with fewer mips
                // than the reduction makes.
                out.m_imageDescriptor.m_mipLevels = outputMips;
                passTemplate->m_imageAttachments = { MakeImage("In", width, height), out };
                // The input image is replaced, not joined, by a buffer of the same name: the
                // connection below finds its attachment by the name "In", so only one may carry
                // it.
                if (inputBufferBytes > 0)
                {
                    PassBufferAttachmentDesc in;
                    in.m_name = VQ::Name("In");
                    in.m_bufferDescriptor.m_byteCount = inputBufferBytes;
                    // Read as an image's descriptor, the alignment would stand where the width is.
                    in.m_bufferDescriptor.m_alignment = 256;
                    passTemplate->m_bufferAttachments = { in };
                    passTemplate->m_imageAttachments = { out };
                }
                passTemplate->m_connections = { MakeConnection("In", "This", "In"), MakeConnection("Out", "This", "Out") };
                auto data = std::make_shared<ComputePassData>();
                data->m_shaderAsset.m_filePath = "shaders/spd.vqshader";
                passTemplate->m_passData = data;
                m_template = passTemplate;
                m_root = TestRootPass::Create("Root");
                m_pipeline = TestParentPass::Create("Pipeline");
                Ptr<OpenLuminancePass> pass = OpenLuminancePass::Create(MakeDescriptor("Spd", passTemplate));
                // Set before the build, because no shader is there to give the pass a group of its
                // own.
                pass->SetGroup(PassGroup());
                // The pointer is wrapped again to pass it as the base type. The count lives in the
                // object, so this adds an owner beside the fixture's member and does not start a
                // second count.
                m_root->AddChild(Ptr<Pass>(m_pipeline.get()));
                m_pipeline->AddChild(Ptr<Pass>(pass.get()), true);
                BuildAndInitialize(*m_root);
                return pass;
            }

            // Reads one 32-bit word of a constant as the group holds it. Element 1 of the image
            // size is its height, at bytes 4 to 7.
            static uint32_t Constant(ShaderResourceGroup& group, const char* name, size_t element = 0)
            {
                // Looked up anew at each call, so the same name reads correctly from groups whose
                // constants are in different orders.
                VQ::RHI::ShaderInputNameIndex index(name);
                const auto raw = group.GetConstantRaw(index);
                // Stays in place when the constant is shorter than the element asked for, so a
                // failed read cannot pass for the zero that some tests expect.
                uint32_t value = 0xFFFFFFFFu;
                if (raw.size() >= (element + 1) * 4)
                {
                    std::memcpy(&value, raw.data() + element * 4, 4);
                }
                return value;
            }

            //! The pass's input is made from it at every build: a new size set here reaches the pass at its next.
            void ResizeInput(OpenLuminancePass& pass, uint32_t width, uint32_t height)
            {
                // Changes every image of the template, so the output follows the input's size. The
                // template is the one the last MakePass built, so the pass given here must be that
                // one.
                for (PassImageAttachmentDesc& image : m_template->m_imageAttachments)
                {
                    image.m_imageDescriptor.m_size.m_width = width;
                    image.m_imageDescriptor.m_size.m_height = height;
                }
                // The reset drops the attachments of the last build; the build after it makes them
                // again from the edited template.
                pass.Reset();
                BuildAndInitialize(pass);
            }

            // Shared with the pass made last, which is how ResizeInput can change its images after
            // creation.
            std::shared_ptr<PassTemplate> m_template;
            std::unique_ptr<VqTest::Rpi::RunningBufferSystem> m_buffers;
            VQ::Data::Asset<ShaderAsset> m_groupAsset;
            Ptr<TestRootPass> m_root;
            Ptr<TestParentPass> m_pipeline;
        };
    } // namespace

    TEST_F(DownsampleSinglePassLuminancePassTest, TheInputSizeGivesTheTilesTheMipCountsAndTheConstants)
    {
        const struct
        {
            uint32_t width, height;
            // Tiles are 64 texels wide and high and partial ones count whole: 1920 / 64 is 30, and
            // 1080 / 64 is 16.9, so 17.
            uint32_t groupsX, groupsY;
            // Destination mips are the full chain of the larger side, log2 rounded down plus one;
            // reduction mips are log2 rounded up; both stop at 13. So 1920 gives 11 and 11, while
            // 1024 gives 11 and 10: ten halvings bring it to one texel, and the source itself is
            // the eleventh mip.
            uint32_t destinationMips, reductionMips;
        } cases[] = {
            { 1920, 1080, 30, 17, 11, 11 },
            { 1024, 1024, 16, 16, 11, 10 },
            { 64, 64, 1, 1, 7, 6 },
            { 4095, 4095, 64, 64, 12, 12 },
            // One below a power of two that a float rounds up to it, and past the views the group has: the mips
            // are counted from the integer, and only the first thirteen are written.
            { 16777215, 1, 262144, 1, 13, 13 },
            { 1, 2097151, 1, 32768, 13, 13 },
            { 16777216, 1, 262144, 1, 13, 13 },
        };
        for (const auto& c : cases)
        {
            Ptr<OpenLuminancePass> pass = MakePass(c.width, c.height);
            EXPECT_EQ(pass->GetThreadGroupCountX(), c.groupsX) << c.width;
            EXPECT_EQ(pass->GetThreadGroupCountY(), c.groupsY) << c.width;
            EXPECT_EQ(pass->GetDestinationMipLevelCount(), c.destinationMips) << c.width;
            EXPECT_EQ(pass->GetReductionMipLevelCount(), c.reductionMips) << c.width;

            // Halving a tile of 64 texels six times leaves one texel, so the scratch image has one
            // texel per tile. It is sized by the tiles, rounded up: for 1080 rows it has 17, where
            // a real mip 6 would have 16.
            const Ptr<PassAttachment> mip6 = pass->FindOwnedAttachment(VQ::Name("Mip6"));
            ASSERT_TRUE(mip6);
            EXPECT_EQ(mip6->m_descriptor.m_imageDescriptor.m_size.m_width, c.groupsX);
            EXPECT_EQ(mip6->m_descriptor.m_imageDescriptor.m_size.m_height, c.groupsY);
            EXPECT_EQ(mip6->m_descriptor.m_imageDescriptor.m_format, VQ::RHI::Format::R32G32B32A32_FLOAT);
            EXPECT_EQ(mip6->GetAttachmentId(), VQ::Name("Root.Pipeline.Spd.Mip6"));

            NullBuilder builder;
            pass->FrameBegin(Pass::FramePrepareParams(&builder));
            ShaderResourceGroup& group = *pass->GetShaderResourceGroup();
            EXPECT_EQ(Constant(group, "m_numWorkGroups"), c.groupsX * c.groupsY) << c.width;
            EXPECT_EQ(Constant(group, "m_spdMipLevelCount"), c.reductionMips) << c.width;
            EXPECT_EQ(Constant(group, "m_destinationMipLevelCount"), c.destinationMips) << c.width;
            EXPECT_EQ(Constant(group, "m_imageSize", 0), c.width);
            EXPECT_EQ(Constant(group, "m_imageSize", 1), c.height);

            // The frame holds no image here, so the output gets no views. The dispatch size
            // checked below depends on the input's size alone.
            VQ::RHI::FrameGraphAttachmentDatabase empty;
            pass->CompileResources(VQ::RHI::FrameGraphCompileContext(empty, pass->GetScopeId()));
            const auto& direct = pass->GetDispatchItem().GetArguments().m_direct;
            // The dispatch is given in threads, not groups, and a tile's group is 256 threads in a
            // row: 30 tiles across make 7680 threads, while Y stays at the 17 rows of tiles.
            EXPECT_EQ(direct.m_totalNumberOfThreadsX, c.groupsX * 256);
            EXPECT_EQ(direct.m_totalNumberOfThreadsY, c.groupsY);
            EXPECT_EQ(direct.m_totalNumberOfThreadsZ, 1u);
            pass->FrameEnd();
        }
        // Only asserts are checked, as the missing shader leaves load errors in the trace on every
        // build.
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DownsampleSinglePassLuminancePassTest, TheScratchImageAndTheSharedCounterFollowTheTemplatesBindings)
    {
        Ptr<OpenLuminancePass> pass = MakePass(256, 256);
        // The two slots of the template come first; the pass adds its scratch image and its
        // counter behind them, so these lie at 2 and 3. Code that finds bindings by position
        // relies on this order.
        ASSERT_EQ(pass->GetAttachmentBindingCount(), 4u);
        const PassAttachmentBinding& mip6 = pass->GetAttachmentBinding(2);
        const PassAttachmentBinding& counter = pass->GetAttachmentBinding(3);
        EXPECT_EQ(mip6.m_name, VQ::Name("Mip6"));
        EXPECT_EQ(mip6.m_shaderInputName, VQ::Name("m_mip6"));
        EXPECT_EQ(mip6.m_slotType, PassSlotType::InputOutput);
        EXPECT_EQ(counter.m_name, VQ::Name("GlobalAtomic"));
        EXPECT_EQ(counter.m_shaderInputName, VQ::Name("m_globalAtomic"));
        EXPECT_EQ(counter.m_scopeAttachmentUsage, VQ::RHI::ScopeAttachmentUsage::Shader);
        ASSERT_TRUE(counter.m_attachment);
        EXPECT_EQ(counter.m_attachment->m_lifetime, VQ::RHI::AttachmentLifetimeType::Imported);
        // The counter is a single 32-bit word. It is imported, so the buffer belongs to the pass
        // and the frame graph does not allocate it.
        EXPECT_EQ(counter.m_attachment->m_descriptor.m_bufferDescriptor.m_byteCount, 4u);
        ASSERT_TRUE(pass->GetCounterBuffer());
        EXPECT_EQ(counter.m_attachment->m_importedResource.get(), pass->GetCounterBuffer().get());
        // The test device starts without wave operations, so the variant that does without them is
        // chosen.
        EXPECT_EQ(pass->GetSupervariantName(), VQ::Name("NoWave"));

        VQ::RHI::DeviceFeatures features;
        // The variant is chosen when a pass is created, so the feature has to be set before the
        // second MakePass.
        features.m_waveOperation = true;
        static_cast<VqTest::Rhi::TestDevice&>(m_rhi->Device(0)).SetFeatures(features);
        EXPECT_EQ(MakePass(256, 256)->GetSupervariantName(), VQ::Name());
    }

    TEST_F(DownsampleSinglePassLuminancePassTest, ACounterThePoolRefusedIsMadeAtTheNextBuild)
    {
        // Armed before MakePass, because the pass asks for its counter buffer during creation and
        // the first build.
        m_rhi->Log().FailOn("BufferPool0.InitBufferInternal", VQ::RHI::ResultCode::OutOfMemory);
        Ptr<OpenLuminancePass> pass = MakePass(256, 256);
        EXPECT_FALSE(pass->GetCounterBuffer());
        m_rhi->Log().StopFailing("BufferPool0.InitBufferInternal");
        EXPECT_FALSE(m_trace.Asserts().empty()) << "the refusal is reported";
        // Drops the expected report, so the assert check at the end covers the second build alone.
        m_trace.Clear();

        // The next build, as after a pipeline change, finds the pool with room again.
        pass->Reset();
        BuildAndInitialize(*pass);
        ASSERT_TRUE(pass->GetCounterBuffer());
        // Still four: the rebuild puts the counter back in its place and does not append it after
        // bindings left from the failed build.
        ASSERT_EQ(pass->GetAttachmentBindingCount(), 4u);
        const PassAttachmentBinding& counter = pass->GetAttachmentBinding(3);
        ASSERT_TRUE(counter.m_attachment);
        EXPECT_EQ(counter.m_attachment->m_importedResource.get(), pass->GetCounterBuffer().get());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DownsampleSinglePassLuminancePassTest, ABufferOnTheInputIsReportedAndDispatchesNoTile)
    {
        const std::string reported =
            "DownsampleSinglePassMipChainPass: [DownsampleSinglePassMipChainPass 'Root.Pipeline.Spd']: slot In is used as an image but holds no image";
        // The fixture has no shader for the pass: its load failures are reported beside.
        const auto timesReported = [&]
        {
            const std::vector<std::string> errors = m_trace.Errors();
            // Compares whole messages, so both the wording and the pass's path are fixed, and the
            // load errors beside it are not counted.
            return std::count(errors.begin(), errors.end(), reported);
        };
        // The 1920 x 1080 here sizes the output only. Tile counts of 30 and 17 would show that the
        // pass fell back on it.
        Ptr<OpenLuminancePass> pass = MakePass(1920, 1080, 1, 4096);
        const PassAttachmentBinding& in = pass->GetInputBinding(0);
        ASSERT_TRUE(in.m_attachment);
        ASSERT_EQ(in.m_attachment->GetAttachmentType(), VQ::RHI::AttachmentType::Buffer);
        EXPECT_EQ(timesReported(), 1);
        m_trace.Clear();
        // Every build finds the same binding: each reports it, and none takes the size of an earlier one.
        for (int build = 0; build < 2; ++build)
        {
            SCOPED_TRACE(build);
            // The buffer's alignment of 256 misread as a width would give 4 tiles. Without an
            // image there is no size, so no tile is dispatched, yet the mip count stays at 1 and
            // does not drop to 0.
            EXPECT_EQ(pass->GetThreadGroupCountX(), 0u);
            EXPECT_EQ(pass->GetThreadGroupCountY(), 0u);
            EXPECT_EQ(pass->GetDestinationMipLevelCount(), 1u);

            NullBuilder builder;
            pass->FrameBegin(Pass::FramePrepareParams(&builder));
            ShaderResourceGroup& group = *pass->GetShaderResourceGroup();
            EXPECT_EQ(Constant(group, "m_numWorkGroups"), 0u);
            EXPECT_EQ(Constant(group, "m_imageSize", 0), 0u);
            EXPECT_EQ(Constant(group, "m_imageSize", 1), 0u);
            VQ::RHI::FrameGraphAttachmentDatabase empty;
            pass->CompileResources(VQ::RHI::FrameGraphCompileContext(empty, pass->GetScopeId()));
            EXPECT_EQ(pass->GetDispatchItem().GetArguments().m_direct.m_totalNumberOfThreadsX, 0u);
            pass->FrameEnd();

            pass->Reset();
            BuildAndInitialize(*pass);
            EXPECT_EQ(timesReported(), 1);
            m_trace.Clear();
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DownsampleSinglePassLuminancePassTest, AnInputTooLargeForOneDispatchIsReportedAndDispatchesNoTile)
    {
        // One dispatch counts at most 4294967295 threads across (256 per tile) and its tiles in 32 bits: the widest
        // input it covers is 16777215 tiles of 64 texels. Past that, a count that wrapped round would dispatch a
        // few tiles, or none, over an image of another size.
        const struct
        {
            // Both limits are hit by one step. 1073741761 texels need 16777216 tiles, and times
            // 256 that is 2^32 threads, which wraps to 0. 4194304 squared is 65536 tiles each way,
            // 2^32 in all, which wraps as well. A height of 4294967295 still fits, since Y is not
            // multiplied by 256 and one column makes only 67108864 tiles.
            uint32_t width, height;
            bool fits;
            uint32_t groupsX, groupsY;
        } cases[] = {
            { 1073741760, 1, true, 16777215, 1 },
            { 1073741761, 1, false, 0, 0 },
            { 4294967295, 1, false, 0, 0 },
            { 1, 4294967295, true, 1, 67108864 },
            { 4194304, 4194304, false, 0, 0 },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
            Ptr<OpenLuminancePass> pass = MakePass(c.width, c.height);
            const std::vector<std::string> errors = m_trace.Errors();
            // Searched for among all errors, since the load errors of the missing shader are there
            // for inputs that fit too.
            const bool reported = std::any_of(errors.begin(), errors.end(),
                [](const std::string& error) { return error.find("is larger than one dispatch covers") != std::string::npos; });
            EXPECT_EQ(reported, !c.fits);
            m_trace.Clear();
            EXPECT_EQ(pass->GetThreadGroupCountX(), c.groupsX);
            EXPECT_EQ(pass->GetThreadGroupCountY(), c.groupsY);

            NullBuilder builder;
            pass->FrameBegin(Pass::FramePrepareParams(&builder));
            ShaderResourceGroup& group = *pass->GetShaderResourceGroup();
            EXPECT_EQ(Constant(group, "m_numWorkGroups"), c.groupsX * c.groupsY);
            VQ::RHI::FrameGraphAttachmentDatabase empty;
            pass->CompileResources(VQ::RHI::FrameGraphCompileContext(empty, pass->GetScopeId()));
            const auto& direct = pass->GetDispatchItem().GetArguments().m_direct;
            EXPECT_EQ(direct.m_totalNumberOfThreadsX, c.groupsX * 256);
            EXPECT_EQ(direct.m_totalNumberOfThreadsY, c.groupsY);
            pass->FrameEnd();
        }
    }

    TEST_F(DownsampleSinglePassLuminancePassTest, DestinationMipsPastTheLastRepeatIt)
    {
        // The size alone would allow nine mips (256 down to 1), but the output is given eight, so
        // the image's own count has to set the limit.
        Ptr<OpenLuminancePass> pass = MakePass(256, 256, 8);
        const VQ::Name outputId = pass->GetOutputBinding(0).m_attachment->GetAttachmentId();
        VQ::RHI::Ptr<VqTest::Rhi::TestImage> image = new VqTest::Rhi::TestImage();
        VQ::RHI::ImageDescriptor descriptor = pass->GetOutputBinding(0).m_attachment->m_descriptor.m_imageDescriptor;
        image->InitOnDevices(1, descriptor);

        // A view can only be found for an attachment that the compiling scope has declared, so a
        // stand-alone scope uses the output under the same id the pass gives it.
        VqTest::Rhi::DeclaringScopeProducer scope(VQ::Name("SpdScope"), [outputId](VQ::RHI::FrameGraphInterface frameGraph) {
            frameGraph.UseShaderAttachment(VQ::RHI::ImageScopeAttachmentDescriptor(outputId), VQ::RHI::ScopeAttachmentAccess::ReadWrite,
                VQ::RHI::ScopeAttachmentStage::ComputeShader);
        });
        VqTest::Rhi::TestFrameGraphRun frame;
        frame.GetAttachmentDatabase().ImportImage(outputId, VQ::RHI::Ptr<VQ::RHI::Image>(image.get()));
        frame.ImportScopeProducer(scope);
        // The frame has to be compiled before it can give a compile context; an empty string means
        // no error.
        ASSERT_EQ(frame.Compile(), "");
        // The frame begin looks the shader inputs up, as it does every frame before the compile.
        NullBuilder builder;
        pass->FrameBegin(Pass::FramePrepareParams(&builder));
        pass->CompileResources(frame.CompileContext(scope));
        pass->FrameEnd();

        VQ::RHI::ShaderInputNameIndex destination("m_imageDestination");
        const auto views = pass->GetShaderResourceGroup()->GetImageViewArray(destination);
        ASSERT_EQ(views.size(), 13u);

        for (uint16_t element = 0; element < 13; ++element)
        {
            ASSERT_TRUE(views[element]) << element;
            // Elements 0 to 7 view their own mip; 8 to 12 repeat mip 7, so the array of thirteen
            // has no empty element.
            const uint16_t mip = element < 8 ? element : 7;
            EXPECT_EQ(views[element]->GetDescriptor().m_mipSliceMin, mip) << element;
            EXPECT_EQ(views[element]->GetDescriptor().m_mipSliceMax, mip) << element;
        }
    }

    TEST_F(DownsampleSinglePassLuminancePassTest, DestinationViewsFollowTheMipsOfTheImageTheFrameHolds)
    {
        // The frame may hold an image of fewer mips than the pass's attachment was described with (an imported image
        // replaced since the build): views of mips it lacks would be views of nothing for the shader to write.
        Ptr<OpenLuminancePass> pass = MakePass(256, 256, 8);
        const VQ::Name outputId = pass->GetOutputBinding(0).m_attachment->GetAttachmentId();
        VQ::RHI::Ptr<VqTest::Rhi::TestImage> image = new VqTest::Rhi::TestImage();
        VQ::RHI::ImageDescriptor descriptor = pass->GetOutputBinding(0).m_attachment->m_descriptor.m_imageDescriptor;
        // The only difference from the attachment's description, which still says eight mips.
        descriptor.m_mipLevels = 4;
        image->InitOnDevices(1, descriptor);

        VqTest::Rhi::DeclaringScopeProducer scope(VQ::Name("SpdScope"), [outputId](VQ::RHI::FrameGraphInterface frameGraph) {
            frameGraph.UseShaderAttachment(VQ::RHI::ImageScopeAttachmentDescriptor(outputId), VQ::RHI::ScopeAttachmentAccess::ReadWrite,
                VQ::RHI::ScopeAttachmentStage::ComputeShader);
        });
        VqTest::Rhi::TestFrameGraphRun frame;
        frame.GetAttachmentDatabase().ImportImage(outputId, VQ::RHI::Ptr<VQ::RHI::Image>(image.get()));
        frame.ImportScopeProducer(scope);
        ASSERT_EQ(frame.Compile(), "");
        NullBuilder builder;
        pass->FrameBegin(Pass::FramePrepareParams(&builder));
        pass->CompileResources(frame.CompileContext(scope));
        pass->FrameEnd();

        VQ::RHI::ShaderInputNameIndex destination("m_imageDestination");
        const auto views = pass->GetShaderResourceGroup()->GetImageViewArray(destination);
        ASSERT_EQ(views.size(), 13u);
        for (uint16_t element = 0; element < 13; ++element)
        {
            ASSERT_TRUE(views[element]) << element;
            // Element 5 shows which count was used: the description's eight mips would give it mip
            // 5, the image's four give it the last one, mip 3.
            const uint16_t mip = element < 4 ? element : 3;
            EXPECT_EQ(views[element]->GetDescriptor().m_mipSliceMin, mip) << element;
            EXPECT_EQ(views[element]->GetDescriptor().m_mipSliceMax, mip) << element;
        }
    }

    TEST_F(DownsampleSinglePassLuminancePassTest, AGroupMadeAgainGetsItsOwnConstants)
    {
        Ptr<OpenLuminancePass> pass = MakePass(1920, 1080);
        NullBuilder builder;
        // This frame makes the pass look its inputs up in the first group, so there are indices
        // that could go stale.
        pass->FrameBegin(Pass::FramePrepareParams(&builder));
        pass->FrameEnd();

        // A reloaded shader gives the pass a new group, whose inputs may lie elsewhere; no rebuild follows.
        pass->SetGroup(PassGroup(true));
        pass->FrameBegin(Pass::FramePrepareParams(&builder));
        ShaderResourceGroup& group = *pass->GetShaderResourceGroup();
        // Read by name from the new group: a value written through an old index would show up
        // under another constant.
        EXPECT_EQ(Constant(group, "m_numWorkGroups"), 30u * 17u);
        EXPECT_EQ(Constant(group, "m_spdMipLevelCount"), 11u);
        EXPECT_EQ(Constant(group, "m_destinationMipLevelCount"), 11u);
        EXPECT_EQ(Constant(group, "m_imageSize", 0), 1920u);
        EXPECT_EQ(Constant(group, "m_imageSize", 1), 1080u);
        pass->FrameEnd();
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace RpiTest

namespace RpiTest
{
    // Two reloads between frames: the second group is made once the first the pass found its inputs in is gone,
    // and may be given its address. It still gets its own constants.
    TEST_F(DownsampleSinglePassLuminancePassTest, AGroupMadeWhereAnEarlierOneWasGetsItsOwnConstants)
    {
        Ptr<OpenLuminancePass> pass = MakePass(1920, 1080);
        NullBuilder builder;
        pass->FrameBegin(Pass::FramePrepareParams(&builder));
        pass->FrameEnd();

        // The new group is built before the old one is released, so this one cannot lie at the
        // first one's address; the next one can. A pass that knew its group by address alone would
        // then keep the first group's indices for a group in another order.
        pass->SetGroup(PassGroup());
        pass->SetGroup(PassGroup(true));
        pass->FrameBegin(Pass::FramePrepareParams(&builder));
        ShaderResourceGroup& group = *pass->GetShaderResourceGroup();
        EXPECT_EQ(Constant(group, "m_numWorkGroups"), 30u * 17u);
        EXPECT_EQ(Constant(group, "m_spdMipLevelCount"), 11u);
        EXPECT_EQ(Constant(group, "m_imageSize", 0), 1920u);
        EXPECT_EQ(Constant(group, "m_imageSize", 1), 1080u);
        pass->FrameEnd();
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace RpiTest

namespace RpiTest
{
    // The group binds thirteen destination views; the shader walks as many mips as it is told. An input with more
    // mips than that gets its first thirteen, and says so once, naming its size.
    TEST_F(DownsampleSinglePassLuminancePassTest, TheShaderIsNeverToldOfMoreMipsThanItsViews)
    {
        const auto warnings = [&]
        {
            // Keeps only the warnings that name this pass by its path.
            std::vector<std::string> found;
            for (const std::string& warning : m_trace.Warnings())
            {
                if (warning.find("Root.Pipeline.Spd") != std::string::npos)
                {
                    found.push_back(warning);
                }
            }
            return found;
        };
        const struct
        {
            uint32_t width, height;
            // 4096 has exactly 13 mips and fits; 8192 is the first size with 14. For 4097 the
            // destination count stays 13 while the reduction count, rounded up, goes from 12 to
            // 13. The larger side decides, so 8192 x 16 is over the limit as well.
            uint32_t destinationMips, reductionMips;
            const char* warning; //!< null where the input fits
        } cases[] = {
            { 4096, 4096, 13, 12, nullptr },
            { 1, 4096, 13, 12, nullptr },
            { 4097, 4097, 13, 13, nullptr },
            { 8192, 8192, 13, 13, "input 8192 x 8192 has 14 mips, more than the 13 the shader can write; mips past 12 are not written" },
            { 8192, 16, 13, 13, "input 8192 x 16 has 14 mips" },
            { 1, 8193, 13, 13, "input 1 x 8193 has 14 mips" },
        };
        // One index serves all cases, as MakePass lays every group out in the same order.
        VQ::RHI::ShaderInputNameIndex destination("m_imageDestination");
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
            // Warnings of the previous case would otherwise be counted in this one.
            m_trace.Clear();
            Ptr<OpenLuminancePass> pass = MakePass(c.width, c.height);
            EXPECT_EQ(pass->GetDestinationMipLevelCount(), c.destinationMips);
            EXPECT_EQ(pass->GetReductionMipLevelCount(), c.reductionMips);
            NullBuilder builder;
            pass->FrameBegin(Pass::FramePrepareParams(&builder));
            ShaderResourceGroup& group = *pass->GetShaderResourceGroup();
            const size_t views = group.GetImageViewArray(destination).size();
            // Ties the test's layout to the pass's constant: if the constant changes, the array in
            // PassGroup has to change with it.
            ASSERT_EQ(views, size_t(DownsampleSinglePassLuminancePass::MaxDestinationMips));
            EXPECT_EQ(Constant(group, "m_destinationMipLevelCount"), c.destinationMips);
            EXPECT_LE(Constant(group, "m_destinationMipLevelCount"), views);
            EXPECT_LE(Constant(group, "m_spdMipLevelCount"), views);
            pass->FrameEnd();

            const std::vector<std::string> found = warnings();
            if (c.warning)
            {
                // Taken after both the build and the frame, so a warning given again at FrameBegin
                // would be caught.
                ASSERT_EQ(found.size(), 1u);
                EXPECT_NE(found[0].find(c.warning), std::string::npos) << found[0];
            }
            else
            {
                // The message is streamed only when the check fails, so front() is not called on
                // an empty list.
                EXPECT_TRUE(found.empty()) << found.front();
            }
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // The size reaches the pass through a rebuild: each rebuild over the same large input is the same limit, told
    // once; an input that fits again is written whole, and the next large one is told again.
    TEST_F(DownsampleSinglePassLuminancePassTest, TheMipLimitIsToldOnceForEachSizeAndLiftsWhenTheInputShrinks)
    {
        // Counts over the whole test, as the trace is not cleared in between: the expected totals
        // grow from 1 to 3.
        const auto warned = [&]
        {
            size_t count = 0;
            for (const std::string& warning : m_trace.Warnings())
            {
                count += warning.find("Root.Pipeline.Spd") != std::string::npos ? 1 : 0;
            }
            return count;
        };
        // Runs one frame and returns the mip count the shader is given, which should agree with
        // what the last build worked out.
        const auto toldCount = [](OpenLuminancePass& pass)
        {
            NullBuilder builder;
            pass.FrameBegin(Pass::FramePrepareParams(&builder));
            const uint32_t count = Constant(*pass.GetShaderResourceGroup(), "m_destinationMipLevelCount");
            pass.FrameEnd();
            return count;
        };
        Ptr<OpenLuminancePass> pass = MakePass(8192, 8192);
        EXPECT_EQ(toldCount(*pass), 13u);
        EXPECT_EQ(warned(), 1u);

        ResizeInput(*pass, 8192, 8192);
        EXPECT_EQ(toldCount(*pass), 13u);
        EXPECT_EQ(warned(), 1u) << "the same input is not told again";

        // Has 15 mips where the last size had 14, yet the shader's count stays 13: the warning
        // depends on the size and not on the count changing.
        ResizeInput(*pass, 16384, 16);
        EXPECT_EQ(toldCount(*pass), 13u);
        EXPECT_EQ(warned(), 2u) << "another size is";

        // Below the limit nothing is cut: 1024 has 11 mips and takes 10 reductions, so no 13 is
        // left over from the larger inputs.
        ResizeInput(*pass, 1024, 512);
        EXPECT_EQ(pass->GetDestinationMipLevelCount(), 11u);
        EXPECT_EQ(toldCount(*pass), 11u);
        EXPECT_EQ(pass->GetReductionMipLevelCount(), 10u);
        EXPECT_EQ(warned(), 2u);

        // This size was warned about at the start, so a pass that remembered every size it had
        // told of would stay silent here.
        ResizeInput(*pass, 8192, 8192);
        EXPECT_EQ(toldCount(*pass), 13u);
        EXPECT_EQ(warned(), 3u) << "a large input after one that fitted is told again";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace RpiTest
