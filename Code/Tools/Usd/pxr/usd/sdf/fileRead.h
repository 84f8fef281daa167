#pragma once
// Reading the whole of a file a layer or package path names.

#include <string>

namespace pxr
{
    enum class Sdf_FileReadResult
    {
        Read,
        NotRegular, // a FIFO, a folder, a device: refused before anything is read from it
        Failed,
    };

    // Reads the regular file at path into bytes. The path is opened once, without waiting, and what was
    // opened is checked: a FIFO would hold the reader until a writer came, and a device such as /dev/zero
    // would be read until memory ran out.
    Sdf_FileReadResult Sdf_ReadRegularFile(const std::string& path, std::string& bytes);
} // namespace pxr
