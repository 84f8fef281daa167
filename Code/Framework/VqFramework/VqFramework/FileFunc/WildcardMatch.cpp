#include <VqFramework/FileFunc/WildcardMatch.h>

#include <VqCore/IO/FileIO.h>

namespace VqFramework::FileFunc
{
    bool WildcardMatch(std::string_view pattern, std::string_view text)
    {
        return VQ::IO::NameMatchesFilter({ text.data(), text.size() }, { pattern.data(), pattern.size() });
    }
} // namespace VqFramework::FileFunc
