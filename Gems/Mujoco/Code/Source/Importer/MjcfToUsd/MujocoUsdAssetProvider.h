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
    class MujocoValidationWorker;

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
        //! `next`: the model the caller will check after this one, whose
        //! request goes out at once behind this one's, so that MuJoCo starts
        //! on it as soon as this one is done; empty when none. A CheckXML of
        //! another model than `next` after this one replaces the worker.
        static bool CheckXML(const std::string& path, std::string& message, std::vector<CompiledTexture>& textures,
                             const std::string& next = {});
        //! The same on a worker of the caller's own instead of the shared one,
        //! without the process-wide lock: validations on distinct workers run
        //! at once. The caller keeps every other validation off the worker,
        //! and has made it know the plug-ins first (ShareRegisteredPlugins).
        static bool CheckXML(MujocoValidationWorker& worker, const std::string& path, std::string& message,
                             std::vector<CompiledTexture>& textures, const std::string& next = {});
        //! Loads MuJoCo's plug-ins unless they are loaded, under the lock of
        //! the shared validations (the first check of a model does it too).
        //! Once they are, it returns at once, without waiting for a check
        //! under way that holds the lock.
        static void LoadPlugins();
        //! Loads MuJoCo's plug-ins unless they are loaded (under the lock of
        //! the shared validations) and makes the worker know the ones the
        //! shared worker knows, so that it answers for a model as that one does.
        static void ShareRegisteredPlugins(MujocoValidationWorker& worker);
        //! Drops the requests handed out for models announced as `next` that
        //! will not be checked after all.
        static void DropAnnounced();
        //! Ends MuJoCo's process (MujocoValidationWorker::End) when the caller
        //! will check no more models for now; the next check starts a fresh one.
        static void EndValidator();

        //! Settings-registry key of the time, in seconds, that the validation
        //! of a model of up to 10000 elements may take before its worker is
        //! killed and the model fails; a larger model gets this times the
        //! square of its elements over 10000 (MujocoValidationWorker::LimitFor).
        //! Missing, not a number or not above 0: 60 seconds.
        static constexpr const char* TimeLimitSetting = "/ZENO/Mujoco/Validation/TimeLimitSeconds";
        //! The time limit of validations of models of up to 10000 elements, as
        //! the settings registry has it now.
        static std::chrono::milliseconds TimeLimit();
    };
} // namespace mujoco
