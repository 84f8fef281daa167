/*
 * Builds entries from log text. LogLine::ParseLog cuts and types the lines; a context line adds a
 * field to the entry being gathered, and an ordinary line completes that entry, which then goes to
 * the callback and is cleared for the next. Fields from callers, context lines and ordinary lines
 * all pass through the same insert-or-replace step, so writing a name again overwrites its value.
 * A failure is remembered rather than ending the parse, so a false result can follow entries that
 * were already delivered.
 */
#include <VqToolsFramework/UI/Logging/LogEntry.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/StringFunc/AsciiCase.h>

#include <QDateTime>

#include <algorithm>

namespace VqToolsFramework::Logging
{
    // The two literals must match the field names that CopyLineInformation writes, or
    // IsCommonField would miss those fields.
    const VQ::Crc32 LogEntry::s_messageField = LogEntry::FieldKey("message");
    const VQ::Crc32 LogEntry::s_windowField = LogEntry::FieldKey("window");

    namespace
    {

        bool SameName(const VQStd::string& a, const VQStd::string& b)
        {
            return VQ::StringFunc::Ascii::EqualFolded(a, b);
        }

        void Put(LogEntry::FieldMap& fields, LogEntry::Field&& field)
        {
            // The CRC only finds candidates: a name that merely shares it is another field and stays.
            const VQ::Crc32 key = LogEntry::FieldKey(VQStd::string_view(field.m_name.data(), field.m_name.size()));
            const auto [first, last] = fields.equal_range(key);
            for (auto at = first; at != last; ++at)
            {
                if (SameName(at->second.m_name, field.m_name))
                {
                    // The spelling is replaced as well as the value: "Window" written over
                    // "window" leaves one field named "Window". The key still fits, because both
                    // spellings fold to the same CRC.
                    at->second.m_name = std::move(field.m_name);
                    at->second.m_value = std::move(field.m_value);
                    return;
                }
            }
            fields.emplace(key, std::move(field));
        }
    } // namespace

    VQ::Crc32 LogEntry::FieldKey(VQStd::string_view name)
    {
        // The flag folds case, as SameName does; with case kept, "Window" and "window" would fall
        // under different keys and never be compared.
        return VQ::Crc32(name.data(), name.size(), true);
    }

    void LogEntry::AddField(const Field& field) { Put(m_fields, Field(field)); }

    void LogEntry::AddField(Field&& field) { Put(m_fields, std::move(field)); }

    void LogEntry::RecordTime() { m_recordedTime = static_cast<VQ::u64>(QDateTime::currentDateTime().toMSecsSinceEpoch()); }

    void LogEntry::Clear()
    {
        m_fields.clear();
        m_recordedTime = 0;
        m_severity = Severity::Message;
    }

    bool LogEntry::IsDefault() const { return m_recordedTime == 0 && m_severity == Severity::Message && m_fields.empty(); }

    bool LogEntry::IsCommonField(VQ::Crc32 key) { return key == s_windowField || key == s_messageField; }

    bool LogEntry::ParseLog(const char* buffer, VQ::u64 length, const VQStd::function<void(LogEntry&)>& callback)
    {
        if (!callback)
        {
            return false;
        }
        // Lives across lines: fields from several context lines gather here until an ordinary line
        // follows.
        LogEntry entry;
        bool ok = true;
        // A line that cannot be read fails the parse and is dropped; the lines after it keep what they say, where
        // handing each of them out empty would lose a whole log to one damaged line.
        const bool parsed = LogLine::ParseLog(buffer, length, [&](LogLine& line) {
            if (line.GetLogType() == LogLine::LogType::Context)
            {
                if (!ParseContext(entry.m_fields, line.GetLogMessage()))
                {
                    ok = false;
                }
                return;
            }
            if (!CopyLineInformation(entry, line))
            {
                ok = false;
            }
            callback(entry);
            entry.Clear();
        });
        // Context lines at the end of the text have no ordinary line to complete them; their
        // fields go out in a last entry with time 0 and severity Message.
        if (!entry.IsDefault())
        {
            callback(entry);
        }
        return parsed && ok;
    }

    bool LogEntry::ParseLog(VQStd::vector<LogEntry>& entries, const char* buffer, VQ::u64 length)
    {
        return ParseLog(buffer, length, [&entries](LogEntry& entry) { entries.push_back(entry); });
    }

    bool LogEntry::ParseContext(FieldMap& fields, const VQStd::string& text)
    {
        const VQStd::string_view view(text.data(), text.size());
        if (view.empty())
        {
            return false;
        }
        const std::size_t open = view.find('[');
        if (open == VQStd::string_view::npos || open + 1 == view.size())
        {
            return false;
        }
        const std::size_t close = view.find(']', open + 1);
        if (close == VQStd::string_view::npos)
        {
            return false;
        }
        const VQStd::string_view key = view.substr(open + 1, close - open - 1);
        // Written as "[key] = value": the value starts four characters after the bracket.
        const std::size_t valueStart = close + 4;
        // For "C: [id] = 42" the brackets stand at 3 and 6, so the value starts at 10. "C: [id] ="
        // is 9 characters long and gives an empty value; the test keeps substr from throwing
        // there.
        const VQStd::string_view value = valueStart < view.size() ? view.substr(valueStart) : VQStd::string_view();
        Put(fields, Field(VQStd::string(key.data(), key.size()), VQStd::string(value.data(), value.size())));
        return true;
    }

    bool LogEntry::CopyLineInformation(LogEntry& entry, const LogLine& line)
    {
        // An empty message writes no field, so a context field named "message" survives; a
        // non-empty one replaces it.
        if (!line.GetLogMessage().empty())
        {
            Put(entry.m_fields, Field(s_messageFieldName, line.GetLogMessage()));
        }
        if (!line.GetLogWindow().empty())
        {
            Put(entry.m_fields, Field(s_windowFieldName, line.GetLogWindow()));
        }
        entry.m_recordedTime = line.GetLogTime();
        switch (line.GetLogType())
        {
        case LogLine::LogType::Debug:
        case LogLine::LogType::Info:
            entry.m_severity = Severity::Message;
            return true;
        case LogLine::LogType::Warn:
            entry.m_severity = Severity::Warning;
            return true;
        case LogLine::LogType::Error:
            entry.m_severity = Severity::Error;
            return true;
        // Fields and time are already set by now; the severity keeps its earlier value.
        default:
            VQ_Assert(false, "Unknown log type: %i.", static_cast<int>(line.GetLogType()));
            return false;
        }
    }
} // namespace VqToolsFramework::Logging
