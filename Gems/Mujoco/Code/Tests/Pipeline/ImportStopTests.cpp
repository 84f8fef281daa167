// The batch tool stopped as users stop it: killed (SIGKILL, SIGTERM) at every
// step of putting a model's files into the project, stopped while it removes
// a temporary folder, run out of disk or of its file-size limit, and killed
// while MuJoCo validates. Each run is a child
// process of the test, over a project of its own; the output after each stop
// must be byte for byte the previous import of the model or the new one, with
// no temporary folder left and nothing of the run still running.

#include "ToolSandbox.h"

#include "../MjcfToUsd/MjcfStageChecker.h"

#include <Tests/Support/WaitFor.h>

#include <QImage>

#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    namespace fs = std::filesystem;
    using MujocoTest::LeftoversComeHere;
    using MujocoTest::Names;
    using MujocoTest::Restore;
    using MujocoTest::RunSetup;
    using MujocoTest::Sandbox;
    using MujocoTest::Snapshot;
    using MujocoTest::Take;
    using MujocoTest::ToolRun;

    constexpr int Meshes = 8;

    //! A robot of `Meshes` mesh geoms, each of an OBJ file of its own, and a
    //! textured material: version 2 has other vertices and other pixels.
    fs::path WriteRobot(const MujocoTest::TempFolder& folder, int version)
    {
        const std::string dir = "models/v" + std::to_string(version) + "/";
        std::string bodies;
        for (int i = 0; i < Meshes; ++i)
        {
            const std::string scale = std::to_string(version) + "." + std::to_string(i);
            folder.Write(dir + "m" + std::to_string(i) + ".obj",
                         "v 0 0 0\nv " + scale + " 0 0\nv 0 " + scale + " 0\nv 0 0 " + scale + "\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n");
            bodies += "<body name=\"b" + std::to_string(i) + "\" pos=\"" + std::to_string(i) + " 0 1\"><freejoint/>" +
                      "<geom name=\"g" + std::to_string(i) + "\" type=\"mesh\" mesh=\"m" + std::to_string(i) + "\" material=\"skin\"/></body>";
        }
        QImage image(4, 4, QImage::Format_RGB888);
        image.fill(version == 1 ? Qt::red : Qt::blue);
        image.save(QString::fromStdString((folder.Path() / dir / "skin.png").string()));
        std::string assets = "<texture name=\"skin\" type=\"2d\" file=\"skin.png\"/><material name=\"skin\" texture=\"skin\"/>";
        for (int i = 0; i < Meshes; ++i)
        {
            assets += "<mesh name=\"m" + std::to_string(i) + "\" file=\"m" + std::to_string(i) + ".obj\"/>";
        }
        return folder.Write(dir + "robot.xml", "<mujoco model=\"robot\"><asset>" + assets + "</asset><worldbody>" + bodies + "</worldbody></mujoco>");
    }

    //! A stage of the output that opens, with every split stage it loads.
    void ExpectStageOpens(const fs::path& stage)
    {
        const pxr::UsdStageRefPtr opened = pxr::UsdStage::Open(stage.string());
        ASSERT_TRUE(opened) << stage;
        EXPECT_TRUE(opened->GetPrimAtPath(pxr::SdfPath("/rootPrim")).IsValid()) << stage;
    }

    //! The two imports of the robot, each as the output folder holds it after a finished run.
    struct Imports
    {
        Sandbox sandbox;
        std::string first;
        std::string second;
        Snapshot previous;
        Snapshot next;

        Imports()
        {
            first = sandbox.Config(WriteRobot(sandbox.folder, 1));
            second = sandbox.Config(WriteRobot(sandbox.folder, 2));
            const ToolRun one = sandbox.Start(second);
            EXPECT_EQ(0, Sandbox::Wait(one)) << Sandbox::Log(one);
            next = Take(sandbox.Output());
            ExpectStageOpens(sandbox.Output() / "robot.usda");
            fs::remove_all(sandbox.Output());
            const ToolRun two = sandbox.Start(first);
            EXPECT_EQ(0, Sandbox::Wait(two)) << Sandbox::Log(two);
            previous = Take(sandbox.Output());
            ExpectStageOpens(sandbox.Output() / "robot.usda");
            EXPECT_NE(previous, next);
            EXPECT_GT(next.size(), static_cast<std::size_t>(2 * Meshes)) << Names(next);
        }
    };

    // An importer built with a sanitizer takes about half a gigabyte: the sixteen stops of a test at once, with
    // several such tests side by side, outgrew the machine's memory, and the swapping importers ran past the
    // tests' time limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr std::size_t RunsAtOnce = 4;
#else
    constexpr std::size_t RunsAtOnce = 16;
#endif

    class ImportStop : public testing::Test
    {
    protected:
        static void SetUpTestSuite() { s_imports = new Imports; }
        static void TearDownTestSuite()
        {
            delete s_imports;
            s_imports = nullptr;
        }

        //! Stops the second import, over the first and into an empty output, at
        //! each of the steps of its placement, all at once in sandboxes of their
        //! own; with `elsewhere` the temporary directory lies on another file
        //! system (a tmpfs), so that every file is copied, one step each. After
        //! each stop the output is byte for byte the previous or the new import
        //! and its stage opens here, in the checker (against the model it was
        //! imported from) and in the independent reader; nothing is left in the
        //! temporary directory or beside the output, and nothing of the run
        //! runs, not even as a zombie. A SIGKILLed run cannot clean up: its
        //! children end within 5 s, and the next run reclaims its folders.
        static void StopAtSteps(int signalNumber, const std::vector<int>& steps, bool elsewhere = false)
        {
            const Imports& imports = *s_imports;
            const LeftoversComeHere leftovers;
            const int Steps = static_cast<int>(steps.size());
            std::vector<std::unique_ptr<Sandbox>> sandboxes;
            std::vector<RunSetup> setups;
            std::vector<pid_t> waitedFor;
            for (const bool over : { true, false })
            {
                for (const int step : steps)
                {
                    sandboxes.push_back(std::make_unique<Sandbox>());
                    Sandbox& sandbox = *sandboxes.back();
                    fs::copy(imports.sandbox.folder.Path() / "models", sandbox.folder.Path() / "models", fs::copy_options::recursive);
                    Restore(over ? imports.previous : Snapshot(), sandbox.Output());
                    RunSetup setup;
                    setup.environment.push_back("VQ_MUJOCO_STOP_AT_OUTPUT_STEP=" + std::to_string(step) + " " + std::to_string(signalNumber));
                    if (elsewhere)
                    {
                        setup.fullFolder = sandbox.Tmp();
                        setup.fullFolderBytes = 64 << 20;
                    }
                    setups.push_back(setup);
                }
            }
            // Started as they are waited for, at most RunsAtOnce ahead: each run is independent of the others.
            std::vector<ToolRun> runs(sandboxes.size());
            std::size_t started = 0;
            const auto startUpTo = [&](std::size_t end)
            {
                for (; started < std::min(end, sandboxes.size()); ++started)
                {
                    const Sandbox& sandbox = *sandboxes[started];
                    runs[started] = sandbox.Start(sandbox.Config(sandbox.folder.Path() / "models" / "v2" / "robot.xml"), setups[started]);
                    waitedFor.push_back(runs[started].pid);
                }
            };
            startUpTo(RunsAtOnce);
            // The checker's operands: each output that holds a stage, with the model it must be the import of.
            std::vector<std::string> checked = { "check", "--split" };
            for (const bool over : { true, false })
            {
                SCOPED_TRACE(over ? "over the previous import" : "into an empty output");
                int finished = 0;
                for (int at = 0; at < Steps; ++at)
                {
                    SCOPED_TRACE("stopped at step " + std::to_string(steps[at]));
                    const std::size_t index = (over ? 0 : Steps) + at;
                    const Sandbox& sandbox = *sandboxes[index];
                    startUpTo(index + RunsAtOnce);
                    const int exitCode = Sandbox::Wait(runs[index]);
                    std::erase(waitedFor, runs[index].pid);
                    if (exitCode == 120)
                    {
                        GTEST_SKIP() << "no tmpfs can be mounted here";
                    }
                    finished += exitCode == 0 ? 1 : 0;
                    EXPECT_TRUE(exitCode == 0 || exitCode == 128 + signalNumber) << exitCode << Sandbox::Log(runs[index]);
                    const Snapshot after = Take(sandbox.Output());
                    if (over || after.count("robot.usda"))
                    {
                        EXPECT_TRUE(after == imports.previous || after == imports.next) << "a mixed output: " << Names(after);
                        ExpectStageOpens(sandbox.Output() / "robot.usda");
                        checked.push_back((sandbox.folder.Path() / "models" / (after == imports.previous ? "v1" : "v2") / "robot.xml").string());
                        checked.push_back(sandbox.Output().string());
                    }
                    if (signalNumber != SIGKILL)
                    {
                        EXPECT_TRUE(sandbox.TmpEntries().empty());
                        EXPECT_TRUE(sandbox.Strays().empty());
                        // Only runs still to be waited for are the test's children: none of this one is left.
                        EXPECT_EQ(std::vector<std::string>{}, leftovers.Now(waitedFor));
                    }
                }
                // The last steps are past the end of the placement: those runs finished, so every step was stopped at.
                EXPECT_GE(finished, 1);
                EXPECT_LT(finished, Steps);
            }
            ExpectEveryStageChecked(checked);
            if (signalNumber == SIGKILL)
            {
                EXPECT_EQ(0, leftovers.Collect(std::chrono::seconds(5))) << "a child of a killed run still runs 5 s after";
                // The next run reclaims what a killed one left, in the temporary directory and beside the output.
                std::vector<ToolRun> repairs;
                for (const auto& sandbox : sandboxes)
                {
                    repairs.push_back(sandbox->Start(sandbox->Config(sandbox->folder.Path() / "models" / "v2" / "robot.xml")));
                }
                for (std::size_t index = 0; index < sandboxes.size(); ++index)
                {
                    SCOPED_TRACE("repaired after the stop at step " + std::to_string(steps[index % Steps]));
                    const Sandbox& sandbox = *sandboxes[index];
                    EXPECT_EQ(0, Sandbox::Wait(repairs[index])) << Sandbox::Log(repairs[index]);
                    EXPECT_EQ(imports.next, Take(sandbox.Output()));
                    EXPECT_TRUE(sandbox.TmpEntries().empty());
                    EXPECT_TRUE(sandbox.Strays().empty());
                }
                EXPECT_EQ(std::vector<std::string>{}, leftovers.Now());
            }
        }

        //! One run of the checker over every (model, output) pair: each stage
        //! is read by the independent reader and compared with MuJoCo's compile
        //! of its model, so a stage with the other import's meshes fails.
        static void ExpectEveryStageChecked(const std::vector<std::string>& operands)
        {
            const std::vector<std::string> lines = MujocoTest::StageCheckerLines(operands);
            std::size_t closing = 0;
            for (const std::string& line : lines)
            {
                closing += line.starts_with("check_stage robot: ") ? 1 : 0;
                EXPECT_FALSE(line.starts_with("FAIL")) << line;
            }
            EXPECT_EQ((operands.size() - 2) / 2, closing);
        }

        static Imports* s_imports;
    };
    Imports* ImportStop::s_imports = nullptr;

    // A placement on one file system takes fewer steps: the runs stopped past its end finish.
    const std::vector<int> EverySameFileSystemStep = { 1, 2, 3, 4, 5, 6, 7, 8 };

    TEST_F(ImportStop, SigkillAtAnyStepLeavesThePreviousOrTheNewImportWhole)
    {
        StopAtSteps(SIGKILL, EverySameFileSystemStep);
    }

    TEST_F(ImportStop, SigtermAtAnyStepLeavesThePreviousOrTheNewImportWholeAndNothingBehind)
    {
        StopAtSteps(SIGTERM, EverySameFileSystemStep);
    }

    TEST_F(ImportStop, SigintAtAnyStepLeavesThePreviousOrTheNewImportWholeAndNothingBehind)
    {
        // Ctrl-C: the same handler as SIGTERM's, reached by another signal.
        StopAtSteps(SIGINT, EverySameFileSystemStep);
    }

    TEST_F(ImportStop, StopsWhileFilesAreCopiedFromAnotherFileSystemLeaveAWholeImport)
    {
        // Each of the model's files is a step of its own here; some of them, and past the end.
        StopAtSteps(SIGTERM, { 1, 2, 4, 7, 11, 16, 22, 25, 60 }, true);
    }

    // A batch of two models stopped at each step of its placements: the
    // first model's import, once in place, stays when the stop comes while
    // the second is placed, and neither is ever mixed.
    TEST_F(ImportStop, ModelsFinishedBeforeAStopStay)
    {
        const Imports& imports = *s_imports;
        //! The second model: the robot's new version under a file name of its own.
        const auto batch = [&](const Sandbox& sandbox) {
            const fs::path models = sandbox.folder.Path() / "models";
            fs::copy(imports.sandbox.folder.Path() / "models", models, fs::copy_options::recursive);
            fs::copy(models / "v2", models / "other", fs::copy_options::recursive);
            fs::rename(models / "other" / "robot.xml", models / "other" / "other.xml");
            return sandbox.folder.Write("config-batch.xml", "<config split_usd=\"true\" use_hub_cli=\"true\"><mjcf_files><file>" +
                                                               (models / "v2" / "robot.xml").string() + "</file><file>" +
                                                               (models / "other" / "other.xml").string() + "</file></mjcf_files></config>\n");
        };
        const auto part = [](const Snapshot& snapshot, const std::string& model) {
            Snapshot of;
            for (const auto& [name, bytes] : snapshot)
            {
                if (name == model + ".usda" || name == model || name.rfind(model + "/", 0) == 0)
                {
                    of[name] = bytes;
                }
            }
            return of;
        };
        Sandbox whole;
        const ToolRun all = whole.Start(batch(whole));
        ASSERT_EQ(0, Sandbox::Wait(all)) << Sandbox::Log(all);
        const Snapshot finished = Take(whole.Output());
        const Snapshot other = part(finished, "other");
        EXPECT_EQ(imports.next, part(finished, "robot"));
        ASSERT_TRUE(other.count("other.usda")) << Names(finished);

        constexpr int Steps = 16;
        std::vector<std::unique_ptr<Sandbox>> sandboxes;
        std::vector<ToolRun> runs;
        for (int step = 1; step <= Steps; ++step)
        {
            sandboxes.push_back(std::make_unique<Sandbox>());
            Sandbox& sandbox = *sandboxes.back();
            const std::string config = batch(sandbox);
            Restore(imports.previous, sandbox.Output());
            RunSetup setup;
            setup.environment.push_back("VQ_MUJOCO_STOP_AT_OUTPUT_STEP=" + std::to_string(step) + " " + std::to_string(SIGTERM));
            runs.push_back(sandbox.Start(config, setup));
        }
        int firstKept = 0;
        for (int at = 0; at < Steps; ++at)
        {
            SCOPED_TRACE("stopped at step " + std::to_string(at + 1));
            const Sandbox& sandbox = *sandboxes[at];
            const int exitCode = Sandbox::Wait(runs[at]);
            EXPECT_TRUE(exitCode == 0 || exitCode == 128 + SIGTERM) << exitCode << Sandbox::Log(runs[at]);
            const Snapshot after = Take(sandbox.Output());
            const Snapshot robot = part(after, "robot");
            const Snapshot second = part(after, "other");
            EXPECT_EQ(after.size(), robot.size() + second.size()) << Names(after);
            EXPECT_TRUE(robot == imports.previous || robot == imports.next) << "a mixed first model: " << Names(robot);
            // The second model's first import: whole, or not yet with a stage.
            EXPECT_TRUE(second == other || !second.count("other.usda")) << "a mixed second model: " << Names(second);
            firstKept += robot == imports.next && second != other ? 1 : 0;
            EXPECT_EQ(std::vector<std::string>{}, sandbox.TmpEntries());
            EXPECT_EQ(std::vector<std::string>{}, sandbox.Strays());
        }
        EXPECT_GE(firstKept, 1) << "no stop came while the second model was placed";
    }

    // A signal while a temporary folder of the run is being removed: the
    // handler removes the rest, so that no folder of the run stays, not even
    // an empty one. The removal is slowed (a pause after each entry), and
    // each run is signalled once its folder has lost an entry: the removal has
    // begun and the rest is still there. Both folders are tried: the private
    // one beside the output (then holding the previous import) and the one
    // in the temporary directory.
    TEST_F(ImportStop, ASignalWhileATemporaryFolderIsRemovedRemovesTheRest)
    {
        const Imports& imports = *s_imports;
        const LeftoversComeHere leftovers;
        struct Stop
        {
            int signalNumber;
            bool beside; //!< the private folder beside the output, else the one in the temporary directory
        };
        std::vector<Stop> stops;
        for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP })
        {
            for (const bool beside : { true, false })
            {
                stops.push_back({ signalNumber, beside });
            }
        }
        std::vector<std::unique_ptr<Sandbox>> sandboxes;
        std::vector<ToolRun> runs;
        for (std::size_t index = 0; index < stops.size(); ++index)
        {
            sandboxes.push_back(std::make_unique<Sandbox>());
            Sandbox& sandbox = *sandboxes.back();
            fs::copy(imports.sandbox.folder.Path() / "models", sandbox.folder.Path() / "models", fs::copy_options::recursive);
            Restore(imports.previous, sandbox.Output());
            RunSetup setup;
            setup.environment.push_back("VQ_MUJOCO_SLOW_REMOVAL_MS=300");
            runs.push_back(sandbox.Start(sandbox.Config(sandbox.folder.Path() / "models" / "v2" / "robot.xml"), setup));
        }
        //! The entries of the run's folder now, or none when it is not there.
        const auto entries = [&](std::size_t index) -> std::optional<std::size_t> {
            const Sandbox& sandbox = *sandboxes[index];
            const fs::path where = stops[index].beside ? sandbox.Project() / "Assets" : sandbox.Tmp();
            const std::string prefix = stops[index].beside ? ".Importer.staging." : "MorvaStudio_";
            std::error_code code;
            for (fs::directory_iterator entry(where, code), end; !code && entry != end; entry.increment(code))
            {
                if (entry->path().filename().string().rfind(prefix, 0) == 0)
                {
                    std::size_t count = 0;
                    for (fs::directory_iterator inner(entry->path(), code), last; !code && inner != last; inner.increment(code))
                    {
                        ++count;
                    }
                    return code ? std::nullopt : std::optional<std::size_t>(count);
                }
            }
            return std::nullopt;
        };
        std::vector<bool> sent(stops.size(), false);
        std::vector<std::size_t> most(stops.size(), 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::count(sent.begin(), sent.end(), false) > 0 && std::chrono::steady_clock::now() < deadline)
        {
            for (std::size_t index = 0; index < stops.size(); ++index)
            {
                const std::optional<std::size_t> count = sent[index] ? std::nullopt : entries(index);
                if (count && *count < most[index])
                {
                    ::kill(runs[index].pid, stops[index].signalNumber);
                    sent[index] = true;
                }
                else if (count)
                {
                    most[index] = std::max(most[index], *count);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (std::size_t index = 0; index < stops.size(); ++index)
        {
            SCOPED_TRACE(std::string(strsignal(stops[index].signalNumber)) + (stops[index].beside ? " beside the output" : " in the temporary directory"));
            const Sandbox& sandbox = *sandboxes[index];
            const int exitCode = Sandbox::Wait(runs[index]);
            EXPECT_TRUE(sent[index]) << "the removal was not seen: " << Sandbox::Log(runs[index]);
            EXPECT_EQ(128 + stops[index].signalNumber, exitCode) << Sandbox::Log(runs[index]);
            // Signalled after the exchange: the new import is in place.
            EXPECT_EQ(imports.next, Take(sandbox.Output())) << Names(Take(sandbox.Output()));
            EXPECT_EQ(std::vector<std::string>{}, sandbox.TmpEntries());
            EXPECT_EQ(std::vector<std::string>{}, sandbox.Strays());
        }
        EXPECT_EQ(std::vector<std::string>{}, leftovers.Now());
    }

    //! The run fails naming the file and the system's reason, keeps the previous import and leaves nothing behind.
    void ExpectFailedWhole(const Sandbox& sandbox, const ToolRun& run, const Snapshot& before, const std::string& reason)
    {
        const int code = Sandbox::Wait(run);
        const std::string log = Sandbox::Log(run);
        EXPECT_EQ(1, code) << log;
        EXPECT_NE(std::string::npos, log.find(reason)) << log;
        EXPECT_EQ(std::string::npos, log.find("Input/output error")) << log;
        EXPECT_EQ(before, Take(sandbox.Output()));
        EXPECT_TRUE(sandbox.TmpEntries().empty());
        EXPECT_TRUE(sandbox.Strays().empty());
    }

    TEST_F(ImportStop, AFileSizeLimitFailsTheModelWithItsReason)
    {
        const Imports& imports = *s_imports;
        const Sandbox& sandbox = imports.sandbox;
        // Room for the small files, not for the stage.
        RunSetup setup;
        setup.fileSizeLimit = 2048;
        const ToolRun run = sandbox.Start(imports.second, setup);
        // The first file past the limit is a mesh's stage.
        ExpectFailedWhole(sandbox, run, imports.previous, ".usda': File too large");
    }

    // The limit stops whichever file first grows past it: a mesh's copy or a
    // texture's, each then named with the system's reason.
    TEST_F(ImportStop, AFileSizeLimitNamesTheMeshOrTextureCopyItStopped)
    {
        const Imports& imports = *s_imports;
        const Sandbox& sandbox = imports.sandbox;
        const fs::path models = sandbox.folder.Path() / "models";
        for (const std::string file : { "m3.obj", "skin.png" })
        {
            SCOPED_TRACE(file);
            // The file alone larger than the limit: a comment the reader skips, or pixels that do not compress.
            const fs::path model = models / ("large-" + file);
            fs::remove_all(model);
            fs::copy(models / "v2", model);
            if (file == "m3.obj")
            {
                std::ofstream(model / file, std::ios::app) << "# " << std::string(100 * 1024, 'x') << "\n";
            }
            else
            {
                QImage noise(192, 192, QImage::Format_RGB888);
                std::uint32_t state = 12345;
                for (int y = 0; y < noise.height(); ++y)
                {
                    for (int x = 0; x < noise.width(); ++x)
                    {
                        state = state * 1664525u + 1013904223u;
                        noise.setPixel(x, y, state >> 8);
                    }
                }
                ASSERT_TRUE(noise.save(QString::fromStdString((model / file).string())));
                ASSERT_GT(fs::file_size(model / file), 64u * 1024u);
            }
            RunSetup setup;
            setup.fileSizeLimit = 64 * 1024;
            const ToolRun run = sandbox.Start(sandbox.Config(model / "robot.xml"), setup);
            ExpectFailedWhole(sandbox, run, imports.previous, file + ": File too large");
        }
    }

    // A SIGKILLed run's temporary folder is removed by the next run, and only
    // such a folder: one whose owner still runs, one whose marker cannot be
    // read, one just made and not yet marked, and anything not the tool's stay.
    TEST_F(ImportStop, TheNextRunReclaimsOnlyTheFoldersOfEndedRuns)
    {
        const Imports& imports = *s_imports;
        Sandbox sandbox;
        fs::copy(imports.sandbox.folder.Path() / "models", sandbox.folder.Path() / "models", fs::copy_options::recursive);
        //! The start time the kernel gives the process, as the owner marker holds it.
        const auto startOf = [](pid_t pid) {
            std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
            const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::size_t at = stat.rfind(')');
            for (int field = 3; field < 22 && at != std::string::npos; ++field)
            {
                at = stat.find(' ', at + 1);
            }
            return at == std::string::npos ? std::string() : stat.substr(at + 1, stat.find(' ', at + 1) - at - 1);
        };
        const pid_t live = ::fork();
        if (live == 0)
        {
            ::pause();
            ::_exit(0);
        }
        const pid_t ended = ::fork();
        if (ended == 0)
        {
            ::_exit(0);
        }
        const std::string liveStart = startOf(live);
        ASSERT_FALSE(liveStart.empty());
        ::waitpid(ended, nullptr, 0);
        struct Folder
        {
            std::string name;
            std::string marker; //!< empty: none
            bool stays;
            bool old = false; //!< made 20 minutes ago
        };
        const Folder folders[] = {
            { "MorvaStudio_live_AAAAAA", std::to_string(live) + " " + liveStart + "\n", true },
            { "MorvaStudio_ended_BBBBBB", std::to_string(ended) + " " + liveStart + "\n", false },
            // The id is a live process's now, but not the one that made the folder.
            { "MorvaStudio_reused_CCCCCC", std::to_string(live) + " 1\n", false },
            { "MorvaStudio_unreadable_DDDDDD", "robot\n", true },
            { "MorvaStudio_unmarked_EEEEEE", "", true },
            // Made so long ago that its run would have marked it: nobody's.
            { "MorvaStudio_stale_GGGGGG", "", false, true },
            { "Other_FFFFFF", std::to_string(ended) + " 1\n", true },
        };
        for (const Folder& folder : folders)
        {
            fs::create_directories(sandbox.Tmp() / folder.name / "output");
            if (!folder.marker.empty())
            {
                std::ofstream(sandbox.Tmp() / folder.name / "owner") << folder.marker;
            }
            if (folder.old)
            {
                fs::last_write_time(sandbox.Tmp() / folder.name, fs::file_time_type::clock::now() - std::chrono::minutes(20));
            }
        }
        const ToolRun run = sandbox.Start(sandbox.Config(sandbox.folder.Path() / "models" / "v2" / "robot.xml"));
        EXPECT_EQ(0, Sandbox::Wait(run)) << Sandbox::Log(run);
        ::kill(live, SIGKILL);
        ::waitpid(live, nullptr, 0);
        std::vector<std::string> expected;
        for (const Folder& folder : folders)
        {
            if (folder.stays)
            {
                expected.push_back(folder.name);
            }
        }
        std::vector<std::string> left = sandbox.TmpEntries();
        std::sort(left.begin(), left.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, left);
        EXPECT_EQ(imports.next, Take(sandbox.Output()));
    }

    TEST_F(ImportStop, AFullDiskFailsTheModelWithItsReason)
    {
        const Imports& imports = *s_imports;
        const Sandbox& sandbox = imports.sandbox;
        // A mesh too large for the small disk: its copy is what fails.
        std::string big;
        for (int i = 0; i < 6000; ++i)
        {
            big += "v 0.5 0.5 0.5\n";
        }
        const fs::path models = sandbox.folder.Path() / "models";
        fs::remove_all(models / "big");
        fs::copy(models / "v2", models / "big");
        std::ofstream(models / "big" / "m3.obj", std::ios::app) << big;
        const std::string config = sandbox.Config(models / "big" / "robot.xml");
        for (const bool temporary : { true, false })
        {
            SCOPED_TRACE(temporary ? "a full temporary directory" : "a full project");
            RunSetup setup;
            setup.fullFolder = temporary ? sandbox.Tmp() : sandbox.Project() / "Assets";
            // Room for the previous import (a page a file at least) and a little more, not for the large mesh.
            std::size_t bytes = 64 * 1024;
#if defined(__SANITIZE_THREAD__)
            // The ThreadSanitizer runtime of the tool writes half a megabyte into a file of its own in
            // TMPDIR as the process starts: room for it too, so that what is left is the same.
            if (temporary)
            {
                bytes += 512 * 1024;
            }
#endif
            const fs::path kept = sandbox.folder.Path() / "kept";
            const fs::path listed = sandbox.folder.Path() / "listed";
            if (!temporary)
            {
                Restore(imports.previous, kept / "Importer");
                for (const auto& [name, content] : imports.previous)
                {
                    bytes += (content.size() / 4096 + 1) * 4096;
                }
                // The project's own disk, mounted over its Assets: the previous import is
                // put on it first, and what it holds after the run is copied out.
                setup.before = "cp -a '" + kept.string() + "/.' '" + setup.fullFolder.string() + "/'";
                setup.after = "rm -rf '" + listed.string() + "' && cp -a '" + setup.fullFolder.string() + "' '" + listed.string() + "'";
            }
            setup.fullFolderBytes = bytes;
            const ToolRun run = sandbox.Start(config, setup);
            const int code = Sandbox::Wait(run);
            if (code == 120)
            {
                GTEST_SKIP() << "no tmpfs can be mounted here: " << Sandbox::Log(run);
            }
            const std::string log = Sandbox::Log(run);
            EXPECT_EQ(1, code) << log;
            EXPECT_NE(std::string::npos, log.find("No space left on device")) << log;
            EXPECT_NE(std::string::npos, log.find("m3.obj")) << log;
            EXPECT_EQ(std::string::npos, log.find("Input/output error")) << log;
            EXPECT_EQ(imports.previous, Take(temporary ? sandbox.Output() : listed / "Importer"));
            EXPECT_TRUE(sandbox.TmpEntries().empty());
            if (!temporary)
            {
                std::vector<std::string> strays;
                for (const auto& entry : fs::directory_iterator(listed))
                {
                    strays.push_back(entry.path().filename().string());
                }
                EXPECT_EQ(std::vector<std::string>{ "Importer" }, strays);
            }
        }
    }

    // The lines of a run go to a log file or a pipe more often than to a
    // terminal: a model whose files are in place before the stop is named
    // imported in them, not held back in a buffer the stop throws away.
    TEST(ImportStopLines, AModelImportedBeforeAStopIsReportedImported)
    {
        Sandbox sandbox;
        const fs::path first = sandbox.folder.Write("models/first.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        std::string bodies;
        for (int i = 0; i < 1500; ++i)
        {
            bodies += "<body pos=\"" + std::to_string(i) + " 0 0\"><joint/><geom size=\"0.1\"/></body>";
        }
        const fs::path slow = sandbox.folder.Write("models/slow.xml", "<mujoco><worldbody>" + bodies + "</worldbody></mujoco>");
        const std::string config = sandbox.folder.Write("config-two.xml", "<config use_hub_cli=\"true\"><mjcf_files><file>" + first.string() +
                                                                              "</file><file>" + slow.string() + "</file></mjcf_files></config>\n");
        // One worker: the second import begins only once the first is reported.
        RunSetup setup;
        setup.arguments.push_back("--regset=/ZENO/Mujoco/Validation/MaxWorkers=1");
        const ToolRun run = sandbox.Start(config, setup);
        const auto secondBegun = [&] {
            const std::vector<std::string> entries = sandbox.TmpEntries();
            return std::any_of(entries.begin(), entries.end(), [](const std::string& name) { return name.find("_slow_") != std::string::npos; });
        };
        const bool begun = VqFrameworkTest::WaitFor(secondBegun);
        ::kill(run.pid, SIGINT);
        EXPECT_EQ(128 + SIGINT, Sandbox::Wait(run)) << Sandbox::Log(run);
        ASSERT_TRUE(begun) << Sandbox::Log(run);
        ASSERT_TRUE(fs::exists(sandbox.Output() / "first.usda"));
        EXPECT_NE(std::string::npos, Sandbox::Log(run).find("Pelorus: import successful: " + first.string() + "\n")) << Sandbox::Log(run);
    }

    TEST_F(ImportStop, TheValidatorEndsWithAKilledImporter)
    {
        Sandbox sandbox;
        std::string sites;
        for (int i = 0; i < 12000; ++i)
        {
            sites += "<site pos=\"" + std::to_string(i) + " 0 0\" size=\"0.01\"/>";
        }
        const std::string model = sandbox.folder.Write("models/sites/sites.xml", "<mujoco><worldbody>" + sites + "</worldbody></mujoco>");
        // Orphans come to the test, so that it sees them end.
        const LeftoversComeHere leftovers;
        const ToolRun run = sandbox.Start(sandbox.Config(model));
        std::vector<pid_t> validators;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (validators.empty() && std::chrono::steady_clock::now() < deadline)
        {
            validators = VqTest::ChildrenOf(run.pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_FALSE(validators.empty()) << Sandbox::Log(run);
        // Validating by now: the model takes MuJoCo many seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ::kill(run.pid, SIGKILL);
        EXPECT_EQ(128 + SIGKILL, Sandbox::Wait(run));
        const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (const pid_t validator : validators)
        {
            int status = 0;
            pid_t reaped = 0;
            while ((reaped = ::waitpid(validator, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < gone)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            EXPECT_EQ(validator, reaped) << "the validator still runs 5 s after the importer was killed";
            if (reaped == 0)
            {
                ::kill(validator, SIGKILL);
                ::waitpid(validator, &status, 0);
            }
        }
    }
    // A batch validates on several MuJoCo processes at once; stopping the run
    // ends every one of them before the importer dies of the signal.
    TEST_F(ImportStop, SigtermEndsEveryValidatorOfABatchOnSeveralWorkers)
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2)
        {
            GTEST_SKIP() << "a batch validates on one worker where it may run on one core";
        }
        Sandbox sandbox;
        std::string sites;
        for (int i = 0; i < 12000; ++i)
        {
            sites += "<site pos=\"" + std::to_string(i) + " 0 0\" size=\"0.01\"/>";
        }
        std::string files;
        for (int i = 0; i < 3; ++i)
        {
            files += "<file>" + sandbox.folder.Write("models/sites" + std::to_string(i) + "/sites" + std::to_string(i) + ".xml",
                                                     "<mujoco><worldbody>" + sites + "</worldbody></mujoco>") + "</file>";
        }
        const std::string config = sandbox.folder.Write("config-sites.xml", "<config use_hub_cli=\"true\"><mjcf_files>" + files + "</mjcf_files></config>\n");
        // Orphans come to the test, so that one left running would be seen.
        ASSERT_EQ(0, ::prctl(PR_SET_CHILD_SUBREAPER, 1));
        const ToolRun run = sandbox.Start(config);
        std::set<pid_t> validators;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (validators.size() < 2 && std::chrono::steady_clock::now() < deadline)
        {
            for (const pid_t child : VqTest::ChildrenOf(run.pid))
            {
                validators.insert(child);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_GE(validators.size(), 2u) << Sandbox::Log(run);
        // Validating by now: each model takes MuJoCo many seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ::kill(run.pid, SIGTERM);
        EXPECT_EQ(128 + SIGTERM, Sandbox::Wait(run));
        for (const pid_t validator : validators)
        {
            // Reaped by the importer before it died, or (had it left one) come to the test.
            int status = 0;
            const pid_t reaped = ::waitpid(validator, &status, WNOHANG);
            EXPECT_TRUE(reaped == -1 && errno == ECHILD) << "validator " << validator << " outlived the stopped importer";
            if (reaped == 0)
            {
                ::kill(validator, SIGKILL);
                ::waitpid(validator, &status, 0);
            }
        }
        EXPECT_TRUE(sandbox.TmpEntries().empty());
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
} // namespace
