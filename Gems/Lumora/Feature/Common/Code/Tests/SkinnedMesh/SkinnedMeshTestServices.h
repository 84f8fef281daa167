/*
 * Lets skinning tests run against small, predictable services and models. Each service registers
 * itself with VQ::Interface in its constructor and unregisters in its destructor, so a test
 * controls availability by the object's lifetime and needs no further set-up call. The property
 * service answers from tables filled once at construction, with the outputs derived from the
 * inputs. The stream manager moves a single offset forward and shares its release log with the
 * allocations it returns. The model makers turn a list of MeshSpec into a LOD asset whose stream
 * semantics match those in the property tables.
 */
#pragma once
// Stand-ins for the skinning feature's two services, registered while they
// live: a vertex-stream property service with the usual six inputs and four
// outputs, and an output stream manager that hands out space from the front
// of a pool of a given size and logs every release and whether it signalled;
// and makers of small skinned models built in memory.

#include <Tests/RPI/ModelRuntimeFixture.h>

#include <SkinnedMesh/SkinnedMeshOutputStreamManagerInterface.h>
#include <SkinnedMesh/SkinnedMeshVertexStreamProperties.h>

#include <memory>
#include <string>
#include <vector>

namespace SkinnedMeshTest
{
    using namespace VQ::Render;

    class TestStreamProperties final : public SkinnedMeshVertexStreamPropertyInterface
    {
    public:
        // Fills the inputs, then the outputs copied from them, and registers last, so that whoever
        // looks the service up finds complete tables. The registered pointer is this object's
        // address, so it has to stay in place while it lives.
        TestStreamProperties()
        {
            // Row order matters: the row number is cast to the input stream enum, and the first
            // rows also serve as the sources of the outputs. There must be a row for each of the
            // SkinnedMeshInputStreamCount streams.
            const struct
            {
                const char* semantic;
                VQ::RHI::Format format;
                uint32_t size;
                const char* input;
            } inputs[] = {
                { "POSITION", VQ::RHI::Format::R32G32B32_FLOAT, 12, "m_sourcePositions" },
                { "NORMAL", VQ::RHI::Format::R32G32B32_FLOAT, 12, "m_sourceNormals" },
                { "TANGENT", VQ::RHI::Format::R32G32B32A32_FLOAT, 16, "m_sourceTangents" },
                { "BITANGENT", VQ::RHI::Format::R32G32B32_FLOAT, 12, "m_sourceBiTangents" },
                { "SKIN_JOINTINDICES", VQ::RHI::Format::R16_UINT, 2, "m_sourceBlendIndices" },
                { "SKIN_WEIGHTS", VQ::RHI::Format::R32_FLOAT, 4, "m_sourceBlendWeights" },
            };
            for (uint8_t i = 0; i < SkinnedMeshInputStreamCount; ++i)
            {
                SkinnedMeshInputVertexStreamInfo& info = m_inputs[i];
                info.m_semantic = VQ::RHI::ShaderSemantic(VQ::Name(inputs[i].semantic));
                info.m_elementFormat = inputs[i].format;
                info.m_elementSize = inputs[i].size;
                info.m_shaderResourceGroupName = VQ::Name(inputs[i].input);
                info.m_enum = static_cast<SkinnedMeshInputVertexStreams>(i);
                VQ::RPI::ShaderInputContract::StreamChannelInfo channel;
                channel.m_semantic = info.m_semantic;
                channel.m_componentCount = 1;
                // Optional channels allow for meshes that lack some streams; SkinnedLod, for one,
                // supplies no normals or tangents.
                channel.m_isOptional = true;
                m_contract.m_streamChannels.push_back(channel);
            }
            const char* outputs[] = { "m_targetPositions", "m_targetNormals", "m_targetTangents", "m_targetBiTangents" };
            for (uint8_t o = 0; o < SkinnedMeshOutputStreamCount; ++o)
            {
                SkinnedMeshOutputVertexStreamInfo& info = m_outputs[o];
                // Assigning through the base type copies just the part that inputs and outputs
                // share. Output 2, for example, takes TANGENT and its 16-byte format from input 2,
                // and the lines below then replace the shader input name with m_targetTangents and
                // set the output's own fields.
                static_cast<SkinnedMeshVertexStreamInfo&>(info) = m_inputs[o];
                info.m_shaderResourceGroupName = VQ::Name(outputs[o]);
                info.m_enum = static_cast<SkinnedMeshOutputVertexStreams>(o);
                info.m_correspondingInputVertexStream = static_cast<SkinnedMeshInputVertexStreams>(o);
            }
            VQ::Interface<SkinnedMeshVertexStreamPropertyInterface>::Register(this);
        }
        ~TestStreamProperties() override { VQ::Interface<SkinnedMeshVertexStreamPropertyInterface>::Unregister(this); }

        // Linear search that returns a pointer into m_inputs, valid only as long as this object. A
        // semantic outside the table, such as UV0, gives null.
        const SkinnedMeshInputVertexStreamInfo* FindInputStreamBySemantic(const VQ::RHI::ShaderSemantic& semantic) const override
        {
            for (const auto& info : m_inputs)
            {
                if (info.m_semantic == semantic)
                {
                    return &info;
                }
            }
            return nullptr;
        }
        // Searches the outputs by the semantic copied from their inputs, so POSITION is found here
        // while SKIN_WEIGHTS, an input only, gives null.
        const SkinnedMeshOutputVertexStreamInfo* FindOutputStreamBySemantic(const VQ::RHI::ShaderSemantic& semantic) const override
        {
            for (const auto& info : m_outputs)
            {
                if (info.m_semantic == semantic)
                {
                    return &info;
                }
            }
            return nullptr;
        }
        // The index is used as it comes, so callers must keep it below
        // SkinnedMeshOutputStreamCount.
        const SkinnedMeshOutputVertexStreamInfo& GetOutputStream(uint8_t stream) const override { return m_outputs[stream]; }
        VQ::RPI::ShaderInputContract GetSkinningInputContract() const override { return m_contract; }

    private:
        SkinnedMeshInputVertexStreamInfo m_inputs[SkinnedMeshInputStreamCount];
        SkinnedMeshOutputVertexStreamInfo m_outputs[SkinnedMeshOutputStreamCount];
        VQ::RPI::ShaderInputContract m_contract;
    };

    class TestOutputStreamManager final : public SkinnedMeshOutputStreamManagerInterface
    {
    public:
        //! Every release, as "<offset> signalled" or "<offset> silent".
        using ReleaseLog = std::vector<std::string>;

        //! Space of poolBytes handed out in order from firstOffset, the offset of the first allocation.
        TestOutputStreamManager(VQ::Data::Asset<VQ::RPI::BufferAsset> outputBuffer, size_t poolBytes, uint64_t firstOffset = 0)
            : m_outputBuffer(std::move(outputBuffer))
            , m_poolBytes(poolBytes)
            , m_firstOffset(firstOffset)
            , m_next(firstOffset)
            , m_releases(std::make_shared<ReleaseLog>())
        {
            VQ::Interface<SkinnedMeshOutputStreamManagerInterface>::Register(this);
        }
        ~TestOutputStreamManager() override { VQ::Interface<SkinnedMeshOutputStreamManagerInterface>::Unregister(this); }

        VQ::Data::Asset<VQ::RPI::BufferAsset> GetOutputBufferAsset() override { return m_outputBuffer; }
        // Hands out the range at m_next and moves on; released space is logged but not reused.
        // With a pool of 100 bytes from offset 16, a request for 60 gets offset 16, another 60 is
        // refused since 76 + 60 exceeds 116, and 40 then fits exactly.
        VQStd::intrusive_ptr<SkinnedMeshOutputStreamAllocation> AllocateOutputSpace(size_t byteCount) override
        {
            if (m_next + byteCount > m_firstOffset + m_poolBytes)
            {
                // A refusal leaves both m_next and the request list untouched, so a smaller
                // request may still succeed afterwards.
                return nullptr;
            }
            m_requests.push_back(byteCount);
            VQStd::intrusive_ptr<SkinnedMeshOutputStreamAllocation> allocation(new Allocation(m_next, m_releases));
            m_next += byteCount;
            return allocation;
        }

        const ReleaseLog& Releases() const { return *m_releases; }
        // Sizes in bytes of the granted requests, in order; refused ones do not appear.
        const std::vector<size_t>& Requests() const { return m_requests; }

    private:
        class Allocation final : public SkinnedMeshOutputStreamAllocation
        {
        public:
            Allocation(uint64_t offset, std::shared_ptr<ReleaseLog> releases)
                : SkinnedMeshOutputStreamAllocation(offset)
                , m_releases(std::move(releases))
            {
            }
            // Runs when the last intrusive reference goes. The suppress flag is read at this
            // moment, so the log shows its state at release, as in "16 silent".
            ~Allocation() override
            {
                m_releases->push_back(std::to_string(GetByteOffset()) + (GetSuppressSignalOnDeallocate() ? " silent" : " signalled"));
            }

        private:
            // Shared ownership keeps the log alive for an allocation that outlives its manager.
            std::shared_ptr<ReleaseLog> m_releases;
        };

        VQ::Data::Asset<VQ::RPI::BufferAsset> m_outputBuffer;
        size_t m_poolBytes;
        uint64_t m_firstOffset;
        // Offset of the next allocation. It starts at m_firstOffset, only grows, and does not pass
        // m_firstOffset + m_poolBytes.
        uint64_t m_next;
        std::shared_ptr<ReleaseLog> m_releases;
        std::vector<size_t> m_requests;
    };

    // Tests fill this by position, as in { 100, 4 } for vertices and influences, so reordering the
    // members would silently change their meaning.
    struct MeshSpec
    {
        uint32_t m_vertices = 0;
        // Influences per vertex; zero leaves the weights stream out altogether.
        uint32_t m_influences = 0;
        //! Where the positions start in their buffer, in elements.
        uint32_t m_positionOffset = 0;
        //! A static "UV0" stream on this buffer, when set.
        VQ::Data::Asset<VQ::RPI::BufferAsset> m_uv{};
        //! Bytes per index: a size other than 2 or 4 makes a LOD the runtime model refuses.
        uint32_t m_indexSize = 4;
    };

    //! The model product makers of the model runtime tests, called without a fixture of theirs.
    struct ModelMakers : RpiTest::ModelRuntimeTest
    {
        using ModelRuntimeTest::BufferOf;
        using ModelRuntimeTest::ModelOf;

        // Offset and count are in elements of the given size, not bytes: an offset of 5 with a
        // size of 12 starts 60 bytes into the buffer.
        static VQ::RPI::BufferAssetView View(
            const VQ::Data::Asset<VQ::RPI::BufferAsset>& buffer, uint32_t offset, uint32_t count, uint32_t size, VQ::RHI::Format format)
        {
            VQ::RHI::BufferViewDescriptor descriptor;
            descriptor.m_elementOffset = offset;
            descriptor.m_elementCount = count;
            descriptor.m_elementSize = size;
            descriptor.m_elementFormat = format;
            return VQ::RPI::BufferAssetView(buffer, descriptor);
        }

        //! Meshes of 12-byte positions, 4-byte weights (when they have influences) and an optional static "UV0".
        static VQ::Data::Asset<VQ::RPI::ModelLodAsset> SkinnedLod(const std::vector<MeshSpec>& meshes)
        {
            VQ::RPI::ModelLodAssetCreator creator;
            // A random id keeps LODs built in the same test from sharing an asset id.
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            for (const MeshSpec& mesh : meshes)
            {
                creator.BeginMesh();
                creator.SetMeshAabb(VQ::Aabb::CreateFromMinMaxValues(-1, -1, -1, 1, 1, 1));
                creator.SetMeshMaterialSlot(VQ::RPI::ModelMaterialSlot::InvalidStableId);
                // Three indices are enough for one triangle. The element size comes straight from
                // the spec, so a test can ask for an unusual one.
                creator.SetMeshIndexBuffer(View(BufferOf(mesh.m_indexSize, 3), 0, 3, mesh.m_indexSize, VQ::RHI::Format::Unknown));
                // The buffer holds the skipped elements as well as the mesh's own, so the view
                // ends exactly at its end: offset 5 with 10 vertices makes 15 elements, viewed
                // from 5 to 14.
                creator.AddMeshStreamBuffer(VQ::RHI::ShaderSemantic::Parse("POSITION"), VQ::Name(),
                    View(BufferOf(12, mesh.m_positionOffset + mesh.m_vertices), mesh.m_positionOffset, mesh.m_vertices, 12,
                        VQ::RHI::Format::R32G32B32_FLOAT));
                if (mesh.m_influences > 0)
                {
                    // One float per influence of each vertex, so 10 vertices with 2 influences
                    // give 20 weights.
                    const uint32_t weights = mesh.m_vertices * mesh.m_influences;
                    creator.AddMeshStreamBuffer(VQ::RHI::ShaderSemantic::Parse("SKIN_WEIGHTS"), VQ::Name(),
                        View(BufferOf(4, weights), 0, weights, 4, VQ::RHI::Format::R32_FLOAT));
                }
                if (mesh.m_uv)
                {
                    // The view starts at element 0 of the caller's buffer, which therefore needs
                    // at least m_vertices elements of 8 bytes. Several meshes can name the same
                    // buffer.
                    creator.AddMeshStreamBuffer(VQ::RHI::ShaderSemantic::Parse("UV0"), VQ::Name("UV0"),
                        View(mesh.m_uv, 0, mesh.m_vertices, 8, VQ::RHI::Format::R32G32_FLOAT));
                }
                creator.EndMesh();
            }
            VQ::Data::Asset<VQ::RPI::ModelLodAsset> lod;
            // EXPECT is used because the fatal ASSERT form returns without a value and would not
            // compile in a function that returns the LOD. After a failure the caller still
            // receives lod as End() left it.
            EXPECT_TRUE(creator.End(lod));
            return lod;
        }
    };
} // namespace SkinnedMeshTest
