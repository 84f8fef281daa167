#include <VqToolsFramework/Debug/TraceContextMultiStackHandler.h>

#include <iterator>

namespace VqToolsFramework::Debug
{
    TraceContextMultiStackHandler::TraceContextMultiStackHandler()
    {
        m_stacks.max_load_factor(4.0f);
        BusConnect();
    }

    TraceContextMultiStackHandler::~TraceContextMultiStackHandler()
    {
        BusDisconnect();
    }

    void TraceContextMultiStackHandler::PushStringEntry(VQStd::thread_id threadId, const char* key, const char* value)
    {
        GetStackByThreadId(threadId)->PushStringEntry(key, value);
    }

    void TraceContextMultiStackHandler::PushBoolEntry(VQStd::thread_id threadId, const char* key, bool value)
    {
        GetStackByThreadId(threadId)->PushBoolEntry(key, value);
    }

    void TraceContextMultiStackHandler::PushIntEntry(VQStd::thread_id threadId, const char* key, VQ::s64 value)
    {
        GetStackByThreadId(threadId)->PushIntEntry(key, value);
    }

    void TraceContextMultiStackHandler::PushUintEntry(VQStd::thread_id threadId, const char* key, VQ::u64 value)
    {
        GetStackByThreadId(threadId)->PushUintEntry(key, value);
    }

    void TraceContextMultiStackHandler::PushFloatEntry(VQStd::thread_id threadId, const char* key, float value)
    {
        GetStackByThreadId(threadId)->PushFloatEntry(key, value);
    }

    void TraceContextMultiStackHandler::PushDoubleEntry(VQStd::thread_id threadId, const char* key, double value)
    {
        GetStackByThreadId(threadId)->PushDoubleEntry(key, value);
    }

    void TraceContextMultiStackHandler::PushUuidEntry(VQStd::thread_id threadId, const char* key, const VQ::Uuid* value)
    {
        GetStackByThreadId(threadId)->PushUuidEntry(key, value);
    }

    void TraceContextMultiStackHandler::PopEntry(VQStd::thread_id threadId)
    {
        GetStackByThreadId(threadId)->PopEntry();
    }

    VQStd::thread_id TraceContextMultiStackHandler::GetStackId(size_t index) const
    {
        return index < m_stacks.size() ? std::next(m_stacks.begin(), static_cast<std::ptrdiff_t>(index))->first : VQStd::thread_id();
    }

    std::shared_ptr<const TraceContextStackInterface> TraceContextMultiStackHandler::GetStack(size_t index) const
    {
        return index < m_stacks.size() ? std::next(m_stacks.begin(), static_cast<std::ptrdiff_t>(index))->second : nullptr;
    }

    std::shared_ptr<const TraceContextStackInterface> TraceContextMultiStackHandler::GetCurrentStack() const
    {
        const auto found = m_stacks.find(VQStd::this_thread::get_id());
        return found == m_stacks.end() ? nullptr : found->second;
    }

    std::shared_ptr<TraceContextStack> TraceContextMultiStackHandler::GetStackByThreadId(VQStd::thread_id threadId)
    {
        std::shared_ptr<TraceContextStack>& stack = m_stacks[threadId];
        if (!stack)
        {
            stack = std::make_shared<TraceContextStack>();
        }
        return stack;
    }
} // namespace VqToolsFramework::Debug
