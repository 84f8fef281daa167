#include <Importer/MjcfToUsd/MjcfImportTempFolder.h>

#include <Common/TempFolder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
    TEST(ImportTempFolder, FreshPrivateAndRemovedWithItsContents)
    {
        MujocoTest::TempFolder tmp;
        const char* previous = std::getenv("TMPDIR");
        const std::string saved = previous ? previous : "";
        ::setenv("TMPDIR", tmp.Path().c_str(), 1);

        std::filesystem::path first;
        {
            const mujoco::ImportTempFolder a("robot");
            const mujoco::ImportTempFolder b("robot");
            ASSERT_TRUE(a.ok()) << a.error();
            ASSERT_TRUE(b.ok()) << b.error();
            EXPECT_NE(a.root(), b.root());
            for (const mujoco::ImportTempFolder* folder : { &a, &b })
            {
                EXPECT_EQ(tmp.Path(), folder->root().parent_path());
                EXPECT_EQ(0u, folder->root().filename().string().rfind("MorvaStudio_robot_", 0)) << folder->root();
                EXPECT_EQ(std::filesystem::perms::owner_all, std::filesystem::status(folder->root()).permissions() & std::filesystem::perms::all);
                EXPECT_TRUE(std::filesystem::is_directory(folder->output()));
                EXPECT_TRUE(std::filesystem::is_directory(folder->generated()));
                EXPECT_EQ(folder->root(), folder->output().parent_path());
                EXPECT_EQ(folder->root(), folder->generated().parent_path());
            }
            first = a.root();
            std::filesystem::create_directories(a.output() / "robot" / "meshes");
            std::ofstream(a.output() / "robot" / "meshes" / "x.obj") << "v 0 0 0\n";
        }
        EXPECT_FALSE(std::filesystem::exists(first));
        EXPECT_TRUE(std::filesystem::is_empty(tmp.Path()));

        // No temporary directory to make it in: refused, never made in the working folder.
        ::setenv("TMPDIR", (tmp.Path() / "absent").c_str(), 1);
        const mujoco::ImportTempFolder missing("robot");
        EXPECT_FALSE(missing.ok());
        EXPECT_EQ("cannot find the temporary directory: No such file or directory", missing.error());

        previous ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
    }
} // namespace
