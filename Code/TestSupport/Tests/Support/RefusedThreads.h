#pragma once
// Makes the system refuse every new thread (and process) of the calling
// process from now on, as it does when it has no room for one, or every thread
// after a few: for a test's child process that must see how code copes when a
// thread cannot be started.
// A bounded address space does not do it reliably, since the threading library
// reuses the stacks of threads that have ended without asking for memory.

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <thread>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace VqTest
{
    //! True when the refusal is in place; the process cannot lift it again.
    inline bool RefuseNewThreads()
    {
        sock_filter program[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 2, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EAGAIN & SECCOMP_RET_DATA)),
        };
        const sock_fprog filter{ static_cast<unsigned short>(sizeof(program) / sizeof(program[0])), program };
        return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
    }

    //! Lets the calling thread (and the threads it starts from now on) start
    //! `allowed` more threads and refuses every one after them, as the system
    //! does when its room for threads runs out halfway through; processes are
    //! still started. Threads that run already are not held to it. Called once
    //! in a process; true when the refusal is in place, which the process
    //! cannot lift again.
    inline bool RefuseThreadsAfter(unsigned allowed)
    {
        // The threading library falls back from clone3, whose flags a filter
        // cannot read, to clone, whose flags say whether a thread is asked for:
        // each thread is then put to the answering thread below.
        sock_filter program[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        const sock_fprog filter{ static_cast<unsigned short>(sizeof(program) / sizeof(program[0])), program };
        // Started before the filter, so that it is not held to it itself; never ends.
        static std::atomic<int> listener{ -1 };
        std::thread(
            [allowed]
            {
                int fd = -1;
                while ((fd = listener.load()) == -1)
                {
                    std::this_thread::yield();
                }
                if (fd < 0)
                {
                    return;
                }
                unsigned started = 0;
                for (;;)
                {
                    seccomp_notif request{};
                    if (::ioctl(fd, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0)
                    {
                        continue; // interrupted, or the asking thread went meanwhile
                    }
                    seccomp_notif_resp response{};
                    response.id = request.id;
                    if (started < allowed)
                    {
                        ++started;
                        response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
                    }
                    else
                    {
                        response.error = -EAGAIN;
                    }
                    ::ioctl(fd, SECCOMP_IOCTL_NOTIF_SEND, &response);
                }
            })
            .detach();
        const int fd = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
            ? static_cast<int>(::syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter))
            : -1;
        listener.store(fd < 0 ? -2 : fd);
        return fd >= 0;
    }
} // namespace VqTest
