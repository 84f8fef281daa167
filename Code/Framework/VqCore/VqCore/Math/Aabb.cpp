/*
 * Builds, grows, clips, tests and transforms axis-aligned boxes held as two corners. Growing
 * relies on the null box, whose corners start swapped at the float extremes, so a first point
 * needs no special case. The two in-place transforms turn inverted boxes into null, then share a
 * helper that bounds the result axis by axis. The oriented box made from a matrix instead splits
 * the matrix into scale and rotation, with a second helper for columns of no length. Methods
 * returning a changed box copy this one and call the in-place version.
 */
#include <VqCore/Math/Aabb.h>

#include <VqCore/Math/AabbScript.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Obb.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace VQ
{
    namespace
    {
        // Rows of the linear part and the translation; each new corner is
        // built from both old corners before either is stored.
        void TransformCorners(const Vector3 rows[3], const Vector3& translation, Vector3& min, Vector3& max)
        {
            // Each output axis sums the smaller product per input axis for its min and the larger
            // for its max, which bounds all eight corners without forming them. With row (-2, 0,
            // 0), translation 5 and x from 1 to 3, the products are -2 and -6, so the axis runs
            // from -1 to 3.
            float newMin[3];
            float newMax[3];
            for (int i = 0; i < 3; ++i)
            {
                newMin[i] = translation.GetElement(i);
                newMax[i] = newMin[i];
                for (int j = 0; j < 3; ++j)
                {
                    const float a = rows[i].GetElement(j) * min.GetElement(j);
                    const float b = rows[i].GetElement(j) * max.GetElement(j);
                    newMin[i] += std::min(a, b);
                    newMax[i] += std::max(a, b);
                }
            }
            min = Vector3::CreateFromFloat3(newMin);
            max = Vector3::CreateFromFloat3(newMax);
        }

        //! The rotation left when each column of the linear part is divided by its scale. A matrix that
        //! flattens the box has columns of no length, which carry no direction to divide out: they take
        //! one that completes the others to a proper frame, so a flat box still gets a rotation instead
        //! of one made of NaNs.
        Quaternion RotationOfColumns(const Matrix3x4& matrix, const Vector3& scale)
        {
            Vector3 axes[3];
            bool hasAxis[3];
            int axisCount = 0;
            for (int j = 0; j < 3; ++j)
            {
                // Only an exact zero counts as missing. A negative scale, as passed for a
                // mirroring matrix, is divided out too and turns the column round.
                hasAxis[j] = scale.GetElement(j) != 0.0f;
                if (hasAxis[j])
                {
                    axes[j] = matrix.GetColumn(j) / scale.GetElement(j);
                    ++axisCount;
                }
            }
            if (axisCount == 2)
            {
                const int missing = !hasAxis[0] ? 0 : (!hasAxis[1] ? 1 : 2);
                // The cyclic order makes the frame right-handed: with y missing this is z cross x,
                // which is y.
                const Vector3 completed = axes[(missing + 1) % 3].Cross(axes[(missing + 2) % 3]);
                if (completed.GetLengthSq() > 0.0f)
                {
                    // The two kept columns need not be at right angles, so their product can be
                    // shorter than one.
                    axes[missing] = completed.GetNormalized();
                    return Quaternion::CreateFromMatrix3x4(Matrix3x4::CreateFromColumns(axes[0], axes[1], axes[2], matrix.GetColumn(3)));
                }
                // The two columns left are parallel: one direction is all there is.
                hasAxis[(missing + 2) % 3] = false;
                // Control now falls into the single-axis branch, which keeps axes[(missing + 1) %
                // 3].
                axisCount = 1;
            }
            if (axisCount == 1)
            {
                const int kept = hasAxis[0] ? 0 : (hasAxis[1] ? 1 : 2);
                Vector3 unit = Vector3::CreateZero();
                unit.SetElement(kept, 1.0f);
                // One direction does not fix the turn about itself, so that part is whatever the
                // shortest arc gives.
                return Quaternion::CreateShortestArc(unit, axes[kept]);
            }
            if (axisCount == 0)
            {
                return Quaternion::CreateIdentity();
            }
            return Quaternion::CreateFromMatrix3x4(Matrix3x4::CreateFromColumns(axes[0], axes[1], axes[2], matrix.GetColumn(3)));
        }
    } // namespace

    Aabb Aabb::CreateNull()
    {
        // The first point p added gives min(FLT_MAX, p) = p and max(-FLT_MAX, p) = p on each axis.
        // For the same reason, adding a null box to another leaves that one as it was.
        return CreateFromMinMax(Vector3(FLT_MAX), Vector3(-FLT_MAX));
    }

    Aabb Aabb::CreateFromMinMax(const Vector3& min, const Vector3& max)
    {
        Aabb box;
        box.m_min = min;
        box.m_max = max;
        return box;
    }

    Aabb Aabb::CreateFromMinMaxValues(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
    {
        return CreateFromMinMax(Vector3(minX, minY, minZ), Vector3(maxX, maxY, maxZ));
    }

    Aabb Aabb::CreateCenterHalfExtents(const Vector3& center, const Vector3& halfExtents)
    {
        // A negative half extent comes out as inverted corners: center 0 with -1 gives min 1 and
        // max -1.
        return CreateFromMinMax(center - halfExtents, center + halfExtents);
    }

    Aabb Aabb::CreateCenterRadius(const Vector3& center, float radius)
    {
        return CreateCenterHalfExtents(center, Vector3(radius));
    }

    Aabb Aabb::CreateFromObb(const Obb& obb)
    {
        const Vector3 ex = obb.GetAxisX() * obb.GetHalfLengthX();
        const Vector3 ey = obb.GetAxisY() * obb.GetHalfLengthY();
        const Vector3 ez = obb.GetAxisZ() * obb.GetHalfLengthZ();
        Aabb box = CreateNull();
        for (int corner = 0; corner < 8; ++corner)
        {
            // The low three bits of the counter pick the signs of the half axes: corner 5, binary
            // 101, takes +ex, -ey and +ez.
            const Vector3 p = obb.GetPosition() + ((corner & 1) ? ex : -ex) + ((corner & 2) ? ey : -ey) + ((corner & 4) ? ez : -ez);
            box.AddPoint(p);
        }
        return box;
    }

    void Aabb::Set(const Vector3& min, const Vector3& max)
    {
        m_min = min;
        m_max = max;
    }

    void Aabb::GetAsSphere(Vector3& center, float& radius) const
    {
        center = GetCenter();
        // Half the diagonal, so the sphere passes through the corners: a box from (0, 0, 0) to (2,
        // 4, 4) has center (1, 2, 2) and radius 3.
        radius = (m_max - center).GetLength();
    }

    bool Aabb::IsValid() const
    {
        return m_min.IsLessEqualThan(m_max);
    }

    bool Aabb::IsFinite() const
    {
        return m_min.IsFinite() && m_max.IsFinite();
    }

    bool Aabb::Contains(const Vector3& point) const
    {
        return m_min.IsLessEqualThan(point) && point.IsLessEqualThan(m_max);
    }

    bool Aabb::Contains(const Aabb& box) const
    {
        // Comparing the outward corners is enough for a valid inner box. A null box passes as
        // well, as an empty one.
        return m_min.IsLessEqualThan(box.m_min) && box.m_max.IsLessEqualThan(m_max);
    }

    bool Aabb::Overlaps(const Aabb& box) const
    {
        // Ranges meet when each starts no later than the other ends, and this must hold on all
        // three axes.
        return m_min.IsLessEqualThan(box.m_max) && box.m_min.IsLessEqualThan(m_max);
    }

    float Aabb::GetDistance(const Vector3& point) const
    {
        // Clamping yields the nearest point of a valid box. For a box from 0 to 1 on each axis and
        // the point (4, 5, 1) that is (1, 1, 1), a distance of 5.
        return (point.GetClamp(m_min, m_max) - point).GetLength();
    }

    float Aabb::GetSurfaceArea() const
    {
        const float dx = GetXExtent();
        const float dy = GetYExtent();
        const float dz = GetZExtent();
        return 2.0f * (dx * dy + dy * dz + dz * dx);
    }

    void Aabb::Expand(const Vector3& delta)
    {
        // Both sides move, so the extent grows by twice delta. A negative delta shrinks the box
        // and can push the corners past each other: width 1 with -1 becomes inverted.
        m_min -= delta;
        m_max += delta;
    }

    Aabb Aabb::GetExpanded(const Vector3& delta) const
    {
        Aabb box = *this;
        box.Expand(delta);
        return box;
    }

    void Aabb::AddPoint(const Vector3& point)
    {
        m_min = m_min.GetMin(point);
        m_max = m_max.GetMax(point);
    }

    void Aabb::AddAabb(const Aabb& box)
    {
        m_min = m_min.GetMin(box.m_min);
        m_max = m_max.GetMax(box.m_max);
    }

    void Aabb::Clamp(const Aabb& clampBox)
    {
        // A box wholly outside does not become null: x from 5 to 6 clamped into 0 to 1 ends as 1
        // to 1, a valid box without thickness. Use Overlaps first where the difference matters.
        m_min = m_min.GetClamp(clampBox.m_min, clampBox.m_max);
        m_max = m_max.GetClamp(clampBox.m_min, clampBox.m_max);
    }

    Aabb Aabb::GetClamped(const Aabb& clampBox) const
    {
        Aabb box = *this;
        box.Clamp(clampBox);
        return box;
    }

    void Aabb::Translate(const Vector3& offset)
    {
        m_min += offset;
        m_max += offset;
    }

    Aabb Aabb::GetTranslated(const Vector3& offset) const
    {
        Aabb box = *this;
        box.Translate(offset);
        return box;
    }

    void Aabb::ApplyTransform(const Transform& transform)
    {
        // An empty box moves to an empty box; its swapped corners would otherwise
        // come out as a valid box that holds everything.
        if (!IsValid())
        {
            SetNull();
            return;
        }
        const Matrix3x3 m = Matrix3x3::CreateFromQuaternion(transform.GetRotation()) * transform.GetUniformScale();
        // Rows, because each output axis is the dot product of one row with a corner; the
        // translation is passed separately.
        const Vector3 rows[3] = { m.GetRow(0), m.GetRow(1), m.GetRow(2) };
        TransformCorners(rows, transform.GetTranslation(), m_min, m_max);
    }

    Aabb Aabb::GetTransformedAabb(const Transform& transform) const
    {
        Aabb box = *this;
        box.ApplyTransform(transform);
        return box;
    }

    void Aabb::ApplyMatrix3x4(const Matrix3x4& matrix)
    {
        if (!IsValid())
        {
            SetNull();
            return;
        }
        const Vector3 rows[3] = { matrix.GetRowAsVector3(0), matrix.GetRowAsVector3(1), matrix.GetRowAsVector3(2) };
        TransformCorners(rows, matrix.GetTranslation(), m_min, m_max);
    }

    Obb Aabb::GetTransformedObb(const Transform& transform) const
    {
        // The box turns with the transform instead of being bounded anew: a unit cube turned 45
        // degrees about z stays a unit cube, while GetTransformedAabb makes it about 1.414 wide on
        // x and y.
        return transform * Obb::CreateFromAabb(*this);
    }

    Obb Aabb::GetTransformedObb(const Matrix3x4& matrix) const
    {
        Vector3 scale(matrix.GetColumn(0).GetLength(), matrix.GetColumn(1).GetLength(), matrix.GetColumn(2).GetLength());
        if (std::signbit(matrix.GetDeterminant3x3()))
        {
            // A quaternion cannot hold a mirroring, so the sign moves into the scale. For a matrix
            // that flips x alone, the scale becomes (-1, -1, -1) and the divided columns are (1,
            // 0, 0), (0, -1, 0) and (0, 0, -1), a half turn about x.
            scale = -scale;
        }
        const Quaternion rotation = RotationOfColumns(matrix, scale);
        const Vector3 position = matrix * GetCenter();
        // GetExtents gives full lengths, hence the half: extents of 2 under a scale of 3 give a
        // half length of 3. Negative scales carry through into negative half lengths.
        const Vector3 halfLengths = scale * GetExtents() * 0.5f;
        return Obb::CreateFromPositionRotationAndHalfLengths(position, rotation, halfLengths);
    }
} // namespace VQ

namespace VQ
{
    void Aabb::Reflect(ReflectContext* context)
    {
        // A context of neither kind is left untouched.
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<Aabb>()
                ->Field("min", &Aabb::m_min)
                ->Field("max", &Aabb::m_max);
        }
        else if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            Internal::ReflectAabbScript(*behavior);
        }
    }
} // namespace VQ
