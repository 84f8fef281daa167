// The batch importer: imports the MJCF models a configuration file lists into
// the project's Assets folder, then waits for the asset processor.

#include <Importer/Batch/BatchApplication.h>
#include <Importer/Batch/BatchDriver.h>
#include <Importer/Batch/BatchTraceOutput.h>
#include <Importer/Validation/MujocoValidationWorker.h>

#include <VqCore/IO/FileIO.h>
#include <VqFramework/Application/Application.h>

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    // A file-size limit (ulimit -f) makes a write fail with "File too large"
    // instead of killing the tool: the model fails with that reason and
    // leaves nothing behind. The validator child gets the default back.
    std::signal(SIGXFSZ, SIG_IGN);
    // Node and MuJoCo take about as long to start as the framework: start
    // them first, so that both starts overlap.
    if (argc > 1)
    {
        mujoco::MujocoValidationWorker::Shared().Launch();
    }
    Mujoco::BatchApplication application(&argc, &argv);
    application.Start(VQ::ComponentApplication::Descriptor(), VQ::ComponentApplication::StartupParameters());

    // A user reads the trace's reports on standard error as "<severity>: <window>:
    // <message>"; where in the source each came from goes to the log file.
    Mujoco::BatchTraceOutput traceOutput(std::cerr);
    if (const VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance(); fileIO != nullptr)
    {
        if (const char* logFolder = fileIO->GetAlias("@log@"); logFolder != nullptr)
        {
            traceOutput.OpenLog(logFolder);
        }
    }

    // Qt's strings and image readers want an application object; no event loop runs.
    QCoreApplication qtApplication(argc, argv);

    const int result = Mujoco::RunBatchDriver(application.GetCommandLine(), argv[0]);

    // The validator goes with the run: ended and reaped here, it neither
    // runs on after the tool has exited nor is left for somebody else to reap.
    mujoco::MujocoValidationWorker::Shared().End();

    // Leave at once: every output is written and every temporary folder gone
    // by now. Stopping the framework (its components, its modules) and Qt's
    // teardown would only free what the exit frees, on the path of the run,
    // and the exit code must not depend on them.
    std::fflush(nullptr);
    std::_Exit(result);
}
