#pragma once
// A fresh temporary folder per test, removed afterwards, named by its
// canonical path, with a helper that writes a file below it (creating its
// folders) and one that names a folder below it of a given path length.

#include <Tests/Common/TempFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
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
        std::string Read(const std::string& relative) const { return m_folder.Read(relative); }

        //! A folder below this one whose path is exactly `length` characters long, in steps a file system takes
        //! (none longer than 200 characters); made only as text. Empty when the length is too short for one step.
        std::string PathOfLength(std::size_t length) const
        {
            std::string path = m_path;
            while (path.size() + 1 < length)
            {
                const std::size_t room = length - path.size() - 1;
                // Never leave room for a separator alone.
                std::size_t step = std::min<std::size_t>(room, 200);
                if (room - step == 1)
                {
                    --step;
                }
                path += "/" + std::string(step, 'd');
            }
            return path.size() == length ? path : std::string();
        }

    private:
        TempFolder m_folder;
        std::string m_path;
    };
} // namespace VqTest
