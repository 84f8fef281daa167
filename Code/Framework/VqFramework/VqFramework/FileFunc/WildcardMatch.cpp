#include <VqFramework/FileFunc/WildcardMatch.h>

#include <cctype>

namespace VqFramework::FileFunc
{
    bool WildcardMatch(std::string_view pattern, std::string_view text)
    {
        const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
        size_t p = 0;
        size_t t = 0;
        // Where the last '*' stood, and where in the text its run ends so far.
        size_t starP = std::string_view::npos;
        size_t starT = 0;
        while (t < text.size())
        {
            if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && lower(pattern[p]) == lower(text[t]))))
            {
                ++p;
                ++t;
            }
            else if (p < pattern.size() && pattern[p] == '*')
            {
                starP = p++;
                starT = t;
            }
            else if (starP != std::string_view::npos)
            {
                p = starP + 1;
                t = ++starT;
            }
            else
            {
                return false;
            }
        }
        while (p < pattern.size() && pattern[p] == '*')
        {
            ++p;
        }
        return p == pattern.size();
    }
} // namespace VqFramework::FileFunc
