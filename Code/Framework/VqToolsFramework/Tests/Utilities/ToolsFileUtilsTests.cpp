#include <VqToolsFramework/Utilities/ToolsFileUtils.h>

#include <Settings/SettingsTempFolder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace
{
    TEST(ToolsFileUtils, SetsTheModificationTimeAndKeepsTheStatusChangeAsAccessTime)
    {
        VqTest::SettingsTempFolder temp;
        temp.Write("file.txt", "x");
        const std::string path = temp.Path("file.txt");
        struct stat before;
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        ASSERT_TRUE(VqToolsFramework::ToolsFileUtils::SetModificationTime(path.c_str(), 1'000'000'000));
        struct stat after;
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mtime, 1'000'000'000);
        EXPECT_EQ(after.st_atime, before.st_ctime);

        EXPECT_FALSE(VqToolsFramework::ToolsFileUtils::SetModificationTime(temp.Path("missing.txt").c_str(), 1));
        EXPECT_FALSE(std::filesystem::exists(temp.Path("missing.txt")));
    }

    TEST(ToolsFileUtils, RefusesATimeTheFileSystemCannotHoldAndLeavesTheFileAlone)
    {
        // A time past the signed range of the system's time would wrap to a date before 1970.
        VqTest::SettingsTempFolder temp;
        temp.Write("file.txt", "x");
        const std::string path = temp.Path("file.txt");
        ASSERT_TRUE(VqToolsFramework::ToolsFileUtils::SetModificationTime(path.c_str(), 1'000'000'000));
        for (const VQ::u64 tooLate : { VQ::u64(1) << 63, ~VQ::u64(0) })
        {
            EXPECT_FALSE(VqToolsFramework::ToolsFileUtils::SetModificationTime(path.c_str(), tooLate)) << tooLate;
            struct stat after;
            ASSERT_EQ(::stat(path.c_str(), &after), 0);
            EXPECT_EQ(after.st_mtime, 1'000'000'000) << tooLate;
        }
    }

    TEST(ToolsFileUtils, ReportsFreeSpaceOfAnExistingFolder)
    {
        VqTest::SettingsTempFolder temp;
        VQ::s64 space = -1;
        EXPECT_TRUE(VqToolsFramework::ToolsFileUtils::GetFreeDiskSpace(temp.Path().c_str(), space));
        EXPECT_GE(space, 0);
        EXPECT_FALSE(VqToolsFramework::ToolsFileUtils::GetFreeDiskSpace(temp.Path("no/such/folder").c_str(), space));
        EXPECT_LT(space, 0);
        EXPECT_STREQ(VqToolsFramework::AssetSystem::GetHostAssetPlatform(), "linux");
    }
} // namespace
