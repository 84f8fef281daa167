#include <VqCore/Settings/Internal/SettingsPathUtils.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/Utils/ExecutablePath.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace VQ::SettingsInternal
{
    VQStd::optional<IO::FixedMaxPath> ConvertToAbsolutePath(VQStd::string_view path)
    {
        if (!path.empty() && (path.front() == '/' || path.front() == '\\'))
        {
            return IO::FixedMaxPath(path, IO::PosixPathSeparator);
        }
        if (path.size() >= PATH_MAX)
        {
            return {};
        }
        const VQStd::string terminated(path);
        char resolved[PATH_MAX];
        if (realpath(terminated.c_str(), resolved))
        {
            return IO::FixedMaxPath(resolved, IO::PosixPathSeparator);
        }
        if (errno != ENOENT)
        {
            return {};
        }
        char current[PATH_MAX];
        if (!getcwd(current, sizeof(current)))
        {
            return {};
        }
        IO::FixedMaxPath result(current, IO::PosixPathSeparator);
        result /= path;
        return result;
    }

    IO::FixedMaxPath MakeAbsolute(const IO::FixedMaxPath& path)
    {
        const VQStd::string_view text = path.Native();
        if (text.empty() || text.front() == '/' || text.front() == '\\')
        {
            return path;
        }
        VQStd::optional<IO::FixedMaxPath> absolute = ConvertToAbsolutePath(path.Native());
        return absolute ? *absolute : path;
    }

    IO::FixedMaxPath GetZenoManifestDirectory(const SettingsRegistryInterface* registry)
    {
        if (!registry)
        {
            registry = Interface<SettingsRegistryInterface>::Get();
        }
        VQStd::string folder;
        if (registry && registry->Get(folder, "/ZENO/Runtime/FilePaths/ZenoManifestRootFolder"))
        {
            return IO::FixedMaxPath(folder, IO::PosixPathSeparator);
        }
        const Utils::FixedPathString home = Utils::GetHomeDirectory();
        if (home.empty())
        {
            return {};
        }
        return IO::FixedMaxPath(VQStd::string_view(home), IO::PosixPathSeparator) / ".morva";
    }

    IO::FixedMaxPath GetZenoManifestPath(const SettingsRegistryInterface& registry)
    {
        IO::FixedMaxPath manifest = GetZenoManifestDirectory(&registry);
        if (manifest.empty())
        {
            return {};
        }
        manifest /= "morva_manifest.json";
        return manifest;
    }
} // namespace VQ::SettingsInternal
