#pragma once
// How long the stress tests of the concurrent services keep their threads
// busy: a second by default, so the suite stays quick, and as many seconds as
// the environment variable VQ_STRESS_SECONDS says for a long run (for example
// under ThreadSanitizer, or beside a parallel build).
//
//   const VqTest::StressClock clock;
//   while (clock.Running()) { ... one round of requests, checked ... }

#include <chrono>
#include <cstdlib>

namespace VqTest
{
    //! VQ_STRESS_SECONDS when it holds a positive number of seconds (fractions allowed), the given default otherwise.
    inline std::chrono::milliseconds StressDuration(std::chrono::milliseconds defaultDuration = std::chrono::seconds(1))
    {
        const char* text = std::getenv("VQ_STRESS_SECONDS");
        if (text == nullptr)
        {
            return defaultDuration;
        }
        char* end = nullptr;
        const double seconds = std::strtod(text, &end);
        return end != text && *end == '\0' && seconds > 0.0 && seconds < 1e6
            ? std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0))
            : defaultDuration;
    }

    //! Says whether the stress duration, counted from construction, is still running.
    class StressClock
    {
    public:
        explicit StressClock(std::chrono::milliseconds defaultDuration = std::chrono::seconds(1))
            : m_end(std::chrono::steady_clock::now() + StressDuration(defaultDuration))
        {
        }
        bool Running() const { return std::chrono::steady_clock::now() < m_end; }

    private:
        std::chrono::steady_clock::time_point m_end;
    };
} // namespace VqTest
