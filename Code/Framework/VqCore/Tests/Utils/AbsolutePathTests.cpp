#include <VqCore/Utils/AbsolutePath.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
    // Runs in a fresh folder that holds a file and a link to it; the old folder comes back after.
    class AbsolutePath : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            char pattern[] = "/tmp/vq_abspath_XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            char resolved[PATH_MAX];
            ASSERT_NE(realpath(pattern, resolved), nullptr);
            m_folder = resolved;
            ASSERT_NE(getcwd(m_previous, sizeof(m_previous)), nullptr);
            ASSERT_EQ(chdir(m_folder.c_str()), 0);
            std::ofstream(m_folder + "/real.txt") << "x";
            ASSERT_EQ(symlink("real.txt", "link.txt"), 0);
        }
        void TearDown() override
        {
            unlink((m_folder + "/link.txt").c_str());
            unlink((m_folder + "/real.txt").c_str());
            EXPECT_EQ(chdir(m_previous), 0);
            rmdir(m_folder.c_str());
        }

        std::string m_folder;
        char m_previous[PATH_MAX] = {};
    };

    TEST_F(AbsolutePath, RelativePathsResolveOrFoldOntoTheCurrentFolderAbsoluteOnesStay)
    {
        const struct
        {
            const char* m_in;
            bool m_ok;
            std::string m_out;
        } cases[] = {
            {"link.txt", true, m_folder + "/real.txt"},
            {"./sub/../real.txt", true, m_folder + "/real.txt"},
            {"a/../b", true, m_folder + "/b"},
            {"/x/../y", true, "/x/../y"},
            {"\\share\\x", true, "\\share\\x"},
        };
        for (const auto& c : cases)
        {
            char buffer[1024];
            EXPECT_EQ(VQ::Utils::ConvertToAbsolutePath(c.m_in, buffer, sizeof(buffer)), c.m_ok) << c.m_in;
            EXPECT_EQ(std::string(buffer), c.m_out) << c.m_in;
            const auto fixed = VQ::Utils::ConvertToAbsolutePath(VQ::IO::PathView(c.m_in));
            ASSERT_TRUE(fixed.has_value()) << c.m_in;
            EXPECT_EQ(fixed->Native(), c.m_out) << c.m_in;
        }
    }

    // A missing relative path that fits on its own but not once the current
    // folder is put before it must not come back as some shorter path.
    TEST_F(AbsolutePath, AJoinPastTheFixedPathIsNotCutShort)
    {
        VqTest::RecordingTrace trace;
        std::string relative = "missing";
        while (relative.size() < 1010)
        {
            relative += "/" + std::string(99, 'd');
        }
        relative.resize(1010);
        const std::string expected = m_folder + "/" + relative;
        ASSERT_GT(expected.size(), VQ::IO::MaxPathLength);

        char wide[4096];
        EXPECT_TRUE(VQ::Utils::ConvertToAbsolutePath(relative.c_str(), wide, sizeof(wide)));
        EXPECT_EQ(std::string(wide), expected);

        char narrow[VQ::IO::MaxPathLength];
        EXPECT_FALSE(VQ::Utils::ConvertToAbsolutePath(relative.c_str(), narrow, sizeof(narrow)));
        EXPECT_FALSE(VQ::Utils::ConvertToAbsolutePath(VQ::IO::PathView(std::string_view(relative))).has_value());
    }

    // A path as long as a fixed path holds is a path like any other: the conversion into a fixed path must
    // not refuse it for want of room for the terminator.
    TEST_F(AbsolutePath, APathThatFillsAFixedPathConverts)
    {
        VqTest::RecordingTrace trace;
        const std::string absolute = "/" + std::string(VQ::IO::MaxPathLength - 1, 'f');
        const auto converted = VQ::Utils::ConvertToAbsolutePath(VQ::IO::PathView(std::string_view(absolute)));
        ASSERT_TRUE(converted.has_value());
        EXPECT_EQ(converted->Native(), absolute);
        VQ::IO::FixedMaxPath out;
        EXPECT_TRUE(VQ::Utils::ConvertToAbsolutePath(out, VQ::IO::PathView(std::string_view(absolute))));
        EXPECT_EQ(out.Native(), absolute);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST_F(AbsolutePath, FailuresLeaveNoResult)
    {
        VqTest::RecordingTrace trace;
        char buffer[8];
        EXPECT_FALSE(VQ::Utils::ConvertToAbsolutePath(nullptr, buffer, sizeof(buffer)));
        // The result does not fit the caller's buffer.
        EXPECT_FALSE(VQ::Utils::ConvertToAbsolutePath("a/../b", buffer, sizeof(buffer)));
        EXPECT_TRUE(trace.Asserts().empty());

        const std::string tooLong(1030, 'p');
        EXPECT_FALSE(VQ::Utils::ConvertToAbsolutePath(VQ::IO::PathView(std::string_view(tooLong))).has_value());
        ASSERT_EQ(trace.Asserts().size(), 1u);
        EXPECT_EQ(trace.Asserts()[0], "New string size of 1030 cannot fit in a fixed_string of size 1024");
        VQ::IO::FixedMaxPath out("unchanged");
        EXPECT_FALSE(VQ::Utils::ConvertToAbsolutePath(out, VQ::IO::PathView(std::string_view(tooLong))));
        EXPECT_EQ(out.Native(), "unchanged");
    }
    // A name cut at a zero byte is another name: "/x\0y" converted as "/x" would send the caller to a file it never named.
    TEST_F(AbsolutePath, APathWithAZeroByteIsNotConverted)
    {
        for (const std::string& text : { std::string("/x\0y", 4), std::string("real.txt\0z", 10), std::string("missing\0/a", 10) })
        {
            EXPECT_FALSE(VQ::Utils::ConvertToAbsolutePath(VQ::IO::PathView(std::string_view(text))).has_value()) << text.c_str();
            VQ::IO::FixedMaxPath out("unchanged");
            EXPECT_FALSE(VQ::Utils::ConvertToAbsolutePath(out, VQ::IO::PathView(std::string_view(text)))) << text.c_str();
            EXPECT_EQ(out.Native(), "unchanged");
        }
    }
} // namespace
