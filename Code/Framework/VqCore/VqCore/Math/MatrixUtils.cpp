/*
 * Builds right-handed projection matrices, edits parts of existing perspective ones and applies a
 * matrix to a point. Each builder fills a local matrix and copies it to the output only once its
 * elements prove finite. The two setters instead write straight into the caller's matrix, so they
 * expect one that already has the perspective form.
 */
#include <VqCore/Math/MatrixUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/MathApprox.h>
#include <VqCore/Math/Matrix4x4.h>

#include <cmath>

namespace VQ
{
    namespace
    {
        constexpr float MinimumDistance = 0.0001f;

        float HalfAngleCotangent(float angle)
        {
            // The sine and cosine are computed for four lanes at once, so the half angle fills all
            // of them and lane 0 is read back. An angle of 90 degrees gives about 1.
            Simd::Vec4 sines;
            Simd::Vec4 cosines;
            MathApprox::SinCos(Simd::Splat(angle * 0.5f), sines, cosines);
            return Simd::Get<0>(cosines) / Simd::Get<0>(sines);
        }

        // Row 2 of every perspective matrix: depth 0 at near and 1 at far, or reversed.
        Vector4 PerspectiveDepthRow(float nearDist, float farDist, bool reverseDepth)
        {
            // With near 1 and far 3 the last two elements are -1.5 and -1.5: z = -1 gives 0, and z
            // = -3 gives 3, which divided by w = 3 is 1. Reversed they are 0.5 and 1.5, so z = -1
            // gives 1 and z = -3 gives 0.
            const float a = reverseDepth ? nearDist : farDist;
            const float d = reverseDepth ? farDist - nearDist : nearDist - farDist;
            return Vector4(0.0f, 0.0f, a / d, nearDist * farDist / d);
        }

        //! Arguments that pass every comparison can still overflow an element (an infinite far
        //! plane, near times far past the float range, an infinite angle or bound); such a matrix
        //! projects nothing, so it is refused and the output keeps its value.
        Matrix4x4* AcceptFiniteProjection(Matrix4x4& out, const Matrix4x4& projection)
        {
            if (!projection.IsFinite())
            {
                VQ_Assert(false, "the projection's elements must be finite numbers");
                return nullptr;
            }
            out = projection;
            return &out;
        }
    } // namespace

    Matrix4x4* MakePerspectiveFovMatrixRH(Matrix4x4& out, float fovY, float aspectRatio, float nearDist, float farDist, bool reverseDepth)
    {
        VQ_Assert(nearDist > 0.0f, "near distance should be greater than 0.f");
        VQ_Assert(farDist > nearDist, "far distance should be greater than near");
        VQ_Assert(fovY > MinimumDistance && aspectRatio > MinimumDistance, "Both field of view in y direction and aspect ratio must be greater than 0");
        // The assertions only report; this test refuses. As a negated conjunction it also catches
        // NaN, for which each of these comparisons is false.
        if (!(nearDist > 0.0f && aspectRatio > MinimumDistance && fovY > MinimumDistance && farDist > nearDist))
        {
            return nullptr;
        }
        const float cotangent = HalfAngleCotangent(fovY);
        Matrix4x4 projection;
        // The last row sets w to -z, the distance in front of the camera. With a cotangent of 1
        // and an aspect ratio of 2, x = 2 at distance 1 lands on 1, the edge of the view.
        projection.SetRows(
            Vector4(cotangent / aspectRatio, 0.0f, 0.0f, 0.0f), Vector4(0.0f, cotangent, 0.0f, 0.0f),
            PerspectiveDepthRow(nearDist, farDist, reverseDepth), Vector4(0.0f, 0.0f, -1.0f, 0.0f));
        return AcceptFiniteProjection(out, projection);
    }

    void SetPerspectiveMatrixFOV(Matrix4x4& out, float fovY, float aspectRatio)
    {
        // The depth elements are left alone, so this and SetPerspectiveMatrixNearFar can run in
        // either order.
        const float cotangent = HalfAngleCotangent(fovY);
        out.SetElement(0, 0, cotangent / aspectRatio);
        out.SetElement(1, 1, cotangent);
    }

    float GetPerspectiveMatrixFOV(const Matrix4x4& m)
    {
        // Undoes HalfAngleCotangent: an element of 1 gives atan(1) = pi/4, a field of view of
        // pi/2.
        return 2.0f * std::atan(1.0f / m.GetElement(1, 1));
    }

    void SetPerspectiveMatrixNearFar(Matrix4x4& out, float nearDist, float farDist, bool reverseDepth)
    {
        VQ_Assert(nearDist > MinimumDistance, "Near distance should be greater than zero (float epsilon) in a perspective matrix");
        VQ_Assert(farDist > nearDist, "Far should be greater than near in a perspective matrix");
        // The matrix does not record its depth direction: omitting reverseDepth for a reversed
        // matrix switches it back to 0 at near.
        const Vector4 depth = PerspectiveDepthRow(nearDist, farDist, reverseDepth);
        out.SetElement(2, 2, depth.GetZ());
        out.SetElement(2, 3, depth.GetW());
    }

    Matrix4x4* MakeFrustumMatrixRH(
        Matrix4x4& out, float left, float right, float bottom, float top, float nearDist, float farDist, bool reverseDepth)
    {
        VQ_Assert(right > left, "right should be greater than left");
        VQ_Assert(top > bottom, "top should be greater than bottom");
        VQ_Assert(nearDist > MinimumDistance, "near distance should be greater than 0.f");
        VQ_Assert(farDist > nearDist, "far should be greater than near");
        if (!(right > left && top > bottom && nearDist > MinimumDistance && farDist > nearDist))
        {
            return nullptr;
        }
        Matrix4x4 projection;
        // The third column shifts an off-centre window. With left 0, right 2 and near 1, row 0 is
        // (1, 0, 1, 0), so at z = -1 the edges x = 0 and x = 2 land on -1 and 1.
        projection.SetRows(
            Vector4(2.0f * nearDist / (right - left), 0.0f, (right + left) / (right - left), 0.0f),
            Vector4(0.0f, 2.0f * nearDist / (top - bottom), (top + bottom) / (top - bottom), 0.0f),
            PerspectiveDepthRow(nearDist, farDist, reverseDepth), Vector4(0.0f, 0.0f, -1.0f, 0.0f));
        return AcceptFiniteProjection(out, projection);
    }

    Matrix4x4* MakeOrthographicMatrixRH(
        Matrix4x4& out, float left, float right, float bottom, float top, float nearDist, float farDist, bool reverseDepth)
    {
        if (!(right > left))
        {
            VQ_Assert(false, "right should be greater than left");
            return nullptr;
        }
        // Depth is linear here because w stays 1. Near 1 and far 3 give (z + 1) / -2, which is 0
        // at z = -1 and 1 at z = -3; reversed it is (z + 3) / 2, running from 1 to 0.
        const float n = reverseDepth ? farDist : nearDist;
        const float d = reverseDepth ? farDist - nearDist : nearDist - farDist;
        Matrix4x4 projection;
        projection.SetRows(
            Vector4(2.0f / (right - left), 0.0f, 0.0f, -(right + left) / (right - left)),
            Vector4(0.0f, 2.0f / (top - bottom), 0.0f, -(top + bottom) / (top - bottom)), Vector4(0.0f, 0.0f, 1.0f / d, n / d),
            Vector4(0.0f, 0.0f, 0.0f, 1.0f));
        // A volume without height or depth (or with an unknown bound) projects nothing: refused
        // like one without width, not handed out as a matrix of infinities.
        if (!projection.IsFinite())
        {
            VQ_Assert(false, "top should differ from bottom and far from near");
            return nullptr;
        }
        out = projection;
        return &out;
    }

    Vector3 MatrixTransformPosition(const Matrix4x4& m, const Vector3& p)
    {
        const Vector4 v = m * Vector4::CreateFromVector3AndFloat(p, 1.0f);
        const float w = v.GetW();
        VQ_Assert(std::fabs(w) > MinimumDistance, "w is too close to 0.f");
        return Vector3(v.GetX() / w, v.GetY() / w, v.GetZ() / w);
    }
} // namespace VQ
