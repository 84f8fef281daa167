/*
 * Starts a program in a vforked child and reports a failed start as the child's errno.
 * SpawnTethered blocks all signals, opens a close-on-exec pipe and forks; the child sets up
 * signals, death signal and descriptors, then executes the program or writes its errno into the
 * pipe. The parent restores its mask and reads: end of file means the program runs, a whole int
 * means the child failed and is reaped. The child may be using the parent's memory, so it leaves
 * only through execve or _exit.
 */
#include <Importer/Validation/TetheredSpawn.h>

#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mujoco
{
    int MovedHigh(int fd)
    {
        // Takes the lowest free number from FirstHighFd up: with 64 and 65 in use, the copy is 66.
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, FirstHighFd);
        ::close(fd);
        return moved;
    }

    __attribute__((noinline)) pid_t SpawnTethered(const SpawnRequest& request, int& error)
    {
        // Nothing may reach the child's copy of this process's handlers
        // before it has put every signal back to its default.
        sigset_t all;
        sigfillset(&all);
        sigset_t previous;
        pthread_sigmask(SIG_SETMASK, &all, &previous);
        const pid_t parent = ::getpid();
        int failure[2] = { -1, -1 };
        // With sockets to place, the pipe's write end must leave the low numbers: pipe2 may return
        // 3 and 4, which the child's dup2 calls overwrite, and a later failure could no longer be
        // reported.
        if (::pipe2(failure, O_CLOEXEC) != 0 || (request.socketCount > 0 && (failure[1] = MovedHigh(failure[1])) < 0))
        {
            error = errno;
            if (failure[0] >= 0)
            {
                ::close(failure[0]);
            }
            pthread_sigmask(SIG_SETMASK, &previous, nullptr);
            return -1;
        }
        const auto failChild = [&failure](int childError) {
            (void)!::write(failure[1], &childError, sizeof childError);
            ::_exit(127);
        };
        const pid_t pid = ::vfork();
        if (pid == 0)
        {
            struct sigaction defaults = {};
            defaults.sa_handler = SIG_DFL;
            for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
            {
                struct sigaction current = {};
                if (request.keepIgnoredSignals && ::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
                {
                    continue;
                }
                ::sigaction(signalNumber, &defaults, nullptr);
            }
            // The death signal comes only for a parent that ends after this call; one that ended
            // before shows in the changed parent id.
            if (::prctl(PR_SET_PDEATHSIG, request.deathSignal) != 0 || ::getppid() != parent)
            {
                failChild(ECHILD);
            }
            // A stream given as the one it goes to stays as it is, open or not.
            const int streams[3][2] = { { request.input, STDIN_FILENO }, { request.output, STDOUT_FILENO }, { request.errors, STDERR_FILENO } };
            for (const auto& stream : streams)
            {
                // The copy dup2 makes is not close-on-exec, so it stays open in the program even
                // where the original closes.
                if (stream[0] != stream[1] && ::dup2(stream[0], stream[1]) < 0)
                {
                    failChild(errno);
                }
            }
            for (int socketIndex = 0; socketIndex < request.socketCount; ++socketIndex)
            {
                if (::dup2(request.sockets[socketIndex], STDERR_FILENO + 1 + socketIndex) < 0)
                {
                    failChild(errno);
                }
            }
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execve(request.program, request.argv, request.environment != nullptr ? request.environment : environ);
            failChild(errno);
        }
        // Saved at once, since the close below may change errno.
        const int forkError = errno;
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        ::close(failure[1]);
        if (pid < 0)
        {
            ::close(failure[0]);
            error = forkError;
            return -1;
        }
        // Nothing to read once the program runs (the exec closed the pipe); the child's errno otherwise.
        int childError = 0;
        ssize_t got = 0;
        while ((got = ::read(failure[0], &childError, sizeof childError)) < 0 && errno == EINTR)
        {
        }
        ::close(failure[0]);
        if (got != static_cast<ssize_t>(sizeof childError))
        {
            childError = 0;
        }
        if (childError != 0)
        {
            // It never ran the program: reaped here, its failure is the start's.
            int status = 0;
            // Signals are unblocked again here, so one may interrupt the wait; without the retry
            // the child could stay a zombie.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
            {
            }
            error = childError;
            return -1;
        }
        return pid;
    }
} // namespace mujoco
