#pragma once
// Runs the acceptance checker (check_stage.mjs under node), which compiles a
// model with MuJoCo 3, for tests that compare with MuJoCo's own compile.

#include <Importer/Validation/ChildProcess.h>
#include <Importer/Validation/MujocoValidationWorker.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace MujocoTest
{
    //! The lines the checker prints for the operands (a mode and its files);
    //! the test fails when node cannot run it or the checker exits with a
    //! status not in okStatuses.
    inline std::vector<std::string> StageCheckerLines(const std::vector<std::string>& operands, std::vector<int> okStatuses = { 0 })
    {
        std::vector<std::string> lines;
        const char* searchPath = std::getenv("PATH");
        const std::string node = mujoco::MujocoValidationWorker::FindOnPath("node", searchPath ? searchPath : "/usr/local/bin:/usr/bin:/bin");
        std::vector<std::string> arguments{ "node", VQ_MUJOCO_CHECK_STAGE_PATH };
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
} // namespace MujocoTest
