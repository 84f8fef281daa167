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

    //! The path with its last name written as validUtf8FileName writes it: the
    //! folder beside the stage that the import names after the model (the
    //! stage's path without its extension) and fills with its own files.
    std::filesystem::path withValidUtf8FileName(const std::filesystem::path& path);
} // namespace mujoco
