#pragma once
// Where the running program lives, the user's home folder and the platform's
// default storage folders.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/std/containers.h>

#include <cstddef>

namespace VQ
{
    class SettingsRegistryInterface;
} // namespace VQ

namespace VQ::Utils
{

    enum class ExecutablePathResult
    {
        Success = 0,
        BufferSizeNotLargeEnough = 1,
        GeneralError = 2,
    };

    struct GetExecutablePathReturnType
    {
        ExecutablePathResult m_pathStored = ExecutablePathResult::Success;
        bool m_pathIncludesFilename = true; //!< always set on this platform
    };

    //! The executable's full path, NUL-terminated, into the buffer. When the
    //! launcher library is loaded into the process its path stands for the
    //! executable's.
    GetExecutablePathReturnType GetExecutablePath(char* exeStorageBuffer, std::size_t exeStorageSize);
    //! The folder of the executable; an empty text when the path is not known.
    GetExecutablePathReturnType GetExecutableDirectory(char* exeStorageBuffer, std::size_t exeStorageSize);
    IO::FixedMaxPath GetExecutableDirectory();

    //! The path under "/Vantor/Settings/override_home_dir" of the given registry (the
    //! process-wide one when null), else the real user's home folder (password
    //! database, then "HOME"); empty when none is known.
    IO::FixedMaxPath GetHomeDirectory(const SettingsRegistryInterface* settingsRegistry = nullptr);

    //! This platform has no default application root or writable storage folder.
    VQStd::optional<IO::FixedMaxPath> GetDefaultAppRootPath();
    VQStd::optional<IO::FixedMaxPath> GetDefaultDevWriteStoragePath();

    namespace Internal
    {
        //! Path of the first mapped file in a "/proc/<pid>/maps" text whose file name is moduleName; empty when none.
        VQStd::string FindMappedModulePath(VQStd::string_view mapsText, VQStd::string_view moduleName);
    } // namespace Internal
} // namespace VQ::Utils
