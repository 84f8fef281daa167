#pragma once
// The scene tests' stand-in for an application with scripting: the test-owned
// serialize and JSON contexts of the shared stub plus a behavior context that
// the behavior-class lookups of the code under test find, and a recording trace.

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>

#include <gtest/gtest.h>

namespace SceneCoreTest
{
    class ScriptHost : public VqTest::ReflectionApplicationStub
    {
    public:
        VQ::BehaviorContext* GetBehaviorContext() override { return &m_behavior; }
        VQ::BehaviorContext& Behavior() { return m_behavior; }

    private:
        VQ::BehaviorContext m_behavior;
    };

    class ScriptHostTest : public ::testing::Test
    {
    protected:
        VqTest::RecordingTrace m_trace;
        ScriptHost m_host;
    };
} // namespace SceneCoreTest
