#include <Lumora/RHI/DeviceRayTracingShaderTable.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/RHISystemInterface.h>

namespace VQ::RHI
{
    Ptr<DeviceRayTracingShaderTable> DeviceRayTracingShaderTable::CreateRHIRayTracingShaderTable()
    {
        Ptr<DeviceRayTracingShaderTable> table = Factory::Get().CreateRayTracingShaderTable();
        VQ_Error("DeviceRayTracingShaderTable", table, "Failed to create RHI::DeviceRayTracingShaderTable");
        return table;
    }

    void DeviceRayTracingShaderTable::Init(Device& device, const DeviceRayTracingBufferPools& bufferPools)
    {
        DeviceObject::Init(device);
        m_bufferPools = &bufferPools;
    }

    void DeviceRayTracingShaderTable::Build(std::shared_ptr<DeviceRayTracingShaderTableDescriptor> descriptor)
    {
        VQ_Assert(!m_isQueuedForBuild,
            "Attempting to build a DeviceRayTracingShaderTable that's already been queued. Only build once per frame.");
        m_descriptor = std::move(descriptor);
        m_hasFailedToBuild = false;
        RHISystemInterface* system = RHISystemInterface::Get();
        if (system == nullptr)
        {
            // Flagged queued in no queue, the table would never be built, and its next build would be reported as
            // queued twice.
            VQ_Error("DeviceRayTracingShaderTable", false, "No hardware-interface system runs to build the table; it is not queued.");
            return;
        }
        system->QueueRayTracingShaderTableForBuild(this);
        m_isQueuedForBuild = true;
    }

    void DeviceRayTracingShaderTable::Validate()
    {
        VQ_Assert(m_isQueuedForBuild, "Attempting to build a DeviceRayTracingShaderTable that is not queued.");
        VQ_Assert(m_bufferPools != nullptr, "DeviceRayTracingBufferPools pointer is null.");
    }

    void DeviceRayTracingShaderTable::BuildQueued()
    {
        Validate();
        // Taken off the queue before the back end builds: its build may queue the table again, for the next frame.
        m_isQueuedForBuild = false;
        if (m_bufferPools == nullptr)
        {
            // The back end writes the table into memory of these pools: without them there is nowhere to write.
            m_hasFailedToBuild = true;
            return;
        }
        const ResultCode result = BuildInternal();
        VQ_Assert(result == ResultCode::Success, "DeviceRayTracingShaderTable build failed");
        m_hasFailedToBuild = result != ResultCode::Success;
    }
} // namespace VQ::RHI
