#pragma once
// The framework application of the batch importer. A batch run reads a
// configuration, converts its models and, without use_hub_cli, waits for the
// asset processor: of the framework's system components it needs only the
// asset system's connection. The others (jobs, streaming, scripts, slices,
// scenes, input, ...) would each be started and stopped again for nothing,
// and every start and stop lies on the path of a run that MuJoCo's own start
// already makes long.

#include <VqFramework/Application/Application.h>

namespace Mujoco
{
    class BatchApplication : public VqFramework::Application
    {
    public:
        using VqFramework::Application::Application;

        VQStd::vector<VQ::Uuid> GetRequiredSystemComponents() const override;
    };
} // namespace Mujoco
