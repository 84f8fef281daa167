#pragma once
// The engine's folders as the application recorded them in the settings
// registry at start-up. Every getter reads the given registry, or the
// process-wide one when null; no registry or a missing key gives an empty
// result, never a report.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/string/fixed_string.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class SettingsRegistryInterface;
}

namespace VQ::Utils
{
    using SettingsText = VQStd::fixed_string<IO::MaxPathLength>;

    SettingsText GetEnginePath(SettingsRegistryInterface* settingsRegistry = nullptr);
    SettingsText GetProjectPath(SettingsRegistryInterface* settingsRegistry = nullptr);
    SettingsText GetProjectName(SettingsRegistryInterface* settingsRegistry = nullptr);
    //! The display name, else the project name.
    SettingsText GetProjectDisplayName(SettingsRegistryInterface* settingsRegistry = nullptr);
    //! The path the gem manifest lists for the gem; empty for an unlisted gem.
    SettingsText GetGemPath(VQStd::string_view gemName, SettingsRegistryInterface* settingsRegistry = nullptr);
    SettingsText GetProjectUserPath(SettingsRegistryInterface* settingsRegistry = nullptr);
    SettingsText GetProjectLogPath(SettingsRegistryInterface* settingsRegistry = nullptr);
    SettingsText GetDevWriteStoragePath(SettingsRegistryInterface* settingsRegistry = nullptr);
    SettingsText GetProjectProductPathForPlatform(SettingsRegistryInterface* settingsRegistry = nullptr);
    SettingsText GetProjectProjectCachePath(SettingsRegistryInterface* settingsRegistry = nullptr);

    //! The per-user manifest folder: the registry's value, else ".morva" in the home folder
    //! (empty when no home folder is known).
    IO::FixedMaxPath GetZenoManifestDirectory(SettingsRegistryInterface* settingsRegistry = nullptr);
    //! The manifest file in that folder; empty when the folder is not known.
    IO::FixedMaxPath GetZenoManifestPath(SettingsRegistryInterface* settingsRegistry = nullptr);
    IO::FixedMaxPath GetZenoLogsDirectory(SettingsRegistryInterface* settingsRegistry = nullptr);
    IO::FixedMaxPath GetZenoPythonVenvRoot(SettingsRegistryInterface* settingsRegistry = nullptr);

    //! The folder of external packages that the manifest file names under
    //! "default_third_party_folder", or why it could not be read.
    Outcome<VQStd::string, VQStd::string> Get3rdPartyDirectory(SettingsRegistryInterface* settingsRegistry = nullptr);
} // namespace VQ::Utils
