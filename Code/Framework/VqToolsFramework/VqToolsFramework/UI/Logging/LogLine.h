#pragma once
// One line of log output as the log panels show it: the message, the window
// (log category) it came from, its time in milliseconds since the epoch and its
// severity. A line normalises itself once (`Process`): trailing blanks go, a
// message that starts with a span or link tag is rich text (its span's
// "severity" attribute may raise the type), a severity prefix such as "W:" or
// "error:" sets the type, and the writers' "W:  0:00 " stamp and the one-letter
// "E: ", "S: " and "W: " prefixes are cut from the text ("C:" stays, for the
// context reader). Lines also read the machine-readable log form that the tools
// write ("~~time~~severity~~thread~~window~~message"), and context lines
// ("C: [key] = value") carry details for the ordinary line that follows them.

#include <VqCore/EBus/EBus.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVariant>

namespace VqToolsFramework::Logging
{
    class LogLine
    {
    public:
        enum LogType : int
        {
            Debug = 0,
            Info = 1,
            Warn = 2,
            Error = 3,
            Context = 4,
        };

        //! Qt::UserRole + 1: the rich-text flag; Qt::UserRole + 2: a pointer to the line.
        static constexpr int RichTextRole = 257;
        static constexpr int LinePointerRole = 258;

        LogLine() = default;
        //! Both texts must be non-null; the line is processed at once.
        LogLine(const char* message, const char* window, LogType type, VQ::u64 time, void* userData = nullptr, VQ::u64 threadId = 0);
        LogLine(const LogLine&) = default;
        LogLine(LogLine&&) = default;
        LogLine& operator=(const LogLine&) = default;
        LogLine& operator=(LogLine&&) = default;

        const VQStd::string& GetLogMessage() const { return m_message; }
        const VQStd::string& GetLogWindow() const { return m_window; }
        LogType GetLogType() const { return m_type; }
        VQ::u64 GetLogTime() const { return m_time; }
        VQ::u64 GetLogThreadId() const { return m_threadId; }
        void* GetUserData() const { return m_userData; }
        void SetUserData(void* userData) { m_userData = userData; }
        bool IsRichText() const { return m_isRichText; }

        //! Normalises the message and derives type and rich-text flag from it; runs once per line.
        void Process();

        //! "time | type | origin: window | message\n", the time in the system locale's short form.
        VQStd::string ToString();

        //! The cell contents of the log views' four columns (icon, time, window, message).
        QVariant data(int column, int role) const;

        //! False only for the empty text (the line is then untouched). Text not in the
        //! machine-readable form becomes the message of a line on window "Message" with the
        //! current time; a field that is no number falls back on its own (time to now, type
        //! and thread kept). A line that is already processed is not normalised again.
        static bool ParseLine(LogLine& line, const VQStd::string& text);
        //! Splits at every CR and LF and hands each non-empty line, parsed, to `callback`.
        //! A final byte that is no line break belongs to the last line. True exactly when
        //! `length` is not 0.
        static bool ParseLog(const char* buffer, VQ::u64 length, const VQStd::function<void(LogLine&)>& callback);
        //! Appends a copy of each parsed line to `lines`.
        static bool ParseLog(VQStd::list<LogLine>& lines, const char* buffer, VQ::u64 length);
        //! Reads "C: [key] = value" out of a context line's message; leaves `keyValue` alone otherwise.
        static bool ParseContextLogLine(const LogLine& line, QPair<QString, QString>& keyValue);

        //! The current time in milliseconds since the epoch.
        static VQ::u64 Now();

    private:
        VQStd::string m_message;
        VQStd::string m_window;
        VQ::u64 m_time = 0;
        LogType m_type = Info;
        bool m_isRichText = false;
        bool m_processed = false;
        VQ::u64 m_threadId = 0;
        void* m_userData = nullptr;
    };
} // namespace VqToolsFramework::Logging

Q_DECLARE_METATYPE(const VqToolsFramework::Logging::LogLine*)

namespace LegacyFramework
{
    //! The legacy log component: one handler at most, which names the log windows it knows.
    class LogComponentAPI : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        virtual ~LogComponentAPI() = default;
        virtual void ListKnownWindows(VQStd::vector<VQStd::string>& windows) = 0;
    };
    using LogComponentAPIBus = VQ::EBus<LogComponentAPI>;
} // namespace LegacyFramework
