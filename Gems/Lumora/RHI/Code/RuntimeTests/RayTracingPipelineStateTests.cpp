/*
 * Checks how a ray tracing pipeline state is described, converted for one device and started on
 * the back end. A descriptor gathers shader libraries and hit groups and is converted per device
 * index; device states are initialised from the converted form. The multi-device state does this
 * for the devices in its mask. A call log in the test environment counts back-end calls and can
 * make one fail on request, which is how the error paths are reached.
 */
#include <Lumora/RHI/PipelineState.h>
#include <Lumora/RHI/RayTracingPipelineState.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestRhiEnvironment.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestRhiEnvironment;

    TEST(RayTracingPipelineStateDescriptor, LibrariesNameOneRoleEachAndHitGroupsTheirShaders)
    {
        VqTest::NameDictionaryScope names;
        RayTracingPipelineStateDescriptor descriptor;
        PipelineStateDescriptorForRayTracing library;
        library.m_specializationData.push_back(SpecializationConstant{});
        descriptor.AddClosestHitShaderLibrary(library, VQ::Name("ClosestHit"));
        descriptor.AddAnyHitShaderLibrary(library, VQ::Name("AnyHit"));
        descriptor.AddRayGenerationShaderLibrary(library, VQ::Name("RayGen"));
        // One library descriptor is added three times under different roles: entry 0 has the
        // closest-hit name and no any-hit name, entry 1 the reverse. The specialization constant
        // put in beforehand must arrive with the copies, as checked on entry 2.
        ASSERT_EQ(descriptor.m_shaderLibraries.size(), 3u);
        EXPECT_EQ(descriptor.m_shaderLibraries[0].m_closestHitShaderName.GetStringView(), "ClosestHit");
        EXPECT_TRUE(descriptor.m_shaderLibraries[0].m_anyHitShaderName.IsEmpty());
        EXPECT_EQ(descriptor.m_shaderLibraries[1].m_anyHitShaderName.GetStringView(), "AnyHit");
        EXPECT_TRUE(descriptor.m_shaderLibraries[1].m_closestHitShaderName.IsEmpty());
        EXPECT_EQ(descriptor.m_shaderLibraries[2].m_descriptor.m_specializationData.size(), 1u);

        descriptor.AddHitGroup(VQ::Name("Group"), VQ::Name("ClosestHit"), VQ::Name("Sphere"));
        descriptor.AddHitGroup(VQ::Name("Plain"), VQ::Name("ClosestHit"));
        // The call takes group, closest-hit and intersection names, so any hit stays empty.
        // Without the third argument, as for Plain, the intersection name is empty too.
        EXPECT_TRUE(descriptor.m_hitGroups[0].m_anyHitShaderName.IsEmpty());
        EXPECT_EQ(descriptor.m_hitGroups[0].m_intersectionShaderName.GetStringView(), "Sphere");
        EXPECT_TRUE(descriptor.m_hitGroups[1].m_intersectionShaderName.IsEmpty());

        VqTest::RecordingTrace trace;
        // No global pipeline state was set, so the conversion raises an assert, yet it still
        // returns the three libraries and both hit groups.
        const DeviceRayTracingPipelineStateDescriptor device = descriptor.GetDeviceRayTracingPipelineStateDescriptor(0);
        EXPECT_EQ(device.m_pipelineState, nullptr);
        EXPECT_EQ(device.m_shaderLibraries.size(), 3u);
        EXPECT_EQ(device.m_hitGroups.size(), 2u);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "No PipelineState available\n" });
    }

    TEST(RayTracingPipelineState, CompilesOnEveryDeviceWithThatDevicesGlobalState)
    {
        TestRhiEnvironment rhi(2);
        Ptr<PipelineState> global = new PipelineState();
        // Bits 0 and 1 stand for the two devices of the environment. The ray tracing state uses
        // the same mask, so each device it starts on finds its own global state.
        global->PreInitialize(0b11);
        RayTracingPipelineStateDescriptor descriptor;
        descriptor.m_configuration.m_maxRecursionDepth = 2;
        descriptor.m_pipelineState = global.get();
        descriptor.AddMissShaderLibrary(PipelineStateDescriptorForRayTracing{}, VQ::Name("Miss"));

        Ptr<RayTracingPipelineState> pipelineState = new RayTracingPipelineState();
        pipelineState->SetName(VQ::Name("Pso"));
        ASSERT_EQ(pipelineState->Init(0b11, descriptor), ResultCode::Success);
        for (int deviceIndex : { 0, 1 })
        {
            Ptr<DeviceRayTracingPipelineState> device = pipelineState->GetDeviceObject<DeviceRayTracingPipelineState>(deviceIndex);
            ASSERT_TRUE(device);
            EXPECT_EQ(device->GetName().GetStringView(), "Pso" + std::to_string(deviceIndex));
            EXPECT_EQ(device->GetPipelineState(), global->GetDevicePipelineState(deviceIndex).get());
            EXPECT_EQ(device->GetConfiguration().m_maxRecursionDepth, 2u);
            EXPECT_EQ(device->GetShaderLibraries().size(), 1u);
            EXPECT_TRUE(device->IsInitialized());
        }

        // The failure is set for device 1 alone. Init as a whole then fails and the mask returns
        // to 0, so no half-started state with just bit 0 remains.
        rhi.Log().FailOn("PipelineState1.InitInternal", ResultCode::Fail);
        Ptr<RayTracingPipelineState> failing = new RayTracingPipelineState();
        EXPECT_EQ(failing->Init(0b11, descriptor), ResultCode::Fail);
        EXPECT_EQ(failing->GetDeviceMask(), 0u);
    }

    TEST(DeviceRayTracingPipelineState, EachBackEndStateIsMadeOnceAndReleasedOnce)
    {
        TestRhiEnvironment rhi(1);
        DeviceRayTracingPipelineStateDescriptor descriptor;
        struct Case
        {
            const char* m_name;
            std::vector<const char*> m_calls; //!< "init", "shutdown"; "fail" is an init whose back end fails
            std::vector<ResultCode> m_results;
            int m_inits;
            int m_shutdowns;
        };
        // The two closing numbers are the expected back-end starts and stops. A refused second
        // start reaches no back end, while a failed start counts as a start but owes no stop:
        // fail, init, shutdown gives 2 and 1.
        const Case cases[] = {
            { "stop without start", { "shutdown" }, {}, 0, 0 },
            { "stop twice", { "init", "shutdown", "shutdown" }, { ResultCode::Success }, 1, 1 },
            { "start twice", { "init", "init", "shutdown" }, { ResultCode::Success, ResultCode::InvalidOperation }, 1, 1 },
            { "stop after a failed start", { "fail", "shutdown" }, { ResultCode::Fail }, 1, 0 },
            { "start after a failed start", { "fail", "init", "shutdown" }, { ResultCode::Fail, ResultCode::Success }, 2, 1 },
            { "start after the stop", { "init", "shutdown", "init", "shutdown" }, { ResultCode::Success, ResultCode::Success }, 2, 2 },
        };
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace;
            rhi.Log().Clear();
            Ptr<DeviceRayTracingPipelineState> state = DeviceRayTracingPipelineState::CreateRHIRayTracingPipelineState();
            ASSERT_TRUE(state);
            std::vector<ResultCode> results;
            // Taken as std::string so that the comparisons below compare text, not the addresses
            // of literals.
            for (const std::string call : c.m_calls)
            {
                if (call == "shutdown")
                {
                    state->Shutdown();
                    continue;
                }
                if (call == "fail")
                {
                    rhi.Log().FailOn("PipelineState0.InitInternal", ResultCode::Fail);
                }
                results.push_back(state->Init(rhi.Device(0), &descriptor));
                // Lifted after each call, so the failure hits one init and a later init in the
                // same row can succeed.
                rhi.Log().StopFailing("PipelineState0.InitInternal");
            }
            // Released before the counts are read, so a stop run by the destruction would show up
            // as one too many.
            state = nullptr;
            EXPECT_EQ(results, c.m_results) << c.m_name;
            EXPECT_EQ(rhi.Log().Count("PipelineState0.InitInternal"), c.m_inits) << c.m_name;
            EXPECT_EQ(rhi.Log().Count("PipelineState.ShutdownInternal"), c.m_shutdowns) << c.m_name;
        }
    }

    TEST(SpecializationConstant, ComparesAndHashesAllFourFields)
    {
        VqTest::NameDictionaryScope names;
        SpecializationConstant a;
        EXPECT_EQ(a.m_value, 0xFFFFFFFFu);
        EXPECT_EQ(a.m_type, 2u);
        a.m_name = VQ::Name("quality");
        a.m_id = 3;
        a.m_value = 7;
        a.m_type = 0;
        SpecializationConstant b = a;
        EXPECT_EQ(a, b);
        EXPECT_EQ(a.GetHash(), b.GetHash());
        b.m_type = 1;
        EXPECT_NE(a, b);
        EXPECT_NE(a.GetHash(), b.GetHash());
        SpecializationConstant swapped = a;
        // Turns id 3 and value 7 into id 7 and value 3. A hash that merely added its fields would
        // give the same result for both.
        swapped.m_id = a.m_value;
        swapped.m_value = a.m_id;
        EXPECT_NE(a.GetHash(), swapped.GetHash());
        SpecializationConstant renamed = a;
        renamed.m_name = VQ::Name("detail");
        EXPECT_NE(a, renamed);
    }
} // namespace
