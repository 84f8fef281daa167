#pragma once
// Right-handed projection matrices in the renderer's convention: the camera
// looks down -Z and depth after division by w runs from 0 at the near
// distance to 1 at the far distance, or from 1 to 0 with reverseDepth. Refused
// arguments are reported as assertions; the builders then return null and
// leave the output as it was. Angles are radians.

#include <VqCore/Math/Vector3.h>

namespace VQ
{
    class Matrix4x4;

    Matrix4x4* MakePerspectiveFovMatrixRH(Matrix4x4& out, float fovY, float aspectRatio, float nearDist, float farDist, bool reverseDepth = false);
    //! Writes elements (0,0) and (1,1) only; nothing is tested.
    void SetPerspectiveMatrixFOV(Matrix4x4& out, float fovY, float aspectRatio);
    //! The field of view in y of a perspective matrix: 2 atan(1 / m11).
    float GetPerspectiveMatrixFOV(const Matrix4x4& m);
    //! Writes elements (2,2) and (2,3) only, also after reporting refused distances.
    void SetPerspectiveMatrixNearFar(Matrix4x4& out, float nearDist, float farDist, bool reverseDepth = false);
    Matrix4x4* MakeFrustumMatrixRH(
        Matrix4x4& out, float left, float right, float bottom, float top, float nearDist, float farDist, bool reverseDepth = false);
    //! Only right > left is tested.
    Matrix4x4* MakeOrthographicMatrixRH(
        Matrix4x4& out, float left, float right, float bottom, float top, float nearDist, float farDist, bool reverseDepth = false);
    //! M (p, 1) divided by its w; a w near 0 is reported and divided by all the same.
    Vector3 MatrixTransformPosition(const Matrix4x4& m, const Vector3& p);
} // namespace VQ
