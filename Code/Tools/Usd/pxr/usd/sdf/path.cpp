#include <pxr/usd/sdf/path.h>

namespace pxr
{
    namespace
    {
        bool IsIdStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
        bool IsIdChar(char c) { return IsIdStart(c) || (c >= '0' && c <= '9'); }

        // Splits s[begin, end) at '/'; false on an empty element ("a//b", "a/").
        bool SplitPrimPart(const std::string& s, std::size_t begin, std::size_t end, std::vector<std::string>& out)
        {
            std::size_t i = begin;
            while (true)
            {
                std::size_t slash = s.find('/', i);
                if (slash == std::string::npos || slash > end)
                {
                    slash = end;
                }
                if (slash == i)
                {
                    return false;
                }
                out.push_back(s.substr(i, slash - i));
                if (slash == end)
                {
                    return true;
                }
                i = slash + 1;
            }
        }
    } // namespace

    bool SdfPath::IsValidIdentifier(const std::string& name)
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

    bool SdfPath::IsValidNamespacedIdentifier(const std::string& name)
    {
        std::size_t start = 0;
        while (true)
        {
            const std::size_t colon = name.find(':', start);
            if (!IsValidIdentifier(name.substr(start, colon == std::string::npos ? std::string::npos : colon - start)))
            {
                return false;
            }
            if (colon == std::string::npos)
            {
                return true;
            }
            start = colon + 1;
        }
    }

    SdfPath::SdfPath(const std::string& text)
    {
        if (text.empty())
        {
            return;
        }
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
            if (text[i] == '.' && (i + 1 < text.size()) && text[i + 1] != '.' && (i == 0 || text[i - 1] != '.'))
            {
                prop = i;
                break;
            }
        }
        const std::size_t primEnd = prop == std::string::npos ? text.size() : prop;
        const bool absolute = text[0] == '/';
        std::vector<std::string> elems;
        if (primEnd > (absolute ? 1u : 0u))
        {
            if (!SplitPrimPart(text, absolute ? 1 : 0, primEnd, elems))
            {
                return;
            }
        }
        bool seenName = false;
        for (const std::string& e : elems)
        {
            if (e == "..")
            {
                if (absolute || seenName)
                {
                    return;
                }
                continue;
            }
            if (!IsValidIdentifier(e))
            {
                return;
            }
            seenName = true;
        }
        if (prop != std::string::npos)
        {
            if (!IsValidNamespacedIdentifier(text.substr(prop + 1)))
            {
                return;
            }
            if (absolute && elems.empty())
            {
                return; // "/.prop": the root has no properties
            }
        }
        _text = text;
        _propertyStart = prop;
    }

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

    bool SdfPath::IsPrimPath() const
    {
        return !_text.empty() && !IsPropertyPath() && _text != "/" && _text != ".";
    }

    bool SdfPath::IsRootPrimPath() const
    {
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
        return _propertyStart == 0 ? ReflexiveRelativePath() : SdfPath(_text.substr(0, _propertyStart), ValidPrimPath{});
    }

    SdfPath SdfPath::AppendChild(const TfToken& name) const
    {
        if (IsEmpty() || IsPropertyPath() || !IsValidIdentifier(name.GetString()))
        {
            return SdfPath();
        }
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
        if (IsEmpty() || IsPropertyPath() || IsAbsoluteRootPath() || !IsValidNamespacedIdentifier(name.GetString()))
        {
            return SdfPath();
        }
        if (_text == ".")
        {
            return SdfPath("." + name.GetString());
        }
        return SdfPath(_text + "." + name.GetString());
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
        return relative.MakeAbsolutePath(*this);
    }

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
            rest = _text.substr(1);
            if (rest.empty())
            {
                return newPrefix;
            }
            return newPrefix._text == "/" ? SdfPath("/" + rest) : SdfPath(newPrefix._text + "/" + rest);
        }
        if (newPrefix._text == "/" && !rest.empty() && rest[0] == '/')
        {
            return SdfPath(rest);
        }
        return SdfPath(newPrefix._text + rest);
    }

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
            result = result.AppendProperty(TfToken(_text.substr(_propertyStart + 1)));
        }
        return result;
    }

    std::vector<SdfPath> SdfPath::GetPrefixes() const
    {
        std::vector<SdfPath> out;
        for (SdfPath p = GetPrimPath(); !p.IsEmpty() && !p.IsAbsoluteRootPath() && p._text != "."; p = p.GetParentPath())
        {
            out.insert(out.begin(), p);
        }
        if (IsPropertyPath())
        {
            out.push_back(*this);
        }
        return out;
    }
} // namespace pxr
