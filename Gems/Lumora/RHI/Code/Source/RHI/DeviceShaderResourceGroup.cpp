/*
 * Keeps the state of one shader resource group: its current data, a bit mask of resource types
 * still to be updated, a counter per type and a view hash per input name. Compile hands new data
 * to the pool, at once or queued. SetData takes data in, merges its update mask into the group's
 * and restarts the counters of the types it marks, and DisableCompilationForAllResourceTypes then
 * ages those types call by call until their bits drop out.
 */
#include <Lumora/RHI/DeviceBuffer.h>
#include <Lumora/RHI/DeviceBufferView.h>
#include <Lumora/RHI/DeviceShaderResourceGroup.h>
#include <Lumora/RHI/DeviceShaderResourceGroupPool.h>
#include <Lumora/RHI/RHIUtils.h>

#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::RHI
{
    DeviceShaderResourceGroup::DeviceShaderResourceGroup(uint32_t resourceTypeIterationLimit)
        : m_resourceTypeIterationLimit(resourceTypeIterationLimit)
    {
    }

    void DeviceShaderResourceGroup::ResetResourceTypeIteration(ResourceType resourceType)
    {
        const auto index = static_cast<uint32_t>(resourceType);
        // Values outside the enum's counted range are ignored instead of indexing past the array.
        if (index < ResourceTypeCount)
        {
            m_resourceTypeIteration[index] = 0;
        }
    }

    // A marked type stays marked for m_resourceTypeIterationLimit calls and is cleared by the next
    // one. With a limit of 3, the counter goes 0, 1, 2, 3 over three calls with the bit still set;
    // the fourth call finds 3 >= 3 and clears it. SetData restarts the count.
    void DeviceShaderResourceGroup::DisableCompilationForAllResourceTypes()
    {
        for (uint32_t type = 0; type < ResourceTypeCount; ++type)
        {
            // The enum value of a type is also its bit position in the mask, so ResourceTypeCount
            // may not exceed 32.
            const uint32_t bit = 1u << type;
            if ((m_rhiUpdateMask & bit) == 0)
            {
                continue;
            }
            if (m_resourceTypeIteration[type] >= m_resourceTypeIterationLimit)
            {
                m_rhiUpdateMask &= ~bit;
            }
            ++m_resourceTypeIteration[type];
        }
    }

    void DeviceShaderResourceGroup::ForgetCompilations()
    {
        // m_data stays as it is; just the update bookkeeping and the hashes go.
        m_rhiUpdateMask = 0;
        m_resourceTypeIteration.fill(0);
        m_viewHash.clear();
    }

    HashValue64 DeviceShaderResourceGroup::GetViewHash(const Name& shaderInputName)
    {
        // A name seen for the first time is entered with hash 0, so this lookup can grow the map
        // and cannot be const.
        return m_viewHash.try_emplace(shaderInputName, HashValue64(0)).first->second;
    }

    void DeviceShaderResourceGroup::UpdateViewHash(const Name& shaderInputName, HashValue64 viewHash)
    {
        m_viewHash.insert_or_assign(shaderInputName, viewHash);
    }

    void DeviceShaderResourceGroup::ReportMemoryUsage(MemoryStatisticsBuilder&) const
    {
    }

    DeviceShaderResourceGroupData::DeviceShaderResourceGroupData(const DeviceShaderResourceGroup& group)
        : DeviceShaderResourceGroupData()
    {
        // A group without a pool, or whose pool has no layout, leaves the data in its default
        // state without inputs.
        if (const DeviceShaderResourceGroupPool* pool = group.GetPool(); pool != nullptr && pool->GetLayout() != nullptr)
        {
            *this = DeviceShaderResourceGroupData(pool->GetLayout());
        }
    }

    void DeviceShaderResourceGroup::Compile(const DeviceShaderResourceGroupData& data, CompileMode compileMode)
    {
        DeviceShaderResourceGroupPool* pool = GetPool();
        // The mode is checked before the pool, so an invalid mode asserts and returns whether or
        // not the group has a pool.
        switch (compileMode)
        {
        case CompileMode::Immediate:
        case CompileMode::Queued:
            break;
        default:
            VQ_Assert(false, "Invalid SRG Compile mode %d", static_cast<int>(compileMode));
            return;
        }
        if (pool == nullptr)
        {
            VQ_Error("DeviceShaderResourceGroup", false, "The shader resource group '%s' is not initialized on a pool.", GetName().GetCStr());
            return;
        }
        if (compileMode == CompileMode::Immediate)
        {
            pool->Compile(*this, data);
        }
        else
        {
            pool->QueueForCompile(*this, data);
        }
    }

    DeviceShaderResourceGroupPool* DeviceShaderResourceGroup::GetPool()
    {
        // The cast is not checked at run time: it relies on the group being registered with no
        // other kind of pool.
        return static_cast<DeviceShaderResourceGroupPool*>(DeviceResource::GetPool());
    }

    const DeviceShaderResourceGroupPool* DeviceShaderResourceGroup::GetPool() const
    {
        return static_cast<const DeviceShaderResourceGroupPool*>(DeviceResource::GetPool());
    }

    // Compares the bounded buffer views slot by slot, by pointer, so it has to run while m_data
    // still holds the old views.
    void DeviceShaderResourceGroup::LogAccelerationStructureViewChanges(const DeviceShaderResourceGroupData& data) const
    {
        const auto isAccelerationStructure = [](const DeviceBufferView* view)
        {
            return view != nullptr &&
                (view->GetBuffer().GetDescriptor().m_bindFlags & BufferBindFlags::RayTracingAccelerationStructure) != BufferBindFlags::None;
        };
        const std::span<const ConstPtr<DeviceBufferView>> oldViews = m_data.GetBufferGroup();
        const std::span<const ConstPtr<DeviceBufferView>> newViews = data.GetBufferGroup();
        const size_t slotCount = std::max(oldViews.size(), newViews.size());
        for (size_t slot = 0; slot < slotCount; ++slot)
        {
            // The two groups may differ in size; a slot missing on one side counts as null, so
            // added and removed views show up as changes too.
            const DeviceBufferView* oldView = slot < oldViews.size() ? oldViews[slot].get() : nullptr;
            const DeviceBufferView* newView = slot < newViews.size() ? newViews[slot].get() : nullptr;
            if (oldView == newView || (!isAccelerationStructure(oldView) && !isAccelerationStructure(newView)))
            {
                continue;
            }
            if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() < 3)
            {
                continue;
            }
            const DeviceBuffer* oldBuffer = oldView != nullptr ? &oldView->GetBuffer() : nullptr;
            const DeviceBuffer* newBuffer = newView != nullptr ? &newView->GetBuffer() : nullptr;
            VQ_Printf("RayTracingBlasLifetime",
                "[%llu][RHI_RTAS_SRG_DATA] srg=%p name=%s slot=%zu oldView=%p oldViewRefs=%u oldBuffer=%p oldBufferRefs=%u newView=%p "
                "newViewRefs=%u newBuffer=%p newBufferRefs=%u\n",
                static_cast<unsigned long long>(GetNextRayTracingBlasLifetimeEventId()), static_cast<const void*>(this), GetName().GetCStr(), slot,
                static_cast<const void*>(oldView), oldView != nullptr ? static_cast<unsigned>(oldView->GetUseCount()) : 0u,
                static_cast<const void*>(oldBuffer), oldBuffer != nullptr ? static_cast<unsigned>(oldBuffer->GetUseCount()) : 0u,
                static_cast<const void*>(newView), newView != nullptr ? static_cast<unsigned>(newView->GetUseCount()) : 0u,
                static_cast<const void*>(newBuffer), newBuffer != nullptr ? static_cast<unsigned>(newBuffer->GetUseCount()) : 0u);
        }
    }

    void DeviceShaderResourceGroup::SetData(const DeviceShaderResourceGroupData& data)
    {
        // Logging comes before the assignment below, which replaces the old views it compares
        // against.
        if (IsRayTracingBlasLifetimeLoggingEnabled())
        {
            LogAccelerationStructureViewChanges(data);
        }
        m_data = data;
        const uint32_t updateMask = data.GetUpdateMask();
        // Bits are merged, not replaced, so types still pending from an earlier call survive. With
        // 0b001 pending and 0b100 arriving, the mask becomes 0b101 and only type 2 has its counter
        // restarted.
        m_rhiUpdateMask |= updateMask;
        for (uint32_t type = 0; type < ResourceTypeCount; ++type)
        {
            if ((updateMask & (1u << type)) != 0)
            {
                m_resourceTypeIteration[type] = 0;
            }
        }
    }
} // namespace VQ::RHI
