#pragma once
// MuJoCo's plug-ins, loaded once per process from the executable's folder.

#include <functional>
#include <string>
#include <vector>

namespace Mujoco
{
    //! Loads the plug-ins on its first call and does nothing afterwards. Runs
    //! under the validation lock only.
    void EnsureMujocoPluginsLoaded();
    //! The plug-ins whose libraries lie in the executable's folder, whether
    //! MuJoCo has them by itself or not; known without MuJoCo running.
    std::vector<std::string> FoundMujocoPlugins();

    namespace Internal
    {
        struct PluginLibrary
        {
            const char* m_file;
            const char* m_plugin;
        };
        //! The plug-ins, in the order they are tried.
        extern const PluginLibrary PluginLibraries[3];

        //! One pass over the plug-ins: those MuJoCo knows are skipped, those
        //! whose library lies in the folder are loaded, the others named
        //! together in one printed line (no warning: the folder holds no
        //! library unless a user put it there).
        void LoadMujocoPlugins(
            const std::string& folder,
            const std::function<bool(const char* plugin)>& isRegistered,
            const std::function<void(const PluginLibrary& library, const std::string& libraryPath)>& load);
    } // namespace Internal
} // namespace Mujoco
