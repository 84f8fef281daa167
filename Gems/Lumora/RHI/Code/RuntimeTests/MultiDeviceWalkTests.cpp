// Multi-device calls that walk their device objects and call each one's back-end code. From that code the owner may
// be shut down, started again over one device, or let go by its last holder: the walk still tells each device object
// the owner held when the call began, once each, and reads neither a cleared map nor a freed object.

#include <Lumora/RHI/Fence.h>
#include <Lumora/RHI/PipelineLibrary.h>
#include <Lumora/RHI/TransientAttachmentPool.h>

#include <RHI/TestRhiEnvironment.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace MultiDeviceWalkTests
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestRhiEnvironment;

    constexpr int DeviceCount = 3;

    struct Row
    {
        const char* m_name;
        std::function<Ptr<MultiDeviceObject>()> m_make;
        std::function<bool(MultiDeviceObject&, MultiDevice::DeviceMask)> m_start;
        std::function<void(MultiDeviceObject&)> m_walk;
        //! The back-end call each device object hears during the walk, "%d" standing for the device index.
        std::string m_hook;
    };

    std::string HookOf(const Row& row, int deviceIndex)
    {
        std::string hook = row.m_hook;
        hook.replace(hook.find("%d"), 2, std::to_string(deviceIndex));
        return hook;
    }

    const VQStd::unordered_map<int, TransientAttachmentPoolDescriptor> NoTransientDescriptors;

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
            { return static_cast<PipelineLibrary&>(o).Init(mask, PipelineLibraryDescriptor()) == ResultCode::Success; },
            [](MultiDeviceObject& o)
            {
                Ptr<PipelineLibrary> other = new PipelineLibrary();
                ASSERT_EQ(other->Init(0b111, PipelineLibraryDescriptor()), ResultCode::Success);
                const PipelineLibrary* const merged[] = { other.get() };
                static_cast<PipelineLibrary&>(o).MergeInto(merged);
                other->Shutdown();
            },
            "PipelineLibrary%d.MergeIntoInternal" },
    };

    TEST(MultiDeviceWalk, TheOwnerChangedFromADeviceObjectsBackEndCallEndsTheWalkSoundly)
    {
        enum class Change { ShutDown, StartAgainOverOneDevice, Release };
        for (const Row& row : Rows)
        {
            for (const Change change : { Change::ShutDown, Change::StartAgainOverOneDevice, Change::Release })
            {
                SCOPED_TRACE(std::string(row.m_name) + " change " + std::to_string(static_cast<int>(change)));
                TestRhiEnvironment rhi(DeviceCount);
                Ptr<MultiDeviceObject> owner = row.m_make();
                ASSERT_TRUE(row.m_start(*owner, 0b111));
                bool changed = false;
                for (int deviceIndex = 0; deviceIndex < DeviceCount; ++deviceIndex)
                {
                    rhi.Log().RunOn(HookOf(row, deviceIndex),
                        [&]
                        {
                            if (std::exchange(changed, true))
                            {
                                return;
                            }
                            if (change == Change::Release)
                            {
                                owner = nullptr;
                                return;
                            }
                            owner->Shutdown();
                            if (change == Change::StartAgainOverOneDevice)
                            {
                                EXPECT_TRUE(row.m_start(*owner, 0b001));
                            }
                        });
                }
                MultiDeviceObject* walked = owner.get();
                row.m_walk(*walked);
                EXPECT_TRUE(changed);
                for (int deviceIndex = 0; deviceIndex < DeviceCount; ++deviceIndex)
                {
                    EXPECT_EQ(rhi.Log().Count(HookOf(row, deviceIndex)), 1) << HookOf(row, deviceIndex);
                    rhi.Log().RunOn(HookOf(row, deviceIndex), {});
                }
                if (owner)
                {
                    owner->Shutdown();
                }
            }
        }
    }
} // namespace MultiDeviceWalkTests
