#pragma once
// A program started without a shell, its arguments passed as a vector, with
// its standard input, output and error on pipes. Reads and writes take a
// deadline, so that a child that stops answering never stalls the caller; the
// child is killed and reaped when the object goes, and when the process is
// ended by SIGINT, SIGTERM, SIGHUP or SIGQUIT (SignalCleanup.h), so that it
// never outlives this process.

#include <chrono>
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace mujoco
{
    class ChildProcess
    {
    public:
        using Clock = std::chrono::steady_clock;

        enum class Status
        {
            Ok,
            TimedOut,
            Closed, //!< the child closed its end (it exited or is exiting)
            Failed, //!< a system call failed; see Error()
        };

        ChildProcess() = default;
        ~ChildProcess();
        ChildProcess(const ChildProcess&) = delete;
        ChildProcess& operator=(const ChildProcess&) = delete;

        //! Starts the program at this path (no search along PATH) with these
        //! arguments; arguments[0] is the program's own name. False with
        //! Error() set when it cannot be started. `sockets`: that many stream
        //! sockets more, the child's ends at file descriptors 3, 4, ...; this
        //! side's are handed out by TakeSocket.
        bool Start(const std::string& program, const std::vector<std::string>& arguments, std::size_t sockets = 0);
        //! Talks to a child that this process did not start: its launcher
        //! started it and handed over the other ends of its standard streams
        //! (ValidatorHandoff.h), which become this side's, moved up and out of
        //! the way of the low descriptors. Kill and Finish end the child; its
        //! parent, the launcher, reaps it. False with Error() set when the
        //! descriptors cannot be taken; they are closed then.
        bool Adopt(pid_t pid, int input, int output, int errors);
        //! This side's end of the started child's socket at descriptor 3 +
        //! index, now the caller's to close; -1 when there is none (any more).
        int TakeSocket(std::size_t index);
        //! Talks over this socket (its own from now on) instead of a child of
        //! its own: writes and reads go to whatever holds the other end, Kill
        //! and Finish close it. No process id, no standard error.
        void Attach(int socket);
        //! From any thread, while another may read or write: an attached
        //! socket is shut down, so that a read under way ends as Closed.
        void Interrupt();
        bool IsRunning() const { return m_pid > 0 || (m_attached && m_input >= 0); }
        //! The child's process id until it is reaped; -1 when none.
        pid_t Pid() const { return m_pid; }

        //! Writes all of the text to the child's standard input.
        Status Write(const std::string& text, Clock::time_point deadline);
        //! Reads one line of standard output, without its newline.
        Status ReadLine(std::string& line, Clock::time_point deadline);
        //! Closes the child's standard input: a filter then ends by itself.
        void CloseInput();

        //! Kills the child and reaps it.
        void Kill();
        //! Closes the input and waits until the deadline for the child to end,
        //! then kills it. Returns the exit status as waitpid gives it, or -1.
        int Finish(Clock::time_point deadline);

        //! What the child wrote to standard error so far (its last few kilobytes).
        const std::string& ErrorOutput() const { return m_errorOutput; }
        const std::string& Error() const { return m_error; }

    private:
        void CloseAll();
        //! Waits for output or error data until the deadline; drains standard error.
        Status Pump(Clock::time_point deadline);

        pid_t m_pid = -1;
        bool m_attached = false;
        std::vector<int> m_sockets;
        int m_input = -1;
        int m_output = -1;
        int m_errors = -1;
        std::string m_buffer;
        std::string m_errorOutput;
        std::string m_error;
    };
} // namespace mujoco
