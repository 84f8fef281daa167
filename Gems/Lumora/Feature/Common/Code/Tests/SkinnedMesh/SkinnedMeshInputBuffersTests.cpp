#include "SkinnedMeshTestServices.h"

#include <SkinnedMesh/SkinnedMeshInputBuffers.h>


#include <Lumora/RHI/BufferView.h>

#include <algorithm>
#include <limits>
#include <string>

namespace SkinnedMeshTest
{
    namespace
    {
        using namespace VQ::RPI;
        using VQ::Data::Asset;
        using VQ::Data::AssetId;

        constexpr const char* ModelRefused = "SkinnedMeshInputBuffers: The model of a skinned mesh instance could not be made.";

        class SkinnedMeshInputBuffersTest : public RpiTest::ModelRuntimeTest
        {
        protected:
            void SetUp() override
            {
                ModelRuntimeTest::SetUp();
                m_streams = std::make_unique<TestStreamProperties>();
            }
            void TearDown() override
            {
                m_manager.reset();
                m_streams.reset();
                ModelRuntimeTest::TearDown();
            }

            VQStd::intrusive_ptr<SkinnedMeshInputBuffers> Inputs(const std::vector<std::vector<MeshSpec>>& lods)
            {
                std::vector<Asset<ModelLodAsset>> lodAssets;
                for (const auto& lod : lods)
                {
                    lodAssets.push_back(ModelMakers::SkinnedLod(lod));
                }
                VQStd::intrusive_ptr<SkinnedMeshInputBuffers> inputs(new SkinnedMeshInputBuffers());
                inputs->CreateFromModelAsset(ModelMakers::ModelOf(lodAssets));
                return inputs;
            }

            void MakeManager(size_t poolBytes, uint64_t firstOffset = 0)
            {
                m_manager.reset(); // one manager registered at a time
                m_manager = std::make_unique<TestOutputStreamManager>(BufferOf(4, 16384), poolBytes, firstOffset);
            }

            static MorphTargetMetaAsset::MorphTarget Target(uint32_t mesh, uint32_t start, uint32_t vertices, float minDelta, float maxDelta)
            {
                MorphTargetMetaAsset::MorphTarget target;
                target.m_meshIndex = mesh;
                target.m_startIndex = start;
                target.m_numVertices = vertices;
                target.m_minPositionDelta = minDelta;
                target.m_maxPositionDelta = maxDelta;
                return target;
            }

            //! The element offset of the mesh's stream of that semantic in the instance's model LOD.
            static const ModelLodAsset::Mesh::StreamBufferInfo* StreamOf(const ModelLodAsset::Mesh& mesh, const char* semantic)
            {
                for (const auto& info : mesh.GetStreamBufferInfoList())
                {
                    if (info.m_semantic == VQ::RHI::ShaderSemantic::Parse(semantic))
                    {
                        return &info;
                    }
                }
                return nullptr;
            }

            std::unique_ptr<TestStreamProperties> m_streams;
            std::unique_ptr<TestOutputStreamManager> m_manager;
        };
    } // namespace

    TEST_F(SkinnedMeshInputBuffersTest, EachMeshGetsItsInputViewsInfluencesAndPlaceInTheLodsOutput)
    {
        VQStd::intrusive_ptr<SkinnedMeshInputBuffers> inputs = Inputs({ { { 100, 4, 10 }, { 50, 0 } } });
        ASSERT_EQ(inputs->GetLodCount(), 1u);
        ASSERT_EQ(inputs->GetMeshCount(0), 2u);
        EXPECT_EQ(inputs->GetVertexCount(0, 0), 100u);
        EXPECT_EQ(inputs->GetInfluenceCountPerVertex(0, 0), 4u);
        EXPECT_EQ(inputs->GetInfluenceCountPerVertex(0, 1), 0u);

        const SkinnedMeshInputLod& lod = inputs->GetLod(0);
        EXPECT_EQ(lod.GetVertexCount(), 150u);
        EXPECT_EQ(lod.GetOutputVertexCount(1), 0u) << "no normals, nothing to write";
        EXPECT_EQ(lod.GetMeshes()[1].m_vertexOffsetsFromLodStart[0], 1200u);
        EXPECT_EQ(lod.GetMeshes()[1].m_vertexOffsetsFromLodStart[1], 0u);

        // Positions at element 10 (byte 120) of a 12-byte stream, 1200 bytes: read as single floats.
        const auto& views = lod.GetMeshes()[0].m_inputBufferViews;
        ASSERT_EQ(views.size(), 2u);
        EXPECT_EQ(views[0].first, VQ::Name("m_sourcePositions"));
        ASSERT_TRUE(views[0].second);
        const VQ::RHI::BufferViewDescriptor& positions = views[0].second->GetDescriptor();
        EXPECT_EQ(positions.m_elementFormat, VQ::RHI::Format::R32_FLOAT);
        EXPECT_EQ(positions.m_elementOffset, 30u);
        EXPECT_EQ(positions.m_elementCount, 300u);
        EXPECT_EQ(views[0].second->GetName(), VQ::Name("model_lod0_mesh0_m_sourcePositions"));
        EXPECT_EQ(views[1].first, VQ::Name("m_sourceBlendWeights"));
        EXPECT_EQ(views[1].second->GetDescriptor().m_elementCount, 400u);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(SkinnedMeshInputBuffersTest, StaticStreamsPassThroughAndASharedBufferIsTrackedOnce)
    {
        const Asset<BufferAsset> uv = BufferOf(8, 100);
        VQStd::intrusive_ptr<SkinnedMeshInputBuffers> inputs = Inputs({ { { 100, 4, 0, uv }, { 50, 0, 0, uv } } });
        const SkinnedMeshInputLod& lod = inputs->GetLod(0);
        ASSERT_EQ(lod.GetStaticBufferAssets().size(), 1u);
        EXPECT_EQ(lod.GetStaticBufferAssets()[0].GetId(), uv.GetId());
        for (const SkinnedSubMeshProperties& mesh : lod.GetMeshes())
        {
            ASSERT_EQ(mesh.m_staticBufferInfo.size(), 1u);
            EXPECT_EQ(mesh.m_staticBufferInfo[0].m_customName, VQ::Name("UV0"));
        }
    }

    // Filled again (the same model after a reload, or another one), the inputs hold what a fresh fill gives: no
    // static stream listed twice, no morph target of the last fill.
    TEST_F(SkinnedMeshInputBuffersTest, AFillAfterAFillHoldsWhatAFreshFillHolds)
    {
        const Asset<BufferAsset> uv = BufferOf(8, 100);
        const BufferAssetView deltas = ModelMakers::View(BufferOf(16, 64), 2, 64, 16, VQ::RHI::Format::Unknown);
        const auto describe = [](const SkinnedMeshInputBuffers& inputs)
        {
            std::string text;
            for (uint32_t lodIndex = 0; lodIndex < inputs.GetLodCount(); ++lodIndex)
            {
                const SkinnedMeshInputLod& lod = inputs.GetLod(lodIndex);
                text += "lod " + std::to_string(lodIndex) + ": static buffers " + std::to_string(lod.GetStaticBufferAssets().size()) +
                    ", morph targets " + std::to_string(lod.GetMorphTargetComputeMetaDatas().size()) + "/" +
                    std::to_string(lod.GetMorphTargetInputBuffers().size()) + ", vertices " + std::to_string(lod.GetVertexCount());
                for (uint32_t meshIndex = 0; meshIndex < lod.GetMeshes().size(); ++meshIndex)
                {
                    const SkinnedSubMeshProperties& mesh = lod.GetMeshes()[meshIndex];
                    text += "; mesh static streams " + std::to_string(mesh.m_staticBufferInfo.size()) + ", views " +
                        std::to_string(mesh.m_inputBufferViews.size()) + ", morphs " + (lod.HasMorphTargetsForMesh(meshIndex) ? "yes" : "no");
                }
                text += "\n";
            }
            return text;
        };
        const std::vector<std::vector<MeshSpec>> first = { { { 100, 4, 0, uv }, { 50, 0, 0, uv } } };
        const std::vector<std::vector<MeshSpec>> second = { { { 60, 4, 0, uv } }, { { 30, 4 } } };
        for (const auto* refill : { &first, &second })
        {
            SCOPED_TRACE(refill == &first ? "the same model" : "another model");
            VQStd::intrusive_ptr<SkinnedMeshInputBuffers> inputs = Inputs(first);
            inputs->AddMorphTarget(0, Target(0, 5, 10, -0.5f, 0.25f), &deltas, "Smile", 0.0f, 1.0f);
            inputs->Finalize();

            std::vector<Asset<ModelLodAsset>> lodAssets;
            for (const auto& lod : *refill)
            {
                lodAssets.push_back(ModelMakers::SkinnedLod(lod));
            }
            const Asset<ModelAsset> model = ModelMakers::ModelOf(lodAssets);
            inputs->CreateFromModelAsset(model);
            VQStd::intrusive_ptr<SkinnedMeshInputBuffers> fresh(new SkinnedMeshInputBuffers());
            fresh->CreateFromModelAsset(model);
            EXPECT_EQ(describe(*inputs), describe(*fresh));
            EXPECT_EQ(inputs->GetModelAsset().GetId(), model.GetId());
        }
    }

    TEST_F(SkinnedMeshInputBuffersTest, MorphTargetBoundsGiveEachMeshItsIntegerEncoding)
    {
        VQStd::intrusive_ptr<SkinnedMeshInputBuffers> inputs = Inputs({ { { 100, 4 }, { 50, 4 }, { 20, 4 } } });
        const BufferAssetView deltas = ModelMakers::View(BufferOf(16, 64), 2, 64, 16, VQ::RHI::Format::Unknown);
        inputs->AddMorphTarget(0, Target(0, 5, 10, -0.5f, 0.25f), &deltas, "Smile", 0.0f, 1.0f);
        inputs->AddMorphTarget(0, Target(1, 0, 10, -0.5f, 0.25f), &deltas, "Blink", 0.0f, 1.0f);
        inputs->AddMorphTarget(0, Target(1, 10, 10, -3.0f, 1.0f), &deltas, "Frown", -0.5f, 0.5f);
        inputs->AddMorphTarget(0, Target(2, 0, 10, -3.0f, 1.0f), &deltas, "Still", 0.0f, 0.0f);
        inputs->Finalize();

        EXPECT_FLOAT_EQ(inputs->GetMorphTargetIntegerEncoding(0, 0), 1073741824.0f);
        EXPECT_FLOAT_EQ(inputs->GetMorphTargetIntegerEncoding(0, 1), 2147483648.0f / 3.5f) << "bounds of one mesh add up";
        EXPECT_FLOAT_EQ(inputs->GetMorphTargetIntegerEncoding(0, 2), -1.0f);
        EXPECT_FALSE(inputs->GetLod(0).HasMorphTargetsForMesh(2));
        EXPECT_TRUE(inputs->GetLod(0).HasMorphTargetsForMesh(0));

        ASSERT_EQ(inputs->GetMorphTargetComputeMetaDatas(0).size(), 4u);
        const MorphTargetComputeMetaData& smile = inputs->GetMorphTargetComputeMetaDatas(0)[0];
        EXPECT_EQ(smile.m_vertexCount, 10u);
        EXPECT_FLOAT_EQ(smile.m_minDelta, -0.5f);
        ASSERT_EQ(inputs->GetMorphTargetInputBuffers(0).size(), 4u);
        const auto& view = inputs->GetMorphTargetInputBuffers(0)[0]->GetVertexDeltaView();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->GetDescriptor().m_elementOffset, 7u);
        EXPECT_EQ(view->GetDescriptor().m_elementCount, 10u);
        EXPECT_EQ(view->GetName(), VQ::Name("SmileMorphTargetVertexDeltaView"));
    }

    // The bounds of a mesh's targets are summed into one divisor: a target whose delta or weight bounds are not finite
    // (a damaged product, a caller's weight) made it NaN or infinite, and the mesh's other targets were dropped with it.
    TEST_F(SkinnedMeshInputBuffersTest, AMorphTargetWithBoundsThatAreNotFiniteIsRefused)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        struct Case
        {
            float m_minDelta, m_maxDelta, m_minWeight, m_maxWeight;
        };
        const Case cases[] = { { nan, 0.25f, 0.0f, 1.0f }, { -0.5f, inf, 0.0f, 1.0f }, { -0.5f, 0.25f, -inf, 1.0f }, { -0.5f, 0.25f, 0.0f, nan } };
        const BufferAssetView deltas = ModelMakers::View(BufferOf(16, 64), 2, 62, 16, VQ::RHI::Format::Unknown);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.m_minDelta) + " " + std::to_string(c.m_maxDelta) + " " + std::to_string(c.m_minWeight) + " " +
                std::to_string(c.m_maxWeight));
            m_trace.Clear();
            VQStd::intrusive_ptr<SkinnedMeshInputBuffers> inputs = Inputs({ { { 100, 4 } } });
            inputs->AddMorphTarget(0, Target(0, 0, 10, c.m_minDelta, c.m_maxDelta), &deltas, "Broken", c.m_minWeight, c.m_maxWeight);
            inputs->AddMorphTarget(0, Target(0, 10, 10, -0.5f, 0.25f), &deltas, "Smile", 0.0f, 1.0f);
            inputs->Finalize();
            EXPECT_EQ(inputs->GetMorphTargetComputeMetaDatas(0).size(), 1u);
            EXPECT_EQ(inputs->GetMorphTargetInputBuffers(0).size(), 1u);
            EXPECT_FLOAT_EQ(inputs->GetMorphTargetIntegerEncoding(0, 0), 1073741824.0f) << "the encoding of the target that is left";
            ASSERT_EQ(m_trace.Errors().size(), 1u);
            EXPECT_NE(m_trace.Errors()[0].find("Morph target 'Broken'"), std::string::npos) << m_trace.Errors()[0];
        }
    }

    // A target's deltas are a range of the view of all targets: one that reaches past it, or whose start wraps the
    // view's element offset round to the first targets' deltas, is refused and adds nothing.
    TEST_F(SkinnedMeshInputBuffersTest, AMorphTargetOutsideItsDeltaViewIsRefused)
    {
        struct Case
        {
            uint32_t m_start, m_vertices;
            bool m_added;
            uint32_t m_offset;
        };
        const Case cases[] = {
            { 54, 8, true, 56 },
            { 55, 8, false, 0 },
            { 0xFFFFFFFE, 4, false, 0 },
            { 0, 0xFFFFFFFF, false, 0 },
        };
        const BufferAssetView deltas = ModelMakers::View(BufferOf(16, 64), 2, 62, 16, VQ::RHI::Format::Unknown);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_start);
            m_trace.Clear();
            VQStd::intrusive_ptr<SkinnedMeshInputBuffers> inputs = Inputs({ { { 100, 4 } } });
            inputs->AddMorphTarget(0, Target(0, c.m_start, c.m_vertices, -0.5f, 0.25f), &deltas, "Smile", 0.0f, 1.0f);
            inputs->Finalize();
            const size_t expected = c.m_added ? 1 : 0;
            EXPECT_EQ(inputs->GetMorphTargetComputeMetaDatas(0).size(), expected);
            EXPECT_EQ(inputs->GetMorphTargetInputBuffers(0).size(), expected);
            EXPECT_EQ(inputs->GetLod(0).HasMorphTargetsForMesh(0), c.m_added);
            if (c.m_added)
            {
                ASSERT_EQ(inputs->GetMorphTargetInputBuffers(0).size(), 1u);
                const auto& view = inputs->GetMorphTargetInputBuffers(0)[0]->GetVertexDeltaView();
                ASSERT_TRUE(view);
                EXPECT_EQ(view->GetDescriptor().m_elementOffset, c.m_offset);
                EXPECT_EQ(view->GetDescriptor().m_elementCount, c.m_vertices);
                EXPECT_TRUE(m_trace.Errors().empty());
            }
            else
            {
                EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "SkinnedMeshInputLod: Morph target 'Smile' of " + std::to_string(c.m_vertices) +
                    " vertices from delta " + std::to_string(c.m_start) + " lies outside its delta view of 62 deltas; it is left out" }));
            }
        }
    }

    TEST_F(SkinnedMeshInputBuffersTest, AnInstanceReservesItsStreamsAndHistoryAndReadsThemThroughANewModel)
    {
        MakeManager(1 << 20);
        VQStd::intrusive_ptr<SkinnedMeshInputBuffers> inputs = Inputs({ { { 100, 4 }, { 50, 0 } } });
        const BufferAssetView deltas = ModelMakers::View(BufferOf(16, 64), 0, 64, 16, VQ::RHI::Format::Unknown);
        inputs->AddMorphTarget(0, Target(0, 0, 10, -0.5f, 0.25f), &deltas, "Smile", 0.0f, 1.0f);
        inputs->Finalize();

        VQStd::intrusive_ptr<SkinnedMeshInstance> instance = inputs->CreateSkinnedMeshInstance();
        ASSERT_TRUE(instance);
        // Stream 0 twice over (current and history) for 150 vertices of 12 bytes; streams 1 to 3 are empty; then the morph block.
        EXPECT_EQ(m_manager->Requests(), (std::vector<size_t>{ 3600, 0, 0, 0, 4800 }));
        ASSERT_EQ(instance->GetOutputStreamOffsetsInBytes().size(), 1u);
        const auto& offsets = instance->GetOutputStreamOffsetsInBytes()[0];
        ASSERT_EQ(offsets.size(), 2u);
        EXPECT_EQ(offsets[1][0] - offsets[0][0], 1200u);
        EXPECT_EQ(instance->GetPositionHistoryBufferOffsetsInBytes()[0][1] - offsets[1][0], 1800u);

        const auto& morphs = instance->GetMorphTargetInstanceMetaDatas()[0];
        EXPECT_EQ(morphs[0], (MorphTargetDeltaOffsets{ 3600, 4800, 6000, 7200 }));
        EXPECT_EQ(morphs[1], (MorphTargetDeltaOffsets{ -1, -1, -1, -1 }));
        EXPECT_TRUE(instance->IsSkinningEnabled(0, 0));
        EXPECT_FALSE(instance->IsSkinningEnabled(0, 1)) << "a mesh without influences is not skinned";
        instance->EnableSkinning(0, 1);
        EXPECT_TRUE(instance->IsSkinningEnabled(0, 1));
        EXPECT_FALSE(instance->IsSkinningEnabled(0, 2));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Lod 0 Mesh 2 out of range for a skinned mesh instance" });

        ASSERT_TRUE(instance->GetModel());
        const Asset<ModelLodAsset> lod = instance->GetModel()->GetModelAsset()->GetLodAssets()[0];
        const ModelLodAsset::Mesh& second = lod->GetMeshes()[1];
        const auto* position = StreamOf(second, "POSITION");
        const auto* history = StreamOf(second, "POSITIONT");
        ASSERT_NE(position, nullptr);
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(position->m_bufferAssetView.GetBufferAsset().GetId(), m_manager->GetOutputBufferAsset().GetId());
        EXPECT_EQ(position->m_bufferAssetView.GetBufferViewDescriptor().m_elementOffset, 100u);
        EXPECT_EQ(position->m_bufferAssetView.GetBufferViewDescriptor().m_elementCount, 50u);
        EXPECT_EQ(history->m_bufferAssetView.GetBufferViewDescriptor().m_elementOffset, 250u);
        EXPECT_EQ(lod->GetStreamBufferAssets()[0].GetId(), m_manager->GetOutputBufferAsset().GetId());

        instance = nullptr;
        EXPECT_EQ(std::count(m_manager->Releases().begin(), m_manager->Releases().end(), "0 signalled"), 1);
    }

    TEST_F(SkinnedMeshInputBuffersTest, ARunDryPoolFailsTheInstanceAndReleasesEverythingSilently)
    {
        // LOD 0 takes its 2400 bytes of positions; the 1200 of LOD 1 no longer fit.
        MakeManager(3000);
        VQStd::intrusive_ptr<SkinnedMeshInputBuffers> inputs = Inputs({ { { 100, 4 } }, { { 50, 4 } } });
        EXPECT_FALSE(inputs->CreateSkinnedMeshInstance());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
                                        "SkinnedMeshInputBuffers: Out of memory to create a skinned mesh instance. Consider increasing "
                                        "r_skinnedMeshInstanceMemoryPoolSize" });
        ASSERT_EQ(m_manager->Releases().size(), 4u) << "the four allocations of LOD 0";
        for (const std::string& release : m_manager->Releases())
        {
            EXPECT_NE(release.find("silent"), std::string::npos) << release;
        }
    }

    // A LOD that does not come out of its creator fails the instance as a run-dry pool does: its space goes back
    // unsignalled, or the manager's signal would have the same instance tried, and failed, over again.
    TEST_F(SkinnedMeshInputBuffersTest, ALodThatCannotBeBuiltFailsTheInstanceAndReleasesEverythingSilently)
    {
        m_manager.reset();
        // No output buffer to read from: the instance's meshes have no valid stream, and its LOD is refused.
        m_manager = std::make_unique<TestOutputStreamManager>(Asset<BufferAsset>(), 1 << 20);
        VQStd::intrusive_ptr<SkinnedMeshInputBuffers> inputs = Inputs({ { { 100, 4 } } });
        EXPECT_FALSE(inputs->CreateSkinnedMeshInstance());
        EXPECT_FALSE(m_trace.Errors().empty());
        ASSERT_EQ(m_manager->Releases().size(), m_manager->Requests().size()) << "every allocation is given back";
        ASSERT_FALSE(m_manager->Releases().empty());
        for (const std::string& release : m_manager->Releases())
        {
            EXPECT_NE(release.find("silent"), std::string::npos) << release;
        }
    }

    // An instance is drawn through its model: one whose model cannot be made is a failure, and its space goes
    // back unsignalled as with a LOD that cannot be built.
    TEST_F(SkinnedMeshInputBuffersTest, AnInstanceWhoseModelCannotBeMadeFailsAndReleasesEverythingSilently)
    {
        // Space reaching past the end of the 64 KiB output buffer: the LOD is ready, the runtime model refuses its views.
        MakeManager(1 << 20, 65536);
        VQStd::intrusive_ptr<SkinnedMeshInputBuffers> inputs = Inputs({ { { 100, 4 } } });
        EXPECT_FALSE(inputs->CreateSkinnedMeshInstance());
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "ModelLod: The POSITION0 view of a mesh takes bytes 65532 to 66732 of a buffer of 65536.",
                                        ModelRefused }));
        ASSERT_FALSE(m_manager->Releases().empty());
        EXPECT_EQ(m_manager->Releases().size(), m_manager->Requests().size()) << "every allocation is given back";
        for (const std::string& release : m_manager->Releases())
        {
            EXPECT_NE(release.find("silent"), std::string::npos) << release;
        }
    }

    // The skinning shader reaches the output with 32-bit byte offsets, and a morph block's offset of all bits set
    // means "no morph targets": space the manager hands out beyond them fails the instance, which gives it all back
    // unsignalled, instead of an instance whose offsets, cut to 32 bits, point into other instances' space.
    TEST_F(SkinnedMeshInputBuffersTest, SpaceBeyondWhatTheShaderAddressesFailsTheInstance)
    {
        // 100 vertices: 2400 bytes of positions and history, then 4800 bytes of morph deltas in four blocks of 1200.
        struct Case
        {
            uint64_t m_firstOffset;
            const char* m_error;
        };
        constexpr const char* Morphs = "SkinnedMeshInputBuffers: Morph target deltas allocated from the skinned mesh memory pool are outside the "
                                       "range that can be accessed from the skinning shader";
        constexpr const char* Streams = "SkinnedMeshInputBuffers: Output streams allocated from the skinned mesh memory pool are outside the "
                                        "range that can be accessed from the skinning shader";
        // The test manager hands out space near 4 GiB in an output buffer of 64 KiB: space the shader does address
        // passes the range checks, and the instance's model then refuses the views past that buffer.
        constexpr const char* Model = "ModelLod: The POSITION0 view of a mesh takes bytes 4294961292 to 4294962492 of a buffer of 65536.";
        const Case cases[] = {
            { 0xFFFFFFFEull - 2400 - 3600, Model }, // the last morph block starts at the last offset the shader takes
            { 0xFFFFFFFEull - 2400 - 3600 + 1, Morphs }, // the last morph block's offset would be "none"
            { 0xFFFFFFFFull - 2400 - 1200, Morphs }, // the morph blocks wrap past 4 GiB
            { 0xFFFFFFFFull - 2400, Morphs }, // the first block's offset is "none"
            { 0x100000000ull - 2400 + 12, Streams }, // the positions' history would reach past 4 GiB
            { 0x100000000ull, Streams }, // the streams themselves start past 4 GiB
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_firstOffset);
            m_trace.Clear();
            MakeManager(1 << 20, c.m_firstOffset);
            VQStd::intrusive_ptr<SkinnedMeshInputBuffers> inputs = Inputs({ { { 100, 4 } } });
            const BufferAssetView deltas = ModelMakers::View(BufferOf(16, 64), 0, 64, 16, VQ::RHI::Format::Unknown);
            inputs->AddMorphTarget(0, Target(0, 0, 10, -0.5f, 0.25f), &deltas, "Smile", 0.0f, 1.0f);
            inputs->Finalize();

            EXPECT_FALSE(inputs->CreateSkinnedMeshInstance());
            if (c.m_error == Model)
            {
                EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ Model, ModelRefused }));
            }
            else
            {
                EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ c.m_error });
            }
            const std::size_t made = m_manager->Requests().size();
            EXPECT_EQ(m_manager->Releases().size(), made) << "every allocation is given back";
            for (const std::string& release : m_manager->Releases())
            {
                EXPECT_NE(release.find("silent"), std::string::npos) << release;
            }
        }
    }

    TEST_F(SkinnedMeshInputBuffersTest, AFillWhoseRuntimeModelFailsKeepsNoLodsOfTheModelBefore)
    {
        VQStd::intrusive_ptr<SkinnedMeshInputBuffers> inputs = Inputs({ { { 100, 4 }, { 50, 4 } } });
        ASSERT_EQ(inputs->GetLodCount(), 1u);

        // One-byte indices: the model asset is ready, but no runtime model is made of it.
        MeshSpec refused{ 30, 4 };
        refused.m_indexSize = 1;
        const Asset<ModelAsset> model = ModelMakers::ModelOf({ ModelMakers::SkinnedLod({ refused }) });
        inputs->CreateFromModelAsset(model);
        ASSERT_FALSE(inputs->GetModel());
        EXPECT_EQ(inputs->GetModelAsset().GetId(), model.GetId());
        // What a fresh fill of that model holds: the meshes of the earlier model do not stay behind as its LODs.
        EXPECT_EQ(inputs->GetLodCount(), 0u);
        EXPECT_EQ(inputs->GetMeshCount(0), 0u);
    }

    // The runtime model of an asset id is shared: one built from the product before it changed is what the id still
    // finds until it is rebuilt, and its LODs and meshes are not those of the changed product.
    TEST_F(SkinnedMeshInputBuffersTest, AChangedProductWhoseRuntimeModelIsStillTheOldOneGivesEmptyLods)
    {
        const Asset<ModelLodAsset> twoMeshes = ModelMakers::SkinnedLod({ { 100, 4 }, { 50, 4 } });
        const Asset<ModelAsset> before = ModelMakers::ModelOf({ twoMeshes, twoMeshes });
        const VQ::Data::Instance<Model> held = Model::FindOrCreate(before);
        ASSERT_TRUE(held);
        const Asset<ModelAsset> changed = ModelMakers::ModelOf({ ModelMakers::SkinnedLod({ { 30, 4 } }) }, {},
            VQ::Aabb::CreateFromMinMaxValues(-1, -1, -1, 1, 1, 1), before.GetId());

        VQStd::intrusive_ptr<SkinnedMeshInputBuffers> inputs(new SkinnedMeshInputBuffers());
        inputs->CreateFromModelAsset(changed);
        ASSERT_EQ(inputs->GetModel(), held) << "the id no longer finds the model made before the change";
        ASSERT_EQ(inputs->GetLodCount(), 2u);
        for (uint32_t lod = 0; lod < 2; ++lod)
        {
            EXPECT_TRUE(inputs->GetLod(lod).GetMeshes().empty()) << "LOD " << lod;
            EXPECT_EQ(inputs->GetLod(lod).GetVertexCount(), 0u) << "LOD " << lod;
        }
        EXPECT_EQ(m_trace.Errors(),
            (std::vector<std::string>{
                "SkinnedMeshInputLod: The runtime model of 'model' does not match its product at LOD 0 (2 meshes against 1); the LOD is left empty",
                "SkinnedMeshInputLod: The runtime model of 'model' does not match its product at LOD 1 (2 meshes against 0); the LOD is left empty" }));
    }

    TEST_F(SkinnedMeshInputBuffersTest, AModelThatIsNotLoadedIsReportedAndGivesNoLods)
    {
        VQStd::intrusive_ptr<SkinnedMeshInputBuffers> inputs(new SkinnedMeshInputBuffers());
        Asset<ModelAsset> loading(AssetId(VQ::Uuid::CreateRandom(), 0), VQ::VqTypeInfo<ModelAsset>::Uuid(), "models/hero.vqmodel");
        inputs->CreateFromModelAsset(loading);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
                                        "SkinnedMeshInputBuffers: Trying to create a skinned mesh from a model 'models/hero.vqmodel' that isn't loaded." });
        EXPECT_EQ(inputs->GetLodCount(), 0u);

        // Indices past the model are asserted and answered with empty values, not read past the lists.
        EXPECT_TRUE(inputs->GetLod(0).GetMeshes().empty());
        EXPECT_EQ(inputs->GetVertexCount(0, 0), 0u);
        EXPECT_EQ(m_trace.Asserts().front(), "Attempting to get lod at index 0 in SkinnedMeshInputBuffers, which is outside the range of 0.");
    }
} // namespace SkinnedMeshTest
