/*
 * Copies one dispatch's arguments and pipeline state into a row of device items, in which an
 * item's position is its device index.
 */
#include <Lumora/RHI/DispatchItem.h>

#include <Lumora/RHI/PipelineState.h>

namespace VQ::RHI
{
    // A negative count becomes zero: cast as it is, -1 would ask for the largest size_t.
    DispatchItem::DispatchItem(int deviceCount)
        : m_deviceItems(static_cast<size_t>(deviceCount > 0 ? deviceCount : 0))
    {
    }

    void DispatchItem::SetArguments(const DispatchArguments& arguments)
    {
        m_arguments = arguments;
        for (DeviceDispatchItem& item : m_deviceItems)
        {
            item.m_arguments = arguments;
        }
    }

    void DispatchItem::SetPipelineState(const PipelineState* pipelineState)
    {
        m_pipelineState = pipelineState;
        for (size_t index = 0; index < m_deviceItems.size(); ++index)
        {
            m_deviceItems[index].m_pipelineState =
                pipelineState ? pipelineState->GetDevicePipelineState(static_cast<int>(index)).get() : nullptr;
        }
    }

    const DeviceDispatchItem* DispatchItem::GetDeviceDispatchItem(int deviceIndex) const
    {
        // The sign is tested first, because a negative index would turn into a huge one in the
        // cast.
        return deviceIndex >= 0 && static_cast<size_t>(deviceIndex) < m_deviceItems.size() ? &m_deviceItems[deviceIndex] : nullptr;
    }
} // namespace VQ::RHI
