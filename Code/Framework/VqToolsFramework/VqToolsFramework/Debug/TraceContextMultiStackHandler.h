#pragma once
// Keeps the trace-context entries of every thread that pushes, one stack per
// thread. Stacks are changed inside bus events only; readers take no lock.

#include <VqToolsFramework/Debug/TraceContextBus.h>
#include <VqToolsFramework/Debug/TraceContextStack.h>

#include <VqCore/std/containers.h>

#include <memory>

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

        size_t GetStackCount() const { return m_stacks.size(); }
        //! The thread of the index-th stack in map order; a null id past the end.
        VQStd::thread_id GetStackId(size_t index) const;
        std::shared_ptr<const TraceContextStackInterface> GetStack(size_t index) const;
        //! The calling thread's stack; empty when it never pushed.
        std::shared_ptr<const TraceContextStackInterface> GetCurrentStack() const;
        //! Creates the thread's stack on first use.
        std::shared_ptr<TraceContextStack> GetStackByThreadId(VQStd::thread_id threadId);

    private:
        VQStd::unordered_map<VQStd::thread_id, std::shared_ptr<TraceContextStack>> m_stacks;
    };
} // namespace VqToolsFramework::Debug
