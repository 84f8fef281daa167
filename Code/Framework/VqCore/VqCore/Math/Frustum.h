#pragma once
// Six-plane view volume for culling and visibility, and the camera-style
// description of the same volume. Every plane's normal points into the
// frustum: a point is inside when no signed distance is negative.
//
// A frustum keeps each plane twice: as supplied (the serialized form) and
// scaled to a unit normal (what every query uses). Each operation that sets a
// plane writes both, so the two never differ.

#include <VqCore/Math/Plane.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/TypeInfoSimple.h>

#include <array>

namespace VQ
{
    class ReflectContext;

    class Matrix4x4;

    //! World transform (its rotation and scale orient the camera, its
    //! translation is the eye; the camera looks along +Y with +Z up), aspect
    //! ratio (width over height), vertical field of view in radians, and the
    //! near and far distances.
    class ViewFrustumAttributes
    {
    public:
        VQ_TYPE_INFO(ViewFrustumAttributes, "{4D36516C-96D5-4BB8-BAD9-5E68D281ACE5}")
        //! Registers the type with the serialize context at version 1 with its five fields.
        static void Reflect(ReflectContext* context);

        ViewFrustumAttributes() = default;
        ViewFrustumAttributes(const Transform& worldTransform, float aspectRatio, float verticalFovRadians, float nearClip, float farClip)
            : m_worldTransform(worldTransform)
            , m_aspectRatio(aspectRatio)
            , m_verticalFovRadians(verticalFovRadians)
            , m_nearClip(nearClip)
            , m_farClip(farClip)
        {
        }

        Transform m_worldTransform = Transform::CreateIdentity();
        float m_aspectRatio = 0.0f;
        float m_verticalFovRadians = 0.0f;
        float m_nearClip = 0.0f;
        float m_farClip = 0.0f;
    };

    class alignas(16) Frustum
    {
    public:
        VQ_TYPE_INFO(Frustum, "{AE7D2ADA-0266-494A-98C4-699F099171C2}")
        //! Registers the type with the serialize context at version 2 with the supplied planes;
        //! the working planes are derived from them again after a load.
        static void Reflect(ReflectContext* context);

        enum PlaneId
        {
            Near = 0,
            Far = 1,
            Left = 2,
            Right = 3,
            Top = 4,
            Bottom = 5,
            PlaneCount = 6,
        };

        //! Depth convention of a clip matrix. Note the order: 0 means reversed
        //! (1 at the near plane, 0 at the far plane).
        enum class ReverseDepth : int
        {
            True = 0,
            False = 1,
        };

        //! Corners in the order near-top-left, near-top-right, near-bottom-left,
        //! near-bottom-right, then the same four at the far plane.
        using CornerVertexArray = std::array<Vector3, 8>;

        //! Leaves the planes unset.
        Frustum() = default;
        explicit Frustum(const ViewFrustumAttributes& attributes);
        Frustum(const Plane& nearPlane, const Plane& farPlane, const Plane& leftPlane, const Plane& rightPlane, const Plane& topPlane,
                const Plane& bottomPlane);

        //! Gribb-Hartmann extraction. The column-major variants read the matrix's
        //! rows, the row-major variants its columns; the symmetric-Z variants
        //! take a clip depth of -w to w instead of 0 to w.
        static Frustum CreateFromMatrixColumnMajor(const Matrix4x4& clipFromWorld, ReverseDepth reverseDepth);
        static Frustum CreateFromMatrixRowMajor(const Matrix4x4& clipFromWorld, ReverseDepth reverseDepth);
        static Frustum CreateFromMatrixColumnMajorSymmetricZ(const Matrix4x4& clipFromWorld, ReverseDepth reverseDepth);
        static Frustum CreateFromMatrixRowMajorSymmetricZ(const Matrix4x4& clipFromWorld, ReverseDepth reverseDepth);

        //! A zero near distance makes the side planes NaN; nothing is reported.
        void ConstructPlanes(const ViewFrustumAttributes& attributes);
        //! Copies the other's supplied planes and derives the unit planes from them.
        void Set(const Frustum& frustum);
        //! Stores the plane as supplied and its unit-normal form.
        void SetPlane(PlaneId planeId, const Plane& plane);

        //! The unit-normal plane the queries use.
        const Plane& GetPlane(PlaneId planeId) const { return m_planes[planeId]; }
        //! The plane as it was supplied.
        const Plane& GetSuppliedPlane(PlaneId planeId) const { return m_suppliedPlanes[planeId]; }

        ViewFrustumAttributes CalculateViewFrustumAttributes() const;
        //! False when three planes do not meet in a point; that corner and the
        //! later ones are then left untouched.
        bool GetCorners(CornerVertexArray& corners) const;

    private:
        Plane m_planes[PlaneCount];
        std::array<Plane, PlaneCount> m_suppliedPlanes;
    };
} // namespace VQ
