#pragma once
// Runs a read (or a write) with a FIFO standing at a path. Opening a FIFO
// waits for the other end: when the call has not ended after two seconds,
// the test fails and comes as that other end, a writer for a reader and a
// reader for a writer, so that a call that opens it ends instead of hanging
// the program.

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace VqTest
{
    template<class Read>
    auto ReadBesideFifo(const std::filesystem::path& fifo, Read read) -> decltype(read())
    {
        EXPECT_EQ(0, ::mkfifo(fifo.c_str(), 0600)) << fifo;
        auto outcome = std::async(std::launch::async, read);
        if (outcome.wait_for(std::chrono::seconds(2)) == std::future_status::timeout)
        {
            ADD_FAILURE() << "the call waited on the FIFO " << fifo;
            // The reader end first: opening the writer end without waiting needs a reader. It stays open
            // until the call has ended, so that a released writer does not write into a closed pipe.
            const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
            {
                ::close(writer);
            }
            auto result = outcome.get();
            if (reader >= 0)
            {
                ::close(reader);
            }
            return result;
        }
        return outcome.get();
    }

    //! The same for a call that must run on this thread (Qt's event loop and what it runs must): a watcher
    //! thread fails the test and comes as the other end when the call has not ended after two seconds. It
    //! comes again every 50 ms until the call ends: code that opens the FIFO again (a text layout that
    //! retries an image it could not read) would otherwise wait on it for good.
    template<class Read>
    auto ReadBesideFifoOnThisThread(const std::filesystem::path& fifo, Read read) -> decltype(read())
    {
        EXPECT_EQ(0, ::mkfifo(fifo.c_str(), 0600)) << fifo;
        std::promise<void> ended;
        auto watcher = std::async(std::launch::async,
            [&fifo, callEnded = ended.get_future()]()
            {
                if (callEnded.wait_for(std::chrono::seconds(2)) != std::future_status::timeout)
                {
                    return;
                }
                ADD_FAILURE() << "the call waited on the FIFO " << fifo;
                const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
                do
                {
                    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                    if (writer >= 0)
                    {
                        ::close(writer);
                    }
                } while (callEnded.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout);
                if (reader >= 0)
                {
                    ::close(reader);
                }
            });
        // Declared after the watcher, so ended before the watcher is waited for.
        struct EndOnReturn
        {
            std::promise<void>& m_ended;
            ~EndOnReturn() { m_ended.set_value(); }
        } endOnReturn{ ended };
        return read();
    }
} // namespace VqTest
