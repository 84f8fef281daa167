#pragma once
// Finding the programs the importer starts, as a shell would.

#include <string>

namespace mujoco
{
    //! A regular file this process may execute.
    bool IsExecutableFile(const std::string& path);
    //! A regular file (or a link to one).
    bool IsRegularFile(const std::string& path);
    //! The first executable of this name in a PATH-like list of folders; empty when none.
    std::string FindProgramOnPath(const std::string& name, const std::string& searchPath);
} // namespace mujoco
