#pragma once
// Stored records keep positions beside the lists they point into; a damaged or mismatched file gives positions
// that do not match. These set every position of one part of a stored text, as such a file would give it.

#include <cstdint>
#include <regex>
#include <string>

namespace VqTest
{
    //! The text with every match of `index` between the first `from` and the `to` after it set to `position`: the
    //! expression's first group is the text kept before the number it ends with. Empty when either mark is missing
    //! or nothing matched, so a test cannot pass on an undamaged record.
    inline std::string WithPositions(const std::string& text, const std::string& from, const std::string& to, const std::regex& index,
        uint32_t position)
    {
        const size_t begin = text.find(from);
        const size_t end = begin == std::string::npos ? std::string::npos : text.find(to, begin + from.size());
        if (end == std::string::npos)
        {
            return {};
        }
        std::string damaged = text.substr(0, begin);
        const std::string part = text.substr(begin, end - begin);
        size_t kept = 0;
        for (auto match = std::sregex_iterator(part.begin(), part.end(), index); match != std::sregex_iterator(); ++match)
        {
            damaged += part.substr(kept, static_cast<size_t>(match->position()) - kept) + match->str(1) + std::to_string(position);
            kept = static_cast<size_t>(match->position() + match->length());
        }
        if (kept == 0)
        {
            return {};
        }
        return damaged + part.substr(kept) + text.substr(end);
    }
} // namespace VqTest
