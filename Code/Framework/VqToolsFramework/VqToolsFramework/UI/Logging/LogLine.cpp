/*
 * Reads log text into lines and answers what the log views ask about each of them. ParseLog cuts a
 * buffer at line ends, ParseLine splits each piece into its fields or takes it whole as a message,
 * and Process then settles the type and strips tags from the message. The constructor also ends in
 * Process, which does its work once per line, since a second pass could strip real text. The cell
 * data and the text form are built from the members that this leaves behind, and times are held as
 * milliseconds since the epoch.
 */
#include <VqToolsFramework/UI/Logging/LogLine.h>

#include <VqToolsFramework/UI/Logging/BaseLogView.h>

#include <VqCore/Serialization/Internal/ObjectStreamXml.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <rapidxml/rapidxml.hpp>

#include <string_view>

namespace VqToolsFramework::Logging
{
    namespace
    {
        bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) { return VQ::StringFunc::StartsWith(text, prefix, false); }

        bool NameIs(const char* name, std::size_t size, std::string_view wanted)
        {
            return size == wanted.size() && VQ::StringFunc::Equal(std::string_view(name, size), wanted, false);
        }

        //! The type a rich-text message's first top-level span asks for through its
        //! "severity" attribute, or `current`. The text is read in place, never changed;
        //! markup that breaks off still lets the elements before the break decide.
        LogLine::LogType RichTextSeverity(VQStd::string& message, LogLine::LogType current)
        {
            // The parser recurses once per element, and a log line is outside text: markup nested
            // deeper than this ends where it passes the limit, as if it broke off there.
            constexpr unsigned int MaxDepth = 256;
            // Holds the shortened copy, so the message itself stays whole. It is declared ahead of
            // the document because the parsed nodes point into this text.
            VQStd::string truncated;
            char* text = message.data();
            if (const char* limit = VQ::ObjectStreamInternal::Internal::XmlNestingLimit(text, MaxDepth))
            {
                truncated.assign(text, static_cast<std::size_t>(limit - text));
                text = truncated.data();
            }
            rapidxml::xml_document<> document;
            try
            {
                // Non-destructive parsing writes no terminators into the text, which may be the
                // message itself; names and values therefore have to be read with their sizes.
                document.parse<rapidxml::parse_non_destructive>(text);
            }
            catch (const rapidxml::parse_error&)
            {
                // Log text is not required to be well-formed markup.
            }
            for (const rapidxml::xml_node<>* node = document.first_node(); node != nullptr; node = node->next_sibling())
            {
                if (node->type() != rapidxml::node_element || !NameIs(node->name(), node->name_size(), "span"))
                {
                    continue;
                }
                for (const rapidxml::xml_attribute<>* attribute = node->first_attribute(); attribute != nullptr;
                     attribute = attribute->next_attribute())
                {
                    if (!NameIs(attribute->name(), attribute->name_size(), "severity"))
                    {
                        continue;
                    }
                    const std::string_view value(attribute->value(), attribute->value_size());
                    // A prefix is enough, so "err", "Error" and "warning" are all recognised.
                    // Other values keep the current type.
                    if (StartsWithIgnoringCase(value, "err"))
                    {
                        return LogLine::Error;
                    }
                    if (StartsWithIgnoringCase(value, "warn"))
                    {
                        return LogLine::Warn;
                    }
                    return current;
                }
                // The first top-level span decides alone: without a severity attribute it ends the
                // search, and later spans are not asked.
                return current;
            }
            return current;
        }

        //! The length of the writers' time stamp at the start of `message` ("W:  0:00",
        //! "E:  00:00", four blanks and "0:00", ...), or 0 when there is none.
        std::size_t TimeStampLength(std::string_view message)
        {
            if (message.size() < 2)
            {
                return 0;
            }
            const bool letter = (message[0] == 'W' || message[0] == 'E' || message[0] == 'C') && message[1] == ':';
            if (!letter && !message.starts_with("  "))
            {
                return 0;
            }
            std::size_t at = 2;
            // For "W:  0:00" the two blanks and the zero bring `at` to 5 and ":00" follows, giving
            // 8; "E:  00:00" takes the optional second zero and gives 9. The form without a letter
            // needs four blanks. Stamps with other digits give 0.
            if (message.substr(at, 3) != "  0")
            {
                return 0;
            }
            at += 3;
            if (at < message.size() && message[at] == '0')
            {
                ++at;
            }
            return message.substr(at, 3) == ":00" ? at + 3 : 0;
        }

        QString ShortDateTime(VQ::u64 time)
        {
            return QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(time)), QLocale::ShortFormat);
        }

        QString FieldText(std::string_view field)
        {
            return QString::fromUtf8(field.data(), static_cast<int>(field.size()));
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
        // Each pass may remove a tag: "W: E: x" becomes "E: x", and a second pass would turn it
        // into "x" and the type into Error.
        if (m_processed)
        {
            return;
        }
        m_processed = true;

        // Trimmed first, so that a stamp or tag followed by nothing but blanks is seen below as
        // the whole message.
        while (!m_message.empty())
        {
            const char last = m_message.back();
            if (last != '\0' && last != '\t' && last != '\n' && last != '\r' && last != ' ')
            {
                break;
            }
            m_message.pop_back();
        }

        std::string_view message(m_message.data(), m_message.size());
        // The blank after the tag name is part of the test: a message that opens with a bare
        // "<span>" stays plain text.
        if (StartsWithIgnoringCase(message, "<span ") || StartsWithIgnoringCase(message, "<a "))
        {
            m_isRichText = true;
        }

        // A prefix overrides the type the line came with. It has to be read before the stamp goes,
        // because the stamp includes the letter tag. Word prefixes such as "Error:" stay in the
        // message.
        if (message.starts_with("W:") || StartsWithIgnoringCase(message, "warn:") || StartsWithIgnoringCase(message, "warning:"))
        {
            m_type = Warn;
        }
        else if (message.starts_with("E:") || StartsWithIgnoringCase(message, "err:") || StartsWithIgnoringCase(message, "error:"))
        {
            m_type = Error;
        }
        else if (message.starts_with("C:") || StartsWithIgnoringCase(message, "ctx:") || StartsWithIgnoringCase(message, "context:"))
        {
            m_type = Context;
        }

        if (m_isRichText && (m_type == Debug || m_type == Info))
        {
            m_type = RichTextSeverity(m_message, m_type);
        }

        // In "W:  0:00 Disk full" the stamp is 8 long, so 9 characters go and "Disk full" is left.
        // A stamp that runs straight into other text is not removed at this step.
        if (const std::size_t stamp = TimeStampLength(message); stamp != 0)
        {
            if (stamp == message.size())
            {
                m_message.clear();
            }
            else if (message[stamp] == ' ')
            {
                m_message.erase(0, stamp + 1);
            }
            // Erasing or clearing the message invalidates the view, so it is taken afresh before
            // the tag test.
            message = std::string_view(m_message.data(), m_message.size());
        }

        // "C:" is left alone: the context reader needs it.
        if (message.size() >= 2 && (message[0] == 'E' || message[0] == 'S' || message[0] == 'W') && message[1] == ':')
        {
            if (message.size() == 2)
            {
                m_message.clear();
            }
            else if (message[2] == ' ')
            {
                // Takes the two tag characters and the blank: "E: lost" becomes "lost", while
                // "E:lost" stays as it is. "S:" is removed in the same way but sets no type.
                m_message.erase(0, 3);
            }
        }
    }

    VQStd::string LogLine::ToString()
    {
        Process();
        // Indexed by the type's value, so the order must follow the enumeration; a value outside
        // the range gives an empty name.
        static const char* const typeNames[] = { "DEBUG", "Info", "Warn", "ERROR", "Context" };
        const char* typeName = (m_type >= Debug && m_type <= Context) ? typeNames[m_type] : "";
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
            case Debug:
                return LogPanel::BaseLogView::GetDebugIcon();
            case Warn:
                return LogPanel::BaseLogView::GetWarningIcon();
            case Error:
                return LogPanel::BaseLogView::GetErrorIcon();
            case Info:
            case Context:
                return LogPanel::BaseLogView::GetInformationIcon();
            default:
                return {};
            }
        case Qt::BackgroundRole:
            // No column test here: the tint covers the whole row. Debug and Info return nothing
            // and leave the background to the view.
            switch (m_type)
            {
            case Warn:
                return QColor(64, 64, 0);
            case Error:
                return QColor(64, 0, 0);
            case Context:
                return QColor(32, 0, 32);
            default:
                return {};
            }
        case Qt::ForegroundRole:
            switch (m_type)
            {
            case Debug:
                // Grey enough to stand back from the messages, light enough to read on the dark base (5.8:1).
                return QColor(160, 160, 160);
            case Info:
                return QColor(255, 255, 255);
            case Warn:
                return QColor(255, 255, 192);
            case Error:
                return QColor(255, 192, 192);
            case Context:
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
            // A bare pointer to this line: it holds while the line stays where it is, and goes
            // stale once the owner moves or drops the line.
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

    // `line` must not have been processed yet, or Process at the end would return at once and
    // leave the tags in. Only empty text is refused; text that does not fit the machine form
    // becomes a plain message.
    bool LogLine::ParseLine(LogLine& line, const VQStd::string& text)
    {
        if (text.empty())
        {
            return false;
        }
        const std::string_view whole(text.data(), text.size());

        // "~~time~~severity~~thread~~window~~message": the first four "~~" after the
        // leading one split the fields; a pair that ends the text splits nothing.
        std::string_view fields[4];
        int found = 0;
        std::size_t fieldStart = 2;
        if (whole.size() >= 4 && whole.starts_with("~~"))
        {
            bool openTilde = false;
            // In "~~5~~1~~a~~Main~~Hi" the first pair closes at 4, so the field is the one
            // character at 2, and the next starts at 5. The fourth closes at 16 and the message
            // starts at 17. Stopping after four leaves later "~~" in the message.
            for (std::size_t at = 2; at + 1 < whole.size() && found < 4; ++at)
            {
                if (whole[at] != '~')
                {
                    openTilde = false;
                }
                else if (!openTilde)
                {
                    openTilde = true;
                }
                else
                {
                    fields[found++] = whole.substr(fieldStart, at - 1 - fieldStart);
                    fieldStart = at + 1;
                    openTilde = false;
                }
            }
        }
        bool machineForm = found == 4;
        // One field longer than 79 bytes makes the whole text a plain message, separators
        // included.
        for (int i = 0; machineForm && i < 4; ++i)
        {
            machineForm = fields[i].size() <= 79;
        }

        if (machineForm)
        {
            bool ok = false;
            const qulonglong time = FieldText(fields[0]).toULongLong(&ok, 10);
            // A time that is not a number becomes the time of reading; severity and thread instead
            // keep what the line held when they cannot be read.
            line.m_time = ok ? time : Now();
            const int severity = FieldText(fields[1]).toInt(&ok, 10);
            if (ok)
            {
                // Numbers outside Debug to Warn count as Error, so Context never comes from this
                // field; it comes from a prefix such as "C:", found by Process.
                line.m_type = (severity >= Debug && severity <= Warn) ? static_cast<LogType>(severity) : Error;
            }
            const uint thread = FieldText(fields[2]).toUInt(&ok, 16);
            if (ok)
            {
                line.m_threadId = thread;
            }
            line.m_window.assign(fields[3].data(), fields[3].size());
            line.m_message.assign(whole.data() + fieldStart, whole.size() - fieldStart);
        }
        else
        {
            line.m_time = Now();
            line.m_window = "Message";
            line.m_message.assign(whole.data(), whole.find('\0') == std::string_view::npos ? whole.size() : whole.find('\0'));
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
            // The end counts as a line end, so a last line without a break is still read. It is
            // tested first, since the byte at `end` must not be read.
            if (at == end || *at == '\r' || *at == '\n')
            {
                // Skips empty pieces: "\r\n" ends a line twice, with nothing between. Blank lines
                // are therefore never handed out.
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

    bool LogLine::ParseLog(VQStd::list<LogLine>& lines, const char* buffer, VQ::u64 length)
    {
        return ParseLog(buffer, length, [&lines](LogLine& line) { lines.push_back(line); });
    }

    bool LogLine::ParseContextLogLine(const LogLine& line, QPair<QString, QString>& keyValue)
    {
        // Compiled once. Blanks around the name, the equals sign and the value are optional: "C: [
        // id ]=42" gives "id" and "42". The name needs at least one character and no brackets; the
        // value may be empty.
        static const QRegularExpression contextLine(QStringLiteral("C:\\s*\\[([^\\n\\r\\[\\]]+)\\]\\s*=\\s*(.*)"));
        // As the message column shows it: log text is UTF-8.
        const QString message = QString::fromUtf8(line.GetLogMessage().data(), static_cast<int>(line.GetLogMessage().size()));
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
