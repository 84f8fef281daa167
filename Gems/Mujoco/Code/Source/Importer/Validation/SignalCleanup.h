#pragma once
// What the importer must undo when the process is ended from outside (SIGINT,
// SIGTERM, SIGHUP or SIGQUIT): its validator child must not run on, nor its
// temporary folders stay behind. One handler serves every such task, so that
// the owners of children and of folders need not know of each other; it runs
// the tasks in the order they were added and then lets the process die of the
// signal, as it would have without the handler. Where somebody installed a
// handler of one of these signals already, it stays: that owner decides.

namespace mujoco
{
    //! Runs inside a signal handler: only async-signal-safe calls.
    using SignalCleanup = void (*)();

    //! Adds the task, once however often it is added; installs the handler
    //! on the first call. Up to eight tasks.
    void AddSignalCleanup(SignalCleanup cleanup);
} // namespace mujoco
