/*
 * Capture calls capture nothing: they append a line to one shared list and report success, so a
 * test can check which requests came and in what order. Registration spans construction to
 * destruction, and a failure of either step fails the running test without stopping it.
 */
#pragma once
// A profiler for tests: registered with VQ::Interface for its lifetime, it
// records every capture request it receives.

#include <VqCore/Debug/ProfilerBus.h>
#include <VqCore/Interface/Interface.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VqTests
{
    class TestProfiler : public VQ::Debug::ProfilerRequests
    {
    public:
        TestProfiler() { EXPECT_TRUE(VQ::Interface<VQ::Debug::ProfilerRequests>::Register(this).IsSuccess()); }
        ~TestProfiler() override { EXPECT_TRUE(VQ::Interface<VQ::Debug::ProfilerRequests>::Unregister(this).IsSuccess()); }

        // A plain flag; the capture calls neither read nor change it.
        bool IsActive() const override { return m_active; }
        void SetActive(bool active) override { m_active = active; }
        bool CaptureFrame(const VQStd::string& outputFilePath) override
        {
            // A path "a.cap" is recorded as "frame a.cap".
            m_requests.push_back("frame " + std::string(outputFilePath.c_str()));
            return true;
        }
        bool StartCapture(VQStd::string outputFilePath) override
        {
            m_requests.push_back("start " + std::string(outputFilePath.c_str()));
            return true;
        }
        bool EndCapture() override
        {
            m_requests.push_back("end");
            return true;
        }

        bool m_active = false;
        std::vector<std::string> m_requests;
    };
} // namespace VqTests
