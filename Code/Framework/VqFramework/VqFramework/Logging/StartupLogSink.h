#pragma once
// Collects the texts of the asserts and errors reported before a log or a
// window can show them. It listens from construction to destruction; what
// becomes of the collected texts is the subclass's ShowCollectedMessages.

#include <VqCore/Debug/TraceMessageBus.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ::Debug
{
    class StartupLogSink : public TraceMessageBus::Handler
    {
    public:
        StartupLogSink() { BusConnect(); }
        ~StartupLogSink() override { BusDisconnect(); }
        StartupLogSink(const StartupLogSink&) = delete;
        StartupLogSink& operator=(const StartupLogSink&) = delete;

        //! Each non-empty message is kept; the trace still prints it.
        bool OnPreAssert(const char* fileName, int line, const char* func, const char* message) override;
        bool OnPreError(const char* window, const char* fileName, int line, const char* func, const char* message) override;

        virtual void ShowCollectedMessages() = 0;

    protected:
        const VQStd::vector<VQStd::string>& GetMessages() const { return m_messages; }

    private:
        void Collect(const char* message);

        VQStd::vector<VQStd::string> m_messages;
    };
} // namespace VQ::Debug
