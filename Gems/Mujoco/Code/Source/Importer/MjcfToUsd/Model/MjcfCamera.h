#pragma once
// One MJCF camera: its placement, how it follows the model, and the image
// settings that were given and passed their checks.

#include <Importer/MjcfToUsd/Common/MjcfMath.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mujoco
{
    enum MJCFCameraMode : std::int32_t
    {
        CameraFixed = 0,
        CameraTrack = 1,
        CameraTrackCom = 2,
        CameraTargetBody = 3,
        CameraTargetBodyCom = 4,
    };

    //! Bits of the camera's output set.
    enum MJCFCameraOutput : std::int32_t
    {
        CameraOutputRgb = 1,
        CameraOutputDepth = 2,
        CameraOutputNormal = 8,
        CameraOutputSegmentation = 16,
    };

    struct MJCFCamera
    {
        std::string name;
        std::int32_t mode = CameraFixed;
        std::string target; //!< raw body name
        float fovy = 50.0f; //!< degrees, in (0, 180] after reading unless NaN
        Vec3 pos{};
        Quat quat; //!< x y z w
        //! The turn came from euler, axisangle, xyaxes or zaxis, which MuJoCo
        //! keeps from a class over a camera's own quat.
        bool alternativeOrientation = false;
        std::vector<std::int32_t> user;
        std::optional<std::int32_t> width;
        std::optional<std::int32_t> height;
        std::optional<std::int32_t> output;
        std::optional<float> sensorHeight;
    };
} // namespace mujoco
