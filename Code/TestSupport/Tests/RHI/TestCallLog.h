#pragma once
// What the test back end was asked, in order, as "Object.Operation" texts
// ("Device0.InitInternal", "Factory.CreateDevice"), and which of those calls
// fail on request and with which result. Thread-safe: back-end hooks may run
// on worker threads. Recording can be switched off, so that a benchmark times
// the hardware interface over this back end rather than the back end's log.

#include <Lumora/RHI.Reflect/ResultCode.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace VqTest::Rhi
{
    class TestCallLog
    {
    public:
        //! Records the call and returns the result it was told to fail with, else Success.
        VQ::RHI::ResultCode Record(const std::string& call);

        //! While off, nothing is recorded and nothing fails; hooks that build their text may ask first.
        void SetRecording(bool recording) { m_recording.store(recording, std::memory_order_relaxed); }
        bool IsRecording() const { return m_recording.load(std::memory_order_relaxed); }

        //! Every later call with exactly this text returns the result.
        void FailOn(const std::string& call, VQ::RHI::ResultCode result);
        void StopFailing(const std::string& call);
        //! Every later call with exactly this text first runs the action on the calling thread, with no lock
        //! held, so that a test can hold a call in flight while other threads go on; an empty action stops it.
        void RunOn(const std::string& call, std::function<void()> action);

        std::vector<std::string> Calls() const;
        //! How often the call was recorded.
        int Count(const std::string& call) const;
        void Clear();

    private:
        std::atomic<bool> m_recording{ true };
        mutable std::mutex m_mutex;
        std::vector<std::string> m_calls;
        std::map<std::string, VQ::RHI::ResultCode> m_failures;
        std::map<std::string, std::function<void()>> m_actions;
    };
} // namespace VqTest::Rhi
