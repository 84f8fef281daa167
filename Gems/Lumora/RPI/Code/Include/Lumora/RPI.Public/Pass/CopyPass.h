#pragma once
// A pass that copies the attachment of its input binding into that of its
// output binding once per frame, as GPU copies recorded in a scope of its
// own. The kind of copy follows from the two attachment types; the settings
// come from the pass's copy pass data. Made only through Create, which the
// pass factory registers by class name.
//
// Between two devices the pass records two scopes: one on the source device
// copies the source into staging buffers and signals a fence, one on the
// destination device copies the staging buffers into the destination. How the
// bytes cross over depends on what the two devices share (see
// CrossDeviceStrategy); without shared memory the CPU copies them between two
// host buffers on a fence's waiting thread. Staging buffers and fences exist
// once per frame slot; the three slots rotate, so up to three frames of copies
// are in flight, and a reset waits for all of them.

#include <Lumora/RPI.Public/Buffer/Buffer.h>
#include <Lumora/RPI.Public/GpuQuery/GpuQueryTypes.h>
#include <Lumora/RPI.Public/GpuQuery/Query.h>
#include <Lumora/RPI.Public/Pass/Pass.h>
// For the kinds of scope query, which copy passes measure as render passes do.
#include <Lumora/RPI.Public/Pass/RenderPass.h>

#include <Lumora/RPI.Reflect/Pass/CopyPassData.h>

#include <Lumora/RHI/CopyItem.h>
#include <Lumora/RHI/ScopeProducerFunction.h>

#include <Lumora/RPI.Reflect/Buffer/BufferAsset.h>

#include <Lumora/RHI/Fence.h>
#include <Lumora/RHI.Reflect/ImageSubresource.h>

#include <LumoraCore/Instance/InstanceData.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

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

        //! How the staging data reaches the destination device, from what both devices share; the first that applies.
        enum class CrossDeviceStrategy : uint32_t
        {
            //! Two host buffers; the CPU copies between them, then signals the destination's fence.
            CpuCopy = 0,
            //! One shared host buffer; the CPU waits for the source's fence and signals the destination's.
            HostMemory = 1,
            //! One shared device buffer; the destination waits on the source's fence itself.
            DeviceMemoryAndFences = 2,
            //! One shared host buffer; the destination waits on the source's fence itself.
            HostMemoryAndFences = 3,
        };

        static constexpr uint32_t FrameSlotCount = 3;

        static Ptr<CopyPass> Create(const PassDescriptor& descriptor);
        ~CopyPass() override;

        //! From the types of the source and destination attachments; Invalid for any other pair or a missing attachment.
        VQ::RHI::CopyItemType GetCopyItemType() const;

        CopyDeviceMode GetDeviceMode() const { return m_deviceMode; }
        VQ::RHI::HardwareQueueClass GetQueueClass() const { return m_queueClass; }
        const CopyPassData& GetCopyData() const { return m_copyData; }
        const std::shared_ptr<VQ::RHI::ScopeProducer>& GetSameDeviceScopeProducer() const { return m_sameDeviceScopeProducer; }
        const VQ::RHI::CopyItem& GetSameDeviceCopyItem() const { return m_sameDeviceCopyItem; }
        const std::shared_ptr<VQ::RHI::ScopeProducer>& GetDeviceToHostScopeProducer() const { return m_deviceToHostScopeProducer; }
        const std::shared_ptr<VQ::RHI::ScopeProducer>& GetHostToDeviceScopeProducer() const { return m_hostToDeviceScopeProducer; }

        //! Asked of the two devices anew at each use; meant for cross-device mode.
        CrossDeviceStrategy GetCrossDeviceStrategy() const;
        //! The destination waits on the source's fence itself.
        bool UseCrossDeviceFence() const;
        //! One staging buffer both devices reach.
        bool UseCrossDeviceMemory() const;
        //! The frame slot of the current frame, 0 to 2; the first built frame uses 1.
        int32_t GetFrameSlot() const { return m_frameSlot; }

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

        // The two scopes of a copy between devices.
        void SetupFrameGraphDependenciesDeviceToHost(VQ::RHI::FrameGraphInterface frameGraph);
        void CompileResourcesDeviceToHost(const VQ::RHI::FrameGraphCompileContext& context);
        void BuildCommandListInternalDeviceToHost(const VQ::RHI::FrameGraphExecuteContext& context);
        void SetupFrameGraphDependenciesHostToDevice(VQ::RHI::FrameGraphInterface frameGraph);
        void CompileResourcesHostToDevice(const VQ::RHI::FrameGraphCompileContext& context);
        void BuildCommandListInternalHostToDevice(const VQ::RHI::FrameGraphExecuteContext& context);

        // Scope queries.
        VQ::RHI::Ptr<Query> GetQuery(ScopeQueryType queryType, CopyIndex copyIndex);
        void AddScopeQueryToFrameGraph(VQ::RHI::FrameGraphInterface frameGraph, CopyIndex copyIndex);
        void BeginScopeQuery(const VQ::RHI::FrameGraphExecuteContext& context, CopyIndex copyIndex);
        void EndScopeQuery(const VQ::RHI::FrameGraphExecuteContext& context, CopyIndex copyIndex);
        void ReadbackScopeQueryResults(CopyIndex copyIndex);

    private:
        //! The cross-device copy of one image aspect, or of a whole buffer.
        struct PerAspectCopyInfo
        {
            VQ::RHI::CopyItem m_deviceToHostCopyItem;
            VQ::RHI::CopyItem m_hostToDeviceCopyItem;
            //! The cross-device buffer, or the first host buffer of a CPU copy.
            std::array<VQ::Data::Instance<Buffer>, FrameSlotCount> m_stagingBuffers;
            //! The second host buffer of a CPU copy.
            std::array<VQ::Data::Instance<Buffer>, FrameSlotCount> m_secondHostBuffers;
            std::array<uint64_t, FrameSlotCount> m_stagingByteCounts = { 0, 0, 0 };
            VQ::RHI::DeviceImageSubresourceLayout m_subresourceLayout;
        };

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
        //! Makes the pass's fences of every slot; cross-device ones are shared from the source device. False when one
        //! does not start.
        bool CreateFences(std::array<VQ::RHI::Ptr<VQ::RHI::Fence>, FrameSlotCount>& fences, bool usedForCrossDevice,
            std::optional<int> crossDeviceIndex);
        //! Makes the slot's staging buffers of the entry for the byte count, named after the pass path and the suffix.
        void CreateStagingBuffers(PerAspectCopyInfo& entry, uint64_t byteCount, const std::string& suffix);
        //! A buffer of the common pool, owned by the device when one is given.
        VQ::Data::Instance<Buffer> CreateCommonBuffer(
            const std::string& name, CommonBufferPoolType poolType, uint64_t byteCount, std::optional<int32_t> ownerDevice) const;
        //! The buffer the destination device copies from in the slot.
        const VQ::Data::Instance<Buffer>& GetHostToDeviceBuffer(const PerAspectCopyInfo& entry) const;
        //! Runs on the source fence's waiting thread: the CPU part of the hand-over of one slot.
        void FinishDeviceToHost(int32_t frameSlot);
        void SubmitCopies(const VQ::RHI::FrameGraphExecuteContext& context, bool deviceToHost);
        //! Blocks until the copies and the hand-over recorded in the slot are done.
        void WaitForSlot(int32_t slot);

        VQ::RHI::CopyItem m_sameDeviceCopyItem;
        std::shared_ptr<VQ::RHI::ScopeProducer> m_sameDeviceScopeProducer;
        std::shared_ptr<VQ::RHI::ScopeProducer> m_deviceToHostScopeProducer;
        std::shared_ptr<VQ::RHI::ScopeProducer> m_hostToDeviceScopeProducer;
        CopyPassData m_copyData;
        VQ::RHI::HardwareQueueClass m_queueClass = VQ::RHI::HardwareQueueClass::Graphics;
        CopyDeviceMode m_deviceMode = CopyDeviceMode::NotBuilt;
        bool m_copiesInputOutput = false;
        VQ::RHI::Format m_sourceImageFormat = VQ::RHI::Format::Unknown;
        VQStd::vector<PerAspectCopyInfo> m_aspectCopies;
        int32_t m_frameSlot = 0;
        std::array<VQ::RHI::Ptr<VQ::RHI::Fence>, FrameSlotCount> m_sourceDeviceFences;
        std::array<VQ::RHI::Ptr<VQ::RHI::Fence>, FrameSlotCount> m_destinationDeviceFences;
        //! Per slot: its copies were recorded, so its fences will be signalled. A slot whose frame was begun but
        //! never executed is not waited for, which would never end.
        std::array<std::atomic<bool>, FrameSlotCount> m_slotInFlight = {};
        std::array<QueryEntry, static_cast<size_t>(CopyIndex::Count)> m_queryEntries;
    };
} // namespace VQ::RPI
