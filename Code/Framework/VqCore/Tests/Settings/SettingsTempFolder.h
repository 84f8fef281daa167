/*
 * Gives a test its own directory on disk for the lifetime of one object: the constructor makes it,
 * the destructor deletes it, and the paths handed out in between are built on one stored root,
 * which stays empty when creation failed.
 */
#pragma once
// A fresh temporary folder per test, removed afterwards, with a helper that
// writes a file below it (creating its folders).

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
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "vqsettingsXXXXXX").string();
            // mkdtemp replaces the six X characters in place, so it needs a writable string, which
            // afterwards holds the real name.
            if (mkdtemp(pattern.data()))
            {
                m_path = std::filesystem::canonical(pattern).string();
            }
            EXPECT_FALSE(m_path.empty()) << "no temporary folder";
        }
        ~SettingsTempFolder()
        {
            if (!m_path.empty())
            {
                // With an error_code, remove_all does not report a failed removal by exception,
                // which would end the program when thrown from a destructor.
                std::error_code ignored;
                std::filesystem::remove_all(m_path, ignored);
            }
        }
        SettingsTempFolder(const SettingsTempFolder&) = delete;
        SettingsTempFolder& operator=(const SettingsTempFolder&) = delete;

        const std::string& Path() const { return m_path; }
        std::string Path(const std::string& relative) const { return m_path + "/" + relative; }

        void Write(const std::string& relative, const std::string& text) const
        {
            const std::filesystem::path path = std::filesystem::path(m_path) / relative;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << text;
        }

    private:
        std::string m_path;
    };
} // namespace VqTest
