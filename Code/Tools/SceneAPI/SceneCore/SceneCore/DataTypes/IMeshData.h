#pragma once
// An indexed triangle mesh as processing reads it. A vertex index addresses the
// mesh's positions, its normals and the element of the same index in every
// per-vertex stream that accompanies the mesh.

#include <SceneCore/DataTypes/IGraphObject.h>

#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/TypeInfo.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace VQ::SceneAPI::DataTypes
{
    class IMeshData : public IGraphObject
    {
    public:
        VQ_RTTI(IMeshData, "{B94A59C0-F3A5-40A0-B541-7E36B6576C4A}", IGraphObject);

        //! One triangle: three vertex indices in winding order.
        struct Face
        {
            VQ_TYPE_INFO(Face, "{F9F49C1A-014F-46F5-A46F-B56D8CB46C2B}");

            bool operator==(const Face& other) const;
            bool operator!=(const Face& other) const { return !(*this == other); }
            //! The index at a corner; 0 for a corner beyond 2 (any negative one included).
            std::uint32_t GetVertexIndex(int corner) const;

            std::uint32_t vertexIndex[3] = { 0, 0, 0 };
        };

        ~IMeshData() override = default;

        //! Takes both unit sizes from another mesh.
        void CloneAttributesFrom(const IGraphObject* sourceObject) override;

        virtual unsigned int GetVertexCount() const = 0;
        virtual bool HasNormalData() const = 0;
        virtual const VQ::Vector3& GetPosition(unsigned int index) const = 0;
        virtual const VQ::Vector3& GetNormal(unsigned int index) const = 0;
        virtual unsigned int GetFaceCount() const = 0;
        virtual const Face& GetFaceInfo(unsigned int index) const = 0;
        virtual unsigned int GetFaceMaterialId(unsigned int index) const = 0;
        virtual std::size_t GetVertexIndexCount() const = 0;
        virtual unsigned int GetVertexIndex(int faceIndex, int vertexIndexInFace) const = 0;

        float GetUnitSizeInMeters() const { return m_unitSizeInMeters; }
        float GetOriginalUnitSizeInMeters() const { return m_originalUnitSizeInMeters; }

    protected:
        //! Size of one unit of the mesh's coordinates, and of the source file's before conversion.
        float m_unitSizeInMeters = 1.0f;
        float m_originalUnitSizeInMeters = 1.0f;
    };
} // namespace VQ::SceneAPI::DataTypes

//! Scripts hash face values with this: 0 combined with the three indices in corner order,
//! each step seed ^ (value + 0x9E3779B9 + (seed << 6) + (seed >> 2)), as the debug list hash does.
template<>
struct std::hash<VQ::SceneAPI::DataTypes::IMeshData::Face>
{
    std::size_t operator()(const VQ::SceneAPI::DataTypes::IMeshData::Face& face) const;
};
