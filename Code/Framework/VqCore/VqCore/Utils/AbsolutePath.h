#pragma once
// Making paths absolute. A relative path of an existing file is resolved fully
// (links included); a relative path of a missing file is folded lexically onto
// the current folder; an absolute path is taken as it is, never resolved.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/std/containers.h>

#include <cstddef>

namespace VQ::Utils
{
    //! Writes the absolute form of path, NUL-terminated, into the buffer of maxLength
    //! characters; false for a null path, a relative one that cannot be made absolute,
    //! or a result that does not fit.
    bool ConvertToAbsolutePath(const char* path, char* absolutePath, std::size_t maxLength);
    //! Empty when the conversion fails; a path past 1024 characters is reported and fails.
    VQStd::optional<IO::FixedMaxPath> ConvertToAbsolutePath(IO::PathView path);
    bool ConvertToAbsolutePath(IO::FixedMaxPath& outPath, IO::PathView path);
} // namespace VQ::Utils
