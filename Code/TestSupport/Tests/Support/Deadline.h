#pragma once
// A deadline that ends a hung test instead of letting it block the suite to
// its time limit without saying where: armed for its lifetime, it aborts the
// process, naming what did not finish, once the limit has passed.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace VqTest
{
    class Deadline
    {
    public:
        explicit Deadline(std::string what, std::chrono::seconds limit = std::chrono::seconds(20))
            : m_what(std::move(what))
            , m_watcher(
                  [this, limit]
                  {
                      std::unique_lock<std::mutex> lock(m_mutex);
                      if (!m_condition.wait_for(lock, limit, [this] { return m_disarmed; }))
                      {
                          std::fprintf(stderr, "Deadline passed: %s did not finish\n", m_what.c_str());
                          std::abort();
                      }
                  })
        {
        }
        ~Deadline()
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_disarmed = true;
            }
            m_condition.notify_one();
            m_watcher.join();
        }
        Deadline(const Deadline&) = delete;
        Deadline& operator=(const Deadline&) = delete;

    private:
        std::string m_what;
        std::mutex m_mutex;
        std::condition_variable m_condition;
        bool m_disarmed = false;
        std::thread m_watcher;
    };
} // namespace VqTest
