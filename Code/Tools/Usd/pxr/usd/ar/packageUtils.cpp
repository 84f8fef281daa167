/*
 * Works on the bracket text alone and never touches the file system. Both splits return a path
 * that is not package-relative unchanged, with an empty second part. Joining uses the outer split
 * to walk down to the innermost package.
 */
#include <pxr/usd/ar/packageUtils.h>

namespace pxr
{
    bool ArIsPackageRelativePath(const std::string& path)
    {
        if (path.empty() || path.back() != ']')
        {
            return false;
        }
        const std::size_t open = path.find('[');
        // A '[' at position 0 has no package before it, so "[x]" is refused.
        return open != std::string::npos && open > 0;
    }

    std::string ArJoinPackageRelativePath(const std::string& packagePath, const std::string& packagedPath)
    {
        if (packagedPath.empty())
        {
            return packagePath;
        }
        // Also ends the recursion below for empty brackets: "a[]" joined with "c" gives "a[c]".
        if (packagePath.empty())
        {
            return packagedPath;
        }
        if (ArIsPackageRelativePath(packagePath))
        {
            // Nest inside the innermost package: a[b] + c gives a[b[c]].
            const auto [outer, inner] = ArSplitPackageRelativePathOuter(packagePath);
            return outer + "[" + ArJoinPackageRelativePath(inner, packagedPath) + "]";
        }
        return packagePath + "[" + packagedPath + "]";
    }

    std::pair<std::string, std::string> ArSplitPackageRelativePathOuter(const std::string& path)
    {
        if (!ArIsPackageRelativePath(path))
        {
            return { path, std::string() };
        }
        const std::size_t open = path.find('[');
        return { path.substr(0, open), path.substr(open + 1, path.size() - open - 2) };
    }

    std::pair<std::string, std::string> ArSplitPackageRelativePathInner(const std::string& path)
    {
        if (!ArIsPackageRelativePath(path))
        {
            return { path, std::string() };
        }
        // The innermost "[...]" has no '[' inside it.
        const std::size_t closes = path.find_last_not_of(']');
        // For "a[b[c]]" closes is 4 and depth 2: inner is "c", and outer is "a[b" plus one ']',
        // the bracket that the removed level did not own.
        const std::size_t depth = path.size() - 1 - closes;
        const std::size_t open = path.rfind('[');
        const std::string inner = path.substr(open + 1, path.size() - depth - open - 1);
        std::string outer = path.substr(0, open) + std::string(depth - 1, ']');
        return { outer, inner };
    }
} // namespace pxr
