/*
 * Builds small models in memory, with no source file behind them. A shape starts as a table of
 * quads, FromFaces flattens it into one array per vertex attribute, and CreateModel turns those
 * arrays into a model with one LOD and one mesh. CreateModel gets its index buffer and, through
 * AddStream, its vertex streams from CreateBufferAsset, which makes a separate pool for each
 * buffer. All these assets are registered in the asset manager under random ids, so nothing is
 * generated until the manager runs.
 */
#include <Lumora/RPI.Reflect/Model/ModelAssetHelpers.h>

#include <Lumora/RPI.Reflect/Buffer/BufferAssetCreator.h>
#include <Lumora/RPI.Reflect/Model/ModelLodAssetCreator.h>
#include <Lumora/RPI.Reflect/ResourcePoolAsset.h>

#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/PoolDescriptors.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>

#include <array>
#include <limits>
#include <memory>

namespace VQ::RPI
{
    namespace
    {
        // Both triangles start at corner 0 and share the diagonal from 0 to 2, so a face's corners
        // must be listed in order around its edge.
        constexpr uint32_t QuadIndices[6] = { 0, 1, 2, 0, 2, 3 };
        // One u, v pair per corner, in the corner order of m_positions: (0,0), (1,0), (1,1),
        // (0,1). Each face therefore shows the whole texture.
        constexpr float QuadUvs[8] = { 0, 0, 1, 0, 1, 1, 0, 1 };

        //! Four-vertex faces, each with one normal, tangent and bitangent for all its corners.
        struct Face
        {
            // Four x, y, z corners. Their order sets the winding: the cross product of the first
            // two edges must point along m_normal.
            float m_positions[12];
            float m_normal[3];
            float m_tangent[4];
            float m_bitangent[3];
        };

        // Flat arrays that run in parallel: vertex v starts at 3v in positions, normals and
        // bitangents, at 4v in tangents and at 2v in uvs.
        struct Arrays
        {
            VQStd::vector<uint32_t> m_indices;
            VQStd::vector<float> m_positions;
            VQStd::vector<float> m_normals;
            VQStd::vector<float> m_tangents;
            VQStd::vector<float> m_bitangents;
            VQStd::vector<float> m_uvs;
        };

        // Gives each face four vertices of its own. Neighbouring faces share none, because a
        // corner of the cube needs a different normal on each face that meets there. Six faces
        // give 24 vertices, 36 indices, 72 position floats and 96 tangent floats.
        template<std::size_t N>
        Arrays FromFaces(const std::array<Face, N>& faces)
        {
            Arrays arrays;
            for (uint32_t f = 0; f < N; ++f)
            {
                const Face& face = faces[f];
                for (const uint32_t index : QuadIndices)
                {
                    // Moves the quad's indices to this face's own vertices: face 2 gets 8, 9, 10,
                    // 8, 10, 11.
                    arrays.m_indices.push_back(4 * f + index);
                }
                arrays.m_positions.insert(arrays.m_positions.end(), std::begin(face.m_positions), std::end(face.m_positions));
                arrays.m_uvs.insert(arrays.m_uvs.end(), std::begin(QuadUvs), std::end(QuadUvs));
                // The face holds these three once, but the vertex streams need a value per vertex,
                // so each is written four times.
                for (int corner = 0; corner < 4; ++corner)
                {
                    arrays.m_normals.insert(arrays.m_normals.end(), std::begin(face.m_normal), std::end(face.m_normal));
                    arrays.m_tangents.insert(arrays.m_tangents.end(), std::begin(face.m_tangent), std::end(face.m_tangent));
                    arrays.m_bitangents.insert(arrays.m_bitangents.end(), std::begin(face.m_bitangent), std::end(face.m_bitangent));
                }
            }
            return arrays;
        }

        void CreateFromArrays(ModelAsset* modelAsset, const char* name, const Arrays& arrays)
        {
            ModelAssetHelpers::CreateModel(modelAsset, VQ::Name(name), arrays.m_indices, arrays.m_positions, arrays.m_normals, arrays.m_tangents,
                arrays.m_bitangents, arrays.m_uvs);
        }

        //! The generated assets live in the asset manager; without it there is nowhere to put them.
        bool ManagerIsReady()
        {
            if (!Data::AssetManager::IsReady())
            {
                VQ_Error("ModelAssetHelpers", false, "Models cannot be generated before the asset manager is running.");
                return false;
            }
            return true;
        }

        // A fresh id on each call keeps generated assets apart: building the same shape twice
        // gives two independent sets of assets.
        Data::AssetId RandomId()
        {
            return Data::AssetId(VQ::Uuid::CreateRandom(), 0);
        }

        // Puts one attribute into its own buffer and adds it to the mesh the creator has open. The
        // format must have floatsPerElement 32-bit components, or the view would not match the
        // buffer: 72 position floats at 3 per element make 24 elements of 12 bytes.
        void AddStream(ModelLodAssetCreator& creator, const char* semantic, std::span<const float> values, uint32_t floatsPerElement,
            RHI::Format format)
        {
            const uint32_t elementCount = static_cast<uint32_t>(values.size() / floatsPerElement);
            const uint32_t elementSize = floatsPerElement * static_cast<uint32_t>(sizeof(float));
            const Data::Asset<BufferAsset> buffer = ModelAssetHelpers::CreateBufferAsset(values.data(), elementCount, elementSize);
            creator.AddMeshStreamBuffer(
                RHI::ShaderSemantic(semantic), VQ::Name(), BufferAssetView(buffer, RHI::BufferViewDescriptor::CreateTyped(0, elementCount, format)));
        }
    } // namespace

    // The cube is centred on the origin with sides of length 1. Corners run counterclockwise seen
    // from outside, which agrees with the listed normals; a changed row must keep that.
    void ModelAssetHelpers::CreateUnitCube(ModelAsset* modelAsset)
    {
        static const std::array<Face, 6> faces = { {
            { { -0.5f, -0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f }, { 0, -1, 0 }, { 0, 0, 1, 1 }, { 1, 0, 0 } },
            { { 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -0.5f, 0.5f }, { 1, 0, 0 }, { 0, 0, 1, 1 }, { 0, 1, 0 } },
            { { 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, { 0, 1, 0 }, { 0, 0, 1, 1 }, { -1, 0, 0 } },
            { { -0.5f, 0.5f, -0.5f, -0.5f, -0.5f, -0.5f, -0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f }, { -1, 0, 0 }, { 0, 0, 1, 1 }, { 0, -1, 0 } },
            { { -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.5f }, { 0, 0, 1 }, { 0, 1, 0, 1 }, { 1, 0, 0 } },
            { { -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f, -0.5f, -0.5f, -0.5f, -0.5f, -0.5f }, { 0, 0, -1 }, { 0, -1, 0, 1 }, { 1, 0, 0 } },
        } };
        CreateFromArrays(modelAsset, "UnitCube", FromFaces(faces));
    }

    // Two upright quads cross along the z axis, one in the plane x = y and one in x = -y. With
    // their reversed twins they give 16 vertices and 24 indices.
    void ModelAssetHelpers::CreateUnitX(ModelAsset* modelAsset)
    {
        // Quads 2 and 3 are quads 0 and 1 wound the other way, so both diagonal planes are seen from either side.
        static const std::array<Face, 4> quads = { {
            { { -0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f }, { 0.5f, -0.5f, 0 }, { 0, 0, 1, 1 }, { 0.5f, 0.5f, 0 } },
            { { -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f }, { -0.5f, -0.5f, 0 }, { 0, 0, 1, 1 }, { -0.5f, 0.5f, 0 } },
            { { 0.5f, 0.5f, -0.5f, -0.5f, -0.5f, -0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, { -0.5f, 0.5f, 0 }, { 0, 0, 1, 1 }, { -0.5f, -0.5f, 0 } },
            { { 0.5f, -0.5f, -0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, -0.5f, 0.5f }, { 0.5f, 0.5f, 0 }, { 0, 0, 1, 1 }, { 0.5f, -0.5f, 0 } },
        } };
        CreateFromArrays(modelAsset, "UnitX", FromFaces(quads));
    }

    // A null model or a manager that is not running leaves the model untouched. The arrays are
    // taken as given: the caller must pass the same number of vertices in each stream and only
    // indices below that number.
    void ModelAssetHelpers::CreateModel(ModelAsset* modelAsset, const VQ::Name& name, std::span<const uint32_t> indices,
        std::span<const float> positions, std::span<const float> normals, std::span<const float> tangents, std::span<const float> bitangents,
        std::span<const float> uvs)
    {
        if (!modelAsset || !ManagerIsReady())
        {
            return;
        }
        const Data::AssetId lodId = RandomId();
        // The asset is registered first under the id that the creator also begins with; End then
        // fills this reference.
        Data::Asset<ModelLodAsset> lod =
            Data::AssetManager::Instance().CreateAsset(lodId, VQ::VqTypeInfo<ModelLodAsset>::Uuid(), Data::AssetLoadBehavior::PreLoad);

        ModelLodAssetCreator creator;
        creator.Begin(lodId);

        VQ::Aabb box = VQ::Aabb::CreateNull();
        // Testing i + 2 rather than size() - 2 keeps the unsigned arithmetic from wrapping on an
        // empty array, and skips an incomplete last vertex. Without positions the box stays null.
        for (std::size_t i = 0; i + 2 < positions.size(); i += 3)
        {
            box.AddPoint(VQ::Vector3(positions[i], positions[i + 1], positions[i + 2]));
        }

        creator.BeginMesh();
        creator.SetMeshAabb(box);
        creator.SetMeshMaterialSlot(0);

        const uint32_t indexCount = static_cast<uint32_t>(indices.size());
        const Data::Asset<BufferAsset> indexBuffer = CreateBufferAsset(indices.data(), indexCount, sizeof(uint32_t));
        creator.SetMeshIndexBuffer(BufferAssetView(indexBuffer, RHI::BufferViewDescriptor::CreateTyped(0, indexCount, RHI::Format::R32_UINT)));

        // ModelKdTree finds the positions by this name, and Mesh::UpdateMeshData counts four
        // floats per element for TANGENT and three for other names, so names and widths must stay
        // in step with them.
        AddStream(creator, "POSITION", positions, 3, RHI::Format::R32G32B32_FLOAT);
        AddStream(creator, "NORMAL", normals, 3, RHI::Format::R32G32B32_FLOAT);
        AddStream(creator, "TANGENT", tangents, 4, RHI::Format::R32G32B32A32_FLOAT);
        AddStream(creator, "BITANGENT", bitangents, 3, RHI::Format::R32G32B32_FLOAT);
        AddStream(creator, "UV", uvs, 2, RHI::Format::R32G32_FLOAT);

        creator.EndMesh();
        creator.End(lod);

        modelAsset->InitData(name, std::span(&lod, 1), ModelMaterialSlotMap(), ModelMaterialSlot(), {});
    }

    // Makes a pool and then a buffer that refers to it. If the manager is not running, the result
    // is an empty reference.
    Data::Asset<BufferAsset> ModelAssetHelpers::CreateBufferAsset(const void* data, uint32_t elementCount, uint32_t elementSize)
    {
        if (!ManagerIsReady())
        {
            return {};
        }
        Data::AssetManager& manager = Data::AssetManager::Instance();

        const Data::AssetId poolId = RandomId();
        Data::Asset<ResourcePoolAsset> pool =
            manager.CreateAsset(poolId, VQ::VqTypeInfo<ResourcePoolAsset>::Uuid(), Data::AssetLoadBehavior::PreLoad);
        auto poolDescriptor = std::make_unique<RHI::BufferPoolDescriptor>();
        // The pool's bind flags must cover those of the buffer created in it below.
        poolDescriptor->m_bindFlags = RHI::BufferBindFlags::InputAssembly;
        poolDescriptor->m_budgetInBytes = 0;
        poolDescriptor->m_heapMemoryLevel = RHI::HeapMemoryLevel::Host;
        poolDescriptor->m_hostMemoryAccess = RHI::HostMemoryAccess::Write;
        poolDescriptor->m_largestPooledAllocationSizeInBytes = 0;
        ResourcePoolAssetCreator poolCreator;
        poolCreator.Begin(poolId);
        poolCreator.SetPoolDescriptor(std::move(poolDescriptor));
        poolCreator.SetPoolName("ModelAssetHelperBufferPool");
        // The pool is finished before the buffer creator is handed a reference to it.
        poolCreator.End(pool);

        const Data::AssetId bufferId = RandomId();
        Data::Asset<BufferAsset> buffer = manager.CreateAsset(bufferId, VQ::VqTypeInfo<BufferAsset>::Uuid(), Data::AssetLoadBehavior::PreLoad);
        // Widened before multiplying: 1073741824 elements of 4 bytes are 4294967296 bytes, which
        // would come to 0 in 32 bits.
        const uint64_t byteCount = static_cast<uint64_t>(elementCount) * elementSize;
        BufferAssetCreator bufferCreator;
        bufferCreator.Begin(bufferId);
        if (byteCount > std::numeric_limits<uint32_t>::max())
        {
            // Cut to 32 bits, the byte count would give a buffer smaller than the view that covers it.
            bufferCreator.ReportError("%u elements of %u bytes do not fit a buffer of at most 4 GiB", elementCount, elementSize);
        }
        bufferCreator.SetPoolAsset(pool);
        bufferCreator.SetBuffer(data, byteCount, RHI::BufferDescriptor(RHI::BufferBindFlags::InputAssembly, byteCount));
        bufferCreator.SetBufferViewDescriptor(RHI::BufferViewDescriptor::CreateStructured(0, elementCount, elementSize));
        bufferCreator.End(buffer);
        return buffer;
    }
} // namespace VQ::RPI
