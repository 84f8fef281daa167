#pragma once
// How the launcher hands the validator it started to the importer it starts.
// The launcher starts node on the validator first and the importer beside it,
// so that node and MuJoCo load while the importer loads its libraries and its
// framework; it reaps both, so that neither waits for the other to end.
// node's standard input, output and error are the importer's descriptors 3, 4
// and 5; node's process id is in the importer's environment.

#include <cstddef>
#include <sys/types.h>

namespace mujoco
{
    constexpr const char* HandoffVariable = "VQ_MUJOCO_VALIDATOR";
    //! node's standard input (written), output and error (read) are here and at the next two.
    constexpr int HandoffFirstFd = 3;

    //! "VQ_MUJOCO_VALIDATOR=<pid>" into the buffer, for the importer's environment; false when it does not fit.
    bool FormatHandoff(pid_t pid, char* buffer, std::size_t size);
    //! The process id the variable's value names: a whole positive decimal number, nothing else.
    bool ParseHandoffPid(const char* text, pid_t& pid);

    struct HandedOverValidator
    {
        pid_t pid = -1;
        int input = -1;
        int output = -1;
        int errors = -1;
    };
    //! What the launcher handed over, taken: the variable leaves the environment
    //! whatever it holds, so that no child of this process takes it for its own.
    //! True only when it names a process that this process's parent started (the
    //! launcher's other child) and descriptors 3 to 5 are the pipes to it (a
    //! writable one, then two readable ones); otherwise nothing is touched.
    bool TakeHandedOverValidator(HandedOverValidator& validator);
} // namespace mujoco
