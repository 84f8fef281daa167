#pragma once
// One way of moving messages between two ends on loopback, timed the same way
// for our transports and their peers: a round trip of one message, and a bulk
// send of many messages until the far end holds them all.

#include <cstddef>
#include <string>

namespace VqBenchmark
{
    class Link
    {
    public:
        virtual ~Link() = default;
        //! Sends one message of the size and returns once its echo is back.
        virtual void RoundTrip(std::size_t bytes) = 0;
        //! Sends count messages of the size and returns once the far end has received every byte.
        virtual void Bulk(std::size_t bytes, int count) = 0;
        //! Empty while every message so far arrived whole; else what went wrong.
        const std::string& Failure() const { return m_failure; }

    protected:
        void Fail(std::string what)
        {
            if (m_failure.empty())
            {
                m_failure = std::move(what);
            }
        }

    private:
        std::string m_failure;
    };
} // namespace VqBenchmark
