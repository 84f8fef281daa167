/*
 * Both pools derive their log names from the device index that InitInternal stores, so
 * InitInternal has to run before another hook for the names to be right. The result the log
 * returns is the hook's result, which is how a test makes a hook fail. A started expansion parks
 * its completion callback until CompleteExpansions runs it, unless the pool is set to complete at
 * once.
 */
#include <RHI/TestImagePool.h>

#include <Lumora/RHI/Device.h>

#include <string>

namespace VqTest::Rhi
{
    using namespace VQ::RHI;

    ResultCode TestDeviceImagePool::InitInternal(Device& device, const ImagePoolDescriptor&)
    {
        m_deviceIndex = device.GetDeviceIndex();
        return m_log.Record("ImagePool" + std::to_string(m_deviceIndex) + ".InitInternal");
    }

    ResultCode TestDeviceImagePool::UpdateImageContentsInternal(const DeviceImageUpdateRequest& request)
    {
        // Stored before recording, so the request is kept even when the log makes the hook fail.
        m_lastUpdate = request;
        return m_log.Record("ImagePool" + std::to_string(m_deviceIndex) + ".UpdateImageContentsInternal");
    }

    ResultCode TestDeviceImagePool::InitImageInternal(const DeviceImageInitRequest&)
    {
        return m_log.Record("ImagePool" + std::to_string(m_deviceIndex) + ".InitImageInternal");
    }

    void TestDeviceStreamingImagePool::RunOnce(VQStd::function<void()>& work)
    {
        if (work)
        {
            // The work is moved out and the member cleared before the call, so the work may set a
            // new hook for next time without replacing the function that is running.
            const VQStd::function<void()> taken = std::move(work);
            work = nullptr;
            taken();
        }
    }

    ResultCode TestDeviceStreamingImagePool::InitInternal(Device& device, const StreamingImagePoolDescriptor&)
    {
        m_deviceIndex = device.GetDeviceIndex();
        return m_log.Record(Call("InitInternal"));
    }

    ResultCode TestDeviceStreamingImagePool::InitImageInternal(const DeviceStreamingImageInitRequest& request)
    {
        return m_log.Record(Call("InitImageInternal " + std::to_string(request.m_tailMipSlices.size())));
    }

    ResultCode TestDeviceStreamingImagePool::ExpandImageInternal(const DeviceStreamingImageExpandRequest& request)
    {
        const ResultCode result = m_log.Record(Call("ExpandImageInternal " + std::to_string(request.m_mipSlices.size())));
        // A failed expansion leaves the earlier slices, the waiting callbacks and the one-time
        // work as they were.
        if (result == ResultCode::Success)
        {
            m_lastExpandedSlices.clear();
            for (const StreamingImageMipSlice& slice : request.m_mipSlices)
            {
                // Keeps addresses, not copies, so they can be read only as long as the caller's
                // slices live.
                m_lastExpandedSlices.push_back(&slice);
            }
            // Runs before this callback is parked, so a CompleteExpansions inside the work
            // finishes earlier expansions but not this one.
            RunOnce(m_duringNextExpansion);
            if (m_completesWhileExpanding)
            {
                // Last: the completion may shut this pool down.
                if (request.m_completeCallback)
                {
                    request.m_completeCallback();
                }
                return result;
            }
            m_pendingCompletions.push_back(request.m_completeCallback);
        }
        return result;
    }

    ResultCode TestDeviceStreamingImagePool::TrimImageInternal(DeviceImage&, uint32_t targetMipLevel)
    {
        // Runs before the log is asked, so it happens even for a trim that fails, and what it
        // records comes ahead of the trim.
        RunOnce(m_duringNextTrim);
        return m_log.Record(Call("TrimImageInternal " + std::to_string(targetMipLevel)));
    }

    ResultCode TestDeviceStreamingImagePool::SetMemoryBudgetInternal(uint64_t budgetInBytes)
    {
        return m_log.Record(Call("SetMemoryBudgetInternal " + std::to_string(budgetInBytes)));
    }

    void TestDeviceStreamingImagePool::CompleteExpansions()
    {
        std::vector<VQStd::function<void()>> completions;
        // Swapping into a local list lets a completion start another expansion without disturbing
        // the loop; the new callback waits for the next call.
        completions.swap(m_pendingCompletions);
        for (const VQStd::function<void()>& completion : completions)
        {
            completion();
        }
    }

    void TestDeviceStreamingImagePool::SetBudgetOfHeaps(uint64_t budgetInBytes)
    {
        for (HeapMemoryUsage& usage : m_memoryUsage.m_memoryUsagePerLevel)
        {
            usage.m_budgetInBytes = budgetInBytes;
        }
    }

    void TestDeviceStreamingImagePool::SetUsedResidentBytes(uint64_t bytes)
    {
        // Replaces the figure instead of adding to it; the other levels stay unchanged.
        m_memoryUsage.m_memoryUsagePerLevel[static_cast<size_t>(HeapMemoryLevel::Device)].m_usedResidentInBytes = bytes;
    }
} // namespace VqTest::Rhi
