#pragma once
// The device-independent face of a back end's command list: what the core
// needs of it to check recording. An execute context gives the list the slice
// of its scope's items it records; the list counts the items submitted and
// reports when they exceed the slice. A back end derives its native list.

#include <cstdint>
#include <span>

namespace VQ::RHI
{
    class ScopeProducer;
    struct DeviceCopyItem;
    class DeviceShaderResourceGroup;
    struct DeviceDrawItem;
    struct DeviceDispatchItem;
    struct DeviceDispatchRaysItem;
    struct Viewport;
    struct Scissor;

    class CommandList
    {
    public:
        //! The items [m_startIndex, m_endIndex) of a scope.
        struct SubmitRange
        {
            uint32_t m_startIndex = 0;
            uint32_t m_endIndex = 0;

            uint32_t GetCount() const { return m_endIndex - m_startIndex; }
        };

        virtual ~CommandList() = default;

        void SetSubmitRange(const SubmitRange& submitRange) { m_submitRange = submitRange; }
        const SubmitRange& GetSubmitRange() const { return m_submitRange; }

        //! Counts one submitted item; back ends call it per draw or dispatch.
        void CountSubmit() { ++m_totalSubmits; }
        uint32_t GetTotalSubmits() const { return m_totalSubmits; }

        //! Asserts when more items were submitted than the range holds, then starts counting again;
        //! an empty range checks nothing but also starts counting again.
        void ValidateTotalSubmits(const ScopeProducer& scopeProducer);

        // Recording. A back end records these natively; the defaults record nothing.
        virtual void SetViewports(std::span<const Viewport> viewports) { (void)viewports; }
        virtual void SetScissors(std::span<const Scissor> scissors) { (void)scissors; }
        virtual void SetShaderResourceGroupForDraw(const DeviceShaderResourceGroup& shaderResourceGroup) { (void)shaderResourceGroup; }
        virtual void SetShaderResourceGroupForDispatch(const DeviceShaderResourceGroup& shaderResourceGroup) { (void)shaderResourceGroup; }
        virtual void Submit(const DeviceDrawItem& drawItem, uint32_t submitIndex) { (void)drawItem; (void)submitIndex; }
        virtual void Submit(const DeviceDispatchItem& dispatchItem, uint32_t submitIndex) { (void)dispatchItem; (void)submitIndex; }
        virtual void Submit(const DeviceCopyItem& copyItem, uint32_t submitIndex = 0) { (void)copyItem; (void)submitIndex; }
        virtual void Submit(const DeviceDispatchRaysItem& dispatchRaysItem, uint32_t submitIndex) { (void)dispatchRaysItem; (void)submitIndex; }

    protected:
        CommandList() = default;

    private:
        uint32_t m_totalSubmits = 0;
        SubmitRange m_submitRange;
    };
} // namespace VQ::RHI
