#include <VqCore/IO/Streamer/RequestPath.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    // With a file IO installed, a streamer path that names an alias, or none, is what the file IO
    // resolves it to: a valid path equal to the absolute one, whose relative part stays the tail
    // the caller gave.
    TEST(RequestPathThroughFileIO, RelativeAndAliasedPathsResolveThroughTheInstalledFileIO)
    {
        VqTest::SettingsTempFolder temp;
        VQ::IO::LocalFileIO fileIO;
        fileIO.SetAlias("@abcdefgh@", temp.Path().c_str());
        fileIO.SetAlias("@products@", temp.Path().c_str());
        VQ::IO::FileIOBase::SetInstance(&fileIO);
        struct Case
        {
            const char* m_text;
            const char* m_relative;
        };
        const Case cases[] = {
            { "@abcdefgh@/file.bin", "/file.bin" },
            { "@abcdefgh@/sub/file.bin", "/sub/file.bin" },
            { "file.bin", "file.bin" },
        };
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace;
            const VQ::IO::RequestPath path(VQ::IO::PathView(c.m_text));
            EXPECT_TRUE(path.IsValid()) << c.m_text;
            EXPECT_EQ(std::string(path.GetRelativePathCStr()), c.m_relative) << c.m_text;
            const std::string absolute = temp.Path() + (c.m_relative[0] == '/' ? "" : "/") + c.m_relative;
            EXPECT_EQ(std::string(path.GetAbsolutePathCStr()), absolute) << c.m_text;
            EXPECT_EQ(path, VQ::IO::RequestPath(VQ::IO::PathView(absolute.c_str()))) << c.m_text;
            EXPECT_TRUE(trace.Asserts().empty()) << c.m_text;
        }
        VQ::IO::FileIOBase::SetInstance(nullptr);
    }
} // namespace
