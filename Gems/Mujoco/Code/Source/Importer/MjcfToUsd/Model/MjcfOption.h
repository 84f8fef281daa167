#pragma once
// The model-wide records that reach the stage as settings: simulation options,
// keyframes and sensors. Keyframe vectors and sensor attributes stay raw text.

#include <array>
#include <map>
#include <string>

namespace mujoco
{
    struct MJCFOption
    {
        float timestep = 0.001f;
        float density = 0.0f;
        float viscosity = 0.0f;
        //! In the model's own frame and units (m/s², Z up), as MuJoCo applies it.
        std::array<float, 3> gravity = { 0.0f, 0.0f, -9.81f };
        //! False when a flag turns gravity off, whatever the gravity vector says.
        bool gravityOn = true;
        std::string integrator = "Euler";
    };

    struct MJCFKeyframe
    {
        std::string name;
        float time = 0.0f;
        std::string qpos;
        std::string qvel;
        std::string act;
        std::string ctrl;
        std::string mpos;
        std::string mquat;
    };

    //! Every attribute under its own name, "sensorType" with the element's tag,
    //! and "config:<key>" with the value of each config child.
    using MJCFSensor = std::map<std::string, std::string>;
} // namespace mujoco
