#include <Importer/MjcfToUsd/MjcfImportTempFolder.h>

#include <Common/TempFolder.h>

#include <gtest/gtest.h>

#include <csignal>

#include <signal.h>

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

    //! Points TMPDIR at the folder for the test's lifetime.
    class ScopedTmpDir
    {
    public:
        explicit ScopedTmpDir(const std::filesystem::path& folder)
        {
            if (const char* previous = std::getenv("TMPDIR"))
            {
                m_saved = previous;
                m_had = true;
            }
            ::setenv("TMPDIR", folder.c_str(), 1);
        }
        ~ScopedTmpDir() { m_had ? ::setenv("TMPDIR", m_saved.c_str(), 1) : ::unsetenv("TMPDIR"); }

    private:
        std::string m_saved;
        bool m_had = false;
    };

    TEST(ImportTempFolder, AModelNameTooLongForAFileNameIsShortened)
    {
        MujocoTest::TempFolder tmp;
        const ScopedTmpDir scoped(tmp.Path());
        // 240 bytes of two-byte letters: a cut in the middle of one would leave half a letter.
        std::string name;
        for (int i = 0; i < 120; ++i)
        {
            name += "\xC3\xA9";
        }
        const mujoco::ImportTempFolder folder(name);
        ASSERT_TRUE(folder.ok()) << folder.error();
        const std::string kept = folder.root().filename().string();
        // Shortened as every name the import makes from the model's: whole
        // letters up to 55 bytes, then "_" and the CRC-32 of the whole name.
        EXPECT_EQ("MorvaStudio_" + name.substr(0, 54) + "_e44e6943_", kept.substr(0, kept.size() - 6));
    }

    TEST(ImportTempFolderDeathTest, AProcessEndedBySignalLeavesNoFolderBehind)
    {
        for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP })
        {
            SCOPED_TRACE(signalNumber);
            MujocoTest::TempFolder tmp;
            const ScopedTmpDir scoped(tmp.Path());
            EXPECT_EXIT(
                {
                    // As a run started from a terminal has it: a suite started under nohup or in the
                    // background would otherwise pass on an ignored SIGHUP or SIGINT, which the
                    // handlers rightly leave ignored.
                    std::signal(signalNumber, SIG_DFL);
                    const mujoco::ImportTempFolder a("robot");
                    const mujoco::ImportTempFolder b("robot");
                    std::filesystem::create_directories(a.output() / "robot" / "meshes");
                    for (int i = 0; i < 300; ++i)
                    {
                        std::ofstream(a.output() / "robot" / "meshes" / (std::to_string(i) + ".obj")) << "v 0 0 0\n";
                    }
                    std::ofstream(b.generated() / "cloud.stl") << "solid";
                    ::raise(signalNumber);
                    std::_Exit(0);
                },
                testing::KilledBySignal(signalNumber), "");
            EXPECT_TRUE(std::filesystem::is_empty(tmp.Path()));
        }
    }
} // namespace
