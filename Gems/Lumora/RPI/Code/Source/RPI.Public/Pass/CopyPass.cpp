#include <Lumora/RPI.Public/Pass/CopyPass.h>

#include <Lumora/RPI.Public/GpuQuery/GpuQuerySystemInterface.h>
#include <Lumora/RPI.Public/Pass/PassAttachment.h>
#include <Lumora/RPI.Public/Pass/PassUtils.h>

#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/FrameGraphBuilder.h>
#include <Lumora/RHI/FrameGraphCompileContext.h>
#include <Lumora/RHI/FrameGraphExecuteContext.h>
#include <Lumora/RHI/FrameGraphInterface.h>
#include <Lumora/RHI/Image.h>

#include <VqCore/Debug/Report.h>

#include <atomic>

namespace VQ::RPI
{
    namespace
    {
        // One warning for all copy passes of the process; a race that warns twice does no harm.
        std::atomic<bool> s_beginScopeQueryWarned{ false };
    } // namespace

    Ptr<CopyPass> CopyPass::Create(const PassDescriptor& descriptor)
    {
        return new CopyPass(descriptor);
    }

    CopyPass::CopyPass(const PassDescriptor& descriptor)
        : Pass(descriptor)
    {
        if (const CopyPassData* copyData = PassUtils::GetPassData<CopyPassData>(descriptor))
        {
            m_copyData = *copyData;
            if (m_copyData.m_useCopyQueue)
            {
                m_queueClass = VQ::RHI::HardwareQueueClass::Copy;
            }
        }
    }

    CopyPass::~CopyPass()
    {
        ResetInternal();
    }

    PassAttachmentBinding* CopyPass::GetSourceBinding()
    {
        return const_cast<PassAttachmentBinding*>(static_cast<const CopyPass*>(this)->GetSourceBinding());
    }

    const PassAttachmentBinding* CopyPass::GetSourceBinding() const
    {
        const VQStd::vector<uint8_t>& indices = m_copiesInputOutput ? m_inputOutputBindingIndices : m_inputBindingIndices;
        return indices.empty() ? nullptr : &m_bindings[indices[0]];
    }

    PassAttachmentBinding* CopyPass::GetDestinationBinding()
    {
        return const_cast<PassAttachmentBinding*>(static_cast<const CopyPass*>(this)->GetDestinationBinding());
    }

    const PassAttachmentBinding* CopyPass::GetDestinationBinding() const
    {
        const VQStd::vector<uint8_t>& indices = m_copiesInputOutput ? m_inputOutputBindingIndices : m_outputBindingIndices;
        return indices.empty() ? nullptr : &m_bindings[indices[0]];
    }

    VQ::RHI::CopyItemType CopyPass::GetCopyItemType() const
    {
        using VQ::RHI::AttachmentType;
        using VQ::RHI::CopyItemType;
        const PassAttachmentBinding* source = GetSourceBinding();
        const PassAttachmentBinding* destination = GetDestinationBinding();
        if (!source || !destination || !source->m_attachment || !destination->m_attachment)
        {
            return CopyItemType::Invalid;
        }
        const AttachmentType from = source->m_attachment->GetAttachmentType();
        const AttachmentType to = destination->m_attachment->GetAttachmentType();
        if (from == AttachmentType::Buffer && to == AttachmentType::Buffer)
        {
            return CopyItemType::Buffer;
        }
        if (from == AttachmentType::Image && to == AttachmentType::Image)
        {
            return CopyItemType::Image;
        }
        if (from == AttachmentType::Buffer && to == AttachmentType::Image)
        {
            return CopyItemType::BufferToImage;
        }
        if (from == AttachmentType::Image && to == AttachmentType::Buffer)
        {
            return CopyItemType::ImageToBuffer;
        }
        return CopyItemType::Invalid;
    }

    void CopyPass::BuildInternal()
    {
        const int32_t sourceDevice = m_copyData.m_sourceDeviceIndex;
        const int32_t destinationDevice = m_copyData.m_destinationDeviceIndex;
        m_copiesInputOutput = GetInputOutputCount() == 1 && sourceDevice != destinationDevice;

        VQ_Assert(m_copiesInputOutput || (GetInputCount() == 1 && GetOutputCount() == 1),
            "CopyPass has %d inputs and %d outputs. It should have exactly one of each.", static_cast<int>(GetInputCount()),
            static_cast<int>(GetOutputCount()));
        VQ_Assert(GetAttachmentBindingCount() == 2 || (GetAttachmentBindingCount() == 1 && m_copiesInputOutput),
            "CopyPass must have exactly 2 bindings: 1 input and 1 output. %s has %d bindings.", GetPathName().GetCStr(),
            static_cast<int>(GetAttachmentBindingCount()));

        if (sourceDevice == destinationDevice)
        {
            m_deviceMode = CopyDeviceMode::SameDevice;
            m_sameDeviceScopeProducer = std::make_shared<VQ::RHI::ScopeProducerFunctionNoData>(VQ::RHI::ScopeId(GetPathName()),
                [this](VQ::RHI::FrameGraphInterface frameGraph) { SetupFrameGraphDependenciesSameDevice(frameGraph); },
                [this](const VQ::RHI::FrameGraphCompileContext& context) { CompileResourcesSameDevice(context); },
                [this](const VQ::RHI::FrameGraphExecuteContext& context) { BuildCommandListInternalSameDevice(context); }, m_queueClass,
                sourceDevice);
        }
        else
        {
            VQ_Assert(sourceDevice != -1 && destinationDevice != -1,
                "CopyPass: Either source and destination device indices must be invalid, or both must be valid");
            // Copies between devices need staging buffers and fences this pass does not make; it contributes no scope
            // rather than one that copies nothing.
            VQ_Error("CopyPass", false, "CopyPass %s: copies between devices %d and %d are not supported", GetPathName().GetCStr(),
                sourceDevice, destinationDevice);
            m_deviceMode = CopyDeviceMode::NotBuilt;
            m_sameDeviceScopeProducer.reset();
        }

        if (m_copyData.m_cloneInput && !m_copiesInputOutput)
        {
            CloneSourceIntoDestination();
        }
    }

    void CopyPass::CloneSourceIntoDestination()
    {
        if (GetInputCount() == 0 || GetOutputCount() == 0 || !GetInputBinding(0).m_attachment)
        {
            return;
        }
        Ptr<PassAttachment> clone = GetInputBinding(0).m_attachment->Clone();
        clone->m_lifetime = VQ::RHI::AttachmentLifetimeType::Transient;
        if (clone->GetAttachmentType() == VQ::RHI::AttachmentType::Image)
        {
            clone->m_descriptor.m_imageDescriptor.m_bindFlags = VQ::RHI::ImageBindFlags::CopyWrite;
        }
        else if (clone->GetAttachmentType() == VQ::RHI::AttachmentType::Buffer)
        {
            clone->m_descriptor.m_bufferDescriptor.m_bindFlags = VQ::RHI::BufferBindFlags::CopyWrite;
            if (clone->m_descriptor.m_bufferViewDescriptor.m_elementCount == 0)
            {
                clone->m_descriptor.m_bufferViewDescriptor = VQ::RHI::BufferViewDescriptor::CreateRaw(
                    0, static_cast<uint32_t>(clone->m_descriptor.m_bufferDescriptor.m_byteCount));
            }
        }
        clone->ComputePathName(GetPathName());
        m_ownedAttachments.push_back(clone);
        GetOutputBinding(0).SetAttachment(clone);
    }

    void CopyPass::FrameBeginInternal(FramePrepareParams params)
    {
        if (m_deviceMode != CopyDeviceMode::SameDevice || !m_sameDeviceScopeProducer)
        {
            return;
        }
        if (IsTimestampQueryEnabled())
        {
            GetQueryEntry(CopyIndex::DeviceToHost).m_timestampResult = TimestampResult();
        }
        if (params.m_frameGraphBuilder)
        {
            params.m_frameGraphBuilder->ImportScopeProducer(*m_sameDeviceScopeProducer);
        }
        ReadbackScopeQueryResults(CopyIndex::DeviceToHost);
    }

    void CopyPass::ResetInternal()
    {
        // Only copies between devices leave work in flight that a reset must wait for.
    }

    void CopyPass::SetupFrameGraphDependenciesSameDevice(VQ::RHI::FrameGraphInterface frameGraph)
    {
        DeclareAttachmentsToFrameGraph(frameGraph, PassSlotType::Uninitialized, VQ::RHI::ScopeAttachmentAccess::ReadWrite);
        AddScopeQueryToFrameGraph(frameGraph, CopyIndex::DeviceToHost);
    }

    void CopyPass::CompileResourcesSameDevice(const VQ::RHI::FrameGraphCompileContext& context)
    {
        switch (GetCopyItemType())
        {
        case VQ::RHI::CopyItemType::Buffer:
            CopyBuffer(context);
            break;
        case VQ::RHI::CopyItemType::Image:
            CopyImage(context);
            break;
        case VQ::RHI::CopyItemType::BufferToImage:
            CopyBufferToImage(context);
            break;
        case VQ::RHI::CopyItemType::ImageToBuffer:
            CopyImageToBuffer(context);
            break;
        default:
            break;
        }
    }

    void CopyPass::BuildCommandListInternalSameDevice(const VQ::RHI::FrameGraphExecuteContext& context)
    {
        BeginScopeQuery(context, CopyIndex::DeviceToHost);
        if (m_sameDeviceCopyItem.m_type != VQ::RHI::CopyItemType::Invalid && context.GetCommandList())
        {
            context.GetCommandList()->Submit(m_sameDeviceCopyItem.GetDeviceCopyItem(context.GetDeviceIndex()));
        }
        EndScopeQuery(context, CopyIndex::DeviceToHost);
    }

    // An attachment that cannot be resolved this frame empties the item, so that neither a half-made copy nor one
    // naming last frame's objects is recorded.
    void CopyPass::CopyBuffer(const VQ::RHI::FrameGraphCompileContext& context)
    {
        const VQ::RHI::Buffer* source = context.GetBuffer(GetSourceBinding()->m_attachment->GetAttachmentId());
        const VQ::RHI::Buffer* destination = context.GetBuffer(GetDestinationBinding()->m_attachment->GetAttachmentId());
        if (!source || !destination)
        {
            m_sameDeviceCopyItem = VQ::RHI::CopyItem();
            return;
        }
        VQ::RHI::CopyBufferDescriptor descriptor;
        descriptor.m_sourceBuffer = source;
        descriptor.m_sourceOffset = m_copyData.m_bufferSourceOffset;
        descriptor.m_destinationBuffer = destination;
        descriptor.m_destinationOffset = m_copyData.m_bufferDestinationOffset;
        // The whole source buffer, whatever the settings' buffer size says.
        descriptor.m_size = static_cast<uint32_t>(source->GetDescriptor().m_byteCount);
        m_sameDeviceCopyItem = VQ::RHI::CopyItem(descriptor);
    }

    void CopyPass::CopyImage(const VQ::RHI::FrameGraphCompileContext& context)
    {
        const VQ::RHI::Image* source = context.GetImage(GetSourceBinding()->m_attachment->GetAttachmentId());
        const VQ::RHI::Image* destination = context.GetImage(GetDestinationBinding()->m_attachment->GetAttachmentId());
        if (!source || !destination)
        {
            m_sameDeviceCopyItem = VQ::RHI::CopyItem();
            return;
        }
        VQ::RHI::CopyImageDescriptor descriptor;
        descriptor.m_sourceImage = source;
        descriptor.m_sourceSubresource = m_copyData.m_imageSourceSubresource;
        descriptor.m_sourceOrigin = m_copyData.m_imageSourceOrigin;
        descriptor.m_sourceSize = source->GetDescriptor().m_size;
        descriptor.m_destinationImage = destination;
        descriptor.m_destinationSubresource = m_copyData.m_imageDestinationSubresource;
        descriptor.m_destinationOrigin = m_copyData.m_imageDestinationOrigin;
        m_sameDeviceCopyItem = VQ::RHI::CopyItem(descriptor);
    }

    void CopyPass::CopyBufferToImage(const VQ::RHI::FrameGraphCompileContext& context)
    {
        const VQ::RHI::Buffer* source = context.GetBuffer(GetSourceBinding()->m_attachment->GetAttachmentId());
        const VQ::RHI::Image* destination = context.GetImage(GetDestinationBinding()->m_attachment->GetAttachmentId());
        if (!source || !destination)
        {
            m_sameDeviceCopyItem = VQ::RHI::CopyItem();
            return;
        }
        VQ::RHI::CopyBufferToImageDescriptor descriptor;
        descriptor.m_sourceBuffer = source;
        descriptor.m_sourceOffset = m_copyData.m_bufferSourceOffset;
        descriptor.m_sourceBytesPerRow = m_copyData.m_bufferSourceBytesPerRow;
        descriptor.m_sourceBytesPerImage = m_copyData.m_bufferSourceBytesPerImage;
        descriptor.m_sourceFormat = destination->GetDescriptor().m_format;
        descriptor.m_sourceSize = m_copyData.m_imageSourceSize;
        descriptor.m_destinationImage = destination;
        descriptor.m_destinationSubresource = m_copyData.m_imageDestinationSubresource;
        descriptor.m_destinationOrigin = m_copyData.m_imageDestinationOrigin;
        m_sameDeviceCopyItem = VQ::RHI::CopyItem(descriptor);
    }

    void CopyPass::CopyImageToBuffer(const VQ::RHI::FrameGraphCompileContext& context)
    {
        const VQ::RHI::Image* source = context.GetImage(GetSourceBinding()->m_attachment->GetAttachmentId());
        const VQ::RHI::Buffer* destination = context.GetBuffer(GetDestinationBinding()->m_attachment->GetAttachmentId());
        if (!source || !destination)
        {
            m_sameDeviceCopyItem = VQ::RHI::CopyItem();
            return;
        }
        VQ::RHI::CopyImageToBufferDescriptor descriptor;
        descriptor.m_sourceImage = source;
        descriptor.m_sourceSubresource = m_copyData.m_imageSourceSubresource;
        descriptor.m_sourceOrigin = m_copyData.m_imageSourceOrigin;
        descriptor.m_sourceSize = source->GetDescriptor().m_size;
        descriptor.m_destinationBuffer = destination;
        descriptor.m_destinationOffset = m_copyData.m_bufferDestinationOffset;
        descriptor.m_destinationBytesPerRow = m_copyData.m_bufferDestinationBytesPerRow;
        descriptor.m_destinationBytesPerImage = m_copyData.m_bufferDestinationBytesPerImage;
        descriptor.m_destinationFormat = source->GetDescriptor().m_format;
        m_sameDeviceCopyItem = VQ::RHI::CopyItem(descriptor);
    }

    VQ::RHI::Ptr<Query> CopyPass::GetQuery(ScopeQueryType queryType, CopyIndex copyIndex)
    {
        VQ::RHI::Ptr<Query>& query = GetQueryEntry(copyIndex).m_queries[static_cast<size_t>(queryType)];
        if (!query)
        {
            if (GpuQuerySystemInterface* querySystem = GpuQuerySystemInterface::Get())
            {
                const VQ::RHI::QueryType rhiType =
                    queryType == ScopeQueryType::Timestamp ? VQ::RHI::QueryType::Timestamp : VQ::RHI::QueryType::PipelineStatistics;
                query = querySystem->CreateQuery(rhiType, VQ::RHI::QueryPoolScopeAttachmentType::Local, VQ::RHI::ScopeAttachmentAccess::Write);
            }
        }
        return query;
    }

    void CopyPass::AddScopeQueryToFrameGraph(VQ::RHI::FrameGraphInterface frameGraph, CopyIndex copyIndex)
    {
        if (IsTimestampQueryEnabled())
        {
            if (VQ::RHI::Ptr<Query> query = GetQuery(ScopeQueryType::Timestamp, copyIndex))
            {
                query->AddToFrameGraph(frameGraph);
            }
        }
        if (IsPipelineStatisticsQueryEnabled())
        {
            if (VQ::RHI::Ptr<Query> query = GetQuery(ScopeQueryType::PipelineStatistics, copyIndex))
            {
                query->AddToFrameGraph(frameGraph);
            }
        }
    }

    void CopyPass::BeginScopeQuery(const VQ::RHI::FrameGraphExecuteContext& context, CopyIndex copyIndex)
    {
        if (context.GetCommandListIndex() != 0)
        {
            VQ_Warning("CopyPass", false, "Cannot handle multiple CommandLists at the moment");
        }
        const bool enabled[] = { IsTimestampQueryEnabled(), IsPipelineStatisticsQueryEnabled() };
        QueryEntry& entry = GetQueryEntry(copyIndex);
        for (size_t type = 0; type < entry.m_queries.size(); ++type)
        {
            if (enabled[type] && entry.m_queries[type] && entry.m_queries[type]->BeginQuery(context) == QueryResultCode::Fail &&
                !s_beginScopeQueryWarned.exchange(true))
            {
                VQ_Warning("RenderPass", false,
                    "BeginScopeQuery failed. Make sure AddScopeQueryToFrameGraph was called in SetupFrameGraphDependencies for this pass: %s",
                    RTTI_GetTypeName());
            }
        }
    }

    void CopyPass::EndScopeQuery(const VQ::RHI::FrameGraphExecuteContext& context, CopyIndex copyIndex)
    {
        const bool enabled[] = { IsTimestampQueryEnabled(), IsPipelineStatisticsQueryEnabled() };
        QueryEntry& entry = GetQueryEntry(copyIndex);
        for (size_t type = 0; type < entry.m_queries.size(); ++type)
        {
            if (enabled[type] && entry.m_queries[type])
            {
                entry.m_queries[type]->EndQuery(context);
            }
        }
    }

    int CopyPass::GetQueryDeviceIndex(CopyIndex copyIndex) const
    {
        const int32_t deviceIndex =
            copyIndex == CopyIndex::DeviceToHost ? m_copyData.m_sourceDeviceIndex : m_copyData.m_destinationDeviceIndex;
        return deviceIndex == -1 ? 0 : deviceIndex;
    }

    void CopyPass::ReadbackScopeQueryResults(CopyIndex copyIndex)
    {
        QueryEntry& entry = GetQueryEntry(copyIndex);
        const int deviceIndex = GetQueryDeviceIndex(copyIndex);
        const VQ::RHI::Ptr<Query>& timestamp = entry.m_queries[static_cast<size_t>(ScopeQueryType::Timestamp)];
        if (IsTimestampQueryEnabled() && timestamp)
        {
            uint64_t ticks[2] = { 0, 0 };
            if (timestamp->GetLatestResult(ticks, sizeof(ticks), deviceIndex) != QueryResultCode::Success)
            {
                ticks[0] = ticks[1] = 0;
            }
            entry.m_timestampResult = TimestampResult(ticks[0], ticks[1], m_queueClass);
        }
        const VQ::RHI::Ptr<Query>& statistics = entry.m_queries[static_cast<size_t>(ScopeQueryType::PipelineStatistics)];
        if (IsPipelineStatisticsQueryEnabled() && statistics)
        {
            // A failed read writes nothing, so the earlier values stay.
            statistics->GetLatestResult(&entry.m_statisticsResult, sizeof(PipelineStatisticsResult), deviceIndex);
        }
    }

    TimestampResult CopyPass::GetTimestampResultInternal() const
    {
        return m_queryEntries[static_cast<size_t>(CopyIndex::DeviceToHost)].m_timestampResult;
    }

    PipelineStatisticsResult CopyPass::GetPipelineStatisticsResultInternal() const
    {
        return m_queryEntries[static_cast<size_t>(CopyIndex::DeviceToHost)].m_statisticsResult;
    }
} // namespace VQ::RPI
