/*
 * Checks how shader tables are described, queued and built. A multi-device descriptor is converted
 * per device, Build hands each device table to the hardware-interface system's queue, and
 * BuildQueued later writes the table into the buffer pools it was initialised with. The tests play
 * the part of the frame: they walk the system's queue themselves and clear it afterwards. Between
 * asking and writing, owners may let go of the table and its pools, the system may be absent, or a
 * device may have no pools.
 */
#include <Lumora/RHI/RayTracingBufferPools.h>
#include <Lumora/RHI/RayTracingPipelineState.h>
#include <Lumora/RHI/RayTracingShaderTable.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestRayTracing.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/TestShaderResourceGroup.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using namespace VqTest::Rhi;

    // Copies the export names in list order, so one comparison checks both the content and the
    // order of a record list.
    std::vector<std::string> Names(const std::list<DeviceRayTracingShaderTableRecord>& records)
    {
        std::vector<std::string> names;
        for (const auto& record : records)
        {
            names.emplace_back(record.m_shaderExportName.GetStringView());
        }
        return names;
    }

    TEST(RayTracingShaderTableDescriptor, ConvertsRecordsPerDeviceAndRemovesHitGroupsByKey)
    {
        TestRhiEnvironment rhi(2);
        Ptr<TestShaderResourceGroup> group = new TestShaderResourceGroup();
        Ptr<TestDeviceShaderResourceGroup> deviceGroup = new TestDeviceShaderResourceGroup();
        // The group gets a device object for index 1 alone, the index the descriptor is converted
        // for below.
        group->SetDeviceGroup(1, deviceGroup);

        auto descriptor = std::make_shared<RayTracingShaderTableDescriptor>();
        descriptor->m_name = VQ::Name("Table");
        descriptor->m_rayGenerationRecord.emplace_back(VQ::Name("RayGen"));
        descriptor->m_rayGenerationRecord.back().m_key = 3;
        descriptor->m_rayGenerationRecord.emplace_back(VQ::Name("RayGen2"));
        descriptor->m_missRecords.emplace_back(VQ::Name("Miss"));
        // Key 7 is given to A and C, which are not neighbours, so removing by key has to go
        // through the whole list and not stop at the first match. B and D stay, in their order.
        for (const auto& [name, key] : std::vector<std::pair<const char*, uint32_t>>{ { "A", 7 }, { "B", 1 }, { "C", 7 }, { "D", 2 } })
        {
            descriptor->m_hitGroupRecords.emplace_back(VQ::Name(name));
            descriptor->m_hitGroupRecords.back().m_key = key;
        }
        descriptor->m_hitGroupRecords.front().m_shaderResourceGroup = group.get();

        VqTest::RecordingTrace trace;
        // Two ray generation records raise the assert, but the conversion goes on and carries both
        // over, so the checks below still have a complete device descriptor.
        const auto device = descriptor->GetDeviceRayTracingShaderTableDescriptor(1);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Only one ray generation record is allowed" });
        EXPECT_EQ(Names(device->m_rayGenerationRecord), (std::vector<std::string>{ "RayGen", "RayGen2" }));
        // The source record was given key 3; the device record shows the value of a key that was
        // not set.
        EXPECT_EQ(device->m_rayGenerationRecord.front().m_key, 0xFFFFFFFFu) << "only hit groups keep their keys";
        EXPECT_TRUE(device->m_name.IsEmpty()) << "no pipeline state: no name either";
        EXPECT_FALSE(device->m_rayTracingPipelineState);
        EXPECT_TRUE(device->m_callableRecords.empty());
        // The multi-device group of the first hit record has been replaced by its device object
        // for index 1.
        EXPECT_EQ(device->m_hitGroupRecords.front().m_shaderResourceGroup, deviceGroup.get());
        EXPECT_EQ(device->m_hitGroupRecords.front().m_key, 7u);

        device->RemoveHitGroupRecords(7);
        EXPECT_EQ(Names(device->m_hitGroupRecords), (std::vector<std::string>{ "B", "D" }));
        // The device descriptor has its own lists: removing key 7 there left the source untouched,
        // so the same removal is made here and again drops two of four. Ray generation records are
        // not affected.
        descriptor->RemoveHitGroupRecords(7);
        EXPECT_EQ(descriptor->m_hitGroupRecords.size(), 2u);
        EXPECT_EQ(descriptor->m_rayGenerationRecord.size(), 2u);
    }

    TEST(RayTracingShaderTable, BuildQueuesEachDeviceTableForTheFramesBuild)
    {
        TestRhiEnvironment rhi(2);
        Ptr<RayTracingBufferPools> pools = new RayTracingBufferPools();
        pools->Init(0b11);
        RayTracingPipelineStateDescriptor pipelineDescriptor;
        Ptr<RayTracingPipelineState> pipelineState = new RayTracingPipelineState();
        {
            // Catches the assert about the absent global pipeline state in a scope of its own,
            // away from the trace that is checked later.
            VqTest::RecordingTrace quiet; // no global pipeline state in this test
            ASSERT_EQ(pipelineState->Init(0b11, pipelineDescriptor), ResultCode::Success);
        }

        Ptr<RayTracingShaderTable> table = new RayTracingShaderTable();
        table->SetName(VQ::Name("Table"));
        table->Init(0b11, *pools);
        Ptr<DeviceRayTracingShaderTable> device1 = table->GetDeviceObject<DeviceRayTracingShaderTable>(1);
        ASSERT_TRUE(device1);
        EXPECT_EQ(device1->GetName().GetStringView(), "Table1");

        auto descriptor = std::make_shared<RayTracingShaderTableDescriptor>();
        descriptor->m_name = VQ::Name("Scene");
        descriptor->m_rayTracingPipelineState = pipelineState;
        descriptor->m_rayGenerationRecord.emplace_back(VQ::Name("RayGen"));
        table->Build(descriptor);
        EXPECT_TRUE(device1->IsQueuedForBuild());
        EXPECT_EQ(device1->GetDescriptor()->m_name.GetStringView(), "Scene");
        // The descriptor names the multi-device pipeline state; each queued device table must hold
        // the state of its own device, here device 1.
        EXPECT_EQ(device1->GetDescriptor()->m_rayTracingPipelineState, pipelineState->GetDeviceObject<DeviceRayTracingPipelineState>(1));
        EXPECT_EQ(rhi.System().m_queuedShaderTables.size(), 2u);

        VqTest::RecordingTrace trace;
        // The tables are still flagged as queued from the first Build. Each of the two devices
        // raises one assert, and the queue grows from 2 to 4 entries all the same.
        table->Build(descriptor);
        EXPECT_EQ(trace.Asserts().size(), 2u);
        EXPECT_EQ(trace.Asserts().front(),
            "Attempting to build a DeviceRayTracingShaderTable that's already been queued. Only build once per frame.");
        EXPECT_EQ(rhi.System().m_queuedShaderTables.size(), 4u) << "a table built twice is queued twice";

        trace.Clear();
        // Four entries stand for two tables. The first BuildQueued of a table clears its flag, so
        // its second one raises the assert, and yet it still reaches the back end: device 1 is
        // built twice.
        for (const auto& queued : rhi.System().m_queuedShaderTables)
        {
            queued->BuildQueued();
        }
        EXPECT_EQ(rhi.Log().Count("ShaderTable1.BuildInternal"), 2);
        EXPECT_FALSE(device1->IsQueuedForBuild());
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Attempting to build a DeviceRayTracingShaderTable that is not queued.",
                                       "Attempting to build a DeviceRayTracingShaderTable that is not queued." }));
        // The queue holds references to the tables, so it is emptied before the environment goes.
        rhi.System().m_queuedShaderTables.clear();
    }

    TEST(RayTracingShaderTable, AQueuedTableKeepsItsPoolsUntilItIsWritten)
    {
        // The owner lets the table and its pools go after asking for a build in this frame: the build still runs
        // later in the frame, and writes into the pools the table was made with.
        TestRhiEnvironment rhi(1);
        Ptr<RayTracingBufferPools> pools = new RayTracingBufferPools();
        pools->Init(0b01);
        // Holding the innermost pool makes its use count readable after the outer pools have been
        // let go.
        const Ptr<DeviceBufferPool> shaderTablePool =
            pools->GetDeviceObject<DeviceRayTracingBufferPools>(0)->GetShaderTableBufferPool();
        ASSERT_TRUE(shaderTablePool);

        Ptr<RayTracingShaderTable> table = new RayTracingShaderTable();
        table->Init(0b01, *pools);
        auto descriptor = std::make_shared<RayTracingShaderTableDescriptor>();
        descriptor->m_rayGenerationRecord.emplace_back(VQ::Name("RayGen"));
        table->Build(descriptor);
        table = nullptr;
        pools = nullptr;
        ASSERT_EQ(rhi.System().m_queuedShaderTables.size(), 1u);
        EXPECT_EQ(shaderTablePool->GetUseCount(), 2) << "held here and by the device pools, which live on with the queued table";

        // Takes a reference of its own, so the table outlives the clearing of the queue and is
        // released by the explicit reset below. That release has to bring the pool's count from 2
        // down to 1.
        Ptr<DeviceRayTracingShaderTable> queued = rhi.System().m_queuedShaderTables.front();
        queued->BuildQueued();
        EXPECT_EQ(static_cast<const TestDeviceRayTracingShaderTable&>(*queued).GetWrittenInto(), shaderTablePool.get());
        rhi.System().m_queuedShaderTables.clear();
        queued = nullptr;
        EXPECT_EQ(shaderTablePool->GetUseCount(), 1) << "the pools go with the last table";
    }

    TEST(RayTracingShaderTable, ABuildWithNoSystemToQueueItIsReportedAndLeavesTheTableIdle)
    {
        // Asked while no system runs (after its shutdown, say), the build cannot happen: flagged queued in no queue,
        // the table would be reported queued twice by its next build once a system runs again.
        TestRhiEnvironment rhi(1);
        Ptr<DeviceRayTracingShaderTable> table = DeviceRayTracingShaderTable::CreateRHIRayTracingShaderTable();
        ASSERT_TRUE(table);
        // The system object lives on but can no longer be looked up through the interface, which
        // is what Build sees when no system runs.
        VQ::Interface<RHISystemInterface>::Unregister(&rhi.System());
        VqTest::RecordingTrace trace;
        table->Build(std::make_shared<DeviceRayTracingShaderTableDescriptor>());
        EXPECT_FALSE(table->IsQueuedForBuild());
        EXPECT_EQ(trace.Errors(),
            std::vector<std::string>{ "DeviceRayTracingShaderTable: No hardware-interface system runs to build the table; it is not queued." });
        ASSERT_TRUE(VQ::Interface<RHISystemInterface>::Register(&rhi.System()).IsSuccess());

        trace.Clear();
        // If the refused build had left the queued flag set, this one would raise the assert about
        // a table that is already queued.
        table->Build(std::make_shared<DeviceRayTracingShaderTableDescriptor>());
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
        EXPECT_TRUE(table->IsQueuedForBuild());
        EXPECT_EQ(rhi.System().m_queuedShaderTables.size(), 1u);
        rhi.System().m_queuedShaderTables.clear();
    }

    TEST(RayTracingShaderTable, ATableWithoutBufferPoolsIsNotWritten)
    {
        // Pools made for device 0 only: the table of device 1 has no pools to write into.
        TestRhiEnvironment rhi(2);
        Ptr<RayTracingBufferPools> pools = new RayTracingBufferPools();
        pools->Init(0b01);
        Ptr<RayTracingShaderTable> table = new RayTracingShaderTable();
        table->Init(0b11, *pools);
        auto descriptor = std::make_shared<RayTracingShaderTableDescriptor>();
        descriptor->m_rayGenerationRecord.emplace_back(VQ::Name("RayGen"));
        table->Build(descriptor);
        // Both tables are queued, with or without pools: the absence is found when the table is
        // built, not when the build is asked for.
        ASSERT_EQ(rhi.System().m_queuedShaderTables.size(), 2u);

        VqTest::RecordingTrace trace;
        for (const auto& queued : rhi.System().m_queuedShaderTables)
        {
            queued->BuildQueued();
            // The flag is cleared for the table that could not be written too, so it can be queued
            // again later.
            EXPECT_FALSE(queued->IsQueuedForBuild());
        }
        EXPECT_EQ(rhi.Log().Count("ShaderTable0.BuildInternal"), 1);
        // The question mark is no wildcard: the table of device 0 was counted once just above, yet
        // this sum has to be zero.
        EXPECT_EQ(rhi.Log().Count("ShaderTable?.BuildInternal") + rhi.Log().Count("ShaderTable1.BuildInternal"), 0)
            << "the back end writes into the pools";
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "DeviceRayTracingBufferPools pointer is null." });
        EXPECT_FALSE(table->GetDeviceObject<DeviceRayTracingShaderTable>(0)->HasFailedToBuild());
        EXPECT_TRUE(table->GetDeviceObject<DeviceRayTracingShaderTable>(1)->HasFailedToBuild()) << "its owner must not trace through it";
        rhi.System().m_queuedShaderTables.clear();
        // Queues both tables again without building them, which is enough to reset the failure
        // flag of device 1.
        table->Build(descriptor);
        EXPECT_FALSE(table->GetDeviceObject<DeviceRayTracingShaderTable>(1)->HasFailedToBuild()) << "a new build is not yet known to fail";
        rhi.System().m_queuedShaderTables.clear();
    }
} // namespace
