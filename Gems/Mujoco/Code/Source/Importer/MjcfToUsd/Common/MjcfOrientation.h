#pragma once
// Every way MJCF states a turn, made into a quaternion: quat, axisangle,
// xyaxes, zaxis and euler, the turn of a fromto segment, and the frame of
// three axes. Each form has one implementation, written for either
// precision: the element readers work in float, as their records hold
// floats, and a flex component's turn is worked out in double, as MuJoCo
// resolves it. Each step is one fixed order of operations, so that the float
// results, which every written stage carries, stay the same to the bit.

#include <Importer/MjcfToUsd/Model/MjcfCompiler.h>
#include <Importer/MjcfToUsd/Model/MjcfFlexComp.h>
#include <Importer/MjcfToUsd/Common/MjcfMath.h>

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

    //! An MJCF quaternion (w x y z) stored x y z w and normalised; zero length gives the identity.
    bool readQuatAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat);
    //! axis x y z and angle (degrees unless radians); the axis is normalised.
    //! False, and the quaternion unchanged, when the attribute is missing or
    //! its axis has no length. asWritten receives the four numbers as read.
    bool readAxisAngleAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat, bool radians,
                                std::array<float, 4>* asWritten = nullptr);
    //! Rotations about the moving axes in the order of the sequence (the fixed
    //! axes for upper-case letters). A letter other than x, y or z adds no turn
    //! and prints a line saying so to standard output.
    void readEulerAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat, const std::string& eulerseq, bool radians);
    //! The shortest rotation from +Z onto the attribute's direction; a direction
    //! of no length changes nothing.
    void readZAxisAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat);
    //! The rotation whose x and y axes the attribute's six numbers give (y is
    //! first made square to x). False, and the quaternion unchanged, when the
    //! attribute is missing or has fewer than six numbers or a degenerate axis.
    bool readXYAxesAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat);

    //! The turn of a fromto segment: the shortest turn from +Z onto the
    //! direction (normalised here once more); opposite to +Z it is half a turn
    //! about Y. A rule apart from the zaxis turn (which turns about X there)
    //! because every fromto geom and site is placed by its exact bits.
    Quat rotationFromZ(const Vec3& direction);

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
