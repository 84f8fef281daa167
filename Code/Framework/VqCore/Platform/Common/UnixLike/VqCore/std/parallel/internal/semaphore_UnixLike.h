#pragma once
// The semaphore over two unnamed, process-private POSIX semaphores: one holds
// the available units, the other the room left under the maximum count.

#include <VqCore/Debug/Report.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <semaphore.h>

namespace VQStd
{
    class semaphore
    {
    public:
        semaphore(unsigned int initialCount, unsigned int maximumCount)
        {
            int result = sem_init(&m_semaphore, 0, initialCount);
            VQ_Assert(result == 0, "sem_init error %s\n", strerror(errno));
            result = sem_init(&m_maxCountSemaphore, 0, maximumCount);
            VQ_Assert(result == 0, "sem_init error for max count semaphore %s\n", strerror(errno));
        }

        ~semaphore()
        {
            int result = sem_destroy(&m_semaphore);
            VQ_Assert(result == 0, "sem_destroy error %s\n", strerror(errno));
            result = sem_destroy(&m_maxCountSemaphore);
            VQ_Assert(result == 0, "sem_destroy error for max count semaphore:%s\n", strerror(errno));
        }

        semaphore(const semaphore&) = delete;
        semaphore& operator=(const semaphore&) = delete;

        void acquire()
        {
            int result = sem_post(&m_maxCountSemaphore);
            VQ_Assert(result == 0, "post error for max count semaphore:%s\n", strerror(errno));
            // A caught signal ends the platform's wait early: the unit is still to be waited for.
            do
            {
                result = sem_wait(&m_semaphore);
            } while (result != 0 && errno == EINTR);
            if (result != 0 && errno == EINVAL)
            {
                VQ_Assert(false, "sem_wait error %s\n", strerror(errno));
            }
        }

        //! Waits up to the duration for one unit; false on time-out.
        template<class Rep, class Period>
        bool try_acquire_for(std::chrono::duration<Rep, Period> duration)
        {
            // A deadline already passed; a negative one would make the deadline invalid. The longest
            // durations (a wait for good) are more microseconds than a count holds: converted as they
            // stand they wrap round to a deadline already past, so they wait some hundred thousand years.
            constexpr long long LongestWait = std::chrono::microseconds::max().count() / 2;
            long long micro = 0;
            if (duration > duration.zero())
            {
                micro = std::chrono::duration<double, std::micro>(duration).count() >= static_cast<double>(LongestWait)
                    ? LongestWait
                    : std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
            }
            timespec deadline;
            if (clock_gettime(CLOCK_REALTIME, &deadline) != 0)
            {
                VQ_Assert(false, "clock_gettime error %s\n", strerror(errno));
            }
            deadline.tv_sec += static_cast<time_t>(micro / 1'000'000);
            deadline.tv_nsec += static_cast<long>((micro % 1'000'000) * 1000);
            if (deadline.tv_nsec >= 1'000'000'000L)
            {
                deadline.tv_sec += 1;
                deadline.tv_nsec -= 1'000'000'000L;
            }
            int result;
            do
            {
                result = sem_timedwait(&m_semaphore, &deadline);
            } while (result != 0 && errno == EINTR);
            if (result == 0)
            {
                // The unit taken makes room under the maximum count, as in acquire: without it
                // every timed acquire would use up one release for good, and once the maximum
                // count of them had been made, every later release would wait for ever.
                result = sem_post(&m_maxCountSemaphore);
                VQ_Assert(result == 0, "post error for max count semaphore:%s\n", strerror(errno));
                return true;
            }
            if (errno == EINVAL)
            {
                VQ_Assert(false, "sem_timedwait error %s\n", strerror(errno));
            }
            return false;
        }

        void release(unsigned int count = 1)
        {
            // Each unit takes its own room, as each acquire gives one back: one wait for several units let
            // the count run past the maximum, and a release of nothing used a room up for good.
            for (unsigned int i = 0; i < count; ++i)
            {
                int result;
                // As in acquire: a signal must not let the release past the maximum count.
                do
                {
                    result = sem_wait(&m_maxCountSemaphore);
                } while (result != 0 && errno == EINTR);
                if (result != 0)
                {
                    VQ_Assert(false, "sem_wait error for max count semaphore: %s\n", strerror(errno));
                    break;
                }
                result = sem_post(&m_semaphore);
                if (result != 0)
                {
                    VQ_Assert(false, "sem_post error: %s\n", strerror(errno));
                    break;
                }
            }
        }

    private:
        sem_t m_semaphore;
        sem_t m_maxCountSemaphore;
    };
} // namespace VQStd
