#pragma once
// Makes a folder the process's working folder for the lifetime of the scope, and
// the one before it again afterwards, for code that resolves relative paths.

#include <filesystem>
#include <string>

namespace VqFrameworkTest
{
    class WorkingFolder
    {
    public:
        explicit WorkingFolder(const std::string& folder)
            : m_previous(std::filesystem::current_path())
        {
            std::filesystem::current_path(folder);
        }
        ~WorkingFolder()
        {
            std::error_code ignored;
            std::filesystem::current_path(m_previous, ignored);
        }
        WorkingFolder(const WorkingFolder&) = delete;
        WorkingFolder& operator=(const WorkingFolder&) = delete;

    private:
        std::filesystem::path m_previous;
    };
} // namespace VqFrameworkTest
