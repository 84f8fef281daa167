#pragma once
// Whole-name wildcard matching for finding entities by name: '*' matches any
// run of bytes (none included), '?' exactly one byte, any other byte itself,
// or, when case does not count, itself after the C library's tolower on both
// sides. An empty pattern matches only an empty name. The match works in
// place without recursion, in time bounded by the product of the lengths, so
// long or star-heavy patterns from scripts cannot exhaust the stack.

#include <string_view>

namespace VqToolsFramework
{
    bool MatchesNamePattern(std::string_view pattern, std::string_view name, bool caseSensitive);
} // namespace VqToolsFramework
