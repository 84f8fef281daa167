#pragma once
// Shader assets built in memory over a running test renderer with one device
// and a pipeline-state cache, and a shader system whose instance databases
// serve the runtime shaders, resource groups and pools under test.

#include <Tests/RPI/ShaderAssetTestFixture.h>

#include <Lumora/RPI.Public/Shader/ShaderSystem.h>

#include <RHI/TestRhiEnvironment.h>

#include <memory>

namespace RpiTest
{
    class ShaderRuntimeTest : public ShaderAssetTest
    {
    protected:
        void SetUp() override
        {
            ShaderAssetTest::SetUp();
            m_rhi = std::make_unique<VqTest::Rhi::TestRhiEnvironment>(1);
            m_rhi->System().SetPipelineStateCache(VQ::RHI::PipelineStateCache::Create(1));
            // Made here, after the fixture's members: a test's own variant finder registers before the system's loader.
            m_system = std::make_unique<ShaderSystem>();
            m_system->Init();
            m_trace.Clear();
        }
        void TearDown() override
        {
            m_system.reset();
            m_rhi.reset();
            ShaderAssetTest::TearDown();
        }

        std::unique_ptr<VqTest::Rhi::TestRhiEnvironment> m_rhi;
        std::unique_ptr<ShaderSystem> m_system;
    };
} // namespace RpiTest
