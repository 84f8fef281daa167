#pragma once
// Every bus test runs under its own bus environment, so buses start with no
// context and leave nothing behind in the global ones; asserts and warnings
// are recorded.

#include <VqCore/EBus/EBus.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VqTest
{
    class EBusFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_environment = VQ::EBusEnvironment::Create();
            m_environment->ActivateOnCurrentThread();
        }
        void TearDown() override
        {
            m_environment->DeactivateOnCurrentThread();
            VQ::EBusEnvironment::Destroy(m_environment);
        }

        RecordingTrace m_trace;
        std::vector<std::string> m_log;
        VQ::EBusEnvironment* m_environment = nullptr;
    };
} // namespace VqTest
