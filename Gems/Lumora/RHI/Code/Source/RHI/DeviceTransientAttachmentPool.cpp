/*
 * Runs the part of a transient attachment pool that does not depend on the back end: it guards set
 * up and shutdown, and keeps the descriptor, compile flags, current scope and statistics, while
 * the heap work goes to the Internal hooks. After Init, a pass goes through Begin, a BeginScope
 * and EndScope pair for each scope, then End. Begin wipes the records and BeginScope adds one per
 * scope, so the statistics describe the latest pass.
 */
#include <Lumora/RHI/DeviceTransientAttachmentPool.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/Scope.h>


#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    Ptr<DeviceTransientAttachmentPool> DeviceTransientAttachmentPool::CreateRHITransientAttachmentPool()
    {
        Ptr<DeviceTransientAttachmentPool> pool = Factory::Get().CreateTransientAttachmentPool();
        VQ_Error("DeviceTransientAttachmentPool", pool, "Failed to create RHI::DeviceTransientAttachmentPool");
        return pool;
    }

    // Only a Fixed heap can make the pool needless: with all three budgets at zero it has no room
    // for anything, while one non-zero budget is enough. Paging and MemoryHint need the pool
    // whatever the budgets say.
    bool DeviceTransientAttachmentPool::NeedsTransientAttachmentPool(const TransientAttachmentPoolDescriptor& descriptor)
    {
        switch (descriptor.m_heapParameters.m_type)
        {
        case HeapAllocationStrategy::Fixed:
            return descriptor.m_bufferBudgetInBytes != 0 || descriptor.m_imageBudgetInBytes != 0 || descriptor.m_renderTargetBudgetInBytes != 0;
        case HeapAllocationStrategy::Paging:
        case HeapAllocationStrategy::MemoryHint:
            return true;
        default:
            VQ_Assert(false, "Invalid heap allocation type %d", static_cast<int>(descriptor.m_heapParameters.m_type));
            return false;
        }
    }

    ResultCode DeviceTransientAttachmentPool::Init(Device& device, const TransientAttachmentPoolDescriptor& descriptor)
    {
        // With validation on or off: the back end would make its heaps again under the attachments it placed.
        if (IsInitialized())
        {
            VQ_Error("DeviceTransientAttachmentPool", false, "DeviceTransientAttachmentPool is already initialized!");
            return ResultCode::InvalidOperation;
        }
        m_descriptor = descriptor;
        const ResultCode result = InitInternal(device, descriptor);
        if (result != ResultCode::Success)
        {
            return result;
        }
        // The base is set up last, so a failed InitInternal leaves the pool uninitialized: Init
        // may be tried again, and Shutdown does nothing.
        DeviceObject::Init(device);
        return ResultCode::Success;
    }

    bool DeviceTransientAttachmentPool::ValidateInitParameters(const TransientAttachmentPoolDescriptor&) const
    {
        return true;
    }

    void DeviceTransientAttachmentPool::Shutdown()
    {
        if (IsInitialized())
        {
            ShutdownInternal();
            DeviceObject::Shutdown();
        }
    }

    void DeviceTransientAttachmentPool::Begin(TransientAttachmentPoolCompileFlags flags, const TransientAttachmentStatistics::MemoryUsage* memoryHint)
    {
        m_compileFlags = flags;
        m_statistics.m_heaps.clear();
        m_statistics.m_scopes.clear();
        m_currentScope = nullptr;
        m_statistics.m_reservedMemory = {};
        BeginInternal(flags, memoryHint);
    }

    void DeviceTransientAttachmentPool::BeginScope(Scope& scopeBase)
    {
        m_currentScope = &scopeBase;
        // A scope begun twice in a pass gets two records, as nothing here looks for an earlier
        // one.
        TransientAttachmentStatistics::Scope& record = m_statistics.m_scopes.emplace_back();
        record.m_scopeId = scopeBase.GetId();
        record.m_hardwareQueueClass = scopeBase.GetHardwareQueueClass();
    }

    void DeviceTransientAttachmentPool::EndScope()
    {
        m_currentScope = nullptr;
    }

    void DeviceTransientAttachmentPool::End()
    {
        EndInternal();
    }
} // namespace VQ::RHI
