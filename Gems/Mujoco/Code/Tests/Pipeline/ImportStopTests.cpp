// The batch tool stopped as users stop it: killed (SIGKILL, SIGTERM) at every
// step of putting a model's files into the project, run out of disk or of its
// file-size limit, and killed while MuJoCo validates. Each run is a child
// process of the test, over a project of its own; the output after each stop
// must be byte for byte the previous import of the model or the new one, with
// no temporary folder left and nothing of the run still running.

#include <Common/TempFolder.h>
#include <Support/ChildProcesses.h>

#include <QImage>

#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
    namespace fs = std::filesystem;

    //! Every entry below the folder: a file's bytes, "<folder>" or a link's target.
    using Snapshot = std::map<std::string, std::string>;

    Snapshot Take(const fs::path& folder)
    {
        Snapshot snapshot;
        std::error_code code;
        if (!fs::exists(folder, code))
        {
            return snapshot;
        }
        for (const auto& entry : fs::recursive_directory_iterator(folder))
        {
            const std::string name = entry.path().lexically_relative(folder).generic_string();
            if (entry.is_symlink())
            {
                snapshot[name] = "-> " + fs::read_symlink(entry.path()).string();
            }
            else if (entry.is_directory())
            {
                snapshot[name] = "<folder>";
            }
            else
            {
                std::ifstream in(entry.path(), std::ios::binary);
                snapshot[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        return snapshot;
    }

    void Restore(const Snapshot& snapshot, const fs::path& folder)
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& [name, bytes] : snapshot)
        {
            if (bytes == "<folder>")
            {
                fs::create_directories(folder / name);
            }
            else
            {
                fs::create_directories((folder / name).parent_path());
                std::ofstream(folder / name, std::ios::binary) << bytes;
            }
        }
    }

    std::string Names(const Snapshot& snapshot)
    {
        std::string names;
        for (const auto& entry : snapshot)
        {
            names += entry.first + (entry.second == "<folder>" ? "/ " : " ");
        }
        return names;
    }

    //! How a run's child is set up between fork and exec.
    struct RunSetup
    {
        std::vector<std::string> environment; //!< added to the test's own
        rlim_t fileSizeLimit = RLIM_INFINITY;
        //! A small tmpfs mounted here in a mount namespace of the run's own (root only).
        fs::path fullFolder;
        std::size_t fullFolderBytes = 0;
        //! Shell commands run in that namespace before the tool and after it, the tool's exit code kept.
        std::string before;
        std::string after;
    };

    struct ToolRun
    {
        pid_t pid = -1;
        fs::path log;
        //! Copies the run's output into the log: a pipe, so that a file-size limit of the run leaves the log whole.
        std::shared_ptr<std::thread> logger;
    };

    //! One project with its configuration and temporary directory.
    struct Sandbox
    {
        MujocoTest::TempFolder folder;

        fs::path Project() const { return folder.Path() / "project"; }
        fs::path Output() const { return Project() / "Assets" / "Importer"; }
        fs::path Tmp() const { return folder.Path() / "tmp"; }

        Sandbox()
        {
            fs::create_directories(Output());
            fs::create_directories(Tmp());
            folder.Write("project/project.json", "{ \"project_name\": \"stops\" }\n");
        }

        //! The configuration importing the model file, with split stages.
        std::string Config(const fs::path& model) const
        {
            return folder.Write("config-" + model.parent_path().filename().string() + ".xml",
                                "<config split_usd=\"true\" use_hub_cli=\"true\"><mjcf_files><file>" + model.string() +
                                    "</file></mjcf_files></config>\n");
        }

        ToolRun Start(const std::string& config, const RunSetup& setup = {}) const
        {
            ToolRun run;
            run.log = folder.Path() / ("run-" + std::to_string(++m_runs) + ".log");
            std::vector<std::string> arguments = { VQ_MUJOCO_IMPORTER_PATH, "--project-path=" + Project().string(), config };
            if (!setup.before.empty())
            {
                arguments.insert(arguments.begin(), { "/bin/sh", "-c", setup.before + " && \"$@\"; rc=$?; " + setup.after + "; exit $rc", "sh" });
            }
            std::vector<std::string> environment;
            for (char** variable = environ; *variable != nullptr; ++variable)
            {
                if (std::string(*variable).rfind("TMPDIR=", 0) != 0)
                {
                    environment.emplace_back(*variable);
                }
            }
            environment.push_back("TMPDIR=" + Tmp().string());
            environment.insert(environment.end(), setup.environment.begin(), setup.environment.end());
            std::vector<char*> argv;
            for (std::string& argument : arguments)
            {
                argv.push_back(argument.data());
            }
            argv.push_back(nullptr);
            std::vector<char*> envp;
            for (std::string& variable : environment)
            {
                envp.push_back(variable.data());
            }
            envp.push_back(nullptr);
            const std::string size = "size=" + std::to_string(setup.fullFolderBytes);
            int output[2] = { -1, -1 };
            if (::pipe2(output, O_CLOEXEC) != 0)
            {
                ADD_FAILURE() << "pipe: " << std::strerror(errno);
                return run;
            }
            run.pid = ::fork();
            if (run.pid == 0)
            {
                ::dup2(output[1], STDOUT_FILENO);
                ::dup2(output[1], STDERR_FILENO);
                if (!setup.fullFolder.empty() &&
                    (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                     ::mount("tmpfs", setup.fullFolder.c_str(), "tmpfs", 0, size.c_str()) != 0))
                {
                    ::_exit(120);
                }
                rlimit limit{ setup.fileSizeLimit, setup.fileSizeLimit };
                if (setup.fileSizeLimit != RLIM_INFINITY)
                {
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                }
                ::execve(argv[0], argv.data(), envp.data());
                ::_exit(121);
            }
            ::close(output[1]);
            run.logger = std::make_shared<std::thread>([read = output[0], path = run.log]() {
                std::ofstream log(path, std::ios::binary);
                char buffer[4096];
                for (ssize_t got; (got = ::read(read, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR);)
                {
                    log.write(buffer, got > 0 ? got : 0);
                }
                ::close(read);
            });
            return run;
        }

        //! The run's exit code, or 128 and the signal it died of.
        static int Wait(const ToolRun& run)
        {
            int status = 0;
            while (::waitpid(run.pid, &status, 0) < 0 && errno == EINTR)
            {
            }
            if (run.logger && run.logger->joinable())
            {
                run.logger->join();
            }
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }

        static std::string Log(const ToolRun& run)
        {
            std::ifstream in(run.log, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }

        std::vector<std::string> TmpEntries() const
        {
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(Tmp()))
            {
                names.push_back(entry.path().filename().string());
            }
            return names;
        }

        //! What placements left beside the output folder (their private folders).
        std::vector<std::string> Strays() const
        {
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(Project() / "Assets"))
            {
                if (entry.path().filename() != "Importer")
                {
                    names.push_back(entry.path().filename().string());
                }
            }
            return names;
        }

    private:
        mutable int m_runs = 0;
    };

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
        //! system (a tmpfs), so that every file is copied, one step each.
        static void StopAtSteps(int signalNumber, const std::vector<int>& steps, bool elsewhere = false)
        {
            const Imports& imports = *s_imports;
            const int Steps = static_cast<int>(steps.size());
            std::vector<std::unique_ptr<Sandbox>> sandboxes;
            std::vector<ToolRun> runs;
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
                    runs.push_back(sandbox.Start(sandbox.Config(sandbox.folder.Path() / "models" / "v2" / "robot.xml"), setup));
                }
            }
            for (const bool over : { true, false })
            {
                SCOPED_TRACE(over ? "over the previous import" : "into an empty output");
                int finished = 0;
                for (int at = 0; at < Steps; ++at)
                {
                    SCOPED_TRACE("stopped at step " + std::to_string(steps[at]));
                    const std::size_t index = (over ? 0 : Steps) + at;
                    const Sandbox& sandbox = *sandboxes[index];
                    const int exitCode = Sandbox::Wait(runs[index]);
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
                    }
                    if (signalNumber != SIGKILL)
                    {
                        EXPECT_TRUE(sandbox.TmpEntries().empty());
                        EXPECT_TRUE(sandbox.Strays().empty());
                    }
                }
                // The last steps are past the end of the placement: those runs finished, so every step was stopped at.
                EXPECT_GE(finished, 1);
                EXPECT_LT(finished, Steps);
            }
            if (signalNumber == SIGKILL)
            {
                // The next run reclaims what a killed one left, in the temporary directory and beside the output.
                Sandbox& sandbox = *sandboxes[2];
                const ToolRun repair = sandbox.Start(sandbox.Config(sandbox.folder.Path() / "models" / "v2" / "robot.xml"));
                EXPECT_EQ(0, Sandbox::Wait(repair)) << Sandbox::Log(repair);
                EXPECT_EQ(imports.next, Take(sandbox.Output()));
                EXPECT_TRUE(sandbox.TmpEntries().empty());
                EXPECT_TRUE(sandbox.Strays().empty());
            }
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

    TEST_F(ImportStop, StopsWhileFilesAreCopiedFromAnotherFileSystemLeaveAWholeImport)
    {
        // Each of the model's files is a step of its own here; some of them, and past the end.
        StopAtSteps(SIGTERM, { 1, 2, 4, 7, 11, 16, 22, 25, 60 }, true);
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

    //! The processes whose parent is `parent`.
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
        ASSERT_EQ(0, ::prctl(PR_SET_CHILD_SUBREAPER, 1));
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
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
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
