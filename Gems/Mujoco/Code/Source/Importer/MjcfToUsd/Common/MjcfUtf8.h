#pragma once
// Text of the model that need not be UTF-8 (file names are bytes), where the
// stage, whose text layer is UTF-8, must name it.

#include <cstddef>
#include <filesystem>
#include <string>

namespace mujoco
{
    //! The length of the UTF-8 sequence of one character at text[at] (1 for
    //! ASCII), with its code point in code; 0 when the bytes there are not one
    //! (a stray byte, a cut sequence, an overlong form, a surrogate, a value
    //! past Unicode).
    std::size_t utf8SequenceLength(const std::string& text, std::size_t at, char32_t& code);

    //! The name with each byte that is not part of a UTF-8 character written
    //! as "_x" and two upper-case hexadecimal digits (Latin-1 "t\xE9t.obj"
    //! becomes "t_xE9t.obj"); a name that is UTF-8 is returned as it is.
    std::string validUtf8FileName(const std::string& name);

    //! The most bytes of a name the import gives a file or folder it makes
    //! after something of the model (the stage and its folder after the model
    //! file, a payload after its geom, a copy after its source file): file
    //! systems allow 255, and the stage writer adds ".usda" and a suffix of
    //! its own while it writes.
    constexpr std::size_t MaxMadeFileNameBytes = 240;

    //! The name shortened to fit a file name of at most maxBytes bytes (at
    //! least 16): unchanged while validUtf8FileName writes it in at most
    //! maxBytes; otherwise its longest beginning of whole characters that
    //! validUtf8FileName writes in at most maxBytes - 9, then "_" and the
    //! eight lower-case hexadecimal digits of the CRC-32 (zlib's) of the
    //! whole name, so that long names with a common beginning stay apart.
    //! The result is as raw as the name: callers that need UTF-8 still write
    //! it through validUtf8FileName.
    std::string fileNameWithin(const std::string& name, std::size_t maxBytes);

    //! The path with its last name written as validUtf8FileName writes it: the
    //! folder beside the stage that the import names after the model (the
    //! stage's path without its extension) and fills with its own files.
    std::filesystem::path withValidUtf8FileName(const std::filesystem::path& path);
} // namespace mujoco
