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
#include <Importer/MjcfToUsd/Model/MjcfOrientationRecord.h>
#include <Importer/MjcfToUsd/Common/MjcfMath.h>

#include <array>
#include <string>

namespace tinyxml2
{
    class XMLElement;
}

namespace mujoco
{
    //! Every form of turn the element gives (quat, axisangle, xyaxes, zaxis,
    //! euler), as written; what it does not give stays as MJCFOrientation
    //! starts. The one reader of turns for every element kind.
    MJCFOrientation readOrientation(const tinyxml2::XMLElement* element);
    //! The turn the record gives over the turn the element starts from, by the
    //! one rule for every element kind: the forms apply in the order euler,
    //! axisangle, xyaxes, zaxis, quat, each replacing the turn the ones before
    //! it gave, so that quat wins, then zaxis, xyaxes, axisangle and euler
    //! (MJCF allows one form only, and MuJoCo refuses an element giving more).
    //! A form that gives no turn (an axis or direction of no length, a
    //! degenerate frame) leaves the turn as it was. Angles are degrees unless
    //! the compiler says radian; the Euler sequence's lower-case letters turn
    //! about the moving axes, upper-case ones about the fixed axes. In float for
    //! the element readers, whose records hold floats, in double for flex
    //! components, as MuJoCo resolves them.
    Quat resolveOrientation(const MJCFOrientation& orientation, const MJCFCompiler& compiler, const Quat& start);
    QuatD resolveOrientation(const MJCFOrientation& orientation, const MJCFCompiler& compiler, const QuatD& start);
    //! The rotation whose matrix has the given orthonormal columns (not made
    //! unit beyond what the columns give).
    QuatD quatFromFrame(const Vec3d& x, const Vec3d& y, const Vec3d& z);
    //! A flex component's rotation, from the identity.
    QuatD flexRotation(const MJCFFlexComp& flex, const MJCFCompiler& compiler);

    //! The orientation of an element with a frame of its own (body, camera,
    //! site, geom) over the quaternion it has. alternative says whether that
    //! quaternion came from its class's record in another form than quat, and
    //! is updated: MuJoCo keeps such a class turn over the element's own quat,
    //! so the element's forms then apply only when it gives one other than
    //! quat. Returns what the element gave, for the records that keep a form
    //! as written.
    MJCFOrientation readFrameOrientation(const tinyxml2::XMLElement* element, const MJCFCompiler& compiler, Quat& quat, bool& alternative);
    //! The same for an element with no class turn (bodies).
    void readFrameOrientation(const tinyxml2::XMLElement* element, const MJCFCompiler& compiler, Quat& quat);

    //! One form read alone, for the attributes that carry a single form under
    //! another element's rule (a replicate's step turn, an inertial's quat) and
    //! their tests; each goes through the same reading and turn as
    //! readOrientation and resolveOrientation.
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

    //! The turn of a box or ellipsoid laid along a fromto segment, as MuJoCo
    //! gives it: the shortest turn from +Z onto the segment run backwards,
    //! from its end to its start, and half a turn about X where that is -Z
    //! (none for a segment of no length). Square across the segment, these
    //! shapes still show the twist about it that the turn chooses.
    Quat segmentShapeTurn(const Vec3& from, const Vec3& to);
} // namespace mujoco
