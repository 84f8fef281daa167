/*
 * Checks the free helper functions of the RHI utilities against small stand-alone setups: a
 * command line, a settings registry, a test back end, or nothing at all. Helpers that need a
 * device or a registry find it through global state, so a test first brings up an environment
 * object or fixture and then calls the helper without passing it in. Messages are part of the
 * results: a RecordingTrace captures warnings, asserts and printed text, and is cleared between
 * steps so that each check sees one call's output. The last groups of tests build shader resource
 * groups from small layouts and compare their constants with a reference, which the helper may
 * then overwrite.
 */
#include <Lumora/RHI/DeviceShaderResourceGroupPool.h>
#include <Lumora/RHI/DrawItem.h>
#include <Lumora/RHI/RHISystem.h>
#include <Lumora/RHI/RHIUtils.h>

#include "CommandLineApplication.h"
#include "SystemTestBackEnd.h"

#include <Common/RecordingTrace.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/TestShaderResourceGroup.h>
#include <Tests/Support/ScopedSettingsRegistry.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;

    using RhiTest::CommandLineApplication;

    TEST(RHIUtils, CommandLineValuesAndOptions)
    {
        // These two calls must stay above the creation of the application object, since they cover
        // the case where there is no command line to read. Both helpers then give their negative
        // answer, an empty string and false.
        EXPECT_EQ(GetCommandLineValue("adapterIndex"), "") << "no application";
        EXPECT_FALSE(QueryCommandLineOption("forceAdapter"));

        // The same switch is given twice with different values, so the next check shows that the
        // last one wins: 2, not 1.
        CommandLineApplication application({ "program", "--adapterIndex=1", "--adapterIndex=2", "--rhi-disable-gpu-markers" });
        EXPECT_EQ(GetCommandLineValue("adapterIndex"), "2");
        // A switch without a value and a switch that was not given both read as an empty string.
        // Telling them apart takes QueryCommandLineOption, which is true for the first and false
        // for the second.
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
        // A string under the key is not converted to a boolean, so the mode stays off until a real
        // boolean is stored at the same path.
        settings->Set("/ZENO/Lumora/RHI/GraphicsDevMode", VQStd::string_view("yes"));
        EXPECT_FALSE(IsGraphicsDevModeEnabled()) << "not a boolean";
        settings->Set("/ZENO/Lumora/RHI/GraphicsDevMode", true);
        EXPECT_TRUE(IsGraphicsDevModeEnabled());
    }

    TEST(RHIUtils, LifetimeEventIdsCountUpAndTheLogIsOffByDefault)
    {
        EXPECT_FALSE(IsRayTracingBlasLifetimeLoggingEnabled());
        // The counter belongs to no object, so callers elsewhere in the process may have drawn ids
        // before this test runs. The first id is therefore only bounded from below, and the step
        // of one is checked between two consecutive calls.
        const uint64_t first = GetNextRayTracingBlasLifetimeEventId();
        EXPECT_GE(first, 1u);
        EXPECT_EQ(GetNextRayTracingBlasLifetimeEventId(), first + 1);
        // The flag is global and outlives the test. The check between the two assignments is an
        // EXPECT, which carries on after a failure, so the reset is still reached and later tests
        // start with logging off.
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
        // For buffers the access decides: a read asks for typed load, a write for typed store, and
        // a read-write for neither. For images the usage decides, so a copy asks for nothing and a
        // shader use asks for sampling even with ReadWrite access. A resolve attachment yields
        // None although its usage is RenderTarget, which shows that the attachment type is taken
        // into account too.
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
            // The usage, access and type are streamed because the loop reports the same source
            // line for each row; they identify the row that failed.
            EXPECT_EQ(GetCapabilities(c.m_usage, c.m_access, c.m_type), c.m_expected)
                << ToString(c.m_usage) << " " << static_cast<int>(c.m_access) << " " << static_cast<int>(c.m_type);
        }
    }

    TEST(RHIUtils, DrawListNamesAndMasks)
    {
        // The environment has to exist before the registry is fetched and has to stay alive
        // through the test, because the name helpers look tags up in the running system's
        // registry.
        VqTest::Rhi::TestRhiEnvironment rhi;
        DrawListTagRegistry* registry = rhi.System().GetDrawListTagRegistry();
        const DrawListTag forward = registry->AcquireTag(VQ::Name("forward"));
        const DrawListTag shadow = registry->AcquireTag(VQ::Name("shadow"));
        EXPECT_EQ(GetDrawListTagRegistry(), registry);
        EXPECT_EQ(GetDrawListName(shadow).GetStringView(), "shadow");
        // Three kinds of tag without a name are tried: a default-constructed one, one with index
        // 64, and one with index 9 that was never acquired. Each must give an empty name.
        EXPECT_TRUE(GetDrawListName(DrawListTag()).IsEmpty());
        EXPECT_TRUE(GetDrawListName(DrawListTag(64)).IsEmpty());
        EXPECT_TRUE(GetDrawListName(DrawListTag(9)).IsEmpty()) << "a free tag";

        DrawListMask mask;
        EXPECT_EQ(DrawListMaskToString(mask), "DrawListMask has 0 tags = ");
        // The separator follows each name instead of standing between names, so the text for two
        // tags ends in one. With an empty mask nothing follows the equals sign.
        mask.set(forward.GetIndex());
        mask.set(shadow.GetIndex());
        EXPECT_EQ(DrawListMaskToString(mask), "DrawListMask has 2 tags = forward | shadow | ");
    }
} // namespace

namespace
{
    using namespace VQ::RHI;

    // Runs an RHISystem with one device made by a test factory, which tests reach through m_device
    // to decide which formats it supports. The factory is configured and registered before the
    // system creates its device, and the destructor undoes these steps in reverse.
    class DefaultDeviceTest : public ::testing::Test
    {
    protected:
        DefaultDeviceTest()
        {
            m_factory.m_adapters = { { "A" } };
            DeviceFeatures features;
            // Half-float support is switched on so that the default supervariant name is empty.
            // The test of the fallback name replaces this feature set and starts the system again.
            features.m_float16 = true;
            m_factory.m_features = { features };
            Factory::Register(&m_factory);
            m_system.InitDevices(1);
            m_device = static_cast<RhiTest::SystemTestDevice*>(m_system.GetDevice(0));
        }
        ~DefaultDeviceTest() override
        {
            // The system is shut down while the factory is still registered; unregistering first
            // would leave it to tear down its device without a current factory.
            m_system.Shutdown();
            Factory::Unregister(&m_factory);
        }

        // Declared first and so destroyed last: the names held by the factory and the system are
        // released while the dictionary still exists.
        VqTest::NameDictionaryScope m_names;
        RhiTest::SystemTestFactory m_factory;
        RHISystem m_system;
        // A plain pointer that does not keep the device alive. It is set once in the constructor,
        // so a test that shuts the system down and starts it again must not go on using it.
        RhiTest::SystemTestDevice* m_device = nullptr;
    };

    TEST_F(DefaultDeviceTest, TheDefaultDeviceIsDeviceZero)
    {
        EXPECT_EQ(GetRHIDevice().get(), m_system.GetDevice(0));
        EXPECT_FALSE(IsNullRHI());
        EXPECT_TRUE(GetDefaultSupervariantNameWithNoFloat16Fallback().IsEmpty());
    }

    TEST_F(DefaultDeviceTest, ValidateFormatFallsBackToWhatTheDeviceSupports)
    {
        constexpr FormatCapabilities sample = FormatCapabilities::Sample;
        // MapFormat sets the nearest format the device reports for a requested one. A format
        // mapped to itself counts as supported; here R16G16B16A16_FLOAT and R10G10B10A2_UNORM map
        // to something else and so need a fallback.
        m_device->MapFormat(Format::R8G8B8A8_UNORM, Format::R8G8B8A8_UNORM, sample);
        m_device->MapFormat(Format::R16G16B16A16_FLOAT, Format::R32G32B32A32_FLOAT, sample);
        m_device->MapFormat(Format::R32G32B32A32_FLOAT, Format::R32G32B32A32_FLOAT, sample);
        m_device->MapFormat(Format::R10G10B10A2_UNORM, Format::R8G8B8A8_UNORM, sample);

        VqTest::RecordingTrace trace;
        EXPECT_EQ(ValidateFormat(Format::Unknown, "Pass", {}, sample), Format::Unknown);
        EXPECT_EQ(ValidateFormat(Format::R8G8B8A8_UNORM, "Pass", {}, sample), Format::R8G8B8A8_UNORM);
        // The requested format maps to another one, and so does the first fallback,
        // R10G10B10A2_UNORM. The second fallback maps to itself and is returned. Finding a
        // supported fallback is silent, as the empty warning list below confirms.
        EXPECT_EQ(ValidateFormat(Format::R16G16B16A16_FLOAT, "Pass", { Format::R10G10B10A2_UNORM, Format::R32G32B32A32_FLOAT }, sample),
            Format::R32G32B32A32_FLOAT);
        EXPECT_TRUE(trace.Warnings().empty());

        // No candidate is supported, so the nearest format of the last fallback is used:
        // R10G10B10A2_UNORM gives R8G8B8A8_UNORM. The warning names that fallback and not the
        // format first asked for.
        EXPECT_EQ(ValidateFormat(Format::R16G16B16A16_FLOAT, "Pass", { Format::R10G10B10A2_UNORM }, sample), Format::R8G8B8A8_UNORM);
        EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ "RHI Utils: Pass specifies format [R10G10B10A2_UNORM], which is not supported by "
                                                              "this device. Overriding to nearest supported format [R8G8B8A8_UNORM]" });
        trace.Clear();
        EXPECT_EQ(ValidateFormat(Format::R16G16B16A16_FLOAT, "Pass", {}, sample), Format::R32G32B32A32_FLOAT);
        EXPECT_EQ(trace.Warnings().size(), 1u) << "without fallbacks the format itself is the last candidate";

        // The device maps this format to itself for sampling only. Asked for render target use,
        // the nearest format found does not have the capability, which raises an assert and
        // returns Unknown instead of an unusable format.
        EXPECT_EQ(ValidateFormat(Format::R8G8B8A8_UNORM, "Target", {}, FormatCapabilities::RenderTarget), Format::Unknown);
        EXPECT_TRUE(trace.HasAssert("The nearest found format [R8G8B8A8_UNORM] does not support the requested format capabilities."));
    }

    // An Unknown fallback names no format: taken for a supported one, it would be handed back as the format to use.
    TEST_F(DefaultDeviceTest, AnUnknownFallbackIsPassedOver)
    {
        constexpr FormatCapabilities sample = FormatCapabilities::Sample;
        m_device->MapFormat(Format::R16G16B16A16_FLOAT, Format::R32G32B32A32_FLOAT, sample);
        m_device->MapFormat(Format::R32G32B32A32_FLOAT, Format::R32G32B32A32_FLOAT, sample);
        m_device->MapFormat(Format::R10G10B10A2_UNORM, Format::R8G8B8A8_UNORM, sample);
        m_device->MapFormat(Format::R8G8B8A8_UNORM, Format::R8G8B8A8_UNORM, sample);
        // In the first row the Unknown entry is skipped and the supported fallback is found
        // without a warning. In the second nothing else remains, so the requested format becomes
        // the last candidate and is named in the warning. In the third a trailing Unknown must not
        // take the place of R10G10B10A2_UNORM as the last candidate. A null warnedFormat means
        // that no warning is expected.
        const struct
        {
            VQStd::vector<Format> fallbacks;
            Format expected;
            const char* warnedFormat;
        } rows[] = {
            { { Format::Unknown, Format::R32G32B32A32_FLOAT }, Format::R32G32B32A32_FLOAT, nullptr },
            { { Format::Unknown }, Format::R32G32B32A32_FLOAT, "R16G16B16A16_FLOAT" },
            { { Format::R10G10B10A2_UNORM, Format::Unknown }, Format::R8G8B8A8_UNORM, "R10G10B10A2_UNORM" },
        };
        for (const auto& row : rows)
        {
            VqTest::RecordingTrace trace;
            EXPECT_EQ(ValidateFormat(Format::R16G16B16A16_FLOAT, "Pass", row.fallbacks, sample), row.expected);
            // The streamed message is evaluated only when the check fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
            if (row.warnedFormat == nullptr)
            {
                EXPECT_TRUE(trace.Warnings().empty());
            }
            else
            {
                // An ASSERT is needed because the next line indexes the first warning.
                ASSERT_EQ(trace.Warnings().size(), 1u);
                EXPECT_NE(trace.Warnings()[0].find(std::string("format [") + row.warnedFormat + "]"), std::string::npos) << trace.Warnings()[0];
            }
        }
    }

    TEST_F(DefaultDeviceTest, WithoutHalfFloatsTheSupervariantFallsBack)
    {
        // The feature set is changed while the system is down, so the device made by the second
        // InitDevices reports no half floats. The factory stays registered throughout, and the
        // fixture's destructor shuts down this second start.
        m_system.Shutdown();
        m_factory.m_features = { DeviceFeatures() };
        m_factory.m_created = 0;
        m_system.InitDevices(1);
        EXPECT_EQ(GetDefaultSupervariantNameWithNoFloat16Fallback().GetStringView(), "NoFloat16");
    }

    TEST(RHIUtilsWithoutSystem, TheDefaultDeviceAsksForASystem)
    {
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(GetRHIDevice());
        // With no device to ask, a format cannot be confirmed, so the result is Unknown and not
        // the format passed in.
        EXPECT_EQ(ValidateFormat(Format::R8G8B8A8_UNORM, "Pass", {}, FormatCapabilities::Sample), Format::Unknown);
        // The format is asked for twice: as itself, then as the last candidate.
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Failed to retrieve rhi system.", "Failed to retrieve device.", "Failed to retrieve device." }));
    }

    // Passes are initialised by tools that start no back end; asking which back end runs must not end the process.
    TEST(RHIUtilsWithoutSystem, WithoutABackEndNoneIsTakenForTheNullOne)
    {
        VqTest::RecordingTrace trace;
        // A precondition of the test: a factory left registered by an earlier test would answer
        // the question below and hide the case meant here.
        ASSERT_FALSE(Factory::IsReady());
        EXPECT_TRUE(IsNullRHI());
        EXPECT_EQ(trace.Asserts().size(), 1u);
    }
} // namespace

namespace
{
    using namespace VQ::RHI;

    TEST(RHIUtilsConstants, PrintsTheConstantsThatDifferAndCanTakeThemAsTheReference)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        Ptr<ShaderResourceGroupLayout> layout = ShaderResourceGroupLayout::Create();
        layout->SetBindingSlot(0);
        // Tint takes bytes 0 to 15 and Exposure bytes 16 to 19. Only Exposure is given a value, so
        // Tint compares equal to the fresh reference and stays out of the printed list.
        layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("Tint"), 0, 16, 0, 0));
        layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("Exposure"), 16, 4, 0, 0));
        ASSERT_TRUE(layout->Finalize());
        DeviceShaderResourceGroupData data(layout.get());
        const float exposure = 2.0f;
        ASSERT_TRUE(data.SetConstantRaw(data.FindShaderInputConstantIndex(VQ::Name("Exposure")), &exposure, sizeof(exposure)));
        Ptr<VqTest::Rhi::TestDeviceShaderResourceGroup> group = new VqTest::Rhi::TestDeviceShaderResourceGroup();
        group->SetData(data);

        ConstantsData reference(layout->GetConstantsLayout());
        VqTest::RecordingTrace trace;
        PrintConstantDataDiff(*group, reference, false);
        EXPECT_EQ(trace.Printed(), "Detected different SRG values for the following fields:\nExposure - ");
        trace.Clear();
        // The comparison is made before the copy, so this call still sees the old reference; its
        // output is dropped by the Clear. The call after it has nothing to print, because the
        // reference now holds an Exposure of 2.
        PrintConstantDataDiff(*group, reference, true);
        trace.Clear();
        PrintConstantDataDiff(*group, reference, false);
        EXPECT_EQ(trace.Printed(), "") << "the reference was updated";
    }
} // namespace

namespace
{
    using namespace VQ::RHI;

    //! Groups bound at their layouts' slots, as a draw item refers to them.
    class DrawItemConstantsDiffTest : public ::testing::Test
    {
    protected:
        ~DrawItemConstantsDiffTest() override
        {
            // The groups were initialised through the pools, so they are shut down before them.
            for (auto& group : m_groups)
            {
                group->Shutdown();
            }
            for (auto& pool : m_pools)
            {
                pool->Shutdown();
            }
        }

        Ptr<ShaderResourceGroupLayout> LayoutAt(uint32_t bindingSlot, std::vector<std::pair<const char*, uint32_t>> constants)
        {
            Ptr<ShaderResourceGroupLayout> layout = ShaderResourceGroupLayout::Create();
            layout->SetBindingSlot(bindingSlot);
            // Constants are packed in the order given, without padding: Tint and Exposure with 4
            // bytes each land at offsets 0 and 4.
            uint32_t offset = 0;
            for (const auto& [name, byteCount] : constants)
            {
                layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name(name), offset, byteCount, 0, 0));
                offset += byteCount;
            }
            // This function returns a value, and the ASSERT macros work only in functions
            // returning void, so a failure is recorded and the layout is returned regardless.
            EXPECT_TRUE(layout->Finalize());
            return layout;
        }

        //! A group of the layout whose named constant holds the value.
        const DeviceShaderResourceGroup* GroupWith(const Ptr<ShaderResourceGroupLayout>& layout, const char* constant, float value)
        {
            // Each group gets a pool of its own, built for the layout passed in. The value is
            // written as one float, so the named constant has to be 4 bytes wide. The returned
            // pointer does not own the group; m_groups keeps it alive until the fixture is
            // destroyed.
            ShaderResourceGroupPoolDescriptor descriptor;
            descriptor.m_layout = layout;
            m_pools.push_back(DeviceShaderResourceGroupPool::CreateRHIShaderResourceGroupPool());
            EXPECT_EQ(m_pools.back()->Init(m_rhi.Device(0), descriptor), ResultCode::Success);
            m_groups.emplace_back(new VqTest::Rhi::TestDeviceShaderResourceGroup(0));
            EXPECT_EQ(m_pools.back()->InitGroup(*m_groups.back()), ResultCode::Success);
            DeviceShaderResourceGroupData data(layout.get());
            EXPECT_TRUE(data.SetConstantRaw(data.FindShaderInputConstantIndex(VQ::Name(constant)), &value, sizeof(value)));
            m_groups.back()->SetData(data);
            return m_groups.back().get();
        }

        // Declared before the pools and groups so that the devices they were created on are
        // destroyed after them.
        VqTest::Rhi::TestRhiEnvironment m_rhi;
        std::vector<Ptr<DeviceShaderResourceGroupPool>> m_pools;
        std::vector<Ptr<VqTest::Rhi::TestDeviceShaderResourceGroup>> m_groups;
    };

    TEST_F(DrawItemConstantsDiffTest, ComparesTheGroupBoundAtTheSlot)
    {
        Ptr<ShaderResourceGroupLayout> view = LayoutAt(1, { { "ViewMatrix", 4 } });
        Ptr<ShaderResourceGroupLayout> object = LayoutAt(2, { { "Tint", 4 }, { "Exposure", 4 } });
        // The item below refers to this array without copying it, so the array must outlive the
        // item. The group for slot 2 sits at index 1, which means the helper has to search by
        // binding slot: used as an index, 2 would lie past the end.
        const DeviceShaderResourceGroup* groups[] = { GroupWith(view, "ViewMatrix", 1.0f), GroupWith(object, "Exposure", 2.0f) };
        DeviceDrawItem item;
        item.m_shaderResourceGroups = groups;
        item.m_shaderResourceGroupCount = 2;

        ConstantsData reference(object->GetConstantsLayout());
        VqTest::RecordingTrace trace;
        PrintConstantDataDiff(item, reference, 2, true);
        EXPECT_EQ(trace.Printed(), "Detected different SRG values for the following fields:\nExposure - ");
        trace.Clear();
        PrintConstantDataDiff(item, reference, 2, false);
        EXPECT_EQ(trace.Printed(), "") << "the reference became the group's constants";

        ConstantsData untouched(object->GetConstantsLayout());
        // Copying is requested here on purpose: with no group found there is nothing to copy, and
        // the reference must still equal a freshly made one.
        PrintConstantDataDiff(item, untouched, 7, true);
        EXPECT_EQ(trace.Printed(), "") << "no group is bound at slot 7";
        EXPECT_TRUE(untouched.GetIndicesOfDifferingConstants(ConstantsData(object->GetConstantsLayout())).empty())
            << "nothing is copied without a group";
        PrintConstantDataDiff(DeviceDrawItem(), untouched, 0, true);
        EXPECT_EQ(trace.Printed(), "");
    }

    TEST_F(DrawItemConstantsDiffTest, AReferenceOfAnotherLayoutIsComparedInputByInput)
    {
        Ptr<ShaderResourceGroupLayout> object = LayoutAt(2, { { "Tint", 4 }, { "Exposure", 4 } });
        Ptr<ShaderResourceGroupLayout> smaller = LayoutAt(2, { { "Tint", 4 } });
        // Tint is set to zero and matches the fresh reference. Exposure is not in the smaller
        // layout at all, and an input missing from the reference counts as different even though
        // it was never given a value.
        const DeviceShaderResourceGroup* groups[] = { GroupWith(object, "Tint", 0.0f) };
        DeviceDrawItem item;
        item.m_shaderResourceGroups = groups;
        item.m_shaderResourceGroupCount = 1;

        ConstantsData reference(smaller->GetConstantsLayout());
        VqTest::RecordingTrace trace;
        PrintConstantDataDiff(item, reference, 2, true);
        EXPECT_EQ(trace.Printed(), "Detected different SRG values for the following fields:\nExposure - ");
        EXPECT_TRUE(trace.Asserts().empty());
        EXPECT_EQ(reference.GetLayout(), object->GetConstantsLayout()) << "the reference takes the group's layout";
    }
} // namespace
