#pragma once
// The process logger: formats leveled messages, hands them to bound handlers
// and writes them to the trace (level 6 as errors, 5 as warnings, the rest as
// plain output). Tagged ("conditional") messages are logged only while their
// tag is enabled; a 1024-bit filter of the tags' low hash bits answers most
// disabled tags without taking the lock. Registered as the ILogger instance
// and connected to the logger bus for its lifetime. Any thread may log: the
// handlers are called one message at a time; a handler disconnects only while
// no thread logs.

#include <VqCore/Component/Component.h>
#include <VqCore/Console/ConsoleFunctor.h>
#include <VqCore/Console/ILogger.h>
#include <VqCore/Console/ILoggerRequestBus.h>
#include <VqCore/std/string/string.h>

#include <atomic>
#include <mutex>

namespace VQ
{
    class LoggerSystemComponent final
        : public Component
        , public ILoggerRequestBus::Handler
    {
    public:
        VQ_COMPONENT(LoggerSystemComponent, "{56746640-9258-4D41-B255-663737493811}", Component)

        static void Reflect(ReflectContext* context);

        LoggerSystemComponent();
        ~LoggerSystemComponent() override;

        LoggerSystemComponent(const LoggerSystemComponent&) = delete;
        LoggerSystemComponent& operator=(const LoggerSystemComponent&) = delete;

        // Component: the logger serves from construction to destruction.
        void Activate() override {}
        void Deactivate() override {}

        // ILogger
        void SetLogName(const char* name) override;
        const char* GetLogName() const override;
        void SetLogLevel(LogLevel level) override;
        LogLevel GetLogLevel() const override;
        void BindLogHandler(LogEvent::Handler& handler) override;
        bool IsTagEnabled(HashValue32 hash) override;
        void Flush() override;
        void LogInternalV(LogLevel level, const char* format, const char* file, const char* function, int32_t line, va_list args) override;

        // Console commands
        void SetLevel(const ConsoleCommandContainer& arguments);
        void EnableLog(const ConsoleCommandContainer& arguments);
        void DisableLog(const ConsoleCommandContainer& arguments);
        void ToggleLog(const ConsoleCommandContainer& arguments);

        void EnableLogHelper(HashValue32 hash);
        void DisableLogHelper(HashValue32 hash);
        bool IsTagEnabledHelper(HashValue32 hash);

    private:
        using Command = ConsoleFunctor<LoggerSystemComponent, false>;
        static constexpr std::size_t FilterWordCount = 32;

        static HashValue32 TagHash(VQStd::string_view tag);
        void SetFilterBit(HashValue32 hash);
        //! Both under the mutex: a rebuild between setting a tag's bit and listing the tag would
        //! clear the bit of a tag that is then listed, and the tag would read as off until the
        //! next rebuild.
        void EnableLocked(HashValue32 hash);
        void DisableLocked(HashValue32 hash);
        bool IsListedLocked(HashValue32 hash) const;
        //! Sets the filter to the bits of the enabled tags; call under the mutex.
        void RebuildFilter();

        Command m_setLevelCommand;
        Command m_enableLogCommand;
        Command m_disableLogCommand;
        Command m_toggleLogCommand;

        VQStd::string m_logName;
        std::atomic<LogLevel> m_logLevel{ LogLevel::Info };
        //! Recursive: a handler may itself log.
        std::recursive_mutex m_signalMutex;
        LogEvent m_logEvent;
        //! Set by the destructor when a handler destroys the logger: the innermost delivery's flag.
        bool* m_destroyedWhileSignalling = nullptr;
        //! Registered as the ILogger instance: a refused second logger stays off the bus too.
        bool m_registered = false;
        std::atomic<u32> m_tagFilter[FilterWordCount] = {};
        std::mutex m_tagMutex;
        VQStd::vector<HashValue32> m_enabledTags;
    };
} // namespace VQ
