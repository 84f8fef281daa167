#include <Lumora/RHI/ReflectSystemComponent.h>

#include <Lumora/RHI.Reflect/BufferDescriptor.h>
#include <Lumora/RHI.Reflect/DrawListSortType.h>
#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/PlatformLimitsDescriptor.h>
#include <Lumora/RHI.Reflect/ShaderInputDescriptors.h>

#include "../Tests/ReflectedRecordTest.h"

#include <VqCore/RTTI/BehaviorContext.h>

namespace
{
    using namespace VQ::RHI;
    using RhiTest::ClassLayout;

    class ReflectSystemComponentTest : public RhiTest::ReflectedRecordTest
    {
    };

    TEST_F(ReflectSystemComponentTest, RegistersEverySettingsRecordAndEnumerationOnceAndRemovesThem)
    {
        VqTest::RecordingTrace trace;
        ReflectSystemComponent::Reflect(&m_serialize);
        EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});

        EXPECT_EQ(Layout(VQ::VqTypeInfo<ReflectSystemComponent>::Uuid()), (ClassLayout{ "ReflectSystemComponent", 3, { "BaseClass1" } }));
        EXPECT_EQ(Layout(VQ::VqTypeInfo<PlatformLimitsDescriptor>::Uuid()),
            (ClassLayout{ "VQ::RHI::PlatformLimitsDescriptor", 2,
                { "TransientAttachmentPoolBudgets", "PlatformDefaultValues", "PagingParameters", "UsageHintParameters",
                    "HeapAllocationStrategy" } }));
        EXPECT_EQ(Layout(VQ::VqTypeInfo<HeapPagingParameters>::Uuid()).m_fields,
            (std::vector<std::string>{ "m_pageSizeInBytes", "m_initialAllocationPercentage", "m_collectLatency" }));
        EXPECT_EQ(Layout(VQ::VqTypeInfo<PlatformLimits>::Uuid()).m_version, 1u);

        using Values = std::vector<std::pair<std::string, VQ::u64>>;
        EXPECT_EQ(EnumValues(VQ::VqTypeInfo<DrawListSortType>::Uuid()),
            (Values{ { "KeyThenDepth", 0 }, { "KeyThenReverseDepth", 1 }, { "DepthThenKey", 2 }, { "ReverseDepthThenKey", 3 } }));
        const Values formats = EnumValues(VQ::VqTypeInfo<Format>::Uuid());
        ASSERT_EQ(formats.size(), 142u);
        EXPECT_EQ(formats.front(), (std::pair<std::string, VQ::u64>{ "R32G32B32A32_FLOAT", 1 }));
        EXPECT_EQ(formats.back(), (std::pair<std::string, VQ::u64>{ "B8G8R8A8_SNORM", 146 }));
        EXPECT_FALSE(EnumValues(VQ::VqTypeInfo<BufferBindFlags>::Uuid()).empty());
        EXPECT_NE(m_serialize.FindClassData(VQ::VqTypeInfo<ShaderInputConstantIndex>::Uuid()), nullptr);
        EXPECT_NE(m_serialize.FindClassData(VQ::VqTypeInfo<ShaderInputStaticSamplerIndex>::Uuid()), nullptr);

        m_serialize.EnableRemoveReflection();
        ReflectSystemComponent::Reflect(&m_serialize);
        m_serialize.DisableRemoveReflection();
        EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();
        EXPECT_EQ(m_serialize.FindClassData(VQ::VqTypeInfo<PlatformLimitsDescriptor>::Uuid()), nullptr);
        EXPECT_EQ(m_serialize.FindClassData(VQ::VqTypeInfo<DrawListSortType>::Uuid()), nullptr);

        ReflectSystemComponent::Reflect(&m_serialize);
        EXPECT_TRUE(trace.Errors().empty()) << "a second reflection after removal finds nothing left behind";
    }

    TEST_F(ReflectSystemComponentTest, ABehaviorContextGetsNoSettingsRecords)
    {
        VQ::BehaviorContext behavior;
        ReflectSystemComponent::Reflect(&behavior);
        ReflectSystemComponent::Reflect(nullptr);
        EXPECT_FALSE(behavior.m_classesByName.empty()) << "the descriptors that serve scripts are there";
        for (const char* name : { "HeapPagingParameters", "HeapMemoryHintParameters", "TransientAttachmentPoolBudgets",
                 "PlatformLimitsDescriptor", "PlatformLimits", "ReflectSystemComponent" })
        {
            EXPECT_EQ(behavior.m_classesByName.count(name), 0u) << name;
        }
        behavior.EnableRemoveReflection();
        ReflectSystemComponent::Reflect(&behavior);
        behavior.DisableRemoveReflection();
    }
} // namespace
