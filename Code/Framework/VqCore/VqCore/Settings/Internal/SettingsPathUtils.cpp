/*
 * Resolves paths and locates the user manifest; an empty path from the directory lookup means no
 * place was found, and the manifest path passes it on.
 */
#include <VqCore/Settings/Internal/SettingsPathUtils.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/Utils/AbsolutePath.h>
#include <VqCore/Utils/ExecutablePath.h>


namespace VQ::SettingsInternal
{
    IO::FixedMaxPath MakeAbsolute(const IO::FixedMaxPath& path)
    {
        const VQStd::string_view text = path.Native();
        // A leading slash or backslash counts as absolute here; "C:/x" has neither and goes
        // through the conversion below.
        if (text.empty() || text.front() == '/' || text.front() == '\\')
        {
            return path;
        }
        VQStd::optional<IO::FixedMaxPath> absolute = Utils::ConvertToAbsolutePath(IO::PathView(path.Native()));
        return absolute ? *absolute : path;
    }

    IO::FixedMaxPath GetZenoManifestDirectory(const SettingsRegistryInterface* registry)
    {
        if (!registry)
        {
            registry = Interface<SettingsRegistryInterface>::Get();
        }
        // Has to start empty, because the registry's string read appends.
        VQStd::string folder;
        if (registry && registry->Get(folder, "/ZENO/Runtime/FilePaths/ZenoManifestRootFolder"))
        {
            // Returned as stored: neither ".morva" nor MakeAbsolute is applied.
            return IO::FixedMaxPath(folder, IO::PosixPathSeparator);
        }
        IO::FixedMaxPath home = Utils::GetHomeDirectory(registry);
        // Without this check an empty home would yield the relative path ".morva".
        if (home.empty())
        {
            return {};
        }
        home /= ".morva";
        return home;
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
