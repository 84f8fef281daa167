#pragma once
// Three-dimensional tessellation helpers.

#include <VqCore/Math/Vector3.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>

namespace VQ::Geometry3dUtils
{
    //! The unit sphere as a triangle list (three vertices per triangle, none
    //! shared) from an icosahedron subdivided subdivisionDepth times, at most 9:
    //! 60 * 4^depth vertices, every triangle wound as its parent face.
    VQStd::vector<Vector3> GenerateIcoSphere(u8 subdivisionDepth);
} // namespace VQ::Geometry3dUtils
