#pragma once
// Writing whole files with the system's reason for a failure. The standard
// library's copy reports a write cut short by a full disk or a file-size limit
// as "Input/output error"; a user must read "No space left on device" or
// "File too large", and the file it happened to. A file that could not be
// written whole is removed, never left half-written.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace mujoco
{
    //! Writes the bytes as the new file `target` (an existing one is replaced), flushed to the disk when `flush`.
    //! On failure: false, nothing left at `target`, error "cannot write <target>: <reason>" and errno the reason.
    bool writeFileWhole(const std::filesystem::path& target, const void* bytes, std::size_t size, bool flush, std::string& error);

    //! Copies the regular file `source` to `target` the same way; error "cannot copy <source> to <target>: <reason>".
    bool copyFileWhole(const std::filesystem::path& source, const std::filesystem::path& target, bool flush, std::string& error);

    //! Flushes the file or folder at `path` to the disk; error "cannot flush <path>: <reason>".
    bool flushToDisk(const std::filesystem::path& path, std::string& error);

    //! Flushes every file or folder of `paths` to the disk, several at once: flushes that wait together
    //! on one file system share its journal's commits, where one after the other each waits for a commit
    //! of its own. On failure: false, with the error of the first path in the list that failed.
    bool flushAllToDisk(const std::vector<std::filesystem::path>& paths, std::string& error);
} // namespace mujoco
