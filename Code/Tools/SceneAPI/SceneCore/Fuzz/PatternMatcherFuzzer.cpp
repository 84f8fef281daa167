// libFuzzer entry point for pattern-matcher settings: any bytes, read as a
// JSON object whose first member holds {"PatternMatcher": ..., "Pattern": ...},
// must load or be refused with a message, never crash; a loaded matcher is
// then run against names made from the same bytes, long ones included.

#include "../../../../Framework/VqCore/Fuzz/QuietTrace.h"

#include <SceneCore/Utilities/PatternMatcher.h>

#include <algorithm>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace trace;
    const std::string text(reinterpret_cast<const char*>(data), size);
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError() || !document.IsObject() || document.MemberCount() == 0)
    {
        return 0;
    }
    VQ::SceneAPI::SceneCore::PatternMatcher matcher;
    if (!matcher.LoadFromJson(document.MemberBegin()))
    {
        return 0;
    }
    matcher.MatchesPattern(text);
    matcher.MatchesPattern(matcher.GetPattern());
    // A long name, but bounded: inputs of up to 100 KB would otherwise make names of megabytes.
    matcher.MatchesPattern(std::string(std::min<std::size_t>(size * 64, 1 << 20), size ? text[0] : 'a'));
    return 0;
}
