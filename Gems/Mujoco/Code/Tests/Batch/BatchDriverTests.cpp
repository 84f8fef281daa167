// The batch driver: the usage text when no configuration is named, the
// configuration path taken from a "--local" that swallowed it as its value,
// and what a failed import prints.

#include <Importer/Batch/BatchDriver.h>
#include <Importer/Batch/MachineId.h>
#include <Importer/Batch/ValidationAhead.h>
#include <Importer/MjcfToUsd/Mjcf.h>

#include <VqCore/Settings/CommandLine.h>

#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>
#include <Tests/Support/ScopedSettingsRegistry.h>

#include <gmock/gmock.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    //! Runs the driver on the arguments (without the program's own name) and
    //! keeps what it wrote to standard error.
    int RunDriver(const std::vector<std::string>& arguments, std::string& errors)
    {
        VQStd::vector<VQStd::string> tokens;
        for (const std::string& argument : arguments)
        {
            tokens.emplace_back(argument.c_str());
        }
        VQ::CommandLine commandLine;
        commandLine.Parse(tokens);
        std::ostringstream captured;
        std::streambuf* const original = std::cerr.rdbuf(captured.rdbuf());
        const int result = Mujoco::RunBatchDriver(commandLine, "/opt/tools/MujocoImporter");
        std::cerr.rdbuf(original);
        errors = captured.str();
        return result;
    }

    //! Writes trace errors into standard error as "[error <window>] <message>",
    //! so that a test sees them in order with the driver's own lines.
    class TraceErrorsOnStandardError : public VqTest::RecordingTrace
    {
    public:
        void Error(const char*, int, const char*, const char* window, const char* format, ...) override
        {
            char text[512];
            va_list args;
            va_start(args, format);
            std::vsnprintf(text, sizeof(text), format, args);
            va_end(args);
            std::cerr << "[error " << window << "] " << text << "\n";
        }
    };

    TEST(BatchDriverTest, AFailedImportPrintsTheModelFileAndReasonFirstThenTheTrace)
    {
        MujocoTest::TempFolder folder;
        const std::filesystem::path project = folder.Path() / "proj";
        std::filesystem::create_directories(project / "Assets");
        VqFrameworkTest::ScopedSettingsRegistry registry;
        registry->Set("/ZENO/Runtime/FilePaths/SourceProjectPath", project.c_str());
        // Unique stems: the temporary folders of imports are named after them.
        const std::string unique = folder.Path().filename().string();
        const std::string good = folder.Write("models/good" + unique + ".xml", R"(<mujoco><worldbody><body><freejoint/><geom size="1"/></body></worldbody></mujoco>)");
        const std::string bad = folder.Write("models/bad" + unique + ".xml", "<mujoco><worldbody>\n<geom size=\"1\" bogus=\"1\"/></worldbody></mujoco>");
        const std::string later = folder.Write("models/later" + unique + ".xml", R"(<mujoco><worldbody><geom size="1"/></worldbody></mujoco>)");
        const std::string config = folder.Write("config.xml", "<config use_hub_cli=\"true\"><mjcf_files><file>" + good + "</file><file>" + bad +
                                                                  "</file><file>" + later + "</file></mjcf_files></config>");

        TraceErrorsOnStandardError trace;
        std::string errors;
        EXPECT_EQ(1, RunDriver({ config }, errors));

        // MuJoCo's message after the model's path, its element and line on the next line, then the trace.
        std::istringstream lines(errors);
        std::string first, second, third, rest;
        std::getline(lines, first);
        std::getline(lines, second);
        std::getline(lines, third);
        std::getline(lines, rest, '\0');
        EXPECT_THAT(first, testing::StartsWith(bad + ": XML Error: "));
        EXPECT_THAT(first, testing::HasSubstr("bogus"));
        EXPECT_EQ("Element 'geom', line 2", second);
        EXPECT_EQ("[error Mujoco] import failed", third);
        EXPECT_EQ("", rest);
        const std::filesystem::path output = project / "Assets" / "Importer";
        EXPECT_TRUE(std::filesystem::exists(output / ("good" + unique + ".usda")));
        EXPECT_FALSE(std::filesystem::exists(output / ("later" + unique + ".usda")));
    }

    //! A project with Assets below the folder, named as the project in the settings.
    struct DriverProject
    {
        MujocoTest::TempFolder folder;
        std::filesystem::path project = folder.Path() / "proj";
        VqFrameworkTest::ScopedSettingsRegistry registry;
        DriverProject()
        {
            std::filesystem::create_directories(project / "Assets");
            registry->Set("/ZENO/Runtime/FilePaths/SourceProjectPath", project.c_str());
        }
    };

    TEST(BatchDriverTest, ALineBreakInAModelsFileNameStaysInsideTheFailuresFirstLine)
    {
        DriverProject setup;
        const std::string bad = setup.folder.Write("models/two\nlines" + setup.folder.Path().filename().string() + ".xml", "<mujoco><bogus/></mujoco>");
        const std::string config = setup.folder.Write("config.xml", "<config use_hub_cli=\"true\"><mjcf_files><file>" + bad + "</file></mjcf_files></config>");
        TraceErrorsOnStandardError trace;
        std::string errors;
        EXPECT_EQ(1, RunDriver({ config }, errors));
        std::string shown = bad;
        shown.replace(shown.find('\n'), 1, "\\n");
        std::istringstream lines(errors);
        std::string first, second;
        std::getline(lines, first);
        std::getline(lines, second);
        EXPECT_THAT(first, testing::StartsWith(shown + ": XML Error: ")) << errors;
        EXPECT_EQ("Element 'bogus', line 1", second);
    }

    TEST(BatchDriverTest, AnAssetsEntryThatCannotBeUsedIsReportedWithTheSystemsReason)
    {
        DriverProject setup;
        const std::string config = setup.folder.Write("config.xml", "<config use_hub_cli=\"true\"><mjcf_files></mjcf_files></config>");
        const std::filesystem::path assets = setup.project / "Assets";
        struct Case
        {
            const char* what;
            std::function<void()> make;
            std::string error;
        };
        const Case cases[] = {
            { "missing", [] {}, "Assets directory not found under project path: " + assets.string() },
            { "a link to nothing", [&] { std::filesystem::create_symlink(setup.folder.Path() / "absent", assets); },
              "Assets directory under project path cannot be used: " + assets.string() + ": No such file or directory" },
            { "a link loop", [&] { std::filesystem::create_symlink(assets, assets); },
              "Assets directory under project path cannot be used: " + assets.string() + ": Too many levels of symbolic links" },
            { "a file", [&] { setup.folder.Write("proj/Assets", "not a folder"); },
              "Assets directory under project path cannot be used: " + assets.string() + ": Not a directory" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            std::filesystem::remove_all(assets);
            c.make();
            std::string errors;
            EXPECT_EQ(1, RunDriver({ config }, errors));
            EXPECT_EQ(c.error + "\n", errors);
        }
    }

    TEST(BatchDriverTest, TwoModelFilesOfOneNameInDifferentFoldersAreRefusedBeforeEitherIsImported)
    {
        // Model collections keep each robot's scene.xml in the robot's folder: every stage is named
        // after its file, so the second overwrote the first and the run reported both imported.
        DriverProject setup;
        const std::string name = "scene" + setup.folder.Path().filename().string() + ".xml";
        const std::string first = setup.folder.Write("models/arm/" + name, R"(<mujoco><worldbody><geom name="arm" size="1"/></worldbody></mujoco>)");
        const std::string second = setup.folder.Write("models/leg/" + name, R"(<mujoco><worldbody><geom name="leg" size="1"/></worldbody></mujoco>)");
        const std::string config = setup.folder.Write("config.xml", "<config use_hub_cli=\"true\"><mjcf_files><file>" + first + "</file><file>" + first +
                                                                        "</file><file>" + second + "</file></mjcf_files></config>");
        std::string errors;
        EXPECT_EQ(1, RunDriver({ config }, errors));
        EXPECT_THAT(errors, testing::HasSubstr(first + " and " + second + " would both be written as "));
        EXPECT_FALSE(std::filesystem::exists(setup.project / "Assets" / "Importer" / mujoco::stageFileName(std::filesystem::path(name).stem().string())));

        // The same file named twice writes the same stage twice, as before.
        const std::string twice = setup.folder.Write("again.xml", "<config use_hub_cli=\"true\"><mjcf_files><file>" + first + "</file><file>" + first +
                                                                      "</file></mjcf_files></config>");
        EXPECT_EQ(0, RunDriver({ twice }, errors)) << errors;
    }

    TEST(BatchDriverTest, TwoNamesOfAModelFileClashExactlyWhenTheyAreTwoFiles)
    {
        // Whether two names are one file is the file system's answer, not their text's:
        // "through/../robot.xml" with "through" a link into another folder is another
        // robot, whose import overwrote the first one while the run reported both.
        MujocoTest::TempFolder folder;
        const std::filesystem::path robot = folder.Write("models/robot.xml", "<mujoco/>");
        folder.Write("elsewhere/robot.xml", "<mujoco/>");
        std::filesystem::create_directories(folder.Path() / "elsewhere" / "deep");
        std::filesystem::create_symlink(folder.Path() / "elsewhere" / "deep", folder.Path() / "models" / "through");
        std::filesystem::create_symlink(robot, folder.Path() / "models" / "alias.xml");
        const std::string models = (folder.Path() / "models").string();
        struct Case
        {
            const char* what;
            std::string second;
            bool clash;
        };
        const Case cases[] = {
            { "the same text", robot.string(), false },
            { "a longer text of the same file", models + "/./robot.xml", false },
            { "the same file through its own folder's link", models + "/through/../../models/robot.xml", false },
            { "another file through a link to another folder", models + "/through/../robot.xml", true },
            { "another file of that name", (folder.Path() / "elsewhere" / "robot.xml").string(), true },
            { "a name that does not exist", models + "/absent/robot.xml", true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            const std::optional<mujoco::StageNameClash> clash = mujoco::stageNameClash({ robot.string(), c.second });
            EXPECT_EQ(c.clash, clash.has_value());
        }
        // A link of another name writes another stage: no clash whatever it leads to.
        EXPECT_FALSE(mujoco::stageNameClash({ robot.string(), models + "/alias.xml" }).has_value());
    }

    //! Every file below the folder, by its path there, with its bytes.
    std::map<std::string, std::string> FilesBelow(const std::filesystem::path& folder)
    {
        std::map<std::string, std::string> files;
        if (!std::filesystem::exists(folder))
        {
            return files;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        {
            if (entry.is_regular_file())
            {
                std::ifstream in(entry.path(), std::ios::binary);
                files[std::filesystem::relative(entry.path(), folder).string()] =
                    std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        return files;
    }

    //! What one run of the driver gave: its exit code, its lines on standard
    //! output and standard error with the trace's among them, and the files it wrote.
    struct DriverRun
    {
        int exitCode = -1;
        std::string output;
        std::string errors;
        std::map<std::string, std::string> files;
    };

    //! Writes the trace's prints and errors into standard error in order with the driver's own lines.
    class TraceOnStandardError : public TraceErrorsOnStandardError
    {
    public:
        void Printf(const char* window, const char* format, ...) override
        {
            char text[512];
            va_list args;
            va_start(args, format);
            std::vsnprintf(text, sizeof(text), format, args);
            va_end(args);
            std::cerr << "[printf " << window << "] " << text << "\n";
        }
    };

    DriverRun RunOnWorkers(DriverProject& setup, const std::string& config, VQ::s64 workers)
    {
        std::filesystem::remove_all(setup.project / "Assets" / "Importer");
        setup.registry->Set(Mujoco::ValidationAhead::WorkersSetting, workers);
        TraceOnStandardError trace;
        DriverRun run;
        std::ostringstream output;
        std::streambuf* const original = std::cout.rdbuf(output.rdbuf());
        run.exitCode = RunDriver({ config }, run.errors);
        std::cout.rdbuf(original);
        run.output = output.str();
        run.files = FilesBelow(setup.project / "Assets" / "Importer");
        return run;
    }

    // A batch validated by several MuJoCo workers writes, prints and ends as
    // one validated by one worker does, byte for byte: the models in the
    // configuration's order, each with its notes after it, and the first
    // failure ending the run with nothing of the models after it, although
    // they were validated ahead of it, written or printed.
    TEST(BatchDriverTest, ABatchOnSeveralWorkersWritesAndPrintsWhatOneWorkerDoes)
    {
        DriverProject setup;
        const std::string unique = setup.folder.Path().filename().string();
        std::vector<std::string> good;
        setup.folder.Write("models/tet.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n");
        for (int i = 0; i < 6; ++i)
        {
            // Each with a note: the lights are left out. Every other one has a
            // mesh, whose reading and conversion write lines straight to
            // standard output on the thread that converts it.
            const bool mesh = i % 2 == 1;
            good.push_back(setup.folder.Write("models/good" + std::to_string(i) + unique + ".xml",
                                              std::string("<mujoco>") + (mesh ? "<asset><mesh name=\"tet\" file=\"tet.obj\"/></asset>" : "") +
                                                  "<worldbody><light pos=\"0 0 3\"/><body pos=\"" + std::to_string(i) +
                                                  " 0 1\"><freejoint/><geom size=\"0.5\"/>" + (mesh ? "<geom type=\"mesh\" mesh=\"tet\"/>" : "") +
                                                  "</body></worldbody></mujoco>"));
        }
        const std::string refused = setup.folder.Write("models/refused" + unique + ".xml", "<mujoco><worldbody>\n<geom size=\"1\" bogus=\"1\"/></worldbody></mujoco>");
        const auto config = [&](const std::vector<std::string>& files) {
            std::string text = "<config use_hub_cli=\"true\"><mjcf_files>";
            for (const std::string& file : files)
            {
                text += "<file>" + file + "</file>";
            }
            return setup.folder.Write("config.xml", text + "</mjcf_files></config>");
        };
        // MuJoCo's plug-ins are looked for once in a process, with a line of
        // their own: before both runs, so that neither prints it.
        ASSERT_TRUE(mujoco::validateMJCF(good[0]).compiled);
        struct Case
        {
            const char* what;
            std::vector<std::string> files;
            int exitCode;
        };
        const Case cases[] = {
            { "all imported", { good[0], good[1], "", good[2], good[3], good[4], good[5] }, 0 },
            { "the third refused", { good[0], good[1], refused, good[2], good[3], good[4], good[5] }, 1 },
            { "the first refused", { refused, good[0], good[1], good[2], good[3] }, 1 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            const std::string file = config(c.files);
            const DriverRun one = RunOnWorkers(setup, file, 1);
            const DriverRun several = RunOnWorkers(setup, file, 4);
            EXPECT_EQ(one.exitCode, c.exitCode) << one.errors;
            EXPECT_EQ(several.exitCode, one.exitCode);
            EXPECT_EQ(several.output, one.output);
            if (c.exitCode == 0)
            {
                EXPECT_NE(one.output.find("[MeshScale Debug]"), std::string::npos) << "the meshes' lines are printed";
            }
            EXPECT_EQ(several.errors, one.errors);
            EXPECT_TRUE(several.files == one.files) << several.files.size() << " files against " << one.files.size();
            // Only the models before the refused one are written and printed.
            const auto failed = std::find(c.files.begin(), c.files.end(), refused);
            for (auto model = c.files.begin(); model != c.files.end(); ++model)
            {
                if (model->empty() || *model == refused)
                {
                    continue;
                }
                const std::string stem = std::filesystem::path(*model).stem().string();
                const bool before = model < failed;
                EXPECT_EQ(several.files.count(mujoco::stageFileName(stem)), before ? 1u : 0u) << stem;
                EXPECT_EQ(several.errors.find(stem) != std::string::npos, before) << stem << "\n" << several.errors;
            }
        }
    }

    TEST(BatchDriverTest, ARunThatImportsNoModelFails)
    {
        DriverProject setup;
        // Empty entries, an entry of markup instead of text, or no entry at all.
        for (const char* files : { "<file></file><file>  </file>", "<file><b>model.xml</b></file>", "" })
        {
            SCOPED_TRACE(files);
            const std::string config =
                setup.folder.Write("config.xml", std::string("<config use_hub_cli=\"true\"><mjcf_files>") + files + "</mjcf_files></config>");
            std::string errors;
            EXPECT_EQ(1, RunDriver({ config }, errors));
            EXPECT_THAT(errors, testing::HasSubstr("No model was imported: the configuration names no model file"));
        }
    }

    TEST(BatchDriverTest, ASecondModelListIsRefusedBeforeAnyModelIsImported)
    {
        // The models of a second list were dropped without a word and the run reported success.
        DriverProject setup;
        const std::string first = setup.folder.Write("models/first.xml", R"(<mujoco><worldbody><geom size="1"/></worldbody></mujoco>)");
        const std::string second = setup.folder.Write("models/second.xml", R"(<mujoco><worldbody><geom size="1"/></worldbody></mujoco>)");
        const std::string config = setup.folder.Write("config.xml", "<config use_hub_cli=\"true\"><mjcf_files><file>" + first +
                                                                        "</file></mjcf_files><mjcf_files><file>" + second + "</file></mjcf_files></config>");
        std::string errors;
        EXPECT_EQ(1, RunDriver({ config }, errors));
        EXPECT_THAT(errors, testing::HasSubstr(config + ":1: more than one mjcf_files section; list every model in the first"));
        EXPECT_FALSE(std::filesystem::exists(setup.project / "Assets" / "Importer" / "first.usda"));
    }

    TEST(BatchDriverTest, WithoutAConfigurationPrintsTheUsageText)
    {
        const std::string usage = "Usage: /opt/tools/MujocoImporter [--local] <config_file_path> \n"
                                  "Options:\n"
                                  "  --local               Use machine-specific subdirectory (sha256 of MAC)\n"
                                  "Config file example: \n"
                                  " <?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  " <config split_usd=\"false\"\n"
                                  " smooth_mesh=\"false\"\n"
                                  " smooth_ratio=\"1\"\n"
                                  " generate_global_config=\"false\"\n"
                                  " generate_lod=\"false\"\n"
                                  " use_hub_cli=\"true\">\n"
                                  "     <mjcf_files>\n"
                                  "         <file>/path/to/model1.mjcf</file>\n"
                                  "         <file>/path/to/model2.mjcf</file>\n"
                                  "         <file>/path/to/model3.mjcf</file>\n"
                                  "     </mjcf_files>\n"
                                  " </config>\n";
        // A bare --local names no configuration either.
        for (const std::vector<std::string>& arguments : { std::vector<std::string>{}, std::vector<std::string>{ "--local" } })
        {
            SCOPED_TRACE(arguments.size());
            std::string errors;
            EXPECT_EQ(RunDriver(arguments, errors), 1);
            EXPECT_EQ(errors, usage);
        }
    }

    TEST(BatchDriverTest, TakesTheConfigurationFromLocalsValueOrTheFirstPositional)
    {
        if (!Mujoco::ReadHardwareAddress())
        {
            GTEST_SKIP() << "--local needs a hardware address, and this machine has none";
        }
        MujocoTest::TempFolder folder;
        const std::filesystem::path project = folder.Path() / "proj";
        std::filesystem::create_directories(project / "Assets");
        VqFrameworkTest::ScopedSettingsRegistry registry;
        registry->Set("/ZENO/Runtime/FilePaths/SourceProjectPath", project.c_str());

        struct Case
        {
            std::vector<std::string> m_arguments;
            std::string m_config;
        };
        const std::string first = (folder.Path() / "first.xml").string();
        const std::string second = (folder.Path() / "second.xml").string();
        const Case cases[] = {
            { { "--local", first }, first },
            { { first, "--local" }, first },
            { { "--local", first, second }, second }, // the positional value wins
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_config);
            std::string errors;
            EXPECT_EQ(RunDriver(c.m_arguments, errors), 1);
            // Neither file exists: the failure names the path the driver took.
            EXPECT_EQ(errors, "Failed to load config file: " + c.m_config + "\n");
        }
    }
} // namespace
