#include <Lumora/RHI/RHIUtils.h>

#include "CommandLineApplication.h"

#include <RHI/TestRhiEnvironment.h>
#include <Tests/Support/ScopedSettingsRegistry.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace VQ::RHI;

    using RhiTest::CommandLineApplication;

    TEST(RHIUtils, CommandLineValuesAndOptions)
    {
        EXPECT_EQ(GetCommandLineValue("adapterIndex"), "") << "no application";
        EXPECT_FALSE(QueryCommandLineOption("forceAdapter"));

        CommandLineApplication application({ "program", "--adapterIndex=1", "--adapterIndex=2", "--rhi-disable-gpu-markers" });
        EXPECT_EQ(GetCommandLineValue("adapterIndex"), "2");
        EXPECT_EQ(GetCommandLineValue("rhi-disable-gpu-markers"), "");
        EXPECT_EQ(GetCommandLineValue("forceAdapter"), "");
        EXPECT_TRUE(QueryCommandLineOption("rhi-disable-gpu-markers"));
        EXPECT_TRUE(QueryCommandLineOption("adapterIndex"));
        EXPECT_FALSE(QueryCommandLineOption("forceAdapter"));
    }

    TEST(RHIUtils, GraphicsDevModeComesFromTheSettings)
    {
        EXPECT_FALSE(IsGraphicsDevModeEnabled()) << "no registry";
        VqFrameworkTest::ScopedSettingsRegistry settings;
        EXPECT_FALSE(IsGraphicsDevModeEnabled());
        settings->Set("/ZENO/Lumora/RHI/GraphicsDevMode", VQStd::string_view("yes"));
        EXPECT_FALSE(IsGraphicsDevModeEnabled()) << "not a boolean";
        settings->Set("/ZENO/Lumora/RHI/GraphicsDevMode", true);
        EXPECT_TRUE(IsGraphicsDevModeEnabled());
    }

    TEST(RHIUtils, LifetimeEventIdsCountUpAndTheLogIsOffByDefault)
    {
        EXPECT_FALSE(IsRayTracingBlasLifetimeLoggingEnabled());
        const uint64_t first = GetNextRayTracingBlasLifetimeEventId();
        EXPECT_GE(first, 1u);
        EXPECT_EQ(GetNextRayTracingBlasLifetimeEventId(), first + 1);
        r_rayTracingBlasLifetimeLog = true;
        EXPECT_TRUE(IsRayTracingBlasLifetimeLoggingEnabled());
        r_rayTracingBlasLifetimeLog = false;
    }

    TEST(RHIUtils, CapabilitiesOfAnAttachmentUse)
    {
        using Usage = ScopeAttachmentUsage;
        using Access = ScopeAttachmentAccess;
        struct Case
        {
            Usage m_usage;
            Access m_access;
            AttachmentType m_type;
            FormatCapabilities m_expected;
        };
        const Case cases[] = {
            { Usage::Shader, Access::Read, AttachmentType::Buffer, FormatCapabilities::TypedLoadBuffer },
            { Usage::Copy, Access::Write, AttachmentType::Buffer, FormatCapabilities::TypedStoreBuffer },
            { Usage::Shader, Access::Write, AttachmentType::Buffer, FormatCapabilities::None }, // adjusted to ReadWrite
            { Usage::Shader, Access::ReadWrite, AttachmentType::Buffer, FormatCapabilities::None },
            { Usage::RenderTarget, Access::Write, AttachmentType::Image, FormatCapabilities::RenderTarget },
            { Usage::DepthStencil, Access::Read, AttachmentType::Image, FormatCapabilities::DepthStencil },
            { Usage::Shader, Access::ReadWrite, AttachmentType::Image, FormatCapabilities::Sample },
            { Usage::Copy, Access::Read, AttachmentType::Image, FormatCapabilities::None },
            { Usage::RenderTarget, Access::Write, AttachmentType::Resolve, FormatCapabilities::None },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(GetCapabilities(c.m_usage, c.m_access, c.m_type), c.m_expected)
                << ToString(c.m_usage) << " " << static_cast<int>(c.m_access) << " " << static_cast<int>(c.m_type);
        }
    }

    TEST(RHIUtils, DrawListNamesAndMasks)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        DrawListTagRegistry* registry = rhi.System().GetDrawListTagRegistry();
        const DrawListTag forward = registry->AcquireTag(VQ::Name("forward"));
        const DrawListTag shadow = registry->AcquireTag(VQ::Name("shadow"));
        EXPECT_EQ(GetDrawListTagRegistry(), registry);
        EXPECT_EQ(GetDrawListName(shadow).GetStringView(), "shadow");
        EXPECT_TRUE(GetDrawListName(DrawListTag()).IsEmpty());
        EXPECT_TRUE(GetDrawListName(DrawListTag(64)).IsEmpty());
        EXPECT_TRUE(GetDrawListName(DrawListTag(9)).IsEmpty()) << "a free tag";

        DrawListMask mask;
        EXPECT_EQ(DrawListMaskToString(mask), "DrawListMask has 0 tags = ");
        mask.set(forward.GetIndex());
        mask.set(shadow.GetIndex());
        EXPECT_EQ(DrawListMaskToString(mask), "DrawListMask has 2 tags = forward | shadow | ");
    }
} // namespace
