/*
 * Funnels every kind of report into Add, which stores it under the mutex and then calls the
 * listener. The variadic methods get there through Record, which formats their arguments first.
 * The readers work on a copy taken by Reports(), so they hold no lock while they search and don't
 * see reports that arrive meanwhile.
 */
#include <Tests/Common/RecordingTrace.h>

#include <VqCore/Serialization/Locale.h>

namespace VqTest
{
    void RecordingTrace::Assert(const char*, int, const char*, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        // An assert comes without a window, so its window is recorded as empty.
        Record("assert", "", format, args);
        va_end(args);
    }

    void RecordingTrace::Error(const char*, int, const char*, const char* window, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        Record("error", window, format, args);
        va_end(args);
    }

    void RecordingTrace::Warning(const char*, int, const char*, const char* window, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        Record("warning", window, format, args);
        va_end(args);
    }

    void RecordingTrace::Printf(const char* window, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        Record("printf", window, format, args);
        va_end(args);
    }

    void RecordingTrace::Output(const char* window, const char* text)
    {
        // The text is taken as it is, without formatting, so a percent sign in it stays a percent
        // sign.
        Add("output", window, text);
    }

    std::vector<RecordingTrace::Report> RecordingTrace::Reports() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }

    std::vector<std::string> RecordingTrace::Messages(const std::string& kind) const
    {
        std::vector<std::string> messages;
        for (const Report& report : Reports())
        {
            if (report.m_kind == kind)
            {
                messages.push_back(report.m_message);
            }
        }
        return messages;
    }

    bool RecordingTrace::HasAssert(const std::string& text) const
    {
        // Matches any part of a message, unlike Saw; an empty text matches as soon as one assert
        // exists.
        for (const std::string& message : Asserts())
        {
            if (message.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    bool RecordingTrace::Saw(const std::string& message) const
    {
        for (const std::string& text : Asserts())
        {
            if (text == message)
            {
                return true;
            }
        }
        return false;
    }

    std::string RecordingTrace::Printed() const
    {
        std::string printed;
        for (const std::string& message : Messages("printf"))
        {
            printed += message;
        }
        return printed;
    }

    void RecordingTrace::Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.clear();
    }

    std::vector<std::string> RecordingTrace::WithWindow(const std::string& kind) const
    {
        std::vector<std::string> lines;
        for (const Report& report : Reports())
        {
            if (report.m_kind == kind)
            {
                // A warning with window "Io" and message "3 left" becomes "Io: 3 left"; an empty
                // window still leaves the ": " in front.
                lines.push_back(report.m_window + ": " + report.m_message);
            }
        }
        return lines;
    }

    void RecordingTrace::Record(const char* kind, const char* window, const char* format, va_list args)
    {
        // Formatted as the product's own trace formats it, whatever the process locale.
        char text[MaxMessageLength];
        // Keeps the buffer a valid empty string should the formatting write nothing.
        text[0] = '\0';
        VQ::Locale::FormatV(text, sizeof(text), format, args);
        Add(kind, window, text);
    }

    void RecordingTrace::Add(const char* kind, const char* window, const char* text)
    {
        Report report{ kind, window ? window : "", text ? text : "" };
        {
            // The lock ends with this block, before the listener runs, because a listener that
            // calls Reports() or Clear() would otherwise lock the same mutex again.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reports.push_back(report);
        }
        // Get() returns a copy, so the function being run survives a listener that replaces
        // m_onReport. Nothing after the call touches a member, which a listener that destroys this
        // object relies on.
        if (const std::function<void(const Report&)> listener = m_onReport.Get())
        {
            listener(report);
        }
    }
} // namespace VqTest
