#pragma once
// A fresh folder under the system's temporary directory, removed with
// everything in it when the object goes: the sandbox that tests build their
// projects, models and settings files in.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace VqTest
{
    class TempFolder
    {
    public:
        //! The folder's name is the prefix and a unique suffix.
        explicit TempFolder(const std::string& prefix = "vqtest-")
        {
            std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
            if (::mkdtemp(pattern.data()) != nullptr)
            {
                m_path = pattern;
            }
            EXPECT_FALSE(m_path.empty()) << "cannot create a temporary folder";
        }
        ~TempFolder()
        {
            if (!m_path.empty())
            {
                std::error_code ignored;
                std::filesystem::remove_all(m_path, ignored);
            }
        }
        TempFolder(const TempFolder&) = delete;
        TempFolder& operator=(const TempFolder&) = delete;

        const std::filesystem::path& Path() const { return m_path; }

        //! Writes the text to the path below the folder, creating its folders; returns the full path.
        std::string Write(const std::string& relative, const std::string& text) const
        {
            const std::filesystem::path path = m_path / relative;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << text;
            return path.string();
        }

        //! The bytes of the file at the path below the folder; empty when there is none.
        std::string Read(const std::string& relative) const
        {
            std::ifstream in(m_path / relative, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }

    private:
        std::filesystem::path m_path;
    };
} // namespace VqTest

namespace MujocoTest
{
    //! The importer tests' sandbox, named "mujoco-test-" and a unique suffix.
    class TempFolder : public VqTest::TempFolder
    {
    public:
        TempFolder()
            : VqTest::TempFolder("mujoco-test-")
        {
        }
    };
} // namespace MujocoTest
