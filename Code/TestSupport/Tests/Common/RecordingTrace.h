#pragma once
// A trace that records every report instead of printing it, installed for the
// lifetime of the object; tests read back what the code under test reported.

#include <VqCore/Debug/ITrace.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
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

        void Assert(const char*, int, const char*, const char* format, ...) override;
        void Error(const char*, int, const char*, const char* window, const char* format, ...) override;
        void Warning(const char*, int, const char*, const char* window, const char* format, ...) override;
        void Printf(const char* window, const char* format, ...) override;
        void Output(const char* window, const char* text) override;

        std::vector<Report> Reports() const;

        //! Messages of one kind, in order, without their window.
        std::vector<std::string> Messages(const std::string& kind) const;

        std::vector<std::string> Asserts() const { return Messages("assert"); }
        //! Errors, warnings and printf lines as "window: message".
        std::vector<std::string> Errors() const { return WithWindow("error"); }
        std::vector<std::string> Warnings() const { return WithWindow("warning"); }
        std::vector<std::string> Printfs() const { return WithWindow("printf"); }

        bool HasAssert(const std::string& text) const;

        //! Whether an assert with exactly this text was reported.
        bool Saw(const std::string& message) const;

        //! Every printf message, one after another.
        std::string Printed() const;

        void Clear();

        //! A listener set and replaced under a lock of its own: a test sets it while the reporter's threads
        //! already run, and those threads learn of the setting only through a pipe or a socket, an order the
        //! thread sanitizer cannot see.
        class Listener
        {
        public:
            Listener& operator=(std::function<void(const Report&)> listener)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_listener = std::move(listener);
                return *this;
            }
            std::function<void(const Report&)> Get() const
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                return m_listener;
            }

        private:
            mutable std::mutex m_mutex;
            std::function<void(const Report&)> m_listener;
        };

        //! Called after each report is recorded, outside the lock, on the thread that reported: a test's stand-in
        //! for a listener that acts on what it is told (and may destroy the reporter).
        Listener m_onReport;

    private:
        std::vector<std::string> WithWindow(const std::string& kind) const;
        void Record(const char* kind, const char* window, const char* format, va_list args);
        void Add(const char* kind, const char* window, const char* text);

        mutable std::mutex m_mutex;
        std::vector<Report> m_reports;
    };
} // namespace VqTest
