// The batch driver up to the configuration: the usage text when no
// configuration is named, and the configuration path taken from a "--local"
// that swallowed it as its value.

#include <Importer/Batch/BatchDriver.h>
#include <Importer/Batch/MachineId.h>

#include <VqCore/Settings/CommandLine.h>

#include <Common/TempFolder.h>
#include <Tests/Support/ScopedSettingsRegistry.h>

#include <gtest/gtest.h>

#include <iostream>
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
