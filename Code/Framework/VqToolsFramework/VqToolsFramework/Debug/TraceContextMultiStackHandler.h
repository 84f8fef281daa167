#pragma once
// Keeps the trace-context entries of every thread that pushes, one stack per
// thread. Events arrive on whichever thread sends them while a host reads the
// stacks from another, so one lock guards the map and the stacks in it, and a
// reader gets a copy of a stack: it stays readable while its thread goes on
// pushing and popping.

#include <VqToolsFramework/Debug/TraceContextBus.h>
#include <VqToolsFramework/Debug/TraceContextStack.h>

#include <VqCore/std/containers.h>

#include <memory>
#include <mutex>

namespace VqToolsFramework::Debug
{
    class TraceContextMultiStackHandler : public TraceContextBus::Handler
    {
    public:
        TraceContextMultiStackHandler();
        ~TraceContextMultiStackHandler() override;

        void PushStringEntry(VQStd::thread_id threadId, const char* key, const char* value) override;
        void PushBoolEntry(VQStd::thread_id threadId, const char* key, bool value) override;
        void PushIntEntry(VQStd::thread_id threadId, const char* key, VQ::s64 value) override;
        void PushUintEntry(VQStd::thread_id threadId, const char* key, VQ::u64 value) override;
        void PushFloatEntry(VQStd::thread_id threadId, const char* key, float value) override;
        void PushDoubleEntry(VQStd::thread_id threadId, const char* key, double value) override;
        void PushUuidEntry(VQStd::thread_id threadId, const char* key, const VQ::Uuid* value) override;
        void PopEntry(VQStd::thread_id threadId) override;

        size_t GetStackCount() const;
        //! The thread of the index-th stack in map order; a null id past the end.
        VQStd::thread_id GetStackId(size_t index) const;
        //! A copy of the index-th stack in map order, as it is now; empty past the end.
        std::shared_ptr<const TraceContextStackInterface> GetStack(size_t index) const;
        //! A copy of the calling thread's stack, as it is now; empty when it never pushed.
        std::shared_ptr<const TraceContextStackInterface> GetCurrentStack() const;
        //! Creates the thread's stack on first use. The stack itself is changed
        //! under the handler's lock only, by the events.
        std::shared_ptr<TraceContextStack> GetStackByThreadId(VQStd::thread_id threadId);

    private:
        std::shared_ptr<TraceContextStack>& StackOf(VQStd::thread_id threadId);
        //! Applies one change to the thread's stack under the lock.
        template<class Edit>
        void Apply(VQStd::thread_id threadId, const Edit& edit);

        mutable std::mutex m_mutex;
        VQStd::unordered_map<VQStd::thread_id, std::shared_ptr<TraceContextStack>> m_stacks;
    };
} // namespace VqToolsFramework::Debug
