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

    //! Fails for a file that does not open, is empty or is longer than maxFileSize bytes.
    template<class Container>
    FileReadOutcome<Container> ReadFile(IO::PathView path, std::size_t maxFileSize = std::numeric_limits<std::size_t>::max());

    extern template FileReadOutcome<VQStd::string> ReadFile(IO::PathView, std::size_t);
    extern template FileReadOutcome<VQStd::vector<signed char>> ReadFile(IO::PathView, std::size_t);
    extern template FileReadOutcome<VQStd::vector<unsigned char>> ReadFile(IO::PathView, std::size_t);
    extern template FileReadOutcome<VQStd::vector<std::byte>> ReadFile(IO::PathView, std::size_t);
} // namespace VQ::Utils
