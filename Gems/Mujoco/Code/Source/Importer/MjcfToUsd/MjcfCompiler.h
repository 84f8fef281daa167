#pragma once
// The model's compiler settings that the element readers share.

#include <string>

namespace mujoco
{
    struct MJCFCompiler
    {
        bool angle = false; //!< true when the model's angles are radians, false for degrees
        bool autolimits = false;
        //! Geoms that neither collide nor are named by another element are left out.
        bool discardvisual = false;
        std::string eulerseq = "xyz";
        std::string assetdir;
        std::string meshdir;
        std::string texturedir;
    };
} // namespace mujoco
