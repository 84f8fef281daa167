#include <Lumora/RHI/RHIUtils.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Settings/CommandLine.h>

namespace VQ::RHI
{
    VQStd::string GetCommandLineValue(const VQStd::string& commandLineValueName)
    {
        const CommandLine* commandLine = nullptr;
        ComponentApplicationBus::BroadcastResult(commandLine, &ComponentApplicationRequests::GetVqCommandLine);
        if (commandLine == nullptr)
        {
            return {};
        }
        const std::size_t valueCount = commandLine->GetNumSwitchValues(commandLineValueName);
        return valueCount > 0 ? commandLine->GetSwitchValue(commandLineValueName, valueCount - 1) : VQStd::string();
    }
} // namespace VQ::RHI
