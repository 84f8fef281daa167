#pragma once
// Reading or writing a whole file in one call. Failures come back as text in
// the outcome and are not reported otherwise. The files are reached through
// the installed file IO, so aliases and archives apply; before one is
// installed the names are file-system paths.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstddef>
#include <limits>
#include <span>

namespace VQ::IO
{
    class FileIOBase;
}

namespace VQ::Utils
{
    using FileWriteOutcome = Outcome<void, VQStd::string>;
    template<class Container>
    using FileReadOutcome = Outcome<Container, VQStd::string>;

    enum class MissingFolders
    {
        Create,
        //! A file whose folder is missing is not written.
        Refuse
    };

    //! Creates the file's missing folders unless told not to; an existing file is replaced once the new bytes are
    //! whole, so a write that fails part-way leaves it as it was.
    FileWriteOutcome WriteFile(std::span<const std::byte> bytes, IO::PathView path, MissingFolders folders = MissingFolders::Create);
    FileWriteOutcome WriteFile(VQStd::string_view text, IO::PathView path);
    //! The same for a file-system path, which no installed file IO reaches.
    FileWriteOutcome WriteNativeFile(std::span<const std::byte> bytes, IO::PathView path, MissingFolders folders = MissingFolders::Create);

    //! A file replaced only once its new content is whole: the content goes into a temporary beside the file, which
    //! Commit renames over it, so a write cut short (a full disk, a size limit, a failed read of what is written)
    //! leaves the file that was there as it was; a temporary never committed is removed. A link is followed to the
    //! file it leads to, which is the one replaced, and the replaced file's permission bits are kept. A device or a
    //! pipe is written into directly. Names go through `fileIO`, with its aliases; without one they are file-system paths.
    class FileReplacement
    {
    public:
        FileReplacement(IO::FileIOBase* fileIO, const char* path);
        ~FileReplacement();
        FileReplacement(const FileReplacement&) = delete;
        FileReplacement& operator=(const FileReplacement&) = delete;

        //! The file replaced: the one named, or the file its link leads to.
        const char* Destination() const { return m_destination.c_str(); }
        //! Where the new content is written.
        const char* WritePath() const { return m_temporary.empty() ? m_destination.c_str() : m_temporary.c_str(); }
        //! A read-only file (one source control has not opened for edit) is not replaced, as writing into it would fail.
        bool Refused() const;
        //! Puts what was written in place of the destination; false when that failed.
        bool Commit();

    private:
        bool Exists(const char* path) const;
        void Remove(const char* path) const;

        IO::FileIOBase* m_fileIO;
        VQStd::string m_destination;
        //! Empty where the destination is written directly.
        VQStd::string m_temporary;
        bool m_committed = false;
    };

    //! True when the name, through the file IO's aliases, stands for a pipe: it has no content to read as a file,
    //! and opening it for reading waits for a writer that may never come.
    bool NamesAPipe(const char* path);

    //! Whether a buffer of byteSize bytes can be had now. A file's length is the file system's word: a sparse or
    //! runaway file may be longer than any buffer the process can have, and a container would end the program on it
    //! (or, a string, refuse quietly and be read into as if it had grown).
    bool MemoryFor(u64 byteSize);

    //! Fails for a file that does not open, is empty or is longer than maxFileSize bytes.
    template<class Container>
    FileReadOutcome<Container> ReadFile(IO::PathView path, std::size_t maxFileSize = std::numeric_limits<std::size_t>::max());

    extern template FileReadOutcome<VQStd::string> ReadFile(IO::PathView, std::size_t);
    extern template FileReadOutcome<VQStd::vector<signed char>> ReadFile(IO::PathView, std::size_t);
    extern template FileReadOutcome<VQStd::vector<unsigned char>> ReadFile(IO::PathView, std::size_t);
    extern template FileReadOutcome<VQStd::vector<std::byte>> ReadFile(IO::PathView, std::size_t);
} // namespace VQ::Utils
