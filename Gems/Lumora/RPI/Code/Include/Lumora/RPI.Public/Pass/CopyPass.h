#pragma once
// A pass that copies the attachment of its input binding into that of its
// output binding once per frame, as GPU copies recorded in a scope of its
// own. The kind of copy follows from the two attachment types; the settings
// come from the pass's copy pass data. Made only through Create, which the
// pass factory registers by class name.

#include <Lumora/RPI.Public/GpuQuery/GpuQueryTypes.h>
#include <Lumora/RPI.Public/GpuQuery/Query.h>
#include <Lumora/RPI.Public/Pass/Pass.h>
// For the kinds of scope query, which copy passes measure as render passes do.
#include <Lumora/RPI.Public/Pass/RenderPass.h>

#include <Lumora/RPI.Reflect/Pass/CopyPassData.h>

#include <Lumora/RHI/CopyItem.h>
#include <Lumora/RHI/ScopeProducerFunction.h>

#include <array>
#include <memory>

namespace VQ::RPI
{
    class CopyPass : public Pass
    {
    public:
        VQ_RTTI(CopyPass, "{D36BC6F4-B0C5-4B3F-9C3C-A14174B0B05E}", Pass)
        VQ_CLASS_ALLOCATOR(CopyPass, VQ::SystemAllocator)

        //! The scope a query entry belongs to; the same-device scope uses DeviceToHost.
        enum class CopyIndex : uint32_t
        {
            DeviceToHost = 0,
            HostToDevice,
            Count
        };

        enum class CopyDeviceMode : uint32_t
        {
            SameDevice = 0,
            CrossDevice,
            NotBuilt
        };

        static Ptr<CopyPass> Create(const PassDescriptor& descriptor);
        ~CopyPass() override;

        //! From the types of the source and destination attachments; Invalid for any other pair or a missing attachment.
        VQ::RHI::CopyItemType GetCopyItemType() const;

        CopyDeviceMode GetDeviceMode() const { return m_deviceMode; }
        VQ::RHI::HardwareQueueClass GetQueueClass() const { return m_queueClass; }
        const CopyPassData& GetCopyData() const { return m_copyData; }
        const std::shared_ptr<VQ::RHI::ScopeProducer>& GetSameDeviceScopeProducer() const { return m_sameDeviceScopeProducer; }
        const VQ::RHI::CopyItem& GetSameDeviceCopyItem() const { return m_sameDeviceCopyItem; }

    protected:
        explicit CopyPass(const PassDescriptor& descriptor);

        void ResetInternal() override;
        void BuildInternal() override;
        void FrameBeginInternal(FramePrepareParams params) override;
        TimestampResult GetTimestampResultInternal() const override;
        PipelineStatisticsResult GetPipelineStatisticsResultInternal() const override;

        // The same-device scope.
        void SetupFrameGraphDependenciesSameDevice(VQ::RHI::FrameGraphInterface frameGraph);
        void CompileResourcesSameDevice(const VQ::RHI::FrameGraphCompileContext& context);
        void BuildCommandListInternalSameDevice(const VQ::RHI::FrameGraphExecuteContext& context);

        void CopyBuffer(const VQ::RHI::FrameGraphCompileContext& context);
        void CopyImage(const VQ::RHI::FrameGraphCompileContext& context);
        void CopyBufferToImage(const VQ::RHI::FrameGraphCompileContext& context);
        void CopyImageToBuffer(const VQ::RHI::FrameGraphCompileContext& context);

        // Scope queries.
        VQ::RHI::Ptr<Query> GetQuery(ScopeQueryType queryType, CopyIndex copyIndex);
        void AddScopeQueryToFrameGraph(VQ::RHI::FrameGraphInterface frameGraph, CopyIndex copyIndex);
        void BeginScopeQuery(const VQ::RHI::FrameGraphExecuteContext& context, CopyIndex copyIndex);
        void EndScopeQuery(const VQ::RHI::FrameGraphExecuteContext& context, CopyIndex copyIndex);
        void ReadbackScopeQueryResults(CopyIndex copyIndex);

    private:
        struct QueryEntry
        {
            std::array<VQ::RHI::Ptr<Query>, static_cast<size_t>(ScopeQueryType::Count)> m_queries;
            TimestampResult m_timestampResult;
            PipelineStatisticsResult m_statisticsResult;
        };

        PassAttachmentBinding* GetSourceBinding();
        const PassAttachmentBinding* GetSourceBinding() const;
        PassAttachmentBinding* GetDestinationBinding();
        const PassAttachmentBinding* GetDestinationBinding() const;
        //! The destination becomes a transient clone of the source that the copy alone writes.
        void CloneSourceIntoDestination();
        //! The device a scope's query results are read on; an unset index reads as device 0.
        int GetQueryDeviceIndex(CopyIndex copyIndex) const;
        QueryEntry& GetQueryEntry(CopyIndex copyIndex) { return m_queryEntries[static_cast<size_t>(copyIndex)]; }

        VQ::RHI::CopyItem m_sameDeviceCopyItem;
        std::shared_ptr<VQ::RHI::ScopeProducer> m_sameDeviceScopeProducer;
        CopyPassData m_copyData;
        VQ::RHI::HardwareQueueClass m_queueClass = VQ::RHI::HardwareQueueClass::Graphics;
        CopyDeviceMode m_deviceMode = CopyDeviceMode::NotBuilt;
        bool m_copiesInputOutput = false;
        std::array<QueryEntry, static_cast<size_t>(CopyIndex::Count)> m_queryEntries;
    };
} // namespace VQ::RPI
