#pragma once
// The joint prims of the body writer: MJCF hinge, slide and ball joints become
// revolute, prismatic and spherical physics joints, bodies without a joint get
// a fixed joint to their parent, and top-level bodies may be anchored to the
// world. Each joint of a body is anchored at its own pos.

#include <Importer/MjcfToUsd/Model/MjcfBody.h>
#include <Importer/MjcfToUsd/Common/MjcfImportConfig.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdPrim.h>

#include <pxr/usd/usd/common.h>
#include <pxr/usd/usdPhysics/fixedJoint.h>
#include <pxr/usd/usdPhysics/joint.h>

#include <cstdint>
#include <string>

namespace mujoco
{
    //! Frame 0 in the parent body's space, frame 1 in the body's own space.
    struct JointFrames
    {
        Pose frame0;
        Pose frame1;
    };

    //! The frames of one joint of the body: anchored at the joint's pos; the
    //! joint axis does not orient them.
    JointFrames computeJointFrames(const MJCFBody& body, const MJCFJoint& joint);

    //! Sets body0, localPos0, localRot0, body1, localPos1, localRot1 and the
    //! largest float as break force and torque; positions are scaled by unitsPerMeter.
    void setJointBodiesAndFrames(const pxr::UsdPhysicsJoint& joint, const Pose& frame0, const Pose& frame1,
                                 const std::string& body0, const std::string& body1, float unitsPerMeter);

    pxr::UsdPhysicsFixedJoint createFixedJoint(const pxr::UsdStageRefPtr& stage, const std::string& path, const Pose& frame0,
                                               const Pose& frame1, const std::string& body0, const std::string& body1,
                                               const ImportConfig& config);

    //! A fixed joint whose only relationship, body1, targets the body: it pins the body to the world.
    void addRootJoint(const pxr::UsdStageRefPtr& stage, const std::string& jointPath, const std::string& bodyPath);

    void applyJointArmature(const pxr::UsdPhysicsJoint& joint, const MJCFJoint& mjcfJoint);
    void applyJointDrive(const pxr::UsdPhysicsJoint& joint, const MJCFJoint& mjcfJoint, const std::string& instanceName);

    //! Writes a hinge, slide or ball joint at the path; other types (free
    //! joints included) write nothing and give false.
    bool addJoint(const pxr::UsdStageRefPtr& stage, const MJCFJoint& mjcfJoint, const std::string& path, std::int32_t keyframeIndex,
                  const JointFrames& frames, const std::string& body0, const std::string& body1, const ImportConfig& config);
} // namespace mujoco
