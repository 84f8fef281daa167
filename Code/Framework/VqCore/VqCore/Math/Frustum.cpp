/*
 * Builds a view frustum as six planes whose normals point inward, either from camera attributes or
 * from a clip matrix, and derives corners and camera attributes back from them. SetPlane is the
 * common path for storing a plane: it keeps the plane as supplied and a working copy scaled to a
 * unit normal. Calculations read the working copies, while copying and serialization go by the
 * supplied ones. After a load, write or clone, the event handler derives the working planes again.
 */
#include <VqCore/Math/Frustum.h>

#include <VqCore/Math/Internal/MathEditAttributes.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <cfloat>
#include <cmath>

namespace VQ
{
    namespace
    {
        // Takes the four components as a, b, c, d of the plane equation without scaling; SetPlane
        // does that later.
        Plane PlaneOf(const Vector4& v)
        {
            return Plane::CreateFromCoefficients(v.GetX(), v.GetY(), v.GetZ(), v.GetW());
        }

        // A point p lies on the plane when normal.p + d = 0, hence d = -normal.point. With normal
        // (0, 1, 0) and point (0, 5, 0) the distance term is -5.
        Plane PlaneThrough(const Vector3& normal, const Vector3& point)
        {
            return Plane::CreateFromNormalAndDistance(normal, -normal.Dot(point));
        }

        // Clip coordinates are the matrix's rows (column-major layout) or its
        // columns (row-major layout).
        Frustum Extract(const Matrix4x4& m, bool fromColumns, Frustum::ReverseDepth reverseDepth, bool symmetricZ)
        {
            Vector4 r[4];
            if (fromColumns)
            {
                m.GetColumns(&r[0], &r[1], &r[2], &r[3]);
            }
            else
            {
                m.GetRows(&r[0], &r[1], &r[2], &r[3]);
            }
            // A point is inside when its clip z is at least -w for symmetric depth, or at least 0
            // otherwise. Moving everything to one side gives r3 + r2 or just r2 as plane
            // coefficients.
            const Vector4 depthStart = symmetricZ ? r[3] + r[2] : r[2];
            // The other depth limit, z <= w, is the same for both depth ranges.
            const Vector4 depthEnd = r[3] - r[2];
            const bool reversed = reverseDepth == Frustum::ReverseDepth::True;
            // Reversed depth swaps only the near and far planes. The side planes come from -w <= x
            // <= w and -w <= y <= w, and the order must match the constructor: near, far, left,
            // right, top, bottom.
            return Frustum(PlaneOf(reversed ? depthEnd : depthStart), PlaneOf(reversed ? depthStart : depthEnd), PlaneOf(r[3] + r[0]),
                           PlaneOf(r[3] - r[0]), PlaneOf(r[3] - r[1]), PlaneOf(r[3] + r[1]));
        }

        // Point where three planes meet; false when they do not meet in one point. Planes that are not
        // finite (degenerate input) meet nowhere: a NaN determinant fails the test, and a point that
        // comes out infinite is no corner either.
        bool IntersectPlanes(const Plane& a, const Plane& b, const Plane& c, Vector3& point)
        {
            const Vector3 na = a.GetNormal();
            const Vector3 nb = b.GetNormal();
            const Vector3 nc = c.GetNormal();
            const Vector3 naxnb = na.Cross(nb);
            const float det = nc.Dot(naxnb);
            if (!(std::fabs(det) > FLT_MIN))
            {
                return false;
            }
            // Solves the three plane equations with cross products over their triple product. For
            // the planes x = 1, y = 2, z = 3, with distances -1, -2, -3, the determinant is 1 and
            // the sum is (1, 2, 3).
            const Vector3 meeting = (na.Cross(nc) * b.GetDistance() + nc.Cross(nb) * a.GetDistance() - naxnb * c.GetDistance()) / det;
            if (!std::isfinite(meeting.GetX()) || !std::isfinite(meeting.GetY()) || !std::isfinite(meeting.GetZ()))
            {
                return false;
            }
            // The output is written only on success, so a refused call leaves the caller's point
            // as it was.
            point = meeting;
            return true;
        }
    } // namespace

    Frustum::Frustum(const ViewFrustumAttributes& attributes)
    {
        ConstructPlanes(attributes);
    }

    Frustum::Frustum(const Plane& nearPlane, const Plane& farPlane, const Plane& leftPlane, const Plane& rightPlane, const Plane& topPlane,
                     const Plane& bottomPlane)
    {
        SetPlane(Near, nearPlane);
        SetPlane(Far, farPlane);
        SetPlane(Left, leftPlane);
        SetPlane(Right, rightPlane);
        SetPlane(Top, topPlane);
        SetPlane(Bottom, bottomPlane);
    }

    // The planes bound depth to 0..w here and in the row-major form; the SymmetricZ variants bound
    // it to -w..w.
    Frustum Frustum::CreateFromMatrixColumnMajor(const Matrix4x4& clipFromWorld, ReverseDepth reverseDepth)
    {
        return Extract(clipFromWorld, false, reverseDepth, false);
    }

    Frustum Frustum::CreateFromMatrixRowMajor(const Matrix4x4& clipFromWorld, ReverseDepth reverseDepth)
    {
        return Extract(clipFromWorld, true, reverseDepth, false);
    }

    Frustum Frustum::CreateFromMatrixColumnMajorSymmetricZ(const Matrix4x4& clipFromWorld, ReverseDepth reverseDepth)
    {
        return Extract(clipFromWorld, false, reverseDepth, true);
    }

    Frustum Frustum::CreateFromMatrixRowMajorSymmetricZ(const Matrix4x4& clipFromWorld, ReverseDepth reverseDepth)
    {
        return Extract(clipFromWorld, true, reverseDepth, true);
    }

    // Places the planes from a camera that looks along its Y axis, with X to the right and Z up.
    // CalculateViewFrustumAttributes relies on exactly this layout to undo it.
    void Frustum::ConstructPlanes(const ViewFrustumAttributes& attributes)
    {
        const Transform& transform = attributes.m_worldTransform;
        const Vector3 right = transform.GetBasisX();
        const Vector3 forward = transform.GetBasisY();
        const Vector3 up = transform.GetBasisZ();
        const Vector3& eye = transform.GetTranslation();

        const float nearClip = attributes.m_nearClip;
        const float tanHalfFov = std::tan(attributes.m_verticalFovRadians * 0.5f);
        // Half height and half width at the near plane, each over the near distance.
        const float kv = (tanHalfFov * nearClip) / nearClip;
        // The near distance must not be 0, as both ratios divide by it. A 90 degree vertical field
        // of view with aspect ratio 2 gives kv = 1 and kh = 2.
        const float kh = (attributes.m_aspectRatio * tanHalfFov * nearClip) / nearClip;

        SetPlane(Near, PlaneThrough(forward, eye + forward * nearClip));
        // The far normal faces back toward the eye, so its distance term is plus forward.point,
        // where the near plane has a minus.
        SetPlane(Far, Plane::CreateFromNormalAndDistance(-forward, forward.Dot(eye + forward * attributes.m_farClip)));
        // The side planes pass through the eye. A point on the left edge, kh to the left for each
        // unit forward, gives -kh + kh = 0 against this normal, and points further right are
        // positive.
        SetPlane(Left, PlaneThrough((right + forward * kh).GetNormalized(), eye));
        SetPlane(Right, PlaneThrough((-right + forward * kh).GetNormalized(), eye));
        SetPlane(Top, PlaneThrough((-up + forward * kv).GetNormalized(), eye));
        SetPlane(Bottom, PlaneThrough((up + forward * kv).GetNormalized(), eye));
    }

    // Copies from the supplied planes so that both sets agree with the source; SetPlane then
    // derives the working ones anew.
    void Frustum::Set(const Frustum& frustum)
    {
        for (int i = 0; i < PlaneCount; ++i)
        {
            SetPlane(static_cast<PlaneId>(i), frustum.m_suppliedPlanes[i]);
        }
    }

    void Frustum::SetPlane(PlaneId planeId, const Plane& plane)
    {
        m_suppliedPlanes[planeId] = plane;
        const float length = plane.GetNormal().GetLength();
        const Vector4& v = plane.GetPlaneEquationCoefficients();
        // The distance term is divided along with the normal, so the plane stays where it was: (0,
        // 2, 0, -10) becomes (0, 1, 0, -5).
        m_planes[planeId] = PlaneOf(v / length);
    }

    // Inverse of ConstructPlanes. It presumes a symmetric perspective frustum whose side planes
    // meet in the eye; for other plane sets the attributes only approximate or do not describe
    // them.
    ViewFrustumAttributes Frustum::CalculateViewFrustumAttributes() const
    {
        const Vector3 forward = m_planes[Near].GetNormal().GetNormalized();
        // Opposite side normals share the same forward part, so their difference cancels it and
        // leaves the sideways axis. The up vector is found the same way.
        const Vector3 right = (m_planes[Left].GetNormal() - m_planes[Right].GetNormal()).GetNormalized();
        const Vector3 up = (m_planes[Bottom].GetNormal() - m_planes[Top].GetNormal()).GetNormalized();

        const Vector3 nL = m_planes[Left].GetNormal();
        const Vector3 nT = m_planes[Top].GetNormal();
        const Vector3 nB = m_planes[Bottom].GetNormal();
        // The eye is the point where the left, top and bottom planes meet.
        const Vector3 eye = -(nT.Cross(nB) * m_planes[Left].GetDistance() + nB.Cross(nL) * m_planes[Top].GetDistance() +
                              nL.Cross(nT) * m_planes[Bottom].GetDistance()) /
            nL.Dot(nT.Cross(nB));

        ViewFrustumAttributes attributes;
        attributes.m_worldTransform = Transform::CreateFromMatrix3x3AndTranslation(Matrix3x3::CreateFromColumns(right, forward, up), eye);
        // The near plane's distance term is -(eye.forward) - near, so negating it and subtracting
        // eye.forward leaves the near distance. The far term has the opposite sign and needs no
        // negation.
        attributes.m_nearClip = -m_planes[Near].GetDistance() - eye.Dot(forward);
        attributes.m_farClip = m_planes[Far].GetDistance() - eye.Dot(forward);

        // The normal is unit length, so its forward part is the sine of the half angle. A half
        // angle of 45 degrees gives 0.7071, a tangent of 1 and a full angle of pi / 2.
        const float sinH = nL.Dot(forward);
        const float sinV = nB.Dot(forward);
        const float tanH = sinH / std::sqrt(1.0f - sinH * sinH);
        const float tanV = sinV / std::sqrt(1.0f - sinV * sinV);
        const float nearClip = attributes.m_nearClip;
        // The factors 2 * nearClip turn the tangents into width and height at the near plane;
        // their quotient is the aspect ratio.
        attributes.m_aspectRatio = (2.0f * nearClip * tanH) / (2.0f * nearClip * tanV);
        attributes.m_verticalFovRadians = 2.0f * std::atan(tanV);
        return attributes;
    }

    // Fills eight corners, near before far, top before bottom, left before right, so index 5 is
    // far top right. If three planes fail to meet, it returns false with the earlier corners
    // already written.
    bool Frustum::GetCorners(CornerVertexArray& corners) const
    {
        const PlaneId depth[2] = { Near, Far };
        const PlaneId vertical[2] = { Top, Bottom };
        const PlaneId horizontal[2] = { Left, Right };
        int index = 0;
        for (PlaneId d : depth)
        {
            for (PlaneId v : vertical)
            {
                for (PlaneId h : horizontal)
                {
                    if (!IntersectPlanes(m_planes[d], m_planes[v], m_planes[h], corners[index]))
                    {
                        return false;
                    }
                    ++index;
                }
            }
        }
        return true;
    }
} // namespace VQ

namespace VQ
{
    namespace
    {
        // Only the supplied planes are stored: the working planes follow them once an object stream
        // loaded them, a JSON load or a field-by-field write set them, or a clone copied them.
        class FrustumEventHandler : public Serialize::IEventHandler
        {
        public:
            void OnLoaded(void* classPtr) override { FollowSuppliedPlanes(classPtr); }
            void OnWriteEnd(void* classPtr) override { FollowSuppliedPlanes(classPtr); }
            void OnCloned(void* classPtr) override { FollowSuppliedPlanes(classPtr); }

        private:
            static void FollowSuppliedPlanes(void* classPtr)
            {
                Frustum& frustum = *static_cast<Frustum*>(classPtr);
                for (int i = 0; i < Frustum::PlaneCount; ++i)
                {
                    const auto planeId = static_cast<Frustum::PlaneId>(i);
                    // Handing a supplied plane back to SetPlane leaves it unchanged and recomputes
                    // the working plane beside it.
                    frustum.SetPlane(planeId, frustum.GetSuppliedPlane(planeId));
                }
            }
        };
    } // namespace

    void ViewFrustumAttributes::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<ViewFrustumAttributes>()
                ->Version(1)
                ->Field("WorldTransform", &ViewFrustumAttributes::m_worldTransform)
                ->Field("AspectRatio", &ViewFrustumAttributes::m_aspectRatio)
                ->Field("FovRadians", &ViewFrustumAttributes::m_verticalFovRadians)
                ->Field("NearClip", &ViewFrustumAttributes::m_nearClip)
                ->Field("FarClip", &ViewFrustumAttributes::m_farClip);
            // The edit context is optional; without it only the stored fields are registered.
            if (EditContext* edit = serialize->GetEditContext())
            {
                namespace E = Internal::MathEdit;
                edit->Class<ViewFrustumAttributes>("ViewFrustumAttributes", "")
                    ->ClassElement(E::EditorData, "")
                    ->DataElement(E::DefaultHandler, &ViewFrustumAttributes::m_worldTransform, "WorldTransform",
                        "The world transform used to construct the frustum")
                    ->DataElement(E::DefaultHandler, &ViewFrustumAttributes::m_aspectRatio, "AspectRatio", "The aspect ratio of the frustum")
                    ->DataElement(E::DefaultHandler, &ViewFrustumAttributes::m_verticalFovRadians, "FovRadians",
                        "The vertical field of view of the frustum in radians")
                    ->DataElement(E::DefaultHandler, &ViewFrustumAttributes::m_nearClip, "NearClip", "Distance to the frustums near clip plane")
                    ->DataElement(E::DefaultHandler, &ViewFrustumAttributes::m_farClip, "FarClip", "Distance to the frustums far clip plane");
            }
        }
    }

    void Frustum::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            // Static because the class registration is given its address, which has to stay valid
            // after this function returns.
            static FrustumEventHandler s_eventHandler;
            // A newly added derived member belongs in the event handler's update rather than in
            // the stored fields.
            serialize->Class<Frustum>()->Version(2)->EventHandler(&s_eventHandler)->Field("Planes", &Frustum::m_suppliedPlanes);
        }
    }
} // namespace VQ
