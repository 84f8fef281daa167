#pragma once
// Owns the execute groups of a frame and submits them to the GPU strictly in
// group order, whatever order they finish in: EndGroup may be called from any
// worker, and from the back end's submission; one thread at a time submits
// every finished group at the head of the pending queue, with the executer's
// mutex released across each submission. The back end creates the groups in
// BeginInternal through AddGroup and submits them in SubmitGroupInternal.

#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/FrameGraphExecuteGroup.h>
#include <Lumora/RHI/Object.h>

#include <VqCore/std/containers.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <span>

namespace VQ::RHI
{
    struct FrameGraphExecuterDescriptor
    {
        VQStd::unordered_map<int, ConstPtr<PlatformLimitsDescriptor>> m_platformLimitsDescriptors;
    };

    class FrameGraphExecuter : public Object
    {
    public:
        VQ_RTTI(FrameGraphExecuter, "{5B9C1E73-2A4D-4F08-B6E3-8D0A7C2F1E59}", Object);

        ResultCode Init(const FrameGraphExecuterDescriptor& descriptor);
        //! Asserts when groups were never submitted.
        void Shutdown() override;

        //! The back end creates the frame's groups.
        void Begin(const FrameGraph& frameGraph);
        //! Destroys the groups; asserts when some were never submitted.
        void End();

        uint32_t GetGroupCount() const { return uint32_t(m_groups.size()); }
        std::span<const std::unique_ptr<FrameGraphExecuteGroup>> GetGroups() const { return m_groups; }
        //! Null when the group's hook ended the frame or stopped the executer, destroying the group.
        FrameGraphExecuteGroup* BeginGroup(uint32_t index);
        void EndGroup(uint32_t index);

        void SetJobPolicy(JobPolicy jobPolicy) { m_jobPolicy = jobPolicy; }
        JobPolicy GetJobPolicy() const { return m_jobPolicy; }
        const FrameGraphExecuterDescriptor& GetDescriptor() const { return m_descriptor; }

    protected:
        FrameGraphExecuter() = default;

        //! Appends a group to the frame's groups and to the tail of the pending queue.
        template<class GroupT>
        GroupT& AddGroup()
        {
            auto group = std::make_unique<GroupT>();
            GroupT& added = *group;
            m_pendingGroups.push_back(group.get());
            m_groups.push_back(std::move(group));
            return added;
        }

        virtual ResultCode InitInternal(const FrameGraphExecuterDescriptor& descriptor) = 0;
        virtual void ShutdownInternal() = 0;
        virtual void BeginInternal(const FrameGraph& frameGraph) = 0;
        virtual void SubmitGroupInternal(FrameGraphExecuteGroup& group) = 0;
        virtual void EndInternal() = 0;

    private:
        JobPolicy m_jobPolicy = JobPolicy::Serial;
        std::mutex m_pendingMutex;
        std::deque<FrameGraphExecuteGroup*> m_pendingGroups;
        //! A thread is submitting the head of the queue (guarded by m_pendingMutex).
        bool m_submitting = false;
        VQStd::vector<std::unique_ptr<FrameGraphExecuteGroup>> m_groups;
        FrameGraphExecuterDescriptor m_descriptor;
        bool m_isInitialized = false;
        //! The back end's start is running.
        bool m_isInitializing = false;
        //! How many times End or Shutdown destroyed the groups: a group's hook may do either.
        std::atomic<uint64_t> m_groupsDestroyed{ 0 };
    };
} // namespace VQ::RHI
