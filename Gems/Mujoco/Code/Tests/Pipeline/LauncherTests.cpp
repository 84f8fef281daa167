// The batch tool as users start it: the launcher starts node on the validator
// and the importer beside it, hands node over, passes the signals that end a
// run on, ends as the importer ended, and leaves nothing running.

#include "ToolSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
    namespace fs = std::filesystem;
    using MujocoTest::LeftoversComeHere;
    using MujocoTest::RunSetup;
    using MujocoTest::Sandbox;
    using MujocoTest::ToolRun;

    std::string ProgramOf(pid_t pid)
    {
        std::error_code error;
        return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename().string();
    }

    //! The pipes ("pipe:[inode]") among the process's descriptors.
    std::set<std::string> PipesOf(pid_t pid, const std::vector<int>& only = {})
    {
        std::set<std::string> pipes;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        {
            if (!only.empty() && std::find(only.begin(), only.end(), std::stoi(entry.path().filename().string())) == only.end())
            {
                continue;
            }
            const std::string target = fs::read_symlink(entry.path(), error).string();
            if (target.rfind("pipe:", 0) == 0)
            {
                pipes.insert(target);
            }
        }
        return pipes;
    }

    // MuJoCo takes many seconds over this grid: long enough to look at the run's processes.
    std::string SlowModel(const Sandbox& sandbox)
    {
        return sandbox.folder.Write("models/slow/model.xml",
            "<mujoco><worldbody><flexcomp name=\"f\" type=\"grid\" count=\"60 60 1\" spacing=\".01 .01 .01\" dim=\"2\"/></worldbody></mujoco>\n");
    }

    TEST(Launcher, StartsNodeBesideTheImporterWhichTalksToItAndAStopEndsBoth)
    {
        const LeftoversComeHere leftovers;
        Sandbox sandbox;
        const ToolRun run = sandbox.Start(sandbox.Config(SlowModel(sandbox)));
        ASSERT_GT(run.pid, 0);
        pid_t importer = -1;
        pid_t node = -1;
        bool talking = false;
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             !talking && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(5)))
        {
            for (const pid_t child : VqTest::ChildrenOf(run.pid))
            {
                const std::string program = ProgramOf(child);
                importer = program == "MujocoImporterCore" ? child : importer;
                node = program.rfind("node", 0) == 0 ? child : node;
            }
            if (importer > 0 && node > 0)
            {
                // The importer holds the other ends of node's standard streams.
                const std::set<std::string> streams = PipesOf(node, { 0, 1, 2 });
                const std::set<std::string> held = PipesOf(importer);
                talking = streams.size() == 3 && std::includes(held.begin(), held.end(), streams.begin(), streams.end());
            }
        }
        ASSERT_TRUE(talking) << "launcher " << run.pid << ", importer " << importer << ", node " << node << "\n" << Sandbox::Log(run);
        for (const pid_t child : VqTest::ChildrenOf(importer))
        {
            EXPECT_NE("node", ProgramOf(child).substr(0, 4)) << "the importer started a node of its own";
        }

        ASSERT_EQ(0, ::kill(run.pid, SIGTERM));
        EXPECT_EQ(128 + SIGTERM, Sandbox::Wait(run)) << Sandbox::Log(run);
        EXPECT_EQ(std::vector<std::string>{}, leftovers.Now());
        EXPECT_EQ(std::vector<std::string>{}, sandbox.TmpEntries());
    }

    // Started without the importer beside it, the launcher says so and ends
    // the node it started first.
    TEST(Launcher, WithoutTheImporterBesideItSaysSoAndLeavesNothingRunning)
    {
        const LeftoversComeHere leftovers;
        Sandbox sandbox;
        const fs::path built = VQ_MUJOCO_IMPORTER_PATH;
        const fs::path alone = sandbox.folder.Path() / "alone";
        fs::create_directories(alone);
        fs::copy_file(built, alone / "MujocoImporter");
        fs::copy_file(built.parent_path() / "MjcfValidator.mjs", alone / "MjcfValidator.mjs");
        RunSetup setup;
        setup.tool = alone / "MujocoImporter";
        const ToolRun run = sandbox.Start(sandbox.Config(SlowModel(sandbox)), setup);
        EXPECT_EQ(127, Sandbox::Wait(run));
        EXPECT_NE(std::string::npos, Sandbox::Log(run).find("cannot start " + (alone / "MujocoImporterCore").string() + ": No such file"))
            << Sandbox::Log(run);
        EXPECT_EQ(std::vector<std::string>{}, leftovers.Now());
    }
} // namespace
