#pragma once
// SdfAssetPath: an asset reference as authored (@path@), plus the resolved
// path once something resolved it.

#include <ostream>
#include <string>

namespace pxr
{
    class SdfAssetPath
    {
    public:
        SdfAssetPath() = default;
        explicit SdfAssetPath(const std::string& path)
            : _authored(path)
        {
        }
        SdfAssetPath(const std::string& path, const std::string& resolvedPath)
            : _authored(path)
            , _resolved(resolvedPath)
        {
        }

        const std::string& GetAssetPath() const { return _authored; }
        const std::string& GetAuthoredPath() const { return _authored; }
        const std::string& GetResolvedPath() const { return _resolved; }

        // Equality looks at both paths, as two resolutions may differ.
        friend bool operator==(const SdfAssetPath& a, const SdfAssetPath& b)
        {
            return a._authored == b._authored && a._resolved == b._resolved;
        }
        friend bool operator!=(const SdfAssetPath& a, const SdfAssetPath& b) { return !(a == b); }
        friend bool operator<(const SdfAssetPath& a, const SdfAssetPath& b)
        {
            return a._authored < b._authored || (a._authored == b._authored && a._resolved < b._resolved);
        }
        friend std::ostream& operator<<(std::ostream& o, const SdfAssetPath& a) { return o << '@' << a._authored << '@'; }

    private:
        std::string _authored;
        std::string _resolved;
    };
} // namespace pxr
