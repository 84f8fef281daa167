#pragma once
// The one transform operation with which the writers place a prim: a
// double-precision matrix of a translation and a rotation, without scale.

#include <Importer/MjcfToUsd/Common/MjcfMath.h>

#include <pxr/base/gf/matrix.h>
#include <pxr/base/gf/quat.h>
#include <pxr/usd/usdGeom/xformable.h>

#include <array>

namespace mujoco
{
    //! The one way a record's quaternion (x y z w) becomes a USD quaternion
    //! (real part first), in the precision of the USD type asked for.
    template<typename GfQuat, typename Real>
    GfQuat toUsdQuat(const Quaternion<Real>& q)
    {
        return GfQuat(q.w, q.x, q.y, q.z);
    }

    //! Translation and rotation; the rotation is used as given, not normalised.
    pxr::GfMatrix4d poseMatrix(const std::array<float, 3>& pos, const pxr::GfQuatd& rotation);

    //! Adds a transform operation set to the matrix at the default time; with
    //! replace, the prim's operation order is cleared first so it is the only one.
    void setTransformOp(const pxr::UsdGeomXformable& xformable, const pxr::GfMatrix4d& matrix, bool replace);
} // namespace mujoco
