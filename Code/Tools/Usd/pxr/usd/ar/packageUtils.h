#pragma once
// Package-relative paths: "/assets/robot.usdz[meshes/arm.usda]" names the
// file meshes/arm.usda inside the package /assets/robot.usdz; packages may
// nest ("a.usdz[b.usdz[c.usda]]").

#include <string>
#include <utility>

namespace pxr
{
    // True for a path of the form "package[packaged]".
    bool ArIsPackageRelativePath(const std::string& path);
    // "package[packaged]" from its parts; the package alone when packaged is empty.
    std::string ArJoinPackageRelativePath(const std::string& packagePath, const std::string& packagedPath);
    // Splits at the outermost package: ("a.usdz", "b.usdz[c.usda]").
    std::pair<std::string, std::string> ArSplitPackageRelativePathOuter(const std::string& path);
    // Splits at the innermost package: ("a.usdz[b.usdz]", "c.usda").
    std::pair<std::string, std::string> ArSplitPackageRelativePathInner(const std::string& path);
} // namespace pxr
