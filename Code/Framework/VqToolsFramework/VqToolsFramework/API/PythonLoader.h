#pragma once
// Prepares an editor host for embedded Python 3.10: creating a loader loads the
// Python runtime library with its symbols visible to everything loaded later
// (not for an SDK engine, whose "engine.json" sets "sdk_engine" to true), and
// the static operations find the engine's own virtual environment (a folder
// named by eight hexadecimal digits of the SHA-1 of the lower-cased engine
// root), the Python home and executable folder, and the package folders that
// the environment's "*.egg-link" files name. Failures are reported on the
// trace and give empty results; nothing is thrown.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/Module/DynamicModuleHandle.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VqToolsFramework::EmbeddedPython
{
    class PythonLoader
    {
    public:
        PythonLoader();
        ~PythonLoader();
        PythonLoader(const PythonLoader&) = delete;
        PythonLoader& operator=(const PythonLoader&) = delete;

        //! Whether the runtime library is loaded now.
        bool IsLoaded() const;

        static VQ::IO::FixedMaxPath GetPythonVenvPath(VQ::IO::PathView engineRoot, const char* overridePythonBaseVenvPath = nullptr);
        //! The "home" folder that the environment's "pyvenv.cfg" names; empty when the file or the key is missing.
        static VQ::IO::FixedMaxPath GetPythonExecutablePath(VQ::IO::PathView engineRoot, const char* overridePythonBaseVenvPath = nullptr);
        static VQ::IO::FixedMaxPath GetPythonHomePath(VQ::IO::PathView engineRoot, const char* overridePythonBaseVenvPath = nullptr);
        //! Reports the site-packages folder first, then every path line of its egg-link files.
        static void ReadPythonEggLinkPaths(VQ::IO::PathView engineRoot, const VQStd::function<void(VQ::IO::PathView)>& eggLinkPathVisitor,
            const char* overridePythonBaseVenvPath = nullptr);

    private:
        std::unique_ptr<VQ::DynamicModuleHandle> m_embeddedLibPythonModuleHandle;
    };
} // namespace VqToolsFramework::EmbeddedPython
