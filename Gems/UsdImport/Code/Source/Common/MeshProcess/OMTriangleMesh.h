#pragma once
// The half-edge triangle mesh of the simplifier: double-precision points and
// the status flags that edge collapses need. Included only where meshes are
// built, to keep OpenMesh's templates out of other files.

#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>

namespace MeshProcess
{
    struct TriangleMeshTraits : public OpenMesh::DefaultTraits
    {
        using Point = OpenMesh::Vec3d;
        using Normal = OpenMesh::Vec3d;
        VertexAttributes(OpenMesh::Attributes::Status);
        EdgeAttributes(OpenMesh::Attributes::Status);
        HalfedgeAttributes(OpenMesh::Attributes::Status | OpenMesh::Attributes::PrevHalfedge);
        FaceAttributes(OpenMesh::Attributes::Status);
    };

    using TriangleMesh = OpenMesh::TriMesh_ArrayKernelT<TriangleMeshTraits>;
} // namespace MeshProcess
