#pragma once
// What the test back end was asked, in order, as "Object.Operation" texts
// ("Device0.InitInternal", "Factory.CreateDevice"), and which of those calls
// fail on request and with which result. Thread-safe: back-end hooks may run
// on worker threads.

#include <Lumora/RHI.Reflect/ResultCode.h>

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

        //! Every later call with exactly this text returns the result.
        void FailOn(const std::string& call, VQ::RHI::ResultCode result);
        void StopFailing(const std::string& call);

        std::vector<std::string> Calls() const;
        //! How often the call was recorded.
        int Count(const std::string& call) const;
        void Clear();

    private:
        mutable std::mutex m_mutex;
        std::vector<std::string> m_calls;
        std::map<std::string, VQ::RHI::ResultCode> m_failures;
    };
} // namespace VqTest::Rhi
