#pragma once
// Runs the acceptance checker (check_stage.mjs under node), which compiles a
// model with MuJoCo 3, for tests that compare with MuJoCo's own compile.

#include <Importer/MjcfToUsd/Mjcf.h>
#include <Importer/MjcfToUsd/Common/MjcfImportConfig.h>
#include <Importer/Validation/ChildProcess.h>
#include <Importer/Validation/MujocoValidationWorker.h>

#include <QString>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace MujocoTest
{
    //! MuJoCo's compile recurses on node's own stack once or more per level of
    //! nesting, and its optimised frames are larger than its first ones: the
    //! deepest chains MuJoCo takes (bodies 496 deep) ran past V8's default of
    //! 984 kB once the recursion had been optimised, so the checker failed on a
    //! stage it reads well. It gets four times that, or what the main thread's
    //! stack holds less a margin when that is smaller.
    inline std::string CheckerStackSizeOption()
    {
        std::size_t kiloBytes = 4 * 984;
        rlimit limit{};
        if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        {
            const std::size_t room = static_cast<std::size_t>(limit.rlim_cur / 1024);
            kiloBytes = std::min(kiloBytes, room > 1024 ? room - 512 : std::size_t{ 984 });
        }
        return "--stack-size=" + std::to_string(kiloBytes);
    }

    //! The lines the checker prints for the operands (a mode and its files);
    //! the test fails when node cannot run it or the checker exits with a
    //! status not in okStatuses.
    inline std::vector<std::string> StageCheckerLines(const std::vector<std::string>& operands, std::vector<int> okStatuses = { 0 })
    {
        std::vector<std::string> lines;
        const char* searchPath = std::getenv("PATH");
        const std::string node = mujoco::MujocoValidationWorker::FindOnPath("node", searchPath ? searchPath : "/usr/local/bin:/usr/bin:/bin");
        std::vector<std::string> arguments{ "node", CheckerStackSizeOption(), VQ_MUJOCO_CHECK_STAGE_PATH };
        arguments.insert(arguments.end(), operands.begin(), operands.end());
        mujoco::ChildProcess child;
        if (node.empty() || !child.Start(node, arguments))
        {
            ADD_FAILURE() << "cannot run node: " << child.Error();
            return lines;
        }
        const auto deadline = mujoco::ChildProcess::Clock::now() + std::chrono::seconds(120);
        std::string line;
        while (child.ReadLine(line, deadline) == mujoco::ChildProcess::Status::Ok)
        {
            lines.push_back(line);
        }
        const int status = child.Finish(deadline);
        const int exitStatus = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        EXPECT_NE(okStatuses.end(), std::find(okStatuses.begin(), okStatuses.end(), exitStatus))
            << "wait status " << status << ": " << child.ErrorOutput();
        return lines;
    }

    //! Imports the model file as the batch driver does (validation, reading,
    //! conversion, saving) into outputDir under the model's file name, and
    //! returns the checker's comparison of that stage with MuJoCo's compile,
    //! the checker's failures among them: one line per check, "ok   ..." or
    //! "FAIL ...". The test fails when the import does.
    inline std::vector<std::string> ImportAndCheck(const std::filesystem::path& model, const std::filesystem::path& outputDir,
                                                   ImportConfig* imported = nullptr)
    {
        ImportConfig config;
        config.mjcf_path = model.string();
        config.output_dir = outputDir.string();
        config.model_name = model.stem().string();
        config.root_prim_path = "/rootPrim";
        QString error;
        const bool ok = mujoco::createAssetFromMJCF(config, error);
        EXPECT_TRUE(ok) << error.toStdString();
        if (imported != nullptr)
        {
            *imported = config;
        }
        return ok ? StageCheckerLines({ "check", config.mjcf_path, config.output_dir }, { 0, 1 }) : std::vector<std::string>{};
    }

    //! The checker's lines that are not "ok", with its closing line.
    inline std::vector<std::string> FailedChecks(const std::vector<std::string>& lines)
    {
        std::vector<std::string> failed;
        for (const std::string& line : lines)
        {
            if (!line.starts_with("ok   ") && !line.starts_with("check_stage "))
            {
                failed.push_back(line);
            }
        }
        return failed;
    }
} // namespace MujocoTest
