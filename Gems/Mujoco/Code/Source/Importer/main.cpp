// The batch importer: imports the MJCF models a configuration file lists into
// the project's Assets folder, then waits for the asset processor.

#include <Importer/Batch/BatchDriver.h>
#include <Importer/Validation/MujocoValidationWorker.h>

#include <VqFramework/Application/Application.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Node and MuJoCo take about as long to start as the framework: start
    // them first, so that both starts overlap.
    if (argc > 1)
    {
        mujoco::MujocoValidationWorker::Shared().Launch();
    }
    VqFramework::Application application(&argc, &argv);
    application.Start(VQ::ComponentApplication::Descriptor(), VQ::ComponentApplication::StartupParameters());

    // Qt's strings and image readers want an application object; no event loop runs.
    QCoreApplication qtApplication(argc, argv);

    const int result = Mujoco::RunBatchDriver(application.GetCommandLine(), argv[0]);

    application.Stop();
    // Leave at once: the framework's and Qt's teardown has nothing left to
    // save, and the exit code must not depend on it.
    std::fflush(nullptr);
    std::_Exit(result);
}
