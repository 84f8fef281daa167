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

    template<class Edit>
    void TraceContextMultiStackHandler::Apply(VQStd::thread_id threadId, const Edit& edit)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        edit(*StackOf(threadId));
    }

    void TraceContextMultiStackHandler::PushStringEntry(VQStd::thread_id threadId, const char* key, const char* value)
    {
        Apply(threadId, [&](TraceContextStack& stack) { stack.PushStringEntry(key, value); });
    }

    void TraceContextMultiStackHandler::PushBoolEntry(VQStd::thread_id threadId, const char* key, bool value)
    {
        Apply(threadId, [&](TraceContextStack& stack) { stack.PushBoolEntry(key, value); });
    }

    void TraceContextMultiStackHandler::PushIntEntry(VQStd::thread_id threadId, const char* key, VQ::s64 value)
    {
        Apply(threadId, [&](TraceContextStack& stack) { stack.PushIntEntry(key, value); });
    }

    void TraceContextMultiStackHandler::PushUintEntry(VQStd::thread_id threadId, const char* key, VQ::u64 value)
    {
        Apply(threadId, [&](TraceContextStack& stack) { stack.PushUintEntry(key, value); });
    }

    void TraceContextMultiStackHandler::PushFloatEntry(VQStd::thread_id threadId, const char* key, float value)
    {
        Apply(threadId, [&](TraceContextStack& stack) { stack.PushFloatEntry(key, value); });
    }

    void TraceContextMultiStackHandler::PushDoubleEntry(VQStd::thread_id threadId, const char* key, double value)
    {
        Apply(threadId, [&](TraceContextStack& stack) { stack.PushDoubleEntry(key, value); });
    }

    void TraceContextMultiStackHandler::PushUuidEntry(VQStd::thread_id threadId, const char* key, const VQ::Uuid* value)
    {
        Apply(threadId, [&](TraceContextStack& stack) { stack.PushUuidEntry(key, value); });
    }

    void TraceContextMultiStackHandler::PopEntry(VQStd::thread_id threadId)
    {
        Apply(threadId, [](TraceContextStack& stack) { stack.PopEntry(); });
    }

    size_t TraceContextMultiStackHandler::GetStackCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stacks.size();
    }

    VQStd::thread_id TraceContextMultiStackHandler::GetStackId(size_t index) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return index < m_stacks.size() ? std::next(m_stacks.begin(), static_cast<std::ptrdiff_t>(index))->first : VQStd::thread_id();
    }

    std::shared_ptr<const TraceContextStackInterface> TraceContextMultiStackHandler::GetStack(size_t index) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (index >= m_stacks.size())
        {
            return nullptr;
        }
        return std::make_shared<TraceContextStack>(*std::next(m_stacks.begin(), static_cast<std::ptrdiff_t>(index))->second);
    }

    std::shared_ptr<const TraceContextStackInterface> TraceContextMultiStackHandler::GetCurrentStack() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_stacks.find(VQStd::this_thread::get_id());
        return found == m_stacks.end() ? nullptr : std::make_shared<TraceContextStack>(*found->second);
    }

    std::shared_ptr<TraceContextStack> TraceContextMultiStackHandler::GetStackByThreadId(VQStd::thread_id threadId)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return StackOf(threadId);
    }

    std::shared_ptr<TraceContextStack>& TraceContextMultiStackHandler::StackOf(VQStd::thread_id threadId)
    {
        std::shared_ptr<TraceContextStack>& stack = m_stacks[threadId];
        if (!stack)
        {
            stack = std::make_shared<TraceContextStack>();
        }
        return stack;
    }
} // namespace VqToolsFramework::Debug
