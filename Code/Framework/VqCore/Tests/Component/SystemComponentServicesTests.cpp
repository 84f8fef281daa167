/*
 * Checks what system components declare about themselves: the services in their descriptors and
 * the class data that reflection leaves in a serialize context. The two descriptor-based
 * components share one table-driven test, while the time system is reflected directly.
 */
#include <VqCore/Component/EventSchedulerSystemComponent.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Statistics/StatisticalProfilerProxySystemComponent.h>
#include <VqCore/Time/TimeSystem.h>

#include <gtest/gtest.h>

namespace
{
    using Services = VQ::ComponentDescriptor::DependencyArrayType;

    TEST(SystemComponentServices, EachProvidesItsOwnServiceExclusivelyAndReflectsAtVersionOne)
    {
        struct Case
        {
            const char* m_name;
            // A function pointer, so that each descriptor is created inside the loop and released
            // at the end of its own pass.
            VQ::ComponentDescriptor* (*m_createDescriptor)();
            VQ::u32 m_service;
        };
        const Case cases[] = {
            { "EventSchedulerSystemComponent", &VQ::EventSchedulerSystemComponent::CreateDescriptor, 0xba8c4238u },
            { "StatisticalProfilerProxySystemComponent", &VQ::Statistics::StatisticalProfilerProxySystemComponent::CreateDescriptor,
              0x20066f73u },
        };
        for (const Case& c : cases)
        {
            VQ::ComponentDescriptor* descriptor = c.m_createDescriptor();
            ASSERT_NE(descriptor, nullptr) << c.m_name;
            Services provided;
            Services incompatible;
            descriptor->GetProvidedServices(provided, nullptr);
            descriptor->GetIncompatibleServices(incompatible, nullptr);
            // Whole arrays are compared, so one extra service would fail the test. Listing the
            // same service as provided and incompatible is what makes it exclusive: a second
            // provider would conflict with the first.
            EXPECT_EQ(provided, Services{ VQ::Crc32(c.m_service) }) << c.m_name;
            EXPECT_EQ(incompatible, Services{ VQ::Crc32(c.m_service) }) << c.m_name;

            // A new context for each case ensures that the class data found comes from this
            // descriptor's Reflect.
            VQ::SerializeContext context;
            descriptor->Reflect(&context);
            const VQ::Serialize::ClassData* classData = context.FindClassData(descriptor->GetUuid());
            ASSERT_NE(classData, nullptr) << c.m_name;
            EXPECT_EQ(classData->m_version, 1u) << c.m_name;
            // Released last, because the Reflect and GetUuid calls above still need the
            // descriptor.
            descriptor->ReleaseDescriptor();
        }
    }

    TEST(SystemComponentServices, TheTimeSystemIsKnownAtVersionOneButNeverCreatedByTheContext)
    {
        VQ::SerializeContext context;
        VQ::TimeSystem::Reflect(&context);
        const VQ::Serialize::ClassData* classData = context.FindClassData(VQ::TimeSystem::RTTI_Type());
        ASSERT_NE(classData, nullptr);
        EXPECT_EQ(classData->m_version, 1u);
        // The type is registered by id and version only, with no fields to serialize.
        EXPECT_TRUE(classData->m_elements.empty());
        // Without a factory the context has no means of constructing an instance.
        EXPECT_EQ(classData->m_factory, nullptr);
    }
} // namespace
