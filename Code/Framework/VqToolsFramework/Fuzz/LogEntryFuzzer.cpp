// libFuzzer entry point for the log entry parser: any bytes, read as log text,
// must split into lines and entries (or be refused) without crashing, and the
// context-line reader must cope with whatever message a line ends up with.
// Log files come from other processes and may be cut off or damaged.

#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqToolsFramework/UI/Logging/LogEntry.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace quiet;
    using VqToolsFramework::Logging::LogEntry;
    using VqToolsFramework::Logging::LogLine;

    const char* text = reinterpret_cast<const char*>(data);
    LogEntry::ParseLog(text, size, [](LogEntry& entry) {
        for (const auto& [key, field] : entry.GetFields())
        {
            // A field is always found again under the key its own name gives.
            if (LogEntry::FieldKey(VQStd::string_view(field.m_name.data(), field.m_name.size())) != key)
            {
                __builtin_trap();
            }
        }
    });
    LogLine::ParseLog(text, size, [](LogLine& line) {
        QPair<QString, QString> keyValue;
        LogLine::ParseContextLogLine(line, keyValue);
        line.ToString();
    });
    return 0;
}
