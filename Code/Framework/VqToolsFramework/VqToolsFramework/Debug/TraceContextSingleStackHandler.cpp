#include <VqToolsFramework/Debug/TraceContextSingleStackHandler.h>

namespace VqToolsFramework::Debug
{
    TraceContextSingleStackHandler::TraceContextSingleStackHandler()
        : TraceContextSingleStackHandler(VQStd::this_thread::get_id())
    {
    }

    TraceContextSingleStackHandler::TraceContextSingleStackHandler(VQStd::thread_id threadId)
        : m_threadId(threadId)
    {
        BusConnect();
    }

    TraceContextSingleStackHandler::~TraceContextSingleStackHandler()
    {
        BusDisconnect();
    }

    // Other threads' entries are not this stack's.
    void TraceContextSingleStackHandler::PushStringEntry(VQStd::thread_id threadId, const char* key, const char* value)
    {
        if (threadId == m_threadId)
        {
            m_stack.PushStringEntry(key, value);
        }
    }

    void TraceContextSingleStackHandler::PushBoolEntry(VQStd::thread_id threadId, const char* key, bool value)
    {
        if (threadId == m_threadId)
        {
            m_stack.PushBoolEntry(key, value);
        }
    }

    void TraceContextSingleStackHandler::PushIntEntry(VQStd::thread_id threadId, const char* key, VQ::s64 value)
    {
        if (threadId == m_threadId)
        {
            m_stack.PushIntEntry(key, value);
        }
    }

    void TraceContextSingleStackHandler::PushUintEntry(VQStd::thread_id threadId, const char* key, VQ::u64 value)
    {
        if (threadId == m_threadId)
        {
            m_stack.PushUintEntry(key, value);
        }
    }

    void TraceContextSingleStackHandler::PushFloatEntry(VQStd::thread_id threadId, const char* key, float value)
    {
        if (threadId == m_threadId)
        {
            m_stack.PushFloatEntry(key, value);
        }
    }

    void TraceContextSingleStackHandler::PushDoubleEntry(VQStd::thread_id threadId, const char* key, double value)
    {
        if (threadId == m_threadId)
        {
            m_stack.PushDoubleEntry(key, value);
        }
    }

    void TraceContextSingleStackHandler::PushUuidEntry(VQStd::thread_id threadId, const char* key, const VQ::Uuid* value)
    {
        if (threadId == m_threadId)
        {
            m_stack.PushUuidEntry(key, value);
        }
    }

    void TraceContextSingleStackHandler::PopEntry(VQStd::thread_id threadId)
    {
        if (threadId == m_threadId)
        {
            m_stack.PopEntry();
        }
    }
} // namespace VqToolsFramework::Debug
