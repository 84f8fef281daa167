#pragma once
// What the importer must undo when the process is ended from outside (SIGINT,
// SIGTERM, SIGHUP or SIGQUIT): its validator child must not run on, nor its
// temporary folders stay behind. One handler serves every such task, so that
// the owners of children and of folders need not know of each other; it runs
// the tasks in the order they were added and then lets the process die of the
// signal, as it would have without the handler. Where somebody installed a
// handler of one of these signals already, it stays: that owner decides.
//
// Before the tasks run, every other thread of the process is held still (a
// signal of its own makes each wait in its handler until the process dies):
// a thread that went on writing or renaming while a folder is being removed
// would leave a file behind, or move one into a folder already removed.

#include <signal.h>

namespace mujoco
{
    //! Runs inside a signal handler: only async-signal-safe calls.
    using SignalCleanup = void (*)();

    //! Adds the task, once however often it is added; installs the handler
    //! on the first call. Up to eight tasks.
    void AddSignalCleanup(SignalCleanup cleanup);

    //! Holds back, on the calling thread, the signals that end the process and
    //! the one that holds threads still, so that a few steps that must not be
    //! cut apart (a child started and registered) finish first; the previous
    //! mask goes to `previous`, for pthread_sigmask(SIG_SETMASK, ...).
    void HoldEndingSignals(sigset_t& previous);
} // namespace mujoco
