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
    inline float Vector3X(const VQ::Vector3* v) { return v->GetX(); }
    inline float Vector3Y(const VQ::Vector3* v) { return v->GetY(); }
    inline float Vector3Z(const VQ::Vector3* v) { return v->GetZ(); }

    class MathScriptTest : public ::testing::Test
    {
    protected:
        MathScriptTest()
        {
            m_script.BindTo(&m_behavior);
            VQ::MathReflect(&m_behavior);
            // The quaternion scripts pass vectors; a minimal class serves
            // until the vector classes reflect themselves.
            if (!m_behavior.FindClassByTypeId(VQ::VqTypeInfo<VQ::Vector3>::Uuid()))
            {
                m_behavior.Class<VQ::Vector3>("Vector3")
                    ->Attribute(VQ::Script::Attributes::Storage, VQ::Script::Attributes::StorageType::Value)
                    ->ConstructorWithClass<VQ::Vector3, float, float, float>()
                    ->Attribute(VQ::Script::Attributes::DefaultConstructorOverrideIndex, 0)
                    ->Property("x", &Vector3X, nullptr)
                    ->Property("y", &Vector3Y, nullptr)
                    ->Property("z", &Vector3Z, nullptr);
            }
        }

        ~MathScriptTest() override { m_script.GarbageCollect(); }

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
