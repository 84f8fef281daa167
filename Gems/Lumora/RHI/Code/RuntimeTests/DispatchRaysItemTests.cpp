/*
 * Tests the ray dispatch item that holds one device item for each device of its mask. Its setters
 * take multi-device objects, look up the counterpart for each device and store that in the device
 * item, which a command list can then submit. The last test changes the owners after the item was
 * set, to show that the device items still point at live objects. Most checks compare addresses,
 * since the question is which object a device item names and not what it contains.
 */
#include <Lumora/RHI/DispatchRaysIndirectBuffer.h>
#include <Lumora/RHI/DispatchRaysItem.h>
#include <Lumora/RHI/IndirectBufferSignature.h>
#include <Lumora/RHI/IndirectBufferView.h>
#include <Lumora/RHI/RayTracingBufferPools.h>
#include <Lumora/RHI/RayTracingPipelineState.h>
#include <Lumora/RHI/RayTracingShaderTable.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestQuery.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/TestShaderResourceGroup.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using namespace VqTest::Rhi;

    class DispatchRaysItemTest : public ::testing::Test
    {
    protected:
        // Device 2 serves the mask 0b101. The tests with mask 0b011 leave it out.
        TestRhiEnvironment m_rhi{ 3 };
    };

    TEST_F(DispatchRaysItemTest, HasOneDeviceItemPerDeviceOfTheMaskAndReportsOthers)
    {
        const DispatchRaysItem item(0b101);
        EXPECT_EQ(item.GetDeviceDispatchRaysItemCount(), 2u);
        EXPECT_TRUE(item.GetDeviceDispatchRaysItem(0));
        EXPECT_TRUE(item.GetDeviceDispatchRaysItem(2));

        VqTest::RecordingTrace trace;
        // Index 1 lies in the gap of the mask. The lookup gives null and an error rather than the
        // item of a neighbouring device.
        EXPECT_EQ(item.GetDeviceDispatchRaysItem(1), nullptr);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "RHI: Element with key is not present" });

        trace.Clear();
        const DispatchRaysItem none(0);
        EXPECT_EQ(none.GetDeviceDispatchRaysItemCount(), 0u);
        EXPECT_TRUE(trace.Errors().empty()) << "a machine without ray tracing is no fault";
    }

    TEST_F(DispatchRaysItemTest, DirectAndIndirectArgumentsReachEveryDeviceInItsOwnForm)
    {
        DispatchRaysItem item(0b011);
        // Direct arguments have no per-device part, so both device items must hold the same three
        // sizes.
        item.SetArguments(DispatchRaysArguments(DispatchRaysDirect(640, 480, 2)));
        for (int device : { 0, 1 })
        {
            const DeviceDispatchRaysItem& deviceItem = *item.GetDeviceDispatchRaysItem(device);
            EXPECT_EQ(deviceItem.m_arguments.m_type, DispatchRaysType::Direct);
            EXPECT_EQ(deviceItem.m_arguments.m_direct.m_width, 640u);
            EXPECT_EQ(deviceItem.m_arguments.m_direct.m_height, 480u);
            EXPECT_EQ(deviceItem.m_arguments.m_direct.m_depth, 2u);
        }

        IndirectBufferSignatureDescriptor signatureDescriptor;
        signatureDescriptor.m_layout.AddIndirectCommand(IndirectCommandDescriptor(IndirectCommandType::DispatchRays));
        // The layout with its single command is finalised before the signature is initialised from
        // it.
        ASSERT_TRUE(signatureDescriptor.m_layout.Finalize());
        Ptr<IndirectBufferSignature> signature = new IndirectBufferSignature();
        ASSERT_EQ(signature->Init(0b011, signatureDescriptor), ResultCode::Success);
        Ptr<TestBuffer> buffer = new TestBuffer();
        buffer->InitOnDevices(0b011, BufferDescriptor());
        // The item stores the address of this view, as checked below, so the view has to outlive
        // the item's use of it.
        const IndirectBufferView view(*buffer, *signature, 0, 12, 12);
        // Neither initialised nor built: the item just passes on the pointers to the device
        // buffers, which exist from construction.
        Ptr<DispatchRaysIndirectBuffer> raysBuffer = new DispatchRaysIndirectBuffer(0b011);

        item.SetArguments(DispatchRaysArguments(DispatchRaysIndirect(view, 24, raysBuffer.get())));
        // The item also keeps the arguments in their multi-device form, beside the translated
        // ones.
        EXPECT_EQ(item.GetArguments().m_indirect.m_indirectBufferView, &view);
        for (int device : { 0, 1 })
        {
            const DeviceDispatchRaysIndirect& indirect = item.GetDeviceDispatchRaysItem(device)->m_arguments.m_indirect;
            EXPECT_EQ(item.GetDeviceDispatchRaysItem(device)->m_arguments.m_type, DispatchRaysType::Indirect);
            // View, buffer and rays buffer each have to be the one of this device, while the byte
            // offset of 24 is the same on both.
            EXPECT_EQ(indirect.m_indirectBufferView, &view.GetDeviceIndirectBufferView(device));
            EXPECT_EQ(indirect.m_indirectBufferView->GetBuffer(), buffer->GetDeviceBuffer(device).get());
            EXPECT_EQ(indirect.m_indirectBufferByteOffset, 24u);
            EXPECT_EQ(indirect.m_dispatchRaysIndirectBuffer, raysBuffer->GetDeviceDispatchRaysIndirectBuffer(device).get());
        }
    }

    TEST_F(DispatchRaysItemTest, ObjectsAndGroupsAreHandedOutPerDeviceAndRecordedByTheCommandList)
    {
        DispatchRaysItem item(0b011);
        Ptr<RayTracingBufferPools> pools = new RayTracingBufferPools();
        pools->Init(0b011);
        Ptr<RayTracingShaderTable> table = new RayTracingShaderTable();
        table->Init(0b011, *pools);
        item.SetRayTracingShaderTable(table.get());

        Ptr<TestShaderResourceGroup> first = new TestShaderResourceGroup();
        Ptr<TestShaderResourceGroup> second = new TestShaderResourceGroup();
        // Holds a reference to each of the four device groups for the length of the test.
        std::vector<Ptr<TestDeviceShaderResourceGroup>> deviceGroups;
        for (int device : { 0, 1 })
        {
            for (TestShaderResourceGroup* group : { first.get(), second.get() })
            {
                deviceGroups.push_back(new TestDeviceShaderResourceGroup());
                group->SetDeviceGroup(device, deviceGroups.back());
            }
        }
        // The null in the middle is dropped and the rest closes up, so second moves from position
        // 2 here to index 1 in the device items.
        const ShaderResourceGroup* groups[] = { first.get(), nullptr, second.get() };
        item.SetShaderResourceGroups(groups);
        item.SetArguments(DispatchRaysArguments(DispatchRaysDirect(8, 4, 1)));

        for (int device : { 0, 1 })
        {
            const DeviceDispatchRaysItem& deviceItem = *item.GetDeviceDispatchRaysItem(device);
            EXPECT_EQ(deviceItem.m_rayTracingShaderTable, table->GetDeviceObject<DeviceRayTracingShaderTable>(device).get());
            ASSERT_EQ(deviceItem.m_shaderResourceGroupCount, 2u) << "null groups are left out";
            EXPECT_EQ(deviceItem.m_shaderResourceGroups[0], first->GetDeviceShaderResourceGroup(device).get());
            EXPECT_EQ(deviceItem.m_shaderResourceGroups[1], second->GetDeviceShaderResourceGroup(device).get());
        }
        // Setting null has to clear the pointer in the device items too, not leave the old table
        // there.
        item.SetRayTracingShaderTable(nullptr);
        EXPECT_EQ(item.GetDeviceDispatchRaysItem(1)->m_rayTracingShaderTable, nullptr);

        TestCommandList commandList;
        commandList.Submit(*item.GetDeviceDispatchRaysItem(1), 0);
        // Groups made without a layout have no binding slot of their own.
        const std::string slot = std::to_string(second->GetDeviceShaderResourceGroup(1)->GetBindingSlot());
        // The sizes come from the direct arguments, and both groups print the same slot. The
        // dispatch is recorded although the shader table was just cleared.
        EXPECT_EQ(commandList.m_calls, std::vector<std::string>{ "DispatchRays 8x4x1 srgs " + slot + " " + slot });
        EXPECT_EQ(commandList.GetTotalSubmits(), 1u);
        ASSERT_EQ(commandList.m_dispatchRays.size(), 1u);
        // The text above cannot tell the two groups apart, so the recorded item is checked by
        // address.
        EXPECT_EQ(commandList.m_dispatchRays[0].m_shaderResourceGroups[1], second->GetDeviceShaderResourceGroup(1).get());
    }

    // The owners remake their device objects when they start again and drop them when they stop or fail to start;
    // a device item set before that still names them, and the command list binds what it names.
    TEST_F(DispatchRaysItemTest, DeviceItemsNameLiveObjectsAfterTheirOwnersStartAgainOrStop)
    {
        struct Case
        {
            const char* m_name;
            // Acts on the owners after the item has been set. Each case uses the parameters it
            // needs and leaves the others unnamed.
            std::function<void(RayTracingPipelineState&, RayTracingShaderTable&, const RayTracingBufferPools&)> m_restart;
        };
        const Case cases[] = {
            { "pipeline state started again",
                [](RayTracingPipelineState& state, RayTracingShaderTable&, const RayTracingBufferPools&)
                { EXPECT_EQ(state.Init(0b011, RayTracingPipelineStateDescriptor()), ResultCode::Success); } },
            { "pipeline state shut down and started",
                [](RayTracingPipelineState& state, RayTracingShaderTable&, const RayTracingBufferPools&)
                {
                    // Between these two calls the state is shut down while the item still refers
                    // to it. The item is not set again afterwards.
                    state.Shutdown();
                    EXPECT_EQ(state.Init(0b011, RayTracingPipelineStateDescriptor()), ResultCode::Success);
                } },
            { "pipeline state failing to start again on device 1",
                [this](RayTracingPipelineState& state, RayTracingShaderTable&, const RayTracingBufferPools&)
                {
                    // Makes the second start fail on device 1 alone. The checks below still expect
                    // an initialised pipeline state on both devices.
                    m_rhi.Log().FailOn("PipelineState1.InitInternal", ResultCode::OutOfMemory);
                    EXPECT_EQ(state.Init(0b011, RayTracingPipelineStateDescriptor()), ResultCode::OutOfMemory);
                    // The log is shared by all the cases, so a failure left switched on would
                    // break the first Init of those that follow.
                    m_rhi.Log().StopFailing("PipelineState1.InitInternal");
                } },
            { "shader table started again",
                [](RayTracingPipelineState&, RayTracingShaderTable& table, const RayTracingBufferPools& pools) { table.Init(0b011, pools); } },
            { "shader table shut down",
                [](RayTracingPipelineState&, RayTracingShaderTable& table, const RayTracingBufferPools&) { table.Shutdown(); } },
        };
        for (const Case& c : cases)
        {
            // The cases share one loop body, so the trace adds the case name to each failure.
            SCOPED_TRACE(c.m_name);
            VqTest::RecordingTrace trace;
            Ptr<RayTracingBufferPools> pools = new RayTracingBufferPools();
            pools->Init(0b011);
            Ptr<RayTracingPipelineState> state = new RayTracingPipelineState();
            ASSERT_EQ(state->Init(0b011, RayTracingPipelineStateDescriptor()), ResultCode::Success);
            Ptr<RayTracingShaderTable> table = new RayTracingShaderTable();
            table->Init(0b011, *pools);
            // Set up while both owners are in their first start. What matters is what its pointers
            // name after the restart.
            DispatchRaysItem item(0b011);
            item.SetRayTracingPipelineState(state.get());
            item.SetRayTracingShaderTable(table.get());

            c.m_restart(*state, *table, *pools);
            for (int device : { 0, 1 })
            {
                const DeviceDispatchRaysItem& deviceItem = *item.GetDeviceDispatchRaysItem(device);
                // Stops before the pointers are used if either one was cleared.
                ASSERT_TRUE(deviceItem.m_rayTracingPipelineState && deviceItem.m_rayTracingShaderTable);
                // A count above zero means that someone still holds a reference to the object.
                EXPECT_GT(deviceItem.m_rayTracingPipelineState->GetUseCount(), 0) << "device " << device;
                EXPECT_TRUE(deviceItem.m_rayTracingPipelineState->IsInitialized()) << "device " << device;
                // The table is asked for its use count alone, as one of the cases has shut it
                // down.
                EXPECT_GT(deviceItem.m_rayTracingShaderTable->GetUseCount(), 0) << "device " << device;
            }
            pools->Shutdown();
        }
    }
} // namespace
