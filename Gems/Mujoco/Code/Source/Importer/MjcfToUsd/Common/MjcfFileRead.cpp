/*
 * Opens and reads regular files without hanging on FIFOs or devices, and feeds their bytes to
 * tinyxml2. LoadXmlFile runs the whole path: ReadRegularFile fills the buffer through
 * OpenRegularFile, the element limits are checked on the raw bytes, and ParseXmlFile fills the
 * document. The status travels beside the document, since a path that is not a regular file leaves
 * the document untouched. Oversized files end in an MJCFError instead of a status.
 */
#include <Importer/MjcfToUsd/Common/MjcfFileRead.h>

#include <Importer/MjcfToUsd/Read/MjcfElementLimit.h>
#include <Importer/MjcfToUsd/Common/MjcfError.h>

#include <tinyxml2.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mujoco
{
    void FileCloser::operator()(std::FILE* file) const
    {
        // This also closes the descriptor that fdopen wrapped, so no separate close may follow.
        std::fclose(file);
    }

    OpenedFile OpenRegularFile(const std::filesystem::path& path)
    {
        OpenedFile opened;
        // O_NONBLOCK lets the open of a FIFO return at once, and O_NOCTTY keeps a terminal from
        // becoming the controlling one.
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (descriptor < 0)
        {
            // A socket cannot be opened at all; it is no regular file either.
            struct stat status;
            if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            {
                opened.status = FileOpenStatus::NotRegular;
            }
            return opened;
        }
        struct stat status;
        // The check uses the open descriptor, not the path, so the file tested is the file read
        // later.
        if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        {
            ::close(descriptor);
            opened.status = FileOpenStatus::NotRegular;
            return opened;
        }
        // Reads of a regular file never wait anyway; the stream should not see EAGAIN semantics.
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
        // From here the stream owns the descriptor; only when fdopen fails must it be closed by
        // hand.
        std::FILE* file = ::fdopen(descriptor, "rb");
        if (file == nullptr)
        {
            ::close(descriptor);
            return opened;
        }
        opened.status = FileOpenStatus::Opened;
        opened.file.reset(file);
        return opened;
    }

    FileOpenStatus ReadRegularFile(const std::filesystem::path& path, std::string& bytes)
    {
        bytes.clear();
        const OpenedFile opened = OpenRegularFile(path);
        if (opened.status != FileOpenStatus::Opened)
        {
            return opened.status;
        }
        // The validation reads no larger file, so the model is refused anyway:
        // reading it first would hold it in memory, twice over while it is parsed.
        struct stat status;
        // A file of exactly MaxReadFileBytes is still read. When fstat fails, the size check is
        // skipped and reading goes on.
        if (::fstat(::fileno(opened.file.get()), &status) == 0 && static_cast<std::uintmax_t>(status.st_size) > MaxReadFileBytes)
        {
            throw MJCFError(path.string(), 0,
                            "the file is " + std::to_string(status.st_size) + " bytes; the importer reads files of at most " +
                                std::to_string(MaxReadFileBytes));
        }
        char buffer[65536];
        // A file of 150000 bytes arrives as 65536, 65536 and 18928. A count of zero means either
        // the end or an error, which ferror tells apart below.
        for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, opened.file.get())) > 0;)
        {
            bytes.append(buffer, read);
        }
        if (std::ferror(opened.file.get()))
        {
            // Drops what was read before the error, so a caller never sees part of a file.
            bytes.clear();
            return FileOpenStatus::OpenFailed;
        }
        return FileOpenStatus::Opened;
    }

    void ParseXmlFile(tinyxml2::XMLDocument& document, const std::string& path, FileOpenStatus status, const std::string& bytes)
    {
        switch (status)
        {
        case FileOpenStatus::Opened:
            // An empty file also comes here, and tinyxml2 records it as an empty document error.
            document.Parse(bytes.data(), bytes.size());
            break;
        case FileOpenStatus::OpenFailed:
            // Nothing that could block is there; tinyxml2 says why it cannot be read.
            document.LoadFile(path.c_str());
            break;
        case FileOpenStatus::NotRegular:
            break;
        }
    }

    // With parts given, the depth limit passed is MaxFileDepth and the file goes through
    // SplitDeepFile; without it, the default limit applies. When the file was not opened, parts
    // keeps what it held.
    FileOpenStatus LoadXmlFile(tinyxml2::XMLDocument& document, const std::string& path, std::vector<std::string>* parts)
    {
        std::string bytes;
        const FileOpenStatus status = ReadRegularFile(path, bytes);
        if (status == FileOpenStatus::Opened && parts != nullptr)
        {
            RequireElementsWithinLimit(path, bytes, MaxFileDepth);
            *parts = SplitDeepFile(path, bytes);
        }
        else if (status == FileOpenStatus::Opened)
        {
            RequireElementsWithinLimit(path, bytes);
        }
        ParseXmlFile(document, path, status, bytes);
        return status;
    }

    std::string NotRegularFileReason(const std::filesystem::path& path)
    {
        return "'" + path.string() + "' is not a regular file";
    }

    // A path that is missing or cannot be opened passes silently here. For a folder "a" the error
    // reads "a: 'a' is not a regular file".
    void RequireRegularFileIfPresent(const std::filesystem::path& path)
    {
        if (OpenRegularFile(path).status == FileOpenStatus::NotRegular)
        {
            throw MJCFError(path.string(), 0, NotRegularFileReason(path));
        }
    }
} // namespace mujoco
