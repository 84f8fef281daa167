#include <VqCore/Utils/WholeFile.h>

#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/IO/SystemFile.h>

#include <sys/stat.h>

namespace VQ::Utils
{
    namespace
    {
        VQStd::string Quoted(const char* before, VQStd::string_view path, const char* after)
        {
            VQStd::string text(before);
            text.append(path.data(), path.size());
            text += after;
            return text;
        }

        //! Whether the path names a pipe on disk (through the file IO's aliases when one is installed): a pipe has
        //! no content to read as a file, and opening it for reading waits for a writer that may never come.
        bool NamesAPipe(const char* path)
        {
            char resolved[IO::MaxPathLength];
            IO::FileIOBase* fileIO = IO::FileIOBase::GetInstance();
            const char* native = fileIO && fileIO->ResolvePath(path, resolved, sizeof(resolved)) ? resolved : path;
            struct stat info;
            return ::stat(native, &info) == 0 && S_ISFIFO(info.st_mode);
        }
    } // namespace

    FileWriteOutcome WriteFile(std::span<const std::byte> bytes, IO::PathView path)
    {
        // A path the fixed path refuses is reported there and then fails to open.
        const IO::FixedMaxPath filePath(path);
        const IO::OpenMode mode = IO::OpenMode::Write | IO::OpenMode::CreatePath;
        // Before any file IO is installed the name can only be a file-system path.
        VQStd::unique_ptr<IO::GenericStream> stream;
        if (IO::FileIOBase::GetInstance())
        {
            stream = VQStd::make_unique<IO::FileIOStream>(filePath.c_str(), mode);
        }
        else
        {
            stream = VQStd::make_unique<IO::SystemFileStream>(filePath.c_str(), mode);
        }
        if (stream->IsOpen() && stream->Write(bytes.size(), bytes.data()) == bytes.size())
        {
            return FileWriteOutcome::Success();
        }
        return FileWriteOutcome::Failure(Quoted("Could not write to file '", filePath.Native(), "'"));
    }

    FileWriteOutcome WriteFile(VQStd::string_view text, IO::PathView path)
    {
        return WriteFile(std::as_bytes(std::span<const char>(text.data(), text.size())), path);
    }

    template<class Container>
    FileReadOutcome<Container> ReadFile(IO::PathView path, std::size_t maxFileSize)
    {
        using Result = FileReadOutcome<Container>;
        const IO::FixedMaxPath filePath(path);
        // Without an installed file IO the reader opens the name as a native file.
        IO::FileReader file;
        if (filePath.empty() || NamesAPipe(filePath.c_str()) || !file.Open(IO::FileIOBase::GetInstance(), filePath.c_str()))
        {
            return Result::Failure(Quoted("Failed to open '", path.Native(), "'."));
        }
        const u64 length = file.Length();
        if (length > maxFileSize)
        {
            return Result::Failure("Data is too large.");
        }
        if (length == 0)
        {
            return Result::Failure(Quoted("Failed to load '", path.Native(), "'. File is empty."));
        }
        Container data;
        data.resize(static_cast<std::size_t>(length));
        const u64 read = file.Read(length, data.data());
        file.Close();
        if (read == 0)
        {
            // A name that opens with a length but gives no bytes (a folder, a read error) is
            // no empty file: handing back nothing as a success would lose the caller's data.
            return Result::Failure(Quoted("Failed to read '", path.Native(), "'."));
        }
        data.resize(static_cast<std::size_t>(read));
        return Result::Success(std::move(data));
    }

    template FileReadOutcome<VQStd::string> ReadFile(IO::PathView, std::size_t);
    template FileReadOutcome<VQStd::vector<signed char>> ReadFile(IO::PathView, std::size_t);
    template FileReadOutcome<VQStd::vector<unsigned char>> ReadFile(IO::PathView, std::size_t);
    template FileReadOutcome<VQStd::vector<std::byte>> ReadFile(IO::PathView, std::size_t);
} // namespace VQ::Utils
