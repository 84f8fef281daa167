/*
 * Rewrites or checks names byte by byte with ASCII-only tests that ignore the locale.
 */
#include <pxr/base/tf/stringUtils.h>

namespace pxr
{
    namespace
    {
        bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
        bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    } // namespace

    std::string TfMakeValidIdentifier(const std::string& in)
    {
        if (in.empty())
        {
            return "_";
        }
        std::string out = in;
        // Length is kept: "3a-b" becomes "_a_b", and a two-byte UTF-8 letter becomes two
        // underscores. Different names may end up equal, as "a-b" and "a.b" do, so callers needing
        // unique names must check.
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            const char c = out[i];
            const bool ok = IsAlpha(c) || (i > 0 && IsDigit(c));
            if (!ok)
            {
                out[i] = '_';
            }
        }
        return out;
    }

    bool TfIsValidIdentifier(const std::string& in)
    {
        if (in.empty() || !IsAlpha(in[0]))
        {
            return false;
        }
        for (char c : in)
        {
            if (!IsAlpha(c) && !IsDigit(c))
            {
                return false;
            }
        }
        return true;
    }
} // namespace pxr
