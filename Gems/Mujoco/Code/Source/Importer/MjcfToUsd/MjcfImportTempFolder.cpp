#include <Importer/MjcfToUsd/MjcfImportTempFolder.h>

#include <VqCore/Debug/Report.h>

#include <stdlib.h>

#include <system_error>

namespace mujoco
{
    ImportTempFolder::ImportTempFolder(const std::string& modelName)
    {
        std::error_code code;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(code);
        std::string pattern = (temp / ("MorvaStudio_" + modelName + "_XXXXXX")).string();
        // Without a temporary directory the pattern would be relative to the working folder.
        if (code)
        {
            m_error = "cannot find the temporary directory: " + code.message();
            return;
        }
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            m_error = "cannot create folder " + pattern;
            return;
        }
        m_root = pattern;
        for (const std::filesystem::path& folder : { output(), generated() })
        {
            if (!std::filesystem::create_directory(folder, code) || code)
            {
                m_error = "cannot create folder " + folder.string();
                std::filesystem::remove_all(m_root, code);
                m_root.clear();
                return;
            }
        }
    }

    ImportTempFolder::~ImportTempFolder()
    {
        if (m_root.empty())
        {
            return;
        }
        std::error_code code;
        std::filesystem::remove_all(m_root, code);
        if (code)
        {
            VQ_Error("Mujoco", false, "cannot remove folder %s", m_root.string().c_str());
        }
    }
} // namespace mujoco
