#include <Runtime/MujocoPluginLoader.h>

#include <Importer/Validation/MujocoValidationWorker.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/ExecutablePath.h>

#include <algorithm>
#include <sys/stat.h>

namespace Mujoco
{
    namespace Internal
    {
        const PluginLibrary PluginLibraries[3] = {
            {"libsensor.so", "mujoco.sensor.touch_grid"},
            {"libelasticity.so", "mujoco.elasticity.cable"},
            {"libactuator.so", "mujoco.pid"},
        };

        namespace
        {
            bool FileExists(const std::string& path)
            {
                struct stat info;
                return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
            }
        } // namespace

        void LoadMujocoPlugins(
            const std::string& folder,
            const std::function<bool(const char* plugin)>& isRegistered,
            const std::function<void(const PluginLibrary& library, const std::string& libraryPath)>& load)
        {
            std::string missing;
            for (const PluginLibrary& library : PluginLibraries)
            {
                if (isRegistered(library.m_plugin))
                {
                    VQ_Printf("MujocoPluginLoader", "Plugin '%s' already registered, skipping %s", library.m_plugin, library.m_file);
                    continue;
                }
                const std::string path = folder + "/" + library.m_file;
                if (FileExists(path))
                {
                    VQ_Printf("MujocoPluginLoader", "Loading MuJoCo plugin: %s", path.c_str());
                    load(library, path);
                    continue;
                }
                missing += (missing.empty() ? "" : ", ") + std::string(library.m_file) + " (" + library.m_plugin + ")";
            }
            // Validation runs MuJoCo without these libraries unless they lie beside
            // the program, which is the rule and no fault of the run: one line, on
            // standard output, for a user whose model uses one of them.
            if (!missing.empty())
            {
                VQ_Printf("MujocoPluginLoader", "MuJoCo plug-in libraries not in '%s', so models that use their plug-ins fail validation: %s",
                          folder.c_str(), missing.c_str());
            }
        }
    } // namespace Internal

    std::vector<std::string> FoundMujocoPlugins()
    {
        const std::string folder(VQ::Utils::GetExecutableDirectory().c_str());
        std::vector<std::string> found;
        for (const Internal::PluginLibrary& library : Internal::PluginLibraries)
        {
            if (Internal::FileExists(folder + "/" + library.m_file))
            {
                found.emplace_back(library.m_plugin);
            }
        }
        return found;
    }

    void EnsureMujocoPluginsLoaded()
    {
        // Set before loading and never cleared: a failed load is not retried.
        static bool loaded = false;
        if (loaded)
        {
            return;
        }
        loaded = true;

        const VQ::IO::FixedMaxPath folder = VQ::Utils::GetExecutableDirectory();
        mujoco::MujocoValidationWorker& worker = mujoco::MujocoValidationWorker::Shared();
        // Which plug-ins MuJoCo has by itself is known once it runs; when it
        // cannot start, validation reports why.
        std::string reason;
        worker.EnsureStarted(reason);
        Internal::LoadMujocoPlugins(
            std::string(folder.c_str()),
            [&worker](const char* plugin)
            {
                return worker.IsPluginRegistered(plugin);
            },
            [&worker](const Internal::PluginLibrary& library, const std::string&)
            {
                worker.RegisterPlugin(library.m_plugin);
            });
    }
} // namespace Mujoco
