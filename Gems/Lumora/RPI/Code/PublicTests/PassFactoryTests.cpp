#include <Lumora/RPI.Public/Pass/ComputePass.h>
#include <Lumora/RPI.Public/Pass/CopyPass.h>
#include <Lumora/RPI.Public/Pass/DownsampleMipChainPass.h>
#include <Lumora/RPI.Public/Pass/DownsampleSinglePassLuminancePass.h>
#include <Lumora/RPI.Public/Pass/EnvironmentCubeMapPass.h>
#include <Lumora/RPI.Public/Pass/FullscreenTrianglePass.h>
#include <Lumora/RPI.Public/Pass/MSAAResolveFullScreenPass.h>
#include <Lumora/RPI.Public/Pass/MSAAResolvePass.h>
#include <Lumora/RPI.Public/Pass/ParentPass.h>
#include <Lumora/RPI.Public/Pass/PassFactory.h>
#include <Lumora/RPI.Public/Pass/RasterPass.h>
#include <Lumora/RPI.Public/Pass/RenderToTexturePass.h>
#include <Lumora/RPI.Public/Pass/SelectorPass.h>
#include <Lumora/RPI.Public/Pass/SlowClearPass.h>

#include <Common/NameDictionaryScope.h>
#include <Common/RecordingTrace.h>
#include <RHI/TestRhiEnvironment.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;

    class PassFactoryTest : public ::testing::Test
    {
    protected:
        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
        // Rendering passes make their draw and dispatch items for the hardware interface's devices.
        VqTest::Rhi::TestRhiEnvironment m_rhi;
        PassFactory m_factory;
        PassLibrary* const m_library = reinterpret_cast<PassLibrary*>(0x10);
    };

    struct CorePass
    {
        const char* m_className;
        VQ::Uuid m_type;
    };

    const std::vector<CorePass>& CorePasses()
    {
        static const std::vector<CorePass> passes = {
            { "ParentPass", ParentPass::RTTI_Type() },
            { "RasterPass", RasterPass::RTTI_Type() },
            { "SlowClearPass", SlowClearPass::RTTI_Type() },
            { "CopyPass", CopyPass::RTTI_Type() },
            { "FullScreenTriangle", FullscreenTrianglePass::RTTI_Type() },
            { "ComputePass", ComputePass::RTTI_Type() },
            { "MSAAResolvePass", MSAAResolvePass::RTTI_Type() },
            { "MSAAResolveFullScreenPass", MSAAResolveFullScreenPass::RTTI_Type() },
            { "DownsampleMipChainPass", DownsampleMipChainPass::RTTI_Type() },
            { "DownsampleSinglePassLuminancePass", DownsampleSinglePassLuminancePass::RTTI_Type() },
            { "EnvironmentCubeMapPass", EnvironmentCubeMapPass::RTTI_Type() },
            { "RenderToTexturePass", RenderToTexturePass::RTTI_Type() },
            { "SelectorPass", SelectorPass::RTTI_Type() },
        };
        return passes;
    }

    TEST_F(PassFactoryTest, InitRegistersTheCoreClassesInOrderAndEachCreatesItsOwnClass)
    {
        m_factory.Init(m_library);
        EXPECT_EQ(m_factory.GetPassLibrary(), m_library);
        ASSERT_EQ(m_factory.GetCreatorCount(), CorePasses().size());
        for (std::size_t i = 0; i < CorePasses().size(); ++i)
        {
            const CorePass& core = CorePasses()[i];
            EXPECT_EQ(m_factory.FindCreatorIndex(VQ::Name(core.m_className)), i) << core.m_className;
            PassDescriptor descriptor(VQ::Name(std::string("pass") + std::to_string(i)));
            Ptr<Pass> pass = m_factory.CreatePassFromClass(VQ::Name(core.m_className), descriptor);
            ASSERT_NE(pass, nullptr) << core.m_className;
            EXPECT_EQ(pass->RTTI_GetType(), core.m_type) << core.m_className;
            EXPECT_EQ(pass->GetName(), descriptor.m_name);
            EXPECT_EQ(pass->GetPassDescriptor().m_name, descriptor.m_name);
        }
        EXPECT_EQ(m_factory.FindCreatorIndex(VQ::Name("FullscreenTrianglePass")), PassFactory::NullCreatorIndex);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    TEST_F(PassFactoryTest, ShutdownForgetsEveryCreatorAndInitRegistersThemAgain)
    {
        m_factory.Init(m_library);
        m_factory.AddPassCreator(VQ::Name("MyPass"), MakePassCreator<RasterPass>());
        m_factory.Shutdown();
        EXPECT_EQ(m_factory.GetCreatorCount(), 0u);
        EXPECT_EQ(m_factory.GetPassLibrary(), m_library);
        for (const char* name : { "ParentPass", "SelectorPass", "MyPass" })
        {
            EXPECT_EQ(m_factory.FindCreatorIndex(VQ::Name(name)), PassFactory::NullCreatorIndex) << name;
        }
        EXPECT_EQ(m_factory.CreatePassFromClass(VQ::Name("ParentPass"), PassDescriptor(VQ::Name("root"))), nullptr);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "PassFactory: FAILED TO CREATE PASS [root]. Could not find pass class [ParentPass]" });

        m_factory.Init(nullptr);
        EXPECT_EQ(m_factory.FindCreatorIndex(VQ::Name("SelectorPass")), 12u);
        EXPECT_EQ(m_factory.GetPassLibrary(), nullptr);
    }

    TEST_F(PassFactoryTest, ANameRegisteredTwiceIsReportedAndKeepsItsFirstCreator)
    {
        m_factory.Init(m_library);
        m_factory.AddPassCreator(VQ::Name("RasterPass"), MakePassCreator<CopyPass>());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "The Pass Factory already has a creator for the class name RasterPass" });
        EXPECT_EQ(m_factory.GetCreatorCount(), CorePasses().size() + 1);
        EXPECT_EQ(m_factory.FindCreatorIndex(VQ::Name("RasterPass")), 1u);
        EXPECT_EQ(m_factory.CreatePassFromClass(VQ::Name("RasterPass"), PassDescriptor())->RTTI_GetType(), RasterPass::RTTI_Type());

        m_factory.Init(m_library); // without Shutdown: every core name twice, the first still found
        EXPECT_EQ(m_factory.GetCreatorCount(), 2 * CorePasses().size() + 1);
        EXPECT_EQ(m_factory.FindCreatorIndex(VQ::Name("FullScreenTriangle")), 4u);
        EXPECT_EQ(m_trace.Asserts().size(), 1 + CorePasses().size());
    }
} // namespace
