#pragma once
// A fresh temporary folder per test, removed afterwards, named by its
// canonical path, with a helper that writes a file below it (creating its
// folders).

#include <Tests/Common/TempFolder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace VqTest
{
    class SettingsTempFolder
    {
    public:
        SettingsTempFolder()
            : m_folder("vqsettings")
        {
            if (!m_folder.Path().empty())
            {
                m_path = std::filesystem::canonical(m_folder.Path()).string();
            }
        }
        SettingsTempFolder(const SettingsTempFolder&) = delete;
        SettingsTempFolder& operator=(const SettingsTempFolder&) = delete;

        const std::string& Path() const { return m_path; }
        std::string Path(const std::string& relative) const { return m_path + "/" + relative; }

        void Write(const std::string& relative, const std::string& text) const { m_folder.Write(relative, text); }

    private:
        TempFolder m_folder;
        std::string m_path;
    };
} // namespace VqTest
