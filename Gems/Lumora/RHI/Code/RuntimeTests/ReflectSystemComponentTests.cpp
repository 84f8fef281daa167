/*
 * Checks that one Reflect call registers the render hardware interface's settings records and
 * enumerations, and that the same call in removing mode takes them back. The fixture supplies a
 * serialize context and helpers that read a class layout or the values of an enumeration back out
 * of it by type id. The tests go through a cycle of registering, removing and registering again,
 * since leftovers show up as errors in the next round. A behavior context, which serves scripts,
 * takes another path and must not receive the settings records.
 */
#include <Lumora/RHI/ReflectSystemComponent.h>

#include <Lumora/RHI.Reflect/AttachmentEnums.h>
#include <Lumora/RHI.Reflect/AttachmentLoadStoreAction.h>
#include <Lumora/RHI.Reflect/BufferDescriptor.h>
#include <Lumora/RHI.Reflect/DrawListSortType.h>
#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>
#include <Lumora/RHI.Reflect/PlatformLimitsDescriptor.h>
#include <Lumora/RHI.Reflect/PoolDescriptors.h>
#include <Lumora/RHI.Reflect/ShaderInputDescriptors.h>

#include "../Tests/ReflectedRecordTest.h"

#include <VqCore/RTTI/BehaviorContext.h>

#include <algorithm>

namespace
{
    using namespace VQ::RHI;
    using RhiTest::ClassLayout;

    // Adds nothing to its base; it gives these tests a suite name of their own.
    class ReflectSystemComponentTest : public RhiTest::ReflectedRecordTest
    {
    };

    TEST_F(ReflectSystemComponentTest, RegistersEverySettingsRecordAndEnumerationOnceAndRemovesThem)
    {
        VqTest::RecordingTrace trace;
        ReflectSystemComponent::Reflect(&m_serialize);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});

        // A layout is compared as name, version and field names in order, so a renamed field, a
        // changed order or a new version number shows up here. Data saved with these types depends
        // on all three.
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
        // The count and both ends are pinned instead of the whole list. With 142 entries the last
        // value is 146, so the values have gaps and a position in the list does not give the
        // value.
        ASSERT_EQ(formats.size(), 142u);
        EXPECT_EQ(formats.front(), (std::pair<std::string, VQ::u64>{ "R32G32B32A32_FLOAT", 1 }));
        EXPECT_EQ(formats.back(), (std::pair<std::string, VQ::u64>{ "B8G8R8A8_SNORM", 146 }));
        EXPECT_FALSE(EnumValues(VQ::VqTypeInfo<BufferBindFlags>::Uuid()).empty());
        EXPECT_NE(m_serialize.FindClassData(VQ::VqTypeInfo<ShaderInputConstantIndex>::Uuid()), nullptr);
        EXPECT_NE(m_serialize.FindClassData(VQ::VqTypeInfo<ShaderInputStaticSamplerIndex>::Uuid()), nullptr);

        // Removing mode turns the same Reflect call into its reverse. It has to be switched off
        // again before the next registration, or that would remove as well.
        m_serialize.EnableRemoveReflection();
        ReflectSystemComponent::Reflect(&m_serialize);
        m_serialize.DisableRemoveReflection();
        EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();
        EXPECT_EQ(m_serialize.FindClassData(VQ::VqTypeInfo<PlatformLimitsDescriptor>::Uuid()), nullptr);
        EXPECT_EQ(m_serialize.FindClassData(VQ::VqTypeInfo<DrawListSortType>::Uuid()), nullptr);

        ReflectSystemComponent::Reflect(&m_serialize);
        EXPECT_TRUE(trace.Errors().empty()) << "a second reflection after removal finds nothing left behind";
    }

    // The bind-flag sets are registered by their descriptors, in bit order; their names and values are checked here.
    TEST_F(ReflectSystemComponentTest, EveryNamedEnumerationHasItsNamedValues)
    {
        using Values = std::vector<std::pair<std::string, VQ::u64>>;
        // One enumeration with its expected names and numbers. These are what scripts and saved
        // data refer to, so a changed number is a change of format and not a detail.
        struct Case
        {
            const char* m_name;
            VQ::Uuid m_id;
            Values m_values;
            // Switched off for the two bind-flag sets whose rows below are not listed in the order
            // of registration.
            bool m_inOrder = true;
        };
        // Combined entries must equal the union of their parts: AnyGraphics is 1 + 2 + 4 + 8 = 15,
        // Any is the twelve stage bits, 4095, and DepthStencil in the image bind flags is 8 + 16 =
        // 24. All in the aspect flags has all 32 bits set, 4294967295.
        const Case cases[] = {
            { "ScopeAttachmentAccess", VQ::VqTypeInfo<ScopeAttachmentAccess>::Uuid(), { { "Read", 1 }, { "Write", 2 }, { "ReadWrite", 3 } } },
            { "AttachmentLifetimeType", VQ::VqTypeInfo<AttachmentLifetimeType>::Uuid(), { { "Imported", 0 }, { "Transient", 1 } } },
            { "ScopeAttachmentUsage", VQ::VqTypeInfo<ScopeAttachmentUsage>::Uuid(),
                { { "RenderTarget", 1 }, { "DepthStencil", 2 }, { "Shader", 3 }, { "Copy", 4 }, { "Resolve", 5 }, { "Predication", 6 },
                    { "Indirect", 7 }, { "SubpassInput", 8 }, { "InputAssembly", 9 }, { "ShadingRate", 10 } } },
            { "ScopeAttachmentStage", VQ::VqTypeInfo<ScopeAttachmentStage>::Uuid(),
                { { "VertexShader", 1 }, { "FragmentShader", 2 }, { "ComputeShader", 4 }, { "RayTracingShader", 8 },
                    { "EarlyFragmentTest", 16 }, { "LateFragmentTest", 32 }, { "ColorAttachmentOutput", 64 }, { "Copy", 128 },
                    { "Predication", 256 }, { "DrawIndirect", 512 }, { "VertexInput", 1024 }, { "ShadingRate", 2048 },
                    { "AnyGraphics", 15 }, { "Any", 4095 } } },
            { "HardwareQueueClass", VQ::VqTypeInfo<HardwareQueueClass>::Uuid(), { { "Graphics", 0 }, { "Compute", 1 }, { "Copy", 2 } } },
            { "HardwareQueueClassMask", VQ::VqTypeInfo<HardwareQueueClassMask>::Uuid(),
                { { "None", 0 }, { "Graphics", 1 }, { "Compute", 2 }, { "Copy", 4 }, { "All", 7 } } },
            { "AttachmentLoadAction", VQ::VqTypeInfo<AttachmentLoadAction>::Uuid(),
                { { "Load", 0 }, { "Clear", 1 }, { "DontCare", 2 }, { "None", 3 } } },
            { "AttachmentStoreAction", VQ::VqTypeInfo<AttachmentStoreAction>::Uuid(), { { "Store", 0 }, { "DontCare", 1 }, { "None", 2 } } },
            { "AttachmentType", VQ::VqTypeInfo<AttachmentType>::Uuid(), { { "Image", 0 }, { "Buffer", 1 }, { "Resolve", 2 } } },
            { "HeapMemoryLevel", VQ::VqTypeInfo<HeapMemoryLevel>::Uuid(), { { "Host", 0 }, { "Device", 1 } } },
            { "HostMemoryAccess", VQ::VqTypeInfo<HostMemoryAccess>::Uuid(), { { "Write", 0 }, { "Read", 1 } } },
            { "BufferBindFlags", VQ::VqTypeInfo<BufferBindFlags>::Uuid(),
                { { "None", 0 }, { "InputAssembly", 1 }, { "DynamicInputAssembly", 2 }, { "Constant", 4 }, { "CopyRead", 32 },
                    { "CopyWrite", 64 }, { "ShaderRead", 8 }, { "ShaderWrite", 16 }, { "ShaderReadWrite", 24 } }, false },
            { "ImageBindFlags", VQ::VqTypeInfo<ImageBindFlags>::Uuid(),
                { { "None", 0 }, { "Color", 4 }, { "CopyRead", 32 }, { "CopyWrite", 64 }, { "Depth", 8 }, { "Stencil", 16 },
                    { "DepthStencil", 24 }, { "ShaderRead", 1 }, { "ShaderWrite", 2 }, { "ShaderReadWrite", 3 }, { "ShadingRate", 128 } }, false },
            { "ImageAspectFlags", VQ::VqTypeInfo<ImageAspectFlags>::Uuid(),
                { { "None", 0 }, { "Color", 1 }, { "Depth", 2 }, { "Stencil", 4 }, { "DepthStencil", 6 }, { "All", 4294967295u } } },
        };
        ReflectSystemComponent::Reflect(&m_serialize);
        for (const Case& test : cases)
        {
            Values registered = EnumValues(test.m_id);
            Values expected = test.m_values;
            // Both sides are sorted, by name and then by value, so the order drops out while
            // missing, extra or duplicate entries still make the lists differ.
            if (!test.m_inOrder)
            {
                std::sort(registered.begin(), registered.end());
                std::sort(expected.begin(), expected.end());
            }
            EXPECT_EQ(registered, expected) << test.m_name;
        }
    }

    // Reflected again, in removing mode, every type the component registered goes: what stays behind would be
    // refused as a duplicate by the next reflection, or serve a module that is gone. Reflected twice, the second
    // reflection is refused and the first removal takes back only that refusal.
    TEST_F(ReflectSystemComponentTest, RemovalTakesBackEveryRegistrationEvenAfterARefusedSecondOne)
    {
        // Lists the names of the registered classes. Sorting makes two snapshots comparable even
        // if the context enumerates its classes in another order after a removal.
        const auto registered = [this]
        {
            std::vector<std::string> names;
            m_serialize.EnumerateAll(
                [&names](const VQ::Serialize::ClassData* classData, const VQ::Uuid&)
                {
                    names.emplace_back(classData->m_name);
                    // Returning true keeps the enumeration going to the next class.
                    return true;
                });
            std::sort(names.begin(), names.end());
            return names;
        };
        // The fixture's context is not empty at the start, so removal is measured against this
        // snapshot and not against zero.
        const std::vector<std::string> before = registered();
        ReflectSystemComponent::Reflect(&m_serialize);
        const std::vector<std::string> reflected = registered();
        // Guards the later comparisons: if Reflect registered next to nothing, they would hold
        // without proving much.
        ASSERT_GT(reflected.size(), before.size() + 50);

        {
            VqTest::RecordingTrace refused;
            ReflectSystemComponent::Reflect(&m_serialize);
            // True as soon as there is one error or one assert; which of the two channels reports
            // the refusal is left open.
            EXPECT_FALSE(refused.Errors().empty() && refused.Asserts().empty()) << "a second reflection is reported";
        }
        EXPECT_EQ(registered(), reflected) << "a refused reflection changes nothing";
        m_serialize.EnableRemoveReflection();
        // Two registrations were asked for, so two removals are needed. This pass changes nothing
        // in the list, and the next one brings it back to the snapshot taken before.
        ReflectSystemComponent::Reflect(&m_serialize);
        EXPECT_EQ(registered(), reflected) << "the first removal takes back the refused reflection only";
        ReflectSystemComponent::Reflect(&m_serialize);
        m_serialize.DisableRemoveReflection();
        EXPECT_EQ(registered(), before);

        VqTest::RecordingTrace again;
        ReflectSystemComponent::Reflect(&m_serialize);
        EXPECT_TRUE(again.Errors().empty() && again.Asserts().empty());
        EXPECT_EQ(registered(), reflected);
    }

    // Reflect is called with whatever kind of context is at hand, so it must choose its work by
    // the context's type and accept a null pointer without doing anything.
    TEST_F(ReflectSystemComponentTest, ABehaviorContextGetsNoSettingsRecords)
    {
        VQ::BehaviorContext behavior;
        ReflectSystemComponent::Reflect(&behavior);
        ReflectSystemComponent::Reflect(nullptr);
        EXPECT_FALSE(behavior.m_classesByName.empty()) << "the descriptors that serve scripts are there";
        for (const char* name : { "HeapPagingParameters", "HeapMemoryHintParameters", "TransientAttachmentPoolBudgets",
                 "PlatformLimitsDescriptor", "PlatformLimits", "ReflectSystemComponent" })
        {
            // Looked up by script name; a count of 0 means the class was not registered under that
            // name.
            EXPECT_EQ(behavior.m_classesByName.count(name), 0u) << name;
        }
        // Runs the removal on the behavior context too. Nothing is compared afterwards; the call
        // has to get through in this mode.
        behavior.EnableRemoveReflection();
        ReflectSystemComponent::Reflect(&behavior);
        behavior.DisableRemoveReflection();
    }
} // namespace
