#pragma once
// One MJCF flex component: the few values the conversion builds its surface
// from, and the element's whole text, which carries everything else to the stage.

#include <Importer/MjcfToUsd/Common/MjcfMath.h>
#include <Importer/MjcfToUsd/Model/MjcfOrientationRecord.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace mujoco
{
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
        //! quat and the other forms of turn, as written; flexRotation turns them into one.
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
