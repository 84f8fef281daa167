#include <ServedFolders.h>

#include <algorithm>
#include <system_error>

namespace Pavane
{
    namespace
    {
        //! The peer's path as the file IO reads it: a backslash separates there, so it is checked as a separator
        //! too; left a character of a name, it would let "..\" climb out after the check.
        std::filesystem::path AsFileIOReadsIt(const std::string& peerPath)
        {
            std::string path = peerPath;
            std::replace(path.begin(), path.end(), '\\', '/');
            return path;
        }
    } // namespace

    std::filesystem::path ResolveWithin(const std::filesystem::path& root, const std::filesystem::path& path, bool allowRoot)
    {
        std::error_code error;
        // Symbolic links are followed before the check, so a link that points
        // out of the folder is refused like a path that climbs out.
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
        if (error || root.empty())
        {
            return {};
        }
        const auto [rootEnd, resolvedAt] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
        if (rootEnd != root.end() || (resolvedAt == resolved.end() && !allowRoot))
        {
            return {};
        }
        return resolved;
    }

    ServedFolders::ServedFolders(const std::vector<std::filesystem::path>& folders)
    {
        for (const std::filesystem::path& folder : folders)
        {
            std::error_code error;
            const std::filesystem::path canonical = std::filesystem::canonical(folder, error);
            if (!error && std::filesystem::is_directory(canonical, error))
            {
                m_folders.push_back(canonical);
            }
            else if (m_folders.empty())
            {
                return; // without its project nothing is served
            }
        }
    }

    std::filesystem::path ServedFolders::Resolve(const std::string& peerPath, bool allowRoot) const
    {
        if (m_folders.empty() || peerPath.empty() || peerPath.find('\0') != std::string::npos)
        {
            return {};
        }
        const std::filesystem::path asked = AsFileIOReadsIt(peerPath);
        const std::filesystem::path path = asked.is_absolute() ? asked : m_folders.front() / asked;
        for (const std::filesystem::path& folder : m_folders)
        {
            std::filesystem::path resolved = ResolveWithin(folder, path, allowRoot);
            if (resolved.empty())
            {
                continue;
            }
            // A cache inside the project is a served folder too, and so is any served folder below the path.
            const bool holdsServedFolder = std::any_of(m_folders.begin(), m_folders.end(),
                [&resolved](const std::filesystem::path& served) { return !ResolveWithin(resolved, served, true).empty(); });
            return !allowRoot && holdsServedFolder ? std::filesystem::path() : resolved;
        }
        return {};
    }

    std::filesystem::path ServedFolders::ResolveLink(const std::string& peerPath) const
    {
        if (m_folders.empty() || peerPath.empty() || peerPath.find('\0') != std::string::npos)
        {
            return {};
        }
        std::filesystem::path asked = AsFileIOReadsIt(peerPath).lexically_normal();
        if (!asked.has_filename())
        {
            asked = asked.parent_path(); // named with a trailing separator
        }
        asked = asked.is_absolute() ? asked : m_folders.front() / asked;
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(asked, error)))
        {
            return {};
        }
        // The folder it lies in is resolved like any path; the link itself is not followed.
        const std::filesystem::path folder = Resolve(asked.parent_path().string(), true);
        return folder.empty() ? std::filesystem::path() : folder / asked.filename();
    }
} // namespace Pavane
