#pragma once
// One compute dispatch: its arguments and the pipeline state it runs, per
// device. Direct arguments carry the total thread counts and the group size;
// the back end turns them into group counts when it records the dispatch.
// Indirect arguments point at a buffer the GPU reads the group counts from;
// the device item keeps the multi-device view, whose device view the back end
// takes for the device it records on. The arguments hold no references.

#include <Lumora/RHI/DrawArguments.h>

#include <Lumora/RHI.Reflect/Base.h>

#include <cstdint>
#include <vector>

namespace VQ::RHI
{
    class Buffer;
    class DevicePipelineState;
    class IndirectBufferView;
    class PipelineState;

    enum class DispatchType : uint8_t
    {
        Direct = 0,
        Indirect
    };

    struct DispatchIndirect
    {
        DispatchIndirect() = default;
        DispatchIndirect(uint32_t maxSequenceCount, const IndirectBufferView& indirectBufferView, uint64_t indirectBufferByteOffset,
            const Buffer* countBuffer = nullptr, uint64_t countBufferByteOffset = 0)
            : m_maxSequenceCount(maxSequenceCount)
            , m_indirectBufferByteOffset(indirectBufferByteOffset)
            , m_countBufferByteOffset(countBufferByteOffset)
            , m_indirectBufferView(&indirectBufferView)
            , m_countBuffer(countBuffer)
        {
        }

        uint32_t m_maxSequenceCount = 0;
        uint64_t m_indirectBufferByteOffset = 0;
        uint64_t m_countBufferByteOffset = 0;
        const IndirectBufferView* m_indirectBufferView = nullptr;
        //! Without one the GPU runs m_maxSequenceCount commands.
        const Buffer* m_countBuffer = nullptr;
    };

    struct DispatchArguments
    {
        DispatchArguments() = default;
        explicit DispatchArguments(const DispatchDirect& direct)
            : m_type(DispatchType::Direct)
            , m_direct(direct)
        {
        }
        explicit DispatchArguments(const DispatchIndirect& indirect)
            : m_type(DispatchType::Indirect)
            , m_indirect(indirect)
        {
        }

        DispatchType m_type = DispatchType::Direct;
        DispatchDirect m_direct;
        DispatchIndirect m_indirect;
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
