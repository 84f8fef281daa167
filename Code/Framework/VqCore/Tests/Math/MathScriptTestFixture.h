#pragma once
// A behavior context with the math library reflected, bound to a Lua script
// context, for the math script tests. Scripts return their values through
// globals; reports of the trace and of the script context are recorded.

#include "Common/RecordingTrace.h"
#include "Script/ScriptTestUtils.h"

#include <VqCore/Math/MathReflection.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/Script/ScriptContext.h>

#include <gtest/gtest.h>

#include <string>

namespace VqMathScriptTest
{
    class MathScriptTest : public ::testing::Test
    {
    protected:
        MathScriptTest()
        {
            // Reflected before binding: a class bound while the classes of its parameters are still
            // missing could not read those parameters from script.
            VQ::MathReflect(&m_behavior);
            m_script.BindTo(&m_behavior);
        }

        ~MathScriptTest() override { m_script.GarbageCollect(); }

        // Reflection and binding must stay silent: an assert there means a method scripts cannot call.
        void TearDown() override { EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front(); }

        //! Runs the script and fails the test when it does not run.
        void Run(const char* script)
        {
            ASSERT_TRUE(m_script.Execute(script)) << m_errors.First();
        }

        template<class T>
        T Global(const char* name)
        {
            T value{};
            EXPECT_TRUE(VqScriptTest::ReadGlobal(m_script, name, value)) << name;
            return value;
        }

        bool Warned(const std::string& text) const
        {
            for (const std::string& warning : m_trace.Warnings())
            {
                if (warning.find(text) != std::string::npos)
                {
                    return true;
                }
            }
            return false;
        }

        bool ReportedError(const std::string& text) const
        {
            for (const std::string& error : m_trace.Errors())
            {
                if (error.find(text) != std::string::npos)
                {
                    return true;
                }
            }
            return false;
        }

        VqTest::RecordingTrace m_trace;
        VQ::BehaviorContext m_behavior;
        VQ::ScriptContext m_script;
        VqScriptTest::ErrorLog m_errors{ m_script };
    };
} // namespace VqMathScriptTest
