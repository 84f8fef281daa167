/*
 * Plans where the copies of a model's asset files go, touching no file contents: each asset is
 * mapped to a path directly inside one folder. Assets are grouped by the resolved identity of
 * their source, so one source gets one copy, while different sources with equal file names get
 * numbered names. Which source keeps the plain name depends on the iteration order of the input
 * map.
 */
#include <Importer/MjcfToUsd/MjcfAssetCopies.h>

#include <map>
#include <set>
#include <string>
#include <system_error>

namespace mujoco
{
    namespace
    {
        //! One text per file, however its path is written.
        std::string SourceIdentity(const std::string& file)
        {
            std::error_code error;
            const std::filesystem::path absolute = std::filesystem::absolute(file, error);
            if (error)
            {
                return std::filesystem::path(file).lexically_normal().string();
            }
            // Follows links in the part of the path that exists, so a missing file still gets an
            // identity instead of an error.
            const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
            return (error ? absolute.lexically_normal() : resolved).string();
        }

        //! The text after the last '/' or '\\', the whole text when it has neither.
        std::string FileName(const std::string& file)
        {
            const std::size_t separator = file.find_last_of("/\\");
            return separator == std::string::npos ? file : file.substr(separator + 1);
        }

        //! name with "_n" before its extension (the text from its last '.', unless that is its first character).
        std::string Numbered(const std::string& name, int n)
        {
            const std::size_t dot = name.rfind('.');
            const std::size_t cut = dot == std::string::npos || dot == 0 ? name.size() : dot;
            return name.substr(0, cut) + "_" + std::to_string(n) + name.substr(cut);
        }
    } // namespace

    std::string storedCopyName(const std::string& copyName)
    {
        // The match is case-sensitive and anywhere in the name: "wood.png" gives "wood.png.mj",
        // "wood.PNG" stays.
        return copyName.find(".png") == std::string::npos ? copyName : copyName + ".mj";
    }

    AssetFileMap nameAssetCopies(const AssetFileMap& files, const std::filesystem::path& folder)
    {
        AssetFileMap copies;
        std::map<std::string, std::string> nameOfSource;
        std::set<std::string> taken;
        for (const auto& [asset, file] : files)
        {
            // These entries are absent from the result, so a lookup by asset can miss.
            if (file.size() > 3 && file.compare(0, 4, "usd:") == 0)
            {
                continue;
            }
            const std::string source = SourceIdentity(file);
            auto known = nameOfSource.find(source);
            if (known == nameOfSource.end())
            {
                const std::string base = FileName(file);
                std::string name = base;
                for (int n = 1; taken.count(name) != 0; ++n)
                {
                    // Numbers the base, not the last try: a third "wood.png" becomes "wood_2.png",
                    // not "wood_1_2.png".
                    name = Numbered(base, n);
                }
                taken.insert(name);
                known = nameOfSource.emplace(source, name).first;
            }
            copies.emplace(asset, (folder / known->second).string());
        }
        return copies;
    }
} // namespace mujoco
