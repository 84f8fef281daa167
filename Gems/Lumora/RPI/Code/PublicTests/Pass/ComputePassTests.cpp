/*
 * Drives ComputePass against a test RHI and checks the dispatch arguments it leaves, the commands
 * it records and the errors it reports. The frame tests build a Root > Pipeline > Compute tree
 * from a pass template, compile the pass's scope by hand and then read its dispatch item or record
 * into a test command list. Direct and fullscreen dispatches compile over a bare attachment
 * database, while indirect ones need a frame graph with an imported argument buffer. The reload
 * tests at the end create passes without a tree, because the shader is already loaded at
 * construction, and then send them reload notifications. Errors and asserts collect in a shared
 * trace, so a test that makes several passes clears it before comparing whole lists.
 */
#include <Tests/RPI/ScopeTestSupport.h>
#include <RHI/TestFrameGraphBuilders.h>
#include <Tests/RPI/PassTestFixture.h>
#include <Tests/RPI/ShaderRuntimeTestFixture.h>

#include <Lumora/RPI.Public/Pass/ComputePass.h>
#include <Lumora/RPI.Reflect/Pass/ComputePassData.h>

#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphBuilder.h>
#include <Lumora/RHI/FrameGraphCompileContext.h>
#include <Lumora/RHI/FrameGraphExecuteContext.h>

#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestQuery.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace RpiTest
{
    namespace
    {
        using DatabaseBuilder = VqTest::Rhi::NullFrameGraphBuilder;

        // Lets a test call the recording and reload steps directly, with no frame scheduler or
        // asset system to trigger them.
        class OpenComputePass final : public ComputePass
        {
        public:
            VQ_CLASS_ALLOCATOR(OpenComputePass, VQ::SystemAllocator)

            static Ptr<OpenComputePass> Create(const PassDescriptor& descriptor) { return new OpenComputePass(descriptor); }
            void Record(const VQ::RHI::FrameGraphExecuteContext& context) { BuildCommandListInternal(context); }
            //! What a loaded shader tells the pass's owner.
            void TellOfReload() { OnShaderReloadedInternal(); }
            ~OpenComputePass() override { ++s_destroyed; }
            // Static so that it can be read after the pass is gone. It counts over all tests in
            // the process, so a test that depends on it sets it to 0 first.
            static inline int s_destroyed = 0;

        private:
            explicit OpenComputePass(const PassDescriptor& descriptor)
                : ComputePass(descriptor, VQ::Name())
            {
            }
        };

        // Owns the pass tree and the test RHI under it. The shader asset that Data() names cannot
        // be loaded, so the dispatch tests run without a shader and look at asserts rather than
        // errors.
        class ComputePassTest : public ::testing::Test
        {
        protected:
            // Runs before the fixture's members are destroyed, so the tree ends while the trace
            // and the RHI environment still exist.
            void TearDown() override
            {
                m_root = nullptr;
                m_pipeline = nullptr;
            }

            //! A compute pass under Root > Pipeline writing one image of the given description.
            Ptr<OpenComputePass> MakePass(std::shared_ptr<ComputePassData> data, const VQ::RHI::ImageDescriptor& image)
            {
                // The template has one output slot, backed by an image that the pass itself owns;
                // a fullscreen dispatch takes its size from that image.
                auto passTemplate = MakeTemplate("T", "ComputePass");
                // Null is allowed here: the pass then reports the missing data when it is
                // constructed.
                passTemplate->m_passData = std::move(data);
                passTemplate->m_slots.push_back(MakeSlot("Out", PassSlotType::Output, VQ::RHI::ScopeAttachmentUsage::Shader));
                // The 1x1 size is a placeholder, as the whole image descriptor is replaced on the
                // next line.
                PassImageAttachmentDesc desc = MakeImage("Out", 1, 1);
                desc.m_imageDescriptor = image;
                passTemplate->m_imageAttachments.push_back(desc);
                // Ties the slot to the attachment of the same name in this pass. The slot, the
                // attachment and both ends of the connection must agree on "Out".
                passTemplate->m_connections.push_back(MakeConnection("Out", "This", "Out"));
                // Assigning new roots lets go of the tree of an earlier call, so a test may call
                // this repeatedly. A pass from an earlier call then lives only as long as the
                // test's own pointer to it.
                m_root = TestRootPass::Create("Root");
                m_pipeline = TestParentPass::Create("Pipeline");
                // The pass checks its data and loads its shader here, before it has a parent.
                // Errors from this step therefore name it 'Compute', while those from the build
                // below use the path 'Root.Pipeline.Compute'.
                Ptr<OpenComputePass> pass = OpenComputePass::Create(MakeDescriptor("Compute", passTemplate));
                m_root->AddChild(Ptr<Pass>(m_pipeline.get()));
                m_pipeline->AddChild(Ptr<Pass>(pass.get()), true);
                // Must follow both AddChild calls, because it starts at the root and reaches the
                // pass through the tree.
                BuildAndInitialize(*m_root);
                return pass;
            }

            // Pass data with three different thread counts, so that a mixed-up axis shows in the
            // results.
            static std::shared_ptr<ComputePassData> Data(bool fullscreen)
            {
                auto data = std::make_shared<ComputePassData>();
                data->m_threadCountX = 64;
                data->m_threadCountY = 32;
                data->m_threadCountZ = 2;
                data->m_fullscreenDispatch = fullscreen;
                // Only a path and no asset id is given, so the load fails and each pass made from
                // this data reports one error.
                data->m_shaderAsset.m_filePath = "shaders/missing.vqshader";
                return data;
            }

            // Runs one frame's worth of compilation and returns the direct arguments by value, so
            // a result stays as it was when the same pass is compiled again. It suits direct and
            // fullscreen passes only, since it reads m_direct without checking the type.
            static VQ::RHI::DispatchDirect Compile(ComputePass& pass)
            {
                // The compile context works on this builder's database, so the builder has to live
                // until CompileResources has returned.
                DatabaseBuilder builder;
                pass.FrameBegin(Pass::FramePrepareParams(&builder));
                VQ::RHI::FrameGraphCompileContext context(builder.m_database, pass.GetScopeId());
                pass.CompileResources(context);
                // Closes the frame so that a later call can begin another one on the same pass.
                pass.FrameEnd();
                return pass.GetDispatchItem().GetArguments().m_direct;
            }

            // Declared first and therefore destroyed last, after the trace and the passes that
            // were created on it.
            VqTest::Rhi::TestRhiEnvironment m_rhi;
            VqTest::RecordingTrace m_trace;
            Ptr<TestRootPass> m_root;
            Ptr<TestParentPass> m_pipeline;
        };
    } // namespace

    // Covers the two ways to end up without a shader: no pass data at all, and data whose shader
    // cannot be loaded. Comparing the whole error list also proves that each case reports exactly
    // once.
    TEST_F(ComputePassTest, WithoutDataOrShaderThePassReportsAndKeepsNoShader)
    {
        Ptr<OpenComputePass> bare = MakePass(nullptr, VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::None, 8, 8, VQ::RHI::Format::R8G8B8A8_UNORM));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "PassSystem: [ComputePass 'Compute']: Trying to construct without valid ComputePassData!" });
        EXPECT_FALSE(bare->GetShader());
        EXPECT_FALSE(bare->CanBecomeSubpass());

        // Without this the second list would still hold the error about the missing data.
        m_trace.Clear();
        Ptr<OpenComputePass> unloaded = MakePass(Data(false), VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::None, 8, 8, VQ::RHI::Format::R8G8B8A8_UNORM));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "PassSystem: [ComputePass 'Compute']: Failed to load shader 'shaders/missing.vqshader'!" });
        EXPECT_FALSE(unloaded->GetShader());
        // The resource group is laid out by the shader, so without one there is none to hand out.
        EXPECT_FALSE(unloaded->GetShaderResourceGroup());
    }

    // The totals come from the pass data (64, 32, 2) until SetTargetThreadCounts replaces them,
    // and a later compile must not bring the data's values back.
    TEST_F(ComputePassTest, ADirectDispatchKeepsTheDataOrTargetTotals)
    {
        Ptr<OpenComputePass> pass = MakePass(Data(false), VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::None, 8, 8, VQ::RHI::Format::R8G8B8A8_UNORM));
        VQ::RHI::DispatchDirect direct = Compile(*pass);
        EXPECT_EQ(direct.m_totalNumberOfThreadsX, 64u);
        EXPECT_EQ(direct.m_totalNumberOfThreadsY, 32u);
        EXPECT_EQ(direct.m_totalNumberOfThreadsZ, 2u);
        // No shader is loaded that could give a group size, so the expected value is 1.
        EXPECT_EQ(direct.m_threadsPerGroupX, 1u);

        // The new values differ from the old ones on each axis, so a stale X or Z would be
        // noticed.
        pass->SetTargetThreadCounts(7, 5, 3);
        direct = Compile(*pass);
        EXPECT_EQ(direct.m_totalNumberOfThreadsX, 7u);
        EXPECT_EQ(direct.m_totalNumberOfThreadsZ, 3u);
    }

    // In fullscreen mode the totals are taken from the output image at compile time. X and Y are
    // its width and height; Z is 6 for the array with six layers and 32 for the volume of depth
    // 32.
    TEST_F(ComputePassTest, AFullscreenDispatchCoversTheImageAndItsLayersEveryFrame)
    {
        const struct
        {
            VQ::RHI::ImageDescriptor image;
            // The expected Z total, kept apart because it comes from the layer count in one case
            // and from the depth in the other.
            uint32_t z;
        } cases[] = {
            { VQ::RHI::ImageDescriptor::Create2DArray(VQ::RHI::ImageBindFlags::None, 1920, 1080, 6, VQ::RHI::Format::R8G8B8A8_UNORM), 6 },
            { VQ::RHI::ImageDescriptor::Create3D(VQ::RHI::ImageBindFlags::None, 64, 64, 32, VQ::RHI::Format::R8G8B8A8_UNORM), 32 },
        };
        for (const auto& c : cases)
        {
            Ptr<OpenComputePass> pass = MakePass(Data(true), c.image);
            // Sets totals that are wrong for both images. The compile has to overwrite them, which
            // shows that the size is worked out per frame and not just once at build.
            pass->SetTargetThreadCounts(1, 1, 1);
            const VQ::RHI::DispatchDirect direct = Compile(*pass);
            EXPECT_EQ(direct.m_totalNumberOfThreadsX, c.image.m_size.m_width);
            EXPECT_EQ(direct.m_totalNumberOfThreadsY, c.image.m_size.m_height);
            EXPECT_EQ(direct.m_totalNumberOfThreadsZ, c.z);
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // The pass picks its dispatch by the device index of the execute context. On device 0 it
    // submits, and on an index it has no dispatch for it must record nothing.
    TEST_F(ComputePassTest, EachCommandListSubmitsTheDispatchForItsDevice)
    {
        Ptr<OpenComputePass> pass = MakePass(Data(false), VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::None, 8, 8, VQ::RHI::Format::R8G8B8A8_UNORM));
        VqTest::Rhi::TestCommandList commandList;
        VQ::RHI::FrameGraphExecuteContext::Descriptor descriptor;
        descriptor.m_commandList = &commandList;
        // No compile comes first: a direct dispatch can be submitted as soon as the pass is built.
        pass->Record(VQ::RHI::FrameGraphExecuteContext(descriptor));
        EXPECT_EQ(commandList.m_calls, std::vector<std::string>{ "Submit 0" });

        VqTest::Rhi::TestCommandList otherDevice;
        // The descriptor is reused with a fresh list, so that the first submit cannot be mistaken
        // for one on device 3.
        descriptor.m_commandList = &otherDevice;
        descriptor.m_deviceIndex = 3;
        pass->Record(VQ::RHI::FrameGraphExecuteContext(descriptor));
        EXPECT_TRUE(otherDevice.m_calls.empty());
    }

    namespace
    {
        //! A compute pass under Root > Pipeline with the given slots, each on a 12-byte buffer of its own name.
        class IndirectComputePassTest : public ComputePassTest
        {
        protected:
            // Builds the same tree as MakePass, but with buffer slots and indirect dispatch turned
            // on. slotName is the slot the data asks for and need not exist among the slots, which
            // is how the error cases are made. alsoFullscreen sets both dispatch options at once.
            Ptr<OpenComputePass> MakeIndirectPass(const char* slotName, std::initializer_list<PassSlot> slots, bool alsoFullscreen = false)
            {
                auto data = Data(alsoFullscreen);
                data->m_indirectDispatch = true;
                data->m_indirectDispatchBufferSlotName = VQ::Name(slotName);
                auto passTemplate = MakeTemplate("T", "ComputePass");
                passTemplate->m_passData = data;
                for (const PassSlot& slot : slots)
                {
                    passTemplate->m_slots.push_back(slot);
                    PassBufferAttachmentDesc buffer;
                    buffer.m_name = slot.m_name;
                    // One dispatch takes three 32-bit group counts, 3 x 4 = 12 bytes, so each
                    // buffer holds exactly one set of arguments.
                    buffer.m_bufferDescriptor.m_byteCount = 12;
                    passTemplate->m_bufferAttachments.push_back(buffer);
                    // Each slot is connected to this pass's own buffer of the same name, which
                    // lets a test find the attachment id through the slot's binding.
                    passTemplate->m_connections.push_back(MakeConnection(slot.m_name.GetCStr(), "This", slot.m_name.GetCStr()));
                }
                m_root = TestRootPass::Create("Root");
                m_pipeline = TestParentPass::Create("Pipeline");
                Ptr<OpenComputePass> pass = OpenComputePass::Create(MakeDescriptor("Compute", passTemplate));
                m_root->AddChild(Ptr<Pass>(m_pipeline.get()));
                m_pipeline->AddChild(Ptr<Pass>(pass.get()), true);
                BuildAndInitialize(*m_root);
                return pass;
            }

            //! Compiles the pass's scope over a hardware buffer imported under the slot's attachment id (none: a frame
            //! whose graph lacks the buffer).
            void CompileOverBuffer(ComputePass& pass, const VQ::Name& attachmentId, const VQ::RHI::Ptr<VqTest::Rhi::TestBuffer>& buffer)
            {
                // The graph is local, so its attachment database ends with this call. A later call
                // starts with no trace of the buffer imported by an earlier one.
                VQ::RHI::FrameGraph graph;
                graph.Begin();
                if (buffer)
                {
                    // The import has to precede SetupFrameGraphDependencies, where the scope
                    // declares its use of the attachment by this id.
                    graph.GetAttachmentDatabase().ImportBuffer(attachmentId, VQ::RHI::Ptr<VQ::RHI::Buffer>(buffer.get()));
                }
                VQ::RHI::Scope& scope = *pass.GetScope();
                scope.SetDeviceIndex(0);
                graph.BeginScope(scope);
                pass.SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface(graph));
                graph.EndScope();
                // Expected to succeed without the buffer too: the gap is meant to surface when the
                // pass compiles, not when the graph ends.
                EXPECT_EQ(graph.End(), VQ::RHI::ResultCode::Success);
                // Must run before CompileResources, which looks up the buffer view of the indirect
                // slot in the scope. The graph itself is not compiled here, so nothing else
                // supplies the views.
                GiveImportedViews(scope);
                pass.CompileResources(VQ::RHI::FrameGraphCompileContext(graph.GetAttachmentDatabase(), pass.GetScopeId()));
            }

            //! An input slot viewing its whole 12-byte buffer.
            static PassSlot BufferSlot(const char* name, VQ::RHI::ScopeAttachmentUsage usage)
            {
                PassSlot slot = MakeSlot(name, PassSlotType::Input, usage);
                // Three elements of 4 bytes starting at element 0, which is the whole 12-byte
                // buffer.
                slot.m_bufferViewDesc = std::make_shared<VQ::RHI::BufferViewDescriptor>(VQ::RHI::BufferViewDescriptor::CreateStructured(0, 3, 4));
                return slot;
            }
            static PassSlot IndirectSlot(const char* name) { return BufferSlot(name, VQ::RHI::ScopeAttachmentUsage::Indirect); }
            static PassSlot ShaderSlot(const char* name) { return BufferSlot(name, VQ::RHI::ScopeAttachmentUsage::Shader); }
        };
    } // namespace

    // Data comes first but has shader usage, and Later has the right usage but comes second, so
    // Args must win by usage over the one and by order over the other.
    TEST_F(IndirectComputePassTest, TheGpuReadsOneDispatchFromTheFirstIndirectSlotsBuffer)
    {
        Ptr<OpenComputePass> pass = MakeIndirectPass("", { ShaderSlot("Data"), IndirectSlot("Args"), IndirectSlot("Later") });
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        VQ::RHI::Ptr<VqTest::Rhi::TestBuffer> buffer = new VqTest::Rhi::TestBuffer;
        VQ::RHI::BufferDescriptor descriptor;
        descriptor.m_byteCount = 12;
        buffer->InitOnDevices(1, descriptor);
        // Only the buffer for Args is imported. Finding this very buffer in the arguments below
        // therefore proves which slot was chosen.
        CompileOverBuffer(*pass, pass->FindAttachmentBinding(VQ::Name("Args"))->m_attachment->GetAttachmentId(), buffer);

        const VQ::RHI::DispatchArguments& arguments = pass->GetDispatchItem().GetArguments();
        // The indirect fields have meaning only for this type, so the test stops here if it
        // differs.
        ASSERT_EQ(arguments.m_type, VQ::RHI::DispatchType::Indirect);
        // One sequence, no offset and no count buffer: the GPU reads a single dispatch and does
        // not take the number of dispatches from memory.
        EXPECT_EQ(arguments.m_indirect.m_maxSequenceCount, 1u);
        EXPECT_EQ(arguments.m_indirect.m_indirectBufferByteOffset, 0u);
        EXPECT_EQ(arguments.m_indirect.m_countBuffer, nullptr);
        ASSERT_NE(arguments.m_indirect.m_indirectBufferView, nullptr);
        const VQ::RHI::IndirectBufferView& view = *arguments.m_indirect.m_indirectBufferView;
        EXPECT_EQ(view.GetBuffer(), buffer.get());
        EXPECT_EQ(view.GetByteOffset(), 0u);
        EXPECT_EQ(view.GetByteCount(), 12u);
        // The stride equals the byte count, and 12 / 12 gives the one command that the arguments
        // allow.
        EXPECT_EQ(view.GetByteStride(), 12u);
        ASSERT_NE(view.GetSignature(), nullptr);
        EXPECT_EQ(view.GetSignature()->GetDescriptor().m_layout.GetType(), VQ::RHI::IndirectBufferLayoutType::Dispatch);
        // Checked a second time because the first check covers only the build; this one covers the
        // compile.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // A frame whose graph lacks the argument buffer must not dispatch from the buffer of an earlier frame, which may
    // be gone by then.
    TEST_F(IndirectComputePassTest, AFrameWithoutTheArgumentBufferDispatchesNothing)
    {
        Ptr<OpenComputePass> pass = MakeIndirectPass("", { ShaderSlot("Data"), IndirectSlot("Args") });
        // Read once and used for both frames, since the second frame has no buffer to look at but
        // must still ask for the same attachment.
        const VQ::Name id = pass->FindAttachmentBinding(VQ::Name("Args"))->m_attachment->GetAttachmentId();
        VQ::RHI::Ptr<VqTest::Rhi::TestBuffer> buffer = new VqTest::Rhi::TestBuffer;
        VQ::RHI::BufferDescriptor descriptor;
        descriptor.m_byteCount = 12;
        buffer->InitOnDevices(1, descriptor);
        CompileOverBuffer(*pass, id, buffer);
        // Drops the test's own reference, so the second frame runs as if the buffer's owner had
        // let it go.
        buffer = nullptr;

        CompileOverBuffer(*pass, id, nullptr);
        // The build and the first frame raise no assert, so the single one counted here comes from
        // the second frame.
        EXPECT_EQ(m_trace.Asserts().size(), 1u) << "the missing buffer is reported";
        const VQ::RHI::DispatchArguments& arguments = pass->GetDispatchItem().GetArguments();
        EXPECT_EQ(arguments.m_indirect.m_indirectBufferView, nullptr) << "the arguments name no buffer of an earlier frame";
        VqTest::Rhi::TestCommandList commandList;
        VQ::RHI::FrameGraphExecuteContext::Descriptor context;
        context.m_commandList = &commandList;
        // The dispatch type alone is not enough to submit: with a null buffer view the pass has to
        // leave the command list empty.
        pass->Record(VQ::RHI::FrameGraphExecuteContext(context));
        EXPECT_TRUE(commandList.m_calls.empty());
    }

    // Until a build makes the signature, the GPU is given no arguments to read through one the back end never made.
    TEST_F(IndirectComputePassTest, ASignatureThatFailedToStartDispatchesNothingAndTheNextBuildMakesOne)
    {
        // Set before the pass is made, because the signature is initialized during the build
        // inside MakeIndirectPass.
        m_rhi.Log().FailOn("IndirectSignature0.InitInternal", VQ::RHI::ResultCode::Fail);
        Ptr<OpenComputePass> pass = MakeIndirectPass("", { IndirectSlot("Args") });
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "[ComputePass 'Root.Pipeline.Compute']: Failed to initialize Indirect Buffer Signature" });
        const VQ::Name id = pass->FindAttachmentBinding(VQ::Name("Args"))->m_attachment->GetAttachmentId();
        VQ::RHI::Ptr<VqTest::Rhi::TestBuffer> buffer = new VqTest::Rhi::TestBuffer;
        VQ::RHI::BufferDescriptor descriptor;
        descriptor.m_byteCount = 12;
        buffer->InitOnDevices(1, descriptor);
        // Records into a new command list on each call and returns its calls by value, so the
        // results before and after the rebuild do not mix.
        const auto record = [&pass]
        {
            VqTest::Rhi::TestCommandList commandList;
            VQ::RHI::FrameGraphExecuteContext::Descriptor context;
            context.m_commandList = &commandList;
            pass->Record(VQ::RHI::FrameGraphExecuteContext(context));
            return commandList.m_calls;
        };
        CompileOverBuffer(*pass, id, buffer);
        // The buffer is present in this frame, so a null view can only come from the failed
        // signature.
        EXPECT_EQ(pass->GetDispatchItem().GetArguments().m_indirect.m_indirectBufferView, nullptr);
        EXPECT_TRUE(record().empty());

        m_rhi.Log().StopFailing("IndirectSignature0.InitInternal");
        m_trace.Clear();
        // The pass has to be reset before it can be built again; the rebuild is what makes a new
        // signature, not the next compile.
        m_root->Reset();
        BuildAndInitialize(*m_root);
        // The id was read before the reset and is used again, which relies on the attachment
        // keeping its id across builds.
        CompileOverBuffer(*pass, id, buffer);
        const VQ::RHI::IndirectBufferView* view = pass->GetDispatchItem().GetArguments().m_indirect.m_indirectBufferView;
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->GetSignature()->IsInitialized());
        EXPECT_FALSE(record().empty());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // Each case must raise exactly one assert at build, and the text tells which of the three
    // checks failed.
    TEST_F(IndirectComputePassTest, MissingOrMisusedArgumentSlotsAreReportedAtBuild)
    {
        struct Case
        {
            const char* m_slotName;
            // The lists are written inside the braces that initialize the array, so their elements
            // live as long as the array does. Assigning a new list to this member later would
            // leave it pointing at destroyed slots.
            std::initializer_list<PassSlot> m_slots;
            const char* m_assert;
        };
        // In order: no slot has indirect usage, the named slot does not exist, and the named slot
        // has shader usage. The second case does contain a usable slot, Args, so it also shows
        // that a wrong name does not fall back to another slot.
        const Case cases[] = {
            { "", { ShaderSlot("Data") }, "[ComputePass 'Root.Pipeline.Compute']: No valid indirect dispatch buffer slot found." },
            { "Missing", { IndirectSlot("Args") }, "[ComputePass 'Root.Pipeline.Compute']: Indirect dispatch buffer slot Missing not found." },
            { "Data", { ShaderSlot("Data") },
                "[ComputePass 'Root.Pipeline.Compute']: Indirect dispatch buffer slot Data needs ScopeAttachmentUsage::Indirect." },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            // The returned pointer may be dropped, because the fixture's tree keeps the pass until
            // the next case replaces it.
            MakeIndirectPass(c.m_slotName, c.m_slots);
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ c.m_assert }) << c.m_slotName;
        }
    }

    // The conflict is reported when the pass is constructed, hence the short name in the message,
    // and the build adds no assert of its own. The pass stays usable, with indirect taking
    // precedence.
    TEST_F(IndirectComputePassTest, WithBothDispatchOptionsThePassAssertsAndDispatchesIndirectly)
    {
        Ptr<OpenComputePass> pass = MakeIndirectPass("Args", { IndirectSlot("Args") }, true);
        EXPECT_EQ(m_trace.Asserts(),
            std::vector<std::string>{ "[ComputePass 'Compute']: Only one of the dispatch options (indirect, fullscreen) can be active." });
        VQ::RHI::Ptr<VqTest::Rhi::TestBuffer> buffer = new VqTest::Rhi::TestBuffer;
        VQ::RHI::BufferDescriptor descriptor;
        descriptor.m_byteCount = 12;
        buffer->InitOnDevices(1, descriptor);
        CompileOverBuffer(*pass, pass->FindAttachmentBinding(VQ::Name("Args"))->m_attachment->GetAttachmentId(), buffer);
        EXPECT_EQ(pass->GetDispatchItem().GetArguments().m_type, VQ::RHI::DispatchType::Indirect);
    }
    // What the owner's reload callback may do from inside: tell the pass again (it loads the shader again), replace
    // or clear itself, ask the pass. The callback is watched from outside: it must live until it returns, and be
    // called once per reload, however it re-enters.
    TEST_F(ComputePassTest, TheReloadCallbackMayReloadReplaceOrClearItselfFromInside)
    {
        enum class Inside { ReloadAgain, ClearItself, ReplaceItself, Ask };
        for (const Inside inside : { Inside::ReloadAgain, Inside::ClearItself, Inside::ReplaceItself, Inside::Ask })
        {
            SCOPED_TRACE(static_cast<int>(inside));
            Ptr<OpenComputePass> pass = MakePass(Data(false), VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::None, 8, 8, VQ::RHI::Format::R8G8B8A8_UNORM));
            // Outside the closure: a closure that clears itself may not read its own captures afterwards.
            static int s_calls;
            // Statics outlast the closures that write to them, and also each round of the loop,
            // which is why they are set again below.
            static int s_replacementCalls;
            static bool s_outlivedItsCall;
            static std::weak_ptr<int> s_capture;
            s_calls = 0;
            s_replacementCalls = 0;
            s_outlivedItsCall = false;
            auto capture = std::make_shared<int>(0);
            // Taken before the move below empties the local pointer. From then on only the closure
            // and its copies own the integer, so this weak pointer expires exactly when the last
            // of them is destroyed.
            s_capture = capture;
            pass->SetComputeShaderReloadedCallback([capture = std::move(capture), inside](ComputePass* reloaded)
                {
                    // Valid because MakePass creates no other type than OpenComputePass.
                    auto* open = static_cast<OpenComputePass*>(reloaded);
                    if (++s_calls > 50)
                    {
                        return; // bounds the recursion of the unmended pass
                    }
                    switch (inside)
                    {
                    case Inside::ReloadAgain: open->TellOfReload(); break;
                    case Inside::ClearItself: open->SetComputeShaderReloadedCallback(nullptr); break;
                    case Inside::ReplaceItself: open->SetComputeShaderReloadedCallback([](ComputePass*) { ++s_replacementCalls; }); break;
                    case Inside::Ask: EXPECT_FALSE(open->GetShader()); break;
                    }
                    // Reached after the pass was told to reload, clear or replace the callback. If
                    // the running closure had been destroyed by that, the weak pointer would have
                    // expired.
                    s_outlivedItsCall = !s_capture.expired();
                });
            pass->TellOfReload();
            EXPECT_EQ(s_calls, 1) << "one reload, one call";
            EXPECT_TRUE(s_outlivedItsCall) << "the callback was destroyed while it ran";
            // A second reload shows which callback the pass kept: none after clearing, the
            // replacement after replacing, and the same one otherwise.
            pass->TellOfReload();
            switch (inside)
            {
            case Inside::ClearItself: EXPECT_EQ(s_calls, 1); break;
            // Exactly one replacement call also means that the new callback did not run during the
            // reload that installed it, only in the following one.
            case Inside::ReplaceItself: EXPECT_EQ(s_calls, 1); EXPECT_EQ(s_replacementCalls, 1); break;
            default: EXPECT_EQ(s_calls, 2); break;
            }
            pass->SetComputeShaderReloadedCallback(nullptr);
            EXPECT_TRUE(s_capture.expired()) << "a cleared callback is let go";
        }
    }

    // The owner's callback may let go of the pass it is told about (the owner drops a pass it no longer wants once
    // its shader changed): the pass ends once the call is over, not under it.
    TEST_F(ComputePassTest, TheReloadCallbackMayLetGoOfThePassFromInside)
    {
        Ptr<OpenComputePass> owner =
            MakePass(Data(false), VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::None, 8, 8, VQ::RHI::Format::R8G8B8A8_UNORM));
        // Takes the tree's reference away, so that owner is the last one and clearing it in the
        // callback would end the pass if nothing else held it.
        m_pipeline->RemoveChild(Ptr<Pass>(owner.get()));
        // The call below needs a pointer that survives owner being cleared. It must not be used
        // after TellOfReload returns, since the pass has ended by then.
        OpenComputePass* const pass = owner.get();
        OpenComputePass::s_destroyed = 0;
        static bool s_destroyedUnderItsCall;
        s_destroyedUnderItsCall = false;
        pass->SetComputeShaderReloadedCallback([&owner](ComputePass*)
            {
                owner = nullptr;
                // Written to a static rather than to a capture, so that the result does not depend
                // on the closure still being there once owner is cleared.
                s_destroyedUnderItsCall = OpenComputePass::s_destroyed != 0;
            });
        pass->TellOfReload();
        EXPECT_FALSE(s_destroyedUnderItsCall) << "the pass was destroyed while its callback ran";
        EXPECT_EQ(OpenComputePass::s_destroyed, 1) << "the pass the owner let go of ends once the call is over";
    }

    namespace
    {
        //! Counts the reload notifications it hears; past a bound it stops reloading, so that a dispatch that keeps
        //! coming back to it ends.
        class ReloadCountingComputePass final : public ComputePass
        {
        public:
            VQ_CLASS_ALLOCATOR(ReloadCountingComputePass, VQ::SystemAllocator)

            static Ptr<ReloadCountingComputePass> Create(const PassDescriptor& descriptor) { return new ReloadCountingComputePass(descriptor); }

            int m_reloads = 0;

        private:
            explicit ReloadCountingComputePass(const PassDescriptor& descriptor)
                : ComputePass(descriptor, VQ::Name())
            {
            }

            void OnShaderAssetReinitialized(const VQ::Data::Asset<ShaderAsset>& shaderAsset) override
            {
                // The count goes on rising after the third call while the reload itself is
                // skipped, so surplus notifications still show up in the number.
                if (++m_reloads <= 3)
                {
                    ComputePass::OnShaderAssetReinitialized(shaderAsset);
                }
            }
        };

        //! Made for the named supervariant, as a pass for a device without wave operations is.
        class SupervariantComputePass final : public ComputePass
        {
        public:
            VQ_CLASS_ALLOCATOR(SupervariantComputePass, VQ::SystemAllocator)

            static Ptr<SupervariantComputePass> Create(const PassDescriptor& descriptor, const char* supervariant)
            {
                return new SupervariantComputePass(descriptor, VQ::Name(supervariant));
            }
            // These two hand over a shader or a variant directly, so a test can reach both
            // handlers without raising an event for them.
            void TellOfShader(const Shader& shader) { OnShaderReinitialized(shader); }
            void TellOfVariant(const ShaderVariant& variant) { OnShaderVariantReinitialized(variant); }

        private:
            using ComputePass::ComputePass;
        };

        using ComputePassReloadTest = ShaderRuntimeTest;
    } // namespace

    TEST_F(ComputePassReloadTest, EveryReloadKeepsTheSupervariantThePassWasMadeFor)
    {
        // The default supervariant of such a shader uses wave operations: taken at a reload on a device without
        // them, the pass would dispatch a variant the device cannot run.
        const VQ::Data::AssetId id(VQ::Uuid::CreateRandom(), 0);
        ShaderAssetCreator creator;
        creator.Begin(id);
        creator.SetName(VQ::Name("Spd"));
        const ShaderOptionGroup::LayoutPtr options = Layout({ Bool("o_unused", 0, 0) });
        // The creator takes a pointer to a non-const layout while the helper returns a const one.
        // The new pointer shares ownership of the same object.
        creator.SetShaderOptionGroupLayout(VQStd::intrusive_ptr<ShaderOptionGroupLayout>(const_cast<ShaderOptionGroupLayout*>(options.get())));
        creator.BeginAPI(VQ::Crc32(RpiTest::TestApiType));
        AddSupervariant(creator, "", {}, { VQ::RHI::ShaderStage::Compute });
        AddSupervariant(creator, "NoWave", {}, { VQ::RHI::ShaderStage::Compute });
        ASSERT_TRUE(creator.EndAPI());
        VQ::Data::Asset<ShaderAsset> shader;
        ASSERT_TRUE(creator.End(shader));

        auto data = std::make_shared<ComputePassData>();
        data->m_shaderAsset.m_assetId = id;
        data->m_shaderAsset.m_filePath = "shaders/spd.vqshader";
        auto passTemplate = MakeTemplate("T", "ComputePass");
        passTemplate->m_passData = data;
        const Ptr<SupervariantComputePass> pass = SupervariantComputePass::Create(MakeDescriptor("Spd", passTemplate), "NoWave");
        ASSERT_TRUE(pass->GetShader());
        const SupervariantIndex noWave = shader->GetSupervariantIndex(VQ::Name("NoWave"));
        // If NoWave were the default supervariant, a reload that fell back to the default would go
        // unnoticed and the test would prove nothing.
        ASSERT_NE(noWave, DefaultSupervariantIndex);
        EXPECT_EQ(pass->GetShader()->GetSupervariantIndex(), noWave);

        const struct
        {
            const char* m_notification;
            // The closures capture by reference, and pass->GetShader() is evaluated when they run,
            // so each one uses the shader that the reload before it left in place.
            std::function<void()> m_tell;
        } notifications[] = {
            { "asset", [&] { ShaderReloadNotificationBus::Event(id, &ShaderReloadNotifications::OnShaderAssetReinitialized, shader); } },
            { "shader", [&] { pass->TellOfShader(*pass->GetShader()); } },
            { "variant", [&] { pass->TellOfVariant(pass->GetShader()->GetRootVariant()); } },
        };
        for (const auto& notification : notifications)
        {
            notification.m_tell();
            // Stops the test if a reload left no shader, as the next line and the later
            // notifications read through it.
            ASSERT_TRUE(pass->GetShader()) << notification.m_notification;
            EXPECT_EQ(pass->GetShader()->GetSupervariantIndex(), noWave) << notification.m_notification;
        }
    }

    // A handler that reconnects to the bus while an event is being delivered could be called
    // again, or keep others from being called. Three passes at one id show both: each must count
    // exactly one more per event.
    TEST_F(ComputePassReloadTest, EveryPassOfAReloadedShaderReloadsOnce)
    {
        const VQ::Data::Asset<ShaderAsset> shader = ReadbackDecomposeShader();
        auto data = std::make_shared<ComputePassData>();
        data->m_shaderAsset.m_assetId = shader.GetId();
        data->m_shaderAsset.m_filePath = "shaders/decomposemsimage.vqshader";
        auto passTemplate = MakeTemplate("T", "ComputePass");
        passTemplate->m_passData = data;
        // Three passes dispatching one compute shader: each listens at the shader's id.
        std::vector<Ptr<ReloadCountingComputePass>> passes;
        for (const char* name : { "First", "Second", "Third" })
        {
            passes.push_back(ReloadCountingComputePass::Create(MakeDescriptor(name, passTemplate)));
            // Makes sure each pass starts with a loaded shader, so that the counts below come from
            // reloads.
            ASSERT_TRUE(passes.back()->GetShader()) << name;
        }
        for (int reload = 1; reload <= 2; ++reload)
        {
            ShaderReloadNotificationBus::Event(shader.GetId(), &ShaderReloadNotifications::OnShaderAssetReinitialized, shader);
            for (const Ptr<ReloadCountingComputePass>& pass : passes)
            {
                // The expected count is 1 after the first event and 2 after the second, which
                // stays below the bound at which the pass stops reloading.
                EXPECT_EQ(pass->m_reloads, reload) << pass->GetName().GetCStr();
                EXPECT_TRUE(pass->GetShader()) << pass->GetName().GetCStr();
            }
        }
    }

    // A shader that failed to load (not built yet, or broken) is loaded by the pass once the fixed asset is announced.
    TEST_F(ComputePassReloadTest, APassWhoseShaderFailedToLoadLoadsItWhenTheAssetIsReinitialized)
    {
        // A fresh random id, so no asset can be found under it when the pass is made.
        const VQ::Data::AssetId id(VQ::Uuid::CreateRandom(), 0);
        auto data = std::make_shared<ComputePassData>();
        data->m_shaderAsset.m_assetId = id;
        data->m_shaderAsset.m_filePath = "shaders/decomposemsimage.vqshader";
        auto passTemplate = MakeTemplate("T", "ComputePass");
        passTemplate->m_passData = data;
        const Ptr<ReloadCountingComputePass> pass = ReloadCountingComputePass::Create(MakeDescriptor("Early", passTemplate));
        ASSERT_FALSE(pass->GetShader());
        const std::vector<std::string> errors = m_trace.Errors();
        // Searches for the one message instead of comparing the whole list, as the failed load may
        // report other errors as well.
        EXPECT_NE(std::find(errors.begin(), errors.end(), "PassSystem: [ComputePass 'Early']: Failed to load shader 'shaders/decomposemsimage.vqshader'!"),
            errors.end());

        // Creates the asset under the id the pass already holds. It has to exist before the event,
        // because the pass loads it while handling the event.
        const VQ::Data::Asset<ShaderAsset> shader = ReadbackDecomposeShader(id);
        ShaderReloadNotificationBus::Event(id, &ShaderReloadNotifications::OnShaderAssetReinitialized, shader);
        // Reaching 1 means that the pass was listening at the id even though its first load had
        // failed.
        EXPECT_EQ(pass->m_reloads, 1);
        EXPECT_TRUE(pass->GetShader());
    }
} // namespace RpiTest
