#include <Importer/MjcfToUsd/Convert/MjcfAssetCopies.h>

#include <Importer/MjcfToUsd/Common/MjcfUtf8.h>

#include <system_error>

namespace mujoco
{
    namespace
    {
        //! The longest extension a shortened copy name keeps (".obj", ".png");
        //! a longer one is shortened with the rest of the name.
        constexpr std::size_t MaxExtensionBytes = 16;

        //! One text per file, however its path is written.
        std::string SourceIdentity(const std::string& file)
        {
            std::error_code error;
            const std::filesystem::path absolute = std::filesystem::absolute(file, error);
            if (error)
            {
                return std::filesystem::path(file).lexically_normal().string();
            }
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

        //! The name shortened as the import shortens the names of the files it
        //! makes, its extension kept.
        std::string Fitted(const std::string& name)
        {
            if (name.size() <= MaxMadeFileNameBytes)
            {
                return name;
            }
            const std::size_t dot = name.rfind('.');
            const std::size_t extension = dot == std::string::npos || dot == 0 || name.size() - dot > MaxExtensionBytes ? name.size() : dot;
            return fileNameWithin(name.substr(0, extension), MaxMadeFileNameBytes - (name.size() - extension)) + name.substr(extension);
        }
    } // namespace

    std::string storedCopyName(const std::string& copyName)
    {
        return copyName.find(".png") == std::string::npos ? copyName : copyName + ".mj";
    }

    std::string CopyNames::nameFor(const std::string& sourcePath, const std::string& fileName)
    {
        const std::string source = SourceIdentity(sourcePath);
        const auto known = m_nameOfSource.find(source);
        if (known != m_nameOfSource.end())
        {
            return known->second;
        }
        // The copy lives in the output folder, so its name is ours: one the
        // stage's UTF-8 text can hold, whatever bytes the source's name has.
        const std::string valid = validUtf8FileName(fileName);
        std::string name = Fitted(valid);
        if (m_taken.count(name) != 0)
        {
            int& last = m_lastNumber[valid];
            int n = last > 1 ? last : 1;
            for (name = Fitted(Numbered(valid, n)); m_taken.count(name) != 0; name = Fitted(Numbered(valid, ++n)))
            {
            }
            last = n;
        }
        m_taken.insert(name);
        m_nameOfSource.emplace(source, name);
        return name;
    }

    AssetFileMap nameAssetCopies(const AssetFileMap& files, const std::filesystem::path& folder)
    {
        AssetFileMap copies;
        CopyNames names;
        for (const auto& [asset, file] : files)
        {
            if (file.size() > 3 && file.compare(0, 4, "usd:") == 0)
            {
                continue;
            }
            copies.emplace(asset, (folder / names.nameFor(file, FileName(file))).string());
        }
        return copies;
    }
} // namespace mujoco
