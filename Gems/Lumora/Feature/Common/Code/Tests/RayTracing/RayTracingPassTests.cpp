/*
 * A real ray-tracing pass runs against a test back end, and its command lists, reports and RHI
 * objects are compared with what is expected. The fixture puts the pass under a root and a parent
 * in a render pipeline, whose scene holds a feature processor that answers with fields the tests
 * set. A frame runs in a fixed order: begin, setup, compile, command list, end; compile is where
 * the pass makes or renews its shader table. Tests change revisions, reload shaders or make named
 * back-end calls fail between frames, then check whether the next frame dispatches, stays silent
 * or recovers.
 */
#include <RayTracing/MaterialExtensionFeatureProcessorInterface.h>
#include <RHI/TestFrameGraphBuilders.h>
#include <RayTracing/RayTracingFeatureProcessorInterface.h>
#include <RayTracing/RayTracingPass.h>

#include <Tests/RPI/PassTestFixture.h>
#include <Tests/RPI/ScopeTestSupport.h>
#include <Tests/RPI/SceneTestSupport.h>
#include <Tests/RPI/ShaderRuntimeTestFixture.h>

#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/Scene.h>
#include <Lumora/RPI.Reflect/Shader/ShaderAssetCreator.h>

#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphBuilder.h>
#include <Lumora/RHI/FrameGraphCompileContext.h>
#include <Lumora/RHI/FrameGraphExecuteContext.h>
#include <Lumora/RHI/RayTracingBufferPools.h>

#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestQuery.h>
#include <RHI/TestRayTracing.h>
#include <RPI/RunningBufferSystem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace RpiTest;
    using VQ::Render::ProceduralGeometryType;
    using VQ::Render::RayTracingPass;
    using VQ::Render::RayTracingPassData;

    //! Answers what the test sets; starts with a traceable TLAS and geometry on device 0.
    class TestRayTracingFeatureProcessor final : public VQ::Render::RayTracingFeatureProcessorInterface
    {
    public:
        // The interface is named as the base because the scene is asked for the processor by that
        // interface. Tests that disable it use this class's own type name.
        VQ_RTTI(TestRayTracingFeatureProcessor, "{8B1E6F0C-4D2A-4C57-9E31-7A5B2C9D0E64}", VQ::Render::RayTracingFeatureProcessorInterface)

        void Activate() override {}
        void Deactivate() override {}
        void Simulate(const SimulatePacket&) override {}
        void Render(const RenderPacket&) override {}

        const VQ::RHI::Ptr<VQ::RHI::RayTracingTlas>& GetTlas() const override { return m_tlas; }
        VQ::Name GetTlasAttachmentId() const override { return VQ::Name("RayTracingTlas"); }
        // Two counters drive two kinds of renewal: a change of this one brings a new shader table
        // over the same pipeline state, and a change of the procedural one brings a new pipeline
        // state and a table to go with it.
        uint32_t GetRevision() const override { return m_revision; }
        uint32_t GetProceduralGeometryTypeRevision() const override { return m_proceduralRevision; }
        const VQStd::vector<ProceduralGeometryType>& GetProceduralGeometryTypes() const override { return m_types; }
        // The pools exist from construction but have to be initialized before MakeTlasTraceable
        // creates buffers from them.
        const VQ::RHI::RayTracingBufferPools& GetBufferPools() const override { return *m_pools; }
        bool HasRayTracingGeometry() const override { return m_hasGeometry; }
        VQ::RHI::MultiDevice::DeviceMask GetDeviceMask() const override { return m_deviceMask; }
        VQ::Data::Instance<VQ::RPI::ShaderResourceGroup> GetRayTracingSceneSrg() const override { return m_sceneSrg; }

        // A new TLAS has no buffers. Until MakeTlasTraceable has given it one, the pass stays
        // silent, which one test uses on purpose.
        VQ::RHI::Ptr<VQ::RHI::RayTracingTlas> m_tlas = new VQ::RHI::RayTracingTlas();
        uint32_t m_revision = 1;
        uint32_t m_proceduralRevision = 0;
        VQStd::vector<ProceduralGeometryType> m_types;
        VQ::RHI::Ptr<VQ::RHI::RayTracingBufferPools> m_pools = new VQ::RHI::RayTracingBufferPools();
        bool m_hasGeometry = true;
        // The mask has one bit per device: 1 is device 0, the device the frames run on, and 0b10
        // in a later test leaves out device 0.
        VQ::RHI::MultiDevice::DeviceMask m_deviceMask = 1;
        VQ::Data::Instance<VQ::RPI::ShaderResourceGroup> m_sceneSrg;
    };

    class TestMaterialExtensionFeatureProcessor final : public VQ::Render::MaterialExtensionFeatureProcessorInterface
    {
    public:
        VQ_RTTI(TestMaterialExtensionFeatureProcessor, "{3F9C2A71-6E0B-4B8D-A5C4-1D7E8F209B36}",
            VQ::Render::MaterialExtensionFeatureProcessorInterface)

        void Activate() override {}
        void Deactivate() override {}
        void Simulate(const SimulatePacket&) override {}
        void Render(const RenderPacket&) override {}
        VQ::Data::Instance<VQ::RPI::Buffer> GetFallbackPbrMaterialExtensionBuffer() const override { return m_buffer; }

        // This stays null until a test fills it. The processor is added to the scene only by the
        // test of the material extension group.
        VQ::Data::Instance<VQ::RPI::Buffer> m_buffer;
    };

    // The command list step of the pass is opened up here so that the fixture can call it directly
    // with a command list of its own, without a scheduler.
    class OpenRayTracingPass final : public RayTracingPass
    {
    public:
        VQ_CLASS_ALLOCATOR(OpenRayTracingPass, VQ::SystemAllocator)

        explicit OpenRayTracingPass(const PassDescriptor& descriptor)
            : RayTracingPass(descriptor)
        {
        }
        void Record(const VQ::RHI::FrameGraphExecuteContext& context) { BuildCommandListInternal(context); }
    };

    using DatabaseBuilder = VqTest::Rhi::NullFrameGraphBuilder;

    // The order of the records is kept, so comparing the result checks their places in the table
    // as well as their names.
    std::vector<std::string> Names(const std::list<VQ::RHI::DeviceRayTracingShaderTableRecord>& records)
    {
        std::vector<std::string> names;
        for (const auto& record : records)
        {
            names.emplace_back(record.m_shaderExportName.GetStringView());
        }
        return names;
    }

    //! Root > Pipeline > RayTracing, in a render pipeline of a scene whose ray-tracing feature the test drives.
    class RayTracingPassTest : public ShaderRuntimeTest
    {
    protected:
        // The steps depend on each other: the base fixture supplies the RHI, the pools are
        // initialized before the TLAS takes buffers from them, and the scene owns the processor
        // before a pipeline and its passes look for it.
        void SetUp() override
        {
            ShaderRuntimeTest::SetUp();
            // This has to be set before a pass is made: a pass made while the mask is 0 comes out
            // disabled and without a pipeline state.
            m_rhi->System().m_rayTracingSupport = 1;
            // The buffer system supplies the pool for the dispatch-rays indirect buffer. One test
            // drops it before building the pass to see the build go on without that pool.
            m_buffers = std::make_unique<VqTest::Rpi::RunningBufferSystem>();

            VQ::RPI::SceneDescriptor sceneDescriptor;
            sceneDescriptor.m_nameId = VQ::Name("Main");
            m_scene = Scene::CreateScene(sceneDescriptor);
            auto featureProcessor = std::make_unique<TestRayTracingFeatureProcessor>();
            // The scene takes ownership a few lines below, so this raw pointer is valid just as
            // long as the scene keeps the processor. Tests that disable the processor clear or
            // redirect the pointer.
            m_featureProcessor = featureProcessor.get();
            m_featureProcessor->m_pools->Init(1);
            MakeTlasTraceable();
            m_scene->AddFeatureProcessor(std::move(featureProcessor));
            VQ::RPI::RenderPipelineDescriptor pipelineDescriptor;
            pipelineDescriptor.m_name = "RenderPipeline";
            m_renderPipeline = RenderPipeline::CreateRenderPipeline(pipelineDescriptor);
            m_scene->AddRenderPipeline(m_renderPipeline);

            // The ray generation shader alone declares a resource group, the global one at slot 0.
            // That is why an ordinary dispatch is recorded with "srgs 0".
            m_rayGeneration = RayShader({ GlobalLayout() });
            m_hit = RayShader({});
            m_miss = RayShader({});
            // Reports made while the scene was set up are dropped, so a test can compare the
            // complete list of asserts with its own expectations.
            m_trace.Clear();
        }
        // Objects go in the reverse of their dependencies: passes, pipeline, scene and shader
        // assets first, then the buffer system, and the base fixture with the RHI last.
        void TearDown() override
        {
            m_root = nullptr;
            m_parent = nullptr;
            if (m_scene)
            {
                m_scene->RemoveRenderPipeline(m_renderPipeline->GetId());
            }
            m_renderPipeline = nullptr;
            m_scene = nullptr;
            m_rayGeneration = {};
            m_hit = {};
            m_miss = {};
            m_procedural = {};
            // A test may already have dropped the buffer system; resetting an empty pointer does
            // nothing.
            m_buffers.reset();
            ShaderRuntimeTest::TearDown();
        }

        // This works on the TLAS that the processor holds at the moment. It has to be called again
        // whenever a test installs a new TLAS or a new processor.
        void MakeTlasTraceable()
        {
            VQStd::unordered_map<int, VQ::RHI::DeviceRayTracingTlasDescriptor> descriptors{ { 0, {} } };
            // An ASSERT leaves this helper but not its caller, so after a failure here the test
            // goes on with a TLAS that has no buffer.
            ASSERT_EQ(m_featureProcessor->m_tlas->CreateBuffers(1, descriptors, *m_featureProcessor->m_pools), VQ::RHI::ResultCode::Success);
            m_tlasBuffer = new VqTest::Rhi::TestDeviceBuffer();
            VQ::RHI::BufferDescriptor bufferDescriptor;
            // The size returns in the frame test, which expects the pass to declare a TLAS view
            // over 4096 bytes.
            bufferDescriptor.m_byteCount = 4096;
            m_tlasBuffer->SetDescriptor(bufferDescriptor);
            // The test back end makes the device object, so its concrete type is known and the
            // cast holds. One buffer serves both roles that SetBuffers fills.
            static_cast<VqTest::Rhi::TestDeviceRayTracingTlas&>(*m_featureProcessor->m_tlas->GetDeviceRayTracingTlas(0))
                .SetBuffers(VQ::RHI::Ptr<VQ::RHI::DeviceBuffer>(m_tlasBuffer.get()), VQ::RHI::Ptr<VQ::RHI::DeviceBuffer>(m_tlasBuffer.get()));
        }

        // The group at binding slot 0 holds one constant of 4 bytes, the ray length. The frame
        // test reads those bytes back as a float.
        static VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> GlobalLayout()
        {
            auto layout = SrgLayout("RayTracingGlobalSrg", 0);
            layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_maxRayLength"), 0, 4, 0, 0));
            return layout;
        }

        //! A ray-tracing shader of the test back end's API with the layouts in each named supervariant, under a new id
        //! or, rebuilt, under the given one.
        VQ::Data::Asset<ShaderAsset> RayShader(std::initializer_list<VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>> layouts,
            std::initializer_list<const char*> supervariants = { "" }, VQ::Data::AssetId id = VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0))
        {
            // The creator has to be driven in order: the name and options come first, then one API
            // block with its supervariants, and EndAPI before End hands out the asset.
            ShaderAssetCreator creator;
            creator.Begin(id);
            creator.SetName(VQ::Name("raytracing"));
            // The shader gets a layout with one option that no test sets. The cast is needed
            // because the creator takes a pointer to a non-const layout, while the helper returns
            // a const one.
            const ShaderOptionGroup::LayoutPtr options = Layout({ Bool("o_unused", 0, 0) });
            creator.SetShaderOptionGroupLayout(VQStd::intrusive_ptr<ShaderOptionGroupLayout>(const_cast<ShaderOptionGroupLayout*>(options.get())));
            creator.BeginAPI(VQ::Crc32(RpiTest::TestApiType));
            for (const char* supervariant : supervariants)
            {
                // The supervariants receive the same layouts and the same single stage, so they
                // differ in name alone.
                AddSupervariant(creator, supervariant, layouts, { VQ::RHI::ShaderStage::RayTracing });
            }
            EXPECT_TRUE(creator.EndAPI());
            VQ::Data::Asset<ShaderAsset> asset;
            EXPECT_TRUE(creator.End(asset));
            return asset;
        }

        // The id is what finds the shader; the path appears in reports, as in "Failed to load
        // shader shaders/none.vqshader".
        static VQ::RPI::AssetReference Reference(const VQ::Data::Asset<ShaderAsset>& asset, const char* path)
        {
            VQ::RPI::AssetReference reference;
            reference.m_assetId = asset.GetId();
            reference.m_filePath = path;
            return reference;
        }

        // The three shaders are separate assets, so the pass builds three libraries from them. The
        // pass reads this same object later on: a test that changes the thread counts through its
        // own pointer sees them in the next dispatch.
        std::shared_ptr<RayTracingPassData> Data()
        {
            auto data = std::make_shared<RayTracingPassData>();
            data->m_rayGenerationShaderAsset = Reference(m_rayGeneration, "shaders/raygen.vqshader");
            data->m_rayGenerationShaderName = "RayGen";
            data->m_closestHitShaderAsset = Reference(m_hit, "shaders/hit.vqshader");
            data->m_closestHitShaderName = "ClosestHit";
            data->m_missShaderAsset = Reference(m_miss, "shaders/miss.vqshader");
            data->m_missShaderName = "Miss";
            return data;
        }

        //! Makes and builds the pass with the slots, each over a 12-byte buffer or a 64x32 image of its own name.
        VQ::RHI::Ptr<OpenRayTracingPass> MakePass(std::shared_ptr<RayTracingPassData> data, std::vector<PassSlot> bufferSlots = {},
            std::vector<PassSlot> imageSlots = {})
        {
            auto passTemplate = MakeTemplate("RayTracingTemplate", "RayTracingPass");
            // Moving the pointer leaves the caller's own copy intact. A null pointer is allowed
            // too, and one test uses it to see the report of missing pass data.
            passTemplate->m_passData = std::move(data);
            for (const PassSlot& slot : bufferSlots)
            {
                passTemplate->m_slots.push_back(slot);
                PassBufferAttachmentDesc buffer;
                buffer.m_name = slot.m_name;
                // Twelve bytes match the view that BufferSlot describes, three elements of 4
                // bytes, and are also the size of the arguments of one indirect dispatch.
                buffer.m_bufferDescriptor.m_byteCount = 12;
                passTemplate->m_bufferAttachments.push_back(buffer);
                // The connection ties the slot to the attachment of the same name that the pass
                // itself owns, so no other pass has to supply it.
                passTemplate->m_connections.push_back(MakeConnection(slot.m_name.GetCStr(), "This", slot.m_name.GetCStr()));
            }
            for (const PassSlot& slot : imageSlots)
            {
                passTemplate->m_slots.push_back(slot);
                // The two sides differ, so a fullscreen dispatch that swapped width and height
                // would be seen: it has to come out as 64x32x1.
                PassImageAttachmentDesc image = MakeImage(slot.m_name.GetCStr(), 64, 32);
                passTemplate->m_imageAttachments.push_back(image);
                passTemplate->m_connections.push_back(MakeConnection(slot.m_name.GetCStr(), "This", slot.m_name.GetCStr()));
            }
            // The tree is replaced on every call, so m_root belongs to the pass made last. The
            // names chosen here form the path "Root.Pipeline.RayTracing" in the reports.
            m_root = TestRootPass::Create("Root");
            m_parent = TestParentPass::Create("Pipeline");
            VQ::RHI::Ptr<OpenRayTracingPass> pass = new OpenRayTracingPass(MakeDescriptor("RayTracing", passTemplate));
            m_root->AddChild(Ptr<Pass>(m_parent.get()));
            m_parent->AddChild(Ptr<Pass>(pass.get()), true);
            // The pipeline is what leads the pass to the scene and its feature processor. It is
            // set once the children are in the tree and before the build, which already needs the
            // processor.
            m_root->SetRenderPipeline(m_renderPipeline.get());
            BuildAndInitialize(*m_root);
            return pass;
        }

        //! A pass whose data names a procedural closest-hit shader (of two supervariants), made and built.
        VQ::RHI::Ptr<OpenRayTracingPass> MakeProceduralPass()
        {
            // The procedural shader declares no resource groups, so the groups bound to a dispatch
            // stay the same as without it.
            m_procedural = RayShader({}, { "", "NoFloat16" });
            auto data = Data();
            data->m_proceduralClosestHitShaderAsset = Reference(m_procedural, "shaders/procedural.vqshader");
            data->m_proceduralClosestHitShaderName = "ProceduralHit";
            return MakePass(data);
        }

        //! A pass that reads its dispatch arguments from the indirect slot "Args", made and built.
        VQ::RHI::Ptr<OpenRayTracingPass> MakeIndirectPass()
        {
            auto data = Data();
            data->m_indirectDispatch = true;
            // The slot's usage marks it as the source of the arguments: the pass picks a slot with
            // Indirect usage and reports one without it.
            return MakePass(data, { BufferSlot("Args", VQ::RHI::ScopeAttachmentUsage::Indirect) });
        }

        //! The device 0 form of the pass's dispatch-rays indirect buffer, which the pass must have.
        static const VqTest::Rhi::TestDeviceDispatchRaysIndirectBuffer& DeviceIndirectBuffer(const OpenRayTracingPass& pass)
        {
            // The pointer is followed without a check, so callers first assert that the buffer
            // exists. The device object survives a rebuild of its records, and a reference taken
            // once shows the table it was last built from.
            return static_cast<const VqTest::Rhi::TestDeviceDispatchRaysIndirectBuffer&>(
                *pass.GetDispatchRaysIndirectBuffer()->GetDeviceDispatchRaysIndirectBuffer(0));
        }

        static PassSlot BufferSlot(const char* name, VQ::RHI::ScopeAttachmentUsage usage)
        {
            PassSlot slot = MakeSlot(name, PassSlotType::Input, usage);
            // The view starts at element 0 and covers 3 elements of 4 bytes, the 12 bytes of the
            // attachment that MakePass creates.
            slot.m_bufferViewDesc = std::make_shared<VQ::RHI::BufferViewDescriptor>(VQ::RHI::BufferViewDescriptor::CreateStructured(0, 3, 4));
            return slot;
        }

        //! One frame through the frame graph: setup, compile and the command list of device 0; what it recorded.
        std::vector<std::string> Frame(OpenRayTracingPass& pass, const char* indirectSlot = nullptr, uint64_t indirectBytes = 12)
        {
            // The pass system's frame begin, so that the frame end that follows the command list runs.
            DatabaseBuilder builder;
            pass.FrameBegin(Pass::FramePrepareParams(&builder));
            VQ::RHI::FrameGraph graph;
            graph.Begin();
            VQ::RHI::Ptr<VqTest::Rhi::TestBuffer> buffer;
            if (indirectSlot)
            {
                // The buffer size is up to the caller: 12 bytes hold the arguments of one
                // dispatch, and a test passes 8 to see the pass refuse them.
                buffer = new VqTest::Rhi::TestBuffer();
                VQ::RHI::BufferDescriptor descriptor;
                descriptor.m_byteCount = indirectBytes;
                buffer->InitOnDevices(1, descriptor);
                // The buffer is imported under the id of the attachment bound to the slot, so the
                // pass's setup finds it in the graph. The binding is used unchecked: a caller may
                // name only a slot that the pass has.
                graph.GetAttachmentDatabase().ImportBuffer(
                    pass.FindAttachmentBinding(VQ::Name(indirectSlot))->m_attachment->GetAttachmentId(), VQ::RHI::Ptr<VQ::RHI::Buffer>(buffer.get()));
            }
            VQ::RHI::Scope& scope = *pass.GetScope();
            scope.SetDeviceIndex(0);
            graph.BeginScope(scope);
            pass.SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface(graph));
            graph.EndScope();
            // The graph has to end before the resources are compiled, and the scope needs its
            // views by then as well, which the following call supplies for the imported
            // attachments.
            EXPECT_EQ(graph.End(), VQ::RHI::ResultCode::Success);
            GiveImportedViews(scope);
            pass.CompileResources(VQ::RHI::FrameGraphCompileContext(graph.GetAttachmentDatabase(), pass.GetScopeId()));
            if (indirectSlot)
            {
                // The pass's dispatch item still refers to a view of this buffer after the frame,
                // and a test compares the two. Without the reference here the buffer could go when
                // the function returns.
                m_lastIndirectBuffer = buffer;
            }
            return Record(pass);
        }

        //! Compiles over the pass's own imported attachments (images included), without a frame graph.
        std::vector<std::string> CompileAndRecord(OpenRayTracingPass& pass)
        {
            // Attachments come from the database that the pass's own begin step filled, so image
            // slots work here without being imported into a graph. The setup step does not run on
            // this path.
            DatabaseBuilder builder;
            pass.FrameBegin(Pass::FramePrepareParams(&builder));
            pass.CompileResources(VQ::RHI::FrameGraphCompileContext(builder.m_database, pass.GetScopeId()));
            return Record(pass);
        }

        // The frame is closed here as well, so one call belongs to one FrameBegin, and a caller
        // must not end the frame a second time.
        std::vector<std::string> Record(OpenRayTracingPass& pass, int deviceIndex = 0)
        {
            VqTest::Rhi::TestCommandList commandList;
            VQ::RHI::FrameGraphExecuteContext::Descriptor descriptor;
            descriptor.m_commandList = &commandList;
            descriptor.m_deviceIndex = deviceIndex;
            pass.Record(VQ::RHI::FrameGraphExecuteContext(descriptor));
            pass.FrameEnd();
            // The calls are returned by value because the command list is local to this function.
            return commandList.m_calls;
        }

        // A pass without a table gives a null descriptor. Callers that expect a table assert it or
        // follow the result directly.
        std::shared_ptr<VQ::RHI::DeviceRayTracingShaderTableDescriptor> TableOf(const OpenRayTracingPass& pass) const
        {
            const VQ::RHI::RayTracingShaderTable* table = pass.GetRayTracingShaderTable();
            return table ? table->GetDeviceObject<VQ::RHI::DeviceRayTracingShaderTable>(0)->GetDescriptor() : nullptr;
        }

        std::unique_ptr<VqTest::Rpi::RunningBufferSystem> m_buffers;
        ScenePtr m_scene;
        RenderPipelinePtr m_renderPipeline;
        TestRayTracingFeatureProcessor* m_featureProcessor = nullptr;
        VQ::RHI::Ptr<VqTest::Rhi::TestDeviceBuffer> m_tlasBuffer;
        VQ::RHI::Ptr<VqTest::Rhi::TestBuffer> m_lastIndirectBuffer;
        VQ::Data::Asset<ShaderAsset> m_rayGeneration;
        VQ::Data::Asset<ShaderAsset> m_hit;
        VQ::Data::Asset<ShaderAsset> m_miss;
        VQ::Data::Asset<ShaderAsset> m_procedural;
        Ptr<TestRootPass> m_root;
        Ptr<TestParentPass> m_parent;
    };
} // namespace

namespace
{
    TEST_F(RayTracingPassTest, BuildsOneLibraryPerShaderAssetWithTheEntriesItProvides)
    {
        struct Case
        {
            bool m_missSharesRayGeneration;
            std::vector<std::vector<std::string>> m_libraries; // ray generation, miss, closest hit per library
        };
        // The libraries are expected in the order ray generation, closest hit, miss. When the miss
        // shader shares the ray generation asset, its entry joins the first library and the third
        // one disappears.
        const Case cases[] = {
            { false, { { "RayGen", "", "" }, { "", "", "ClosestHit" }, { "", "Miss", "" } } },
            { true, { { "RayGen", "Miss", "" }, { "", "", "ClosestHit" } } },
        };
        for (const Case& c : cases)
        {
            auto data = Data();
            if (c.m_missSharesRayGeneration)
            {
                // Just the asset reference is shared; the entry name stays "Miss", so the merged
                // library has to carry both entries.
                data->m_missShaderAsset = data->m_rayGenerationShaderAsset;
            }
            VQ::RHI::Ptr<OpenRayTracingPass> pass = MakePass(data);
            ASSERT_TRUE(pass->GetRayTracingPipelineState());
            const VQ::RHI::RayTracingPipelineStateDescriptor& descriptor = pass->GetRayTracingPipelineState()->GetDescriptor();
            std::vector<std::vector<std::string>> libraries;
            for (const auto& library : descriptor.m_shaderLibraries)
            {
                libraries.push_back({ library.m_rayGenerationShaderName.GetCStr(), library.m_missShaderName.GetCStr(),
                    library.m_closestHitShaderName.GetCStr() });
            }
            EXPECT_EQ(libraries, c.m_libraries);
            ASSERT_EQ(descriptor.m_hitGroups.size(), 1u);
            EXPECT_EQ(descriptor.m_hitGroups[0].m_hitGroupName, VQ::Name("HitGroup"));
            EXPECT_EQ(descriptor.m_hitGroups[0].m_closestHitShaderName, VQ::Name("ClosestHit"));
            EXPECT_TRUE(descriptor.m_hitGroups[0].m_intersectionShaderName.IsEmpty());
            // Data() sets none of these three limits, so they are the ones a pass gets without
            // being configured.
            EXPECT_EQ(descriptor.m_configuration.m_maxPayloadSize, 64u);
            EXPECT_EQ(descriptor.m_configuration.m_maxAttributeSize, 32u);
            EXPECT_EQ(descriptor.m_configuration.m_maxRecursionDepth, 1u);
            ASSERT_NE(descriptor.m_pipelineState, nullptr);
            // The dispatch item has to use the same global pipeline state that the ray-tracing
            // pipeline state was described with; otherwise the groups would be bound through a
            // different layout.
            EXPECT_EQ(pass->GetDispatchRaysItem().GetPipelineState(), descriptor.m_pipelineState);
            ASSERT_TRUE(pass->GetShaderResourceGroup());
            EXPECT_EQ(pass->GetShaderResourceGroup()->GetLayout()->GetName(), VQ::Name("RayTracingGlobalSrg"));
            // The ray generation shader declares the global group alone, so there is no layout
            // from which to make a material extension group.
            EXPECT_FALSE(pass->GetMaterialExtensionSrg());
            EXPECT_FALSE(pass->CanBecomeSubpass());
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(RayTracingPassTest, EachFrameImportsTheTlasBuildsTheTableOnceAndDispatchesTheThreadCounts)
    {
        auto data = Data();
        data->m_maxRayLength = 500.0f;
        VQ::RHI::Ptr<OpenRayTracingPass> pass = MakePass(data);
        ASSERT_TRUE(pass->IsEnabled());

        {  // the first frame's graph ends before the next frame begins
            // The frame is written out here, not run through Frame(), because the scope's
            // attachments and item estimate are examined between the setup and the end of the
            // graph.
            DatabaseBuilder builder;
            pass->FrameBegin(Pass::FramePrepareParams(&builder));
            VQ::RHI::FrameGraph graph;
            graph.Begin();
            VQ::RHI::Scope& scope = *pass->GetScope();
            scope.SetDeviceIndex(0);
            graph.BeginScope(scope);
            pass->SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface(graph));
            graph.EndScope();
            EXPECT_TRUE(graph.GetAttachmentDatabase().IsAttachmentValid(VQ::Name("RayTracingTlas")));
            // The pass has no slots in this test, so the single attachment of the scope must be
            // the TLAS that the setup imported.
            ASSERT_EQ(scope.GetAttachments().size(), 1u);
            const VQ::RHI::ScopeAttachment& tlasUse = *scope.GetAttachments()[0];
            EXPECT_EQ(tlasUse.GetAccess(), VQ::RHI::ScopeAttachmentAccess::ReadWrite);
            EXPECT_EQ(tlasUse.GetStage(), VQ::RHI::ScopeAttachmentStage::RayTracingShader);
            const auto& tlasView = static_cast<const VQ::RHI::BufferScopeAttachmentDescriptor&>(tlasUse.GetScopeAttachmentDescriptor());
            EXPECT_EQ(tlasView.m_bufferViewDescriptor, VQ::RHI::BufferViewDescriptor::CreateRayTracingTLAS(4096));
            EXPECT_EQ(scope.GetEstimatedItemCount(), 1u);
            EXPECT_EQ(graph.End(), VQ::RHI::ResultCode::Success);
            pass->CompileResources(VQ::RHI::FrameGraphCompileContext(graph.GetAttachmentDatabase(), pass->GetScopeId()));
            // The thread counts were left at their defaults, which gives 1x1x1, and the number
            // after "srgs" is the binding slot of the global group.
            EXPECT_EQ(Record(*pass), std::vector<std::string>{ "DispatchRays 1x1x1 srgs 0" });
        }

        VQ::RHI::ShaderInputNameIndex maxRayLength("m_maxRayLength");
        const auto bytes = pass->GetShaderResourceGroup()->GetConstantRaw(maxRayLength);
        // The size is asserted before the bytes are read as a float, so a missing or wrongly sized
        // constant ends the test here.
        ASSERT_EQ(bytes.size(), sizeof(float));
        EXPECT_EQ(*reinterpret_cast<const float*>(bytes.data()), 500.0f);

        const auto table = TableOf(*pass);
        ASSERT_TRUE(table);
        EXPECT_EQ(table->m_name, VQ::Name("RayTracingShaderTable"));
        EXPECT_EQ(Names(table->m_rayGenerationRecord), std::vector<std::string>{ "RayGen" });
        EXPECT_EQ(Names(table->m_missRecords), std::vector<std::string>{ "Miss" });
        EXPECT_EQ(Names(table->m_hitGroupRecords), std::vector<std::string>{ "HitGroup" });
        EXPECT_EQ(pass->GetDispatchRaysItem().GetRayTracingShaderTable(), pass->GetRayTracingShaderTable());

        // The pass was built long before these counts are set. They reach the dispatch because it
        // reads the shared data again while compiling a frame.
        data->m_threadCountX = 8;
        data->m_threadCountY = 4;
        data->m_threadCountZ = 2;
        const VQ::RHI::RayTracingShaderTable* first = pass->GetRayTracingShaderTable();
        EXPECT_EQ(Frame(*pass), std::vector<std::string>{ "DispatchRays 8x4x2 srgs 0" });
        // Comparing addresses is enough to show that the second frame did not replace the table:
        // the feature processor's two counters stayed as they were.
        EXPECT_EQ(pass->GetRayTracingShaderTable(), first) << "an unchanged revision keeps the table";
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    TEST_F(RayTracingPassTest, AFullscreenDispatchTakesTheSizeOfTheImageSlot)
    {
        struct Case
        {
            const char* m_slotName;
            std::vector<PassSlot> m_slots;
        };
        // Output and InputOutput slots can both give the size. The third case names its slot, and
        // then an Input slot will do as well.
        const Case cases[] = {
            { "", { MakeSlot("In", PassSlotType::Input, VQ::RHI::ScopeAttachmentUsage::Shader),
                      MakeSlot("Out", PassSlotType::Output, VQ::RHI::ScopeAttachmentUsage::Shader) } },
            { "", { MakeSlot("Both", PassSlotType::InputOutput, VQ::RHI::ScopeAttachmentUsage::Shader) } },
            { "In", { MakeSlot("In", PassSlotType::Input, VQ::RHI::ScopeAttachmentUsage::Shader) } },
        };
        for (const Case& c : cases)
        {
            auto data = Data();
            data->m_fullscreenDispatch = true;
            data->m_fullscreenSizeSourceSlotName = VQ::Name(c.m_slotName);
            // A count of 7 must not reach the dispatch: in fullscreen mode the width and height
            // come from the image and the depth is 1.
            data->m_threadCountX = 7;
            VQ::RHI::Ptr<OpenRayTracingPass> pass = MakePass(data, {}, c.m_slots);
            // The slots are images, so the frame is compiled over the pass's own attachments;
            // Frame() can import a buffer but no image.
            EXPECT_EQ(CompileAndRecord(*pass), std::vector<std::string>{ "DispatchRays 64x32x1 srgs 0" }) << c.m_slots.front().m_name.GetCStr();
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(RayTracingPassTest, MissingFullscreenSourcesAreReportedAtBuild)
    {
        struct Case
        {
            const char* m_slotName;
            const char* m_assert;
        };
        // The two reports tell a failed search for an Output or InputOutput slot from a slot that
        // was named but does not exist.
        const Case cases[] = {
            { "", "[RaytracingPass 'Root.Pipeline.RayTracing']: No valid Output or InputOutput slot as a fullscreen size source found." },
            { "Missing", "[RaytracingPass 'Root.Pipeline.RayTracing']: Fullscreen size source slot Missing not found." },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            auto data = Data();
            data->m_fullscreenDispatch = true;
            data->m_fullscreenSizeSourceSlotName = VQ::Name(c.m_slotName);
            // No frame runs and the pass itself is dropped: building it has to be enough to raise
            // the report, and to raise it once.
            MakePass(data, {}, { MakeSlot("In", PassSlotType::Input, VQ::RHI::ScopeAttachmentUsage::Shader) });
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ c.m_assert }) << c.m_slotName;
        }
    }

    TEST_F(RayTracingPassTest, AnIndirectDispatchReadsTheFirstIndirectSlotAndRebuildsItsBufferWithTheTable)
    {
        auto data = Data();
        data->m_indirectDispatch = true;
        // The order of the slots matters: "Data" comes first but has the wrong usage, and "Later"
        // has the right usage but comes after "Args", so "Args" is the one to choose.
        VQ::RHI::Ptr<OpenRayTracingPass> pass = MakePass(data,
            { BufferSlot("Data", VQ::RHI::ScopeAttachmentUsage::Shader), BufferSlot("Args", VQ::RHI::ScopeAttachmentUsage::Indirect),
                BufferSlot("Later", VQ::RHI::ScopeAttachmentUsage::Indirect) });
        ASSERT_TRUE(pass->GetDispatchRaysIndirectBuffer());
        // The buffer is initialized by the build, while its records are written later, from the
        // table that the first frame makes.
        EXPECT_TRUE(pass->GetDispatchRaysIndirectBuffer()->GetDeviceDispatchRaysIndirectBuffer(0)->IsInitialized());

        EXPECT_EQ(Frame(*pass, "Args"), std::vector<std::string>{ "DispatchRaysIndirect 0 srgs 0" });
        const VQ::RHI::DispatchRaysArguments& arguments = pass->GetDispatchRaysItem().GetArguments();
        ASSERT_EQ(arguments.m_type, VQ::RHI::DispatchRaysType::Indirect);
        ASSERT_NE(arguments.m_indirect.m_indirectBufferView, nullptr);
        const VQ::RHI::IndirectBufferView& view = *arguments.m_indirect.m_indirectBufferView;
        // The view has to lie over the buffer imported for this frame, not over the attachment the
        // pass was built with.
        EXPECT_EQ(view.GetBuffer(), m_lastIndirectBuffer.get());
        EXPECT_EQ(view.GetByteOffset(), 0u);
        EXPECT_EQ(view.GetByteCount(), 12u);
        // The view spans 12 bytes with a stride of 12, so it holds the arguments of exactly one
        // dispatch.
        EXPECT_EQ(view.GetByteStride(), 12u);
        EXPECT_EQ(view.GetSignature()->GetDescriptor().m_layout.GetType(), VQ::RHI::IndirectBufferLayoutType::DispatchRays);
        EXPECT_EQ(arguments.m_indirect.m_dispatchRaysIndirectBuffer, pass->GetDispatchRaysIndirectBuffer());
        const auto& deviceBuffer = static_cast<const VqTest::Rhi::TestDeviceDispatchRaysIndirectBuffer&>(
            *pass->GetDispatchRaysIndirectBuffer()->GetDeviceDispatchRaysIndirectBuffer(0));
        EXPECT_EQ(deviceBuffer.GetBuiltFrom(), pass->GetRayTracingShaderTable()->GetDeviceObject<VQ::RHI::DeviceRayTracingShaderTable>(0).get());

        Frame(*pass, "Args");
        // Two frames have run with one build of the records. The third frame, after the revision
        // is raised, brings the count to 2.
        EXPECT_EQ(m_rhi->Log().Count("DispatchRaysIndirectBuffer0.BuildInternal"), 1) << "the table did not change";
        ++m_featureProcessor->m_revision;
        Frame(*pass, "Args");
        EXPECT_EQ(m_rhi->Log().Count("DispatchRaysIndirectBuffer0.BuildInternal"), 2);
        EXPECT_EQ(deviceBuffer.GetBuiltFrom(), pass->GetRayTracingShaderTable()->GetDeviceObject<VQ::RHI::DeviceRayTracingShaderTable>(0).get());
        EXPECT_TRUE(m_trace.Asserts().empty());

        // A buffer too small for one dispatch's arguments dispatches nothing, neither from it nor from the last frame's view.
        EXPECT_EQ(Frame(*pass, "Args", 8), std::vector<std::string>{});
        // The limit follows from the stride: 8 bytes are fewer than the 12 one dispatch needs. The
        // pass reports this and records an empty command list.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "[RayTracingPass 'Root.Pipeline.RayTracing']: Indirect dispatch buffer slot Args "
                                                                "holds 8 bytes, less than the 12 of the dispatch arguments." });
        EXPECT_EQ(Frame(*pass, "Args"), std::vector<std::string>{ "DispatchRaysIndirect 0 srgs 0" }) << "a sound buffer dispatches again";
    }

    TEST_F(RayTracingPassTest, ATableRebuiltAfterAReloadRebuildsTheIndirectBufferFromIt)
    {
        // The feature processor's revision stays put: only the reload or the procedural types make the new table.
        VQ::RHI::Ptr<OpenRayTracingPass> pass = MakeIndirectPass();
        ASSERT_TRUE(pass->GetDispatchRaysIndirectBuffer());
        const auto& deviceBuffer = DeviceIndirectBuffer(*pass);
        Frame(*pass, "Args");

        // The first change is a reload notice for the closest-hit shader; the second raises the
        // procedural counter without adding a type. Both make the pass renew its pipeline state
        // and table, so the indirect records have to follow although the main revision is
        // unchanged.
        const std::vector<std::function<void()>> rebuilds{
            [&] { VQ::RPI::ShaderReloadNotificationBus::Event(m_hit.GetId(), &VQ::RPI::ShaderReloadNotifications::OnShaderAssetReinitialized, m_hit); },
            [&] { ++m_featureProcessor->m_proceduralRevision; },
        };
        for (size_t rebuild = 0; rebuild < rebuilds.size(); ++rebuild)
        {
            // Held, so that the new table cannot take the old one's address.
            const VQ::RHI::ConstPtr<VQ::RHI::RayTracingShaderTable> before(pass->GetRayTracingShaderTable());
            rebuilds[rebuild]();
            EXPECT_EQ(Frame(*pass, "Args"), std::vector<std::string>{ "DispatchRaysIndirect 0 srgs 0" }) << rebuild;
            ASSERT_TRUE(pass->GetRayTracingShaderTable()) << rebuild;
            // The reference was taken before the first rebuild and is still valid, because the
            // indirect buffer object is kept and filled again from the new table.
            EXPECT_EQ(deviceBuffer.GetBuiltFrom(), pass->GetRayTracingShaderTable()->GetDeviceObject<VQ::RHI::DeviceRayTracingShaderTable>(0).get())
                << rebuild << ": the indirect records must be those of the table the frame dispatches";
        }
    }

    TEST_F(RayTracingPassTest, AnIndirectBufferMadeByALaterBuildIsBuiltFromTheTable)
    {
        // The first build finds no indirect pool: frames go on without the buffer until a build can make it.
        m_buffers.reset();
        // The pass is built while the buffer system is gone, so the build reports the missing pool
        // and leaves the indirect buffer null.
        VQ::RHI::Ptr<OpenRayTracingPass> pass = MakeIndirectPass();
        ASSERT_FALSE(pass->GetDispatchRaysIndirectBuffer());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
            "PassSystem: RayTracingPass [Root.Pipeline.RayTracing]: No indirect buffer pool for the dispatch-rays indirect buffer" });
        // This frame makes the shader table. From then on the table counts as unchanged, so after
        // the second build nothing but the new buffer itself can tell the pass that its records
        // have to be written.
        Frame(*pass, "Args");

        m_buffers = std::make_unique<VqTest::Rpi::RunningBufferSystem>();
        // The reset makes the existing tree ready to be built again, so the same pass object goes
        // through a second build, now with a pool.
        m_root->Reset();
        BuildAndInitialize(*m_root);
        ASSERT_TRUE(pass->GetDispatchRaysIndirectBuffer());
        EXPECT_EQ(Frame(*pass, "Args"), std::vector<std::string>{ "DispatchRaysIndirect 0 srgs 0" });
        EXPECT_EQ(DeviceIndirectBuffer(*pass).GetBuiltFrom(),
            pass->GetRayTracingShaderTable()->GetDeviceObject<VQ::RHI::DeviceRayTracingShaderTable>(0).get())
            << "the table did not change, but the new buffer never held its records";
    }

    TEST_F(RayTracingPassTest, AnIndirectObjectThatFailedToStartIsMadeAgainByTheNextBuild)
    {
        // Until a build makes both, the pass must not dispatch: the GPU would read arguments through a signature,
        // or records from a buffer, that the back end never made.
        struct Case
        {
            const char* m_failingCall;
            std::vector<std::string> m_asserts;
            std::vector<std::string> m_errors;
        };
        // The two objects fail in different ways: the signature raises an assert, the indirect
        // buffer an error of the pass. The lists are compared in full, so neither failure may
        // cause the report of the other.
        const Case cases[] = {
            { "IndirectSignature0.InitInternal", { "Fail to initialize Indirect Buffer Signature" }, {} },
            { "DispatchRaysIndirectBuffer0.InitInternal", {},
                { "PassSystem: RayTracingPass [Root.Pipeline.RayTracing]: Failed to initialize the dispatch-rays indirect buffer" } },
        };
        for (const Case& c : cases)
        {
            // The failure is armed before the pass is made because both objects are created by the
            // build, not by a frame.
            m_rhi->Log().FailOn(c.m_failingCall, VQ::RHI::ResultCode::Fail);
            m_trace.Clear();
            VQ::RHI::Ptr<OpenRayTracingPass> pass = MakeIndirectPass();
            EXPECT_EQ(m_trace.Asserts(), c.m_asserts) << c.m_failingCall;
            std::vector<std::string> errors = m_trace.Errors();
            // Reports of the back end are removed and those that begin with the pass system's
            // prefix stay. Searching backwards from position 0 can match at the start of the text
            // only, which makes this a prefix test.
            std::erase_if(errors, [](const std::string& error) { return error.rfind("PassSystem:", 0) != 0; });
            EXPECT_EQ(errors, c.m_errors) << c.m_failingCall;
            EXPECT_EQ(Frame(*pass, "Args"), std::vector<std::string>{}) << c.m_failingCall;

            m_rhi->Log().StopFailing(c.m_failingCall);
            m_trace.Clear();
            // The pass is built again in place. A half-made object left by the first build must
            // not be taken for a finished one, which the checks for initialized objects below
            // confirm.
            m_root->Reset();
            BuildAndInitialize(*m_root);
            EXPECT_TRUE(m_trace.Asserts().empty()) << c.m_failingCall;
            ASSERT_TRUE(pass->GetDispatchRaysIndirectBuffer()) << c.m_failingCall;
            EXPECT_TRUE(pass->GetDispatchRaysIndirectBuffer()->GetDeviceDispatchRaysIndirectBuffer(0)->IsInitialized()) << c.m_failingCall;
            EXPECT_EQ(Frame(*pass, "Args"), std::vector<std::string>{ "DispatchRaysIndirect 0 srgs 0" }) << c.m_failingCall;
            const VQ::RHI::DispatchRaysArguments& arguments = pass->GetDispatchRaysItem().GetArguments();
            ASSERT_EQ(arguments.m_type, VQ::RHI::DispatchRaysType::Indirect) << c.m_failingCall;
            ASSERT_NE(arguments.m_indirect.m_indirectBufferView, nullptr) << c.m_failingCall;
            // The signature is checked through the view, because the view is what the dispatch
            // hands to the device.
            EXPECT_TRUE(arguments.m_indirect.m_indirectBufferView->GetSignature()->IsInitialized()) << c.m_failingCall;
            EXPECT_EQ(DeviceIndirectBuffer(*pass).GetBuiltFrom(),
                pass->GetRayTracingShaderTable()->GetDeviceObject<VQ::RHI::DeviceRayTracingShaderTable>(0).get())
                << c.m_failingCall;
            m_trace.Clear();
        }
    }

    TEST_F(RayTracingPassTest, ATableADeviceCouldNotMakeDispatchesNothingAndTheNextFrameMakesItAgain)
    {
        VQ::RHI::Ptr<OpenRayTracingPass> pass = MakePass(Data());
        // The failure is armed after the pass is built: the table is made by a frame's compile, so
        // the build itself is not affected.
        m_rhi->Log().FailOn("Factory.CreateRayTracingShaderTable", VQ::RHI::ResultCode::Fail);
        m_trace.Clear();
        EXPECT_EQ(Frame(*pass), std::vector<std::string>{}) << "the GPU would trace through a table the device does not have";
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "DeviceRayTracingShaderTable: Failed to create RHI::DeviceRayTracingShaderTable",
                                        "PassSystem: RayTracingPass [Root.Pipeline.RayTracing]: The shader table could not be made on device 0" }));

        // The feature processor's revision is the same: only the missing table brings the new one.
        m_rhi->Log().StopFailing("Factory.CreateRayTracingShaderTable");
        EXPECT_EQ(Frame(*pass), std::vector<std::string>{ "DispatchRays 1x1x1 srgs 0" });
        ASSERT_TRUE(pass->GetRayTracingShaderTable());
        // The device's own item is examined because it is what a command list works from. It has
        // to point at the new device table and not keep the null of the failed frame.
        const VQ::RHI::DeviceDispatchRaysItem* item = pass->GetDispatchRaysItem().GetDeviceDispatchRaysItem(0);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->m_rayTracingShaderTable, pass->GetRayTracingShaderTable()->GetDeviceObject<VQ::RHI::DeviceRayTracingShaderTable>(0).get());
        // The comparison above would also hold for two null pointers; this one rules that out.
        EXPECT_NE(item->m_rayTracingShaderTable, nullptr);
    }

    TEST_F(RayTracingPassTest, ATableTheBackEndCouldNotBuildDispatchesNothingAndTheNextFrameBuildsItAgain)
    {
        VQ::RHI::Ptr<OpenRayTracingPass> pass = MakePass(Data());
        // This refers to the back end's own queue, so the lambda below sees the tables that a
        // compile adds to it. It is emptied first so that the count starts from the pass's own
        // table.
        std::vector<VQ::RHI::Ptr<VQ::RHI::DeviceRayTracingShaderTable>>& queued = m_rhi->System().m_queuedShaderTables;
        queued.clear();
        m_rhi->Log().FailOn("ShaderTable0.BuildInternal", VQ::RHI::ResultCode::Fail);
        m_trace.Clear();
        // A frame as the scheduler runs it: the compile queues the table, the queued tables are built, the lists
        // are recorded.
        const auto frame = [&]
        {
            DatabaseBuilder builder;
            pass->FrameBegin(Pass::FramePrepareParams(&builder));
            pass->CompileResources(VQ::RHI::FrameGraphCompileContext(builder.m_database, pass->GetScopeId()));
            // One table is expected in the queue in both frames. In the second frame this proves
            // that the compile made a new table, since an unchanged one would not be queued again.
            EXPECT_EQ(queued.size(), 1u);
            for (const auto& table : queued)
            {
                // The build happens between compile and command list. A failure therefore becomes
                // known after the pass has finished compiling, and the command list step has to
                // notice it.
                table->BuildQueued();
            }
            queued.clear();
            return Record(*pass);
        };
        EXPECT_EQ(frame(), std::vector<std::string>{}) << "the GPU would trace through records that were never written";
        EXPECT_EQ(m_trace.Errors(),
            std::vector<std::string>{ "PassSystem: RayTracingPass [Root.Pipeline.RayTracing]: The shader table could not be built on device 0" });

        // The feature processor's revision is the same: only the failed build brings the new table.
        const VQ::RHI::RayTracingShaderTable* failed = pass->GetRayTracingShaderTable();
        m_rhi->Log().StopFailing("ShaderTable0.BuildInternal");
        EXPECT_EQ(frame(), std::vector<std::string>{ "DispatchRays 1x1x1 srgs 0" });
        EXPECT_NE(pass->GetRayTracingShaderTable(), failed);
        // One build failed and one succeeded. A higher count would mean that a table was built
        // more often than once per frame.
        EXPECT_EQ(m_rhi->Log().Count("ShaderTable0.BuildInternal"), 2);
    }

    TEST_F(RayTracingPassTest, WithoutItsGlobalPipelineStateThePassMakesNoRayTracingPipelineStateAndDispatchesNothing)
    {
        // The ray generation shader's pipeline state cannot be made: the rays would have no global layout to run with.
        m_rhi->Log().FailOn("Factory.CreatePipelineState", VQ::RHI::ResultCode::Fail);
        VQ::RHI::Ptr<OpenRayTracingPass> pass = MakePass(Data());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Failed to acquire ray tracing global pipeline state" });
        EXPECT_EQ(pass->GetRayTracingPipelineState(), nullptr);
        EXPECT_EQ(pass->GetDispatchRaysItem().GetRayTracingPipelineState(), nullptr);
        EXPECT_EQ(Frame(*pass), std::vector<std::string>{});
        // A shader table refers to a ray-tracing pipeline state, so without one the frame makes no
        // table either, and the command list stays empty.
        EXPECT_EQ(pass->GetRayTracingShaderTable(), nullptr);
    }

    TEST_F(RayTracingPassTest, AnIndirectBufferWhoseBuildFailedIsBuiltAgainAndNothingIsDispatchedFromItMeanwhile)
    {
        VQ::RHI::Ptr<OpenRayTracingPass> pass = MakeIndirectPass();
        ASSERT_TRUE(pass->GetDispatchRaysIndirectBuffer());
        const auto& deviceBuffer = DeviceIndirectBuffer(*pass);

        // The records the GPU would read are not those of the table: nothing is dispatched from them.
        m_rhi->Log().FailOn("DispatchRaysIndirectBuffer0.BuildInternal", VQ::RHI::ResultCode::Fail);
        m_trace.Clear();
        EXPECT_EQ(Frame(*pass, "Args"), std::vector<std::string>{});
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "PassSystem: RayTracingPass [Root.Pipeline.RayTracing]: Failed to build the "
                                                              "dispatch-rays indirect buffer from the shader table" });
        m_rhi->Log().StopFailing("DispatchRaysIndirectBuffer0.BuildInternal");
        // Neither the table nor a revision has changed since the failure. The frame dispatches
        // because the pass does not count a failed build as done.
        EXPECT_EQ(Frame(*pass, "Args"), std::vector<std::string>{ "DispatchRaysIndirect 0 srgs 0" });
        // The count includes the failed attempt: one failure and one success make two.
        EXPECT_EQ(m_rhi->Log().Count("DispatchRaysIndirectBuffer0.BuildInternal"), 2);
        EXPECT_EQ(deviceBuffer.GetBuiltFrom(), pass->GetRayTracingShaderTable()->GetDeviceObject<VQ::RHI::DeviceRayTracingShaderTable>(0).get());
    }

    TEST_F(RayTracingPassTest, MissingOrMisusedIndirectSlotsAndBothDispatchModesAreReported)
    {
        struct Case
        {
            const char* m_slotName;
            bool m_alsoFullscreen;
            std::vector<PassSlot> m_slots;
            const char* m_assert;
        };
        // The slot cases differ in what is wrong: no usable slot, a name that is not there, and a
        // slot with another usage. The last case is valid apart from having both modes switched
        // on, and its report carries the pass's short name where the others carry the full path.
        const Case cases[] = {
            { "", false, { BufferSlot("Data", VQ::RHI::ScopeAttachmentUsage::Shader) },
                "[RaytracingPass 'Root.Pipeline.RayTracing']: No valid indirect dispatch buffer slot found." },
            { "Missing", false, { BufferSlot("Args", VQ::RHI::ScopeAttachmentUsage::Indirect) },
                "[RaytracingPass 'Root.Pipeline.RayTracing']: Indirect dispatch buffer slot Missing not found." },
            { "Data", false, { BufferSlot("Data", VQ::RHI::ScopeAttachmentUsage::Shader) },
                "[RaytracingPass 'Root.Pipeline.RayTracing']: Indirect dispatch buffer slot Data needs ScopeAttachmentUsage::Indirect." },
            { "Args", true, { BufferSlot("Args", VQ::RHI::ScopeAttachmentUsage::Indirect) },
                "[RaytracingPass 'RayTracing']: Only one of the dispatch options (indirect, fullscreen) can be active" },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            auto data = Data();
            data->m_indirectDispatch = true;
            data->m_fullscreenDispatch = c.m_alsoFullscreen;
            data->m_indirectDispatchBufferSlotName = VQ::Name(c.m_slotName);
            VQ::RHI::Ptr<OpenRayTracingPass> pass = MakePass(data, c.m_slots);
            // The whole list is compared, so a case may raise its own assert and no other, and the
            // build alone has to raise it.
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ c.m_assert }) << c.m_slotName;
            if (c.m_alsoFullscreen)
            {
                // With both modes on the pass still works: the indirect arguments are used and the
                // fullscreen size is ignored.
                EXPECT_EQ(Frame(*pass, "Args"), std::vector<std::string>{ "DispatchRaysIndirect 0 srgs 0" }) << "indirect wins";
            }
            else
            {
                // Without a slot the frame graph hands over as indirect arguments, nothing is dispatched.
                const bool hasSlot = pass->FindAttachmentBinding(VQ::Name(c.m_slotName)) != nullptr;
                EXPECT_EQ(Frame(*pass, hasSlot ? c.m_slotName : nullptr), std::vector<std::string>{}) << c.m_slotName;
            }
        }
    }
} // namespace

namespace
{
    TEST_F(RayTracingPassTest, TheRevisionRebuildsTheTableAndTheProceduralTypesRebuildThePipelineState)
    {
        VQ::RHI::Ptr<OpenRayTracingPass> pass = MakeProceduralPass();
        const VQ::Data::Asset<ShaderAsset> intersection = RayShader({});
        ASSERT_TRUE(pass->GetRayTracingPipelineState());
        const auto& built = pass->GetRayTracingPipelineState()->GetDescriptor();
        // Four assets give four libraries in the order ray generation, closest hit, procedural
        // closest hit, miss, which puts the procedural one at index 2. Intersection libraries are
        // added behind them.
        ASSERT_EQ(built.m_shaderLibraries.size(), 4u);
        EXPECT_EQ(built.m_shaderLibraries[2].m_closestHitShaderName, VQ::Name("ProceduralHit"));
        // The first frame makes the table that the following steps compare with.
        Frame(*pass);

        // Only the revision: a new table over the same pipeline state.
        // Held, so that a rebuilt object cannot take the old one's address.
        const VQ::RHI::ConstPtr<VQ::RHI::RayTracingPipelineState> pipelineState(pass->GetRayTracingPipelineState());
        const VQ::RHI::ConstPtr<VQ::RHI::RayTracingShaderTable> table(pass->GetRayTracingShaderTable());
        ++m_featureProcessor->m_revision;
        NotificationRecorder recorder;
        recorder.BusConnect(m_scene->GetId());
        // Events that arrived while connecting are dropped, so the list shows what the next frame
        // causes.
        recorder.m_events.clear();
        Frame(*pass);
        EXPECT_NE(pass->GetRayTracingShaderTable(), table.get());
        EXPECT_EQ(pass->GetRayTracingPipelineState(), pipelineState.get());
        // A new table alone is the pass's own affair. A notice goes out when the pipeline state
        // changes, as the next step shows.
        EXPECT_TRUE(recorder.m_events.empty());

        // New procedural types: a new pipeline state with their intersection libraries and hit groups, and a table naming them.
        for (const char* name : { "Sphere", "Box" })
        {
            // Both types use the same intersection shader asset but differ in entry name,
            // "SphereIntersection" and "BoxIntersection", so they can be told apart in the
            // libraries and the hit groups.
            m_featureProcessor->m_types.push_back(
                { VQ::Name(name), VQ::RPI::Shader::FindOrCreate(intersection), VQ::Name((std::string(name) + "Intersection").c_str()) });
        }
        m_featureProcessor->m_proceduralRevision = 1;
        EXPECT_EQ(Frame(*pass), std::vector<std::string>{ "DispatchRays 1x1x1 srgs 0" });
        EXPECT_EQ(recorder.m_events, std::vector<std::string>{ "Changed RenderPipeline 1" });
        ASSERT_NE(pass->GetRayTracingPipelineState(), pipelineState.get());
        const auto& rebuilt = pass->GetRayTracingPipelineState()->GetDescriptor();
        // The four libraries of the first build and one for each of the two types make six. The
        // types get separate libraries even though they share an asset.
        ASSERT_EQ(rebuilt.m_shaderLibraries.size(), 6u);
        EXPECT_EQ(rebuilt.m_shaderLibraries[4].m_intersectionShaderName, VQ::Name("SphereIntersection"));
        EXPECT_EQ(rebuilt.m_shaderLibraries[5].m_intersectionShaderName, VQ::Name("BoxIntersection"));
        // The ordinary hit group stays first and the types follow in the order they were added: 1
        // + 2 = 3.
        ASSERT_EQ(rebuilt.m_hitGroups.size(), 3u);
        EXPECT_EQ(rebuilt.m_hitGroups[1].m_hitGroupName, VQ::Name("Sphere"));
        // Both parts come together in the type's hit group: the closest-hit entry from the pass
        // data and the intersection entry from the type.
        EXPECT_EQ(rebuilt.m_hitGroups[1].m_closestHitShaderName, VQ::Name("ProceduralHit"));
        EXPECT_EQ(rebuilt.m_hitGroups[1].m_intersectionShaderName, VQ::Name("SphereIntersection"));
        EXPECT_EQ(Names(TableOf(*pass)->m_hitGroupRecords), (std::vector<std::string>{ "HitGroup", "Sphere", "Box" }));
        // A table built over the earlier pipeline state would name hit groups that state does not
        // have, so the table has to belong to the new one.
        EXPECT_EQ(TableOf(*pass)->m_rayTracingPipelineState.get(), pass->GetRayTracingPipelineState()->GetDeviceObject<VQ::RHI::DeviceRayTracingPipelineState>(0).get());

        recorder.m_events.clear();
        Frame(*pass);
        EXPECT_TRUE(recorder.m_events.empty()) << "the stored revision is not rebuilt again";
        recorder.BusDisconnect();
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(RayTracingPassTest, ProceduralTypesAddedWhileTheRebuildIsToldRebuildThePipelineStateAgain)
    {
        VQ::RHI::Ptr<OpenRayTracingPass> pass = MakeProceduralPass();
        const VQ::Data::Asset<ShaderAsset> intersection = RayShader({});
        Frame(*pass);

        // Adding a type raises the counter along with it; the pass looks at the counter and would
        // not see a longer list by itself.
        const auto addType = [this, &intersection](const char* name)
        {
            m_featureProcessor->m_types.push_back(
                { VQ::Name(name), VQ::RPI::Shader::FindOrCreate(intersection), VQ::Name((std::string(name) + "Intersection").c_str()) });
            ++m_featureProcessor->m_proceduralRevision;
        };
        // Something told of the changed pipeline answers with a type of its own.
        NotificationRecorder recorder;
        recorder.BusConnect(m_scene->GetId());
        recorder.m_events.clear();
        bool answered = false;
        // The answer is given once. Since the answer leads to another rebuild and another notice,
        // answering each time would keep adding types.
        recorder.m_onEvent = [&answered, &addType](const std::string&)
        {
            if (!answered)
            {
                answered = true;
                addType("Box");
            }
        };
        addType("Sphere");
        // The first frame rebuilds for "Sphere" and sends its notice, during which "Box" arrives
        // and raises the counter from 1 to 2. The second frame has to find that change. If the
        // pass stored the counter as it stands after the notice, "Box" would be missed.
        Frame(*pass);
        Frame(*pass);
        EXPECT_EQ(recorder.m_events, (std::vector<std::string>{ "Changed RenderPipeline 1", "Changed RenderPipeline 1" }));
        ASSERT_TRUE(pass->GetRayTracingPipelineState());
        std::vector<std::string> hitGroups;
        for (const auto& hitGroup : pass->GetRayTracingPipelineState()->GetDescriptor().m_hitGroups)
        {
            hitGroups.emplace_back(hitGroup.m_hitGroupName.GetCStr());
        }
        // Both types are present after the second rebuild, in the order they were added, and the
        // table's records agree with the pipeline state.
        EXPECT_EQ(hitGroups, (std::vector<std::string>{ "HitGroup", "Sphere", "Box" }));
        EXPECT_EQ(Names(TableOf(*pass)->m_hitGroupRecords), (std::vector<std::string>{ "HitGroup", "Sphere", "Box" }));
        recorder.BusDisconnect();
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(RayTracingPassTest, AListenerOfTheRebuildThatDisablesTheFeatureLeavesThePassSilent)
    {
        VQ::RHI::Ptr<OpenRayTracingPass> pass = MakeProceduralPass();
        const VQ::Data::Asset<ShaderAsset> intersection = RayShader({});
        Frame(*pass);

        // Something told of the changed pipeline turns ray tracing off: the processor the pass compiles for goes.
        NotificationRecorder recorder;
        recorder.BusConnect(m_scene->GetId());
        // The notice reaches the listener in the middle of the pass's compile, so the processor
        // disappears while the pass is working for it. The pass has to ask for it again
        // afterwards.
        recorder.m_onEvent = [this](const std::string&)
        {
            if (m_featureProcessor)
            {
                // The fixture's pointer is cleared before the scene destroys the processor. It
                // then also serves as the sign that the listener ran, and keeps a second notice
                // from disabling it twice.
                m_featureProcessor = nullptr;
                m_scene->DisableFeatureProcessor(VQ::Name("TestRayTracingFeatureProcessor"));
            }
        };
        m_featureProcessor->m_types.push_back({ VQ::Name("Sphere"), VQ::RPI::Shader::FindOrCreate(intersection), VQ::Name("SphereIntersection") });
        m_featureProcessor->m_proceduralRevision = 1;
        DatabaseBuilder builder;
        // The steps are called one by one, without a command list, so the state can be examined
        // between the compile and the end of the frame.
        pass->FrameBegin(Pass::FramePrepareParams(&builder));
        pass->CompileResources(VQ::RHI::FrameGraphCompileContext(builder.m_database, pass->GetScopeId()));
        EXPECT_EQ(m_featureProcessor, nullptr) << "the listener was not told";
        EXPECT_EQ(m_scene->GetFeatureProcessor<VQ::Render::RayTracingFeatureProcessorInterface>(), nullptr);
        EXPECT_EQ(pass->GetRayTracingShaderTable(), nullptr) << "a table was built for a processor already gone";
        pass->FrameEnd();
        // Whether the pass is enabled follows the scene's present processors, so it turns off
        // without being built again.
        EXPECT_FALSE(pass->IsEnabled());
        recorder.BusDisconnect();
    }

    TEST_F(RayTracingPassTest, AFeatureProcessorThatReplacesTheLastGetsAPipelineStateAndTableOfItsOwn)
    {
        m_procedural = RayShader({}, { "", "NoFloat16" });
        const VQ::Data::Asset<ShaderAsset> intersection = RayShader({});
        auto data = Data();
        data->m_proceduralClosestHitShaderAsset = Reference(m_procedural, "shaders/procedural.vqshader");
        data->m_proceduralClosestHitShaderName = "ProceduralHit";
        const auto hitGroups = [](const OpenRayTracingPass& pass)
        {
            std::vector<std::string> names;
            for (const auto& hitGroup : pass.GetRayTracingPipelineState()->GetDescriptor().m_hitGroups)
            {
                names.emplace_back(hitGroup.m_hitGroupName.GetCStr());
            }
            return names;
        };
        // Each feature processor counts both revisions from its own start: the replacement's equal the last one's.
        const auto withType = [&intersection](TestRayTracingFeatureProcessor& feature, const char* name)
        {
            // The list is replaced, not extended, so a processor offers exactly one type and the
            // hit groups show which processor the pass was built for.
            feature.m_types = { { VQ::Name(name), VQ::RPI::Shader::FindOrCreate(intersection),
                VQ::Name((std::string(name) + "Intersection").c_str()) } };
            feature.m_proceduralRevision = 1;
        };
        // The type is set before the pass is made, so the first pipeline state already contains
        // "Box" and the stored counter is already 1.
        withType(*m_featureProcessor, "Box");
        VQ::RHI::Ptr<OpenRayTracingPass> pass = MakePass(data);
        EXPECT_EQ(Frame(*pass), std::vector<std::string>{ "DispatchRays 1x1x1 srgs 0" });
        ASSERT_TRUE(pass->GetRayTracingPipelineState());
        EXPECT_EQ(hitGroups(*pass), (std::vector<std::string>{ "HitGroup", "Box" }));

        m_scene->DisableFeatureProcessor(VQ::Name(m_featureProcessor->RTTI_GetTypeName()));
        auto replacement = std::make_unique<TestRayTracingFeatureProcessor>();
        // The pointer is moved to the replacement before MakeTlasTraceable is called, which
        // reaches the pools and the TLAS through it. The scene takes ownership once the processor
        // is complete.
        m_featureProcessor = replacement.get();
        m_featureProcessor->m_pools->Init(1);
        MakeTlasTraceable();
        withType(*m_featureProcessor, "Sphere");
        m_scene->AddFeatureProcessor(std::move(replacement));

        EXPECT_EQ(Frame(*pass), std::vector<std::string>{ "DispatchRays 1x1x1 srgs 0" });
        ASSERT_TRUE(pass->GetRayTracingPipelineState());
        // Both counters read 1 before and after the exchange, so comparing numbers would keep the
        // pipeline state with "Box". The pass has to notice that the processor itself is another
        // one.
        EXPECT_EQ(hitGroups(*pass), (std::vector<std::string>{ "HitGroup", "Sphere" }));
        EXPECT_EQ(Names(TableOf(*pass)->m_hitGroupRecords), (std::vector<std::string>{ "HitGroup", "Sphere" }));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(RayTracingPassTest, WithoutAProceduralClosestHitTheTypesGetNoLibrariesHitGroupsOrRecords)
    {
        const VQ::Data::Asset<ShaderAsset> intersection = RayShader({});
        m_featureProcessor->m_types.push_back({ VQ::Name("Sphere"), VQ::RPI::Shader::FindOrCreate(intersection), VQ::Name("SphereIntersection") });
        m_featureProcessor->m_proceduralRevision = 1;
        VQ::RHI::Ptr<OpenRayTracingPass> pass = MakePass(Data());
        Frame(*pass);
        const auto& descriptor = pass->GetRayTracingPipelineState()->GetDescriptor();
        // The type would add a library, a hit group and a record, but its hit group needs a
        // closest-hit entry that this pass data does not name. What remains are the three
        // libraries and the one group of an ordinary pass.
        EXPECT_EQ(descriptor.m_shaderLibraries.size(), 3u);
        EXPECT_EQ(descriptor.m_hitGroups.size(), 1u);
        EXPECT_EQ(Names(TableOf(*pass)->m_hitGroupRecords), std::vector<std::string>{ "HitGroup" });
    }

    TEST_F(RayTracingPassTest, TheFrameGroupsAreDispatchedInBindingSlotOrderWithTheMaterialExtensionBuffer)
    {
        // The group sits at slot 3 and has one buffer input, which the pass fills with the buffer
        // that the material extension processor offers.
        auto materialLayout = SrgLayout("ReflectionFallbackPbrExtSrg", 3);
        materialLayout->AddShaderInput(VQ::RHI::ShaderInputBufferDescriptor(VQ::Name("m_fallbackPBRMaterialExt"),
            VQ::RHI::ShaderInputBufferAccess::Read, VQ::RHI::ShaderInputBufferType::Structured, 1, 4, 0, 0));
        // Declared in another order than the slots, and filled 0, 3, 1.
        m_rayGeneration = RayShader({ SrgLayout("RayTracingSceneSrg", 1), materialLayout, GlobalLayout() });
        // The scene group is made from an asset of its own, with the name and slot that the ray
        // generation shader declares, so it fits the place at slot 1.
        const VQ::Data::Asset<ShaderAsset> sceneGroupAsset = CreateCommonSrgsAsset({ SrgLayout("RayTracingSceneSrg", 1) });
        m_featureProcessor->m_sceneSrg = VQ::RPI::ShaderResourceGroup::Create(sceneGroupAsset, DefaultSupervariantIndex, VQ::Name("RayTracingSceneSrg"));
        ASSERT_TRUE(m_featureProcessor->m_sceneSrg);

        auto materialExtension = std::make_unique<TestMaterialExtensionFeatureProcessor>();
        VQ::RPI::CommonBufferDescriptor bufferDescriptor;
        bufferDescriptor.m_bufferName = "FallbackPbrExt";
        bufferDescriptor.m_poolType = VQ::RPI::CommonBufferPoolType::ReadOnly;
        bufferDescriptor.m_elementSize = 4;
        bufferDescriptor.m_byteCount = 16;
        materialExtension->m_buffer = m_buffers->System().CreateBufferFromCommonPool(bufferDescriptor);
        ASSERT_TRUE(materialExtension->m_buffer);
        // The view's address is taken now because the processor is moved into the scene on the
        // next line. The view lives on, as the processor keeps the buffer.
        const VQ::RHI::BufferView* extensionView = materialExtension->m_buffer->GetBufferView();
        m_scene->AddFeatureProcessor(std::move(materialExtension));

        VQ::RHI::Ptr<OpenRayTracingPass> pass = MakePass(Data());
        ASSERT_TRUE(pass->GetMaterialExtensionSrg());
        // The groups are recorded by rising slot number, 0 1 3, whatever the order of declaration
        // or filling.
        EXPECT_EQ(Frame(*pass), std::vector<std::string>{ "DispatchRays 1x1x1 srgs 0 1 3" });
        VQ::RHI::ShaderInputNameIndex extension("m_fallbackPBRMaterialExt");
        EXPECT_EQ(pass->GetMaterialExtensionSrg()->GetBufferView(extension).get(), extensionView);
        // Without emptying the list at the end of a frame the second dispatch would name the
        // groups of both frames.
        EXPECT_EQ(Frame(*pass), std::vector<std::string>{ "DispatchRays 1x1x1 srgs 0 1 3" }) << "the list is emptied at frame end";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(RayTracingPassTest, AReloadOfAnyOfItsShadersRebuildsThePipelineStateAndTheNextFrameTheTable)
    {
        const VQ::Data::Asset<ShaderAsset> watched = RayShader({});
        auto data = Data();
        // The watched shader gives no entry to the pipeline state; it is named in the pass data so
        // that a reload of it renews the pass as well.
        data->m_reloadWatchedShaderAsset = Reference(watched, "shaders/watched.vqshader");
        VQ::RHI::Ptr<OpenRayTracingPass> pass = MakePass(data);
        Frame(*pass);
        // One shader that the pipeline uses and one that is merely watched stand for the two ways
        // a shader can matter to the pass.
        for (const VQ::Data::Asset<ShaderAsset>* asset : std::vector<const VQ::Data::Asset<ShaderAsset>*>{ &m_hit, &watched })
        {
            const VQ::RHI::ConstPtr<VQ::RHI::RayTracingPipelineState> before(pass->GetRayTracingPipelineState());
            VQ::RPI::ShaderReloadNotificationBus::Event(
                asset->GetId(), &VQ::RPI::ShaderReloadNotifications::OnShaderAssetReinitialized, *asset);
            // The notice itself brings the new pipeline state, before a frame runs. The table
            // waits, because it is made by a compile.
            EXPECT_NE(pass->GetRayTracingPipelineState(), before.get());
            EXPECT_FALSE(pass->GetRayTracingShaderTable()) << "dropped until the next compile";
            EXPECT_EQ(Frame(*pass), std::vector<std::string>{ "DispatchRays 1x1x1 srgs 0" });
            EXPECT_TRUE(pass->GetRayTracingShaderTable());
        }
    }

    // The global group is made from the ray generation shader's layout at slot 0: a reload that takes that layout away
    // leaves the pass no group of the shader before to bind to the rays of one that does not declare it.
    TEST_F(RayTracingPassTest, AReloadedRayGenerationShaderWithoutAGlobalGroupDispatchesWithoutTheOldOne)
    {
        VQ::RHI::Ptr<OpenRayTracingPass> pass = MakePass(Data());
        ASSERT_EQ(Frame(*pass), std::vector<std::string>{ "DispatchRays 1x1x1 srgs 0" });

        // The reloaded asset takes the id of the ray generation shader, so it replaces that
        // shader, and its one group is at slot 1, which leaves slot 0 empty.
        const VQ::Data::Asset<ShaderAsset> reloaded = RayShader({ SrgLayout("RayTracingSceneSrg", 1) }, { "" }, m_rayGeneration.GetId());
        ASSERT_TRUE(reloaded);
        ReloadShader(m_rayGeneration, reloaded);
        // Before the pass is judged, this checks that the shader in use really is the reloaded
        // one; otherwise a dispatch without groups could not be explained by the reload.
        const VQ::Data::Instance<VQ::RPI::Shader> held = VQ::RPI::Shader::FindOrCreate(reloaded);
        ASSERT_TRUE(held);
        ASSERT_EQ(held->FindShaderResourceGroupLayout(0u), nullptr) << "the reload did not reach the shader";
        const std::vector<std::string> errors = m_trace.Errors();
        // Other errors may accompany the reload, so the pass's own message is counted and not
        // compared with the whole list.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), "PassSystem: RayTracingPass [Root.Pipeline.RayTracing] Failed to find RayTracingGlobalSrg layout"), 1);
        EXPECT_EQ(pass->GetShaderResourceGroup(), nullptr);
        // The pass still dispatches, with no slot number after "srgs": no global group exists, and
        // the test's feature processor supplies no scene group for slot 1.
        EXPECT_EQ(Frame(*pass), std::vector<std::string>{ "DispatchRays 1x1x1 srgs" });
    }

    TEST_F(RayTracingPassTest, APassThatCannotTraceRecordsNothing)
    {
        struct Case
        {
            const char* m_what;
            // The pass data is handed over as a reference to the pointer, so a case can change its
            // contents or take it away altogether.
            std::function<void(TestRayTracingFeatureProcessor&, std::shared_ptr<RayTracingPassData>&)> m_arrange;
            std::vector<std::string> m_errors;
            std::vector<std::string> m_asserts;
        };
        // The missing TLAS buffer and the missing geometry are expected to pass without a report,
        // as a scene may simply have nothing to trace yet. The other three cases have to explain
        // themselves.
        const Case cases[] = {
            { "no pass data", [](TestRayTracingFeatureProcessor&, std::shared_ptr<RayTracingPassData>& data) { data = nullptr; },
                { "PassSystem: RayTracingPass [RayTracing]: Invalid RayTracingPassData" }, {} },
            { "a shader that does not load",
                [](TestRayTracingFeatureProcessor&, std::shared_ptr<RayTracingPassData>& data)
                {
                    // A random id belongs to no asset, so the load fails, and the report can name
                    // the shader by its path alone.
                    data->m_missShaderAsset.m_assetId = VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0);
                    data->m_missShaderAsset.m_filePath = "shaders/none.vqshader";
                },
                {}, { "Failed to load shader shaders/none.vqshader" } },
            { "no TLAS buffer", [](TestRayTracingFeatureProcessor& feature, std::shared_ptr<RayTracingPassData>&)
                { feature.m_tlas = new VQ::RHI::RayTracingTlas(); }, {}, {} },
            { "no geometry", [](TestRayTracingFeatureProcessor& feature, std::shared_ptr<RayTracingPassData>&) { feature.m_hasGeometry = false; },
                {}, {} },
            { "a device without acceleration structures",
                [](TestRayTracingFeatureProcessor& feature, std::shared_ptr<RayTracingPassData>&) { feature.m_deviceMask = 0b10; }, {},
                { "RayTracingPass cannot run on a device without a RayTracingAccelerationStructurePass" } },
        };
        for (const Case& c : cases)
        {
            auto data = Data();
            c.m_arrange(*m_featureProcessor, data);
            // The trace is cleared after the arrangement and before the build, so reports of the
            // build and of the frame are both in the lists compared below.
            m_trace.Clear();
            VQ::RHI::Ptr<OpenRayTracingPass> pass = MakePass(data);
            EXPECT_TRUE(Frame(*pass).empty()) << c.m_what;
            // The asset system's own reports of a missing shader are not the pass's.
            std::vector<std::string> errors = m_trace.Errors();
            std::erase_if(errors, [](const std::string& error) { return error.rfind("PassSystem:", 0) != 0; });
            EXPECT_EQ(errors, c.m_errors) << c.m_what;
            EXPECT_EQ(m_trace.Asserts(), c.m_asserts) << c.m_what;
            // The processor is shared by all cases and is put back to a traceable state here. The
            // new TLAS has to be in place before the call that gives it a buffer.
            m_featureProcessor->m_tlas = new VQ::RHI::RayTracingTlas();
            MakeTlasTraceable();
            m_featureProcessor->m_hasGeometry = true;
            m_featureProcessor->m_deviceMask = 1;
        }
    }

    TEST_F(RayTracingPassTest, WithoutRayTracingDevicesOrTheFeatureThePassIsOff)
    {
        // The mask is cleared before the pass is made. Being off for lack of a device is an
        // ordinary state, so neither an error nor an assert is expected.
        m_rhi->System().m_rayTracingSupport = 0;
        VQ::RHI::Ptr<OpenRayTracingPass> unsupported = MakePass(Data());
        EXPECT_FALSE(unsupported->IsEnabled());
        EXPECT_FALSE(unsupported->GetRayTracingPipelineState());
        EXPECT_EQ(unsupported->GetDispatchRaysItem().GetDeviceDispatchRaysItemCount(), 0u);
        EXPECT_TRUE(m_trace.Errors().empty());
        EXPECT_TRUE(m_trace.Asserts().empty());

        m_rhi->System().m_rayTracingSupport = 1;
        VQ::RHI::Ptr<OpenRayTracingPass> pass = MakePass(Data());
        ASSERT_TRUE(pass->IsEnabled());
        // Without a render pipeline the pass has no way to the scene and its feature processor,
        // although both still exist.
        m_root->SetRenderPipeline(nullptr);
        EXPECT_FALSE(pass->IsEnabled());
        m_trace.Clear();
        // The fixture calls the steps of the frame directly, even for a pass that is off. That is
        // how the three steps each come to report the missing processor.
        EXPECT_TRUE(Frame(*pass).empty());
        const std::string missing = "RayTracingPass requires the RayTracingFeatureProcessor";
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ missing, missing, missing })) << "setup, compile and command list";
    }
} // namespace
