#pragma once
// Case folding of A to Z alone, for texts that are keys, paths, identifiers or
// keywords: whatever locale the process selected (a host adopts the user's),
// the fold gives the same bytes. The C library's tolower follows that locale:
// under a Turkish one it leaves 'I' as 'I', so a key folded that way stops
// matching the same key folded elsewhere. Every byte outside A to Z (a to z)
// is kept as it is.

#include <string_view>

namespace VQ::StringFunc::Ascii
{
    constexpr char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
    constexpr char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
    //! Equal but for the case of A to Z.
    constexpr bool EqualFolded(char a, char b) { return ToLower(a) == ToLower(b); }
    constexpr bool EqualFolded(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
        {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            if (!EqualFolded(a[i], b[i]))
            {
                return false;
            }
        }
        return true;
    }
} // namespace VQ::StringFunc::Ascii
