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
        //! Geoms give every body its mass and inertia, over the body's own
        //! inertial element (inertiafromgeom="true"; "auto" and "false" keep it).
        bool inertiafromgeom = false;
        //! An inertia that no body can have (one moment above the sum of the
        //! other two) becomes three moments of their mean.
        bool balanceinertia = false;
        std::string eulerseq = "xyz";
        std::string assetdir;
        std::string meshdir;
        std::string texturedir;
        //! File names of meshes, textures and height fields lose their folders,
        //! for a model written where its files lay elsewhere.
        bool strippath = false;

        //! The file name of an asset as it is looked up.
        std::string AssetFile(const std::string& file) const
        {
            if (!strippath)
            {
                return file;
            }
            const std::size_t slash = file.find_last_of("/\\");
            return slash == std::string::npos ? file : file.substr(slash + 1);
        }
    };
} // namespace mujoco
