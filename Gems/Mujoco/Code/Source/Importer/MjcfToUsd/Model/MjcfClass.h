#pragma once
// One MJCF default class: the records each element family starts from.

#include <Importer/MjcfToUsd/Model/MjcfActuator.h>
#include <Importer/MjcfToUsd/Model/MjcfAsset.h>
#include <Importer/MjcfToUsd/Model/MjcfBody.h>
#include <Importer/MjcfToUsd/Model/MjcfCamera.h>
#include <Importer/MjcfToUsd/Model/MjcfGeom.h>
#include <Importer/MjcfToUsd/Model/MjcfSite.h>

#include <cstdint>
#include <map>
#include <string>

namespace mujoco
{
    struct MJCFClass
    {
        MJCFJoint joint;
        MJCFGeom geom;
        //! One entry per actuator type code once a default element was read; their type starts at 0.
        std::map<std::int32_t, MJCFActuator> actuators;
        //! The shortcut tag (position, velocity, ...) whose gain, bias and
        //! dynamics the class's general actuators take, as the model's one
        //! actuator default per class holds them; empty when none does.
        std::string generalShapedBy;
        MJCFTendon tendon;
        MJCFMesh mesh;
        MJCFMaterial material;
        MJCFSite site;
        MJCFEquality equality;
        MJCFCamera camera;
    };

    using MJCFClassMap = std::map<std::string, MJCFClass>;
} // namespace mujoco
