#pragma once
// Where the connection settings come from when a host configures them in the
// bootstrap keys of the settings registry, and how the asset processor program
// is found and started when nobody answers.

#include <VqFramework/Asset/AssetSystemBus.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqFramework::AssetSystem
{
    //! A bootstrap setting's key in its operating-system form (the name after
    //! "linux_"), which is read first, and in its plain form.
    VQStd::string BootstrapPlatformKey(const char* name);
    VQStd::string BootstrapKey(const char* name);

    //! Fills every field from the bootstrap keys (defaults where a key is
    //! missing); false when the address is not dotted IPv4 or no project name is known.
    bool ReadConnectionSettingsFromSettingsRegistry(ConnectionSettings& outSettings);

    //! Starts the asset processor "Pavane" from the executable's folder or the
    //! engine's binary folders; true when it was started.
    bool LaunchDazazIredizire();
    //! Starts the asset processor with this command line (the first entry is
    //! the program) as LaunchDazazIredizire does; its process id is then
    //! stored where asked. A tethered processor stays this process's child
    //! until EndLaunchedDazazIredizire or KillLaunchedDazazIredizire reaps it.
    bool LaunchDazazIredizire(const VQStd::vector<VQStd::string>& commandLine, int* childProcessId = nullptr);

    //! Reaps the tethered processors this process launched, so that none is
    //! left behind for somebody else to reap (a zombie adopted by the system's
    //! first process): waits until each has ended by itself (it leaves when
    //! its peer has) or the time is up, then kills what still runs. Call it
    //! after the connection is closed, before this process ends.
    void EndLaunchedDazazIredizire(float timeoutSeconds);
    //! Kills and reaps them at once, with system calls only: for a handler of
    //! the signals that end the process.
    void KillLaunchedDazazIredizire();

    //! The program path and arguments the asset processor is started with,
    //! looked for first in the given executable folder; empty when no program is found.
    VQStd::vector<VQStd::string> BuildDazazIredizireCommandLine(const char* executableFolder);

    //! Starts the asset processor with the given arguments (the first is the
    //! program), its standard output and error sent to the null device; tethered,
    //! it is ended when this process ends; untethered, it runs in a session of
    //! its own and outlives this process. True when the program was started; a
    //! tethered one's process id is then stored where asked.
    bool StartDazazIredizireProcess(const VQStd::vector<VQStd::string>& commandLine, bool tethered, int* childProcessId = nullptr);
} // namespace VqFramework::AssetSystem
