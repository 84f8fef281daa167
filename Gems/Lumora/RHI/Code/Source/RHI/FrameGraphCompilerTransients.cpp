// The frame-graph compiler's transient attachments: their lifetimes per
// device, widened for asynchronous queues and scope groups, their relaxed
// load and store actions, and the passes through the transient attachment pool.

#include <Lumora/RHI/FrameGraphCompiler.h>
#include <Lumora/RHI/RHIBudget.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/RHIUtils.h>
#include <Lumora/RHI/TransientAttachmentPool.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <array>

namespace VQ::RHI
{
    namespace
    {
        using Flags = FrameSchedulerCompileFlags;

        // The values travel in TransientCommand as plain numbers. Activations are numbered below
        // deactivations, so ordering by them within a scope makes an attachment before letting it
        // go when its first and last scope are the same.
        enum class TransientAction : uint32_t
        {
            ActivateImage = 0,
            ActivateBuffer = 1,
            DeactivateImage = 2,
            DeactivateBuffer = 3
        };

        // Gives zero when no RHI system is registered, so that loops over devices simply do not
        // run.
        int DeviceCount()
        {
            const RHISystemInterface* system = RHISystemInterface::Get();
            return system != nullptr ? system->GetDeviceCount() : 0;
        }

        // A range of scope indices, both ends included, in which queues of one device run without
        // waiting for each other. Within it, memory let go by a scope on one queue may still be in
        // use on another, so index order alone does not show that reuse is possible.
        struct AsyncWindow
        {
            uint32_t m_start = 0;
            uint32_t m_end = 0;
            // Number of transient uses per queue class inside the window, counted for the window's
            // own device.
            std::array<uint32_t, Scope::QueueClassCount> m_transientCounts{};
            // The queue whose transients keep their own lifetimes in this window. It is consulted
            // only while aliasing beside asynchronous queues is allowed.
            HardwareQueueClass m_queueClass = HardwareQueueClass::Graphics;
            //! Queues synchronise per device: the window is that of its first scope's device, and the scopes of
            //! other devices that sort inside it are not part of it.
            int m_deviceIndex = 0;
            //! The window's last scope on its device.
            uint32_t m_lastOnDevice = 0;
        };
    } // namespace

    // Turns lifetimes into activate and deactivate commands, sorts them, and replays them through
    // the pool in one or two passes. Afterwards it removes the device resources of attachments
    // that a device does not use.
    void FrameGraphCompiler::CompileTransientAttachments(FrameGraph& frameGraph, TransientAttachmentPool& pool,
        FrameSchedulerCompileFlags compileFlags, FrameSchedulerStatisticsFlags statisticsFlags)
    {
        const FrameGraphAttachmentDatabase& database = frameGraph.GetAttachmentDatabase();
        const VQStd::vector<BufferFrameAttachment*>& buffers = database.GetTransientBufferAttachments();
        const VQStd::vector<ImageFrameAttachment*>& images = database.GetTransientImageAttachments();
        if (buffers.empty() && images.empty())
        {
            return;
        }
        VQ_PROFILE_SCOPE(RHI, "FrameGraphCompiler: CompileTransientAttachments");
        // The adjustments come before any command is built, because the commands take their scope
        // indices from the first and last scopes that these calls move. The group step has to
        // follow the queue step, as it starts from the last scope found there: if the queue step
        // moves an end from scope 3 to 5 and the group of 5 runs to 6 on the same device, the
        // lifetime ends at 6.
        ExtendTransientAttachmentAsyncQueueLifetimes(frameGraph, compileFlags);
        ExtendTransientAttachmentGroupLifetimes(frameGraph, compileFlags);
        OptimizeTransientLoadStoreActions(frameGraph, compileFlags);

        const VQStd::vector<Scope*>& scopes = frameGraph.GetScopes();
        // The parameter order differs from the field order, where the scope index leads. The
        // attachment index counts within the buffer list or the image list, and the action tells
        // which one.
        const auto command = [](uint32_t attachmentIndex, TransientAction action, uint32_t scopeIndex)
        { return TransientCommand{ scopeIndex, uint32_t(action), attachmentIndex }; };

        VQStd::vector<TransientCommand> commands;
        // Room for one activation and one deactivation per attachment, which suffices for one
        // device; with more devices the vector may grow.
        commands.reserve(2 * (buffers.size() + images.size()));
        // Pairs of device and attachment index for attachments without a scope on that device.
        // They are filled only when aliasing is enabled and worked off after the pool passes.
        VQStd::vector<std::pair<int, uint32_t>> imageRemovals;
        VQStd::vector<std::pair<int, uint32_t>> bufferRemovals;
        if (CheckBitsAny(compileFlags, Flags::DisableAttachmentAliasing))
        {
            // Each device's pool makes a transient for the scopes of that device: one used on a device lives from
            // that device's first scope to its last; one that no scope uses, from the frame's first to its last.
            const uint32_t last = uint32_t(scopes.size()) - 1;
            // A first index of UINT32_MAX marks a device that has no scope in this frame. If
            // scopes 0 to 3 alternate between devices 0 and 1, the spans become 0 to 2 and 1 to 3.
            VQStd::vector<std::pair<uint32_t, uint32_t>> deviceSpans(size_t(std::max(DeviceCount(), 0)), { UINT32_MAX, 0 });
            for (uint32_t index = 0; index < scopes.size(); ++index)
            {
                const int deviceIndex = scopes[index]->GetDeviceIndex();
                // Scopes whose device index falls outside the known devices are left out, as they
                // would index past the vector.
                if (deviceIndex >= 0 && size_t(deviceIndex) < deviceSpans.size())
                {
                    deviceSpans[deviceIndex].first = std::min(deviceSpans[deviceIndex].first, index);
                    // Plain assignment is enough, since the indices ascend and the last one
                    // written is the largest.
                    deviceSpans[deviceIndex].second = index;
                }
            }
            // Adds one pair of commands for each device that uses the attachment, so one used on
            // two devices is activated and deactivated twice, each time in scopes of the device
            // concerned.
            const auto addWholeFrame = [&](const auto& attachments, TransientAction activate, TransientAction deactivate)
            {
                for (uint32_t index = 0; index < attachments.size(); ++index)
                {
                    bool used = false;
                    for (size_t deviceIndex = 0; deviceIndex < deviceSpans.size(); ++deviceIndex)
                    {
                        if (attachments[index]->GetFirstScope(int(deviceIndex)) != nullptr && deviceSpans[deviceIndex].first != UINT32_MAX)
                        {
                            commands.push_back(command(index, activate, deviceSpans[deviceIndex].first));
                            commands.push_back(command(index, deactivate, deviceSpans[deviceIndex].second));
                            used = true;
                        }
                    }
                    // A frame without scopes has none to make it in.
                    if (!used && !scopes.empty())
                    {
                        // The emptiness test also protects the last index: for an empty frame,
                        // size minus one wraps to UINT32_MAX, which names no scope.
                        commands.push_back(command(index, activate, 0));
                        commands.push_back(command(index, deactivate, last));
                    }
                }
            };
            addWholeFrame(buffers, TransientAction::ActivateBuffer, TransientAction::DeactivateBuffer);
            addWholeFrame(images, TransientAction::ActivateImage, TransientAction::DeactivateImage);
        }
        else
        {
            // Limits a lifetime to the scopes that need it. An attachment used on this device from
            // scope 2 to scope 5 is activated at 2 and deactivated at 5, which leaves its memory
            // open to others outside that range.
            const auto addLifetimes = [&commands, &command](const auto& attachments, int deviceIndex, TransientAction activate,
                                          TransientAction deactivate, VQStd::vector<std::pair<int, uint32_t>>& removals)
            {
                for (uint32_t index = 0; index < attachments.size(); ++index)
                {
                    const Scope* first = attachments[index]->GetFirstScope(deviceIndex);
                    const Scope* last = attachments[index]->GetLastScope(deviceIndex);
                    if (first != nullptr && last != nullptr)
                    {
                        commands.push_back(command(index, activate, first->GetIndex()));
                        commands.push_back(command(index, deactivate, last->GetIndex()));
                    }
                    else
                    {
                        removals.emplace_back(deviceIndex, index);
                    }
                }
            };
            for (int deviceIndex = 0; deviceIndex < DeviceCount(); ++deviceIndex)
            {
                addLifetimes(buffers, deviceIndex, TransientAction::ActivateBuffer, TransientAction::DeactivateBuffer, bufferRemovals);
                addLifetimes(images, deviceIndex, TransientAction::ActivateImage, TransientAction::DeactivateImage, imageRemovals);
            }
        }
        // RunTransientCommands moves through the scopes forward only, so the commands have to
        // ascend by scope index. One out of order would drive its scope counter past the end of
        // the list.
        std::sort(commands.begin(), commands.end());

        MultiDevice::DeviceMask memoryHintMask = 0;
        for (const auto& [deviceIndex, descriptor] : pool.GetDescriptor())
        {
            if (descriptor.m_heapParameters.m_type == HeapAllocationStrategy::MemoryHint)
            {
                // The one is cast before the shift so that the shift happens in the mask's own
                // type. Device 2 sets the value 4.
                memoryHintMask |= MultiDevice::DeviceMask(1) << deviceIndex;
            }
        }
        using PoolFlags = TransientAttachmentPoolCompileFlags;
        if (memoryHintMask != 0)
        {
            // For devices with the memory-hint strategy a dry pass goes first: it gathers
            // statistics over the same commands without allocating. It has to precede the real
            // pass for its figures to be there when memory is allocated.
            RunTransientCommands(frameGraph, pool, commands, PoolFlags::TrackStatistics | PoolFlags::NoResourceAllocation, memoryHintMask);
        }
        const bool statistics = CheckBitsAny(statisticsFlags, FrameSchedulerStatisticsFlags::GatherTransientAttachmentStatistics);
        // This pass covers the commands of all devices. The mask is passed along but has no effect
        // here, because it is tested only together with NoResourceAllocation.
        RunTransientCommands(frameGraph, pool, commands, statistics ? PoolFlags::TrackStatistics : PoolFlags::None, memoryHintMask);

        // With two devices and an image used on device 0 alone, the pair of device 1 and that
        // image is handled here. The image can be null if no activation produced one, and then
        // there is nothing to remove.
        for (const auto& [deviceIndex, index] : imageRemovals)
        {
            if (Image* image = images[index]->GetImage())
            {
                pool.RemoveDeviceImage(deviceIndex, image);
            }
        }
        for (const auto& [deviceIndex, index] : bufferRemovals)
        {
            if (Buffer* buffer = buffers[index]->GetBuffer())
            {
                pool.RemoveDeviceBuffer(deviceIndex, buffer);
            }
        }
    }

    // Replays sorted commands between Begin and End, opening and closing scopes in the pool as it
    // goes. A dry pass issues the same calls for the hinted devices but assigns no resource to an
    // attachment.
    void FrameGraphCompiler::RunTransientCommands(FrameGraph& frameGraph, TransientAttachmentPool& pool,
        const VQStd::vector<TransientCommand>& commands, TransientAttachmentPoolCompileFlags poolFlags, MultiDevice::DeviceMask memoryHintMask)
    {
        const FrameGraphAttachmentDatabase& database = frameGraph.GetAttachmentDatabase();
        const VQStd::vector<BufferFrameAttachment*>& buffers = database.GetTransientBufferAttachments();
        const VQStd::vector<ImageFrameAttachment*>& images = database.GetTransientImageAttachments();
        const VQStd::vector<Scope*>& scopes = frameGraph.GetScopes();
        const bool sizingPass = CheckBitsAny(poolFlags, TransientAttachmentPoolCompileFlags::NoResourceAllocation);

        // One mask per attachment with a bit for each device on which it is active now. The
        // assertions below use them to catch double activation and deactivation without
        // activation; a dry pass leaves them at zero.
        VQStd::vector<MultiDevice::DeviceMask> bufferMasks(buffers.size(), 0);
        VQStd::vector<MultiDevice::DeviceMask> imageMasks(images.size(), 0);
        pool.Begin(poolFlags);
        // Signed and wider than the scope index, so that -1 can stand for the position before
        // scope 0 and still compare correctly with any index.
        int64_t currentScope = -1;
        bool scopeBegun = false;
        for (const TransientCommand& command : commands)
        {
            const uint32_t attachmentIndex = command.m_attachmentIndex;
            const auto action = TransientAction(command.m_action);
            const uint32_t scopeIndex = command.m_scopeIndex;
            Scope& scope = *scopes[scopeIndex];
            const MultiDevice::DeviceMask bit = MultiDevice::DeviceMask(1) << scope.GetDeviceIndex();
            if (sizingPass && (memoryHintMask & bit) == 0)
            {
                // Skipped ahead of the scope walk, so a command for a device without the hint does
                // not by itself advance the pool.
                continue;
            }
            // Opens and closes the scopes in between as well, even those without commands or on
            // other devices. Going from scope 1 to scope 4 ends 1, begins and ends 2 and 3, then
            // begins 4. Scopes after the last command are not opened.
            while (currentScope != int64_t(scopeIndex))
            {
                if (scopeBegun)
                {
                    pool.EndScope();
                }
                ++currentScope;
                pool.BeginScope(*scopes[size_t(currentScope)]);
                scopeBegun = true;
            }

            switch (action)
            {
            case TransientAction::ActivateImage:
            {
                ImageFrameAttachment& attachment = *images[attachmentIndex];
                VQ_Assert((imageMasks[attachmentIndex] & bit) == 0, "DeviceImage has been activated already. %s", attachment.GetId().GetCStr());
                TransientImageDescriptor descriptor;
                descriptor.m_attachmentId = attachment.GetId();
                descriptor.m_imageDescriptor = attachment.GetImageDescriptor();
                descriptor.m_supportedQueueMask = attachment.GetSupportedQueueMask();
                // Declared outside the branch because the descriptor stores a pointer to it, which
                // has to stay valid until ActivateImage returns.
                ClearValue clearValue;
                const auto renderBits = ImageBindFlags::Color | ImageBindFlags::Depth | ImageBindFlags::Stencil;
                // Other images leave the pointer unset. Direct3D 12, for one, accepts an optimized
                // clear value only for render targets and depth-stencil resources.
                if (CheckBitsAny(descriptor.m_imageDescriptor.m_bindFlags, renderBits))
                {
                    clearValue = attachment.GetOptimizedClearValue(attachment.GetFirstDeviceIndex());
                    descriptor.m_optimizedClearValue = &clearValue;
                }
                Image* image = pool.ActivateImage(descriptor);
                // A null image leaves both the attachment and its active bit untouched, so a later
                // deactivation trips the assertion below unless the null RHI is in use.
                if (!sizingPass && image != nullptr)
                {
                    // From here on the attachment has a resource for this device, which the view
                    // phase of the compiler picks up.
                    attachment.SetResource(Ptr<Resource>(image), scope.GetDeviceIndex());
                    imageMasks[attachmentIndex] |= bit;
                }
                break;
            }
            case TransientAction::ActivateBuffer:
            {
                BufferFrameAttachment& attachment = *buffers[attachmentIndex];
                VQ_Assert((bufferMasks[attachmentIndex] & bit) == 0, "DeviceBuffer has been activated already. %s", attachment.GetId().GetCStr());
                TransientBufferDescriptor descriptor;
                descriptor.m_attachmentId = attachment.GetId();
                descriptor.m_bufferDescriptor = attachment.GetBufferDescriptor();
                Buffer* buffer = pool.ActivateBuffer(descriptor);
                if (!sizingPass && buffer != nullptr)
                {
                    attachment.SetResource(Ptr<Resource>(buffer), scope.GetDeviceIndex());
                    bufferMasks[attachmentIndex] |= bit;
                }
                break;
            }
            case TransientAction::DeactivateImage:
            {
                ImageFrameAttachment& attachment = *images[attachmentIndex];
                // A dry pass sets no bits, and with the null RHI an activation may yield no image,
                // so both are exempt from the check.
                VQ_Assert(sizingPass || (imageMasks[attachmentIndex] & bit) != 0 || IsNullRHI(), "DeviceImage is not active: %s",
                    attachment.GetId().GetCStr());
                pool.DeactivateImage(attachment.GetId());
                // Clearing the bit permits another activation of the same attachment on this
                // device.
                imageMasks[attachmentIndex] &= ~bit;
                break;
            }
            case TransientAction::DeactivateBuffer:
            {
                BufferFrameAttachment& attachment = *buffers[attachmentIndex];
                VQ_Assert(sizingPass || (bufferMasks[attachmentIndex] & bit) != 0 || IsNullRHI(), "DeviceBuffer is not active: %s",
                    attachment.GetId().GetCStr());
                pool.DeactivateBuffer(attachment.GetId());
                bufferMasks[attachmentIndex] &= ~bit;
                break;
            }
            }
        }
        // The walk leaves its last scope open, so it is closed here. With no commands, or with all
        // of them skipped, no scope was begun and there is none to end, yet Begin still gets its
        // matching End.
        if (scopeBegun)
        {
            pool.EndScope();
        }
        pool.End();
    }

    // Works in three steps: it moves the start of image lifetimes to a queue that supports all
    // their uses, finds the windows in which queues overlap, and widens the lifetimes of
    // transients used inside them. It depends on the links made by CompileQueueCentricScopeGraph;
    // with asynchronous queues disabled there are no such windows.
    void FrameGraphCompiler::ExtendTransientAttachmentAsyncQueueLifetimes(FrameGraph& frameGraph, FrameSchedulerCompileFlags compileFlags)
    {
        if (CheckBitsAny(compileFlags, Flags::DisableAsyncQueues))
        {
            return;
        }
        VQ_PROFILE_SCOPE(RHI, "FrameGraphCompiler: ExtendTransientAttachmentAsyncQueueLifetimes");
        const FrameGraphAttachmentDatabase& database = frameGraph.GetAttachmentDatabase();
        const VQStd::vector<Scope*>& scopes = frameGraph.GetScopes();

        // Aliasing starts on a queue that can do all the attachment's work.
        for (ImageFrameAttachment* attachment : database.GetTransientImageAttachments())
        {
            for (int deviceIndex = 0; deviceIndex < DeviceCount(); ++deviceIndex)
            {
                Scope* first = attachment->GetFirstScope(deviceIndex);
                if (first == nullptr)
                {
                    continue;
                }
                const HardwareQueueClass capable = GetMostCapableHardwareQueue(attachment->GetSupportedQueueMask());
                if (first->GetHardwareQueueClass() == capable)
                {
                    continue;
                }
                if (Scope* producer = first->FindCapableCrossQueueProducer(capable))
                {
                    // Activation then happens in the producer's scope, ahead of the first use. If
                    // compute scope 4 uses the image first, graphics is the capable queue, and
                    // graphics scope 2 is the producer found, the lifetime starts at 2.
                    attachment->m_scopeInfos[deviceIndex].m_firstScope = producer;
                }
                else
                {
                    // Without such a producer the compile goes on and the lifetime keeps its
                    // original start.
                    const char* queueName = GetHardwareQueueClassName(capable);
                    VQ_Warning("FrameGraphCompiler", false,
                        "Could not find a %s queue producer scope to begin aliasing attachment '%s'. This can be remedied by having a %s scope "
                        "earlier in the frame (or as the root of the frame graph).",
                        queueName, attachment->GetId().GetCStr(), queueName);
                }
            }
        }

        // Windows in which another queue runs without synchronising with the scope's queue.
        const uint32_t scopeCount = uint32_t(scopes.size());
        VQStd::vector<AsyncWindow> windows;
        // Per device: a window of one device does not hide a window of another that starts inside it.
        VQStd::vector<int> devices;
        for (const Scope* scope : scopes)
        {
            if (std::find(devices.begin(), devices.end(), scope->GetDeviceIndex()) == devices.end())
            {
                devices.push_back(scope->GetDeviceIndex());
            }
        }
        for (const int deviceIndex : devices)
        {
            // The header has no increment because the body advances the position itself, by one
            // scope or to just past a window it found. The next window of this device therefore
            // starts after the previous one.
            for (uint32_t position = 0; position < scopeCount;)
            {
                const Scope& scope = *scopes[position];
                if (scope.GetDeviceIndex() != deviceIndex)
                {
                    ++position;
                    continue;
                }
                uint32_t end = 0;
                bool found = false;
                for (size_t queueClass = 0; queueClass < Scope::QueueClassCount; ++queueClass)
                {
                    if (HardwareQueueClass(queueClass) == scope.GetHardwareQueueClass())
                    {
                        continue;
                    }
                    // A window can open only at a scope that directly feeds another queue; the
                    // other queues are examined one by one.
                    const Scope* consumer = scope.GetConsumerByQueue(HardwareQueueClass(queueClass));
                    if (consumer == nullptr)
                    {
                        continue;
                    }
                    // Stands for a queue that never links back: its window would reach the last
                    // scope of the frame. That value counts only if some other queue does link
                    // back, because without any return no window is recorded.
                    uint32_t windowEnd = scopeCount;
                    // Follows the other queue until one of its scopes feeds the starting queue
                    // again. If graphics scope 1 feeds compute 2, and compute 4 feeds graphics 6,
                    // the walk visits 2 and on to 4, stops at 6, and the window is 1 to 5.
                    for (const Scope* walk = consumer; walk != nullptr; walk = walk->GetConsumerOnSameQueue())
                    {
                        if (const Scope* back = walk->GetConsumerByQueue(scope.GetHardwareQueueClass()))
                        {
                            windowEnd = back->GetIndex();
                            found = true;
                            break;
                        }
                    }
                    // The window lasts until the slowest of the queues is back, hence the maximum.
                    end = std::max(end, windowEnd - 1);
                }
                if (!found)
                {
                    ++position;
                    continue;
                }
                AsyncWindow& window = windows.emplace_back();
                window.m_start = scope.GetIndex();
                window.m_end = end;
                window.m_deviceIndex = scope.GetDeviceIndex();
                window.m_lastOnDevice = window.m_start;
                // Scopes of other devices are skipped both in the counts and for the last scope.
                // In a window of 1 to 5 where scope 5 belongs to another device, lifetimes are
                // stretched to 4 at most, a scope in which this device's pool can release them.
                for (uint32_t index = window.m_start; index <= end && index < scopeCount; ++index)
                {
                    if (scopes[index]->GetDeviceIndex() != window.m_deviceIndex)
                    {
                        continue;
                    }
                    window.m_transientCounts[size_t(scopes[index]->GetHardwareQueueClass())] += uint32_t(scopes[index]->GetTransientAttachments().size());
                    window.m_lastOnDevice = index;
                }
                position = end + 1;
            }
        }

        // When this flag is set no queue is spared, and the transients used in a window are
        // widened whatever their queue.
        const bool exemptNone = CheckBitsAny(compileFlags, Flags::DisableAttachmentAliasingAsyncQueue);
        if (!exemptNone)
        {
            for (AsyncWindow& window : windows)
            {
                size_t chosen = 0;
                for (size_t queueClass = 1; queueClass < Scope::QueueClassCount; ++queueClass)
                {
                    // The queue with the most transient uses is spared, which keeps the most
                    // chances for aliasing. Its scopes run in order among themselves, so they can
                    // share memory with each other, while the widened attachments of the other
                    // queues cover the whole window. The strict comparison lets the lower class
                    // win a tie: counts of 2 and 2 choose class 0.
                    if (window.m_transientCounts[queueClass] > window.m_transientCounts[chosen])
                    {
                        chosen = queueClass;
                    }
                }
                window.m_queueClass = HardwareQueueClass(chosen);
            }
        }

        for (uint32_t position = 0; position < scopeCount; ++position)
        {
            Scope& scope = *scopes[position];
            for (const AsyncWindow& window : windows)
            {
                if (position < window.m_start || position > window.m_end || scope.GetDeviceIndex() != window.m_deviceIndex)
                {
                    continue;
                }
                if (!exemptNone && window.m_queueClass == scope.GetHardwareQueueClass())
                {
                    continue;
                }
                for (ScopeAttachment* use : scope.GetTransientAttachments())
                {
                    // Taken by reference, so the changes below alter the attachment's lifetime for
                    // this device and show up in the commands built later.
                    FrameAttachment::ScopeInfo& info = use->GetFrameAttachment().m_scopeInfos[scope.GetDeviceIndex()];
                    // The two tests only ever widen. A lifetime of 3 to 4 in a window of 1 to 5
                    // becomes 1 to 5 if scope 5 is on this device, while one that already starts
                    // at 0 keeps its start.
                    if (info.m_firstScope == nullptr || window.m_start < info.m_firstScope->GetIndex())
                    {
                        info.m_firstScope = scopes[window.m_start];
                    }
                    if (info.m_lastScope == nullptr || info.m_lastScope->GetIndex() < window.m_lastOnDevice)
                    {
                        info.m_lastScope = scopes[window.m_lastOnDevice];
                    }
                }
            }
        }
    }

    // Moves the end of a lifetime to the end of the group that its last scope belongs to, so that
    // the memory is not given to another attachment while later scopes of that group are still to
    // come. The start is left alone.
    void FrameGraphCompiler::ExtendTransientAttachmentGroupLifetimes(FrameGraph& frameGraph, FrameSchedulerCompileFlags compileFlags)
    {
        if (CheckBitsAny(compileFlags, Flags::DisableGroupLifetimeExtension))
        {
            return;
        }
        const VQStd::vector<Scope*>& scopes = frameGraph.GetScopes();
        const auto extend = [&scopes](const auto& attachments)
        {
            for (FrameAttachment* attachment : attachments)
            {
                for (int deviceIndex = 0; deviceIndex < DeviceCount(); ++deviceIndex)
                {
                    Scope* last = attachment->GetLastScope(deviceIndex);
                    if (last == nullptr)
                    {
                        // No scope on this device uses the attachment, so there is no lifetime to
                        // extend.
                        continue;
                    }
                    // A group may hold the scopes of several devices: the lifetime on this device ends in the
                    // group's last scope of this device, where the pool of this device can let it go.
                    for (size_t next = last->GetIndex() + 1;
                         next < scopes.size() && scopes[next]->GetFrameGraphGroupId() == last->GetFrameGraphGroupId(); ++next)
                    {
                        // Moving the end inside the loop does not disturb the loop's group test,
                        // since the new scope has already passed it. The walk stops at the first
                        // scope of another group, so it counts on group members being adjacent.
                        // With a group of scopes 4 to 6, a last use at 4, and 6 on another device,
                        // the end becomes 5.
                        if (scopes[next]->GetDeviceIndex() == deviceIndex)
                        {
                            last = scopes[next];
                        }
                    }
                    attachment->m_scopeInfos[deviceIndex].m_lastScope = last;
                }
            }
        };
        const FrameGraphAttachmentDatabase& database = frameGraph.GetAttachmentDatabase();
        extend(database.GetTransientBufferAttachments());
        extend(database.GetTransientImageAttachments());
    }

    // Relaxes actions at the two ends of a transient's life on each device. Its memory holds
    // nothing worth loading before the first use, and nothing reads it after the last, so neither
    // transfer is needed.
    void FrameGraphCompiler::OptimizeTransientLoadStoreActions(FrameGraph& frameGraph, FrameSchedulerCompileFlags compileFlags)
    {
        if (CheckBitsAny(compileFlags, Flags::DisableLoadStoreOptimization))
        {
            return;
        }
        const auto relax = [](const auto& attachments)
        {
            for (auto* attachment : attachments)
            {
                for (int deviceIndex = 0; deviceIndex < DeviceCount(); ++deviceIndex)
                {
                    if (auto* first = attachment->GetFirstScopeAttachment(deviceIndex))
                    {
                        AttachmentLoadStoreAction& action = first->m_descriptor.m_loadStoreAction;
                        // A clear is kept because it gives the attachment defined contents; any
                        // other load action, such as a load, becomes DontCare. Stencil has its own
                        // action and is tested separately, so one can stay a clear while the other
                        // is relaxed.
                        if (action.m_loadAction != AttachmentLoadAction::Clear)
                        {
                            action.m_loadAction = AttachmentLoadAction::DontCare;
                        }
                        if (action.m_loadActionStencil != AttachmentLoadAction::Clear)
                        {
                            action.m_loadActionStencil = AttachmentLoadAction::DontCare;
                        }
                    }
                    // An attachment used once on a device has the same first and last use, which
                    // then gets both changes. Uses in between keep their actions, as they pass
                    // contents on.
                    if (auto* last = attachment->GetLastScopeAttachment(deviceIndex))
                    {
                        last->m_descriptor.m_loadStoreAction.m_storeAction = AttachmentStoreAction::DontCare;
                        last->m_descriptor.m_loadStoreAction.m_storeActionStencil = AttachmentStoreAction::DontCare;
                    }
                }
            }
        };
        const FrameGraphAttachmentDatabase& database = frameGraph.GetAttachmentDatabase();
        relax(database.GetTransientBufferAttachments());
        relax(database.GetTransientImageAttachments());
    }
} // namespace VQ::RHI
