#pragma once
// Shared pieces of the streamer tests: a task executor installed for one
// test, a fresh temporary folder with real files, and bounded waits.

#include <VqCore/Task/TaskExecutor.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace VqStreamerTest
{
    //! Polls until the condition holds or five seconds pass; answers the condition.
    template<class Condition>
    bool WaitFor(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    class StreamerFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_executor = new VQ::TaskExecutor(2);
            VQ::TaskExecutor::SetInstance(m_executor);
            m_folder = std::filesystem::temp_directory_path() /
                ("vq_streamer_" + std::to_string(::getpid()) + "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
            std::filesystem::remove_all(m_folder);
            std::filesystem::create_directories(m_folder);
        }
        void TearDown() override
        {
            VQ::TaskExecutor::SetInstance(nullptr);
            delete m_executor;
            std::filesystem::remove_all(m_folder);
        }

        //! Writes a file whose byte i is (i * 7 + seed) % 251 and answers its absolute path.
        std::string MakeFile(const std::string& name, std::size_t size, int seed = 0)
        {
            const std::filesystem::path path = m_folder / name;
            std::ofstream out(path, std::ios::binary);
            for (std::size_t i = 0; i < size; ++i)
            {
                out.put(static_cast<char>(ExpectedByte(i, seed)));
            }
            return path.string();
        }
        static unsigned char ExpectedByte(std::size_t i, int seed = 0) { return static_cast<unsigned char>((i * 7 + seed) % 251); }

        VQ::TaskExecutor* m_executor = nullptr;
        std::filesystem::path m_folder;
    };
} // namespace VqStreamerTest
