#pragma once
// Keeps the trace-context entries of one thread.

#include <VqToolsFramework/Debug/TraceContextBus.h>
#include <VqToolsFramework/Debug/TraceContextStack.h>

namespace VqToolsFramework::Debug
{
    class TraceContextSingleStackHandler : public TraceContextBus::Handler
    {
    public:
        //! Takes the events of the constructing thread.
        TraceContextSingleStackHandler();
        explicit TraceContextSingleStackHandler(VQStd::thread_id threadId);
        ~TraceContextSingleStackHandler() override;

        void PushStringEntry(VQStd::thread_id threadId, const char* key, const char* value) override;
        void PushBoolEntry(VQStd::thread_id threadId, const char* key, bool value) override;
        void PushIntEntry(VQStd::thread_id threadId, const char* key, VQ::s64 value) override;
        void PushUintEntry(VQStd::thread_id threadId, const char* key, VQ::u64 value) override;
        void PushFloatEntry(VQStd::thread_id threadId, const char* key, float value) override;
        void PushDoubleEntry(VQStd::thread_id threadId, const char* key, double value) override;
        void PushUuidEntry(VQStd::thread_id threadId, const char* key, const VQ::Uuid* value) override;
        void PopEntry(VQStd::thread_id threadId) override;

        VQStd::thread_id GetStackThreadId() const { return m_threadId; }
        const TraceContextStackInterface& GetStack() const { return m_stack; }

    private:
        TraceContextStack m_stack;
        VQStd::thread_id m_threadId;
    };
} // namespace VqToolsFramework::Debug
