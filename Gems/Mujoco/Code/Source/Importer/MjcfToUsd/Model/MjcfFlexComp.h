#pragma once
// One MJCF flex component: the few values the conversion builds its surface
// from, and the element's whole text, which carries everything else to the stage.

#include <Importer/MjcfToUsd/Common/MjcfMath.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace mujoco
{
    //! An alternative orientation as MJCF states it; type 0 means none was given.
    struct MJCFOrientation
    {
        enum Type : std::int32_t
        {
            None = 0,
            AxisAngle = 1,
            XYAxes = 2,
            ZAxis = 3,
            Euler = 4,
        };
        std::int32_t type = None;
        std::array<double, 4> axisangle{};
        std::array<double, 6> xyaxes{};
        std::array<double, 3> zaxis{};
        std::array<double, 3> euler{};
    };

    struct MJCFFlexComp
    {
        std::string xml;
        std::string name;
        std::int32_t dim = 2;
        std::string dof = "full";
        std::string type = "grid";
        std::array<std::uint32_t, 3> count{ 10, 10, 10 };
        std::array<float, 3> spacing{ 0.02f, 0.02f, 0.02f };
        float mass = 1.0f;
        float inertiabox = 0.005f;
        std::string file;
        bool rigid = false;
        std::array<float, 3> pos{};
        QuatD quat;
        MJCFOrientation orientation;
        std::array<float, 3> scale{ 1.0f, 1.0f, 1.0f };
        float radius = 0.005f;
        std::string material;
        std::array<float, 4> rgba{ 0.5f, 0.5f, 0.5f, 1.0f };
        std::int32_t group = 0;
        bool flatskin = false;
        std::array<float, 3> origin{};
        std::filesystem::path meshPath;
    };

    //! One-dimensional components (dim 1, and the circle, a closed chain) are
    //! chains of bodies joined by slide joints in MuJoCo, with no surface: the
    //! stage has nothing to stand for them, so the reader leaves them out.
    inline bool flexCompHasSurface(const MJCFFlexComp& flex)
    {
        return flex.dim != 1 && flex.type != "circle";
    }
} // namespace mujoco
