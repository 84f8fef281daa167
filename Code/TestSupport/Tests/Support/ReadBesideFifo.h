#pragma once
// Runs a read with a FIFO standing at a path. Opening a FIFO for reading
// waits for a writer: when the read has not ended after two seconds, the
// test fails and comes as that writer, so that a reader that opens it ends
// instead of hanging the program.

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
            ADD_FAILURE() << "the read waited on the FIFO " << fifo;
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
            {
                ::close(writer);
            }
        }
        return outcome.get();
    }
} // namespace VqTest
