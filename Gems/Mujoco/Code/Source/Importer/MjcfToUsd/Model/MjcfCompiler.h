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
        //! Primitive geoms fit their meshes' boxes, not boxes of the same inertia.
        bool fitaabb = false;
        //! Free bodies without child bodies move onto their inertial frames
        //! (each free joint's align attribute may say otherwise).
        bool alignfree = false;
        std::string eulerseq = "xyz";
        std::string assetdir;
        std::string meshdir;
        std::string texturedir;
    };
} // namespace mujoco
