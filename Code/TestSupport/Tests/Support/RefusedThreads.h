#pragma once
// Makes the system refuse every new thread (and process) of the calling
// process from now on, as it does when it has no room for one: for a test's
// child process that must see how code copes when a thread cannot be started.
// A bounded address space does not do it reliably, since the threading library
// reuses the stacks of threads that have ended without asking for memory.

#include <cerrno>
#include <cstddef>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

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
} // namespace VqTest
