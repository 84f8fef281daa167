/*
 * Copies one attachment into another, buffer or image, within one device or between two.
 * BuildInternal picks the mode. On one device a single scope compiles and submits
 * m_sameDeviceCopyItem. Between devices, one scope copies the source into staging memory and a
 * second copies that into the destination, with a shared fence or a CPU hand-over between them.
 * Fences and staging buffers are kept per frame slot, so FrameBeginInternal has to advance
 * m_frameSlot and wait for the slot's earlier use before the scopes work on it.
 */
#include <Lumora/RPI.Public/Pass/CopyPass.h>

#include <Lumora/RPI.Public/Buffer/BufferSystemInterface.h>
#include <Lumora/RPI.Public/GpuQuery/GpuQuerySystemInterface.h>
#include <Lumora/RPI.Public/Pass/PassAttachment.h>
#include <Lumora/RPI.Public/Pass/PassUtils.h>
#include <Lumora/RPI.Public/Pass/RenderPass.h>
#include <Lumora/RPI.Public/PipelineUtils.h>

#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/CommandList.h>
#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/DeviceImage.h>
#include <Lumora/RHI/FrameGraphBuilder.h>
#include <Lumora/RHI/FrameGraphCompileContext.h>
#include <Lumora/RHI/FrameGraphExecuteContext.h>
#include <Lumora/RHI/FrameGraphInterface.h>
#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI.Reflect/Format.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <string>

namespace VQ::RPI
{
    namespace
    {
        // One warning for all copy passes of the process; a race that warns twice does no harm.
        std::atomic<bool> s_beginScopeQueryWarned{ false };

        //! An unset device index reads as the first device.
        int DeviceOrFirst(int32_t deviceIndex)
        {
            return deviceIndex == -1 ? 0 : deviceIndex;
        }

        // Null when there is no RHI system. GetCrossDeviceStrategy then settles for the CPU copy,
        // the one way that needs no device feature.
        const VQ::RHI::Device* DeviceAt(int32_t deviceIndex)
        {
            VQ::RHI::RHISystemInterface* rhiSystem = VQ::RHI::RHISystemInterface::Get();
            return rhiSystem ? rhiSystem->GetDevice(DeviceOrFirst(deviceIndex)) : nullptr;
        }

        //! The aspects of the flags, in ascending bit order.
        VQStd::vector<VQ::RHI::ImageAspect> AspectsOf(VQ::RHI::ImageAspectFlags flags)
        {
            // The order matters to the copies between devices, which pair source and destination
            // aspects by index. Flags with bits 1 and 2 set give aspect 1 at index 0 and aspect 2
            // at index 1.
            VQStd::vector<VQ::RHI::ImageAspect> aspects;
            for (uint32_t aspect = 0; aspect < static_cast<uint32_t>(VQ::RHI::ImageAspect::Count); ++aspect)
            {
                if (VQ::RHI::CheckBitsAny(flags, static_cast<VQ::RHI::ImageAspectFlags>(1u << aspect)))
                {
                    aspects.push_back(static_cast<VQ::RHI::ImageAspect>(aspect));
                }
            }
            return aspects;
        }

        //! What a copy out of an image takes: from the data's origin to the end of the source mip, which halves
        //! the image per level down to one texel. The whole image's size would reach past a lower mip, and past
        //! any mip when the origin is not at its corner.
        VQ::RHI::Size SourceRegionSize(const VQ::RHI::Size& imageSize, const CopyPassData& copyData)
        {
            const uint32_t mip = copyData.m_imageSourceSubresource.m_mipSlice;
            // Works along one axis. An extent of 1024 at mip 2 is 256 texels, and an origin of 56
            // leaves 200 of them. An origin of 256 or more leaves 0, where a plain unsigned
            // subtraction would wrap to a huge size.
            const auto region = [mip](uint32_t extent, uint32_t origin)
            {
                // Shifting a 32-bit value by 32 or more is undefined in C++, hence the separate
                // case. A small extent can shift down to 0, as 4 does at mip 3, and is raised to
                // 1.
                const uint32_t mipExtent = mip >= 32 ? 1u : std::max(1u, extent >> mip);
                return origin < mipExtent ? mipExtent - origin : 0u;
            };
            const VQ::RHI::Origin& origin = copyData.m_imageSourceOrigin;
            return VQ::RHI::Size(region(imageSize.m_width, origin.m_left), region(imageSize.m_height, origin.m_top),
                region(imageSize.m_depth, origin.m_front));
        }

        //! The bytes a buffer copy may move: what lies past the source offset, no more than fits past the destination
        //! offset, and none when either offset is at or past its buffer's end.
        uint64_t BufferCopySize(uint64_t sourceBytes, uint64_t sourceOffset, uint64_t destinationBytes, uint64_t destinationOffset)
        {
            // Has to come before the subtractions, which are unsigned and would wrap.
            if (sourceOffset >= sourceBytes || destinationOffset >= destinationBytes)
            {
                return 0;
            }
            // With 1000 source bytes from offset 200, 800 remain; with 600 destination bytes from
            // offset 100, there is room for 500; so 500 are copied.
            return std::min(sourceBytes - sourceOffset, destinationBytes - destinationOffset);
        }

        //! A buffer copy item holds its size in 32 bits. A larger copy is refused whole, with an error: cut to what
        //! fits, it would leave the destination holding only part of the source, and nobody would know.
        bool RefuseOversizedBufferCopy(uint64_t size, const char* passPath)
        {
            // A copy of exactly 4294967295 bytes still passes and one byte more is refused. On
            // true the callers empty their copy item, and on false they may cast the size to 32
            // bits without loss.
            constexpr uint64_t largest = std::numeric_limits<uint32_t>::max();
            if (size <= largest)
            {
                return false;
            }
            VQ_Error("CopyPass", false, "CopyPass %s copies nothing: %s bytes are more than one buffer copy can hold (%s).", passPath,
                std::to_string(size).c_str(), std::to_string(largest).c_str());
            return true;
        }
    } // namespace

    Ptr<CopyPass> CopyPass::Create(const PassDescriptor& descriptor)
    {
        return new CopyPass(descriptor);
    }

    // Without pass data the members keep their defaults. The queue class chosen here is handed to
    // each scope producer that BuildInternal makes, so both halves of a copy between devices use
    // the same class of queue.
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
        // Must come first: the hand-over works on this pass, its staging buffers and its fences,
        // so all of them have to be alive until the wait is over.
        ResetInternal();
        m_aspectCopies.clear();
        m_sourceDeviceFences = {};
        m_destinationDeviceFences = {};
        m_deviceToHostScopeProducer.reset();
        m_hostToDeviceScopeProducer.reset();
        m_sameDeviceScopeProducer.reset();
    }

    // Shares the lookup of the const overload. Casting the const away is allowed because this
    // overload is called on a pass that is not const.
    PassAttachmentBinding* CopyPass::GetSourceBinding()
    {
        return const_cast<PassAttachmentBinding*>(static_cast<const CopyPass*>(this)->GetSourceBinding());
    }

    // In an input-output copy this and GetDestinationBinding return the same binding: one
    // attachment, read on the source device and written on the destination device. Null means that
    // the pass has no slot of the wanted kind.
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

    // Derives the kind of copy from the two attachment types. Any result other than Invalid also
    // guarantees that both bindings and both attachments exist, and the four copy methods for one
    // device dereference them on that strength.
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

    // Chooses between one scope on one device and two scopes on two devices, and makes the scope
    // producers and fences for it. The copy items are not built here but in the compile callbacks,
    // each frame, from the attachments of that frame.
    void CopyPass::BuildInternal()
    {
        const int32_t sourceDevice = m_copyData.m_sourceDeviceIndex;
        const int32_t destinationDevice = m_copyData.m_destinationDeviceIndex;
        // A single input-output slot makes sense only between devices, since on one device it
        // would be copied onto itself. Set before the rest because the binding getters and the
        // clone step below depend on it.
        m_copiesInputOutput = GetInputOutputCount() == 1 && sourceDevice != destinationDevice;

        VQ_Assert(m_copiesInputOutput || (GetInputCount() == 1 && GetOutputCount() == 1),
            "CopyPass has %d inputs and %d outputs. It should have exactly one of each.", static_cast<int>(GetInputCount()),
            static_cast<int>(GetOutputCount()));
        VQ_Assert(GetAttachmentBindingCount() == 2 || (GetAttachmentBindingCount() == 1 && m_copiesInputOutput),
            "CopyPass must have exactly 2 bindings: 1 input and 1 output. %s has %d bindings.", GetPathName().GetCStr(),
            static_cast<int>(GetAttachmentBindingCount()));

        // Two unset indices are equal as well, so a pass that names no device at all copies within
        // one.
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
            // An unset index reads as the first device elsewhere, so -1 paired with 0 would look
            // like two devices here and yet name the same one.
            VQ_Assert(sourceDevice != -1 && destinationDevice != -1,
                "CopyPass: Either source and destination device indices must be invalid, or both must be valid");
            m_deviceMode = CopyDeviceMode::CrossDevice;
            m_sameDeviceScopeProducer.reset();
            for (int32_t deviceIndex : { sourceDevice, destinationDevice })
            {
                // The hand-over signals the destination fence from the CPU, which is the ability
                // tested here.
                const VQ::RHI::Device* device = DeviceAt(deviceIndex);
                VQ_Assert(device && device->GetFeatures().m_cpuFenceSignalling,
                    "CopyPass: Device to device copy is only possible if all devices support signalling fences from the CPU");
            }
            // With shared fences the destination device waits on the source device's fence itself,
            // so one set is enough. Otherwise the destination gets a set of its own, which the CPU
            // signals once the source's fence is through.
            const bool sharedFences = UseCrossDeviceFence();
            bool fencesMade = CreateFences(m_sourceDeviceFences, false, sharedFences ? std::optional<int>(sourceDevice) : std::nullopt);
            if (sharedFences)
            {
                m_destinationDeviceFences = {};
            }
            else
            {
                // The call stands to the left of the && so that it runs even when the source
                // fences failed; the other way round it would be skipped.
                fencesMade = CreateFences(m_destinationDeviceFences, true, std::nullopt) && fencesMade;
            }
            if (!fencesMade)
            {
                // A slot whose fence never started is never signalled: its hand-over would not run, and the destination
                // device, and this pass's reset, would wait for it for good. Without its fences the copy schedules
                // nothing until a later build makes them.
                VQ_Error("CopyPass", false, "CopyPass %s copies nothing between devices: its fences could not be made.", GetPathName().GetCStr());
                m_sourceDeviceFences = {};
                m_destinationDeviceFences = {};
                for (std::atomic<bool>& inFlight : m_slotInFlight)
                {
                    inFlight = false;
                }
                // Both are dropped together, and FrameBeginInternal imports neither when one is
                // absent. Those of an earlier build would use fences that no longer exist.
                m_deviceToHostScopeProducer.reset();
                m_hostToDeviceScopeProducer.reset();
            }
            else
            {
                m_deviceToHostScopeProducer = std::make_shared<VQ::RHI::ScopeProducerFunctionNoData>(VQ::RHI::ScopeId(GetPathName()),
                    [this](VQ::RHI::FrameGraphInterface frameGraph) { SetupFrameGraphDependenciesDeviceToHost(frameGraph); },
                    [this](const VQ::RHI::FrameGraphCompileContext& context) { CompileResourcesDeviceToHost(context); },
                    [this](const VQ::RHI::FrameGraphExecuteContext& context) { BuildCommandListInternalDeviceToHost(context); }, m_queueClass,
                    sourceDevice);
                // Both scopes belong to the same pass, so the second one needs an id of its own,
                // made from the path with a suffix.
                m_hostToDeviceScopeProducer = std::make_shared<VQ::RHI::ScopeProducerFunctionNoData>(
                    VQ::RHI::ScopeId(std::string(GetPathName().GetStringView()) + "_2"),
                    [this](VQ::RHI::FrameGraphInterface frameGraph) { SetupFrameGraphDependenciesHostToDevice(frameGraph); },
                    [this](const VQ::RHI::FrameGraphCompileContext& context) { CompileResourcesHostToDevice(context); },
                    [this](const VQ::RHI::FrameGraphExecuteContext& context) { BuildCommandListInternalHostToDevice(context); }, m_queueClass,
                    destinationDevice);
            }
            // The entries hold staging buffers made for the devices and strategy of an earlier
            // build. Empty entries have a stored size of 0, so the next compile makes new buffers.
            m_aspectCopies.clear();
        }

        // An input-output copy has no separate output that could receive a clone.
        if (m_copyData.m_cloneInput && !m_copiesInputOutput)
        {
            CloneSourceIntoDestination();
        }
    }

    // Gives the output an attachment of the input's shape, so the destination need not be
    // described separately. Without an attachment on the input there is nothing to model it on,
    // and the output stays as it is.
    void CopyPass::CloneSourceIntoDestination()
    {
        if (GetInputCount() == 0 || GetOutputCount() == 0 || !GetInputBinding(0).m_attachment)
        {
            return;
        }
        Ptr<PassAttachment> clone = GetInputBinding(0).m_attachment->Clone();
        // Set whatever the source's lifetime is: a clone of an imported attachment would otherwise
        // claim to be imported as well.
        clone->m_lifetime = VQ::RHI::AttachmentLifetimeType::Transient;
        if (clone->GetAttachmentType() == VQ::RHI::AttachmentType::Image)
        {
            // Replaces the source's bind flags rather than adding to them, since being written by
            // a copy is all this pass asks of the clone.
            clone->m_descriptor.m_imageDescriptor.m_bindFlags = VQ::RHI::ImageBindFlags::CopyWrite;
        }
        else if (clone->GetAttachmentType() == VQ::RHI::AttachmentType::Buffer)
        {
            clone->m_descriptor.m_bufferDescriptor.m_bindFlags = VQ::RHI::BufferBindFlags::CopyWrite;
            // A source without a described view would leave the clone with a view of no elements.
            // It gets a raw view of the whole buffer instead: 4096 bytes become a view from 0 over
            // 4096.
            if (clone->m_descriptor.m_bufferViewDescriptor.m_elementCount == 0)
            {
                clone->m_descriptor.m_bufferViewDescriptor = VQ::RHI::BufferViewDescriptor::CreateRaw(
                    0, static_cast<uint32_t>(clone->m_descriptor.m_bufferDescriptor.m_byteCount));
            }
        }
        clone->ComputePathName(GetPathName());
        // The pass keeps a reference of its own, besides the one that the output binding is given
        // next.
        m_ownedAttachments.push_back(clone);
        GetOutputBinding(0).SetAttachment(clone);
    }

    // Registers the scopes for this frame and reads back query results. Between devices it also
    // moves on to the next frame slot and makes it ready. The order there is fixed: advance, wait,
    // clear the flag, then reset the fences.
    void CopyPass::FrameBeginInternal(FramePrepareParams params)
    {
        if (m_deviceMode == CopyDeviceMode::CrossDevice)
        {
            if (IsTimestampQueryEnabled())
            {
                // Cleared before the read, so that a frame which gets no further than this reports
                // no time rather than that of an older frame.
                GetQueryEntry(CopyIndex::DeviceToHost).m_timestampResult = TimestampResult();
                GetQueryEntry(CopyIndex::HostToDevice).m_timestampResult = TimestampResult();
            }
            // Happens when the fences could not be made. Returning before the slot advances leaves
            // the fences and staging buffers untouched.
            if (!m_deviceToHostScopeProducer || !m_hostToDeviceScopeProducer)
            {
                return;
            }
            if (params.m_frameGraphBuilder)
            {
                params.m_frameGraphBuilder->ImportScopeProducer(*m_deviceToHostScopeProducer);
                params.m_frameGraphBuilder->ImportScopeProducer(*m_hostToDeviceScopeProducer);
            }
            // Every step of this frame, the CPU hand-over included, works on this slot.
            m_frameSlot = (m_frameSlot + 1) % static_cast<int32_t>(FrameSlotCount);
            // The slot's fences and buffers are still those of the frame that used it last: until that frame has
            // crossed, a reset would hide its signal from the hand-over still waiting for it, and its late hand-over
            // would let this frame's destination read the staging bytes before this frame's copy wrote them.
            WaitForSlot(m_frameSlot);
            // The slot counts as idle until the first half of the copy is recorded. Should this
            // frame record nothing, nobody signals the fences reset below, and the cleared flag
            // keeps a later WaitForSlot from waiting on them.
            m_slotInFlight[m_frameSlot] = false;
            if (m_sourceDeviceFences[m_frameSlot])
            {
                m_sourceDeviceFences[m_frameSlot]->Reset();
            }
            // With shared fences this set is empty, and only the source fence is reset.
            if (m_destinationDeviceFences[m_frameSlot])
            {
                m_destinationDeviceFences[m_frameSlot]->Reset();
            }
            // This frame's queries are not recorded yet, so what is read belongs to an earlier
            // frame.
            ReadbackScopeQueryResults(CopyIndex::DeviceToHost);
            ReadbackScopeQueryResults(CopyIndex::HostToDevice);
            return;
        }
        // Without a mode or a producer from BuildInternal there is no scope to import.
        if (m_deviceMode != CopyDeviceMode::SameDevice || !m_sameDeviceScopeProducer)
        {
            return;
        }
        if (IsTimestampQueryEnabled())
        {
            // A copy on one device has only one scope and borrows the DeviceToHost query entry for
            // it.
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
        // Copies between devices leave GPU copies and CPU hand-overs in flight; none may outlive the buffers.
        if (m_deviceMode != CopyDeviceMode::CrossDevice)
        {
            return;
        }
        // Goes through all the slots, not just the current one, because each may still hold the
        // copy of a different frame.
        for (int32_t slot = 0; slot < static_cast<int32_t>(FrameSlotCount); ++slot)
        {
            WaitForSlot(slot);
        }
    }

    // Blocks the CPU until the slot's last use is over, first for the source device's fence and
    // then for the destination's. With shared fences there are no destination fences and only the
    // first wait takes place.
    void CopyPass::WaitForSlot(int32_t slot)
    {
        // A slot that was never used, or whose frame recorded no copy, may have fences that nobody
        // is going to signal.
        if (!m_slotInFlight[slot])
        {
            return;
        }
        const VQ::RHI::Ptr<VQ::RHI::Fence>& source = m_sourceDeviceFences[slot];
        if (VQ::RHI::Ptr<VQ::RHI::DeviceFence> deviceFence = source ? source->GetDeviceFence(DeviceOrFirst(m_copyData.m_sourceDeviceIndex)) : nullptr)
        {
            deviceFence->WaitOnCpu();
        }
        // Signalled last by the hand-over, so this also waits for the hand-over itself.
        const VQ::RHI::Ptr<VQ::RHI::Fence>& destination = m_destinationDeviceFences[slot];
        if (VQ::RHI::Ptr<VQ::RHI::DeviceFence> deviceFence =
                destination ? destination->GetDeviceFence(DeviceOrFirst(m_copyData.m_destinationDeviceIndex)) : nullptr)
        {
            deviceFence->WaitOnCpu();
        }
    }

    // Picks the best way across that both devices support, from shared device memory down to a
    // memcpy by the CPU. Build, staging, hand-over and compile all ask here, so they agree on
    // which buffers and fences exist as long as the devices' features do not change.
    CopyPass::CrossDeviceStrategy CopyPass::GetCrossDeviceStrategy() const
    {
        const VQ::RHI::Device* source = DeviceAt(m_copyData.m_sourceDeviceIndex);
        const VQ::RHI::Device* destination = DeviceAt(m_copyData.m_destinationDeviceIndex);
        if (!source || !destination)
        {
            return CrossDeviceStrategy::CpuCopy;
        }
        const VQ::RHI::DeviceFeatures& a = source->GetFeatures();
        const VQ::RHI::DeviceFeatures& b = destination->GetFeatures();
        // A feature helps only if both ends have it, so each pair is combined before anything is
        // chosen.
        const bool sharedFences = a.m_crossDeviceFences && b.m_crossDeviceFences;
        const bool sharedHostMemory = a.m_crossDeviceHostMemory && b.m_crossDeviceHostMemory;
        const bool sharedDeviceMemory = a.m_crossDeviceDeviceMemory && b.m_crossDeviceDeviceMemory;
        // Shared device memory is used only together with shared fences. A pair that shares device
        // and host memory but no fences ends up with HostMemory, and one that shares device memory
        // alone ends up with CpuCopy.
        if (sharedDeviceMemory && sharedFences)
        {
            return CrossDeviceStrategy::DeviceMemoryAndFences;
        }
        if (sharedHostMemory && sharedFences)
        {
            return CrossDeviceStrategy::HostMemoryAndFences;
        }
        // Here the bytes need no memcpy, but the signal still has to pass through the CPU, from
        // the source's fence to the destination's.
        if (sharedHostMemory)
        {
            return CrossDeviceStrategy::HostMemory;
        }
        return CrossDeviceStrategy::CpuCopy;
    }

    // True when the destination device can wait for the source device directly. No hand-over is
    // scheduled then, and the destination fences stay empty.
    bool CopyPass::UseCrossDeviceFence() const
    {
        const CrossDeviceStrategy strategy = GetCrossDeviceStrategy();
        return strategy == CrossDeviceStrategy::DeviceMemoryAndFences || strategy == CrossDeviceStrategy::HostMemoryAndFences;
    }

    // True for all strategies in which one staging buffer serves both devices. HostMemory counts
    // here though it has no shared fences, so this and UseCrossDeviceFence can differ.
    bool CopyPass::UseCrossDeviceMemory() const
    {
        return GetCrossDeviceStrategy() != CrossDeviceStrategy::CpuCopy;
    }

    // Replaces the fence of each frame slot. They start signalled, so a wait before the first use
    // would return at once. A failure does not end the loop, so no fence of an earlier build
    // remains in the set; the result is true only if all of them were initialized.
    bool CopyPass::CreateFences(
        std::array<VQ::RHI::Ptr<VQ::RHI::Fence>, FrameSlotCount>& fences, bool usedForCrossDevice, std::optional<int> crossDeviceIndex)
    {
        bool made = true;
        for (VQ::RHI::Ptr<VQ::RHI::Fence>& fence : fences)
        {
            fence = new VQ::RHI::Fence();
            VQ_Assert(fence, "CopyPass failed to create a fence");
            const VQ::RHI::ResultCode result =
                fence->Init(VQ::RHI::MultiDevice::AllDevices, VQ::RHI::FenceState::Signaled, usedForCrossDevice, crossDeviceIndex);
            VQ_Assert(result == VQ::RHI::ResultCode::Success, "CopyPass failed to init fence");
            made = made && result == VQ::RHI::ResultCode::Success;
        }
        return made;
    }

    // Asks the common pool for a buffer. Returns null without a buffer system, and the callers
    // treat that like a refused allocation.
    VQ::Data::Instance<Buffer> CopyPass::CreateCommonBuffer(
        const std::string& name, CommonBufferPoolType poolType, uint64_t byteCount, std::optional<int32_t> ownerDevice) const
    {
        BufferSystemInterface* bufferSystem = BufferSystemInterface::Get();
        if (!bufferSystem)
        {
            return nullptr;
        }
        CommonBufferDescriptor descriptor;
        descriptor.m_bufferName = name.c_str();
        descriptor.m_poolType = poolType;
        // An element is one byte, so the byte count is also the number of elements.
        descriptor.m_elementSize = 1;
        descriptor.m_byteCount = byteCount;
        descriptor.m_ownerDeviceIndex = ownerDevice;
        return bufferSystem->CreateBufferFromCommonPool(descriptor);
    }

    // Makes the staging memory for the current slot only, since the buffers of the other slots may
    // still be in use by earlier frames. The CPU copy needs two buffers, one that the source
    // device writes and one that the destination device reads; the other strategies share a single
    // one.
    void CopyPass::CreateStagingBuffers(PerAspectCopyInfo& entry, uint64_t byteCount, const std::string& suffix)
    {
        const std::string path(GetPathName().GetStringView());
        const CrossDeviceStrategy strategy = GetCrossDeviceStrategy();
        bool made = false;
        if (strategy == CrossDeviceStrategy::CpuCopy)
        {
            // An empty suffix marks a buffer copy, while image aspects pass their index. Aspect 1
            // of a pass gets names that end in _hostbuffer_1 and _hostbuffer2_1.
            const bool buffer = suffix.empty();
            entry.m_stagingBuffers[m_frameSlot] =
                CreateCommonBuffer(path + (buffer ? "_hostbuffer" : "_hostbuffer_" + suffix), CommonBufferPoolType::ReadBack, byteCount, std::nullopt);
            entry.m_secondHostBuffers[m_frameSlot] =
                CreateCommonBuffer(path + (buffer ? "_hostbuffer2" : "_hostbuffer2_" + suffix), CommonBufferPoolType::Staging, byteCount, std::nullopt);
            // One buffer alone is of no use to the hand-over, so the pair counts as made only when
            // both exist.
            made = entry.m_stagingBuffers[m_frameSlot] && entry.m_secondHostBuffers[m_frameSlot];
        }
        else
        {
            // Shared device memory can stay in a device pool; shared host memory has to come from
            // the staging pool.
            const CommonBufferPoolType pool =
                strategy == CrossDeviceStrategy::DeviceMemoryAndFences ? CommonBufferPoolType::ReadWrite : CommonBufferPoolType::Staging;
            // The source device is named as owner, which the host buffers of the CPU copy do
            // without.
            entry.m_stagingBuffers[m_frameSlot] =
                CreateCommonBuffer(path + "_crossdevicebuffer_" + suffix, pool, byteCount, m_copyData.m_sourceDeviceIndex);
            made = entry.m_stagingBuffers[m_frameSlot] != nullptr;
        }
        // A refusal is not kept as the slot's size: the slot's next turn asks again though the size stays the same,
        // where it would otherwise copy nothing until the source changed its size.
        entry.m_stagingByteCounts[m_frameSlot] = made ? byteCount : 0;
    }

    // Returns the buffer that the second half reads: the one filled by memcpy in a CPU copy,
    // otherwise the same one that the source device wrote. Null means that the slot has no staging
    // memory.
    const VQ::Data::Instance<Buffer>& CopyPass::GetHostToDeviceBuffer(const PerAspectCopyInfo& entry) const
    {
        return GetCrossDeviceStrategy() == CrossDeviceStrategy::CpuCopy ? entry.m_secondHostBuffers[m_frameSlot]
                                                                         : entry.m_stagingBuffers[m_frameSlot];
    }

    // Sets up the first half, which only reads the attachments. The fence needs no null test,
    // because this scope exists only when all the fences were made.
    void CopyPass::SetupFrameGraphDependenciesDeviceToHost(VQ::RHI::FrameGraphInterface frameGraph)
    {
        DeclareAttachmentsToFrameGraph(frameGraph, PassSlotType::Uninitialized, VQ::RHI::ScopeAttachmentAccess::Read);
        frameGraph.SetEstimatedItemCount(2);
        frameGraph.SignalFence(*m_sourceDeviceFences[m_frameSlot]);
        AddScopeQueryToFrameGraph(frameGraph, CopyIndex::DeviceToHost);
    }

    // Fits the staging buffers to the source and builds the copy items that fill them, one per
    // image aspect or one for a buffer. CompileResourcesHostToDevice relies on what is left here:
    // the staging buffers, the source format and the layouts.
    void CopyPass::CompileResourcesDeviceToHost(const VQ::RHI::FrameGraphCompileContext& context)
    {
        const VQ::RHI::CopyItemType type = GetCopyItemType();
        const PassAttachmentBinding* sourceBinding = GetSourceBinding();
        if (type == VQ::RHI::CopyItemType::Invalid || !sourceBinding || !sourceBinding->m_attachment)
        {
            // As on one device: no copy of an earlier frame may be recorded again.
            for (PerAspectCopyInfo& entry : m_aspectCopies)
            {
                entry.m_deviceToHostCopyItem = VQ::RHI::CopyItem();
            }
            return;
        }
        const VQ::Name sourceId = sourceBinding->m_attachment->GetAttachmentId();
        if (type == VQ::RHI::CopyItemType::Image || type == VQ::RHI::CopyItemType::ImageToBuffer)
        {
            const VQ::RHI::Image* image = context.GetImage(sourceId);
            if (!image)
            {
                VQ_Warning("CopyPass", false, "Failed to find attachment image %s for copy to buffer", sourceId.GetCStr());
                for (PerAspectCopyInfo& entry : m_aspectCopies)
                {
                    entry.m_deviceToHostCopyItem = VQ::RHI::CopyItem();
                }
                return;
            }
            m_sourceImageFormat = image->GetDescriptor().m_format;
            const VQStd::vector<VQ::RHI::ImageAspect> aspects = AspectsOf(VQ::RHI::GetImageAspectFlags(m_sourceImageFormat));
            if (type == VQ::RHI::CopyItemType::ImageToBuffer)
            {
                // The second half reads a single staging buffer for a buffer destination, so a
                // source with both depth and stencil has no place for its second aspect.
                VQ_Assert(aspects.size() == 1, "CopyPass cannot copy %d image aspects into a buffer.", static_cast<int>(aspects.size()));
            }
            // Entries that stay keep their staging buffers, so a source of unchanged size
            // allocates nothing here.
            m_aspectCopies.resize(aspects.size());
            // Row pitch and total size can differ between devices, so the layout is asked of the
            // image on the source device.
            const VQ::RHI::Ptr<VQ::RHI::DeviceImage> deviceImage = image->GetDeviceImage(DeviceOrFirst(m_copyData.m_sourceDeviceIndex));
            const uint16_t mip = m_copyData.m_imageSourceSubresource.m_mipSlice;
            for (size_t n = 0; n < aspects.size(); ++n)
            {
                PerAspectCopyInfo& entry = m_aspectCopies[n];
                VQ::RHI::DeviceImageSubresourceLayout layout;
                uint64_t byteCount = 0;
                if (deviceImage)
                {
                    VQ::RHI::ImageSubresourceRange range(mip, mip, 0, 0);
                    // The range covers a single aspect, so the one layout and the byte count
                    // describe just the bytes of this staging buffer.
                    range.m_aspectFlags = static_cast<VQ::RHI::ImageAspectFlags>(1u << static_cast<uint32_t>(aspects[n]));
                    deviceImage->GetSubresourceLayouts(range, &layout, &byteCount);
                }
                // Compared per slot. When the source changes its size, each slot is remade on its
                // own turn, after FrameBeginInternal has waited for the frame that used the old
                // buffers.
                if (byteCount != entry.m_stagingByteCounts[m_frameSlot])
                {
                    CreateStagingBuffers(entry, byteCount, std::to_string(n));
                }
                const VQ::Data::Instance<Buffer>& staging = entry.m_stagingBuffers[m_frameSlot];
                // Empties the item of this aspect only; the other aspects still get theirs.
                if (!staging)
                {
                    entry.m_deviceToHostCopyItem = VQ::RHI::CopyItem();
                    continue;
                }
                VQ::RHI::CopyImageToBufferDescriptor copy;
                copy.m_sourceImage = image;
                copy.m_sourceSubresource = VQ::RHI::ImageSubresource(mip, 0, aspects[n]);
                copy.m_sourceOrigin = VQ::RHI::Origin(0, 0, 0);
                copy.m_sourceSize = layout.m_size;
                copy.m_destinationBuffer = staging->GetRHIBuffer();
                copy.m_destinationOffset = 0;
                copy.m_destinationBytesPerRow = layout.m_bytesPerRow;
                copy.m_destinationBytesPerImage = layout.m_bytesPerImage;
                // The staging buffer holds one aspect, so it needs that aspect's format and not
                // the combined one of a depth-stencil image.
                copy.m_destinationFormat = FindFormatForAspect(m_sourceImageFormat, aspects[n]);
                entry.m_deviceToHostCopyItem = VQ::RHI::CopyItem(copy);
                // Kept for the second half, which has to read the rows with the same pitch as they
                // are written with here.
                entry.m_subresourceLayout = layout;
            }
            return;
        }

        // What is left is a buffer source. It crosses whole and needs a single entry, whether the
        // destination is a buffer or an image.
        const VQ::RHI::Buffer* buffer = context.GetBuffer(sourceId);
        m_aspectCopies.resize(1);
        PerAspectCopyInfo& entry = m_aspectCopies[0];
        if (!buffer)
        {
            entry.m_deviceToHostCopyItem = VQ::RHI::CopyItem();
            return;
        }
        const uint64_t byteCount = buffer->GetDescriptor().m_byteCount;
        if (RefuseOversizedBufferCopy(byteCount, GetPathName().GetCStr()))
        {
            // The slot's staging goes too: the copy onto the other device would otherwise hand on an earlier
            // frame's bytes as this one's.
            entry.m_stagingBuffers[m_frameSlot] = nullptr;
            entry.m_secondHostBuffers[m_frameSlot] = nullptr;
            entry.m_stagingByteCounts[m_frameSlot] = 0;
            entry.m_deviceToHostCopyItem = VQ::RHI::CopyItem();
            return;
        }
        if (byteCount != entry.m_stagingByteCounts[m_frameSlot])
        {
            CreateStagingBuffers(entry, byteCount, "");
        }
        const VQ::Data::Instance<Buffer>& staging = entry.m_stagingBuffers[m_frameSlot];
        // Reached when the allocation was refused. The stored size is then 0, so the slot's next
        // turn tries again.
        if (!staging)
        {
            entry.m_deviceToHostCopyItem = VQ::RHI::CopyItem();
            return;
        }
        VQ::RHI::CopyBufferDescriptor copy;
        copy.m_sourceBuffer = buffer;
        copy.m_sourceOffset = 0;
        copy.m_destinationBuffer = staging->GetRHIBuffer();
        copy.m_destinationOffset = 0;
        copy.m_size = static_cast<uint32_t>(byteCount); // within 32 bits: larger ones were refused above
        entry.m_deviceToHostCopyItem = VQ::RHI::CopyItem(copy);
    }

    // Records one half of a copy between devices. Both halves walk the same entries and differ
    // only in the item they take from each and in the query entry they are measured with.
    void CopyPass::SubmitCopies(const VQ::RHI::FrameGraphExecuteContext& context, bool deviceToHost)
    {
        if (context.GetCommandListCount() != 1)
        {
            VQ_Warning("CopyPass", false, "This will be wrong if the Scope is split across multiple command lists");
        }
        const CopyIndex index = deviceToHost ? CopyIndex::DeviceToHost : CopyIndex::HostToDevice;
        // Begin and end enclose all the submits, so the result covers the aspects together. Both
        // also run when there is nothing to submit.
        BeginScopeQuery(context, index);
        if (context.GetCommandList())
        {
            for (const PerAspectCopyInfo& entry : m_aspectCopies)
            {
                const VQ::RHI::CopyItem& item = deviceToHost ? entry.m_deviceToHostCopyItem : entry.m_hostToDeviceCopyItem;
                // The compile step empties the items it cannot fill, and this test is what keeps
                // them out of the command list.
                if (item.m_type != VQ::RHI::CopyItemType::Invalid)
                {
                    context.GetCommandList()->Submit(item.GetDeviceCopyItem(context.GetDeviceIndex()));
                }
            }
        }
        EndScopeQuery(context, index);
    }

    // Records the first half and, without shared fences, arranges for FinishDeviceToHost to run
    // once the source device has signalled its fence.
    void CopyPass::BuildCommandListInternalDeviceToHost(const VQ::RHI::FrameGraphExecuteContext& context)
    {
        SubmitCopies(context, true);
        // Set before the wait is scheduled, so that a reset arriving from then on does not pass
        // over this slot.
        m_slotInFlight[m_frameSlot] = true;
        // The second scope waits on the source's fence itself, so no CPU step is needed between
        // the halves.
        if (UseCrossDeviceFence())
        {
            return;
        }
        const VQ::RHI::Ptr<VQ::RHI::Fence>& fence = m_sourceDeviceFences[m_frameSlot];
        const VQ::RHI::Ptr<VQ::RHI::DeviceFence> deviceFence = fence ? fence->GetDeviceFence(context.GetDeviceIndex()) : nullptr;
        if (!deviceFence)
        {
            return;
        }
        // The pass outlives the wait: its reset waits for every slot's destination fence, which the hand-over signals last.
        const int32_t frameSlot = m_frameSlot;
        // The slot is captured by value: m_frameSlot moves on with the next frame, which may begin
        // before this hand-over runs.
        if (deviceFence->WaitOnCpuAsync([this, frameSlot]() { FinishDeviceToHost(frameSlot); }) != VQ::RHI::ResultCode::Success)
        {
            // No hand-over will run for the slot: its end is signalled now, so that neither the destination device nor
            // this pass's reset waits for it for good. This frame's bytes do not cross.
            VQ_Error("CopyPass", false, "CopyPass %s cannot wait for its copy on device %d: this frame's copy does not reach the other device.",
                GetPathName().GetCStr(), context.GetDeviceIndex());
            const VQ::RHI::Ptr<VQ::RHI::Fence>& destination = m_destinationDeviceFences[frameSlot];
            if (VQ::RHI::Ptr<VQ::RHI::DeviceFence> destinationFence =
                    destination ? destination->GetDeviceFence(DeviceOrFirst(m_copyData.m_destinationDeviceIndex)) : nullptr)
            {
                destinationFence->SignalOnCpu();
            }
        }
    }

    // The CPU step between the halves, run when the source device is done with the slot. It moves
    // the bytes if the strategy calls for that and then lets the destination device go on. It must
    // use its parameter rather than m_frameSlot, which may already name another slot.
    void CopyPass::FinishDeviceToHost(int32_t frameSlot)
    {
        if (GetCrossDeviceStrategy() == CrossDeviceStrategy::CpuCopy)
        {
            const int sourceDevice = DeviceOrFirst(m_copyData.m_sourceDeviceIndex);
            const int destinationDevice = DeviceOrFirst(m_copyData.m_destinationDeviceIndex);
            for (PerAspectCopyInfo& entry : m_aspectCopies)
            {
                const VQ::Data::Instance<Buffer>& first = entry.m_stagingBuffers[frameSlot];
                const VQ::Data::Instance<Buffer>& second = entry.m_secondHostBuffers[frameSlot];
                // An aspect without both buffers is left out, and the rest still cross.
                if (!first || !second)
                {
                    continue;
                }
                // The smaller of the two sizes, so that neither mapping is overrun.
                const size_t size = static_cast<size_t>(std::min(second->GetBufferSize(), first->GetBufferSize()));
                const VQStd::unordered_map<int, void*> from = first->Map(size, 0);
                const VQStd::unordered_map<int, void*> to = second->Map(size, 0);
                // Map returns one pointer per device. The bytes are read through the source
                // device's mapping and written through the destination's; if either is absent,
                // nothing is copied.
                const auto source = from.find(sourceDevice);
                const auto destination = to.find(destinationDevice);
                if (source != from.end() && destination != to.end() && source->second && destination->second)
                {
                    std::memcpy(destination->second, source->second, size);
                }
                // An empty map means that nothing was mapped, so there is nothing to undo.
                if (!from.empty())
                {
                    first->Unmap();
                }
                if (!to.empty())
                {
                    second->Unmap();
                }
            }
        }
        // Signalled even when no bytes were moved: the destination device's scope and WaitForSlot
        // both wait for this fence. It has to stay behind the memcpy, or the destination could
        // read staging bytes that are not written yet.
        const VQ::RHI::Ptr<VQ::RHI::Fence>& fence = m_destinationDeviceFences[frameSlot];
        if (VQ::RHI::Ptr<VQ::RHI::DeviceFence> deviceFence =
                fence ? fence->GetDeviceFence(DeviceOrFirst(m_copyData.m_destinationDeviceIndex)) : nullptr)
        {
            deviceFence->SignalOnCpu();
        }
    }

    // Sets up the second half. It declares the slot that holds the destination, orders the scope
    // among its neighbours and makes it wait for the fence that says the staging bytes are ready.
    void CopyPass::SetupFrameGraphDependenciesHostToDevice(VQ::RHI::FrameGraphInterface frameGraph)
    {
        DeclareAttachmentsToFrameGraph(
            frameGraph, m_copiesInputOutput ? PassSlotType::InputOutput : PassSlotType::Output, VQ::RHI::ScopeAttachmentAccess::ReadWrite);
        // The graph cannot derive this order from the attachments, because the staging buffers
        // that link the two scopes are not declared to it here.
        frameGraph.ExecuteAfter(m_deviceToHostScopeProducer->GetScopeId());
        for (Pass* pass : GetExecuteBeforePasses())
        {
            // The order is given in terms of scope ids, which are taken here from render passes;
            // null entries and passes of other kinds are passed over.
            if (const RenderPass* renderPass = pass ? VQ::RttiCast<RenderPass>(pass) : nullptr)
            {
                frameGraph.ExecuteBefore(renderPass->GetScopeId());
            }
        }
        frameGraph.SetEstimatedItemCount(2);
        AddScopeQueryToFrameGraph(frameGraph, CopyIndex::HostToDevice);
        // With shared fences this is the fence that the source device signals; otherwise it is the
        // one that FinishDeviceToHost signals from the CPU.
        const VQ::RHI::Ptr<VQ::RHI::Fence>& fence = UseCrossDeviceFence() ? m_sourceDeviceFences[m_frameSlot] : m_destinationDeviceFences[m_frameSlot];
        if (fence)
        {
            frameGraph.WaitFence(*fence);
        }
    }

    // Builds the items that carry the staging bytes into the destination. It needs the results of
    // CompileResourcesDeviceToHost for the same frame slot.
    void CopyPass::CompileResourcesHostToDevice(const VQ::RHI::FrameGraphCompileContext& context)
    {
        const VQ::RHI::CopyItemType type = GetCopyItemType();
        const PassAttachmentBinding* destinationBinding = GetDestinationBinding();
        if (type == VQ::RHI::CopyItemType::Invalid || !destinationBinding || !destinationBinding->m_attachment)
        {
            for (PerAspectCopyInfo& entry : m_aspectCopies)
            {
                entry.m_hostToDeviceCopyItem = VQ::RHI::CopyItem();
            }
            return;
        }
        const VQ::Name destinationId = destinationBinding->m_attachment->GetAttachmentId();
        if (type == VQ::RHI::CopyItemType::Buffer || type == VQ::RHI::CopyItemType::ImageToBuffer)
        {
            // A buffer destination takes one run of bytes, so only the first entry is kept.
            m_aspectCopies.resize(1);
            PerAspectCopyInfo& entry = m_aspectCopies[0];
            const VQ::RHI::Buffer* destination = context.GetBuffer(destinationId);
            const VQ::Data::Instance<Buffer>& staging = GetHostToDeviceBuffer(entry);
            if (!destination || !staging)
            {
                entry.m_hostToDeviceCopyItem = VQ::RHI::CopyItem();
                return;
            }
            VQ::RHI::CopyBufferDescriptor copy;
            copy.m_sourceBuffer = staging->GetRHIBuffer();
            copy.m_sourceOffset = 0;
            copy.m_destinationBuffer = destination;
            copy.m_destinationOffset = 0;
            // In a CPU copy both staging buffers are made with the same byte count, so the first
            // one gives the size in each strategy. With 1000 staging bytes and a destination of
            // 600, 600 are copied.
            const VQ::Data::Instance<Buffer>& sized = entry.m_stagingBuffers[m_frameSlot];
            // What crossed over may be larger than the destination: it gets what fits.
            const uint64_t size = BufferCopySize(sized ? sized->GetBufferSize() : 0, 0, destination->GetDescriptor().m_byteCount, 0);
            if (RefuseOversizedBufferCopy(size, GetPathName().GetCStr()))
            {
                entry.m_hostToDeviceCopyItem = VQ::RHI::CopyItem();
                return;
            }
            copy.m_size = static_cast<uint32_t>(size);
            entry.m_hostToDeviceCopyItem = VQ::RHI::CopyItem(copy);
            return;
        }

        const VQ::RHI::Image* destination = context.GetImage(destinationId);
        if (!destination)
        {
            for (PerAspectCopyInfo& entry : m_aspectCopies)
            {
                entry.m_hostToDeviceCopyItem = VQ::RHI::CopyItem();
            }
            return;
        }
        const VQ::RHI::Format destinationFormat = destination->GetDescriptor().m_format;
        const VQStd::vector<VQ::RHI::ImageAspect> destinationAspects = AspectsOf(VQ::RHI::GetImageAspectFlags(destinationFormat));
        // Buffer bytes have no aspects of their own and count as one colour aspect, so a buffer
        // gives at most one copy into an image.
        const VQStd::vector<VQ::RHI::ImageAspect> sourceAspects = type == VQ::RHI::CopyItemType::Image
            ? AspectsOf(VQ::RHI::GetImageAspectFlags(m_sourceImageFormat))
            : VQStd::vector<VQ::RHI::ImageAspect>{ VQ::RHI::ImageAspect::Color };
        // Aspects are paired by index and those without a partner are dropped: a source with depth
        // and stencil going into a depth-only destination keeps one entry.
        m_aspectCopies.resize(std::min(sourceAspects.size(), destinationAspects.size()));
        for (size_t j = 0; j < m_aspectCopies.size(); ++j)
        {
            PerAspectCopyInfo& entry = m_aspectCopies[j];
            const VQ::Data::Instance<Buffer>& staging = GetHostToDeviceBuffer(entry);
            if (!staging)
            {
                entry.m_hostToDeviceCopyItem = VQ::RHI::CopyItem();
                continue;
            }
            VQ::RHI::CopyBufferToImageDescriptor copy;
            copy.m_sourceBuffer = staging->GetRHIBuffer();
            copy.m_sourceOffset = 0;
            if (type == VQ::RHI::CopyItemType::Image)
            {
                // Image rows lie in staging as the source device laid them out, which may include
                // padding, so pitch and size come from the layout stored by the first half.
                copy.m_sourceBytesPerRow = entry.m_subresourceLayout.m_bytesPerRow;
                copy.m_sourceBytesPerImage = entry.m_subresourceLayout.m_bytesPerImage;
                copy.m_sourceSize = entry.m_subresourceLayout.m_size;
                copy.m_sourceFormat = FindFormatForAspect(m_sourceImageFormat, sourceAspects[j]);
            }
            else
            {
                // Bytes from a buffer arrive as they were, so only the pass data can say how they
                // form rows and images. Their format is taken from the destination aspect that
                // they fill.
                copy.m_sourceBytesPerRow = m_copyData.m_bufferSourceBytesPerRow;
                copy.m_sourceBytesPerImage = m_copyData.m_bufferSourceBytesPerImage;
                copy.m_sourceSize = m_copyData.m_imageSourceSize;
                copy.m_sourceFormat = FindFormatForAspect(destinationFormat, destinationAspects[j]);
            }
            copy.m_destinationImage = destination;
            copy.m_destinationSubresource = VQ::RHI::ImageSubresource(m_copyData.m_imageDestinationSubresource.m_mipSlice,
                m_copyData.m_imageDestinationSubresource.m_arraySlice, destinationAspects[j]);
            copy.m_destinationOrigin = m_copyData.m_imageDestinationOrigin;
            entry.m_hostToDeviceCopyItem = VQ::RHI::CopyItem(copy);
        }
    }

    // The scope has already been made to wait for its fence in the setup step, so recording needs
    // no further synchronisation here.
    void CopyPass::BuildCommandListInternalHostToDevice(const VQ::RHI::FrameGraphExecuteContext& context)
    {
        SubmitCopies(context, false);
    }

    // On one device a single scope both reads the source and writes the destination, so the
    // attachments are declared with access for both.
    void CopyPass::SetupFrameGraphDependenciesSameDevice(VQ::RHI::FrameGraphInterface frameGraph)
    {
        DeclareAttachmentsToFrameGraph(frameGraph, PassSlotType::Uninitialized, VQ::RHI::ScopeAttachmentAccess::ReadWrite);
        AddScopeQueryToFrameGraph(frameGraph, CopyIndex::DeviceToHost);
    }

    // Rebuilds the copy item each frame, as the attachments may resolve to other objects than
    // before. The kind of copy is worked out anew too, and the method chosen either fills the item
    // or empties it.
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
            // Nothing to copy this frame: an item kept from an earlier one would name objects that frame released.
            m_sameDeviceCopyItem = VQ::RHI::CopyItem();
            break;
        }
    }

    // The queries begin and end even when no copy is submitted, which keeps the pairs complete for
    // each frame.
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
        // The attachments are dereferenced without a test because CompileResourcesSameDevice comes
        // here only for a valid copy type.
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
        // The rest of the source past its offset, whatever the settings' buffer size says, cut to the room the
        // destination has past its own: the whole source would reach past the end of either buffer.
        const uint64_t size = BufferCopySize(source->GetDescriptor().m_byteCount, descriptor.m_sourceOffset,
            destination->GetDescriptor().m_byteCount, descriptor.m_destinationOffset);
        if (RefuseOversizedBufferCopy(size, GetPathName().GetCStr()))
        {
            m_sameDeviceCopyItem = VQ::RHI::CopyItem();
            return;
        }
        descriptor.m_size = static_cast<uint32_t>(size);
        m_sameDeviceCopyItem = VQ::RHI::CopyItem(descriptor);
    }

    // Takes mip, origin and destination from the pass data but works out the extent from the
    // source, so the settings need not follow changes of the image size.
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
        // Looks at the source only: the destination has to offer that much room past its own
        // origin. For a source 1024 wide at mip 1 with origin 0, that is 512 texels.
        descriptor.m_sourceSize = SourceRegionSize(source->GetDescriptor().m_size, m_copyData);
        descriptor.m_destinationImage = destination;
        descriptor.m_destinationSubresource = m_copyData.m_imageDestinationSubresource;
        descriptor.m_destinationOrigin = m_copyData.m_imageDestinationOrigin;
        m_sameDeviceCopyItem = VQ::RHI::CopyItem(descriptor);
    }

    // A buffer has no extent, pitch or format of its own, so the pass data supplies the first two
    // and the destination image the third.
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
        // The bytes are taken to be in the destination's format already; the copy does not convert
        // them.
        descriptor.m_sourceFormat = destination->GetDescriptor().m_format;
        descriptor.m_sourceSize = m_copyData.m_imageSourceSize;
        descriptor.m_destinationImage = destination;
        descriptor.m_destinationSubresource = m_copyData.m_imageDestinationSubresource;
        descriptor.m_destinationOrigin = m_copyData.m_imageDestinationOrigin;
        m_sameDeviceCopyItem = VQ::RHI::CopyItem(descriptor);
    }

    // The reverse of CopyBufferToImage: the extent comes from the source mip, while the layout of
    // the rows in the buffer comes from the pass data.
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
        descriptor.m_sourceSize = SourceRegionSize(source->GetDescriptor().m_size, m_copyData);
        descriptor.m_destinationBuffer = destination;
        descriptor.m_destinationOffset = m_copyData.m_bufferDestinationOffset;
        // These pitches have to suit the region computed above, and the buffer needs room for all
        // of it past the destination offset.
        descriptor.m_destinationBytesPerRow = m_copyData.m_bufferDestinationBytesPerRow;
        descriptor.m_destinationBytesPerImage = m_copyData.m_bufferDestinationBytesPerImage;
        descriptor.m_destinationFormat = source->GetDescriptor().m_format;
        m_sameDeviceCopyItem = VQ::RHI::CopyItem(descriptor);
    }

    // Makes a query on first use and keeps it in the entry for later frames. Returns null without
    // a query system, and since nothing is stored then, the next call tries again.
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

    // Has to run in the setup step of the same scope that later begins the query. It is also the
    // place where the queries come to exist, because begin and end use only those already in the
    // entry.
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

    // Starts the enabled queries of one half of the copy. A query that was never made is passed
    // over without a warning.
    void CopyPass::BeginScopeQuery(const VQ::RHI::FrameGraphExecuteContext& context, CopyIndex copyIndex)
    {
        if (context.GetCommandListIndex() != 0)
        {
            VQ_Warning("CopyPass", false, "Cannot handle multiple CommandLists at the moment");
        }
        // The order must match the values of ScopeQueryType, which index m_queries; swapped, each
        // switch would control the other query.
        const bool enabled[] = { IsTimestampQueryEnabled(), IsPipelineStatisticsQueryEnabled() };
        QueryEntry& entry = GetQueryEntry(copyIndex);
        for (size_t type = 0; type < entry.m_queries.size(); ++type)
        {
            // The order of the tests matters: the query is begun for each enabled type, and the
            // warning flag is exchanged only after a failure. Tested earlier, it would be used up
            // by a success or stop later queries from starting.
            if (enabled[type] && entry.m_queries[type] && entry.m_queries[type]->BeginQuery(context) == QueryResultCode::Fail &&
                !s_beginScopeQueryWarned.exchange(true))
            {
                VQ_Warning("RenderPass", false,
                    "BeginScopeQuery failed. Make sure AddScopeQueryToFrameGraph was called in SetupFrameGraphDependencies for this pass: %s",
                    RTTI_GetTypeName());
            }
        }
    }

    // Applies the same tests as BeginScopeQuery, so the same queries are ended as were begun if
    // the switches stay unchanged in between.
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

    // Each half is measured on the device that runs it: the first on the source device, the second
    // on the destination. An unset index reads as the first device.
    int CopyPass::GetQueryDeviceIndex(CopyIndex copyIndex) const
    {
        const int32_t deviceIndex =
            copyIndex == CopyIndex::DeviceToHost ? m_copyData.m_sourceDeviceIndex : m_copyData.m_destinationDeviceIndex;
        return deviceIndex == -1 ? 0 : deviceIndex;
    }

    // Fetches the latest finished results of one half into its entry, where the result getters
    // find them. Disabled queries and those not made yet leave the entry as it is.
    void CopyPass::ReadbackScopeQueryResults(CopyIndex copyIndex)
    {
        QueryEntry& entry = GetQueryEntry(copyIndex);
        const int deviceIndex = GetQueryDeviceIndex(copyIndex);
        const VQ::RHI::Ptr<Query>& timestamp = entry.m_queries[static_cast<size_t>(ScopeQueryType::Timestamp)];
        if (IsTimestampQueryEnabled() && timestamp)
        {
            uint64_t ticks[2] = { 0, 0 };
            // A failed read may leave the array in any state, so both ticks are set back to 0 and
            // the stored result shows no elapsed time.
            if (timestamp->GetLatestResult(ticks, sizeof(ticks), deviceIndex) != QueryResultCode::Success)
            {
                ticks[0] = ticks[1] = 0;
            }
            // The queue class goes along with the ticks, since the rate at which they count can
            // depend on the queue.
            entry.m_timestampResult = TimestampResult(ticks[0], ticks[1], m_queueClass);
        }
        const VQ::RHI::Ptr<Query>& statistics = entry.m_queries[static_cast<size_t>(ScopeQueryType::PipelineStatistics)];
        if (IsPipelineStatisticsQueryEnabled() && statistics)
        {
            // A failed read writes nothing, so the earlier values stay.
            statistics->GetLatestResult(&entry.m_statisticsResult, sizeof(PipelineStatisticsResult), deviceIndex);
        }
    }

    // Reports the scope of a copy on one device, or the first half of one between devices. The
    // time of the second half stays in its own entry and is not added here.
    TimestampResult CopyPass::GetTimestampResultInternal() const
    {
        return m_queryEntries[static_cast<size_t>(CopyIndex::DeviceToHost)].m_timestampResult;
    }

    // As with the timestamps, these are the figures of the DeviceToHost entry alone.
    PipelineStatisticsResult CopyPass::GetPipelineStatisticsResultInternal() const
    {
        return m_queryEntries[static_cast<size_t>(CopyIndex::DeviceToHost)].m_statisticsResult;
    }
} // namespace VQ::RPI
