// libFuzzer entry point for the readers of the Perforce client's tagged output:
// any bytes the client (or something posing as it on the search path) prints
// must parse into records or nothing, never crash, and every key of a record
// must be a non-empty text without line ends; setting values are read for
// where they come from.

#include <VqToolsFramework/SourceControl/PerforceCommand.h>
#include <VqToolsFramework/SourceControl/PerforceComponent.h>
#include <VqToolsFramework/SourceControl/PerforceTaggedOutput.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace VqToolsFramework;
    const VQStd::string original(reinterpret_cast<const char*>(data), size);

    auto checkKeys = [](const PerforceMap& record)
    {
        for (const auto& [key, value] : record)
        {
            if (key.empty() || key.find_first_of("\r\n") != VQStd::string::npos)
            {
                std::abort();
            }
        }
    };

    for (const char* delimiters : { static_cast<const char*>(nullptr), "=" })
    {
        VQStd::string text = original;
        PerforceMap record;
        PerforceTaggedOutput::ParseOutput(record, text, delimiters);
        checkKeys(record);
        // Setting lines: each value says where it comes from.
        for (const auto& [key, value] : record)
        {
            PerforceSettingResult setting;
            setting.UpdateSettingInfo(value);
            if (setting.m_settingInfo.m_value.size() > value.size() || setting.m_settingInfo.m_context.size() > value.size())
            {
                std::abort();
            }
        }
    }

    VQStd::string text = original;
    PerforceCommand command;
    PerforceTaggedOutput::ParseDuplicateOutput(command.m_recordList, text);
    for (const PerforceMap& record : command.m_recordList)
    {
        checkKeys(record);
        command.HasRevision(&record);
        command.ExclusiveOpen(&record);
        command.GetOtherUserCheckOutCount(&record);
    }
    command.FindMapWithPartiallyMatchingValueForKey("desc", "*Norrow Auto");
    PerforceTaggedOutput::ReadNumber(original);
    return 0;
}
