#pragma once
// Starting a program as a child tethered to the thread that starts it, with
// its standard streams (and more descriptors) given: what both the importer's
// children and its launcher need, with no more than system calls.

#include <csignal>
#include <sys/types.h>

namespace mujoco
{
    //! What the child of one start is to be: everything prepared before
    //! the fork, since the child may only make system calls.
    struct SpawnRequest
    {
        const char* program = nullptr;
        char* const* argv = nullptr;
        //! The child's standard input, output and error; each given as its own
        //! number (STDIN_FILENO for input) is this process's, left as it is.
        int input = -1;
        int output = -1;
        int errors = -1;
        //! The child's ends of its sockets, each above the descriptors
        //! they go to, so that none is overwritten before it is moved.
        const int* sockets = nullptr;
        int socketCount = 0;
        //! The child's environment; null for this process's own.
        char* const* environment = nullptr;
        //! Signals this process ignores stay ignored in the child (as a shell's
        //! background job has them); otherwise every signal is put back to its default.
        bool keepIgnoredSignals = false;
        //! Sent to the child when the thread that started it ends.
        int deathSignal = SIGKILL;
    };

    //! Descriptors at and above this one are free of the ones a child's
    //! sockets go to (3 and the next ones, at most 16 of them).
    constexpr int FirstHighFd = 64;

    //! The descriptor moved to FirstHighFd or above (still close-on-exec);
    //! -1, the old one closed, when that fails.
    int MovedHigh(int fd);

    //! Starts the child sharing this process's memory until it executes the
    //! program (vfork), so that starting node stays as cheap as a spawn.
    //! Before that the child asks the kernel to kill it when its parent
    //! goes (PR_SET_PDEATHSIG), and gives up when the parent is gone
    //! already: a child must never outlive the importer, however the
    //! importer ends, SIGKILL included. Returns the child's id, or -1 with
    //! the system's error in `error`. The child's own failure comes back
    //! through a pipe that its exec closes, not through memory the two
    //! share: a vfork may be a plain fork (a sanitizer's, an emulator's),
    //! and a failed exec must still be the start's failure.
    pid_t SpawnTethered(const SpawnRequest& request, int& error);
} // namespace mujoco
