#pragma once
// Runs part of a test in a child process whose files cannot grow past a bound,
// so that a writer meets a write refused part-way, as on a full disk, at a
// byte the test chooses: past it every write fails with EFBIG. The signal the
// kernel would send instead is ignored, so the writer sees the error.
// The body runs in the child: it reports through its result alone, never
// through test assertions, which would be lost with the child. Where the
// writer works on threads that a child would not have (jobs, workers), the
// bound is set on the test's own process for a scope instead.

#include <cerrno>
#include <functional>
#include <optional>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VqTest
{
    //! Bounds the files of this whole process, every thread, until the scope ends. Whatever else the process
    //! writes meanwhile (a log file past the bound) is refused too.
    class ScopedFileSizeBound
    {
    public:
        explicit ScopedFileSizeBound(rlim_t bytes)
        {
            m_set = ::getrlimit(RLIMIT_FSIZE, &m_before) == 0;
            if (m_set)
            {
                m_signal = ::signal(SIGXFSZ, SIG_IGN);
                rlimit bound = m_before;
                bound.rlim_cur = bytes;
                m_set = ::setrlimit(RLIMIT_FSIZE, &bound) == 0;
            }
        }
        ~ScopedFileSizeBound()
        {
            if (m_set)
            {
                ::setrlimit(RLIMIT_FSIZE, &m_before);
            }
            ::signal(SIGXFSZ, m_signal);
        }
        ScopedFileSizeBound(const ScopedFileSizeBound&) = delete;
        ScopedFileSizeBound& operator=(const ScopedFileSizeBound&) = delete;

        //! Whether the bound holds; a test cannot show anything without it.
        bool Holds() const { return m_set; }

    private:
        rlimit m_before{};
        sighandler_t m_signal = SIG_DFL;
        bool m_set = false;
    };

    //! What `body` returned in a child whose files stop at `bytes`; nothing when the child could not run it.
    inline std::optional<bool> RunWithFileSizeBound(rlim_t bytes, const std::function<bool()>& body)
    {
        const pid_t child = ::fork();
        if (child < 0)
        {
            return std::nullopt;
        }
        if (child == 0)
        {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{ bytes, bytes };
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            {
                ::_exit(2);
            }
            ::_exit(body() ? 0 : 1);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0)
        {
            if (errno != EINTR)
            {
                return std::nullopt;
            }
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        {
            return std::nullopt;
        }
        return WEXITSTATUS(status) == 0;
    }
} // namespace VqTest
