#include "CommandLineApplication.h"
#include "SystemTestBackEnd.h"

#include <Lumora/RHI/DeviceRayTracingBufferPools.h>
#include <Lumora/RHI/FrameEventBus.h>
#include <Lumora/RHI/RHISystem.h>
#include <Lumora/RHI/RHIUtils.h>

#include <Common/DecimalCommaLocale.h>
#include <Common/NameDictionaryScope.h>
#include <Common/RecordingTrace.h>
#include <RHI/TestPipelineState.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;

    using RhiTest::Adapter;
    using RhiTest::SystemTestDevice;
    using RhiTest::SystemTestFactory;

    class RHISystemTest : public ::testing::Test
    {
    protected:
        RHISystemTest() { Factory::Register(&m_factory); }
        ~RHISystemTest() override { Factory::Unregister(&m_factory); }

        std::vector<std::string> Descriptions(const RHISystem& system) const
        {
            std::vector<std::string> descriptions;
            for (int i = 0; i < system.GetDeviceCount(); ++i)
            {
                const Device* device = system.GetDevice(i);
                EXPECT_EQ(device->GetDeviceIndex(), i);
                descriptions.push_back(device->GetPhysicalDevice().GetDescriptor().m_description.c_str());
            }
            return descriptions;
        }

        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
        SystemTestFactory m_factory;
    };

    TEST_F(RHISystemTest, ChoosesTheAdapterOfOneDevice)
    {
        const std::vector<Adapter> adapters = { { "Soft Render", PhysicalDeviceType::Unknown, VendorId::Intel },
            { "Radiant Vega", PhysicalDeviceType::Unknown, VendorId::AMD }, { "Radiant Pro", PhysicalDeviceType::GpuDiscrete, VendorId::Intel },
            { "Other", PhysicalDeviceType::Unknown, VendorId::nVidia } };
        struct Case
        {
            VQStd::vector<VQStd::string> m_arguments;
            std::vector<Adapter> m_adapters;
            std::string m_chosen;
            std::string m_warning{}; //!< empty: none
        };
        const Case cases[] = {
            { { "app", "--forceAdapter=RADIANT", "--adapterIndex=1" }, adapters, "Radiant Pro" },
            { { "app", "--forceAdapter=radiant" }, adapters, "Radiant Vega" },
            { { "app", "--forceAdapter=nothing" }, adapters, "Radiant Pro", "RHISystem: Specified adapter name not found: 'nothing'" },
            { { "app", "--forceAdapter=radiant", "--adapterIndex=5" }, adapters, "Radiant Pro",
                "RHISystem: adapterIndex 5 is beyond the 2 matching adapters; using the last of them" },
            { { "app" }, { adapters[0], adapters[1], adapters[3] }, "Radiant Vega" },
            { { "app" }, { adapters[0], { "Plain" } }, "Soft Render" },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            RhiTest::CommandLineApplication application(c.m_arguments);
            m_factory.m_adapters = c.m_adapters;
            RHISystem system;
            ASSERT_EQ(system.InitDevices(1), ResultCode::Success);
            EXPECT_EQ(Descriptions(system), std::vector<std::string>{ c.m_chosen }) << c.m_arguments.back().c_str();
            EXPECT_EQ(m_trace.Warnings(), c.m_warning.empty() ? std::vector<std::string>() : std::vector<std::string>{ c.m_warning })
                << c.m_arguments.back().c_str();
            system.Shutdown();
        }
    }

    // Under a process locale whose tolower keeps 'I' (a host that adopted a Turkish user's locale) a forced adapter name
    // still matches without the case of A to Z.
    TEST_F(RHISystemTest, AForcedAdapterNameMatchesWithoutCaseWhateverTheProcessLocale)
    {
        const VqTest::ScopedTurkishLocale turkish;
        ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
        for (const char* argument : { "--forceAdapter=iris", "--forceAdapter=IRIS" })
        {
            m_trace.Clear();
            RhiTest::CommandLineApplication application({ "app", argument });
            m_factory.m_adapters = { { "Soft Render", PhysicalDeviceType::GpuDiscrete }, { "Iris Xe", PhysicalDeviceType::Unknown } };
            RHISystem system;
            ASSERT_EQ(system.InitDevices(1), ResultCode::Success);
            EXPECT_EQ(Descriptions(system), std::vector<std::string>{ "Iris Xe" }) << argument;
            EXPECT_TRUE(m_trace.Warnings().empty()) << argument;
            system.Shutdown();
        }
    }

    TEST_F(RHISystemTest, SeveralDevicesUseTheFirstAdaptersAndVirtualiseTheRest)
    {
        m_factory.m_adapters = { { "A", PhysicalDeviceType::Unknown }, { "B", PhysicalDeviceType::GpuDiscrete }, { "C" } };
        {
            RHISystem system;
            ASSERT_EQ(system.InitDevices(2), ResultCode::Success);
            EXPECT_EQ(Descriptions(system), (std::vector<std::string>{ "A", "B" })) << "no adapter selection";
            system.Shutdown();
        }
        m_factory.m_adapters = { { "Only" } };
        m_trace.Clear();
        RHISystem system;
        ASSERT_EQ(system.InitDevices(3), ResultCode::Success);
        EXPECT_EQ(Descriptions(system), (std::vector<std::string>{ "Only", "Only", "Only" }));
        const std::string printed = m_trace.Printed();
        EXPECT_NE(printed.find("\tVirtualized device 1 from device 0\n\tVirtualized device 2 from device 1\n"), std::string::npos) << printed;
        EXPECT_EQ(system.GetDevice(-1), nullptr);
        EXPECT_EQ(system.GetDevice(3), nullptr);
        EXPECT_FALSE(system.AddVirtualDevice(3).has_value());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "RHISystem: Invalid device index, cannot add virtual device" });

        m_factory.m_log.clear();
        system.Shutdown();
        EXPECT_EQ(m_factory.m_log, (std::vector<std::string>{ "PrepareForShutdown 2 of Only", "PrepareForShutdown 1 of Only",
                                       "PrepareForShutdown 0 of Only" }));
        EXPECT_EQ(system.GetDeviceCount(), 0);
        EXPECT_EQ(RHISystemInterface::Get(), nullptr);
        EXPECT_EQ(RHIMemoryStatisticsInterface::Get(), nullptr);
    }

    TEST_F(RHISystemTest, NoMoreDevicesAreMadeThanADeviceMaskHasBits)
    {
        // A device mask has one bit per device index: devices past its 32 bits could never be reached.
        m_factory.m_adapters = { { "Only" } };
        DeviceFeatures rayTracing;
        rayTracing.m_rayTracing = true;
        m_factory.m_features.assign(40, rayTracing);
        RHISystem system;
        ASSERT_EQ(system.InitDevices(40), ResultCode::Success);
        EXPECT_EQ(system.GetDeviceCount(), 32);
        EXPECT_EQ(system.GetRayTracingSupport(), 0xFFFFFFFFu);
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "RHISystem: 40 devices were asked for; a device mask holds 32, so 32 are used." });
        system.Shutdown();
    }

    TEST_F(RHISystemTest, AVirtualDevicePastTheDeviceMaskIsRefused)
    {
        // Only a 33rd device would support ray tracing: made, its bit could not be set, and the shift for it would
        // land on another device's bit.
        m_factory.m_adapters = { { "Only" } };
        m_factory.m_features.assign(33, DeviceFeatures());
        m_factory.m_features.back().m_rayTracing = true;
        RHISystem system;
        ASSERT_EQ(system.InitDevices(32), ResultCode::Success);
        EXPECT_EQ(system.AddVirtualDevice(0), VQStd::optional<int>());
        EXPECT_EQ(system.GetDeviceCount(), 32);
        EXPECT_EQ(system.GetRayTracingSupport(), 0u);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "RHISystem: A device mask holds 32 devices; no virtual device is added." });
        system.Shutdown();
    }

    TEST_F(RHISystemTest, AVirtualDeviceAddedOnceTheSystemRunsIsRefusedAndFramesGoOn)
    {
        // The frame scheduler sets its frames up for the devices it is started with: a device it does not know
        // would be walked by the next frame's begin with nothing set up for it.
        m_factory.m_adapters = { { "A" } };
        RHISystem system;
        ASSERT_EQ(system.InitDevices(1), ResultCode::Success);
        system.Init(nullptr);
        m_trace.Clear();
        EXPECT_EQ(system.AddVirtualDevice(0), VQStd::optional<int>());
        EXPECT_EQ(system.GetDeviceCount(), 1);
        EXPECT_EQ(m_trace.Errors(),
            std::vector<std::string>{ "RHISystem: A virtual device cannot be added once the system is initialized." });
        int frames = 0;
        system.FrameUpdate([&frames](FrameGraphBuilder&) { ++frames; });
        system.FrameUpdate([&frames](FrameGraphBuilder&) { ++frames; });
        EXPECT_EQ(frames, 2);
        system.Shutdown();
    }

    TEST_F(RHISystemTest, FailsWithoutAdaptersButStaysRegistered)
    {
        RHISystem system;
        EXPECT_EQ(system.InitDevices(1), ResultCode::Fail);
        EXPECT_NE(m_trace.Printed().find("Unable to initialize RHI! No supported physical device found.\n"), std::string::npos);
        EXPECT_EQ(RHISystemInterface::Get(), &system);
        EXPECT_EQ(RHIMemoryStatisticsInterface::Get(), &system);
        system.Shutdown();
        EXPECT_EQ(RHISystemInterface::Get(), nullptr);
    }

    TEST_F(RHISystemTest, ASecondSystemIsRefusedUntilTheFirstHasStopped)
    {
        m_factory.m_adapters = { { "A" } };
        RHISystem first;
        ASSERT_EQ(first.InitDevices(1), ResultCode::Success);
        RHISystem second;
        m_trace.Clear();
        EXPECT_EQ(second.InitDevices(1), ResultCode::Fail);
        EXPECT_EQ(m_trace.Errors().size(), 2u) << "both registrations are reported";
        EXPECT_EQ(second.GetDeviceCount(), 0);
        EXPECT_EQ(RHISystemInterface::Get(), &first);
        EXPECT_EQ(RHIMemoryStatisticsInterface::Get(), &first);

        first.Shutdown();
        EXPECT_EQ(second.InitDevices(1), ResultCode::Success);
        EXPECT_EQ(second.GetDeviceCount(), 1);
        EXPECT_EQ(RHISystemInterface::Get(), &second);
        EXPECT_EQ(RHIMemoryStatisticsInterface::Get(), &second);
        second.Shutdown();
        EXPECT_EQ(RHISystemInterface::Get(), nullptr);
    }

    TEST_F(RHISystemTest, AnswersFeaturesTagsAndStatisticsFlags)
    {
        m_factory.m_adapters = { { "A" }, { "B" }, { "C" } };
        DeviceFeatures rayTracing;
        rayTracing.m_rayTracing = true;
        rayTracing.m_subpassMergeSupport = 1;
        DeviceFeatures cluster;
        cluster.m_rayTracing = true;
        cluster.m_rayTracingClusterAccelerationStructure = true;
        m_factory.m_features = { rayTracing, DeviceFeatures(), cluster };
        RHISystem system;
        ASSERT_EQ(system.InitDevices(3), ResultCode::Success);
        EXPECT_EQ(system.GetRayTracingSupport(), 0b101u);
        EXPECT_EQ(system.GetRayTracingClusterAccelerationStructureSupport(), 0b100u);
        EXPECT_TRUE(system.CanMergeSubpasses());

        const DrawListTag tag(4);
        system.SetDrawListTagEnabledByDefault(DrawListTag(1), false);
        system.SetDrawListTagEnabledByDefault(tag, false);
        system.SetDrawListTagEnabledByDefault(tag, false);
        EXPECT_EQ(system.GetDrawListTagsDisabledByDefault().size(), 3u);
        system.SetDrawListTagEnabledByDefault(tag, true);
        EXPECT_EQ(system.GetDrawListTagsDisabledByDefault(), VQStd::vector<DrawListTag>{ DrawListTag(1) });

        using Flags = FrameSchedulerStatisticsFlags;
        system.ModifyFrameSchedulerStatisticsFlags(Flags::All, true);
        system.ModifyFrameSchedulerStatisticsFlags(Flags::GatherMemoryStatistics, false);
        EXPECT_EQ(system.GetFrameSchedulerCompileRequest().m_statisticsFlags,
            Flags::GatherTransientAttachmentStatistics | Flags::GatherCpuTimingStatistics);

        system.SetNumActiveRenderPipelines(3);
        EXPECT_EQ(system.GetNumActiveRenderPipelines(), 3u);
        system.Shutdown();
    }

    TEST_F(RHISystemTest, InitSetsUpBindlessTagsMarkersAndThePerDeviceSchedulerDescriptors)
    {
        m_factory.m_adapters = { { "A" }, { "B" } };
        DeviceFeatures bindless;
        bindless.m_unboundedArrays = true;
        m_factory.m_features = { bindless, DeviceFeatures() };
        RhiTest::CommandLineApplication application({ "app", "--rhi-disable-gpu-markers" });
        RHISystem system;
        ASSERT_EQ(system.InitDevices(2), ResultCode::Success);
        PlatformLimitsDescriptor& limits0 = const_cast<PlatformLimitsDescriptor&>(*system.GetPlatformLimitsDescriptor(0));
        limits0.m_heapAllocationStrategy = HeapAllocationStrategy::Paging;
        limits0.m_pagingParameters.m_pageSizeInBytes = 4096;
        limits0.m_transientAttachmentPoolBudgets.m_imageBudgetInBytes = 77;
        PlatformLimitsDescriptor& limits1 = const_cast<PlatformLimitsDescriptor&>(*system.GetPlatformLimitsDescriptor(1));
        limits1.m_heapAllocationStrategy = HeapAllocationStrategy::Fixed;

        struct InitializedListener : RHISystemNotificationBus::Handler
        {
            InitializedListener() { BusConnect(); }
            ~InitializedListener() override { BusDisconnect(); }
            void OnSystemInitialized() override { ++m_count; }
            int m_count = 0;
        } listener;

        m_factory.m_log.clear();
        system.Init(ShaderResourceGroupLayout::Create());
        EXPECT_EQ(m_factory.m_log, std::vector<std::string>{ "InitBindlessSrg 0" }) << "only devices with unbounded arrays set up bindless";
        EXPECT_EQ(listener.m_count, 1);
        ASSERT_NE(system.GetDrawListTagRegistry(), nullptr);
        EXPECT_EQ(GetDrawListTagRegistry(), system.GetDrawListTagRegistry());
        EXPECT_FALSE(system.GpuMarkersEnabled());

        const auto* pools = system.GetTransientAttachmentPoolDescriptor();
        ASSERT_EQ(pools->size(), 2u);
        EXPECT_EQ(pools->at(0).m_heapParameters.m_type, HeapAllocationStrategy::Paging);
        EXPECT_EQ(pools->at(0).m_heapParameters.m_pagingParameters.m_pageSizeInBytes, 4096u);
        EXPECT_EQ(pools->at(0).m_imageBudgetInBytes, 77u);
        EXPECT_EQ(pools->at(1).m_heapParameters.m_type, HeapAllocationStrategy::Fixed);
        EXPECT_EQ(pools->at(1).m_heapParameters.m_pagingParameters.m_pageSizeInBytes, 67108864u);
        EXPECT_EQ(system.GetFrameSchedulerDescriptor().m_platformLimitsDescriptors.at(1), system.GetPlatformLimitsDescriptor(1));

        static_cast<SystemTestDevice*>(system.GetDevice(0))->m_bindlessResult = ResultCode::Fail;
        system.Init(ShaderResourceGroupLayout::Create());
        EXPECT_TRUE(m_trace.HasAssert("Bindless SRG was not initialized.\n"));

        struct ShutdownListener : RHISystemNotificationBus::Handler
        {
            explicit ShutdownListener(RHISystem& system)
                : m_system(system)
            {
                BusConnect();
            }
            ~ShutdownListener() override { BusDisconnect(); }
            void OnRHISystemShutdown() override { m_devicesLeft = m_system.GetDeviceCount(); }
            RHISystem& m_system;
            int m_devicesLeft = -1;
        } shutdownListener(system);
        system.Shutdown();
        EXPECT_EQ(shutdownListener.m_devicesLeft, 2) << "told before the devices are released";
    }

    TEST_F(RHISystemTest, RegistersAnXRSystemOnlyWhenTheBackEndSupportsIt)
    {
        auto* xr = reinterpret_cast<XRRenderingInterface*>(0x1000);
        RHISystem system;
        EXPECT_FALSE(system.RegisterXRSystem(xr));
        EXPECT_EQ(system.GetXRSystem(), nullptr);
        m_factory.m_xr = true;
        EXPECT_TRUE(system.RegisterXRSystem(xr));
        EXPECT_EQ(system.GetXRSystem(), xr);
        system.UnregisterXRSystem();
        EXPECT_EQ(system.GetXRSystem(), nullptr);
        system.UnregisterXRSystem();
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "XR System is already null" });
    }

    // A second registration, of another system or of the same one again, is reported and refused:
    // the first stays the one the renderer talks to until it is unregistered.
    TEST_F(RHISystemTest, ASecondXRSystemIsRefusedAndTheFirstStays)
    {
        auto* first = reinterpret_cast<XRRenderingInterface*>(0x1000);
        auto* other = reinterpret_cast<XRRenderingInterface*>(0x2000);
        m_factory.m_xr = true;
        for (XRRenderingInterface* second : { other, first })
        {
            m_trace.Clear();
            RHISystem system;
            ASSERT_TRUE(system.RegisterXRSystem(first));
            EXPECT_FALSE(system.RegisterXRSystem(second));
            EXPECT_EQ(system.GetXRSystem(), first);
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "XR System is already registered" });
            system.UnregisterXRSystem();
            EXPECT_TRUE(system.RegisterXRSystem(second)) << "free again once the first is unregistered";
            EXPECT_EQ(system.GetXRSystem(), second);
        }
    }

    TEST_F(RHISystemTest, LifecycleMatrixKeepsOneSetOfDevicesAndOneRegistration)
    {
        m_factory.m_adapters = { { "A" } };
        VqTest::LifecycleCalls<RHISystem> calls;
        calls.make = [] { return std::make_unique<RHISystem>(); };
        calls.start = [](RHISystem& system) { return system.InitDevices(1) == ResultCode::Success; };
        calls.stop = [](RHISystem& system) { system.Shutdown(); };
        calls.state = [this](RHISystem& system)
        {
            std::string devices;
            for (const std::string& description : Descriptions(system))
            {
                devices += " " + description;
            }
            return std::string(RHISystemInterface::Get() == &system ? "registered" : "not registered") + ", devices" + devices;
        };
        // Without adapters: the start fails, and the system stays registered until its stop.
        calls.failingStart = [this](RHISystem& system)
        {
            m_factory.m_adapters.clear();
            const ResultCode result = system.InitDevices(1);
            m_factory.m_adapters = { { "A" } };
            if (result == ResultCode::Fail)
            {
                system.Shutdown();
            }
            return result == ResultCode::Success;
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(RHISystemInterface::Get(), nullptr);
        EXPECT_EQ(RHIMemoryStatisticsInterface::Get(), nullptr);
    }

    TEST_F(RHISystemTest, ADeviceInitAfterAFailedOneKeepsTheRegistrationForTheStop)
    {
        RHISystem system;
        EXPECT_EQ(system.InitDevices(1), ResultCode::Fail);
        m_factory.m_adapters = { { "A" } };
        EXPECT_EQ(system.InitDevices(1), ResultCode::Success);
        EXPECT_EQ(Descriptions(system), std::vector<std::string>{ "A" });
        system.Shutdown();
        EXPECT_EQ(RHISystemInterface::Get(), nullptr) << "the stop left the registry pointing at the system";
        EXPECT_EQ(RHIMemoryStatisticsInterface::Get(), nullptr);
    }

    TEST_F(RHISystemTest, ASecondInitKeepsTheTagsAndPipelineLibrariesGivenOut)
    {
        m_factory.m_adapters = { { "A" } };
        RHISystem system;
        ASSERT_EQ(system.InitDevices(1), ResultCode::Success);
        system.Init(nullptr);
        DrawListTagRegistry* tags = system.GetDrawListTagRegistry();
        const DrawListTag forward = tags->AcquireTag(VQ::Name("forward"));
        PipelineStateCache* cache = system.GetPipelineStateCache();
        const PipelineLibraryHandle library = cache->CreateLibrary({}, {});

        system.Init(nullptr);
        EXPECT_EQ(system.GetDrawListTagRegistry(), tags) << "a registry pointer handed out before must stay valid";
        EXPECT_EQ(system.GetDrawListTagRegistry()->GetName(forward), VQ::Name("forward"));
        EXPECT_EQ(system.GetDrawListTagRegistry()->AcquireTag(VQ::Name("shadow")), DrawListTag(1)) << "the live tag kept its entry";
        EXPECT_EQ(system.GetPipelineStateCache(), cache);
        system.GetPipelineStateCache()->ReleaseLibrary(library);
        EXPECT_FALSE(m_trace.HasAssert("Releasing a library that is no longer valid.")) << "the library handed out before lives on";
        system.FrameUpdate({});
        system.Shutdown();

        // After the stop a start builds the services afresh.
        ASSERT_EQ(system.InitDevices(1), ResultCode::Success);
        system.Init(nullptr);
        ASSERT_NE(system.GetPipelineStateCache(), nullptr);
        system.FrameUpdate({});
        system.Shutdown();
    }

    TEST_F(RHISystemTest, TheFrameGraphBackEndIsShutDownOnceForEachStart)
    {
        m_factory.m_adapters = { { "A" } };
        const std::vector<int> initsPerRound[] = { { 1 }, { 2 }, { 1, 1 } };
        for (const std::vector<int>& rounds : initsPerRound)
        {
            m_factory.Log().Clear();
            RHISystem system;
            for (int inits : rounds)
            {
                ASSERT_EQ(system.InitDevices(1), ResultCode::Success);
                for (int i = 0; i < inits; ++i)
                {
                    system.Init(nullptr);
                }
                system.FrameUpdate({});
                system.Shutdown();
            }
            for (const std::string part : { "Compiler", "Executer" })
            {
                EXPECT_EQ(m_factory.Log().Count(part + ".ShutdownInternal"), m_factory.Log().Count(part + ".InitInternal"))
                    << part << ", " << rounds.size() << " rounds";
            }
        }
    }

    TEST_F(RHISystemTest, AReferencedDeviceAtShutdownIsReportedAndReleased)
    {
        m_factory.m_adapters = { { "A" } };
        RHISystem system;
        ASSERT_EQ(system.InitDevices(1), ResultCode::Success);
        Ptr<Device> held = system.GetDevice(0);
        system.Shutdown();
        EXPECT_EQ(m_trace.Asserts(),
            std::vector<std::string>{ "The ref count for Device is 2 but it should be 1 here to ensure all the resources are released" });
        EXPECT_EQ(held->GetUseCount(), 1);
    }

    TEST_F(RHISystemTest, BuildsTheQueuedShaderTablesOnceInQueueOrder)
    {
        m_factory.m_adapters = { { "A" } };
        RHISystem system;
        ASSERT_EQ(system.InitDevices(1), ResultCode::Success);
        Ptr<Device> device = system.GetDevice(0);
        Ptr<DeviceRayTracingBufferPools> pools = DeviceRayTracingBufferPools::CreateRHIRayTracingBufferPools();
        pools->Init(device);
        Ptr<DeviceRayTracingShaderTable> table = DeviceRayTracingShaderTable::CreateRHIRayTracingShaderTable();
        table->Init(*device, *pools);
        table->Build(std::make_shared<DeviceRayTracingShaderTableDescriptor>());
        EXPECT_TRUE(table->IsQueuedForBuild());
        EXPECT_EQ(table->GetUseCount(), 2) << "the queue holds the table";
        system.Init(nullptr);
        system.FrameUpdate({});
        EXPECT_FALSE(table->IsQueuedForBuild());
        EXPECT_EQ(table->GetUseCount(), 1);
        EXPECT_EQ(m_factory.Log().Count("ShaderTable0.BuildInternal"), 1);
        EXPECT_FALSE(m_trace.HasAssert("DeviceRayTracingBufferPools pointer is null."));
        system.FrameUpdate({});
        EXPECT_EQ(m_factory.Log().Count("ShaderTable0.BuildInternal"), 1) << "the queue was emptied";
        system.Shutdown();
    }

    TEST_F(RHISystemTest, AFrameUpdateAlwaysEndsTheFrameAndReportsAFailedCompile)
    {
        m_factory.m_adapters = { { "A" } };
        RHISystem system;
        ASSERT_EQ(system.InitDevices(1), ResultCode::Success);
        system.Init(nullptr);
        struct Pass final : ScopeProducer
        {
            Pass()
                : ScopeProducer(VQ::Name("Pass"), 0)
            {
            }
            void SetupFrameGraphDependencies(FrameGraphInterface) override {}
            void BuildCommandList(const FrameGraphExecuteContext&) override { ++m_built; }
            int m_built = 0;
        } pass;
        const auto importPass = [&pass](FrameGraphBuilder& builder) { EXPECT_EQ(builder.ImportScopeProducer(pass), ResultCode::Success); };

        // A state acquired during a frame reaches the read-only cache when the frame compacts the cache.
        PipelineStateCache& cache = *system.GetPipelineStateCache();
        const PipelineLibraryHandle library = cache.CreateLibrary({}, {});
        PipelineStateDescriptorForDispatch dispatch;
        dispatch.m_pipelineLayoutDescriptor = PipelineLayoutDescriptor::Create();
        dispatch.m_pipelineLayoutDescriptor->Finalize();
        dispatch.m_computeFunction = new VqTest::Rhi::TestShaderStageFunction(ShaderStage::Compute, VQ::HashValue64(7));
        ASSERT_NE(cache.AcquirePipelineState(library, dispatch), nullptr);
        EXPECT_EQ(cache.GetReadOnlyCacheSize(library), 0u);

        system.FrameUpdate(importPass);
        EXPECT_EQ(cache.GetReadOnlyCacheSize(library), 1u);
        cache.ReleaseLibrary(library);
        EXPECT_EQ(pass.m_built, 1);
        EXPECT_FALSE(pass.GetScope()->IsActive()) << "the frame ended";

        m_factory.Log().FailOn("Compiler.CompileInternal 2", ResultCode::Fail);
        system.FrameUpdate(importPass);
        EXPECT_EQ(pass.m_built, 1) << "a frame that failed to compile is not executed";
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "RHISystem: Frame Scheduler Compilation Failure: Compile failed" });
        system.FrameUpdate(importPass);
        EXPECT_EQ(pass.m_built, 1) << "still failing";
        m_factory.Log().StopFailing("Compiler.CompileInternal 2");
        system.FrameUpdate(importPass);
        EXPECT_EQ(pass.m_built, 2);
        system.Shutdown();
    }

    TEST_F(RHISystemTest, AFrameUpdateFromInsideAFrameLeavesThatFrameToItsOwner)
    {
        m_factory.m_adapters = { { "A" } };
        RHISystem system;
        ASSERT_EQ(system.InitDevices(1), ResultCode::Success);
        system.Init(nullptr);
        struct Pass final : ScopeProducer
        {
            Pass()
                : ScopeProducer(VQ::Name("Pass"), 0)
            {
            }
            void SetupFrameGraphDependencies(FrameGraphInterface) override {}
            void BuildCommandList(const FrameGraphExecuteContext&) override { ++m_built; }
            int m_built = 0;
        } pass;
        int nestedCalls = 0;
        system.FrameUpdate(
            [&](FrameGraphBuilder& builder)
            {
                EXPECT_EQ(builder.ImportScopeProducer(pass), ResultCode::Success);
                system.FrameUpdate([&nestedCalls](FrameGraphBuilder&) { ++nestedCalls; });
            });
        EXPECT_EQ(nestedCalls, 0) << "the nested call could not begin a frame of its own";
        EXPECT_EQ(pass.m_built, 1) << "the frame under way was compiled and executed";
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "RHISystem: FrameUpdate called from inside a frame update; the call is ignored." });
        EXPECT_FALSE(pass.GetScope()->IsActive()) << "the frame ended";
        system.Shutdown();
    }

    TEST_F(RHISystemTest, AnInitWhoseFrameSchedulerDoesNotStartIsReportedAndNotAnnounced)
    {
        struct InitializedListener : RHISystemNotificationBus::Handler
        {
            InitializedListener() { BusConnect(); }
            ~InitializedListener() override { BusDisconnect(); }
            void OnSystemInitialized() override { ++m_count; }
            int m_count = 0;
        };
        struct Case
        {
            const char* m_what;
            std::function<void(RHISystem&)> m_init;
            int m_announcements;
        };
        const Case cases[] = {
            { "the back end gives no frame-graph compiler",
                [this](RHISystem& system)
                {
                    m_factory.Log().FailOn("Factory.CreateFrameGraphCompiler", ResultCode::Fail);
                    system.Init(nullptr);
                    m_factory.Log().StopFailing("Factory.CreateFrameGraphCompiler");
                },
                0 },
            { "started again from inside a frame",
                [](RHISystem& system)
                {
                    system.Init(nullptr);
                    system.FrameUpdate([&system](FrameGraphBuilder&) { system.Init(nullptr); });
                },
                1 },
        };
        m_factory.m_adapters = { { "A" } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            RHISystem system;
            ASSERT_EQ(system.InitDevices(1), ResultCode::Success);
            InitializedListener listener;
            m_trace.Clear();
            c.m_init(system);
            EXPECT_EQ(listener.m_count, c.m_announcements) << "a listener would take the system for ready to render";
            const std::vector<std::string> errors = m_trace.Errors();
            EXPECT_NE(std::find(errors.begin(), errors.end(), "RHISystem: Failed to initialize the frame scheduler."), errors.end())
                << ::testing::PrintToString(errors);
            system.Shutdown();
        }
    }

    TEST_F(RHISystemTest, AShutdownAskedForByADevicesShutdownStepStopsTheSystemOnce)
    {
        // The back end's shutdown step may reach the system's stop again (a listener of the device going, say); the
        // stop under way still walks the devices.
        m_factory.m_adapters = { { "A" }, { "B" } };
        RHISystem system;
        ASSERT_EQ(system.InitDevices(2), ResultCode::Success);
        system.Init(nullptr);
        for (int i = 0; i < system.GetDeviceCount(); ++i)
        {
            static_cast<SystemTestDevice*>(system.GetDevice(i))->m_onPrepareForShutdown = [&system] { system.Shutdown(); };
        }
        m_factory.m_log.clear();
        system.Shutdown();
        EXPECT_EQ(system.GetDeviceCount(), 0);
        EXPECT_EQ(m_factory.m_log, (std::vector<std::string>{ "PrepareForShutdown 1 of B", "PrepareForShutdown 0 of A" }));
        EXPECT_EQ(RHISystemInterface::Get(), nullptr);
        EXPECT_EQ(RHIMemoryStatisticsInterface::Get(), nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    TEST(RHISystemWithoutBackEnd, InitDevicesFailsWithAReport)
    {
        VqTest::NameDictionaryScope names;
        VqTest::RecordingTrace trace;
        RHISystem system;
        EXPECT_EQ(system.InitDevices(1), ResultCode::Fail);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "RHISystem: Failed to initialize RHI: no back-end factory is registered." });
        system.Shutdown();
        EXPECT_EQ(RHISystemInterface::Get(), nullptr);
    }

    TEST(RHISystemWithoutBackEnd, RefusesAnXRSystem)
    {
        VqTest::NameDictionaryScope names;
        VqTest::RecordingTrace trace;
        RHISystem system;
        EXPECT_FALSE(system.RegisterXRSystem(reinterpret_cast<XRRenderingInterface*>(0x1000)));
        EXPECT_EQ(system.GetXRSystem(), nullptr);
    }
} // namespace

namespace
{
    using namespace VQ::RHI;

    //! Runs the hook once, at the frame event of the device it is told.
    class FrameEventHook final : public FrameEventBus::Handler
    {
    public:
        FrameEventHook(const Device& device, std::function<void()> hook)
            : m_hook(std::move(hook))
        {
            BusConnect(&device);
        }
        ~FrameEventHook() override { BusDisconnect(); }
        void OnFrameBegin() override { Run("OnFrameBegin"); }
        void OnFrameEnd() override { Run("OnFrameEnd"); }
        void Run(const char* event)
        {
            if (m_where == event && m_hook)
            {
                auto hook = std::move(m_hook);
                m_hook = nullptr;
                hook();
            }
        }
        std::string m_where;

    private:
        std::function<void()> m_hook;
    };

    // Shut down from inside a frame update (its callback, or a listener of the frame's begin or end), the system
    // would release its devices under the frame still walking them: the frame would go on over a released system,
    // report its compile as failed and find its devices still referenced. The frame runs whole; the stop follows.
    TEST_F(RHISystemTest, AShutdownFromInsideAFrameUpdateStopsTheSystemOnce)
    {
        for (const char* where : { "frame callback", "OnFrameBegin", "OnFrameEnd" })
        {
            SCOPED_TRACE(where);
            m_factory.m_adapters = { { "A" } };
            RHISystem system;
            ASSERT_EQ(system.InitDevices(1), ResultCode::Success);
            system.Init(nullptr);
            m_trace.Clear();
            auto hook = std::make_unique<FrameEventHook>(*system.GetDevice(0), [&system] { system.Shutdown(); });
            hook->m_where = where;
            struct Pass final : ScopeProducer
            {
                Pass()
                    : ScopeProducer(VQ::Name("Pass"), 0)
                {
                }
                void SetupFrameGraphDependencies(FrameGraphInterface) override {}
                void BuildCommandList(const FrameGraphExecuteContext&) override { ++m_built; }
                int m_built = 0;
            } pass;
            system.FrameUpdate(
                [&](FrameGraphBuilder& builder)
                {
                    EXPECT_EQ(builder.ImportScopeProducer(pass), ResultCode::Success);
                    if (std::string(where) == "frame callback")
                    {
                        system.Shutdown();
                    }
                });
            EXPECT_EQ(pass.m_built, 1) << "the frame under way runs whole";
            EXPECT_EQ(system.GetDeviceCount(), 0);
            EXPECT_EQ(RHISystemInterface::Get(), nullptr);
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});
            hook.reset();
        }
    }
} // namespace
