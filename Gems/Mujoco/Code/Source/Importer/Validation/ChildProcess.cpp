/*
 * Runs one child over three pipes, or talks to a peer over a socket, and gives up waiting at the
 * caller's deadline. Start, Adopt and Attach each begin with Kill, so an object has one peer at a
 * time and no text left from an earlier one. Pids go into a process-wide table, which the signal
 * cleanup empties by killing and reaping; the spawn itself runs on one long-lived launcher thread.
 * ReadLine cuts lines from m_buffer and asks Pump for more, and Pump drains standard error during
 * the same wait.
 */
#include <Importer/Validation/ChildProcess.h>
#include <Importer/Validation/SignalCleanup.h>
#include <Importer/Validation/TetheredSpawn.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <utility>

namespace mujoco
{
    namespace
    {
        constexpr std::size_t MaxErrorOutput = 8192;

        // Bounded to 0..60000 so that the value fits poll's int and never means "wait for ever".
        // With 90 s left it gives 60000, and the next round 30000. A poll that returns 0 is
        // therefore no proof of a timeout: the callers look at the clock again.
        int MillisecondsUntil(ChildProcess::Clock::time_point deadline)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ChildProcess::Clock::now()).count();
            return left <= 0 ? 0 : static_cast<int>(left > 60000 ? 60000 : left);
        }

        std::string SystemError(const char* what, int error)
        {
            return std::string(what) + ": " + std::strerror(error);
        }

        // Leaves -1 behind, so that a second close does nothing instead of closing an unrelated
        // file that was given the same number since.
        void CloseFd(int& fd)
        {
            if (fd >= 0)
            {
                ::close(fd);
                fd = -1;
            }
        }

        // The children running now, for the signal handler: a process ended
        // from outside ends and reaps them first, so that none runs on
        // without its parent.
        constexpr int MaxLiveChildren = 16;
        // A slot holding 0 is free. The slots are atomics because a signal handler, which must not
        // wait for a lock, empties them while other threads fill them.
        std::atomic<pid_t> g_liveChildren[MaxLiveChildren];
        // Set once the process is being ended: no child is started any more
        // (another thread would replace a child that was just ended). A start
        // under way is waited for, so that its child is ended too.
        std::atomic<bool> g_ending{ false };
        std::atomic<int> g_starting{ 0 };

        void EndLiveChildren()
        {
            g_ending = true;
            for (int waited = 0; g_starting.load() > 0 && waited < 2000; ++waited)
            {
                // One million nanoseconds is one millisecond, so the 2000 rounds wait about two
                // seconds at most for a start under way.
                timespec pause{ 0, 1000000 };
                ::nanosleep(&pause, nullptr);
            }
            for (std::atomic<pid_t>& slot : g_liveChildren)
            {
                // The exchange takes the pid out of the table in one step, so a slot is handled
                // once even when two threads get here together.
                if (const pid_t pid = slot.exchange(0); pid > 0)
                {
                    ::kill(pid, SIGKILL);
                    int status = 0;
                    // A signal can interrupt the wait; without the retry the killed child would
                    // stay unreaped.
                    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
                    {
                    }
                }
            }
        }

        void RegisterChild(pid_t pid)
        {
            AddSignalCleanup(EndLiveChildren);
            for (std::atomic<pid_t>& slot : g_liveChildren)
            {
                // Reset for each slot: a failed compare_exchange writes the slot's value into it,
                // and the next slot would then be compared with another child's pid.
                pid_t empty = 0;
                if (slot.compare_exchange_strong(empty, pid))
                {
                    return;
                }
            }
        }

        //! After the child was reaped.
        void UnregisterChild(pid_t pid)
        {
            // Finds nothing when EndLiveChildren has already emptied the slot, which is fine.
            for (std::atomic<pid_t>& slot : g_liveChildren)
            {
                // Fresh in each round for the same reason as in RegisterChild: a failed exchange
                // overwrites it.
                pid_t expected = pid;
                if (slot.compare_exchange_strong(expected, 0))
                {
                    return;
                }
            }
        }

        //! Runs the work on the thread that starts every child. The kernel's
        //! parent-death signal follows the thread that forked, not the process:
        //! a child started by a thread that ends (a validation worker's) would
        //! be killed with it. This thread lives as long as the process, and a
        //! forked copy of the process (a test's death test) starts its own.
        void OnLauncherThread(const std::function<void()>& work)
        {
            struct Launcher
            {
                std::mutex mutex;
                std::condition_variable changed;
                // Not null while a job waits to be run. A pointer is enough, since the caller
                // stays blocked, and its function alive, until done is set.
                const std::function<void()>* work = nullptr;
                bool done = false;
            };
            // One for each process, never destroyed: its thread may wait on it
            // while the process exits. A forked copy has the parent's as the
            // parent's thread left it, waiting on it, and no thread: telling it
            // would wait for that thread's part of the condition for ever. The
            // copy makes one of its own.
            static Launcher* launcher = nullptr;
            static pid_t launcherProcess = 0;
            // There is room for one job only, so a second caller waits here until the first one's
            // job is finished.
            static std::mutex oneAtATime;
            const std::lock_guard serial(oneAtATime);
            if (launcherProcess != ::getpid())
            {
                Launcher* const own = new Launcher;
                std::thread([own]() {
                    std::unique_lock threadLock(own->mutex);
                    for (;;)
                    {
                        // The wait gives up the mutex, which lets a caller post its job; the job
                        // itself runs with the mutex held.
                        own->changed.wait(threadLock, [own]() { return own->work != nullptr; });
                        (*own->work)();
                        // Must be cleared before the next wait, whose condition would otherwise
                        // hold at once and run the same job again.
                        own->work = nullptr;
                        own->done = true;
                        own->changed.notify_all();
                    }
                }).detach();
                launcher = own;
                launcherProcess = ::getpid();
            }
            std::unique_lock lock(launcher->mutex);
            launcher->work = &work;
            launcher->done = false;
            // Both directions share one condition variable, so each side tests its own condition
            // after waking.
            launcher->changed.notify_all();
            launcher->changed.wait(lock, []() { return launcher->done; });
        }
    } // namespace

    ChildProcess::~ChildProcess()
    {
        Kill();
    }

    bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments, std::size_t sockets)
    {
        // Ends a child from an earlier Start, and closes its descriptors, before the new ones are
        // made.
        Kill();
        m_buffer.clear();
        m_errorOutput.clear();
        m_error.clear();

        // This side's ends, and the child's, moved above where they go.
        std::vector<int> ours;
        std::vector<int> theirs;
        // Used on the failure paths, where neither side of any socket pair may stay open.
        const auto closeSockets = [&ours, &theirs]() {
            for (std::vector<int>* ends : {&ours, &theirs})
            {
                for (int& fd : *ends)
                {
                    CloseFd(fd);
                }
                ends->clear();
            }
        };
        for (std::size_t index = 0; index < sockets; ++index)
        {
            int pair[2] = { -1, -1 };
            // The child's end must not sit on one of the numbers 3, 4, ... that the ends are to be
            // given there, or placing one could overwrite another that is still to be placed.
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0 || (pair[1] = MovedHigh(pair[1])) < 0)
            {
                // The error text is made before CloseFd, because close may change errno.
                m_error = SystemError("socketpair", errno);
                CloseFd(pair[0]);
                closeSockets();
                return false;
            }
            ours.push_back(pair[0]);
            theirs.push_back(pair[1]);
        }

        // Starting from -1 lets the failure path close all three pairs blindly: if the second
        // pipe2 fails, the first pair is closed and the other two are skipped.
        int input[2] = {-1, -1};
        int output[2] = {-1, -1};
        int errors[2] = {-1, -1};
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0)
        {
            m_error = SystemError("pipe", errno);
            for (int* pair : {input, output, errors})
            {
                CloseFd(pair[0]);
                CloseFd(pair[1]);
            }
            closeSockets();
            return false;
        }

        // The pointers lead into the caller's strings, which outlive the spawn. The null pointer
        // at the end marks where the list stops.
        std::vector<char*> argv;
        argv.reserve(arguments.size() + 1);
        for (const std::string& argument : arguments)
        {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);

        SpawnRequest request;
        request.program = program.c_str();
        request.argv = argv.data();
        // Of each pipe, index 0 is the reading end and 1 the writing end: the child reads its
        // input and writes the other two.
        request.input = input[0];
        request.output = output[1];
        request.errors = errors[1];
        request.sockets = theirs.data();
        request.socketCount = static_cast<int>(theirs.size());
        pid_t pid = -1;
        int result = 0;
        // Capturing locals by reference works because OnLauncherThread returns only after the job
        // has run.
        OnLauncherThread([&]() {
            // The signals that end the process wait while the child is started
            // and registered: their handler waits for a start under way, which
            // it must not interrupt on this thread.
            sigset_t previous;
            HoldEndingSignals(previous);
            // Counted before g_ending is read. Either this start sees the flag and gives up, or
            // EndLiveChildren sees the count and waits for the pid to be registered; in the other
            // order a child could slip between the two.
            ++g_starting;
            if (g_ending)
            {
                result = ECANCELED;
            }
            else
            {
                pid = SpawnTethered(request, result);
            }
            if (pid > 0)
            {
                RegisterChild(pid);
            }
            // Only after RegisterChild: once the count is down, EndLiveChildren goes through the
            // table and must find the pid there.
            --g_starting;
            pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        });

        // The child's ends are closed on this side whether or not the spawn worked. A writing end
        // left open here would keep m_output from ever reporting its end after the child has gone.
        CloseFd(input[0]);
        CloseFd(output[1]);
        CloseFd(errors[1]);
        for (int& fd : theirs)
        {
            CloseFd(fd);
        }
        // Also reached with ECANCELED when the process is being ended.
        if (result != 0)
        {
            m_error = SystemError(program.c_str(), result);
            CloseFd(input[1]);
            CloseFd(output[0]);
            CloseFd(errors[0]);
            closeSockets();
            return false;
        }
        m_sockets = std::move(ours);
        m_pid = pid;
        m_input = input[1];
        m_output = output[0];
        m_errors = errors[0];
        // No read or write may block past its deadline, even when poll's
        // answer is stale by the time the call is made.
        for (const int fd : {m_input, m_output, m_errors})
        {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        return true;
    }

    bool ChildProcess::Adopt(pid_t pid, int input, int output, int errors)
    {
        // As in Start, whatever the object talked to before is ended first.
        Kill();
        m_buffer.clear();
        m_errorOutput.clear();
        m_error.clear();
        // Close-on-exec from now on: no later child of this process inherits them.
        m_input = MovedHigh(input);
        m_output = MovedHigh(output);
        m_errors = MovedHigh(errors);
        // One failed move gives up the whole handover; CloseAll closes those that did move and
        // skips the negative ones.
        if (m_input < 0 || m_output < 0 || m_errors < 0)
        {
            m_error = SystemError("fcntl", errno);
            CloseAll();
            return false;
        }
        for (const int fd : {m_input, m_output, m_errors})
        {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        // Set only once all the descriptors are in place, so the failure path above leaves no pid
        // that a later Kill would signal.
        m_pid = pid;
        RegisterChild(pid);
        return true;
    }

    // Writes first and polls only when the pipe is full, so a short text goes out even at a
    // deadline that has passed. After TimedOut or Failed a part of the text may already be with
    // the child, and sending it again would not repair the line.
    ChildProcess::Status ChildProcess::Write(const std::string& text, Clock::time_point deadline)
    {
        if (m_input < 0)
        {
            return Status::Closed;
        }
        // A child that has gone makes the write raise SIGPIPE, which would end
        // the caller: hold the signal back on this thread and swallow it.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        sigset_t previous;
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);

        Status status = Status::Ok;
        std::size_t written = 0;
        while (written < text.size())
        {
            const ssize_t count = ::write(m_input, text.data() + written, text.size() - written);
            if (count > 0)
            {
                written += static_cast<std::size_t>(count);
                continue;
            }
            if (count < 0 && errno == EINTR)
            {
                continue;
            }
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            {
                pollfd ready{m_input, POLLOUT, 0};
                const int waited = ::poll(&ready, 1, MillisecondsUntil(deadline));
                // Any other result of poll leads back to write, which either goes on or gives the
                // real error.
                if (waited == 0 && Clock::now() >= deadline)
                {
                    status = Status::TimedOut;
                    break;
                }
                continue;
            }
            // A reader that has gone is an ordinary end for the caller; every other error is kept
            // in m_error.
            status = (count < 0 && (errno == EPIPE || errno == ECONNRESET)) ? Status::Closed : Status::Failed;
            if (status == Status::Failed)
            {
                m_error = SystemError("write", errno);
            }
            break;
        }

        // The pending SIGPIPE has to be taken before the old mask comes back, or it would be
        // delivered at that moment. The zero timeout takes what is pending and does not wait.
        if (status == Status::Closed)
        {
            timespec now{0, 0};
            while (sigtimedwait(&pipeSignal, nullptr, &now) == SIGPIPE)
            {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return status;
    }

    // Ok means that at least one byte was added to m_buffer. Standard error alone does not end the
    // wait, but it has to be read here: a child blocked on a full error pipe would never get to
    // write its answer.
    ChildProcess::Status ChildProcess::Pump(Clock::time_point deadline)
    {
        for (;;)
        {
            pollfd fds[2] = {{m_output, POLLIN, 0}, {m_errors, POLLIN, 0}};
            // m_errors is -1 for an attached socket and after standard error has ended; only the
            // output is polled then.
            const nfds_t count = m_errors >= 0 ? 2 : 1;
            const int ready = ::poll(fds, count, MillisecondsUntil(deadline));
            if (ready < 0)
            {
                if (errno == EINTR)
                {
                    continue;
                }
                m_error = SystemError("poll", errno);
                return Status::Failed;
            }
            if (ready == 0)
            {
                if (Clock::now() >= deadline)
                {
                    return Status::TimedOut;
                }
                continue;
            }
            char chunk[4096];
            // POLLHUP counts too, since the end of a pipe is only learned by a read that returns
            // 0.
            if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            {
                const ssize_t got = ::read(m_errors, chunk, sizeof(chunk));
                if (got > 0)
                {
                    m_errorOutput.append(chunk, static_cast<std::size_t>(got));
                    if (m_errorOutput.size() > MaxErrorOutput)
                    {
                        // Drops the oldest text: 8000 bytes kept plus a chunk of 4096 make 12096,
                        // so the first 3904 go and 8192 stay.
                        m_errorOutput.erase(0, m_errorOutput.size() - MaxErrorOutput);
                    }
                }
                else if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
                {
                    // An ended pipe left in the poll set would report a hang-up at once each time,
                    // and the loop would spin while it waits for output.
                    CloseFd(m_errors);
                }
            }
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
            {
                const ssize_t got = ::read(m_output, chunk, sizeof(chunk));
                if (got > 0)
                {
                    m_buffer.append(chunk, static_cast<std::size_t>(got));
                    return Status::Ok;
                }
                // A socket whose other end went with unread data resets instead of ending.
                if (got == 0 || (got < 0 && errno == ECONNRESET))
                {
                    return Status::Closed;
                }
                // An interrupted or empty read is no failure; the loop polls again.
                if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
                {
                    m_error = SystemError("read", errno);
                    return Status::Failed;
                }
            }
        }
    }

    ChildProcess::Status ChildProcess::ReadLine(std::string& line, Clock::time_point deadline)
    {
        if (m_output < 0)
        {
            return Status::Closed;
        }
        for (;;)
        {
            // Lines already in the buffer are served without looking at the deadline. From "a\nbc"
            // the caller gets "a" and "bc" stays; an unfinished line waits there for a later call,
            // also after a timeout.
            const std::size_t end = m_buffer.find('\n');
            if (end != std::string::npos)
            {
                line.assign(m_buffer, 0, end);
                m_buffer.erase(0, end + 1);
                return Status::Ok;
            }
            const Status status = Pump(deadline);
            if (status != Status::Ok)
            {
                return status;
            }
        }
    }

    void ChildProcess::CloseInput()
    {
        CloseFd(m_input);
    }

    void ChildProcess::CloseAll()
    {
        CloseFd(m_input);
        CloseFd(m_output);
        CloseFd(m_errors);
        for (int& fd : m_sockets)
        {
            CloseFd(fd);
        }
        m_sockets.clear();
        m_attached = false;
    }

    int ChildProcess::TakeSocket(std::size_t index)
    {
        if (index >= m_sockets.size())
        {
            return -1;
        }
        // The -1 left in the list keeps CloseAll from closing a descriptor that now belongs to the
        // caller.
        return std::exchange(m_sockets[index], -1);
    }

    void ChildProcess::Attach(int socket)
    {
        Kill();
        m_buffer.clear();
        m_errorOutput.clear();
        m_error.clear();
        if (socket < 0)
        {
            // The object is then left without a peer, and IsRunning is false.
            return;
        }
        m_input = socket;
        // A second descriptor for the same socket, so that input and output can be closed one by
        // one like the two pipes. The non-blocking flag set below holds for both, as they share
        // one open file description.
        m_output = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
        if (m_output < 0)
        {
            m_error = SystemError("dup", errno);
            CloseFd(m_input);
            return;
        }
        m_attached = true;
        ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    }

    // Shuts the connection down instead of closing the descriptors: a number closed here could be
    // reused while the other thread still reads from it.
    void ChildProcess::Interrupt()
    {
        if (m_attached && m_input >= 0)
        {
            ::shutdown(m_input, SHUT_RDWR);
        }
    }

    void ChildProcess::Kill()
    {
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            // An adopted child is the launcher's to reap, so waitpid fails with ECHILD here and
            // the loop ends.
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR)
            {
            }
            // Comes after the reaping: until then the signal cleanup must still be able to find
            // the child.
            UnregisterChild(m_pid);
            m_pid = -1;
        }
        CloseAll();
    }

    int ChildProcess::Finish(Clock::time_point deadline)
    {
        if (m_pid <= 0)
        {
            CloseAll();
            return -1;
        }
        // A child that reads until the end of its input needs this to end by itself; without it
        // the loop below would run to the deadline.
        CloseInput();
        int status = 0;
        for (;;)
        {
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid)
            {
                UnregisterChild(m_pid);
                m_pid = -1;
                CloseAll();
                return status;
            }
            // Nothing to wait for, as with an adopted child: Kill below ends it without using up
            // the deadline.
            if (done < 0 && errno != EINTR)
            {
                break;
            }
            if (Clock::now() >= deadline)
            {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        Kill();
        return -1;
    }
} // namespace mujoco
