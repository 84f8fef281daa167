#pragma once
// The inertial properties MuJoCo's compiler derives from a model's geoms and
// meshes, as far as the stage depends on them: the frame MuJoCo moves a mesh
// onto (its centre and principal axes), the size and frame of a primitive geom
// fitted to a mesh, and the inertial frame, mass and centre of a body. MuJoCo
// computes them in double precision, and so does this.

#include <Importer/MjcfToUsd/Model/MjcfAsset.h>
#include <Importer/MjcfToUsd/Model/MjcfBody.h>
#include <Importer/MjcfToUsd/Common/MjcfMath.h>

#include <array>
#include <map>
#include <optional>
#include <string>

namespace mujoco
{
    //! Orders principal moments from the largest down, turning the axes by a
    //! quarter turn for each swap of two neighbours (the moving axis keeps its
    //! direction, the other is reversed), as MuJoCo orders principal axes.
    void sortPrincipalAxes(Vec3d& moments, QuatD& quat);

    //! The principal moments of the symmetric matrix, largest first, and in
    //! quat the rotation whose columns are their axes, as MuJoCo's compiler
    //! finds them for a mesh or a body: Jacobi rotations from the identity,
    //! each about the axis of the largest element off the diagonal, until that
    //! is below 1e-12 or the turn would be smaller than that, then the moments
    //! ordered by quarter turns, two moments within 1e-12 of each other
    //! left in their place. Where moments are equal the axes are not unique:
    //! such a matrix comes out as MuJoCo's does, to the last bit, so that a
    //! cube keeps the axes of its file (its matrix is diagonal to within 1e-12).
    Vec3d principalAxes(const Matrix3d& matrix, QuatD& quat);

    //! A mesh's frame as MuJoCo's compiler puts it: at the centre of the solid
    //! (or surface) on its principal axes, largest moment first.
    struct MeshFrame
    {
        double measure = 0; //!< volume, or area for a shell
        Vec3d pos{};
        QuatD quat;
        Vec3d moments{}; //!< per unit density, about pos along the axes
        //! The box around the vertices in the frame.
        Vec3d low{};
        Vec3d high{};
    };

    //! The frame of the mesh's vertices, each scaled by scale; none for a mesh
    //! that bounds no solid (or no surface).
    std::optional<MeshFrame> meshFrame(const Mesh& mesh, const Vec3& scale, MeshInertia kind);

    //! A primitive geom that names a mesh takes the size MuJoCo fits to it:
    //! from the box of the same inertia or, with fitAabb, from the box around
    //! the vertices; times fitscale. Its frame moves onto the mesh's frame (and
    //! the box's centre).
    void fitGeomToMesh(MJCFGeom& geom, const MeshFrame& mesh, bool fitAabb, float fitscale);

    //! A body's mass and its inertial frame in the body's frame.
    struct BodyInertia
    {
        double mass = 0;
        Vec3d pos{};
        QuatD quat;
        //! The principal moments along the frame's axes.
        Vec3d moments{};
    };

    //! The meshes' frames, each computed once.
    class MeshFrames
    {
    public:
        explicit MeshFrames(const MeshMap& meshes)
            : m_meshes(meshes)
        {
        }
        const MeshFrame* Find(const std::string& name);

    private:
        const MeshMap& m_meshes;
        std::map<std::string, std::optional<MeshFrame>> m_frames;
    };

    //! As MuJoCo compiles it: the body's inertial element, else its geoms'
    //! (a single geom's own frame, several on their principal axes); none
    //! without mass.
    std::optional<BodyInertia> bodyInertia(const MJCFBody& body, MeshFrames& meshes);
} // namespace mujoco
