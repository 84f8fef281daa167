// End to end, through the batch tool: the bundled example configuration, run
// as scripts/run-example runs it, and a batch of the sample models that
// MuJoCo 3 compiles, imported once under LC_ALL=C and once under a locale that
// writes a decimal comma, must write the same bytes into every file. The batch
// tool's Qt application object selects the locale of the environment, so the
// second run is what a user in most of Europe gets.
//
// Both runs of a pair use one sandbox (one project path, one temporary
// folder): the stages name the paths they were written under. The bundled
// configuration waits for the asset processor on its fixed port 45663, so the
// tests run by their own serial test entry.

#include <Importer/Validation/ChildProcess.h>

#include <Common/DecimalCommaLocale.h>
#include <Common/TempFolder.h>
#include <Tests/Support/ListeningPort.h>
#include <Tests/Support/WaitFor.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace
{
    namespace fs = std::filesystem;

    constexpr VQ::u16 AssetProcessorFixedPort = 45663;
    const fs::path SampleModelsFolder = "/usr/share/mujoco/model";

    struct ImportRun
    {
        int exitCode = -1;
        std::string output;
        std::map<std::string, std::string> files; //!< every file of the project, by its path in it
    };

    //! The project of the bundled examples, its models and its configuration,
    //! with the two locales to compare; the imports write into a copy of the
    //! project, never into the source tree.
    class MujocoImportUnderDecimalComma : public testing::Test
    {
    protected:
        void SetUp() override
        {
            std::string whyNot;
            ASSERT_TRUE(VqTest::EnsureDecimalCommaLocale(&whyNot)) << whyNot;
            fs::create_directories(Sandbox() / "home");
            fs::create_directories(Sandbox() / "tmp");
            fs::create_directories(Sandbox() / "cwd");
            fs::copy(fs::path(VQ_MUJOCO_EXAMPLES_DIR) / "ExampleProject", Project(), fs::copy_options::recursive);
            // scripts/run-example imports into the example project itself: the copy
            // starts without that output, as every run here ends.
            fs::remove_all(Project() / "Assets" / "Importer");
            fs::remove_all(Project() / "Cache");
        }

        const fs::path& Sandbox() const { return m_sandbox.Path(); }
        fs::path Project() const { return Sandbox() / "project"; }

        //! One run of the batch tool in the folder with these arguments and
        //! LC_ALL; afterwards the files it wrote into the project are taken out
        //! again, so that the next run starts from the same project.
        ImportRun Import(const char* locale, const fs::path& folder, const std::vector<std::string>& arguments)
        {
            const std::map<std::string, std::string> before = FilesBelow(Project());
            std::vector<std::string> command = { "env",
                                                 "-C",
                                                 folder.string(),
                                                 std::string("LC_ALL=") + locale,
                                                 "LOCPATH=" + VqTest::DecimalCommaLocalePath(),
                                                 "HOME=" + (Sandbox() / "home").string(),
                                                 "TMPDIR=" + (Sandbox() / "tmp").string(),
                                                 VQ_MUJOCO_IMPORTER_PATH,
                                                 "--project-path=" + Project().string() };
            command.insert(command.end(), arguments.begin(), arguments.end());

            ImportRun run;
            mujoco::ChildProcess child;
            if (!child.Start("/usr/bin/env", command))
            {
                ADD_FAILURE() << child.Error();
                return run;
            }
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            std::string line;
            while (child.ReadLine(line, deadline) == mujoco::ChildProcess::Status::Ok)
            {
                run.output += line + "\n";
            }
            const int status = child.Finish(deadline);
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            EXPECT_EQ(0, run.exitCode) << locale << "\n" << run.output << child.ErrorOutput();
            // An asset processor the run launched leaves with it; the next run must launch its own.
            EXPECT_TRUE(VqFrameworkTest::WaitFor([] { return !VqFrameworkTest::PortIsListenedOn(AssetProcessorFixedPort); }))
                << "the asset processor of the run under " << locale << " still listens";

            for (auto& [path, bytes] : FilesBelow(Project()))
            {
                if (before.count(path) == 0)
                {
                    run.files.emplace(path, std::move(bytes));
                }
            }
            fs::remove_all(Project() / "Assets" / "Importer");
            fs::remove_all(Project() / "Cache");
            return run;
        }

        //! Both runs wrote the same files with the same bytes and ended alike.
        static void ExpectSameBytes(const ImportRun& c, const ImportRun& comma)
        {
            EXPECT_EQ(c.exitCode, comma.exitCode);
            EXPECT_FALSE(c.files.empty());
            for (const auto& [path, bytes] : c.files)
            {
                const auto other = comma.files.find(path);
                if (other == comma.files.end())
                {
                    ADD_FAILURE() << path << " was written only under LC_ALL=C";
                }
                else if (other->second != bytes)
                {
                    ADD_FAILURE() << path << " differs under " << VqTest::DecimalCommaLocaleName << "; its first differing line:\n"
                                  << FirstDifference(bytes, other->second);
                }
            }
            for (const auto& [path, bytes] : comma.files)
            {
                EXPECT_TRUE(c.files.count(path)) << path << " was written only under " << VqTest::DecimalCommaLocaleName;
            }
        }

    private:
        static std::map<std::string, std::string> FilesBelow(const fs::path& root)
        {
            std::map<std::string, std::string> files;
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
            {
                if (entry.is_regular_file())
                {
                    std::ifstream in(entry.path(), std::ios::binary);
                    files.emplace(entry.path().lexically_relative(root).generic_string(),
                                  std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
                }
            }
            return files;
        }

        static std::string FirstDifference(const std::string& c, const std::string& comma)
        {
            std::size_t at = 0;
            while (at < c.size() && at < comma.size() && c[at] == comma[at])
            {
                ++at;
            }
            const std::size_t start = c.rfind('\n', at == 0 ? 0 : at - 1);
            const auto lineAt = [&](const std::string& text) {
                const std::size_t from = start == std::string::npos ? 0 : start + 1;
                return text.substr(from, text.find('\n', from) - from);
            };
            return "  C:     " + lineAt(c) + "\n  comma: " + lineAt(comma);
        }

        MujocoTest::TempFolder m_sandbox;
    };

    TEST_F(MujocoImportUnderDecimalComma, DISABLED_TheBundledExampleConfigurationWritesTheSameBytes)
    {
        if (VqFrameworkTest::PortIsListenedOn(AssetProcessorFixedPort))
        {
            GTEST_SKIP() << "another process listens on the asset processor's port 45663";
        }
        const fs::path examples = VQ_MUJOCO_EXAMPLES_DIR;
        const ImportRun c = Import("C", examples, { "importer_config.xml" });
        const ImportRun comma = Import(VqTest::DecimalCommaLocaleName, examples, { "importer_config.xml" });
        ExpectSameBytes(c, comma);
        for (const char* stage : { "Assets/Importer/pendulum.usda", "Assets/Importer/arm.usda", "Assets/Importer/terrain.usda" })
        {
            EXPECT_TRUE(c.files.count(stage)) << stage;
        }
        EXPECT_NE(std::string::npos, comma.output.find("Import and processing completed successfully.")) << comma.output;
    }

    TEST_F(MujocoImportUnderDecimalComma, DISABLED_SampleModelsSplitAndWithLodsWriteTheSameBytes)
    {
        // The sample models MuJoCo 3 compiles (it refuses the others whatever the locale), of the two named
        // humanoid_body.xml only one: a batch refuses two model files whose stages would share a name.
        const char* const models[] = {
            "composite/scene.xml", "hammock/humanoid_body.xml", "humanoid/22_humanoids.xml", "humanoid/humanoid.xml",
            "humanoid100/humanoid100.xml", "mug/mug.xml", "slider_crank/slider_crank.xml", "tendon_arm/arm26.xml",
        };
        std::string files;
        for (const char* model : models)
        {
            if (!fs::exists(SampleModelsFolder / model))
            {
                GTEST_SKIP() << "libmujoco-samples is not installed";
            }
            files += "        <file>" + (SampleModelsFolder / model).string() + "</file>\n";
        }
        // Split stages and LODs on: the bundled configuration has both off.
        const std::string config = (Sandbox() / "samples.xml").string();
        std::ofstream(config) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<config split_usd=\"true\" smooth_mesh=\"false\" smooth_ratio=\"1\" generate_global_config=\"false\" "
                                 "generate_lod=\"true\" use_hub_cli=\"true\">\n    <mjcf_files>\n"
                              << files << "    </mjcf_files>\n</config>\n";
        const ImportRun c = Import("C", Sandbox() / "cwd", { config });
        const ImportRun comma = Import(VqTest::DecimalCommaLocaleName, Sandbox() / "cwd", { config });
        ExpectSameBytes(c, comma);
        // The messages on standard output carry numbers too (the meshes' scales).
        EXPECT_EQ(c.output, comma.output);
        EXPECT_NE(std::string::npos, comma.output.find("8 models imported.")) << comma.output;
    }
} // namespace
