/*
 * Parses, checks and rearranges the text that addresses prims and properties, such as "/a/b.c". A
 * path is one string plus the position of the dot that starts its property part, and the queries
 * and edits work on those two. Untrusted text goes through the parsing constructor, which leaves
 * the path empty when the text is malformed; code that has already established validity builds
 * prim paths with the ValidPrimPath tag instead. Failed edits also yield the empty path, and the
 * editing methods hand an empty input on as empty, so a chain of calls can be checked once at its
 * end.
 */
#include <pxr/usd/sdf/path.h>

#include <string_view>

namespace pxr
{
    namespace
    {
        // Compares plain ASCII ranges, so the result does not depend on the locale and bytes of
        // multi-byte UTF-8 characters are refused.
        bool IsIdStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
        bool IsIdChar(char c) { return IsIdStart(c) || (c >= '0' && c <= '9'); }

        // Paths are built and taken apart for every prim and property a stage
        // touches: the checks look at the text in place instead of copying
        // its parts.
        bool IsIdentifier(std::string_view name)
        {
            if (name.empty() || !IsIdStart(name[0]))
            {
                return false;
            }
            for (char c : name)
            {
                if (!IsIdChar(c))
                {
                    return false;
                }
            }
            return true;
        }

        // Checks one colon-separated part per turn, shrinking the view from the front. "a:b"
        // passes as "a" then "b"; "a:" and "a::b" fail because an empty part is not an identifier.
        bool IsNamespacedIdentifier(std::string_view name)
        {
            while (true)
            {
                const std::size_t colon = name.find(':');
                // When there is no colon, the npos length makes substr take the whole remainder,
                // so the last part is checked by this same line.
                if (!IsIdentifier(name.substr(0, colon)))
                {
                    return false;
                }
                if (colon == std::string_view::npos)
                {
                    return true;
                }
                name.remove_prefix(colon + 1);
            }
        }
    } // namespace

    bool SdfPath::IsValidIdentifier(const std::string& name) { return IsIdentifier(name); }

    bool SdfPath::IsValidNamespacedIdentifier(const std::string& name) { return IsNamespacedIdentifier(name); }

    // The members are assigned only after every check has passed, so each early return leaves an
    // empty path.
    SdfPath::SdfPath(const std::string& text)
    {
        if (text.empty())
        {
            return;
        }
        // These two have no elements to check, and "." would fail the identifier test below.
        if (text == "/" || text == ".")
        {
            _text = text;
            return;
        }
        std::size_t prop = std::string::npos;
        // The property part starts at the last '.' that follows an identifier
        // character or a '/'-free prim part; "../" elements contain dots too.
        for (std::size_t i = text.size(); i-- > 0;)
        {
            if (text[i] == '/')
            {
                break;
            }
            // A dot next to another dot belongs to "..", and a trailing dot starts nothing. In
            // "../a.b" the scan stops at the dot before "b", giving 4; in "../.." it meets the
            // slash first and finds no property.
            if (text[i] == '.' && (i + 1 < text.size()) && text[i + 1] != '.' && (i == 0 || text[i - 1] != '.'))
            {
                prop = i;
                break;
            }
        }
        const std::size_t primEnd = prop == std::string::npos ? text.size() : prop;
        const bool absolute = text[0] == '/';
        const std::size_t primBegin = absolute ? 1 : 0;
        const std::string_view all(text);
        bool hasElements = false;
        if (primEnd > primBegin)
        {
            // Elements between slashes: ".." only before the first name of a
            // relative path, names otherwise; none may be empty ("a//b", "a/").
            hasElements = true;
            bool seenName = false;
            // For "/a.b.c" the last dot is the property start, so the element tested here is
            // "a.b", which is no identifier, and the whole path is refused. For ".b" the prim part
            // is empty and this loop is skipped.
            for (std::size_t i = primBegin;;)
            {
                std::size_t slash = all.find('/', i);
                if (slash == std::string_view::npos || slash > primEnd)
                {
                    slash = primEnd;
                }
                const std::string_view e = all.substr(i, slash - i);
                if (e.empty())
                {
                    return;
                }
                if (e == "..")
                {
                    if (absolute || seenName)
                    {
                        return;
                    }
                }
                else if (!IsIdentifier(e))
                {
                    return;
                }
                else
                {
                    seenName = true;
                }
                if (slash == primEnd)
                {
                    break;
                }
                i = slash + 1;
            }
        }
        if (prop != std::string::npos)
        {
            if (!IsNamespacedIdentifier(all.substr(prop + 1)))
            {
                return;
            }
            if (absolute && !hasElements)
            {
                return; // "/.prop": the root has no properties
            }
        }
        _text = text;
        _propertyStart = prop;
    }

    // The shared constants here are function-local statics: built on first use, with
    // initialisation that is thread-safe, so returning a reference costs no copy.
    const SdfPath& SdfPath::EmptyPath()
    {
        static const SdfPath p;
        return p;
    }

    const SdfPath& SdfPath::AbsoluteRootPath()
    {
        static const SdfPath p("/");
        return p;
    }

    const SdfPath& SdfPath::ReflexiveRelativePath()
    {
        static const SdfPath p(".");
        return p;
    }

    // A relative path made of ".." elements counts as a prim path too; only the empty path, "/",
    // "." and property paths do not.
    bool SdfPath::IsPrimPath() const
    {
        return !_text.empty() && !IsPropertyPath() && _text != "/" && _text != ".";
    }

    bool SdfPath::IsRootPrimPath() const
    {
        // Searching from index 1 skips the leading slash, so "/a" qualifies and "/a/b" does not.
        return IsAbsolutePath() && IsPrimPath() && _text.find('/', 1) == std::string::npos;
    }

    std::string SdfPath::GetName() const
    {
        if (IsPropertyPath())
        {
            return _text.substr(_propertyStart + 1);
        }
        if (_text == "/" || _text.empty())
        {
            return std::string();
        }
        const std::size_t slash = _text.rfind('/');
        return slash == std::string::npos ? _text : _text.substr(slash + 1);
    }

    // The property counts as an element of its own: "/a/b.c" gives 3. The root and relative paths
    // give 0.
    std::size_t SdfPath::GetPathElementCount() const
    {
        return IsAbsolutePath() ? GetPrefixes().size() : 0;
    }

    SdfPath SdfPath::GetParentPath() const
    {
        if (IsEmpty() || IsAbsoluteRootPath())
        {
            return SdfPath();
        }
        if (IsPropertyPath())
        {
            return GetPrimPath();
        }
        const std::size_t slash = _text.rfind('/');
        if (slash == std::string::npos)
        {
            return _text == "." ? SdfPath("..") : SdfPath(".");
        }
        // The only slash is the leading one, as in "/a"; cutting there would leave an empty string
        // instead of the root.
        if (slash == 0)
        {
            return AbsoluteRootPath();
        }
        return SdfPath(_text.substr(0, slash), ValidPrimPath{});
    }

    SdfPath SdfPath::GetPrimPath() const
    {
        if (!IsPropertyPath())
        {
            return *this;
        }
        // A property start of 0 means text like ".b", whose prim part is empty and is spelled "."
        // as a path.
        return _propertyStart == 0 ? ReflexiveRelativePath() : SdfPath(_text.substr(0, _propertyStart), ValidPrimPath{});
    }

    SdfPath SdfPath::AppendChild(const TfToken& name) const
    {
        if (IsEmpty() || IsPropertyPath() || !IsValidIdentifier(name.GetString()))
        {
            return SdfPath();
        }
        // The root already ends in a slash, so the general form below would produce "//name".
        if (_text == "/")
        {
            return SdfPath("/" + name.GetString(), ValidPrimPath{});
        }
        if (_text == ".")
        {
            return SdfPath(name.GetString(), ValidPrimPath{});
        }
        return SdfPath(_text + "/" + name.GetString(), ValidPrimPath{});
    }

    SdfPath SdfPath::AppendProperty(const TfToken& name) const
    {
        if (IsEmpty() || IsPropertyPath() || IsAbsoluteRootPath() || !IsNamespacedIdentifier(name.GetString()))
        {
            return SdfPath();
        }
        if (_text == ".")
        {
            return SdfPath("." + name.GetString());
        }
        if (_text.back() == '.')
        {
            // A path ending in "..": the text decides.
            return SdfPath(_text + "." + name.GetString());
        }
        // A valid prim path and a valid property name make a valid property
        // path whose property part starts at the dot between them.
        std::string text;
        text.reserve(_text.size() + 1 + name.size());
        text.append(_text).append(1, '.').append(name.GetString());
        SdfPath path(std::move(text), ValidPrimPath{});
        // The text went in as a prim path, so the property start is set by hand. The old length is
        // the index of the dot: "/a" plus "b" gives "/a.b" with 2.
        path._propertyStart = _text.size();
        return path;
    }

    SdfPath SdfPath::AppendPath(const SdfPath& relative) const
    {
        if (IsEmpty() || relative.IsEmpty() || relative.IsAbsolutePath())
        {
            return SdfPath();
        }
        if (relative._text == ".")
        {
            return *this;
        }
        // Resolving needs an absolute anchor, so this path must be absolute unless the relative
        // one is ".". If this is a property path, its prim is the anchor.
        return relative.MakeAbsolutePath(*this);
    }

    // A property may get a namespaced name such as "a:b", a prim only a plain identifier. The root
    // has no parent, so renaming it gives the empty path.
    SdfPath SdfPath::ReplaceName(const TfToken& name) const
    {
        if (IsPropertyPath())
        {
            return GetPrimPath().AppendProperty(name);
        }
        return GetParentPath().AppendChild(name);
    }

    bool SdfPath::HasPrefix(const SdfPath& prefix) const
    {
        if (prefix.IsEmpty() || IsEmpty())
        {
            return false;
        }
        if (prefix._text == "/")
        {
            return IsAbsolutePath();
        }
        if (_text.compare(0, prefix._text.size(), prefix._text) != 0)
        {
            return false;
        }
        if (_text.size() == prefix._text.size())
        {
            return true;
        }
        // Matching text is not enough: "/ab" begins with "/a" but is no descendant of it. The
        // character after the prefix must start a new element or the property part.
        const char next = _text[prefix._text.size()];
        return next == '/' || (next == '.' && !prefix.IsPropertyPath());
    }

    SdfPath SdfPath::ReplacePrefix(const SdfPath& oldPrefix, const SdfPath& newPrefix) const
    {
        if (!HasPrefix(oldPrefix))
        {
            return *this;
        }
        std::string rest = _text.substr(oldPrefix._text == "/" ? 0 : oldPrefix._text.size());
        if (oldPrefix._text == "/")
        {
            // Drops the leading slash so that it can be joined again below: "/a/b" moved from "/"
            // to "/x" becomes "/x/a/b".
            rest = _text.substr(1);
            if (rest.empty())
            {
                return newPrefix;
            }
            return newPrefix._text == "/" ? SdfPath("/" + rest) : SdfPath(newPrefix._text + "/" + rest);
        }
        // The remainder brings its own slash, so putting the root in front would double it: "/a/b"
        // with "/a" replaced by "/" is just "/b".
        if (newPrefix._text == "/" && !rest.empty() && rest[0] == '/')
        {
            return SdfPath(rest);
        }
        // The remainder is empty or starts with "/" or ".", so plain joining is enough. The
        // parsing constructor checks the result and finds its property start again.
        return SdfPath(newPrefix._text + rest);
    }

    // Walks the elements from the anchor's prim, going up for ".." and down for names. "../b.c"
    // against "/x/y" passes through "/x" and "/x/b" to "/x/b.c".
    SdfPath SdfPath::MakeAbsolutePath(const SdfPath& anchor) const
    {
        if (IsEmpty() || !anchor.IsAbsolutePath())
        {
            return SdfPath();
        }
        if (IsAbsolutePath())
        {
            return *this;
        }
        SdfPath result = anchor.GetPrimPath();
        const std::string primPart = _propertyStart == std::string::npos ? _text : _text.substr(0, _propertyStart);
        std::size_t i = 0;
        while (i < primPart.size())
        {
            std::size_t slash = primPart.find('/', i);
            if (slash == std::string::npos)
            {
                slash = primPart.size();
            }
            const std::string e = primPart.substr(i, slash - i);
            if (e == "..")
            {
                result = result.GetParentPath();
                // The parent of the root is empty, so climbing above it fails the whole call
                // rather than stopping at the root.
                if (result.IsEmpty())
                {
                    return SdfPath();
                }
            }
            else if (e != "." && !e.empty())
            {
                result = result.AppendChild(TfToken(e));
            }
            i = slash + 1;
        }
        if (_propertyStart != std::string::npos)
        {
            // AppendProperty refuses the root, so ".b" resolved against "/" gives the empty path.
            result = result.AppendProperty(TfToken(_text.substr(_propertyStart + 1)));
        }
        return result;
    }

    // Lists the ancestors from the shortest to the path itself: "/a/b.c" gives "/a", "/a/b",
    // "/a/b.c". The root, "." and the empty path give an empty list.
    std::vector<SdfPath> SdfPath::GetPrefixes() const
    {
        std::vector<SdfPath> out;
        const std::size_t primEnd = IsPropertyPath() ? _propertyStart : _text.size();
        const std::string_view prim(_text.data(), primEnd);
        if (!prim.empty() && prim != "/" && prim != ".")
        {
            // Every element ends a prefix: "/a", "/a/b", ... ("..", "../a" for relative paths).
            for (std::size_t i = prim[0] == '/' ? 1 : 0;;)
            {
                const std::size_t slash = prim.find('/', i);
                if (slash == std::string_view::npos)
                {
                    break;
                }
                out.push_back(SdfPath(std::string(prim.substr(0, slash)), ValidPrimPath{}));
                i = slash + 1;
            }
            // The last element has no slash after it, so it is added after the loop. Without a
            // property it is this path itself and can be copied whole.
            out.push_back(IsPropertyPath() ? SdfPath(std::string(prim), ValidPrimPath{}) : *this);
        }
        if (IsPropertyPath())
        {
            out.push_back(*this);
        }
        return out;
    }
} // namespace pxr
