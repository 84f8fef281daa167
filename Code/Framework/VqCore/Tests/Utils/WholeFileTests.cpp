#include <VqCore/Utils/WholeFile.h>

#include "Common/RecordingTrace.h"
#include <Tests/Support/BoundedFileSize.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
    class WholeFile : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            char pattern[] = "/tmp/VqWholeFileTest.XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            m_root = pattern;
        }
        void TearDown() override { std::filesystem::remove_all(m_root); }

        std::string PathOf(const std::string& name) const { return m_root + "/" + name; }
        void WriteText(const std::string& name, const std::string& text) const { std::ofstream(PathOf(name), std::ios::binary) << text; }
        std::string ReadText(const std::string& name) const
        {
            std::ifstream in(PathOf(name), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }

        std::string m_root;
    };

    TEST_F(WholeFile, ReadsEveryContainerWithinTheLimit)
    {
        const std::string text("ab\0\xff" "cd", 6);
        WriteText("data.bin", text);
        const std::string path = PathOf("data.bin");

        const auto asString = VQ::Utils::ReadFile<VQStd::string>(path.c_str(), 6);
        ASSERT_TRUE(asString.IsSuccess()) << asString.GetError().c_str();
        EXPECT_EQ(std::string(asString.GetValue().data(), asString.GetValue().size()), text);

        const auto asBytes = VQ::Utils::ReadFile<VQStd::vector<std::byte>>(path.c_str());
        ASSERT_TRUE(asBytes.IsSuccess());
        ASSERT_EQ(asBytes.GetValue().size(), 6u);
        EXPECT_EQ(asBytes.GetValue()[3], std::byte{ 0xff });

        const auto asUnsigned = VQ::Utils::ReadFile<VQStd::vector<unsigned char>>(path.c_str());
        ASSERT_TRUE(asUnsigned.IsSuccess());
        EXPECT_EQ(asUnsigned.GetValue()[3], 0xffu);
        const auto asSigned = VQ::Utils::ReadFile<VQStd::vector<signed char>>(path.c_str());
        ASSERT_TRUE(asSigned.IsSuccess());
        EXPECT_EQ(asSigned.GetValue()[3], -1);
    }

    TEST_F(WholeFile, ReadFailuresNameTheirCause)
    {
        WriteText("empty.txt", "");
        WriteText("seven.txt", "1234567");
        struct Case
        {
            std::string name;
            std::size_t maxSize;
            std::string error;
        };
        const Case cases[] = {
            { "empty.txt", 0, "Failed to load '" + PathOf("empty.txt") + "'. File is empty." },
            { "empty.txt", 100, "Failed to load '" + PathOf("empty.txt") + "'. File is empty." },
            { "seven.txt", 6, "Data is too large." },
            { "missing.txt", 100, "Failed to open '" + PathOf("missing.txt") + "'." },
        };
        for (const Case& c : cases)
        {
            const auto result = VQ::Utils::ReadFile<VQStd::string>(PathOf(c.name).c_str(), c.maxSize);
            ASSERT_FALSE(result.IsSuccess()) << c.name;
            EXPECT_EQ(std::string(result.GetError().c_str()), c.error);
        }
        EXPECT_TRUE(VQ::Utils::ReadFile<VQStd::string>(PathOf("seven.txt").c_str(), 7).IsSuccess());
    }

    // A sparse file is as long as its length says, longer than any buffer the process can have: refused, for every
    // container, not the end of the program.
    TEST_F(WholeFile, AFileLongerThanAnyBufferIsRefused)
    {
        WriteText("huge.bin", "");
        std::error_code error;
        std::filesystem::resize_file(PathOf("huge.bin"), std::uintmax_t(1) << 43, error);
        ASSERT_FALSE(error) << error.message();
        const std::string expected = "Failed to load '" + PathOf("huge.bin") + "'. 8796093022208 bytes cannot be held.";
        const auto asString = VQ::Utils::ReadFile<VQStd::string>(PathOf("huge.bin").c_str());
        ASSERT_FALSE(asString.IsSuccess());
        EXPECT_EQ(std::string(asString.GetError().c_str()), expected);
        const auto asBytes = VQ::Utils::ReadFile<VQStd::vector<std::byte>>(PathOf("huge.bin").c_str());
        ASSERT_FALSE(asBytes.IsSuccess());
        EXPECT_EQ(std::string(asBytes.GetError().c_str()), expected);
        std::filesystem::remove(PathOf("huge.bin"), error);
    }

    // A name that opens but cannot be read as a file must not come back as an
    // empty file read successfully.
    TEST_F(WholeFile, AFolderIsNotReadAsAnEmptySuccess)
    {
        std::filesystem::create_directory(PathOf("folder"));
        for (const std::size_t maxSize : { std::size_t(0), std::size_t(100), std::size_t(1) << 20 })
        {
            const auto result = VQ::Utils::ReadFile<VQStd::string>(PathOf("folder").c_str(), maxSize);
            ASSERT_FALSE(result.IsSuccess()) << maxSize;
            // Past the folder's length (which the file system chooses) only the read can refuse it.
            if (maxSize > 4096)
            {
                EXPECT_EQ(std::string(result.GetError().c_str()), "Failed to read '" + PathOf("folder") + "'.");
            }
        }
    }

    TEST_F(WholeFile, WriteCreatesFoldersAndReplacesTheFile)
    {
        ASSERT_TRUE(VQ::Utils::WriteFile(VQStd::string_view("first version"), PathOf("new/deeper/out.txt").c_str()).IsSuccess());
        EXPECT_EQ(ReadText("new/deeper/out.txt"), "first version");

        const std::byte bytes[] = { std::byte{ 'x' }, std::byte{ 0 }, std::byte{ 'y' } };
        ASSERT_TRUE(VQ::Utils::WriteFile(std::span<const std::byte>(bytes), PathOf("new/deeper/out.txt").c_str()).IsSuccess());
        EXPECT_EQ(ReadText("new/deeper/out.txt"), std::string("x\0y", 3));

        // A folder stands where the file should go.
        const auto failed = VQ::Utils::WriteFile(VQStd::string_view("text"), PathOf("new").c_str());
        ASSERT_FALSE(failed.IsSuccess());
        EXPECT_EQ(std::string(failed.GetError().c_str()), "Could not write to file '" + PathOf("new") + "'");
    }

    // A write refused part-way (a full disk, a size limit) is reported, and the file saved before it stays whole:
    // emptying the file before the new bytes were safely down would lose the data it held.
    TEST_F(WholeFile, AWriteCutShortKeepsTheFileSavedBefore)
    {
        const std::string saved(300, 'o');
        WriteText("kept.txt", saved);
        const std::string text(1000, 'n');
        const std::optional<bool> reported = VqTest::RunWithFileSizeBound(100,
            [&] { return !VQ::Utils::WriteFile(VQStd::string_view(text.data(), text.size()), PathOf("kept.txt").c_str()).IsSuccess(); });
        ASSERT_TRUE(reported.has_value());
        EXPECT_TRUE(*reported) << "the write cut short is reported as a failure";
        EXPECT_EQ(ReadText("kept.txt"), saved);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_root), std::filesystem::directory_iterator()), 1)
            << "nothing is left beside the file";

        ASSERT_TRUE(VQ::Utils::WriteFile(VQStd::string_view(text.data(), text.size()), PathOf("kept.txt").c_str()).IsSuccess());
        EXPECT_EQ(ReadText("kept.txt"), text) << "unbounded, the same write replaces the file";
    }

    // A save replaces the file's bytes, not what the user made of the file: its permission bits stay, and a link
    // stays a link to the file it named, which is the one written.
    TEST_F(WholeFile, AReplacedFileKeepsItsModeAndALinkKeepsLeadingToIt)
    {
        WriteText("script.sh", "old");
        std::filesystem::permissions(PathOf("script.sh"), std::filesystem::perms(0750));
        ASSERT_TRUE(VQ::Utils::WriteFile(VQStd::string_view("new"), PathOf("script.sh").c_str()).IsSuccess());
        EXPECT_EQ(ReadText("script.sh"), "new");
        EXPECT_EQ(std::filesystem::status(PathOf("script.sh")).permissions(), std::filesystem::perms(0750));

        std::filesystem::create_directory(PathOf("real"));
        WriteText("real/settings.json", "old");
        std::filesystem::create_symlink(PathOf("real/settings.json"), PathOf("settings.json"));
        ASSERT_TRUE(VQ::Utils::WriteNativeFile(std::as_bytes(std::span<const char>("new", 3)), PathOf("settings.json").c_str()).IsSuccess());
        EXPECT_TRUE(std::filesystem::is_symlink(PathOf("settings.json")));
        EXPECT_EQ(ReadText("real/settings.json"), "new");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_root), std::filesystem::directory_iterator()), 3)
            << "nothing is left beside the link";
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PathOf("real")), std::filesystem::directory_iterator()), 1)
            << "nothing is left beside the file";
    }

    TEST_F(WholeFile, OverlongPathsAreReportedAndFail)
    {
        VqTest::RecordingTrace trace;
        const std::string longPath = m_root + "/" + std::string(1100, 'a');
        EXPECT_FALSE(VQ::Utils::ReadFile<VQStd::string>(longPath.c_str()).IsSuccess());
        EXPECT_FALSE(VQ::Utils::WriteFile(VQStd::string_view("x"), longPath.c_str()).IsSuccess());
        EXPECT_GE(trace.Asserts().size(), 2u);
    }
    // The file system ends a name at its first zero byte: a path "victim\0.tmp" that went through would read the file
    // "victim", or replace it and report success, though the caller named another file.
    TEST_F(WholeFile, APathWithAZeroByteNamesNoFile)
    {
        WriteText("victim", "precious");
        const std::string named = PathOf("victim") + std::string("\0.tmp", 5);
        const VQ::IO::PathView path(VQStd::string_view(named.data(), named.size()));

        const auto written = VQ::Utils::WriteFile(VQStd::string_view("clobbered"), path);
        ASSERT_FALSE(written.IsSuccess());
        EXPECT_EQ(std::string(written.GetError().c_str()), "Could not write to file '" + PathOf("victim") + "'");
        EXPECT_EQ(ReadText("victim"), "precious");

        const auto read = VQ::Utils::ReadFile<VQStd::string>(path);
        ASSERT_FALSE(read.IsSuccess());
        EXPECT_EQ(std::string(read.GetError().c_str()), "Failed to open '" + PathOf("victim") + "'.");
    }
} // namespace
