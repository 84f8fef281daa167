#pragma once
// Opening the files a model or a configuration names. Such a name may point at
// a FIFO, a device or a socket: open() of a FIFO for reading waits until a
// writer comes, for ever if none does, and the import would hang although
// MuJoCo has long refused the model. Every file is therefore opened without
// blocking and checked to be a regular file before a byte of it is read.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2
{
    class XMLDocument;
}

namespace mujoco
{
    //! What OpenRegularFile found at the path.
    enum class FileOpenStatus
    {
        Opened,     //!< a regular file, open for reading
        NotRegular, //!< something else: a folder, FIFO, device or socket; nothing was read
        OpenFailed, //!< open() failed (missing, no permission, ...) on what may be a regular file
    };

    struct FileCloser
    {
        void operator()(std::FILE* file) const;
    };
    using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

    struct OpenedFile
    {
        FileOpenStatus status = FileOpenStatus::OpenFailed;
        //! Open for reading, at its start, in blocking mode again; null unless Opened.
        FilePointer file;
    };

    //! Opens the path with O_NONBLOCK so that a FIFO cannot hold the caller,
    //! and keeps it only when fstat says it is a regular file.
    OpenedFile OpenRegularFile(const std::filesystem::path& path);

    //! The largest file ReadRegularFile reads: the most MuJoCo's validation reads.
    constexpr std::uintmax_t MaxReadFileBytes = 2147483647;

    //! The whole file into bytes when it is a regular file; bytes stay empty
    //! otherwise. Throws MJCFError naming the path (line 0) for a regular file
    //! larger than MaxReadFileBytes, before a byte of it is read.
    FileOpenStatus ReadRegularFile(const std::filesystem::path& path, std::string& bytes);

    //! Throws MJCFError naming the path (line 0) when something other than a
    //! regular file stands there; a missing file is left to the caller's own
    //! reader and its message.
    void RequireRegularFileIfPresent(const std::filesystem::path& path);

    //! Loads the document from the path when it is a regular file (then, and
    //! when the path cannot be opened, document.Error() tells whether tinyxml2
    //! read it, with tinyxml2's usual message naming the file). NotRegular
    //! leaves the document untouched. A model file of more elements than the
    //! importer reads throws MJCFError before its tree is built. With parts,
    //! a file nested deeper than one document takes is split (SplitDeepFile)
    //! and parts receives the texts of its parts, up to MaxFileDepth;
    //! without, such a file is refused.
    FileOpenStatus LoadXmlFile(tinyxml2::XMLDocument& document, const std::string& path, std::vector<std::string>* parts = nullptr);
    //! The same, for a document whose bytes were read already (status Opened) or not.
    void ParseXmlFile(tinyxml2::XMLDocument& document, const std::string& path, FileOpenStatus status, const std::string& bytes);

    //! The reason text of a refused non-regular file.
    std::string NotRegularFileReason(const std::filesystem::path& path);
} // namespace mujoco
