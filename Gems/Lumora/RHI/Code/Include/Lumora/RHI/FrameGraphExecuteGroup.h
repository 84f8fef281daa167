#pragma once
// A set of execute contexts that the frame scheduler begins, records and ends
// together, on job workers when its policy is parallel. Back ends derive from
// it and create the groups of a frame in FrameGraphExecuter::BeginInternal.
// Contexts may be begun and ended on several threads at once; the counters are
// interlocked.

#include <Lumora/RHI/FrameGraphExecuteContext.h>
#include <Lumora/RHI/FrameSchedulerDescriptor.h>

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <atomic>
#include <memory>

namespace VQ::RHI
{
    class FrameGraphExecuteGroup
    {
        friend class FrameGraphExecuter;

    public:
        VQ_RTTI(FrameGraphExecuteGroup, "{E7A2D4C1-6B38-4F95-9A0D-3C5E1B7F9D24}");

        //! One scope split over command lists: context i records its share of the items.
        struct InitRequest
        {
            ScopeId m_scopeId;
            int m_deviceIndex = 0;
            uint32_t m_submitCount = 0;
            CommandList* const* m_commandLists = nullptr;
            uint32_t m_commandListCount = 0;
            JobPolicy m_jobPolicy = JobPolicy::Serial;
        };

        //! Several scopes recorded one after the other into one command list.
        struct InitMergedRequest
        {
            struct ScopeEntry
            {
                ScopeId m_scopeId;
                uint32_t m_submitCount = 0;
            };

            CommandList* m_commandList = nullptr;
            int m_deviceIndex = 0;
            const ScopeEntry* m_scopeEntries = nullptr;
            uint32_t m_scopeCount = 0;
        };

        virtual ~FrameGraphExecuteGroup() = default;

        void Init(const InitRequest& request);
        void Init(const InitMergedRequest& request);

        uint32_t GetContextCount() const { return uint32_t(m_contexts.size()); }
        //! What the back end submits: the contexts' scopes and command lists.
        const FrameGraphExecuteContext& GetContext(uint32_t index) const { return m_contexts[index]; }
        //! Null, after an assertion, for a context that was begun before: each context is recorded once.
        FrameGraphExecuteContext* BeginContext(uint32_t index);
        void EndContext(uint32_t index);
        JobPolicy GetJobPolicy() const { return m_jobPolicy; }
        bool IsComplete() const { return uint32_t(m_endedContextCount.load()) == m_contexts.size(); }
        bool IsSubmittable() const { return m_isSubmittable.load(); }

    protected:
        FrameGraphExecuteGroup() = default;

        virtual void BeginInternal() {}
        virtual void BeginContextInternal(FrameGraphExecuteContext& context, uint32_t index)
        {
            (void)context;
            (void)index;
        }
        virtual void EndContextInternal(FrameGraphExecuteContext& context, uint32_t index)
        {
            (void)context;
            (void)index;
        }
        virtual void EndInternal() {}

    private:
        //! True, with an assertion, when the group already has its contexts.
        bool RefuseSecondInit() const;

        JobPolicy m_jobPolicy = JobPolicy::Serial;
        VQStd::vector<FrameGraphExecuteContext> m_contexts;
        //! One flag per context, set by its first end: a second end of the same context is refused rather than
        //! counted, since counting it would complete the group while another context still records.
        std::unique_ptr<std::atomic<bool>[]> m_contextEnded;
        //! One flag per context, set by its first begin.
        std::unique_ptr<std::atomic<bool>[]> m_contextBegun;
        std::atomic<int32_t> m_activeContextCount{ 0 };
        std::atomic<int32_t> m_endedContextCount{ 0 };
        std::atomic<bool> m_isSubmittable{ false };
        //! Set by the executer's first BeginGroup of the group, before the back end's begin runs.
        std::atomic<bool> m_beginBegun{ false };
        //! Set by the executer's first EndGroup of the group, before the back end's end runs.
        std::atomic<bool> m_endBegun{ false };
    };
} // namespace VQ::RHI
