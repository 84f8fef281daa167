// Multi-device calls that walk their device objects and call each one's back-end code. From that code the owner may
// be shut down, started again over one device, or let go by its last holder: the walk still tells each device object
// the owner held when the call began, once each, and reads neither a cleared map nor a freed object. A swap chain
// lives on one device: its start takes the lowest device of the mask.

#include <Lumora/RHI/Fence.h>
#include <Lumora/RHI/PipelineLibrary.h>
#include <Lumora/RHI/SwapChain.h>
#include <Lumora/RHI/TransientAttachmentPool.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestRhiEnvironment.h>

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <utility>

namespace MultiDeviceWalkTests
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestRhiEnvironment;

    // The masks written as 0b111 below cover exactly this many devices and have to change with it.
    constexpr int DeviceCount = 3;

    // One walking call of one class. The functions take the base type and cast down, which is
    // valid because m_start and m_walk receive an object built by the same row's m_make.
    struct Row
    {
        const char* m_name;
        std::function<Ptr<MultiDeviceObject>()> m_make;
        // Returns whether the start succeeded. It is used for the first start and again from
        // inside a hook, so it must work on an object that has just been shut down.
        std::function<bool(MultiDeviceObject&, MultiDevice::DeviceMask)> m_start;
        std::function<void(MultiDeviceObject&)> m_walk;
        //! The back-end call each device object hears during the walk, "%d" standing for the device index.
        std::string m_hook;
    };

    // Builds the log entry for one device: "Fence%d.ResetInternal" with index 1 becomes
    // "Fence1.ResetInternal". The row's text must contain "%d", because replace throws when find
    // returns npos.
    std::string HookOf(const Row& row, int deviceIndex)
    {
        std::string hook = row.m_hook;
        hook.replace(hook.find("%d"), 2, std::to_string(deviceIndex));
        return hook;
    }

    const VQStd::unordered_map<int, TransientAttachmentPoolDescriptor> NoTransientDescriptors;

    SwapChainDescriptor TwoImages()
    {
        SwapChainDescriptor descriptor;
        descriptor.m_dimensions.m_imageCount = 2;
        descriptor.m_dimensions.m_imageWidth = 64;
        descriptor.m_dimensions.m_imageHeight = 64;
        descriptor.m_dimensions.m_imageFormat = Format::R8G8B8A8_UNORM;
        // Starts at 1 so that the row calling SetVerticalSyncInterval(0) asks for a different
        // value.
        descriptor.m_verticalSyncInterval = 1;
        return descriptor;
    }

    // Has an entry for each device whatever the mask, so the same descriptor serves the start over
    // 0b111 and the restart over 0b001.
    PipelineLibraryDescriptor EveryDevicesLibrary()
    {
        PipelineLibraryDescriptor descriptor;
        for (int deviceIndex = 0; deviceIndex < DeviceCount; ++deviceIndex)
        {
            descriptor.m_devicePipelineLibraryDescriptor[deviceIndex] = {};
        }
        return descriptor;
    }

    // Each start puts the object in a state from which the walk has work to do: the fence that is
    // signaled starts reset, and the fence that is reset starts signaled. The swap chain rows turn
    // the mask into a device index with countr_zero, so both 0b111 and 0b001 give device 0.
    const Row Rows[] = {
        { "Fence::SignalOnCpu", [] { return Ptr<MultiDeviceObject>(new Fence()); },
            [](MultiDeviceObject& o, MultiDevice::DeviceMask mask) { return static_cast<Fence&>(o).Init(mask, FenceState::Reset) == ResultCode::Success; },
            [](MultiDeviceObject& o) { static_cast<Fence&>(o).SignalOnCpu(); }, "Fence%d.SignalOnCpuInternal" },
        { "Fence::Reset", [] { return Ptr<MultiDeviceObject>(new Fence()); },
            [](MultiDeviceObject& o, MultiDevice::DeviceMask mask) { return static_cast<Fence&>(o).Init(mask, FenceState::Signaled) == ResultCode::Success; },
            [](MultiDeviceObject& o) { static_cast<Fence&>(o).Reset(); }, "Fence%d.ResetInternal" },
        { "TransientAttachmentPool::Begin", [] { return Ptr<MultiDeviceObject>(new TransientAttachmentPool()); },
            [](MultiDeviceObject& o, MultiDevice::DeviceMask mask)
            { return static_cast<TransientAttachmentPool&>(o).Init(mask, NoTransientDescriptors) == ResultCode::Success; },
            [](MultiDeviceObject& o) { static_cast<TransientAttachmentPool&>(o).Begin(TransientAttachmentPoolCompileFlags::None); },
            "TransientPool%d.BeginInternal no hint" },
        { "TransientAttachmentPool::End", [] { return Ptr<MultiDeviceObject>(new TransientAttachmentPool()); },
            [](MultiDeviceObject& o, MultiDevice::DeviceMask mask)
            { return static_cast<TransientAttachmentPool&>(o).Init(mask, NoTransientDescriptors) == ResultCode::Success; },
            [](MultiDeviceObject& o) { static_cast<TransientAttachmentPool&>(o).End(); }, "TransientPool%d.EndInternal" },
        { "PipelineLibrary::MergeInto", [] { return Ptr<MultiDeviceObject>(new PipelineLibrary()); },
            [](MultiDeviceObject& o, MultiDevice::DeviceMask mask)
            { return static_cast<PipelineLibrary&>(o).Init(mask, EveryDevicesLibrary()) == ResultCode::Success; },
            [](MultiDeviceObject& o)
            {
                // The merged library spans all three devices, so it has a counterpart for each
                // device object of the owner. It is created within the walk and shut down before
                // the lambda returns, whatever happened to the owner meanwhile.
                Ptr<PipelineLibrary> other = new PipelineLibrary();
                // A failed ASSERT leaves this lambda, not the test; the test then notices through
                // its check that the change took place.
                ASSERT_EQ(other->Init(0b111, EveryDevicesLibrary()), ResultCode::Success);
                const PipelineLibrary* const merged[] = { other.get() };
                static_cast<PipelineLibrary&>(o).MergeInto(merged);
                other->Shutdown();
            },
            "PipelineLibrary%d.MergeIntoInternal" },
        { "SwapChain::Present", [] { return Ptr<MultiDeviceObject>(new SwapChain()); },
            [](MultiDeviceObject& o, MultiDevice::DeviceMask mask)
            { return static_cast<SwapChain&>(o).Init(std::countr_zero(mask), TwoImages()) == ResultCode::Success; },
            [](MultiDeviceObject& o) { static_cast<SwapChain&>(o).Present(); }, "SwapChain%d.PresentInternal" },
        { "SwapChain::SetVerticalSyncInterval", [] { return Ptr<MultiDeviceObject>(new SwapChain()); },
            [](MultiDeviceObject& o, MultiDevice::DeviceMask mask)
            { return static_cast<SwapChain&>(o).Init(std::countr_zero(mask), TwoImages()) == ResultCode::Success; },
            [](MultiDeviceObject& o) { static_cast<SwapChain&>(o).SetVerticalSyncInterval(0); }, "SwapChain%d.SetVerticalSyncIntervalInternal 1" },
        { "SwapChain::Resize", [] { return Ptr<MultiDeviceObject>(new SwapChain()); },
            [](MultiDeviceObject& o, MultiDevice::DeviceMask mask)
            { return static_cast<SwapChain&>(o).Init(std::countr_zero(mask), TwoImages()) == ResultCode::Success; },
            [](MultiDeviceObject& o)
            {
                VqTest::RecordingTrace quiet; // a swap chain changed under its resize may refuse the new images
                static_cast<SwapChain&>(o).Resize(TwoImages().m_dimensions);
            },
            "SwapChain%d.ResizeInternal" },
    };

    // Crosses each row with each change. The first back-end call of the walk makes the change, and
    // the log then shows whether the remaining device objects still heard their call.
    TEST(MultiDeviceWalk, TheOwnerChangedFromADeviceObjectsBackEndCallEndsTheWalkSoundly)
    {
        enum class Change { ShutDown, StartAgainOverOneDevice, Release };
        for (const Row& row : Rows)
        {
            for (const Change change : { Change::ShutDown, Change::StartAgainOverOneDevice, Change::Release })
            {
                SCOPED_TRACE(std::string(row.m_name) + " change " + std::to_string(static_cast<int>(change)));
                // A new environment for each combination starts the log's counts at zero.
                TestRhiEnvironment rhi(DeviceCount);
                Ptr<MultiDeviceObject> owner = row.m_make();
                ASSERT_TRUE(row.m_start(*owner, 0b111));
                bool changed = false;
                for (int deviceIndex = 0; deviceIndex < DeviceCount; ++deviceIndex)
                {
                    // The action goes on each device's hook, since the test does not assume which
                    // one is called first; for a swap chain just one of them is called.
                    rhi.Log().RunOn(HookOf(row, deviceIndex),
                        [&]
                        {
                            // The change happens once. Later hooks of the same walk return here,
                            // so they neither use an owner already released nor restart it again.
                            if (std::exchange(changed, true))
                            {
                                return;
                            }
                            if (change == Change::Release)
                            {
                                // Drops the test's reference in the middle of the owner's own
                                // call; nothing after this line may go through owner.
                                owner = nullptr;
                                return;
                            }
                            // The restart needs this shutdown too, because the owner is still
                            // initialized when its hook runs.
                            owner->Shutdown();
                            if (change == Change::StartAgainOverOneDevice)
                            {
                                // The restart makes a new device object on device 0. The running
                                // walk must not call that one: its log entry has the same text as
                                // the old object's, so the count for device 0 would rise to 2.
                                EXPECT_TRUE(row.m_start(*owner, 0b001));
                            }
                        });
                }
                // Read before the walk, because afterwards the mask is cleared or replaced, or
                // owner is null.
                const MultiDevice::DeviceMask held = owner->GetDeviceMask();
                // A raw pointer adds no reference, so the release in the hook really gives up the
                // test's last hold on the owner.
                MultiDeviceObject* walked = owner.get();
                row.m_walk(*walked);
                EXPECT_TRUE(changed);
                for (int deviceIndex = 0; deviceIndex < DeviceCount; ++deviceIndex)
                {
                    // Expects one call per bit held at the start: 0b111 gives 1, 1, 1 and a swap
                    // chain on device 0 gives 1, 0, 0. A count of 0 on a held device means the
                    // walk broke off, and 2 means a device was told twice.
                    EXPECT_EQ(rhi.Log().Count(HookOf(row, deviceIndex)), int((held >> deviceIndex) & 1u)) << HookOf(row, deviceIndex);
                    // The action refers to owner and changed, which go out of scope before rhi
                    // does, so an empty one takes its place before the final shutdown.
                    rhi.Log().RunOn(HookOf(row, deviceIndex), {});
                }
                // Null after a release. After the plain shutdown this calls Shutdown a second
                // time, on an object already stopped.
                if (owner)
                {
                    owner->Shutdown();
                }
            }
        }
    }
} // namespace MultiDeviceWalkTests
