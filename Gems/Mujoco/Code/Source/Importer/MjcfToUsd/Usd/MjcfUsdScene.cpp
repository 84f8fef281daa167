/*
 * Writes the model-wide settings, keyframes and sensors straight under the stage's root, at fixed
 * paths. The physics scene receives gravity split into a unit direction and a magnitude, then the
 * solver options as custom attributes. Keyframes and sensors become numbered prims without a
 * schema type, whose data is carried by attributes alone. The three functions share no state
 * besides the stage and can run in any order.
 */
#include <Importer/MjcfToUsd/Usd/MjcfUsdScene.h>

#include <Importer/MjcfToUsd/Usd/MjcfUsdPrim.h>

#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/metrics.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdPhysics/scene.h>

#include <cmath>
#include <string>

namespace mujoco
{
    namespace
    {
        // VtValue wraps a std::string here, which is what the String type expects; a char pointer
        // would not match it.
        void SetString(const pxr::UsdPrim& prim, const std::string& name, const std::string& value)
        {
            setCustomAttribute(prim, name, pxr::SdfValueTypeNames->String, pxr::VtValue(value));
        }
    } // namespace

    void addPhysicsScene(const pxr::UsdStageRefPtr& stage, const MJCFOption& option, ImportConfig config)
    {
        if (config.add_physics_scene)
        {
            const pxr::UsdPhysicsScene scene = pxr::UsdPhysicsScene::Define(stage, pxr::SdfPath("/physicsScene"));
            // Gravity (3, 0, -4) gives the magnitude 5 and the direction (0.6, 0, -0.8). With
            // gravity switched off the vector is ignored and the magnitude is 0, which selects the
            // fallback direction below and keeps the division away from zero.
            const double magnitude = option.gravityOn ? std::hypot(static_cast<double>(option.gravity[0]), static_cast<double>(option.gravity[1]),
                                                                   static_cast<double>(option.gravity[2]))
                                                      : 0.0;
            // Without gravity the direction means nothing; straight down keeps it a unit vector.
            const pxr::GfVec3f direction = magnitude > 0.0
                ? pxr::GfVec3f(static_cast<float>(option.gravity[0] / magnitude), static_cast<float>(option.gravity[1] / magnitude),
                               static_cast<float>(option.gravity[2] / magnitude))
                : pxr::GfVec3f(0.0f, 0.0f, -1.0f);
            scene.CreateGravityDirectionAttr().Set(direction);
            // The magnitude is a length per second squared, so it follows the stage's units: 9.81
            // becomes 981 at 100 units per meter. The direction has no length unit and stays
            // unscaled.
            scene.CreateGravityMagnitudeAttr().Set(config.units_per_meter * static_cast<float>(magnitude));
            const pxr::UsdPrim prim = scene.GetPrim();
            setCustomAttribute(prim, "timestep", pxr::SdfValueTypeNames->Float, pxr::VtValue(option.timestep));
            SetString(prim, "integrator", option.integrator);
            setCustomAttribute(prim, "density", pxr::SdfValueTypeNames->Float, pxr::VtValue(option.density));
            setCustomAttribute(prim, "viscosity", pxr::SdfValueTypeNames->Float, pxr::VtValue(option.viscosity));
            setCustomAttribute(prim, "generateGlobalConfig", pxr::SdfValueTypeNames->Bool, pxr::VtValue(config.generate_global_config));
        }
        // USD wants the inverse of the config's figure: 100 units per meter are 0.01 meters per
        // unit. units_per_meter must therefore not be zero.
        const float metersPerUnit = 1.0f / config.units_per_meter;
        pxr::UsdGeomSetStageMetersPerUnit(stage, static_cast<double>(metersPerUnit));
        pxr::UsdGeomSetStageUpAxis(stage, pxr::UsdGeomTokens->z);
    }

    void addKeyframes(const pxr::UsdStageRefPtr& stage, const std::vector<MJCFKeyframe>& keyframes)
    {
        if (keyframes.empty())
        {
            return;
        }
        stage->DefinePrim(pxr::SdfPath("/keyframe"));
        for (std::size_t i = 0; i < keyframes.size(); ++i)
        {
            const MJCFKeyframe& keyframe = keyframes[i];
            // The path is numbered from 0 instead of using the keyframe's name, so empty or
            // repeated names still get a prim each; the name itself is kept as an attribute.
            const pxr::UsdPrim prim = stage->DefinePrim(pxr::SdfPath("/keyframe/key_" + std::to_string(i)));
            SetString(prim, "name", keyframe.name);
            setCustomAttribute(prim, "time", pxr::SdfValueTypeNames->Float, pxr::VtValue(keyframe.time));
            SetString(prim, "qpos", keyframe.qpos);
            SetString(prim, "qvel", keyframe.qvel);
            SetString(prim, "act", keyframe.act);
            SetString(prim, "ctrl", keyframe.ctrl);
            SetString(prim, "mpos", keyframe.mpos);
            SetString(prim, "mquat", keyframe.mquat);
        }
    }

    void addSensors(const pxr::UsdStageRefPtr& stage, const std::vector<MJCFSensor>& sensors)
    {
        if (sensors.empty())
        {
            return;
        }
        stage->DefinePrim(pxr::SdfPath("/sensor"));
        for (std::size_t i = 0; i < sensors.size(); ++i)
        {
            // Counted from 1, unlike the keyframes: sensors[0] is found at sensor_1.
            const pxr::UsdPrim prim = stage->DefinePrim(pxr::SdfPath("/sensor/sensor_" + std::to_string(i + 1)));
            // Keys are attribute names as they stand: "config:" entries land in the config namespace.
            for (const auto& [key, value] : sensors[i])
            {
                // All values go in as text, whatever they express. Should a key occur twice in one
                // sensor, both writes reach the same attribute and the later one stays.
                SetString(prim, key, value);
            }
        }
    }
} // namespace mujoco
