#pragma once
// The model-wide records in the stage: the physics scene with the simulation
// options and the stage's units, and the keyframes and sensors as prims of
// their own outside the root prim, their MJCF data kept as text for the tools
// that read the stage later.

#include <Importer/MjcfToUsd/Common/MjcfImportConfig.h>
#include <Importer/MjcfToUsd/Model/MjcfOption.h>

#include <pxr/usd/usd/common.h>

#include <vector>

namespace mujoco
{
    //! Gravity is always straight down -Z at 9.81 m/s², whatever the model's
    //! option says. The stage's units and up axis are set even without a scene.
    void addPhysicsScene(const pxr::UsdStageRefPtr& stage, const MJCFOption& option, ImportConfig config);
    //! /keyframe/key_0, key_1, ...; nothing without keyframes.
    void addKeyframes(const pxr::UsdStageRefPtr& stage, const std::vector<MJCFKeyframe>& keyframes);
    //! /sensor/sensor_1, sensor_2, ...; nothing without sensors.
    void addSensors(const pxr::UsdStageRefPtr& stage, const std::vector<MJCFSensor>& sensors);
} // namespace mujoco
