#pragma once
// One MJCF default class: the records each element family starts from.

#include <Importer/MjcfToUsd/MjcfAsset.h>
#include <Importer/MjcfToUsd/MjcfBody.h>
#include <Importer/MjcfToUsd/MjcfGeom.h>
#include <Importer/MjcfToUsd/MjcfSite.h>

#include <map>
#include <string>

namespace mujoco
{
    struct MJCFClass
    {
        MJCFJoint joint;
        MJCFGeom geom;
        MJCFMesh mesh;
        MJCFSite site;
    };

    using MJCFClassMap = std::map<std::string, MJCFClass>;
} // namespace mujoco
