#include <VqToolsFramework/Entity/EntityNamePattern.h>

#include <cctype>
#include <cstddef>

namespace VqToolsFramework
{
    namespace
    {
        bool SameByte(char patternByte, char nameByte, bool caseSensitive)
        {
            if (patternByte == nameByte)
            {
                return true;
            }
            return !caseSensitive
                && std::tolower(static_cast<unsigned char>(patternByte)) == std::tolower(static_cast<unsigned char>(nameByte));
        }
    } // namespace

    bool MatchesNamePattern(std::string_view pattern, std::string_view name, bool caseSensitive)
    {
        std::size_t p = 0;
        std::size_t n = 0;
        // The last star seen and the name position its run now ends at: on a
        // mismatch the star takes one more byte and matching resumes after it.
        std::size_t starAt = std::string_view::npos;
        std::size_t starName = 0;
        while (n < name.size())
        {
            if (p < pattern.size() && pattern[p] == '*')
            {
                starAt = p++;
                starName = n;
            }
            else if (p < pattern.size() && (pattern[p] == '?' || SameByte(pattern[p], name[n], caseSensitive)))
            {
                ++p;
                ++n;
            }
            else if (starAt != std::string_view::npos)
            {
                p = starAt + 1;
                n = ++starName;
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
} // namespace VqToolsFramework
