/*
 * Turns a search term into a real file below one canonical project folder and tries to open it as
 * a USD stage. The constructor fixes that root, ResolveInsideProject checks a term against it, and
 * Compile builds on the result. When the root cannot be resolved it stays empty, and every term
 * then fails.
 */
#include <AssetStatusResolver.h>
#include <ServedFolders.h>

#include <pxr/usd/usd/stage.h>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace Pavane
{
    namespace
    {
        constexpr int s_compiled = 4;
        constexpr int s_failed = 5;

        bool HasUsdaExtension(const std::filesystem::path& path)
        {
            std::string extension = path.extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return extension == ".usda";
        }
    } // namespace

    AssetStatusResolver::AssetStatusResolver(const std::filesystem::path& projectRoot)
    {
        std::error_code error;
        const std::filesystem::path canonical = std::filesystem::canonical(projectRoot, error);
        if (!error && std::filesystem::is_directory(canonical, error))
        {
            m_projectRoot = canonical;
        }
    }

    std::filesystem::path AssetStatusResolver::ResolveInsideProject(const std::string& searchTerm) const
    {
        // A NUL inside the term would end the path early once it is passed on as a C string, so
        // the name checked and the file opened could differ.
        if (!IsValid() || searchTerm.empty() || searchTerm.find('\0') != std::string::npos)
        {
            return {};
        }
        const std::filesystem::path relative(searchTerm);
        if (relative.is_absolute() || relative.has_root_name())
        {
            return {};
        }
        return ResolveWithin(m_projectRoot, m_projectRoot / relative, false);
    }

    int AssetStatusResolver::Compile(const std::string& searchTerm, std::filesystem::path* source) const
    {
        const std::filesystem::path file = ResolveInsideProject(searchTerm);
        std::error_code error;
        if (file.empty() || !HasUsdaExtension(file) || !std::filesystem::is_regular_file(file, error))
        {
            return s_failed;
        }
        // A term refused above returns before this point and leaves *source as the caller set it.
        if (source != nullptr)
        {
            *source = file;
        }
        return pxr::UsdStage::Open(file.string()) ? s_compiled : s_failed;
    }
} // namespace Pavane
