#pragma once
// Log text in the machine-readable line form turned into entries: one entry
// per ordinary line, with the line's message, window, time and severity, plus
// the named fields that the context lines just before it ("C: [name] = value")
// carry. Fields are keyed by the CRC-32 of the name folded to lower case, so
// names that differ only in ASCII case are one field (the last written wins).
// A key is not a name: different names that share a CRC are different fields
// under one key, so a lookup by key walks its equal range and compares names.
// After the first malformed context line a parse reports failure, ignores the
// remaining context lines and hands out every later line as a default entry.

#include <VqToolsFramework/UI/Logging/LogLine.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::Logging
{
    class LogEntry
    {
    public:
        struct Field
        {
            Field() = default;
            Field(VQStd::string name, VQStd::string value)
                : m_name(std::move(name))
                , m_value(std::move(value))
            {
            }

            VQStd::string m_name;
            VQStd::string m_value;
        };

        enum class Severity : VQ::u32
        {
            Error = 0,
            Warning = 1,
            Message = 2,
        };

        using FieldMap = VQStd::unordered_multimap<VQ::Crc32, Field>;

        static constexpr const char* s_messageFieldName = "message";
        static constexpr const char* s_windowFieldName = "window";
        static const VQ::Crc32 s_messageField;
        static const VQ::Crc32 s_windowField;

        const FieldMap& GetFields() const { return m_fields; }
        //! Inserts the field or replaces the one of the same name, ASCII case aside.
        void AddField(const Field& field);
        void AddField(Field&& field);

        void SetRecordedTime(VQ::u64 time) { m_recordedTime = time; }
        VQ::u64 GetRecordedTime() const { return m_recordedTime; }
        //! Now, in milliseconds since the epoch.
        void RecordTime();
        void SetSeverity(Severity severity) { m_severity = severity; }
        Severity GetSeverity() const { return m_severity; }

        void Clear();
        bool IsDefault() const;

        //! The key of a field name: CRC-32 of the name with A-Z lowered; 0 for the empty name.
        static VQ::Crc32 FieldKey(VQStd::string_view name);
        static bool IsCommonField(VQ::Crc32 key);

        //! Hands each entry to `callback` as soon as its line is read; false for an empty
        //! callback or buffer and after any malformed line.
        static bool ParseLog(const char* buffer, VQ::u64 length, const VQStd::function<void(LogEntry&)>& callback);
        //! Appends a copy of each entry to `entries`.
        static bool ParseLog(VQStd::vector<LogEntry>& entries, const char* buffer, VQ::u64 length);
        //! Reads "[name] = value" (whatever stands before "[" is ignored) into `fields`.
        static bool ParseContext(FieldMap& fields, const VQStd::string& text);
        //! Fills the entry from an ordinary line; false (reported) for a type with no severity.
        static bool CopyLineInformation(LogEntry& entry, const LogLine& line);

    private:
        FieldMap m_fields;
        VQ::u64 m_recordedTime = 0;
        Severity m_severity = Severity::Message;
    };
} // namespace VqToolsFramework::Logging
