#pragma once
// One compute dispatch: its arguments and the pipeline state it runs, per
// device. Direct arguments carry the total thread counts and the group size;
// the back end turns them into group counts when it records the dispatch.

#include <Lumora/RHI/DrawArguments.h>

#include <Lumora/RHI.Reflect/Base.h>

#include <cstdint>
#include <vector>

namespace VQ::RHI
{
    class DevicePipelineState;
    class PipelineState;

    enum class DispatchType : uint8_t
    {
        Direct = 0,
        Indirect
    };

    struct DispatchArguments
    {
        DispatchArguments() = default;
        explicit DispatchArguments(const DispatchDirect& direct)
            : m_type(DispatchType::Direct)
            , m_direct(direct)
        {
        }

        DispatchType m_type = DispatchType::Direct;
        DispatchDirect m_direct;
    };

    struct DeviceDispatchItem
    {
        DispatchArguments m_arguments;
        const DevicePipelineState* m_pipelineState = nullptr;
    };

    class DispatchItem
    {
    public:
        //! One device item per device of the hardware interface.
        explicit DispatchItem(int deviceCount);

        void SetArguments(const DispatchArguments& arguments);
        const DispatchArguments& GetArguments() const { return m_arguments; }
        //! Hands every device item its device's object of the state; null clears them.
        void SetPipelineState(const PipelineState* pipelineState);
        const PipelineState* GetPipelineState() const { return m_pipelineState; }

        //! Null for a device the item was not made for.
        const DeviceDispatchItem* GetDeviceDispatchItem(int deviceIndex) const;

    private:
        DispatchArguments m_arguments;
        const PipelineState* m_pipelineState = nullptr;
        std::vector<DeviceDispatchItem> m_deviceItems;
    };
} // namespace VQ::RHI
