#include <VqCore/Math/Internal/LookAt.h>

#include <VqCore/Math/Internal/WideRangeLength.h>
#include <VqCore/Math/MathUtils.h>

#include <cmath>

namespace VQ::Internal
{
    bool LookAtBasis(const Vector3& from, const Vector3& to, Constants::Axis forwardAxis, Vector3& basisX, Vector3& basisY, Vector3& basisZ)
    {
        const Vector3 difference = to - from;
        if (difference.IsZero(Constants::FloatEpsilon))
        {
            return false;
        }
        // A far target still has a direction, though the square of its distance is beyond the float range.
        const Vector3 forward = WideRangeNormalized(difference);
        // Looking almost straight along Z: take an up vector that cannot be parallel to forward.
        const Vector3 up = std::fabs(forward.GetZ()) > 0.999f ? Vector3(-forward.GetZ(), 0.0f, forward.GetX()) : Vector3::CreateAxisZ();
        const Vector3 right = forward.Cross(up).GetNormalized();
        const Vector3 upright = right.Cross(forward).GetNormalized();

        switch (forwardAxis)
        {
        case Constants::Axis::PositiveX:
            basisX = forward, basisY = -right, basisZ = upright;
            break;
        case Constants::Axis::NegativeX:
            basisX = -forward, basisY = right, basisZ = upright;
            break;
        case Constants::Axis::NegativeY:
            basisX = -right, basisY = -forward, basisZ = upright;
            break;
        case Constants::Axis::PositiveZ:
            basisX = right, basisY = -upright, basisZ = forward;
            break;
        case Constants::Axis::NegativeZ:
            basisX = right, basisY = upright, basisZ = -forward;
            break;
        case Constants::Axis::PositiveY:
        default: // values outside the enumeration look along +Y
            basisX = right, basisY = forward, basisZ = upright;
            break;
        }
        return true;
    }
} // namespace VQ::Internal
