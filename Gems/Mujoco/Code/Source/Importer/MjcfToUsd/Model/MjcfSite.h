#pragma once
// One MJCF site (a named point or small shape of a body), and the site
// defaults of a class.

#include <Importer/MjcfToUsd/Model/MjcfGeom.h>
#include <Importer/MjcfToUsd/Common/MjcfMath.h>

#include <array>
#include <cstdint>
#include <string>

namespace mujoco
{
    struct MJCFSite
    {
        std::int32_t group = 0;
        std::string material;
        std::array<float, 4> rgba{ 0.5f, 0.5f, 0.5f, 1.0f };
        std::array<float, 6> fromto{};
        Vec3 size{ 0.005f, 0.005f, 0.005f };
        bool hasFromto = false;
        std::string name;
        Vec3 pos{};
        std::int32_t type = GeomSphere; //!< capsule, sphere, ellipsoid, cylinder or box
        Quat quat;
        //! The turn came from euler, axisangle, xyaxes or zaxis, which MuJoCo
        //! keeps from a class over a site's own quat.
        bool alternativeOrientation = false;
    };
} // namespace mujoco
