#pragma once
// A running pass system over the test hardware interface.

#include <Tests/RPI/PassTestFixture.h>

#include <Lumora/RPI.Public/Pass/PassSystem.h>

namespace RpiTest
{
    //! The hardware interface and trace of the plain pass-system tests.
    class PassSystemTestBase : public ::testing::Test
    {
    protected:
        VqTest::Rhi::TestRhiEnvironment m_rhi;
        VqTest::RecordingTrace m_trace;
    };

    //! A running pass system over the base's test hardware interface; the base also holds the trace.
    template<class Base>
    class PassSystemTestOn : public Base
    {
    protected:
        void SetUp() override
        {
            Base::SetUp();
            m_passSystem.Init();
        }
        void TearDown() override
        {
            m_passSystem.Shutdown();
            Base::TearDown();
        }

        //! Adds the template to the library and makes a pass of it under the pipeline-less parent.
        Ptr<Pass> AddPass(const std::shared_ptr<PassTemplate>& passTemplate, const char* passName)
        {
            if (!m_passSystem.HasTemplate(passTemplate->m_name))
            {
                EXPECT_TRUE(m_passSystem.AddPassTemplate(passTemplate->m_name, passTemplate));
            }
            Ptr<Pass> pass = m_passSystem.CreatePassFromTemplate(passTemplate->m_name, VQ::Name(passName));
            if (pass)
            {
                m_passSystem.AddPassWithoutPipeline(pass);
            }
            return pass;
        }

        size_t CountErrors(const std::string& text) const
        {
            size_t count = 0;
            for (const std::string& error : this->m_trace.Errors())
            {
                count += error.find(text) != std::string::npos ? 1 : 0;
            }
            return count;
        }

        PassSystem m_passSystem;
    };

    using PassSystemTest = PassSystemTestOn<PassSystemTestBase>;
} // namespace RpiTest
