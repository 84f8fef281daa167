#pragma once
// One MJCF geom, held under the attributes' own names, and the marker of a
// geom that connects a body to SPH particles.

#include <Importer/MjcfToUsd/Common/MjcfMath.h>

#include <array>
#include <cstdint>
#include <string>

namespace mujoco
{
    //! Geom type values; sites use the first five.
    enum MJCFGeomType : std::int32_t
    {
        GeomCapsule = 0,
        GeomSphere = 1,
        GeomEllipsoid = 2,
        GeomCylinder = 3,
        GeomBox = 4,
        GeomMesh = 5,
        GeomPlane = 6,
        GeomHField = 7,
        GeomUnsupported = 8,
    };

    struct MJCFGeom
    {
        float density = 1000.0f;
        float mass = 1.0f; //!< meaningful only with hasMass
        std::int32_t conaffinity = 1;
        std::int32_t condim = 3;
        std::int32_t contype = 1;
        std::int32_t group = 0;
        float margin = 0.0f;
        Vec3 friction{ 1.0f, 0.005f, 0.0001f };
        std::string material;
        std::array<float, 4> rgba{ 0.5f, 0.5f, 0.5f, 1.0f };
        Vec3 solimp{ 0.9f, 0.95f, 0.001f };
        std::array<float, 2> solref{ 0.02f, 1.0f };
        std::int32_t priority = 0;
        std::array<float, 6> fromto{};
        Vec3 size{ 1.0f, 1.0f, 1.0f };
        //! Scales the size a primitive geom fits to its mesh.
        float fitscale = 1.0f;
        std::string name;
        Vec3 pos{};
        std::int32_t type = GeomSphere;
        Quat quat;
        //! The turn came from euler, axisangle, xyaxes or zaxis, which MuJoCo
        //! keeps from a class over a geom's own quat.
        bool alternativeOrientation = false;
        std::array<float, 4> axisangle{};
        Vec3 zaxis{};
        std::string mesh;
        std::string hfield;
        bool hasFromto = false;
        bool hasMass = false;
    };

    struct MJCFSphConnector
    {
        std::string body;
        std::string mesh;
        float radius = 0.1f;
    };
} // namespace mujoco
