#pragma once
// Listens to the trace-context bus and keeps every push as "key=value" (ints
// and strings; other kinds by their kind's name) and every pop as "pop", in
// order, so a test can check what context a piece of work gave its reports.

#include <VqToolsFramework/Debug/TraceContextBus.h>

#include <string>
#include <vector>

namespace VqTest
{
    class RecordingTraceContext : public VqToolsFramework::Debug::TraceContextBus::Handler
    {
    public:
        RecordingTraceContext() { BusConnect(); }
        ~RecordingTraceContext() override { BusDisconnect(); }
        void PushStringEntry(VQStd::thread_id, const char* key, const char* value) override
        {
            m_events.push_back(std::string(key) + "=" + std::string(value));
        }
        void PushIntEntry(VQStd::thread_id, const char* key, VQ::s64 value) override
        {
            m_events.push_back(std::string(key) + "=" + std::to_string(value));
        }
        void PushBoolEntry(VQStd::thread_id, const char*, bool) override { m_events.push_back("bool"); }
        void PushUintEntry(VQStd::thread_id, const char*, VQ::u64) override { m_events.push_back("uint"); }
        void PushFloatEntry(VQStd::thread_id, const char*, float) override { m_events.push_back("float"); }
        void PushDoubleEntry(VQStd::thread_id, const char*, double) override { m_events.push_back("double"); }
        void PushUuidEntry(VQStd::thread_id, const char*, const VQ::Uuid*) override { m_events.push_back("uuid"); }
        void PopEntry(VQStd::thread_id) override { m_events.push_back("pop"); }
        std::vector<std::string> m_events;
    };
} // namespace VqTest
