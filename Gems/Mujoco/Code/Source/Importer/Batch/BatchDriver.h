#pragma once
// The batch tool's work between start-up and shut-down: checks the project,
// picks the output folder, imports every model the configuration lists and
// then hands over to the asset processor. Every outcome is one flushed line
// on standard output or standard error; a model that fails to import ends the
// run with "<model file>: <reason>" (the reader's "<model file>:<line>: ...")
// as its first line, the reason's further lines after it (MuJoCo's element
// and line), then the trace's error "import failed".

namespace VQ
{
    class CommandLine;
}

namespace Mujoco
{
    //! Returns the exit code: 0 for success, 1 for every failure.
    //! programPath is the first argument as invoked, for the usage text.
    int RunBatchDriver(const VQ::CommandLine& commandLine, const char* programPath);
} // namespace Mujoco
