/*
 * Fills and reads an indexed triangle mesh and registers it for serialization and scripts.
 * Producers append positions first or last as they like, since faces refer to them by number and
 * nothing is resolved on insertion. Single-element reads go through a bounds check that falls back
 * to a zero value, while the counts come straight from the list sizes.
 */
#include <SceneData/GraphData/MeshData.h>

#include <SceneData/GraphData/ListAccess.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::SceneData::GraphData
{
    namespace
    {
        // What an out-of-range read answers once its assertion has been reported.
        const VQ::Vector3 s_zeroVector = VQ::Vector3::CreateZero();
        // Reads return references, so the fallbacks need static lifetime; a local one would be
        // gone by the time the caller looks at it.
        const MeshData::Face s_zeroFace{};
    } // namespace

    // Positions define the vertices, so normals do not count here. The size is narrowed to
    // unsigned int.
    unsigned int MeshData::GetVertexCount() const
    {
        return static_cast<unsigned int>(m_positions.size());
    }

    // True as soon as one normal exists; it does not compare their number with the positions.
    bool MeshData::HasNormalData() const
    {
        return !m_normals.empty();
    }

    const VQ::Vector3& MeshData::GetPosition(unsigned int index) const
    {
        return CheckedElement(m_positions, index, s_zeroVector, "GetPosition index not in range");
    }

    // Checked against the normal list itself, so in a mesh without normals every index, even that
    // of an existing vertex, is reported and answers the zero vector.
    const VQ::Vector3& MeshData::GetNormal(unsigned int index) const
    {
        return CheckedElement(m_normals, index, s_zeroVector, "GetNormal index not in range");
    }

    unsigned int MeshData::GetFaceCount() const
    {
        return static_cast<unsigned int>(m_faceList.size());
    }

    const MeshData::Face& MeshData::GetFaceInfo(unsigned int index) const
    {
        return CheckedElement(m_faceList, index, s_zeroFace, "GetFaceInfo index not in range");
    }

    // Zero is also an id that AddFace accepts, so the answer alone does not reveal a bad index;
    // compare with GetFaceCount first.
    unsigned int MeshData::GetFaceMaterialId(unsigned int index) const
    {
        static constexpr std::uint32_t NoMaterial = 0;
        return CheckedElement(m_faceMaterialIds, index, NoMaterial, "GetFaceMaterialIds index not in range");
    }

    // Counts corners, not distinct vertices: a box of 12 triangles gives 36 although it has only 8
    // positions.
    std::size_t MeshData::GetVertexIndexCount() const
    {
        return m_faceList.size() * 3;
    }

    // Maps a corner of a face to a position index. With the second box triangle { 0, 2, 3 }, face
    // 1 and corner 1 give 2. A bad argument answers 0, which is a valid position index as well.
    unsigned int MeshData::GetVertexIndex(int faceIndex, int vertexIndexInFace) const
    {
        // The sign is tested before the cast, because a negative int turns into a huge unsigned
        // value.
        if (faceIndex < 0 || static_cast<std::size_t>(faceIndex) >= m_faceList.size())
        {
            VQ_Assert(false, "GetFaceInfo index not in range");
            return 0;
        }
        if (vertexIndexInFace >= 3)
        {
            VQ_Assert(false, "vertexIndexInFace index not in range");
            return 0;
        }
        // A negative corner has no message of its own but must not index the face either.
        if (vertexIndexInFace < 0)
        {
            return 0;
        }
        return m_faceList[faceIndex].vertexIndex[vertexIndexInFace];
    }

    // The new vertex gets the count before the call as its index, so the first one is 0.
    void MeshData::AddPosition(const VQ::Vector3& position)
    {
        m_positions.push_back(position);
    }

    // Matched to positions by index alone, so normals must be added in the same order as the
    // positions.
    void MeshData::AddNormal(const VQ::Vector3& normal)
    {
        m_normals.push_back(normal);
    }

    // The corner order is kept as given, and with it the side the triangle faces.
    void MeshData::AddFace(std::uint32_t index1, std::uint32_t index2, std::uint32_t index3, std::uint32_t faceMaterialId)
    {
        Face face;
        face.vertexIndex[0] = index1;
        face.vertexIndex[1] = index2;
        face.vertexIndex[2] = index3;
        AddFace(face, faceMaterialId);
    }

    // Both appends belong together: the material id of a face is found under the index of the
    // face.
    void MeshData::AddFace(const Face& face, std::uint32_t faceMaterialId)
    {
        m_faceList.push_back(face);
        m_faceMaterialIds.push_back(faceMaterialId);
    }

    void MeshData::Reflect(VQ::ReflectContext* context)
    {
        using namespace VQ::Script::Attributes;
        using VQ::SceneAPI::DataTypes::IMeshData;
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Geometry is never serialized: a stored mesh loads empty.
            serialize->Class<MeshData>()->Version(1);
            // Scripts are registered in a separate call with a behavior context.
            return;
        }
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        behavior->Class<IMeshData>("IMeshData")
            ->Attribute(ExcludeFrom, ExcludeFlags::All)
            ->Attribute(Scope, ScopeFlags::Common)
            ->Attribute(Module, "scene")
            ->Method("GetUnitSizeInMeters", &IMeshData::GetUnitSizeInMeters)
            ->Method("GetOriginalUnitSizeInMeters", &IMeshData::GetOriginalUnitSizeInMeters);
        // Only reading methods are registered, so scripts cannot add geometry.
        behavior->Class<MeshData>("MeshData")
            ->Attribute(Scope, ScopeFlags::Common)
            ->Attribute(Module, "scene")
            ->Method("GetVertexIndexCount", &MeshData::GetVertexIndexCount)
            ->Method("GetVertexCount", &MeshData::GetVertexCount)
            ->Method("HasNormalData", &MeshData::HasNormalData)
            ->Method("GetPosition", &MeshData::GetPosition)
            ->Method("GetNormal", &MeshData::GetNormal)
            ->Method("GetFaceCount", &MeshData::GetFaceCount)
            ->Method("GetFaceInfo", &MeshData::GetFaceInfo)
            ->Method("GetFaceMaterialId", &MeshData::GetFaceMaterialId)
            ->Method("GetVertexIndex", &MeshData::GetVertexIndex);
        // GetFaceInfo hands faces to scripts, which need this registration to read the corners.
        behavior->Class<Face>("VQ::SceneAPI::DataTypes::IMeshData::Face")
            ->Attribute(Scope, ScopeFlags::Common)
            ->Attribute(Module, "scene")
            ->Attribute(Storage, StorageType::Value)
            ->Method("GetVertexIndex", &Face::GetVertexIndex);
    }
} // namespace VQ::SceneData::GraphData
