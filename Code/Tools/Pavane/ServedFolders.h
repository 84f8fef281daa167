#pragma once
// The folders the stand-in asset processor may touch for its peer: its
// project and its asset cache. A path from the peer is taken relative to the
// project, or as an absolute path; either way it is resolved with every
// symbolic link followed, and served only when it still lies inside one of
// the folders, so "..", absolute paths elsewhere and links that point out are
// all refused alike. A backslash in the peer's path is a separator, as the
// file IO that does the work takes it.

#include <filesystem>
#include <string>
#include <vector>

namespace Pavane
{
    //! The resolved form of path when it lies inside root (or is root itself
    //! and that is allowed); an empty path otherwise. root must be canonical.
    std::filesystem::path ResolveWithin(const std::filesystem::path& root, const std::filesystem::path& path, bool allowRoot);

    class ServedFolders
    {
    public:
        //! The first folder is the project, against which relative paths are
        //! taken. Folders that do not exist are left out; each is resolved once.
        explicit ServedFolders(const std::vector<std::filesystem::path>& folders);

        //! The file a peer's path names, or an empty path when it is refused. A
        //! served folder itself is refused unless allowRoot is set, so that no
        //! request can remove or rename the project or the cache.
        std::filesystem::path Resolve(const std::string& peerPath, bool allowRoot = false) const;
        //! The link itself, unfollowed, when the peer's path names a link in a served folder; an empty path
        //! otherwise. Removed or renamed, a link goes itself and what it points to stays.
        std::filesystem::path ResolveLink(const std::string& peerPath) const;

    private:
        std::vector<std::filesystem::path> m_folders;
    };
} // namespace Pavane
