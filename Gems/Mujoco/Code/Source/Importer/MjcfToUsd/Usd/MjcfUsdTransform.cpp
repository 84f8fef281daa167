/*
 * Builds a rigid pose as a matrix and writes it to a prim as a transform operation. A point is
 * turned first and then moved, so the rotation leaves the translation unaffected.
 */
#include <Importer/MjcfToUsd/Usd/MjcfUsdTransform.h>

#include <pxr/usd/usdGeom/xformOp.h>

namespace mujoco
{
    pxr::GfMatrix4d poseMatrix(const std::array<float, 3>& pos, const pxr::GfQuatd& rotation)
    {
        pxr::GfMatrix4d matrix;
        matrix.SetIdentity();
        matrix.SetTranslateOnly(pxr::GfVec3d(pos[0], pos[1], pos[2]));
        matrix.SetRotateOnly(rotation);
        return matrix;
    }

    void setTransformOp(const pxr::UsdGeomXformable& xformable, const pxr::GfMatrix4d& matrix, bool replace)
    {
        if (replace)
        {
            // USD refuses a second operation of the same name in the order, so without this step a
            // prim that already has a plain transform operation could not be given a new one.
            xformable.ClearXformOpOrder();
        }
        xformable.AddTransformOp(pxr::UsdGeomXformOp::PrecisionDouble).Set(matrix);
    }
} // namespace mujoco
