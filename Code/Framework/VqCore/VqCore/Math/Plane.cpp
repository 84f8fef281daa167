#include <VqCore/Math/Plane.h>

#include <VqCore/Math/MathUtils.h>
#include <VqCore/Math/PlaneScript.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cmath>

namespace VQ
{
    Plane Plane::CreateFromCoefficients(float a, float b, float c, float d)
    {
        Plane plane;
        plane.Set(a, b, c, d);
        return plane;
    }

    Plane Plane::CreateFromNormalAndPoint(const Vector3& normal, const Vector3& point)
    {
        return CreateFromNormalAndDistance(normal, -normal.Dot(point));
    }

    Plane Plane::CreateFromNormalAndDistance(const Vector3& normal, float distance)
    {
        Plane plane;
        plane.Set(normal, distance);
        return plane;
    }

    void Plane::SetNormal(const Vector3& normal)
    {
        m_plane = Vector4::CreateFromVector3AndFloat(normal, m_plane.GetW());
    }

    Vector3 Plane::GetProjected(const Vector3& v) const
    {
        // The normal need not have unit length: the part of v along it is (n.v / n.n) n. A zero normal
        // has no direction to remove.
        const Vector3 normal = GetNormal();
        const float lengthSq = normal.GetLengthSq();
        if (lengthSq == 0.0f)
        {
            return v;
        }
        return v - normal * (normal.Dot(v) / lengthSq);
    }

    Plane Plane::GetTransform(const Transform& transform) const
    {
        const Vector3 normal = GetNormal();
        const Vector3& translation = transform.GetTranslation();
        // The normal comes out scaled by s, and the points by s as well: d must grow by s twice
        // for the transformed points to stay on the plane.
        const float scale = transform.GetUniformScale();
        const float distance = scale * scale * GetDistance() - (normal.GetX() * transform.GetBasisX().Dot(translation) +
                                                normal.GetY() * transform.GetBasisY().Dot(translation) +
                                                normal.GetZ() * transform.GetBasisZ().Dot(translation));
        return CreateFromNormalAndDistance(transform.TransformVector(normal), distance);
    }

    bool Plane::CastRay(const Vector3& start, const Vector3& direction, float& hitDistance) const
    {
        const float s = m_plane.Dot3(direction);
        if (std::fabs(s) <= Constants::FloatEpsilon)
        {
            return false;
        }
        // A NaN in the ray gives no distance; it must not be told as a hit.
        const float distance = -GetPointDist(start) / s;
        if (!std::isfinite(distance))
        {
            return false;
        }
        hitDistance = distance;
        return true;
    }

    bool Plane::IntersectSegment(const Vector3& start, const Vector3& end, float& hitFraction) const
    {
        const float s = m_plane.Dot3(end - start);
        if (std::fabs(s) <= Constants::FloatEpsilon)
        {
            return false;
        }
        const float fraction = -GetPointDist(start) / s;
        if (!std::isfinite(fraction))
        {
            return false;
        }
        hitFraction = fraction;
        return hitFraction >= 0.0f && hitFraction <= 1.0f;
    }
} // namespace VQ

namespace VQ
{
    void Plane::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<Plane>()
                ->Field("plane", &Plane::m_plane);
        }
        else if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            Internal::ReflectPlaneScript(*behavior);
        }
    }
} // namespace VQ
