#pragma once
// The test back end's queries and query pools. Hooks record
// "Query<device>.<Hook> <handle>" and "QueryPool<device>.<Hook>" (results
// reads as "QueryPool0.GetResultsInternal first=3 count=2") and fail on
// request. A pool's results are made up: result r of the query in slot h is
// 1000 * (device + 1) + 10 * h + r, so a test can tell which query, device
// and statistic a value came from.

#include <RHI/TestCallLog.h>

#include <Lumora/RHI.Reflect/Scissor.h>
#include <Lumora/RHI.Reflect/Viewport.h>
#include <Lumora/RHI/CommandList.h>
#include <Lumora/RHI/DeviceCopyItem.h>
#include <Lumora/RHI/DispatchRaysItem.h>
#include <Lumora/RHI/DrawItem.h>
#include <Lumora/RHI/DeviceShaderResourceGroup.h>
#include <Lumora/RHI/DeviceQuery.h>
#include <Lumora/RHI/DeviceQueryPool.h>

#include <string>
#include <vector>

namespace VqTest::Rhi
{
    //! Records what a pass sets and submits: "Viewport <maxX>x<maxY>", "Scissor <maxX>x<maxY>",
    //! "DrawSrg <slot>", "DispatchSrg <slot>" and "Submit <index>"; keeps every copy and draw item submitted to it, in order.
    //! A ray dispatch records "DispatchRays <width>x<height>x<depth> srgs <slot>..." or
    //! "DispatchRaysIndirect <byte offset> srgs <slot>...", and its item is kept.
    class TestCommandList final : public VQ::RHI::CommandList
    {
    public:
        void SetViewports(std::span<const VQ::RHI::Viewport> viewports) override
        {
            for (const auto& viewport : viewports)
            {
                m_calls.push_back("Viewport " + std::to_string(static_cast<int>(viewport.m_maxX)) + "x" +
                    std::to_string(static_cast<int>(viewport.m_maxY)));
            }
        }
        void SetScissors(std::span<const VQ::RHI::Scissor> scissors) override
        {
            for (const auto& scissor : scissors)
            {
                m_calls.push_back("Scissor " + std::to_string(scissor.m_maxX) + "x" + std::to_string(scissor.m_maxY));
            }
        }
        void SetShaderResourceGroupForDraw(const VQ::RHI::DeviceShaderResourceGroup& group) override
        {
            m_calls.push_back("DrawSrg " + std::to_string(group.GetBindingSlot()));
        }
        void SetShaderResourceGroupForDispatch(const VQ::RHI::DeviceShaderResourceGroup& group) override
        {
            m_calls.push_back("DispatchSrg " + std::to_string(group.GetBindingSlot()));
        }
        void Submit(const VQ::RHI::DeviceDrawItem& drawItem, uint32_t submitIndex) override
        {
            m_calls.push_back("Submit " + std::to_string(submitIndex));
            m_draws.push_back(drawItem);
        }
        void Submit(const VQ::RHI::DeviceDispatchItem&, uint32_t submitIndex) override { m_calls.push_back("Submit " + std::to_string(submitIndex)); }

        void Submit(const VQ::RHI::DeviceCopyItem& copyItem, uint32_t submitIndex = 0) override
        {
            m_copies.push_back(copyItem);
            CountSubmit();
            (void)submitIndex;
        }

        void Submit(const VQ::RHI::DeviceDispatchRaysItem& item, uint32_t submitIndex) override
        {
            const auto& arguments = item.m_arguments;
            std::string call = arguments.m_type == VQ::RHI::DispatchRaysType::Indirect
                ? "DispatchRaysIndirect " + std::to_string(arguments.m_indirect.m_indirectBufferByteOffset)
                : "DispatchRays " + std::to_string(arguments.m_direct.m_width) + "x" + std::to_string(arguments.m_direct.m_height) + "x" +
                    std::to_string(arguments.m_direct.m_depth);
            call += " srgs";
            for (uint32_t index = 0; index < item.m_shaderResourceGroupCount; ++index)
            {
                const VQ::RHI::DeviceShaderResourceGroup* group = item.m_shaderResourceGroups[index];
                call += group ? " " + std::to_string(group->GetBindingSlot()) : std::string(" null");
            }
            m_calls.push_back(call);
            m_dispatchRays.push_back(item);
            CountSubmit();
            (void)submitIndex;
        }

        std::vector<std::string> m_calls;
        std::vector<VQ::RHI::DeviceCopyItem> m_copies;
        std::vector<VQ::RHI::DeviceDispatchRaysItem> m_dispatchRays;
        //! The draw items submitted, in order; what they point to belongs to the submitter.
        std::vector<VQ::RHI::DeviceDrawItem> m_draws;
    };

    class TestDeviceQuery final : public VQ::RHI::DeviceQuery
    {
    public:
        explicit TestDeviceQuery(TestCallLog& log)
            : m_log(log)
        {
        }

    private:
        VQ::RHI::ResultCode BeginInternal(VQ::RHI::CommandList&, VQ::RHI::QueryControlFlags flags) override;
        VQ::RHI::ResultCode EndInternal(VQ::RHI::CommandList&) override;
        VQ::RHI::ResultCode WriteTimestampInternal(VQ::RHI::CommandList&) override;

        VQ::RHI::ResultCode Record(const std::string& hook);

        TestCallLog& m_log;
    };

    class TestDeviceQueryPool final : public VQ::RHI::DeviceQueryPool
    {
    public:
        explicit TestDeviceQueryPool(TestCallLog& log)
            : m_log(log)
        {
        }

        static uint64_t ResultOf(int deviceIndex, uint32_t handle, uint32_t result)
        {
            return 1000u * uint64_t(deviceIndex + 1) + 10u * handle + result;
        }

    private:
        VQ::RHI::ResultCode InitInternal(VQ::RHI::Device& device, const VQ::RHI::QueryPoolDescriptor& descriptor) override;
        VQ::RHI::ResultCode InitQueryInternal(VQ::RHI::DeviceQuery& query) override;
        VQ::RHI::ResultCode GetResultsInternal(uint32_t startIndex, uint32_t queryCount, uint64_t* results, uint32_t resultsCount,
            VQ::RHI::QueryResultFlagBits flags) override;

        TestCallLog& m_log;
        int m_deviceIndex = -1;
    };
} // namespace VqTest::Rhi
