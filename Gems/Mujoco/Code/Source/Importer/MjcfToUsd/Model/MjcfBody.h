#pragma once
// The body tree of an MJCF model: each body owns its inertial, joints, geoms
// and child bodies, and the cameras and flex components placed in it.

#include <Importer/MjcfToUsd/Model/MjcfCamera.h>
#include <Importer/MjcfToUsd/Model/MjcfFlexComp.h>
#include <Importer/MjcfToUsd/Model/MjcfGeom.h>
#include <Importer/MjcfToUsd/Common/MjcfMath.h>
#include <Importer/MjcfToUsd/Model/MjcfSite.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mujoco
{
    enum MJCFJointType : std::int32_t
    {
        JointHinge = 0,
        JointSlide = 1,
        JointBall = 2,
        JointFree = 3,
    };

    struct MJCFInertial
    {
        float mass = -1.0f; //!< -1: not given
        Vec3 pos{};
        Vec3 diaginertia{};
        Quat quat;
        bool hasFullInertia = false;
    };

    struct MJCFJoint
    {
        std::string name;
        std::int32_t type = JointHinge;
        bool limited = false;
        //! Whether "limited" was written as true or false (here or in the class):
        //! then a range does not decide it.
        bool limitedWritten = false;
        float armature = 0.0f;
        float stiffness = 0.0f;
        float damping = 0.0f;
        float frictionloss = 0.0f;
        Vec3 axis{ 0.0f, 0.0f, 1.0f };
        float ref = 0.0f;
        //! Where the joint's spring is at rest, in the units of ref.
        float springref = 0.0f;
        Vec3 pos{};
        //! Radians for hinge and ball joints, model lengths for slide joints.
        std::array<float, 2> range{};
        //! A free joint's align attribute: true or false; otherwise the compiler's alignfree holds.
        std::optional<bool> align;
    };

    struct MJCFBody
    {
        bool mocap = false;
        std::string name;
        Vec3 pos{};
        Quat quat;
        std::unique_ptr<MJCFInertial> inertial;
        std::vector<std::unique_ptr<MJCFGeom>> geoms;
        std::vector<std::unique_ptr<MJCFJoint>> joints;
        std::vector<std::unique_ptr<MJCFBody>> children;
        std::vector<std::unique_ptr<MJCFSite>> sites;
        std::vector<std::unique_ptr<MJCFCamera>> cameras;
        std::vector<MJCFFlexComp> flexcomps;
    };
} // namespace mujoco
