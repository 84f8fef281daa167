/*
 * Checks that writing and reading a whole file by an aliased name goes through the installed file
 * IO, and how a read of an absent file fails.
 */
#include <VqCore/Utils/WholeFile.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <Settings/SettingsTempFolder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
    TEST(WholeFileThroughFileIO, AliasedNamesAreResolvedByTheInstalledFileIO)
    {
        VqTest::SettingsTempFolder temp;
        VQ::IO::LocalFileIO fileIO;
        fileIO.SetAlias("@vqdata@", temp.Path().c_str());
        VQ::IO::FileIOBase::SetInstance(&fileIO);

        // Nothing here makes new/folder first, so the write has to create the parent folders
        // itself.
        const auto written = VQ::Utils::WriteFile(VQStd::string_view("whole text"), "@vqdata@/new/folder/file.txt");
        const auto read = VQ::Utils::ReadFile<VQStd::string>("@vqdata@/new/folder/file.txt");
        const auto missing = VQ::Utils::ReadFile<VQStd::string>("@vqdata@/absent.txt");
        // The instance points at a local, so it is cleared before the first ASSERT, which may
        // return early.
        VQ::IO::FileIOBase::SetInstance(nullptr);

        ASSERT_TRUE(written.IsSuccess()) << written.GetError().c_str();
        // Reading the real path with a plain stream shows where the alias led.
        std::ifstream onDisk(temp.Path("new/folder/file.txt"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(onDisk), {}), "whole text");
        ASSERT_TRUE(read.IsSuccess()) << read.GetError().c_str();
        EXPECT_EQ(std::string(read.GetValue().c_str()), "whole text");
        ASSERT_FALSE(missing.IsSuccess());
        EXPECT_EQ(std::string(missing.GetError().c_str()), "Failed to open '@vqdata@/absent.txt'.");
    }
} // namespace
