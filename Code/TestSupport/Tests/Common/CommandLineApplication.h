#pragma once
// An application that answers the application request bus with a command
// line parsed from the given arguments, connected for its lifetime.

#include <VqCore/Settings/CommandLine.h>

#include <VqFramework/Application/ApplicationAPI.h>

namespace VqTest
{
    class CommandLineApplication : public VqFramework::ApplicationRequestBus::Handler
    {
    public:
        explicit CommandLineApplication(const VQStd::vector<VQStd::string>& arguments)
        {
            m_commandLine.Parse(arguments);
            BusConnect();
        }
        ~CommandLineApplication() override { BusDisconnect(); }

        void NormalizePath(VQStd::string&) override {}
        void NormalizePathKeepCase(VQStd::string&) override {}
        void CalculateBranchTokenForEngineRoot(VQStd::string&) const override {}
        const VQ::CommandLine* ReadCommandLine() const override { return &m_commandLine; }

    private:
        VQ::CommandLine m_commandLine;
    };
} // namespace VqTest
