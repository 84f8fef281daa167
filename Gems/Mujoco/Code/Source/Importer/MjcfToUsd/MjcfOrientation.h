#pragma once
// Turns an alternative MJCF orientation (axis-angle, x and y axes, z axis or
// Euler angles) into a quaternion, in double precision.

#include <Importer/MjcfToUsd/MjcfCompiler.h>
#include <Importer/MjcfToUsd/MjcfFlexComp.h>
#include <Importer/MjcfToUsd/MjcfMath.h>

#include <array>
#include <string>

namespace mujoco
{
    //! The rotation. Angles are degrees unless radians is set; the
    //! Euler sequence's lower-case letters turn about the moving axes, upper-case
    //! ones about the fixed axes. Type None gives the identity; a degenerate
    //! direction leaves its turn out.
    QuatD resolveOrientation(const MJCFOrientation& orientation, bool radians, const std::string& eulerseq);
    //! A flex component's rotation: its alternative orientation when it has one, else its quat.
    QuatD flexRotation(const MJCFFlexComp& flex, const MJCFCompiler& compiler);
} // namespace mujoco
