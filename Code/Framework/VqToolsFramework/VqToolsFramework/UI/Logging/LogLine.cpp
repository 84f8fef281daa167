#include <VqToolsFramework/UI/Logging/LogLine.h>

#include <VqToolsFramework/UI/Logging/BaseLogView.h>

#include <VqCore/StringFunc/StringFunc.h>

#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace VqToolsFramework::Logging
{
    namespace
    {
        bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) { return VQ::StringFunc::StartsWith(text, prefix, false); }

        //! The value of the "severity" attribute of the message's opening span, or an empty view.
        std::string_view SpanSeverity(std::string_view message)
        {
            const std::size_t tagEnd = message.find('>');
            const std::string_view tag = message.substr(0, tagEnd);
            for (std::size_t at = 0; at + 8 <= tag.size(); ++at)
            {
                if (!StartsWithIgnoringCase(tag.substr(at), "severity"))
                {
                    continue;
                }
                std::size_t pos = at + 8;
                while (pos < tag.size() && tag[pos] == ' ')
                {
                    ++pos;
                }
                if (pos >= tag.size() || tag[pos] != '=')
                {
                    continue;
                }
                ++pos;
                while (pos < tag.size() && tag[pos] == ' ')
                {
                    ++pos;
                }
                if (pos < tag.size() && (tag[pos] == '"' || tag[pos] == '\''))
                {
                    ++pos;
                }
                return tag.substr(pos);
            }
            return {};
        }

        QString ShortDateTime(VQ::u64 time)
        {
            return QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(time)), QLocale::ShortFormat);
        }

        //! Reads the whole of `field` as a number in `base`; false for anything else.
        bool ReadNumber(std::string_view field, int base, VQ::u64& value)
        {
            if (field.empty() || field.size() > 79)
            {
                return false;
            }
            char digits[80];
            std::memcpy(digits, field.data(), field.size());
            digits[field.size()] = '\0';
            char* end = nullptr;
            const unsigned long long number = std::strtoull(digits, &end, base);
            if (end != digits + field.size() || digits[0] == '-')
            {
                return false;
            }
            value = number;
            return true;
        }
    } // namespace

    LogLine::LogLine(const char* message, const char* window, LogType type, VQ::u64 time, void* userData, VQ::u64 threadId)
        : m_message(message)
        , m_window(window)
        , m_time(time)
        , m_type(type)
        , m_threadId(threadId)
        , m_userData(userData)
    {
        Process();
    }

    void LogLine::Process()
    {
        if (m_processed)
        {
            return;
        }
        m_processed = true;

        while (!m_message.empty())
        {
            const char last = m_message.back();
            if (last != '\0' && last != '\t' && last != '\n' && last != '\r' && last != ' ')
            {
                break;
            }
            m_message.pop_back();
        }

        const std::string_view message(m_message.data(), m_message.size());
        m_isRichText = StartsWithIgnoringCase(message, "<span ") || StartsWithIgnoringCase(message, "<a ");

        if (message.starts_with("W:") || StartsWithIgnoringCase(message, "warn:") || StartsWithIgnoringCase(message, "warning:"))
        {
            m_type = TYPE_WARNING;
        }
        else if (message.starts_with("E:") || StartsWithIgnoringCase(message, "err:") || StartsWithIgnoringCase(message, "error:"))
        {
            m_type = TYPE_ERROR;
        }
        else if (message.starts_with("C:") || StartsWithIgnoringCase(message, "ctx:") || StartsWithIgnoringCase(message, "context:"))
        {
            m_type = TYPE_CONTEXT;
        }
        else if (m_isRichText && (m_type == TYPE_DEBUG || m_type == TYPE_MESSAGE))
        {
            const std::string_view severity = SpanSeverity(message);
            if (StartsWithIgnoringCase(severity, "err"))
            {
                m_type = TYPE_ERROR;
            }
            else if (StartsWithIgnoringCase(severity, "warn"))
            {
                m_type = TYPE_WARNING;
            }
        }
    }

    VQStd::string LogLine::ToString()
    {
        Process();
        static const char* const typeNames[] = { "DEBUG", "Info", "Warn", "ERROR", "Context" };
        const char* typeName = (m_type >= TYPE_DEBUG && m_type <= TYPE_CONTEXT) ? typeNames[m_type] : "";
        VQStd::string text(ShortDateTime(m_time).toUtf8().constData());
        text += " | ";
        text += typeName;
        text += " | origin: ";
        text += m_window;
        text += " | ";
        text += m_message;
        text += "\n";
        return text;
    }

    QVariant LogLine::data(int column, int role) const
    {
        switch (role)
        {
        case Qt::DisplayRole:
            switch (column)
            {
            case 0:
                return QString();
            case 1:
                return ShortDateTime(m_time);
            case 2:
                return QString::fromUtf8(m_window.data(), static_cast<int>(m_window.size()));
            case 3:
                return QString::fromUtf8(m_message.data(), static_cast<int>(m_message.size()));
            default:
                return {};
            }
        case Qt::DecorationRole:
            if (column != 0)
            {
                return {};
            }
            switch (m_type)
            {
            case TYPE_DEBUG:
                return LogPanel::BaseLogView::GetDebugIcon();
            case TYPE_WARNING:
                return LogPanel::BaseLogView::GetWarningIcon();
            case TYPE_ERROR:
                return LogPanel::BaseLogView::GetErrorIcon();
            case TYPE_MESSAGE:
            case TYPE_CONTEXT:
                return LogPanel::BaseLogView::GetInformationIcon();
            default:
                return {};
            }
        case Qt::BackgroundRole:
            switch (m_type)
            {
            case TYPE_WARNING:
                return QColor(64, 64, 0);
            case TYPE_ERROR:
                return QColor(64, 0, 0);
            case TYPE_CONTEXT:
                return QColor(32, 0, 32);
            default:
                return {};
            }
        case Qt::ForegroundRole:
            switch (m_type)
            {
            case TYPE_DEBUG:
                return QColor(128, 128, 128);
            case TYPE_MESSAGE:
                return QColor(255, 255, 255);
            case TYPE_WARNING:
                return QColor(255, 255, 192);
            case TYPE_ERROR:
                return QColor(255, 192, 192);
            case TYPE_CONTEXT:
                return QColor(255, 192, 255);
            default:
                return {};
            }
        case RichTextRole:
            return m_isRichText;
        case LinePointerRole:
        {
            static const int registered = qRegisterMetaType<const LogLine*>("const VqToolsFramework::Logging::LogLine*");
            VQ_UNUSED(registered);
            return QVariant::fromValue<const LogLine*>(this);
        }
        default:
            return {};
        }
    }

    VQ::u64 LogLine::Now()
    {
        return static_cast<VQ::u64>(QDateTime::currentMSecsSinceEpoch());
    }

    bool LogLine::ParseLine(LogLine& line, const VQStd::string& text)
    {
        if (text.empty())
        {
            return false;
        }
        const std::string_view whole(text.data(), text.size());

        // "~~time~~severity~~thread~~window~~message": four bounded fields, the message is the rest.
        std::string_view fields[4];
        std::size_t at = 2;
        bool machineForm = whole.starts_with("~~");
        for (int i = 0; machineForm && i < 4; ++i)
        {
            const std::size_t end = whole.find("~~", at);
            if (end == std::string_view::npos || end - at > 79)
            {
                machineForm = false;
                break;
            }
            fields[i] = whole.substr(at, end - at);
            at = end + 2;
        }

        if (machineForm)
        {
            VQ::u64 time = 0;
            if (!ReadNumber(fields[0], 10, time))
            {
                time = Now();
            }
            VQ::u64 severity = TYPE_MESSAGE;
            ReadNumber(fields[1], 10, severity);
            VQ::u64 thread = 0;
            ReadNumber(fields[2], 16, thread);
            const std::string_view message = whole.substr(at);
            line = LogLine();
            line.m_time = time;
            line.m_type = severity > TYPE_WARNING ? TYPE_ERROR : static_cast<LogType>(severity);
            line.m_threadId = thread;
            line.m_window = VQStd::string(fields[3].data(), fields[3].size());
            line.m_message = VQStd::string(message.data(), message.size());
        }
        else
        {
            line = LogLine();
            line.m_time = Now();
            line.m_window = "Message";
            line.m_message = text;
        }
        line.Process();
        return true;
    }

    bool LogLine::ParseLog(const char* buffer, VQ::u64 length, const VQStd::function<void(LogLine&)>& callback)
    {
        if (length == 0 || buffer == nullptr)
        {
            return length != 0;
        }
        const char* const end = buffer + length;
        const char* start = buffer;
        for (const char* at = buffer;; ++at)
        {
            if (at == end || *at == '\r' || *at == '\n')
            {
                if (at != start)
                {
                    LogLine line;
                    if (ParseLine(line, VQStd::string(start, static_cast<std::size_t>(at - start))) && callback)
                    {
                        callback(line);
                    }
                }
                if (at == end)
                {
                    break;
                }
                start = at + 1;
            }
        }
        return true;
    }

    bool LogLine::ParseContextLogLine(const LogLine& line, QPair<QString, QString>& keyValue)
    {
        static const QRegularExpression contextLine(QStringLiteral("C:\\s*\\[([^\\n\\r\\[\\]]+)\\]\\s*=\\s*(.*)"));
        const QString message = QString::fromLatin1(line.GetLogMessage().data(), static_cast<int>(line.GetLogMessage().size()));
        const QRegularExpressionMatch match = contextLine.match(message);
        if (!match.hasMatch())
        {
            return false;
        }
        keyValue.first = match.captured(1).trimmed();
        keyValue.second = match.captured(2).trimmed();
        return true;
    }
} // namespace VqToolsFramework::Logging
