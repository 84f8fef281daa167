#pragma once
// What a geom prim carries besides its shape: the geom's MJCF contact,
// solver, shape and placement parameters as plain custom attributes, the
// file of its mesh or height field (as copied beside the stage), and, on
// collision prims, the physics collision schemas.

#include <Importer/MjcfToUsd/Model/MjcfAsset.h>
#include <Importer/MjcfToUsd/Model/MjcfGeom.h>
#include <Importer/MjcfToUsd/Common/MjcfImportConfig.h>

#include <pxr/usd/usd/prim.h>

#include <cstdint>
#include <string>

namespace mujoco
{
    //! The "type" text of a geom type value; empty outside the table.
    const std::string& geomTypeName(std::int32_t type);

    //! Writes the geom's attributes on the prim and returns it. isSplitStage is
    //! true for the default prim of a mesh's own stage file, whose folder sits
    //! inside the main stage's model folder. Of the config only the model name
    //! is read, for a stage held in memory.
    //! assetFiles gives each mesh and height field the file whose name its
    //! "meshFile" or "hfieldFile" attribute takes: the copy beside the stage.
    pxr::UsdPrim addCollisionGeomParse(const pxr::UsdPrim& prim, const MJCFGeom& geom, const ImportConfig& config,
                                       const AssetFileMap& assetFiles, const HFieldMap& hfields, bool isSplitStage);

    //! Collision and mesh-collision schemas with the approximation the geom type
    //! calls for, and purpose guide; a plane is left untouched.
    void applyCollisionApis(const pxr::UsdPrim& prim, const MJCFGeom& geom);
} // namespace mujoco
