// libFuzzer entry point for the wildcard name patterns that scripts search
// entities with: the input is a pattern, a newline and a name. The matcher must
// agree with a plain backtracking reference on short inputs, match a pattern
// without wildcards exactly when the texts are equal, and keep matching when a
// star is put in front. Patterns come from scripts, so they are outside input.

#include <VqToolsFramework/Entity/EntityNamePattern.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
    bool SameByte(char p, char n, bool caseSensitive)
    {
        return p == n || (!caseSensitive && std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(n)));
    }

    //! Tries every split, as the definition reads; exponential, so only for short inputs.
    bool Reference(std::string_view pattern, std::string_view name, bool caseSensitive)
    {
        if (pattern.empty())
        {
            return name.empty();
        }
        if (pattern.front() == '*')
        {
            for (std::size_t skip = 0; skip <= name.size(); ++skip)
            {
                if (Reference(pattern.substr(1), name.substr(skip), caseSensitive))
                {
                    return true;
                }
            }
            return false;
        }
        if (name.empty() || (pattern.front() != '?' && !SameByte(pattern.front(), name.front(), caseSensitive)))
        {
            return false;
        }
        return Reference(pattern.substr(1), name.substr(1), caseSensitive);
    }

    bool SameText(std::string_view a, std::string_view b, bool caseSensitive)
    {
        if (a.size() != b.size())
        {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            if (!SameByte(a[i], b[i], caseSensitive))
            {
                return false;
            }
        }
        return true;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const bool caseSensitive = (data[0] & 1) != 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = input.find('\n');
    const std::string_view pattern = input.substr(0, split);
    const std::string_view name = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    const bool matches = VqToolsFramework::MatchesNamePattern(pattern, name, caseSensitive);
    if (pattern.size() <= 12 && name.size() <= 12 && matches != Reference(pattern, name, caseSensitive))
    {
        std::abort();
    }
    if (pattern.find_first_of("*?") == std::string_view::npos && matches != SameText(pattern, name, caseSensitive))
    {
        std::abort();
    }
    if (matches && pattern.size() < 4096)
    {
        std::string starred("*");
        starred.append(pattern);
        if (!VqToolsFramework::MatchesNamePattern(starred, name, caseSensitive))
        {
            std::abort();
        }
    }
    return 0;
}
