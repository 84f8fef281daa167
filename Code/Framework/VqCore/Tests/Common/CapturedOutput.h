#pragma once
// Collects what the process writes to one of its descriptors (standard output,
// say) while the object lives; stdio buffers are flushed at both ends so
// nothing written through them is missed or leaks into the next test.

#include <VqCore/IO/FileDescriptorCapturer.h>

#include <cstdio>
#include <mutex>
#include <span>
#include <string>

namespace VqTest
{
    class CapturedOutput
    {
    public:
        explicit CapturedOutput(int descriptor)
            : m_capturer(descriptor)
        {
            std::fflush(nullptr);
            m_capturer.Start(
                [this](std::span<const std::byte> bytes)
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                },
                10);
        }
        ~CapturedOutput() { Stop(); }

        CapturedOutput(const CapturedOutput&) = delete;
        CapturedOutput& operator=(const CapturedOutput&) = delete;

        //! Ends the capture and gives everything written so far.
        std::string Stop()
        {
            std::fflush(nullptr);
            m_capturer.Flush();
            m_capturer.Reset();
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_text;
        }

    private:
        std::mutex m_mutex;
        std::string m_text;
        VQ::IO::FileDescriptorCapturer m_capturer;
    };
} // namespace VqTest
