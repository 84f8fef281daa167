#pragma once
// The look-at frame shared by the 3-by-4 matrix and the transform; each
// caller reports coincident points in its own window.

#include <VqCore/Math/Axis.h>
#include <VqCore/Math/Vector3.h>

namespace VQ::Internal
{
    //! Fills the three basis columns; false, leaving them untouched, when from and to coincide.
    bool LookAtBasis(const Vector3& from, const Vector3& to, Constants::Axis forwardAxis, Vector3& basisX, Vector3& basisY, Vector3& basisZ);
} // namespace VQ::Internal
