/*
 * Turns MJCF joints into USD physics joints that connect two bodies. A caller gets the anchor
 * frames from computeJointFrames and hands them to addJoint, which defines the prim by type and
 * then adds frames, armature, limits and drive. The prim has to be defined first, as the later
 * steps apply schemas and attributes to it. Lengths are scaled to stage units and hinge angles
 * turned into degrees on the way. Fixed joints share the same frame writer but get no limits or
 * drive.
 */
#include <Importer/MjcfToUsd/Usd/MjcfUsdJoint.h>

#include <Importer/MjcfToUsd/Usd/MjcfUsdTransform.h>

#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/physxSchema/physxJointAPI.h>
#include <pxr/usd/physxSchema/physxLimitAPI.h>
#include <pxr/usd/usdPhysics/driveAPI.h>
#include <pxr/usd/usdPhysics/prismaticJoint.h>
#include <pxr/usd/usdPhysics/revoluteJoint.h>
#include <pxr/usd/usdPhysics/sphericalJoint.h>
#include <pxr/usd/usdPhysics/tokens.h>

#include <limits>

namespace mujoco
{
    namespace
    {
        // One instance name for the soft limits of every joint type, the same
        // degree of freedom the drive uses.
        const pxr::TfToken& LimitInstance() { return pxr::UsdPhysicsTokens->x; }
        // The name picks one instance of a multiple-apply schema. addJoint uses it twice, to apply
        // the drive and to set its target, and both must name the same instance or the target
        // would not reach this drive.
        const char* const DriveInstance = "X";

        // Converts metres to stage units: 0.5 at 100 units per metre gives 50. Rotations carry no
        // length and are written without it.
        pxr::GfVec3f ScaledPosition(const Vec3& pos, float unitsPerMeter)
        {
            return pxr::GfVec3f(pos[0] * unitsPerMeter, pos[1] * unitsPerMeter, pos[2] * unitsPerMeter);
        }


        // SetTargets replaces the whole list, so the relationship ends with exactly this one body.
        void SetTarget(const pxr::UsdRelationship& relationship, const std::string& path)
        {
            relationship.SetTargets({ pxr::SdfPath(path) });
        }

        // Revolute and prismatic joints share the limit attributes; only the unit differs.
        template <class LimitedJoint>
        void WriteLimits(const LimitedJoint& joint, const MJCFJoint& mjcfJoint, float lowerLimit, float upperLimit)
        {
            // Written for unlimited joints too, so that a reader can tell a free joint from one
            // whose limits were left out.
            setCustomAttribute(joint.GetPrim(), "limited", pxr::SdfValueTypeNames->Bool, pxr::VtValue(mjcfJoint.limited));
            // Without authored limits the physics schema falls back to an infinite range, which
            // leaves the joint free; writing an unused range would lock it in.
            if (mjcfJoint.limited)
            {
                joint.CreateLowerLimitAttr().Set(lowerLimit);
                joint.CreateUpperLimitAttr().Set(upperLimit);
            }
        }
    } // namespace

    JointFrames computeJointFrames(const MJCFBody& body, const MJCFJoint& joint)
    {
        // Each joint turns or slides the body about its own anchor: a shared one
        // would move every joint after the first to where the model has none.
        const Vec3 anchor = joint.pos;
        // The anchor is given in the body's space, so it must be turned by the body's rotation
        // before the body's position is added. A body at (1, 0, 0) turned 90 degrees about z with
        // anchor (0.5, 0, 0) gives (0, 0.5, 0) and so frame 0 at (1, 0.5, 0), while frame 1 keeps
        // (0.5, 0, 0). Both name the same point, so the joint stands at zero in the model's pose.
        const Vec3 turned = QuatRotate(body.quat, anchor);
        JointFrames frames;
        frames.frame0.pos = Vec3{ body.pos[0] + turned[0], body.pos[1] + turned[1], body.pos[2] + turned[2] };
        frames.frame0.quat = body.quat;
        frames.frame1.pos = anchor;
        return frames;
    }

    void setJointBodiesAndFrames(const pxr::UsdPhysicsJoint& joint, const Pose& frame0, const Pose& frame1,
                                 const std::string& body0, const std::string& body1, float unitsPerMeter)
    {
        SetTarget(joint.CreateBody0Rel(), body0);
        joint.CreateLocalPos0Attr().Set(ScaledPosition(frame0.pos, unitsPerMeter));
        joint.CreateLocalRot0Attr().Set(toUsdQuat<pxr::GfQuatf>(frame0.quat));
        SetTarget(joint.CreateBody1Rel(), body1);
        joint.CreateLocalPos1Attr().Set(ScaledPosition(frame1.pos, unitsPerMeter));
        joint.CreateLocalRot1Attr().Set(toUsdQuat<pxr::GfQuatf>(frame1.quat));
        // So large a break force and torque means that no ordinary load parts the two bodies.
        joint.CreateBreakForceAttr().Set(std::numeric_limits<float>::max());
        joint.CreateBreakTorqueAttr().Set(std::numeric_limits<float>::max());
    }

    pxr::UsdPhysicsFixedJoint createFixedJoint(const pxr::UsdStageRefPtr& stage, const std::string& path, const Pose& frame0,
                                               const Pose& frame1, const std::string& body0, const std::string& body1,
                                               const ImportConfig& config)
    {
        const pxr::UsdPhysicsFixedJoint joint = pxr::UsdPhysicsFixedJoint::Define(stage, pxr::SdfPath(path));
        setJointBodiesAndFrames(joint, frame0, frame1, body0, body1, config.units_per_meter);
        return joint;
    }

    void addRootJoint(const pxr::UsdStageRefPtr& stage, const std::string& jointPath, const std::string& bodyPath)
    {
        const pxr::UsdPhysicsFixedJoint joint = pxr::UsdPhysicsFixedJoint::Define(stage, pxr::SdfPath(jointPath));
        SetTarget(joint.CreateBody1Rel(), bodyPath);
    }

    void applyJointArmature(const pxr::UsdPhysicsJoint& joint, const MJCFJoint& mjcfJoint)
    {
        pxr::PhysxSchemaPhysxJointAPI::Apply(joint.GetPrim()).CreateArmatureAttr().Set(mjcfJoint.armature);
    }

    void applyJointDrive(const pxr::UsdPhysicsJoint& joint, const MJCFJoint& mjcfJoint, const std::string& instanceName)
    {
        const pxr::UsdPhysicsDriveAPI drive = pxr::UsdPhysicsDriveAPI::Apply(joint.GetPrim(), pxr::TfToken(instanceName));
        // A force drive applies its spring and damper as given; the other type, acceleration,
        // would scale them by the mass being driven.
        drive.CreateTypeAttr().Set(pxr::UsdPhysicsTokens->force);
        drive.CreateDampingAttr().Set(mjcfJoint.damping);
        drive.CreateStiffnessAttr().Set(mjcfJoint.stiffness);
    }

    bool addJoint(const pxr::UsdStageRefPtr& stage, const MJCFJoint& mjcfJoint, const std::string& path, std::int32_t keyframeIndex,
                  const JointFrames& frames, const std::string& body0, const std::string& body1, const ImportConfig& config)
    {
        const pxr::SdfPath jointPath(path);
        pxr::UsdPhysicsJoint joint;
        switch (mjcfJoint.type)
        {
        case JointHinge:
            joint = pxr::UsdPhysicsRevoluteJoint::Define(stage, jointPath);
            break;
        case JointSlide:
            joint = pxr::UsdPhysicsPrismaticJoint::Define(stage, jointPath);
            break;
        case JointBall:
            joint = pxr::UsdPhysicsSphericalJoint::Define(stage, jointPath);
            break;
        default:
            // Leaves before anything is written, so an unsupported type adds no prim to the stage.
            return false;
        }
        const pxr::UsdPrim prim = joint.GetPrim();

        setCustomAttribute(prim, "keyframeIndex", pxr::SdfValueTypeNames->Int, pxr::VtValue(keyframeIndex));
        setJointBodiesAndFrames(joint, frames.frame0, frames.frame1, body0, body1, config.units_per_meter);
        applyJointArmature(joint, mjcfJoint);
        // The schema's own axis can only be X, Y or Z, so a free direction is kept in this extra
        // attribute. The frames do not hold it either.
        prim.CreateAttribute(pxr::TfToken("physics:axisVector"), pxr::SdfValueTypeNames->Float3, false)
            .Set(pxr::GfVec3f(mjcfJoint.axis[0], mjcfJoint.axis[1], mjcfJoint.axis[2]));

        // The model's pose holds the joint at its reference value, while the
        // stage's joint stands at zero in that pose: its limits are the range
        // less the reference, or a joint with a reference would be held where
        // the model lets it go.
        const float lower = mjcfJoint.range[0] - mjcfJoint.ref;
        // With a range of -1 to 2 and a reference of 0.5, the limits become -1.5 and 1.5; for a
        // hinge that is about -85.9 and 85.9 degrees.
        const float upper = mjcfJoint.range[1] - mjcfJoint.ref;
        if (mjcfJoint.type == JointHinge)
        {
            // Revolute limits are degrees; the range was read in radians.
            WriteLimits(pxr::UsdPhysicsRevoluteJoint(prim), mjcfJoint, RadiansToDegrees(lower), RadiansToDegrees(upper));
        }
        else if (mjcfJoint.type == JointSlide)
        {
            // A slide's range is a length: 0.1 at 100 units per metre gives 10. A ball joint
            // matches neither branch and gets no limit attributes.
            WriteLimits(pxr::UsdPhysicsPrismaticJoint(prim), mjcfJoint, lower * config.units_per_meter, upper * config.units_per_meter);
        }

        const pxr::PhysxSchemaPhysxLimitAPI limit = pxr::PhysxSchemaPhysxLimitAPI::Apply(prim, LimitInstance());
        // In PhysX a stiffness above zero makes a limit soft. The joint's stiffness and damping
        // are used both here and in the drive.
        limit.CreateStiffnessAttr().Set(mjcfJoint.stiffness);
        limit.CreateDampingAttr().Set(mjcfJoint.damping);

        applyJointDrive(joint, mjcfJoint, DriveInstance);
        // The drive's target is the stage joint's zero, which stands at ref; the
        // model's spring pulls towards springref instead.
        if (const float rest = mjcfJoint.springref - mjcfJoint.ref; rest != 0.0f && (mjcfJoint.type == JointHinge || mjcfJoint.type == JointSlide))
        {
            // Only wraps the instance applied just above, so this has to follow applyJointDrive. A
            // hinge with springref 0.2 and ref 0 gets a target of about 11.46 degrees. When the
            // two are equal no target is written, and the schema's default of zero is the right
            // rest position.
            const pxr::UsdPhysicsDriveAPI drive(prim, pxr::TfToken(DriveInstance));
            drive.CreateTargetPositionAttr().Set(static_cast<float>(mjcfJoint.type == JointHinge ? RadiansToDegrees(rest) : rest * config.units_per_meter));
        }
        setCustomAttribute(prim, "frictionloss", pxr::SdfValueTypeNames->Float, pxr::VtValue(mjcfJoint.frictionloss));
        return true;
    }
} // namespace mujoco
