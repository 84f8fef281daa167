#pragma once
// Opens USD files with an independent USD implementation: node runs the
// checker script check.mjs of the given folder, beside which scripts/setup
// installs the npm package tinyusdz, over the files. Started without a shell,
// so no file name is ever read as a command.

#include <filesystem>
#include <string>
#include <vector>

namespace VqTest
{
    //! The checker's exit status: 0 when it opened every file, 1 when it
    //! rejected one, 2 without files, -1 when node could not be started or did
    //! not exit. output receives what the checker printed, which goes through
    //! logFile.
    int RunIndependentUsdReader(const std::filesystem::path& checkerFolder, const std::vector<std::string>& files,
        const std::filesystem::path& logFile, std::string& output);
} // namespace VqTest
