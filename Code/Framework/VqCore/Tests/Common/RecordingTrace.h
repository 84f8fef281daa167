/*
 * Turns trace calls into Report records of kind, window and message, kept in one vector under a
 * mutex. The formatted calls go through Record, which expands the format into text, and on to Add,
 * the one place that appends; Output goes to Add directly. The readers start from Reports, which
 * copies the vector under the lock, and then filter that copy by kind. They therefore work on a
 * snapshot, and other threads may go on reporting meanwhile.
 */
#pragma once
// A trace that records every report instead of printing it, installed for the
// lifetime of the object; tests read back what the code under test reported.

#include <VqCore/Debug/ITrace.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace VqTest
{
    class RecordingTrace : public VQ::Debug::ITrace
    {
    public:
        struct Report
        {
            std::string m_kind; //!< "assert", "error", "warning", "printf" or "output"
            std::string m_window;
            std::string m_message;
        };

        void Assert(const char*, int, const char*, const char* format, ...) override
        {
            va_list args;
            va_start(args, format);
            // Asserts come without a window, so an empty one is stored, and Asserts, HasAssert and
            // Saw deal with the bare message.
            Record("assert", "", format, args);
            va_end(args);
        }
        void Error(const char*, int, const char*, const char* window, const char* format, ...) override
        {
            va_list args;
            va_start(args, format);
            Record("error", window, format, args);
            va_end(args);
        }
        void Warning(const char*, int, const char*, const char* window, const char* format, ...) override
        {
            va_list args;
            va_start(args, format);
            Record("warning", window, format, args);
            va_end(args);
        }
        void Printf(const char* window, const char* format, ...) override
        {
            va_list args;
            va_start(args, format);
            Record("printf", window, format, args);
            va_end(args);
        }
        // The text is taken as it stands and not as a format, so a percent sign in it has no
        // special meaning.
        void Output(const char* window, const char* text) override { Add("output", window, text); }

        // Gives a copy, so a caller can index it without holding the lock; a report that arrives
        // later is not in it.
        std::vector<Report> Reports() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_reports;
        }

        //! Messages of one kind, in order, without their window.
        std::vector<std::string> Messages(const std::string& kind) const
        {
            std::vector<std::string> messages;
            // The temporary vector from Reports lives until the loop ends, and the lock is already
            // released by then.
            for (const Report& report : Reports())
            {
                if (report.m_kind == kind)
                {
                    messages.push_back(report.m_message);
                }
            }
            return messages;
        }

        std::vector<std::string> Asserts() const { return Messages("assert"); }
        //! Errors, warnings and printf lines as "window: message".
        std::vector<std::string> Errors() const { return WithWindow("error"); }
        std::vector<std::string> Warnings() const { return WithWindow("warning"); }
        std::vector<std::string> Printfs() const { return WithWindow("printf"); }

        // Finds the text anywhere inside a message, where Saw compares the whole of it.
        bool HasAssert(const std::string& text) const
        {
            for (const std::string& message : Asserts())
            {
                if (message.find(text) != std::string::npos)
                {
                    return true;
                }
            }
            return false;
        }

        //! Whether an assert with exactly this text was reported.
        bool Saw(const std::string& message) const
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

        //! Every printf message, one after another.
        std::string Printed() const
        {
            std::string printed;
            for (const std::string& message : Messages("printf"))
            {
                printed += message;
            }
            return printed;
        }

        void Clear()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reports.clear();
        }

    private:
        std::vector<std::string> WithWindow(const std::string& kind) const
        {
            std::vector<std::string> lines;
            for (const Report& report : Reports())
            {
                if (report.m_kind == kind)
                {
                    // A printf to window "Entity Debug" with message "EntityId: 42" is read back
                    // as "Entity Debug: EntityId: 42".
                    lines.push_back(report.m_window + ": " + report.m_message);
                }
            }
            return lines;
        }

        void Record(const char* kind, const char* window, const char* format, va_list args)
        {
            char text[MaxMessageLength];
            // A message that doesn't fit the buffer is cut and still ends with a null, so a test
            // on a very long message sees its beginning only. The caller keeps ownership of args
            // and calls va_end itself.
            vsnprintf(text, sizeof(text), format, args);
            Add(kind, window, text);
        }
        void Add(const char* kind, const char* window, const char* text)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A null window or text becomes an empty string, because a std::string must not be
            // built from a null pointer.
            m_reports.push_back({kind, window ? window : "", text ? text : ""});
        }

        // Mutable, so that the const readers can lock it too.
        mutable std::mutex m_mutex;
        std::vector<Report> m_reports;
    };
} // namespace VqTest
