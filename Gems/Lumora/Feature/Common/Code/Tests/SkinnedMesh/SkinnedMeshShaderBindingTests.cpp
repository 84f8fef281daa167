/*
 * Checks that skinned mesh input buffers write their views and constants into the matching inputs
 * of a shader resource group, and that inputs missing from the group are reported. The fixture
 * brings up the asset handlers and the RHI, shader, buffer and model systems, while Group() builds
 * the layout, either whole or cut down to the positions. Both tests build a one-mesh model, bind
 * it, then add a morph target and bind its deltas to the same group. Results are read back from
 * the group and from m_trace, which the second test clears between steps so that each comparison
 * covers one call.
 */
#include "SkinnedMeshTestServices.h"

#include <SkinnedMesh/SkinnedMeshInputBuffers.h>

#include <Tests/RPI/ShaderAssetTestFixture.h>

#include <Lumora/RPI.Public/Model/ModelSystem.h>
#include <Lumora/RPI.Public/Shader/ShaderSystem.h>
#include <Lumora/RPI.Reflect/Model/ModelAssetHandler.h>

#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>

#include <RHI/TestRhiEnvironment.h>
#include <RPI/RunningBufferSystem.h>

#include <cstring>

namespace SkinnedMeshTest
{
    namespace
    {
        using namespace VQ::RPI;

        //! The skinning shader's per-instance group, with or without the inputs a mesh binds.
        class SkinnedMeshShaderBindingTest : public RpiTest::ShaderAssetTest
        {
        protected:
            void SetUp() override
            {
                ShaderAssetTest::SetUp();
                ModelLodAsset::Reflect(&Context());
                ModelAsset::Reflect(&Context());
                VQ::Data::AssetManager::Instance().RegisterHandler(new AssetHandler<ModelLodAsset>(), ModelLodAsset::RTTI_Type());
                VQ::Data::AssetManager::Instance().RegisterHandler(new ModelAssetHandler(), ModelAsset::RTTI_Type());
                m_rhi = std::make_unique<VqTest::Rhi::TestRhiEnvironment>(1);
                m_shaders = std::make_unique<ShaderSystem>();
                m_shaders->Init();
                m_buffers = std::make_unique<VqTest::Rpi::RunningBufferSystem>();
                ModelSystem::Init();
                // Constructing this registers the stream table that holds the shader input names,
                // such as m_sourcePositions, which the tests expect to see bound or reported.
                m_streams = std::make_unique<TestStreamProperties>();
                // Messages traced during start-up are dropped here, because the tests compare the
                // whole error list.
                m_trace.Clear();
            }
            // Runs SetUp's order backwards, so each system goes while those created before it
            // still stand. The group asset is let go first: as a fixture member it would otherwise
            // hold its reference past the shutdown of the systems and the base TearDown.
            void TearDown() override
            {
                m_groupAsset = {};
                m_streams.reset();
                ModelSystem::Shutdown();
                m_buffers.reset();
                m_shaders.reset();
                m_rhi.reset();
                ShaderAssetTest::TearDown();
            }

            // Builds a fresh layout and creates the group from it. The asset is kept in
            // m_groupAsset, so a second call in the same test replaces the first one's asset.
            VQ::Data::Instance<ShaderResourceGroup> Group(bool complete)
            {
                using namespace VQ::RHI;
                auto layout = ShaderResourceGroupLayout::Create();
                layout->SetName(VQ::Name("InstanceSrg"));
                layout->SetBindingSlot(2);
                layout->AddShaderInput(
                    ShaderInputBufferDescriptor(VQ::Name("m_sourcePositions"), ShaderInputBufferAccess::Read, ShaderInputBufferType::Typed, 1, 4, 0, 1));
                // Without these inputs the group can take positions only, so weights, deltas and
                // both constants have nowhere to go.
                if (complete)
                {
                    layout->AddShaderInput(ShaderInputBufferDescriptor(
                        VQ::Name("m_sourceBlendWeights"), ShaderInputBufferAccess::Read, ShaderInputBufferType::Typed, 1, 4, 1, 1));
                    layout->AddShaderInput(ShaderInputBufferDescriptor(
                        VQ::Name("m_vertexDeltas"), ShaderInputBufferAccess::Read, ShaderInputBufferType::Structured, 1, 16, 2, 1));
                    // The two constants lie side by side, four bytes each at byte offsets 0 and 4,
                    // which is why Constant() accepts only a raw size of 4.
                    layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("m_numVertices"), 0, 4, 3, 1));
                    layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("m_numInfluencesPerVertex"), 4, 4, 3, 1));
                }
                m_groupAsset = CreateCommonSrgsAsset({ layout });
                return VQ::RPI::ShaderResourceGroup::Create(m_groupAsset, RpiTest::DefaultSupervariantIndex, VQ::Name("InstanceSrg"));
            }

            // Reads a constant back as raw bytes. If the group does not yield exactly four, the
            // result stays 0xFFFFFFFF, a value neither expected count uses, so a failed lookup
            // cannot pass for a bound 100 or 4.
            static uint32_t Constant(ShaderResourceGroup& group, const char* name)
            {
                VQ::RHI::ShaderInputNameIndex index(name);
                const auto raw = group.GetConstantRaw(index);
                uint32_t value = 0xFFFFFFFFu;
                if (raw.size() == 4)
                {
                    std::memcpy(&value, raw.data(), 4);
                }
                return value;
            }

            std::unique_ptr<VqTest::Rhi::TestRhiEnvironment> m_rhi;
            std::unique_ptr<ShaderSystem> m_shaders;
            std::unique_ptr<VqTest::Rpi::RunningBufferSystem> m_buffers;
            std::unique_ptr<TestStreamProperties> m_streams;
            VQ::Data::Asset<ShaderAsset> m_groupAsset;
        };
    } // namespace

    TEST_F(SkinnedMeshShaderBindingTest, AMeshBindsItsInputViewsVertexCountAndInfluences)
    {
        VQStd::intrusive_ptr<SkinnedMeshInputBuffers> inputs(new SkinnedMeshInputBuffers());
        // One mesh of 100 vertices with 4 influences each. The influence count reaches the model
        // only through the size of the weights stream, 400 elements, so the 4 expected below has
        // to follow from 400 / 100.
        inputs->CreateFromModelAsset(ModelMakers::ModelOf({ ModelMakers::SkinnedLod({ { 100, 4 } }) }));
        ASSERT_EQ(inputs->GetLodCount(), 1u);
        VQ::Data::Instance<ShaderResourceGroup> group = Group(true);
        ASSERT_TRUE(group);
        inputs->SetBufferViewsOnShaderResourceGroup(0, 0, group);
        EXPECT_TRUE(m_trace.Errors().empty());
        VQ::RHI::ShaderInputNameIndex positions("m_sourcePositions");
        // Pointers are compared, so the group must hold the very view the mesh owns and not an
        // equal one. Entry 0 is the positions, first in both the mesh's streams and the stream
        // table.
        EXPECT_EQ(group->GetBufferView(positions).get(), inputs->GetLod(0).GetMeshes()[0].m_inputBufferViews[0].second.get());
        EXPECT_EQ(Constant(*group, "m_numVertices"), 100u);
        EXPECT_EQ(Constant(*group, "m_numInfluencesPerVertex"), 4u);

        // The 16-byte element size matches the stride of the structured m_vertexDeltas input in
        // Group().
        const BufferAssetView deltas = ModelMakers::View(ModelMakers::BufferOf(16, 64), 0, 64, 16, VQ::RHI::Format::Unknown);
        MorphTargetMetaAsset::MorphTarget target;
        target.m_numVertices = 10;
        inputs->AddMorphTarget(0, target, &deltas, "Smile", 0.0f, 1.0f);
        inputs->GetMorphTargetInputBuffers(0)[0]->SetBufferViewsOnShaderResourceGroup(group);
        VQ::RHI::ShaderInputNameIndex vertexDeltas("m_vertexDeltas");
        EXPECT_EQ(group->GetBufferView(vertexDeltas).get(), inputs->GetMorphTargetInputBuffers(0)[0]->GetVertexDeltaView().get());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(SkinnedMeshShaderBindingTest, InputsTheGroupLacksAreReportedByName)
    {
        VQStd::intrusive_ptr<SkinnedMeshInputBuffers> inputs(new SkinnedMeshInputBuffers());
        inputs->CreateFromModelAsset(ModelMakers::ModelOf({ ModelMakers::SkinnedLod({ { 10, 2 } }) }));
        VQ::Data::Instance<ShaderResourceGroup> group = Group(false);
        inputs->SetBufferViewsOnShaderResourceGroup(0, 0, group);
        // Whole strings are compared in order. Positions bind without a message, the weights give
        // two (the lookup, then the bind), and each constant gives one.
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{
            "SkinnedMeshInputBuffers: Failed to find shader input index for 'm_sourceBlendWeights' in the skinning compute shader per-instance SRG.",
            "SkinnedMeshInputBuffers: Failed to bind buffer view for m_sourceBlendWeights",
            "SkinnedMeshInputBuffers: Failed to find shader input index for m_numVerticies in the skinning compute shader per-instance SRG.",
            "SkinnedMeshInputBuffers: Failed to find shader input index for m_numInfluencesPerVertex in the skinning compute shader per-instance SRG.",
        }));

        // Clearing leaves only the morph target's own messages for the next comparison.
        m_trace.Clear();
        const BufferAssetView deltas = ModelMakers::View(ModelMakers::BufferOf(16, 64), 0, 64, 16, VQ::RHI::Format::Unknown);
        MorphTargetMetaAsset::MorphTarget target;
        target.m_numVertices = 10;
        inputs->AddMorphTarget(0, target, &deltas, "Smile", 0.0f, 1.0f);
        inputs->GetMorphTargetInputBuffers(0)[0]->SetBufferViewsOnShaderResourceGroup(group);
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{
            "MorphTargetInputBuffers: Failed to find shader input index for m_vertexDeltas in the skinning compute shader per-instance SRG.",
            "MorphTargetInputBuffers: Failed to bind buffer view for vertex deltas" }));

        m_trace.Clear();
        // The LOD has a single mesh, so index 3 is out of range. This is expected as an assert
        // rather than an error, hence the different list.
        inputs->SetBufferViewsOnShaderResourceGroup(0, 3, group);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Lod 0 Mesh 3 out of range for model ''" });
    }
} // namespace SkinnedMeshTest
