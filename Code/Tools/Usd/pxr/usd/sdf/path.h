#pragma once
// SdfPath: the address of a prim or property in a layer or stage, such as
// "/World/body", "/World/body.physics:mass" or the relative "../sibling".
// A text that is not a valid path gives the empty path.

#include <pxr/base/tf/token.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace pxr
{
    class SdfPath
    {
    public:
        SdfPath() = default;
        explicit SdfPath(const std::string& text);
        explicit SdfPath(const char* text)
            : SdfPath(std::string(text ? text : ""))
        {
        }

        static const SdfPath& EmptyPath();
        static const SdfPath& AbsoluteRootPath();
        static const SdfPath& ReflexiveRelativePath();

        // [A-Za-z_][A-Za-z0-9_]*, the form of a prim name.
        static bool IsValidIdentifier(const std::string& name);
        // Identifiers joined by ':', the form of a property name.
        static bool IsValidNamespacedIdentifier(const std::string& name);

        bool IsEmpty() const { return _text.empty(); }
        bool IsAbsolutePath() const { return !_text.empty() && _text[0] == '/'; }
        bool IsAbsoluteRootPath() const { return _text == "/"; }
        bool IsPrimPath() const;
        bool IsAbsoluteRootOrPrimPath() const { return IsAbsoluteRootPath() || IsPrimPath(); }
        bool IsRootPrimPath() const;
        bool IsPropertyPath() const { return _propertyStart != std::string::npos; }
        bool IsPrimPropertyPath() const { return IsPropertyPath(); }

        const std::string& GetString() const { return _text; }
        const std::string& GetAsString() const { return _text; }
        const char* GetText() const { return _text.c_str(); }
        TfToken GetToken() const { return TfToken(_text); }
        TfToken GetAsToken() const { return TfToken(_text); }

        // The last element: the prim name, or the property name of a property path.
        std::string GetName() const;
        TfToken GetNameToken() const { return TfToken(GetName()); }
        // Prim elements plus one for a property; absolute paths only.
        std::size_t GetPathElementCount() const;

        SdfPath GetParentPath() const;
        SdfPath GetPrimPath() const;
        SdfPath AppendChild(const TfToken& name) const;
        SdfPath AppendProperty(const TfToken& name) const;
        // Appends a relative path (prim elements, optionally a property).
        SdfPath AppendPath(const SdfPath& relative) const;
        SdfPath ReplaceName(const TfToken& name) const;

        bool HasPrefix(const SdfPath& prefix) const;
        SdfPath ReplacePrefix(const SdfPath& oldPrefix, const SdfPath& newPrefix) const;
        // Resolves a relative path ("../a", "a/b", ".p") against an absolute anchor.
        SdfPath MakeAbsolutePath(const SdfPath& anchor) const;
        // The prim paths from the root down to this one ("/a", "/a/b", ...).
        std::vector<SdfPath> GetPrefixes() const;

        friend bool operator==(const SdfPath& a, const SdfPath& b) { return a._text == b._text; }
        friend bool operator!=(const SdfPath& a, const SdfPath& b) { return a._text != b._text; }
        friend bool operator<(const SdfPath& a, const SdfPath& b) { return a._text < b._text; }
        friend std::ostream& operator<<(std::ostream& o, const SdfPath& p) { return o << p._text; }

        std::size_t GetHash() const { return std::hash<std::string>()(_text); }
        struct Hash
        {
            std::size_t operator()(const SdfPath& p) const { return p.GetHash(); }
        };

    private:
        // A text already known to be a valid prim path (a part of a valid path,
        // or a valid path with a checked name appended): it is taken as it is,
        // without being parsed again.
        struct ValidPrimPath
        {
        };
        SdfPath(std::string text, ValidPrimPath)
            : _text(std::move(text))
        {
        }

        std::string _text;
        // Index of the '.' that starts the property part, or npos.
        std::size_t _propertyStart = std::string::npos;
    };

    using SdfPathVector = std::vector<SdfPath>;
} // namespace pxr

template <>
struct std::hash<pxr::SdfPath>
{
    std::size_t operator()(const pxr::SdfPath& p) const { return p.GetHash(); }
};
