/*
 * Drives device-level and multi-device pipeline states and libraries through start, refusal,
 * failure, restart and shutdown on a two-device test environment. A test builds a descriptor from
 * a shared base, starts the object, then compares the result code with the object's mask, type and
 * held device objects. The environment's log shows which back-end calls were reached and can make
 * a named call fail, while a recording trace captures error texts. Log counts build up until
 * cleared, so loops that count calls clear the log on each pass. A forced failure is lifted before
 * the same call is expected to succeed.
 */
#include <Lumora/RHI/PipelineLibrary.h>
#include <Lumora/RHI/PipelineState.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestPipelineState.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestDevicePipelineLibrary;
    using VqTest::Rhi::TestDevicePipelineState;
    using VqTest::Rhi::TestRhiEnvironment;
    using VqTest::Rhi::TestShaderStageFunction;
    using VqTest::Rhi::ValidationScope;

    //! A draw descriptor that passes validation: one R8G8B8A8 render target, depth off.
    PipelineStateDescriptorForDraw ValidDraw()
    {
        // The tests start from this descriptor and change a little of it, so an error they see
        // comes from their own change. Making this base invalid would break the draw tests that
        // expect success as well as those that expect one exact error list.
        PipelineStateDescriptorForDraw draw;
        draw.m_inputStreamLayout.SetTopology(PrimitiveTopology::TriangleList);
        // The stream layout has to be finalised after its topology is set. A descriptor left with
        // a fresh, unfinalised layout is refused with "InputStreamLayout is not finalized!", which
        // one validation case provokes on purpose.
        EXPECT_TRUE(draw.m_inputStreamLayout.Finalize());
        RenderAttachmentLayout& layout = draw.m_renderAttachmentConfiguration.m_renderAttachmentLayout;
        // There are two attachments but only one render target. Attachment 1 is there with a
        // different format so that the resolve case can point render target 0 at it:
        // R8G8B8A8_UNORM into D32_FLOAT_S8X24_UINT is then a format mismatch, not a missing
        // format.
        layout.m_attachmentCount = 2;
        layout.m_attachmentFormats[0] = Format::R8G8B8A8_UNORM;
        layout.m_attachmentFormats[1] = Format::D32_FLOAT_S8X24_UINT;
        layout.m_subpassCount = 1;
        layout.m_subpassLayouts[0].m_rendertargetCount = 1;
        layout.m_subpassLayouts[0].m_rendertargetDescriptors[0].m_attachmentIndex = 0;
        // Depth and stencil are turned off because the subpass is given no depth-stencil
        // attachment here. Turning depth on without adding one is enough to get "Depth-stencil
        // format is not set."
        draw.m_renderStates.m_depthStencilState.m_depth.m_enable = 0;
        draw.m_renderStates.m_depthStencilState.m_stencil.m_enable = 0;
        return draw;
    }

    // Sets a file path only for the listed devices and leaves the other entries at their defaults.
    // For { 0, 2 } the paths are "cache/lib0.bin" and "cache/lib2.bin"; an empty list gives a
    // descriptor with no path set. The list is independent of the device mask, so callers pass
    // matching values to Init.
    PipelineLibraryDescriptor LibraryPaths(std::initializer_list<int> devices)
    {
        PipelineLibraryDescriptor descriptor;
        for (int deviceIndex : devices)
        {
            descriptor.m_devicePipelineLibraryDescriptor[deviceIndex].m_filePath = "cache/lib" + std::to_string(deviceIndex) + ".bin";
        }
        return descriptor;
    }

    class PipelineStateTest : public ::testing::Test
    {
    protected:
        // Gives access to the test-only members, such as the merge record. The cast is unchecked
        // and the pointer is dereferenced at once, so the library must have been started on this
        // device and its device libraries must come from the test factory.
        TestDevicePipelineLibrary& DeviceLibrary(const PipelineLibrary& library, int deviceIndex)
        {
            return static_cast<TestDevicePipelineLibrary&>(*library.GetDevicePipelineLibrary(deviceIndex));
        }

        // The system has devices 0 and 1, so bit 2 of a mask names a device that does not exist.
        // Googletest builds a new fixture for each test, which gives each one its own environment.
        TestRhiEnvironment m_rhi{ 2 };
    };

    TEST_F(PipelineStateTest, DrawValidationReportsEveryMissingFormat)
    {
        // The error list also decides the other expectations: an empty list means success, an
        // initialised state and type Draw, while a filled one means InvalidOperation, no
        // initialisation and type Count.
        struct Case
        {
            const char* m_name;
            void (*m_break)(PipelineStateDescriptorForDraw&);
            std::vector<std::string> m_errors;
        };
        const Case cases[] = {
            { "valid", [](PipelineStateDescriptorForDraw&) {}, {} },
            { "depth test without format",
                [](PipelineStateDescriptorForDraw& d) { d.m_renderStates.m_depthStencilState.m_depth.m_enable = 1; },
                { "DevicePipelineState: Depth-stencil format is not set." } },
            { "subpass index out of range after an unfinalised stream layout",
                [](PipelineStateDescriptorForDraw& d)
                {
                    // Two faults are reported in order, and the third stays silent. With one
                    // subpass the only valid index is 0, so index 1 is an error, and there is no
                    // valid subpass whose attachments could be examined. The Unknown format set on
                    // attachment 0 must therefore add no message.
                    d.m_inputStreamLayout = InputStreamLayout();
                    d.m_renderAttachmentConfiguration.m_subpassIndex = 1;
                    d.m_renderAttachmentConfiguration.m_renderAttachmentLayout.m_attachmentFormats[0] = Format::Unknown;
                },
                { "DevicePipelineState: InputStreamLayout is not finalized!", "DevicePipelineState: Invalid subpassIndex 1. SubpassCount is 1." } },
            { "render target and subpass input without format",
                [](PipelineStateDescriptorForDraw& d)
                {
                    // Attachments 5 and 6 lie beyond the two that the base fills in, so they have
                    // no format. The messages give the slot within the subpass, not the attachment
                    // index: render target 1 and input 0. Both must appear, so the check may not
                    // stop at the first missing format.
                    SubpassRenderAttachmentLayout& subpass = d.m_renderAttachmentConfiguration.m_renderAttachmentLayout.m_subpassLayouts[0];
                    subpass.m_rendertargetCount = 2;
                    subpass.m_rendertargetDescriptors[1].m_attachmentIndex = 5;
                    subpass.m_subpassInputCount = 1;
                    subpass.m_subpassInputDescriptors[0].m_attachmentIndex = 6;
                },
                { "DevicePipelineState: Rendertarget attachment 1 format is not set.",
                    "DevicePipelineState: Subpass input attachment 0 format is not set." } },
            { "resolve into another format",
                [](PipelineStateDescriptorForDraw& d)
                { d.m_renderAttachmentConfiguration.m_renderAttachmentLayout.m_subpassLayouts[0].m_rendertargetDescriptors[0].m_resolveAttachmentIndex = 1; },
                { "DevicePipelineState: Invalid resolve format for attachment 0." } },
        };
        ValidationScope validation;
        for (const Case& c : cases)
        {
            PipelineStateDescriptorForDraw draw = ValidDraw();
            c.m_break(draw);
            Ptr<DevicePipelineState> state = Factory::Get().CreatePipelineState();
            // The trace is opened anew for each case and just before Init, so the list compared
            // below holds the errors of this one start and nothing from earlier cases.
            VqTest::RecordingTrace trace;
            EXPECT_EQ(state->Init(m_rhi.Device(0), draw), c.m_errors.empty() ? ResultCode::Success : ResultCode::InvalidOperation) << c.m_name;
            EXPECT_EQ(trace.Errors(), c.m_errors) << c.m_name;
            EXPECT_EQ(state->IsInitialized(), c.m_errors.empty()) << c.m_name;
            EXPECT_EQ(state->GetType(), c.m_errors.empty() ? PipelineStateType::Draw : PipelineStateType::Count) << c.m_name;
        }
    }

    // Stored states and their readers take any number for these fields; the back end would take it as it is.
    TEST_F(PipelineStateTest, DrawStatesHoldingValuesThatNameNoStateAreRefusedBeforeTheBackEnd)
    {
        // The error fragment serves twice, as the label of a failing case and as the middle of the
        // full message expected from the trace.
        struct Case
        {
            void (*m_break)(RenderStates&);
            std::string m_error;
        };
        // The checks do not depend on whether a field is in use. The base turns depth and stencil
        // off and has a single render target, yet a bad depth write mask, a bad stencil operation
        // and a bad factor on blend target 7 must all be refused.
        const Case cases[] = {
            { [](RenderStates& r) { r.m_rasterState.m_cullMode = static_cast<CullMode>(99); }, "the cull mode holds 99" },
            { [](RenderStates& r) { r.m_rasterState.m_fillMode = static_cast<FillMode>(3); }, "the fill mode holds 3" },
            { [](RenderStates& r) { r.m_depthStencilState.m_depth.m_writeMask = static_cast<DepthWriteMask>(5); }, "the depth write mask holds 5" },
            { [](RenderStates& r) { r.m_depthStencilState.m_depth.m_func = static_cast<ComparisonFunc>(40); }, "the depth function holds 40" },
            { [](RenderStates& r) { r.m_depthStencilState.m_stencil.m_backFace.m_passOp = static_cast<StencilOp>(9); },
                "the back face's pass operation holds 9" },
            { [](RenderStates& r) { r.m_depthStencilState.m_stencil.m_frontFace.m_func = static_cast<ComparisonFunc>(9); },
                "the front face's function holds 9" },
            { [](RenderStates& r) { r.m_blendState.m_targets[7].m_blendAlphaDest = static_cast<BlendFactor>(18); },
                "target 7's alpha destination factor holds 18" },
            { [](RenderStates& r) { r.m_blendState.m_targets[0].m_blendOp = static_cast<BlendOp>(6); }, "target 0's operation holds 6" },
        };
        // The refusal has to hold with validation off too, since it is what keeps these values
        // from reaching the back end. A check made only under validation would fail the second
        // pass.
        for (const bool validation : { true, false })
        {
            const ValidationScope scope(validation);
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.m_error + (validation ? " with validation" : " without validation"));
                PipelineStateDescriptorForDraw draw = ValidDraw();
                c.m_break(draw.m_renderStates);
                // Clearing here makes the zero count below speak for this case alone.
                m_rhi.Log().Clear();
                VqTest::RecordingTrace trace;
                Ptr<DevicePipelineState> state = Factory::Get().CreatePipelineState();
                // The code is InvalidArgument, whereas the attachment and stream layout faults in
                // the table above give InvalidOperation. Callers can tell the two kinds of refusal
                // apart, so they must not be merged.
                EXPECT_EQ(state->Init(m_rhi.Device(0), draw), ResultCode::InvalidArgument);
                EXPECT_FALSE(state->IsInitialized());
                EXPECT_EQ(m_rhi.Log().Count("DevicePipelineState0.InitDraw"), 0);
                EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DevicePipelineState: In the render states, " + c.m_error + ", which names no value." });
            }
        }
    }

    // A shader's stored layouts carry their static samplers as read, and the back end builds them with the pipeline.
    TEST_F(PipelineStateTest, StatesWhoseLayoutHoldsAStaticSamplerOfNoMemberOrNoNumberAreRefusedBeforeTheBackEnd)
    {
        // Here the fragment holds the whole ending of the message, because a number that is not
        // finite is worded differently from an enum value that names nothing.
        struct Case
        {
            void (*m_break)(SamplerState&);
            std::string m_error;
        };
        const Case cases[] = {
            { [](SamplerState& s) { s.m_borderColor = static_cast<BorderColor>(7); }, "the border colour holds 7, which names no value" },
            { [](SamplerState& s) { s.m_filterMip = static_cast<FilterMode>(2); }, "the mipmap filter holds 2, which names no value" },
            { [](SamplerState& s) { s.m_mipLodBias = std::numeric_limits<float>::quiet_NaN(); }, "the mipmap bias is not a finite number" },
        };
        // Builds a layout with one group at binding slot 2 that holds a default sampler first and
        // the given one second. The broken sampler comes second so that a check looking only at
        // the first would miss it, and the message must name 'Shadow' and slot 2.
        const auto layoutWith = [](const SamplerState& sampler)
        {
            auto group = ShaderResourceGroupLayout::Create();
            group->AddStaticSampler(ShaderInputStaticSamplerDescriptor(VQ::Name("PointClamp"), SamplerState(), 0, 0));
            group->AddStaticSampler(ShaderInputStaticSamplerDescriptor(VQ::Name("Shadow"), sampler, 1, 0));
            group->SetBindingSlot(2);
            // The group is finalised before the pipeline layout takes it in, and the layout is
            // finalised last. Both steps are expected to succeed even with a broken sampler, so
            // the refusal has to come from the pipeline state's Init.
            EXPECT_TRUE(group->Finalize());
            Ptr<PipelineLayoutDescriptor> layout = PipelineLayoutDescriptor::Create();
            layout->AddShaderResourceGroupLayoutInfo(*group, ShaderResourceGroupBindingInfo());
            EXPECT_EQ(layout->Finalize(), ResultCode::Success);
            return layout;
        };
        for (const bool validation : { true, false })
        {
            const ValidationScope scope(validation);
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.m_error + (validation ? " with validation" : " without validation"));
                SamplerState broken;
                c.m_break(broken);
                const std::vector<std::string> expected{ "DevicePipelineState: Static sampler 'Shadow' of the group at binding slot 2: " + c.m_error +
                                                         "." };
                PipelineStateDescriptorForDraw draw = ValidDraw();
                draw.m_pipelineLayoutDescriptor = layoutWith(broken);
                // The dispatch and ray tracing descriptors carry nothing but the same layout as
                // the draw. The sampler is thus the only fault the three kinds of state have in
                // common, and each must report it in the same words.
                PipelineStateDescriptorForDispatch dispatch;
                dispatch.m_pipelineLayoutDescriptor = draw.m_pipelineLayoutDescriptor;
                PipelineStateDescriptorForRayTracing rayTracing;
                rayTracing.m_pipelineLayoutDescriptor = draw.m_pipelineLayoutDescriptor;
                // Wraps the three Init overloads in one signature so that a single loop can check
                // them. The lambdas hold the descriptors by reference, which works because those
                // live until the end of the same case.
                const std::function<ResultCode(DevicePipelineState&)> inits[] = {
                    [&](DevicePipelineState& state) { return state.Init(m_rhi.Device(0), draw); },
                    [&](DevicePipelineState& state) { return state.Init(m_rhi.Device(0), dispatch); },
                    [&](DevicePipelineState& state) { return state.Init(m_rhi.Device(0), rayTracing); },
                };
                for (const auto& init : inits)
                {
                    m_rhi.Log().Clear();
                    VqTest::RecordingTrace trace;
                    Ptr<DevicePipelineState> state = Factory::Get().CreatePipelineState();
                    EXPECT_EQ(init(*state), ResultCode::InvalidArgument);
                    EXPECT_FALSE(state->IsInitialized());
                    // Adding up the three counts and expecting 0 shows that no overload reached
                    // the back end, without the loop having to know which one it just called.
                    EXPECT_EQ(m_rhi.Log().Count("DevicePipelineState0.InitDraw") + m_rhi.Log().Count("DevicePipelineState0.InitDispatch") +
                            m_rhi.Log().Count("DevicePipelineState0.InitRayTracing"),
                        0);
                    EXPECT_EQ(trace.Errors(), expected);
                }
            }
        }
        // The counterpart to the refusals: a static sampler with a border colour that does name a
        // value is accepted. Without this, a check that refused every layout with static samplers
        // would pass the loops above.
        PipelineStateDescriptorForDraw draw = ValidDraw();
        draw.m_pipelineLayoutDescriptor = layoutWith(SamplerState::Create(FilterMode::Linear, FilterMode::Linear, AddressMode::Border, BorderColor::OpaqueWhite));
        Ptr<DevicePipelineState> state = Factory::Get().CreatePipelineState();
        EXPECT_EQ(state->Init(m_rhi.Device(0), draw), ResultCode::Success);
    }

    TEST_F(PipelineStateTest, DeviceStateInitialisesOnceWithTheBackEndsResult)
    {
        ValidationScope validation;
        Ptr<DevicePipelineState> state = Factory::Get().CreatePipelineState();
        // The failure is tied to device 1, so the later start of the same object on device 0 is
        // not affected and the failure need not be lifted.
        m_rhi.Log().FailOn("DevicePipelineState1.InitDispatch", ResultCode::OutOfMemory);
        EXPECT_EQ(state->Init(m_rhi.Device(1), PipelineStateDescriptorForDispatch()), ResultCode::OutOfMemory);
        EXPECT_FALSE(state->IsInitialized());
        // A failure in the back end leaves the object free to start again, even on another device.
        // Its type comes from the start that succeeded.
        EXPECT_EQ(state->Init(m_rhi.Device(0), PipelineStateDescriptorForDispatch()), ResultCode::Success);
        EXPECT_EQ(state->GetType(), PipelineStateType::Dispatch);

        VqTest::RecordingTrace trace;
        // Once started, the object refuses a further Init even though the descriptor is of another
        // kind. The trace is opened only now so that the list holds this refusal and not the
        // earlier failure.
        EXPECT_EQ(state->Init(m_rhi.Device(0), PipelineStateDescriptorForRayTracing()), ResultCode::InvalidOperation);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DevicePipelineState: DevicePipelineState already initialized!" });
        state->Shutdown();
        // The count covers the whole test, so a single entry means that neither the failed start
        // on device 1 nor the refused one called the back end's shutdown.
        EXPECT_EQ(m_rhi.Log().Count("DevicePipelineState.ShutdownInternal"), 1);
    }

    TEST_F(PipelineStateTest, StateCompilesOnTheDevicesItsLibraryHas)
    {
        Ptr<PipelineLibrary> library = new PipelineLibrary();
        // The library is started on device 1 only, which is what narrows the state's mask further
        // down.
        ASSERT_EQ(library->Init(0b10, LibraryPaths({ 1 })), ResultCode::Success);

        Ptr<PipelineState> state = new PipelineState();
        EXPECT_EQ(state->GetType(), PipelineStateType::Count);
        // Making device states ahead creates one for each of the two devices but does not start
        // anything, so the mask stays 0 until Init succeeds.
        state->PreInitialize(0b11);
        EXPECT_EQ(state->GetDeviceMask(), 0u);
        EXPECT_EQ(m_rhi.Log().Count("Factory.CreatePipelineState"), 2);

        // The devices used are those in both masks: 0b11 from the caller and 0b10 from the library
        // leave 0b10. The factory count must stay at 2, because Init takes over the device state
        // made ahead instead of creating another.
        ASSERT_EQ(state->Init(0b11, ValidDraw(), library.get()), ResultCode::Success);
        EXPECT_EQ(m_rhi.Log().Count("Factory.CreatePipelineState"), 2);
        EXPECT_EQ(state->GetDeviceMask(), 0b10u);
        EXPECT_EQ(state->GetType(), PipelineStateType::Draw);
        EXPECT_EQ(m_rhi.Log().Count("DevicePipelineState1.InitDraw"), 1);
        EXPECT_EQ(m_rhi.Log().Count("DevicePipelineState0.InitDraw"), 0);
        // The device state must be handed the library object of its own device, not the
        // multi-device library or that of device 0.
        const auto& device1 = static_cast<const TestDevicePipelineState&>(*state->GetDevicePipelineState(1));
        EXPECT_EQ(device1.CompiledThrough(), library->GetDevicePipelineLibrary(1).get());

        state->Shutdown();
        EXPECT_EQ(state->GetDeviceMask(), 0u);
        library->Shutdown();
    }

    TEST_F(PipelineStateTest, AStartOnNoDeviceFails)
    {
        // A library on device 0 only, and masks that leave a state or a library no device to compile on.
        Ptr<PipelineLibrary> library = new PipelineLibrary();
        ASSERT_EQ(library->Init(0b01, LibraryPaths({ 0 })), ResultCode::Success);
        struct Case
        {
            const char* m_name;
            MultiDevice::DeviceMask m_mask;
            PipelineLibrary* m_library;
        };
        // There are two ways to end up with no device: the caller passes 0, or the caller's 0b10
        // and the library's 0b01 have no bit in common. Both must give the same result and the
        // same message.
        for (const Case& c : { Case{ "state on no device", 0, nullptr }, Case{ "state on devices its library lacks", 0b10, library.get() } })
        {
            VqTest::RecordingTrace trace;
            Ptr<PipelineState> state = new PipelineState();
            EXPECT_EQ(state->Init(c.m_mask, ValidDraw(), c.m_library), ResultCode::InvalidArgument) << c.m_name;
            EXPECT_FALSE(state->IsInitialized()) << c.m_name;
            EXPECT_EQ(state->GetType(), PipelineStateType::Count) << c.m_name;
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "RPI::MultiDeviceObject::IterateDevices: Device mask is not initialized with a valid value." })
                << c.m_name;
            // The same object starts once it gets a mask with device 0 in it, so the refused start
            // must leave nothing behind that blocks a later one.
            EXPECT_EQ(state->Init(0b01, ValidDraw(), c.m_library), ResultCode::Success) << "a later start on a device: " << c.m_name;
        }
        VqTest::RecordingTrace trace;
        Ptr<PipelineLibrary> none = new PipelineLibrary();
        EXPECT_EQ(none->Init(0, LibraryPaths({})), ResultCode::InvalidArgument);
        EXPECT_FALSE(none->IsInitialized());
        EXPECT_EQ(none->Init(0b01, LibraryPaths({ 0 })), ResultCode::Success);
        none->Shutdown();
        library->Shutdown();
    }

    // The system has devices 0 and 1: a mask of device 2 alone names a device that is not there, and the walk over
    // the devices visits nothing. Such a start compiled nothing and is no start, whatever the mask holds.
    TEST_F(PipelineStateTest, AStartOnlyOnDevicesTheSystemLacksFails)
    {
        constexpr MultiDevice::DeviceMask absentDevice = 0b100;
        VqTest::RecordingTrace trace;
        Ptr<PipelineState> state = new PipelineState();
        // This mask is not zero, so a test for an empty mask would let it through. The start has
        // to be judged by the devices actually found.
        EXPECT_EQ(state->Init(absentDevice, ValidDraw(), nullptr), ResultCode::InvalidArgument);
        EXPECT_FALSE(state->IsInitialized());
        EXPECT_EQ(state->GetType(), PipelineStateType::Count);
        EXPECT_EQ(state->GetDeviceObjectCount(), 0u);

        Ptr<PipelineLibrary> library = new PipelineLibrary();
        EXPECT_EQ(library->Init(absentDevice, LibraryPaths({ 2 })), ResultCode::InvalidArgument);
        EXPECT_FALSE(library->IsInitialized());
        EXPECT_EQ(library->GetDeviceObjectCount(), 0u);
        // The mask is printed in hexadecimal, so 0b100 appears as 0x4. State and library share the
        // wording and differ only in the prefix, and the order follows the two starts above.
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "PipelineState: The device mask 0x4 names none of the system's 2 devices.",
                                      "PipelineLibrary: The device mask 0x4 names none of the system's 2 devices." }));

        // Both start on a device that is there afterwards; a mask that also names absent devices compiles on the
        // ones it finds, as a mask of all devices does.
        EXPECT_EQ(library->Init(0b101, LibraryPaths({ 0, 2 })), ResultCode::Success);
        // Bits 0 and 2 were asked for and only device 0 exists, so the library holds one device
        // object.
        EXPECT_EQ(library->GetDeviceObjectCount(), 1u);
        // All devices are asked for, but the library is only on device 0, so the state also ends
        // up with one device object.
        EXPECT_EQ(state->Init(MultiDevice::AllDevices, ValidDraw(), library.get()), ResultCode::Success);
        EXPECT_EQ(state->GetType(), PipelineStateType::Draw);
        EXPECT_EQ(state->GetDeviceObjectCount(), 1u);
        state->Shutdown();
        library->Shutdown();
    }

    TEST_F(PipelineStateTest, AFailedStateInitLeavesTheMaskEmpty)
    {
        Ptr<PipelineState> state = new PipelineState();
        // The name is set before Init so that it reaches the device states, where the device index
        // is appended: "opaque" becomes "opaque0" on device 0.
        state->SetName(VQ::Name("opaque"));
        m_rhi.Log().FailOn("DevicePipelineState1.InitDispatch", ResultCode::Fail);
        EXPECT_EQ(state->Init(0b11, PipelineStateDescriptorForDispatch()), ResultCode::Fail);
        EXPECT_EQ(state->GetDeviceMask(), 0u);
        // After a failed start the mask is empty but the device states are still held and can be
        // fetched. Only the Shutdown below drops them, after which the same call gives null.
        EXPECT_EQ(state->GetDevicePipelineState(0)->GetName().GetStringView(), "opaque0");
        state->Shutdown();
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(state->GetDevicePipelineState(0));
    }

    TEST_F(PipelineStateTest, AStateWhoseInitFailedOnOneDeviceInitialisesAgain)
    {
        ValidationScope validation;
        Ptr<PipelineState> state = new PipelineState();
        // Only device 1 fails, which checks that device 0 is not left compiled while the state as
        // a whole counts as unstarted.
        m_rhi.Log().FailOn("DevicePipelineState1.InitDispatch", ResultCode::Fail);
        EXPECT_EQ(state->Init(0b11, PipelineStateDescriptorForDispatch()), ResultCode::Fail);
        EXPECT_FALSE(state->GetDevicePipelineState(0)->IsInitialized()) << "device 0 went back with the rest";
        EXPECT_EQ(state->GetType(), PipelineStateType::Count);
        m_rhi.Log().StopFailing("DevicePipelineState1.InitDispatch");

        VqTest::RecordingTrace trace;
        EXPECT_EQ(state->Init(0b11, PipelineStateDescriptorForDispatch()), ResultCode::Success);
        // An empty list matters here: had device 0 stayed initialised after the failure, its
        // second Init would have been refused as already initialised.
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{});
        EXPECT_EQ(state->GetDeviceMask(), 0b11u);
        EXPECT_TRUE(state->GetDevicePipelineState(0)->IsInitialized());
        EXPECT_TRUE(state->GetDevicePipelineState(1)->IsInitialized());
        state->Shutdown();
    }

    // A start on fewer devices than the states held so far (made ahead of the start, or left by a failed one)
    // holds only the states of its own devices.
    TEST_F(PipelineStateTest, AStartOnFewerDevicesHoldsOnlyTheirStates)
    {
        // Both routes leave device states for devices 0 and 1 in a state that is not started, so
        // the smaller start that follows has one to reuse and one to drop.
        for (const bool failedBefore : { false, true })
        {
            SCOPED_TRACE(failedBefore ? "after a failed start" : "after the states were made ahead");
            Ptr<PipelineState> state = new PipelineState();
            if (failedBefore)
            {
                m_rhi.Log().FailOn("DevicePipelineState1.InitDispatch", ResultCode::Fail);
                ASSERT_EQ(state->Init(0b11, PipelineStateDescriptorForDispatch()), ResultCode::Fail);
                m_rhi.Log().StopFailing("DevicePipelineState1.InitDispatch");
            }
            else
            {
                state->PreInitialize(0b11);
            }
            // Holding a reference keeps the object alive, so the comparison below cannot match by
            // accident with a new object placed at the same address.
            const Ptr<DevicePipelineState> kept = state->GetDevicePipelineState(0);

            // Going from two held device states to mask 0b01 must keep the object for device 0,
            // compile it in place and let go of the one for device 1.
            ASSERT_EQ(state->Init(0b01, PipelineStateDescriptorForDispatch()), ResultCode::Success);
            EXPECT_EQ(state->GetDeviceMask(), 0b01u);
            EXPECT_EQ(state->GetDeviceObjectCount(), 1u);
            EXPECT_EQ(state->GetDevicePipelineState(0), kept);
            EXPECT_TRUE(kept->IsInitialized());
            VqTest::RecordingTrace trace;
            EXPECT_FALSE(state->GetDevicePipelineState(1));
            state->Shutdown();
        }
    }

    TEST_F(PipelineStateTest, LibraryIsNamedAfterItsFileAndFailsAsAWhole)
    {
        Ptr<PipelineLibrary> library = new PipelineLibrary();
        PipelineLibraryDescriptor descriptor = LibraryPaths({ 0 });
        // The device library is named after the last part of the path, so "a/b/lib.bin" gives
        // "lib.bin". Device 1 has no path and therefore an empty name, and a missing path does not
        // stop the start.
        descriptor.m_devicePipelineLibraryDescriptor[0].m_filePath = "a/b/lib.bin";
        descriptor.m_devicePipelineLibraryDescriptor[1] = {};
        ASSERT_EQ(library->Init(0b11, descriptor), ResultCode::Success);
        EXPECT_EQ(library->GetDevicePipelineLibrary(0)->GetName().GetStringView(), "lib.bin");
        EXPECT_TRUE(library->GetDevicePipelineLibrary(1)->GetName().IsEmpty());
        library->Shutdown();

        // The first library also used device 0, so its entries are removed before the shutdown
        // count at the end of the test.
        m_rhi.Log().Clear();
        Ptr<PipelineLibrary> failing = new PipelineLibrary();
        m_rhi.Log().FailOn("PipelineLibrary1.InitInternal", ResultCode::Fail);
        // When device 1 fails, device 0 is shut down once and let go, and the mask goes back to 0.
        // This differs from a failed pipeline state, which keeps its device objects for a later
        // start.
        EXPECT_EQ(failing->Init(0b11, LibraryPaths({ 0, 1 })), ResultCode::Fail);
        EXPECT_EQ(failing->GetDeviceMask(), 0u);
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(failing->GetDevicePipelineLibrary(0));
        EXPECT_EQ(m_rhi.Log().Count("PipelineLibrary0.ShutdownInternal"), 1);
    }

    TEST_F(PipelineStateTest, LibraryLifecycleMatrixWithValidationOnOrOff)
    {
        //! The library and the device library its first start made, which a second start must not replace.
        struct OwnedLibrary
        {
            Ptr<PipelineLibrary> m_library = new PipelineLibrary();
            const DevicePipelineLibrary* m_first = nullptr;
        };
        for (bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            ValidationScope scope(validation);
            VqTest::LifecycleCalls<OwnedLibrary> calls;
            calls.make = [] { return std::make_unique<OwnedLibrary>(); };
            calls.start = [](OwnedLibrary& owned)
            {
                const bool started = owned.m_library->Init(0b11, LibraryPaths({ 0, 1 })) == ResultCode::Success;
                // The pointer is recorded only when none is held. A further start therefore cannot
                // overwrite it, and the state text can show whether the device library was
                // replaced.
                if (started && owned.m_first == nullptr)
                {
                    owned.m_first = owned.m_library->GetDevicePipelineLibrary(1).get();
                }
                return started;
            };
            calls.stop = [](OwnedLibrary& owned)
            {
                owned.m_library->Shutdown();
                // Forgetting the pointer lets the next start record its own device library. If it
                // were kept, a start after a stop would be compared with an object already let go.
                owned.m_first = nullptr;
            };
            calls.state = [](OwnedLibrary& owned)
            {
                // The mask and device library are only read from a started library; anything else
                // is described by the one word, whatever led to it.
                if (!owned.m_library->IsInitialized())
                {
                    return std::string("uninitialized");
                }
                const bool kept = owned.m_library->GetDevicePipelineLibrary(1).get() == owned.m_first;
                // Gives the matrix a text it can compare. With mask 0b11 and the same object it
                // reads "mask 3, device library 1 kept".
                return "mask " + std::to_string(owned.m_library->GetDeviceMask()) + ", device library 1 " + (kept ? "kept" : "replaced");
            };
            calls.failingStart = [this](OwnedLibrary& owned)
            {
                m_rhi.Log().FailOn("PipelineLibrary1.InitInternal", ResultCode::Fail);
                const ResultCode result = owned.m_library->Init(0b11, LibraryPaths({ 0, 1 }));
                // The failure is lifted before returning, so that a later start within the same
                // matrix run can succeed.
                m_rhi.Log().StopFailing("PipelineLibrary1.InitInternal");
                return result == ResultCode::Success;
            };
            VqTest::RunLifecycleMatrix(calls);
        }
    }

    // The multi-device state through the lifecycle matrix, and a PreInitialize on a started state, which
    // must leave the compiled device states in place.
    TEST_F(PipelineStateTest, StateLifecycleMatrixWithValidationOnOrOff)
    {
        //! The state and the device state its first start compiled, which a second start must not replace.
        struct OwnedState
        {
            Ptr<PipelineState> m_state = new PipelineState();
            const DevicePipelineState* m_first = nullptr;
        };
        // This lambda and the next one stand outside the loop because they are used twice: as
        // steps of the matrix and directly in the PreInitialize check after it.
        const auto start = [](OwnedState& owned)
        {
            const bool started = owned.m_state->Init(0b11, PipelineStateDescriptorForDispatch()) == ResultCode::Success;
            if (started && owned.m_first == nullptr)
            {
                owned.m_first = owned.m_state->GetDevicePipelineState(1).get();
            }
            return started;
        };
        const auto state = [](OwnedState& owned)
        {
            if (!owned.m_state->IsInitialized())
            {
                return std::string("uninitialized");
            }
            const Ptr<DevicePipelineState> device1 = owned.m_state->GetDevicePipelineState(1);
            const bool kept = device1.get() == owned.m_first;
            // The same pointer alone would not show that a device state had been shut down in
            // place, so the text also says whether it is compiled. A started state reads "mask 3,
            // device state 1 kept, compiled".
            return "mask " + std::to_string(owned.m_state->GetDeviceMask()) + ", device state 1 " + (kept ? "kept" : "replaced") +
                (device1 && device1->IsInitialized() ? ", compiled" : ", not compiled");
        };
        for (bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            ValidationScope scope(validation);
            VqTest::LifecycleCalls<OwnedState> calls;
            calls.make = [] { return std::make_unique<OwnedState>(); };
            calls.start = start;
            calls.stop = [](OwnedState& owned)
            {
                owned.m_state->Shutdown();
                owned.m_first = nullptr;
            };
            calls.state = state;
            calls.failingStart = [this](OwnedState& owned)
            {
                m_rhi.Log().FailOn("DevicePipelineState1.InitDispatch", ResultCode::Fail);
                const ResultCode result = owned.m_state->Init(0b11, PipelineStateDescriptorForDispatch());
                m_rhi.Log().StopFailing("DevicePipelineState1.InitDispatch");
                return result == ResultCode::Success;
            };
            VqTest::RunLifecycleMatrix(calls);

            // Uses a new object, so the outcome does not depend on how the matrix left its own.
            // The text is taken before and after PreInitialize, which covers the mask, the
            // identity of the device state and its compiled status in one comparison.
            OwnedState owned;
            ASSERT_TRUE(start(owned));
            const std::string started = state(owned);
            owned.m_state->PreInitialize(0b11);
            EXPECT_EQ(state(owned), started) << "PreInitialize on a started state";
            owned.m_state->Shutdown();
        }
    }

    TEST_F(PipelineStateTest, ADeviceLibraryRefusesASecondInitWithValidationOnOrOff)
    {
        for (bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            ValidationScope scope(validation);
            // Each pass does its own first Init, so without this the count of 1 below would become
            // 2 on the second pass.
            m_rhi.Log().Clear();
            Ptr<DevicePipelineLibrary> library = Factory::Get().CreatePipelineLibrary();
            ASSERT_EQ(library->Init(m_rhi.Device(0), LibraryPaths({ 0 }).GetDevicePipelineLibraryDescriptor(0)), ResultCode::Success);
            VqTest::RecordingTrace trace;
            EXPECT_EQ(library->Init(m_rhi.Device(0), LibraryPaths({ 0 }).GetDevicePipelineLibraryDescriptor(0)), ResultCode::InvalidOperation);
            // The refusal must be reported once with validation on and also with it off, so it
            // cannot be a validation-only check.
            EXPECT_EQ(trace.Errors().size(), 1u);
            EXPECT_EQ(m_rhi.Log().Count("PipelineLibrary0.InitInternal"), 1) << "the back end made its library again";
            library->Shutdown();
        }
    }

    TEST_F(PipelineStateTest, ADeviceStateRefusesASecondInitWithValidationOnOrOff)
    {
        for (bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            ValidationScope scope(validation);
            m_rhi.Log().Clear();
            Ptr<DevicePipelineState> state = Factory::Get().CreatePipelineState();
            ASSERT_EQ(state->Init(m_rhi.Device(0), PipelineStateDescriptorForDispatch()), ResultCode::Success);
            VqTest::RecordingTrace trace;
            // The two refused starts differ in what they change: this one names another device and
            // another kind of state, the next keeps the device and changes only the kind.
            EXPECT_EQ(state->Init(m_rhi.Device(1), ValidDraw()), ResultCode::InvalidOperation);
            EXPECT_EQ(state->Init(m_rhi.Device(0), PipelineStateDescriptorForRayTracing()), ResultCode::InvalidOperation);
            EXPECT_EQ(trace.Errors().size(), 2u);
            EXPECT_EQ(m_rhi.Log().Count("DevicePipelineState0.InitDispatch"), 1);
            EXPECT_EQ(m_rhi.Log().Count("DevicePipelineState1.InitDraw") + m_rhi.Log().Count("DevicePipelineState0.InitRayTracing"), 0)
                << "the back end compiled again over the live state";
            EXPECT_EQ(state->GetType(), PipelineStateType::Dispatch);
            // The refusal has to come before the object takes over the new device. Otherwise the
            // state would point at device 1 while its compiled contents belong to device 0.
            EXPECT_EQ(&state->GetDevice(), &m_rhi.Device(0));
            // Releasing the last reference without calling Shutdown must still shut down the back
            // end, exactly once.
            state = nullptr;
            EXPECT_EQ(m_rhi.Log().Count("DevicePipelineState.ShutdownInternal"), 1);
        }
    }

    TEST_F(PipelineStateTest, LibrariesMergeDeviceByDeviceAndSaveEveryDevice)
    {
        Ptr<PipelineLibrary> target = new PipelineLibrary();
        Ptr<PipelineLibrary> both = new PipelineLibrary();
        Ptr<PipelineLibrary> second = new PipelineLibrary();
        ASSERT_EQ(target->Init(0b11, LibraryPaths({ 0, 1 })), ResultCode::Success);
        ASSERT_EQ(both->Init(0b11, LibraryPaths({ 0, 1 })), ResultCode::Success);
        ASSERT_EQ(second->Init(0b10, LibraryPaths({ 1 })), ResultCode::Success);

        // Merging nothing into a started library succeeds without calling the back end.
        EXPECT_EQ(target->MergeInto({}), ResultCode::Success);
        EXPECT_EQ(m_rhi.Log().Count("PipelineLibrary0.MergeIntoInternal"), 0);

        // The second source exists only on device 1. Device 0 of the target therefore merges one
        // library and device 1 merges two, in the order of this array.
        const PipelineLibrary* sources[] = { both.get(), second.get() };
        EXPECT_EQ(target->MergeInto(sources), ResultCode::Success);
        EXPECT_EQ(DeviceLibrary(*target, 0).Merged(), (std::vector<const DevicePipelineLibrary*>{ both->GetDevicePipelineLibrary(0).get() }));
        EXPECT_EQ(DeviceLibrary(*target, 1).Merged(),
            (std::vector<const DevicePipelineLibrary*>{ both->GetDevicePipelineLibrary(1).get(), second->GetDevicePipelineLibrary(1).get() }));

        // The multi-device answer is true as long as one device still needs a merge, so it turns
        // false only after both flags are cleared. A library that was never started has no device
        // to ask and answers false.
        EXPECT_TRUE(target->IsMergeRequired());
        DeviceLibrary(*target, 0).SetMergeRequired(false);
        EXPECT_TRUE(target->IsMergeRequired());
        DeviceLibrary(*target, 1).SetMergeRequired(false);
        EXPECT_FALSE(target->IsMergeRequired());
        EXPECT_FALSE(PipelineLibrary().IsMergeRequired());

        // The log entry for a save includes the path, so the forced failure hits only device 0
        // writing to "out0".
        m_rhi.Log().FailOn("PipelineLibrary0.SaveSerializedDataInternal out0", ResultCode::Fail);
        VqTest::RecordingTrace trace;
        // One failed device makes the whole save fail, but the other devices are still saved: the
        // entry for "out1" must be there. Stopping at the first failure would lose the data of
        // device 1.
        EXPECT_FALSE(target->SaveSerializedData({ { 0, "out0" }, { 1, "out1" } }));
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "PipelineLibrary: SaveSerializedData failed for device 0" });
        EXPECT_EQ(m_rhi.Log().Count("PipelineLibrary1.SaveSerializedDataInternal out1"), 1);
        m_rhi.Log().StopFailing("PipelineLibrary0.SaveSerializedDataInternal out0");
        EXPECT_TRUE(target->SaveSerializedData({ { 0, "out0" }, { 1, "out1" } }));
        EXPECT_EQ(target->GetDevicePipelineLibrary(1)->GetSerializedData()->GetData()[0], 1);

        for (const Ptr<PipelineLibrary>& library : { target, both, second })
        {
            library->Shutdown();
        }
    }

    TEST_F(PipelineStateTest, UninitialisedLibrariesRefuseTheirWork)
    {
        ValidationScope validation;
        VqTest::RecordingTrace trace;
        Ptr<PipelineLibrary> library = new PipelineLibrary();
        // An empty merge is harmless on a started library and succeeds there. Here it must be
        // refused all the same, so the initialisation check has to come before the shortcut for an
        // empty list.
        EXPECT_EQ(library->MergeInto({}), ResultCode::InvalidOperation);
        EXPECT_FALSE(library->SaveSerializedData({}));
        Ptr<DevicePipelineLibrary> device = Factory::Get().CreatePipelineLibrary();
        EXPECT_EQ(device->MergeInto({}), ResultCode::InvalidOperation);
        EXPECT_FALSE(device->GetSerializedData());
        EXPECT_FALSE(device->SaveSerializedData("x"));
        // Two refused calls on the multi-device library and three on the device library make five
        // errors, one per call. The first and last texts are compared because they come from the
        // two different classes.
        EXPECT_EQ(trace.Errors().size(), 5u);
        EXPECT_EQ(trace.Errors().front(),
            "PipelineLibrary: PipelineLibrary is not initialized. This operation is only permitted on an initialized library.");
        EXPECT_EQ(trace.Errors().back(),
            "DevicePipelineLibrary: DevicePipelineLibrary is not initialized. This operation is only permitted on an initialized library.");
    }
} // namespace
