#pragma once
// Lets MuJoCo 3 parse and compile an MJCF file before it is imported. Meshes
// that are USD files or "usd:" resources, which MuJoCo cannot read, take the
// shape of a small placeholder cube for the check.

#include <Importer/Validation/CompiledTexture.h>

#include <chrono>
#include <string>
#include <vector>

namespace mujoco
{
    class MujocoUsdAssetProvider
    {
    public:
        //! True when MuJoCo parsed and compiled the model; message says why not
        //! (empty after a success). The message is this validation's alone:
        //! validations of the whole process run one at a time under one lock,
        //! and each hands its verdict and message back to its own caller.
        static bool CheckXML(const std::string& path, std::string& message);
        //! The same, with MuJoCo's pixels of the model's builtin textures with
        //! random marks, which only its compile makes, when the model compiled.
        static bool CheckXML(const std::string& path, std::string& message, std::vector<CompiledTexture>& textures);

        //! Settings-registry key of the time, in seconds, that one validation
        //! may take before its worker is killed and the model fails. Missing,
        //! not a number or not above 0: 60 seconds.
        static constexpr const char* TimeLimitSetting = "/ZENO/Mujoco/Validation/TimeLimitSeconds";
        //! The time limit of validations, as the settings registry has it now.
        static std::chrono::milliseconds TimeLimit();
    };
} // namespace mujoco
