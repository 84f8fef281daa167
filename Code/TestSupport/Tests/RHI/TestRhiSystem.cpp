/*
 * Creates the test devices once, in the constructor, and afterwards finds them by their position
 * in m_devices. That position is also the index each device was initialised with, so a device
 * joins the list only after its Init succeeds, and none is taken out before destruction. Virtual
 * devices are appended by the same rule.
 */
#include <RHI/TestDevice.h>
#include <RHI/TestRhiSystem.h>

#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/FrameScheduler.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace VqTest::Rhi
{
    using namespace VQ::RHI;

    void TestRhiSystem::QueueRayTracingShaderTableForBuild(VQ::RHI::DeviceRayTracingShaderTable* table)
    {
        // While a scheduler is set, the table goes there and m_queuedShaderTables stays as it was.
        // Otherwise the list's Ptr holds a reference to the table.
        if (m_shaderTableScheduler != nullptr)
        {
            m_shaderTableScheduler->QueueRayTracingShaderTableForBuild(table);
            return;
        }
        m_queuedShaderTables.emplace_back(table);
    }

    TestRhiSystem::TestRhiSystem()
    {
        Factory& factory = Factory::Get();
        for (const Ptr<PhysicalDevice>& adapter : factory.EnumeratePhysicalDevices())
        {
            Ptr<Device> device = factory.CreateDevice();
            if (!device)
            {
                continue;
            }
            // The next free slot, not the adapter's position: if the first of three adapters
            // fails, the other two become devices 0 and 1.
            const int deviceIndex = static_cast<int>(m_devices.size());
            if (auto* testDevice = VQ::RttiCast<TestDevice>(device.get()))
            {
                testDevice->SetPendingIndex(deviceIndex);
            }
            if (device->Init(deviceIndex, *adapter) == ResultCode::Success)
            {
                m_devices.push_back(device);
            }
        }
        EXPECT_TRUE(VQ::Interface<RHISystemInterface>::Register(this).IsSuccess());
    }

    TestRhiSystem::~TestRhiSystem()
    {
        // Unregistering comes first, so that nobody can find this system through the interface
        // while its devices shut down.
        VQ::Interface<RHISystemInterface>::Unregister(this);
        for (Ptr<Device>& device : m_devices)
        {
            device->Shutdown();
        }
    }

    Device* TestRhiSystem::GetDevice(int deviceIndex)
    {
        return deviceIndex >= 0 && deviceIndex < GetDeviceCount() ? m_devices[deviceIndex].get() : nullptr;
    }

    const Device* TestRhiSystem::GetDevice(int deviceIndex) const
    {
        return deviceIndex >= 0 && deviceIndex < GetDeviceCount() ? m_devices[deviceIndex].get() : nullptr;
    }

    VQStd::optional<int> TestRhiSystem::AddVirtualDevice(int deviceIndex)
    {
        if (deviceIndex < 0 || deviceIndex >= GetDeviceCount())
        {
            return {};
        }
        const PhysicalDevice& adapter = m_devices[deviceIndex]->GetPhysicalDevice();
        Ptr<Device> device = Factory::Get().CreateDevice();
        const int newIndex = GetDeviceCount();
        if (!device)
        {
            return {};
        }
        if (auto* testDevice = VQ::RttiCast<TestDevice>(device.get()))
        {
            testDevice->SetPendingIndex(newIndex);
        }
        // Init takes a mutable adapter, but the reference above is const. On failure the list is
        // unchanged, so newIndex is free for the next attempt.
        if (device->Init(newIndex, const_cast<PhysicalDevice&>(adapter)) != ResultCode::Success)
        {
            return {};
        }
        m_devices.push_back(device);
        return newIndex;
    }

    void TestRhiSystem::SetDrawListTagEnabledByDefault(DrawListTag drawListTag, bool enabled)
    {
        // A tag is listed at most once: disabling it twice adds one entry, and enabling an
        // unlisted tag does nothing.
        const auto found = std::find(m_disabledDrawListTags.begin(), m_disabledDrawListTags.end(), drawListTag);
        if (enabled && found != m_disabledDrawListTags.end())
        {
            m_disabledDrawListTags.erase(found);
        }
        else if (!enabled && found == m_disabledDrawListTags.end())
        {
            m_disabledDrawListTags.push_back(drawListTag);
        }
    }
} // namespace VqTest::Rhi
