#pragma once
// What the stand-in asset processor answers for one asset: a .usda file inside
// its project that opens as a USD stage is compiled; anything else has failed.
// A search term is a path relative to the project; one that leads out of the
// project (through "..", an absolute path or a symbolic link) is refused.

#include <filesystem>
#include <string>

namespace Pavane
{
    class AssetStatusResolver
    {
    public:
        //! The project folder must exist; it is resolved once.
        explicit AssetStatusResolver(const std::filesystem::path& projectRoot);

        bool IsValid() const { return !m_projectRoot.empty(); }

        //! The file a search term names, or an empty path when it lies outside the project.
        std::filesystem::path ResolveInsideProject(const std::string& searchTerm) const;
        //! 4 (compiled) or 5 (failed), as the asset status of the protocol. When
        //! the term names a stage file inside the project, that file is written
        //! to source when it is given, whether it compiled or not.
        int Compile(const std::string& searchTerm, std::filesystem::path* source = nullptr) const;

        const std::filesystem::path& ProjectRoot() const { return m_projectRoot; }

    private:
        std::filesystem::path m_projectRoot;
    };
} // namespace Pavane
