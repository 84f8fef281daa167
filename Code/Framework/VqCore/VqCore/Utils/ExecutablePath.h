#pragma once
// Where the running program lives, the user's home folder and the platform's
// default storage folders.

#include <VqCore/std/containers.h>
#include <VqCore/std/string/fixed_string.h>

#include <cstddef>

namespace VQ::Utils
{
    //! Paths of at most this many characters; "/" separates folders.
    inline constexpr std::size_t MaxPathLength = 1024;
    using FixedPathString = VQStd::fixed_string<MaxPathLength>;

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
    FixedPathString GetExecutableDirectory();

    //! The real user's home folder (password database, then "HOME"); empty when neither is known.
    FixedPathString GetHomeDirectory();

    //! This platform has no default application root or writable storage folder.
    VQStd::optional<FixedPathString> GetDefaultAppRootPath();
    VQStd::optional<FixedPathString> GetDefaultDevWriteStoragePath();

    namespace Internal
    {
        //! Path of the first mapped file in a "/proc/<pid>/maps" text whose file name is moduleName; empty when none.
        VQStd::string FindMappedModulePath(VQStd::string_view mapsText, VQStd::string_view moduleName);
        //! The text cut after its parent folder ("/opt/tool/bin/app" gives "/opt/tool/bin").
        VQStd::string_view ParentPath(VQStd::string_view path);
    } // namespace Internal
} // namespace VQ::Utils
