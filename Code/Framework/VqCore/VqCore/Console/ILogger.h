#pragma once
// Leveled and tagged logging to the process trace. Callers test the level (or
// the tag) themselves before formatting:
//
//   if (VQ::ILogger* logger = VQ::ILogger::Find(); logger && logger->GetLogLevel() <= VQ::LogLevel::Warn)
//       logger->LogFormatted(VQ::LogLevel::Warn, "%s", __FILE__, __func__, __LINE__, text);

#include <VqCore/EBus/Event.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/Utils/TypeHash.h>
#include <VqCore/base.h>

#include <cstdarg>

namespace VQ
{
    //! Ordered by severity; a message is logged when its level is at or above the logger's.
    enum class LogLevel : s8
    {
        Trace = 1,
        Debug = 2,
        Info = 3,
        Notice = 4,
        Warn = 5,
        Error = 6,
        Fatal = 7,
    };

    using LogEvent = Event<LogLevel, const char*, const char*, const char*, int32_t>;

    class ILogger
    {
    public:
        VQ_TYPE_INFO(ILogger, "{6F3B1D92-C4A8-4E07-B5D1-8A2E0C7F9B63}")

        virtual ~ILogger() = default;

        //! The registered logger, or null.
        static ILogger* Find();

        virtual void SetLogName(const char* name) = 0;
        virtual const char* GetLogName() const = 0;
        virtual void SetLogLevel(LogLevel level) = 0;
        virtual LogLevel GetLogLevel() const = 0;
        //! The handler sees level, message, file, function and line of every logged message.
        virtual void BindLogHandler(LogEvent::Handler& handler) = 0;
        virtual bool IsTagEnabled(HashValue32 hash) = 0;
        virtual void Flush() = 0;
        virtual void LogInternalV(LogLevel level, const char* format, const char* file, const char* function, int32_t line, va_list args) = 0;

        void LogFormatted(LogLevel level, const char* format, const char* file, const char* function, int32_t line, ...)
            VQ_PRINTF_FORMAT(3, 7)
        {
            va_list args;
            va_start(args, line);
            LogInternalV(level, format, file, function, line, args);
            va_end(args);
        }
    };
} // namespace VQ
