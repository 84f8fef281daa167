#pragma once
// Turns an alternative MJCF orientation (axis-angle, x and y axes, z axis or
// Euler angles) into a quaternion, in double precision.

#include <Importer/MjcfToUsd/MjcfCompiler.h>
#include <Importer/MjcfToUsd/MjcfFlexComp.h>
#include <Importer/MjcfToUsd/MjcfMath.h>

#include <array>
#include <string>

namespace tinyxml2
{
    class XMLElement;
}

namespace mujoco
{
    //! The rotation. Angles are degrees unless radians is set; the
    //! Euler sequence's lower-case letters turn about the moving axes, upper-case
    //! ones about the fixed axes. Type None gives the identity; a degenerate
    //! direction leaves its turn out.
    QuatD resolveOrientation(const MJCFOrientation& orientation, bool radians, const std::string& eulerseq);
    //! The rotation whose matrix has the given orthonormal columns (not made
    //! unit beyond what the columns give).
    QuatD quatFromFrame(const Vec3d& x, const Vec3d& y, const Vec3d& z);
    //! A flex component's rotation: its alternative orientation when it has one, else its quat.
    QuatD flexRotation(const MJCFFlexComp& flex, const MJCFCompiler& compiler);

    //! The rotation whose x and y axes the attribute's six numbers give (y is
    //! first made square to x). False, and the quaternion unchanged, when the
    //! attribute is missing or has fewer than six numbers or a degenerate axis.
    bool readXYAxesAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat);

    //! The orientation of an element with a frame of its own (body, site,
    //! camera), in every form MJCF gives one: quat, axisangle, xyaxes, zaxis or
    //! euler, with the compiler's angle unit and Euler sequence. An element
    //! that gives none keeps the quaternion it has; MJCF allows one form only.
    void readFrameOrientation(const tinyxml2::XMLElement* element, const MJCFCompiler& compiler, Quat& quat);
    //! True when the element gives its orientation as euler, axisangle, xyaxes or zaxis.
    bool hasAlternativeOrientation(const tinyxml2::XMLElement* element);
    //! The same for an element that starts from its class's record: MuJoCo
    //! keeps a class's turn given in another form than quat over the element's
    //! own quat. alternative says whether the record's turn came from such a
    //! form and is updated.
    void readFrameOrientation(const tinyxml2::XMLElement* element, const MJCFCompiler& compiler, Quat& quat, bool& alternative);
} // namespace mujoco
