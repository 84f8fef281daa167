/*
 * Checks how the platform limits get their values: built-in defaults first, then whatever the
 * settings registry holds for the named back end laid over them. ExpectDefaults is the common
 * yardstick, and Publish connects a test's own registry to the fixture's contexts so that loading
 * can read typed objects from it. Missing settings and an unknown strategy both leave the earlier
 * values in place and raise a warning, which the tests read from the shared m_trace. The remaining
 * tests cover enum texts, heap parameters and storage through each stream format.
 */
#include <Lumora/RHI.Reflect/PlatformLimitsDescriptor.h>

#include "ReflectedRecordTest.h"

#include <Tests/Support/ScopedSettingsRegistry.h>

namespace
{
    using namespace VQ::RHI;
    using RhiTest::ClassLayout;

    class PlatformLimitsTest : public RhiTest::ReflectedRecordTest
    {
    protected:
        void SetUp() override
        {
            // Loading from the settings goes through this same context, so the registrations serve
            // the overlay tests as well as the storage test.
            HeapPagingParameters::Reflect(&m_serialize);
            HeapMemoryHintParameters::Reflect(&m_serialize);
            TransientAttachmentPoolBudgets::Reflect(&m_serialize);
            PlatformLimits::Reflect(&m_serialize);
            PlatformLimitsDescriptor::Reflect(&m_serialize);
        }

        //! A process registry that loads through this test's contexts.
        void Publish(VqFrameworkTest::ScopedSettingsRegistry& registry)
        {
            // The contexts belong to the fixture and the registry is a local of the test, so they
            // outlive it. The tests call this before merging or loading settings.
            registry->SetContext(&m_serialize);
            registry->SetContext(&m_registration);
        }

        // Compares against literal numbers, so a changed default has to be changed here too. Sizes
        // are in bytes: 67108864 is 64 MiB, 33554432 is 32 MiB and 4194304 is 4 MiB.
        static void ExpectDefaults(const PlatformLimitsDescriptor& limits)
        {
            EXPECT_EQ(limits.m_heapAllocationStrategy, HeapAllocationStrategy::MemoryHint);
            EXPECT_EQ(limits.m_pagingParameters.m_pageSizeInBytes, 67108864u);
            EXPECT_FLOAT_EQ(limits.m_pagingParameters.m_initialAllocationPercentage, 0.6f);
            EXPECT_EQ(limits.m_pagingParameters.m_collectLatency, 1u);
            EXPECT_EQ(limits.m_usageHintParameters.m_minHeapSizeInBytes, 33554432u);
            EXPECT_EQ(limits.m_usageHintParameters.m_collectLatency, 1u);
            EXPECT_FLOAT_EQ(limits.m_usageHintParameters.m_heapSizeScaleFactor, 1.0f);
            EXPECT_FLOAT_EQ(limits.m_usageHintParameters.m_maxHeapWastedPercentage, 0.35f);
            EXPECT_EQ(limits.m_transientAttachmentPoolBudgets.m_bufferBudgetInBytes, 0u);
            EXPECT_EQ(limits.m_transientAttachmentPoolBudgets.m_renderTargetBudgetInBytes, 0u);
            const PlatformDefaultValues& values = limits.m_platformDefaultValues;
            EXPECT_EQ(values.m_stagingBufferBudgetInBytes, 0u);
            EXPECT_EQ(values.m_asyncQueueStagingBufferSizeInBytes, 4194304u);
            EXPECT_EQ(values.m_mediumStagingBufferPageSizeInBytes, 2097152u);
            EXPECT_EQ(values.m_largestStagingBufferPageSizeInBytes, 134217728u);
            EXPECT_EQ(values.m_imagePoolPageSizeInBytes, 2097152u);
            EXPECT_EQ(values.m_bufferPoolPageSizeInBytes, 16777216u);
        }
    };

    // Covers two ways of having no settings: no registry published by the test, and a registry
    // without a value for the back end. Both warn and neither touches a member.
    TEST_F(PlatformLimitsTest, WithoutSettingsTheDefaultsStayAndAWarningSaysSo)
    {
        VQStd::intrusive_ptr<PlatformLimitsDescriptor> limits = PlatformLimitsDescriptor::Create();
        ASSERT_TRUE(limits);
        EXPECT_EQ(limits->use_count(), 1u);
        limits->LoadPlatformLimitsDescriptor("Vulkan");
        ExpectDefaults(*limits);
        // The expected text names Linux as well as the back end passed in, so it matches only
        // where the platform's name is Linux.
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Device: Platform limits for Linux Vulkan is not loaded correctly. Will use default values." });

        VqFrameworkTest::ScopedSettingsRegistry registry;
        Publish(registry);
        // Drops the warning from the first load, so the count below belongs to the second alone.
        m_trace.Clear();
        limits->LoadPlatformLimitsDescriptor("Null");
        ExpectDefaults(*limits);
        EXPECT_EQ(m_trace.Warnings().size(), 1u) << "no value at the key";
    }

    // Loading merges into the descriptor member by member, down into nested objects, and raises no
    // warning when the values fit.
    TEST_F(PlatformLimitsTest, SettingsOverlayOnlyTheMembersTheyHold)
    {
        VqFrameworkTest::ScopedSettingsRegistry registry;
        Publish(registry);
        // The back end's name is the last step of the path, which lets one registry hold separate
        // limits for Vulkan and Metal. Keys are the registered member names, hence the mix of
        // plain names and names with the m_ prefix.
        ASSERT_TRUE(registry->MergeSettings(R"({"ZENO": {"Lumora": {"RHI": {"PlatformLimits": {
            "Vulkan": {"HeapAllocationStrategy": 1},
            "Metal": {"TransientAttachmentPoolBudgets": {"ImageBudgetInBytes": 1024},
                      "UsageHintParameters": {"m_heapSizeScaleFactor": 2.5},
                      "PlatformDefaultValues": {"BufferPoolPageSizeInBytes": 4096}}}}}}})",
                      VQ::SettingsRegistryInterface::Format::JsonMergePatch));

        VQStd::intrusive_ptr<PlatformLimitsDescriptor> vulkan = PlatformLimitsDescriptor::Create();
        vulkan->LoadPlatformLimitsDescriptor("Vulkan");
        EXPECT_EQ(vulkan->m_heapAllocationStrategy, HeapAllocationStrategy::Paging);
        // The one overridden member is put back by hand so that ExpectDefaults can confirm the
        // others were left alone.
        vulkan->m_heapAllocationStrategy = HeapAllocationStrategy::MemoryHint;
        ExpectDefaults(*vulkan);

        VQStd::intrusive_ptr<PlatformLimitsDescriptor> metal = PlatformLimitsDescriptor::Create();
        metal->LoadPlatformLimitsDescriptor("Metal");
        EXPECT_EQ(metal->m_transientAttachmentPoolBudgets.m_imageBudgetInBytes, 1024u);
        EXPECT_FLOAT_EQ(metal->m_usageHintParameters.m_heapSizeScaleFactor, 2.5f);
        EXPECT_EQ(metal->m_platformDefaultValues.m_bufferPoolPageSizeInBytes, 4096u);
        // Its neighbour in the same nested object, the scale factor, was overridden to 2.5. This
        // member was not mentioned and keeps its default of 32 MiB.
        EXPECT_EQ(metal->m_usageHintParameters.m_minHeapSizeInBytes, 33554432u);
        // The strategy of 1 was set for Vulkan only and must not leak into Metal.
        EXPECT_EQ(metal->m_heapAllocationStrategy, HeapAllocationStrategy::MemoryHint);
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    // An unknown strategy costs only that one member: it keeps its earlier value, a warning names
    // the number, and the rest of the settings still apply.
    TEST_F(PlatformLimitsTest, AStrategyThatDoesNotExistIsRefusedAndTheOneBeforeKept)
    {
        // Kept, the number would reach the transient pool's heaps as a strategy no one implements.
        for (const char* strategy : { "3", "7", "4294967295" })
        {
            SCOPED_TRACE(strategy);
            // Created anew in each pass, so settings merged for one number are gone before the
            // next is tried.
            VqFrameworkTest::ScopedSettingsRegistry registry;
            Publish(registry);
            const std::string settings = std::string(R"({"ZENO": {"Lumora": {"RHI": {"PlatformLimits": {"Vulkan": {"HeapAllocationStrategy": )") +
                strategy + R"(, "PagingParameters": {"m_collectLatency": 4}}}}}}})";
            ASSERT_TRUE(registry->MergeSettings(settings, VQ::SettingsRegistryInterface::Format::JsonMergePatch));
            VQStd::intrusive_ptr<PlatformLimitsDescriptor> limits = PlatformLimitsDescriptor::Create();
            // Paging differs from the default MemoryHint, so the check can tell a kept value from
            // one that was set back to the default.
            limits->m_heapAllocationStrategy = HeapAllocationStrategy::Paging;
            m_trace.Clear();
            limits->LoadPlatformLimitsDescriptor("Vulkan");
            EXPECT_EQ(limits->m_heapAllocationStrategy, HeapAllocationStrategy::Paging);
            // The default is 1, so a 4 can only have come from the settings.
            EXPECT_EQ(limits->m_pagingParameters.m_collectLatency, 4u) << "the other members still load";
            EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ std::string("Device: Platform limits for Linux Vulkan name the heap allocation strategy ") +
                strategy + ", which does not exist. The strategy stays Paging." });
        }
    }

    // Numbers outside an enum get the text Invalid instead of a null pointer or a read past a
    // table, so the result can be printed as it is.
    TEST_F(PlatformLimitsTest, TextsAndHeapParameters)
    {
        EXPECT_STREQ(ToString(HeapAllocationStrategy::MemoryHint), "MemoryHint");
        EXPECT_STREQ(ToString(static_cast<HeapAllocationStrategy>(3)), "Invalid");
        EXPECT_STREQ(ToString(AliasedResourceType::Rendertarget), "Rendertarget");
        EXPECT_STREQ(ToString(static_cast<AliasedResourceType>(7)), "Invalid");

        // Parameters built without arguments are Fixed, unlike the platform limits, whose default
        // is MemoryHint. The paging values still carry their defaults although that strategy is
        // not chosen.
        const HeapAllocationParameters fixed;
        EXPECT_EQ(fixed.m_type, HeapAllocationStrategy::Fixed);
        EXPECT_EQ(fixed.m_pagingParameters.m_pageSizeInBytes, 67108864u);
        HeapMemoryHintParameters hint;
        hint.m_maxHeapWastedPercentage = 0.5f;
        // The type of the argument picks the strategy: passing hint parameters selects MemoryHint
        // and copies their values in.
        const HeapAllocationParameters hinted(hint);
        EXPECT_EQ(hinted.m_type, HeapAllocationStrategy::MemoryHint);
        EXPECT_FLOAT_EQ(hinted.m_usageHintParameters.m_maxHeapWastedPercentage, 0.5f);
        EXPECT_EQ(TransientAttachmentPoolDescriptor().m_heapParameters.m_type, HeapAllocationStrategy::Fixed);
    }

    // Pins the registered names, which are also the keys that settings use: renaming a member here
    // would stop existing settings from reaching it.
    TEST_F(PlatformLimitsTest, StoredLayoutsAndHolders)
    {
        struct Case
        {
            const char* m_id;
            ClassLayout m_layout;
        };
        const Case cases[] = {
            { "{530768C3-BE3B-4E8E-A6F6-1391FE813887}", { "HeapPagingParameters", 0, { "m_pageSizeInBytes", "m_initialAllocationPercentage",
                "m_collectLatency" } } },
            { "{7B448FF1-62CF-4758-9753-D2FB64E73620}", { "HeapMemoryHintParameters", 0, { "m_minHeapSizeInBytes", "m_collectLatency",
                "m_heapSizeScaleFactor", "m_maxHeapWastedPercentage" } } },
            { "{CE39BBEF-C9CD-4B9A-BA41-C886D9F063BC}", { "VQ::RHI::TransientAttachmentPoolBudgets", 1, { "BufferBudgetInBytes",
                "ImageBudgetInBytes", "RenderTargetBudgetInBytes" } } },
            { "{F928CA84-C3F8-4F0B-8F34-808A24FA7C86}", { "VQ::RHI::PlatformDefaultValues", 1, { "StagingBufferBudgetInBytes",
                "AsyncQueueStagingBufferSizeInBytes", "MediumStagingBufferPageSizeInBytes", "LargestStagingBufferPageSizeInBytes",
                "ImagePoolPageSizeInBytes", "BufferPoolPageSizeInBytes" } } },
            { "{3A7B2BE4-0337-4F59-B4FC-B7E529EBE6C5}", { "VQ::RHI::PlatformLimitsDescriptor", 2, { "TransientAttachmentPoolBudgets",
                "PlatformDefaultValues", "PagingParameters", "UsageHintParameters", "HeapAllocationStrategy" } } },
            { "{48158F25-5044-441C-A2B2-2D3E9255B0C3}", { "VQ::RHI::PlatformLimits", 1, { "PlatformLimitsDescriptor" } } },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Layout(VQ::Uuid::CreateString(c.m_id)), c.m_layout);
        }
        EXPECT_STREQ(PlatformLimitsDescriptor::Create()->RTTI_GetTypeName(), "VQ::RHI::PlatformLimitsDescriptor");

        PlatformLimits holder;
        holder.m_platformLimitsDescriptor = PlatformLimitsDescriptor::Create();
        // Both values differ from the defaults, 1 and MemoryHint, so a load that merely created a
        // new descriptor would fail the checks below.
        holder.m_platformLimitsDescriptor->m_pagingParameters.m_collectLatency = 7;
        holder.m_platformLimitsDescriptor->m_heapAllocationStrategy = HeapAllocationStrategy::Fixed;
        for (VQ::DataStream::StreamType type : RhiTest::AllStreams)
        {
            PlatformLimits loaded;
            ASSERT_TRUE(Load(Save(holder, type), loaded));
            // Fatal, because the following lines dereference the pointer.
            ASSERT_TRUE(loaded.m_platformLimitsDescriptor);
            EXPECT_EQ(loaded.m_platformLimitsDescriptor->m_pagingParameters.m_collectLatency, 7u);
            EXPECT_EQ(loaded.m_platformLimitsDescriptor->m_heapAllocationStrategy, HeapAllocationStrategy::Fixed);
        }
        // An empty object loads successfully and leaves the pointer null; no default descriptor is
        // created, so a holder has to be checked before use.
        PlatformLimits empty;
        EXPECT_TRUE(LoadJson("{}", empty));
        EXPECT_FALSE(empty.m_platformLimitsDescriptor);
    }
} // namespace
