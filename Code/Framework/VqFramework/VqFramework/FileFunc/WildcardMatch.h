#pragma once
// Matching a whole text against a wildcard pattern, ignoring letter case:
// '*' matches any run of characters (none included, '/' included), '?'
// exactly one character, every other character itself.

#include <string_view>

namespace VqFramework::FileFunc
{
    bool WildcardMatch(std::string_view pattern, std::string_view text);
} // namespace VqFramework::FileFunc
