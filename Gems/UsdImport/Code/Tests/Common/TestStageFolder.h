#pragma once
// A fresh folder per test for stages written to disk, and the check of
// written stages with an independent USD implementation (tinyusdz under node,
// installed by scripts/setup).

#include <Tests/Common/IndependentUsdReader.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace UsdImportTest
{
    class TestStageFolder : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
            m_dir = std::filesystem::temp_directory_path() /
                    ("usdimport_" + std::string(info->test_suite_name()) + "_" + info->name());
            std::filesystem::remove_all(m_dir);
            std::filesystem::create_directories(m_dir);
        }
        void TearDown() override { std::filesystem::remove_all(m_dir); }

        std::filesystem::path Path(const std::string& relative) const { return m_dir / relative; }

        //! Empty when the independent reader opens every file; its report otherwise.
        std::string IndependentReaderErrors(const std::vector<std::filesystem::path>& files) const
        {
            if (!std::filesystem::exists(std::filesystem::path(USD_NODE_CHECK_DIR) / "node_modules" / "tinyusdz"))
            {
                return "the checker package is not installed: run scripts/setup";
            }
            std::vector<std::string> paths;
            for (const std::filesystem::path& file : files)
            {
                paths.push_back(file.string());
            }
            std::string output;
            if (VqTest::RunIndependentUsdReader(USD_NODE_CHECK_DIR, paths, m_dir / "checker.log", output) == 0)
            {
                return std::string();
            }
            return output;
        }

        std::filesystem::path m_dir;
    };
} // namespace UsdImportTest
