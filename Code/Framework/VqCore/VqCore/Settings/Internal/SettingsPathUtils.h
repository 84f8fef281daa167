#pragma once
// Path steps shared by the root searches and runtime file paths: making a
// path absolute and the user manifest's place.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class SettingsRegistryInterface;
}

namespace VQ::SettingsInternal
{
    //! An empty or absolute path stays; a relative one is resolved when that succeeds.
    IO::FixedMaxPath MakeAbsolute(const IO::FixedMaxPath& path);
    //! "/ZENO/Runtime/FilePaths/ZenoManifestRootFolder" of the registry (the process-wide one when null), else the home folder's ".morva".
    IO::FixedMaxPath GetZenoManifestDirectory(const SettingsRegistryInterface* registry);
    //! "/ZENO/Runtime/FilePaths/ZenoManifestRootFolder", else the home folder's ".morva", joined with "morva_manifest.json".
    IO::FixedMaxPath GetZenoManifestPath(const SettingsRegistryInterface& registry);
} // namespace VQ::SettingsInternal
