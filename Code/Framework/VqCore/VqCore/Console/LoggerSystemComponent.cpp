#include <VqCore/Console/LoggerSystemComponent.h>

#include <VqCore/Component/ComponentReflection.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/Locale.h>
#include <VqCore/std/string/fixed_string.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace VQ
{
    namespace
    {
        //! The trace's window for framework messages without a window of their own.
        constexpr const char* SystemWindow = "System";
        constexpr std::size_t MaxLogMessageLength = 1000;

        constexpr std::size_t FilterWord(HashValue32 hash) { return (hash >> 5) & 31; }
        constexpr u32 FilterBit(HashValue32 hash) { return 1u << (hash & 31); }
    } // namespace

    ILogger* ILogger::Find() { return Interface<ILogger>::Get(); }

    LoggerSystemComponent::LoggerSystemComponent()
        : m_setLevelCommand("LoggerSystemComponent.SetLevel", "Sets the Logger log level", ConsoleFunctorFlags::Null, Uuid(), *this,
              &LoggerSystemComponent::SetLevel)
        , m_enableLogCommand("LoggerSystemComponent.EnableLog", "Enables conditional logs with the provided tag", ConsoleFunctorFlags::Null,
              Uuid(), *this, &LoggerSystemComponent::EnableLog)
        , m_disableLogCommand("LoggerSystemComponent.DisableLog", "Disables conditional logs with the provided tag",
              ConsoleFunctorFlags::Null, Uuid(), *this, &LoggerSystemComponent::DisableLog)
        , m_toggleLogCommand("LoggerSystemComponent.ToggleLog", "Toggles conditional logs with the provided tag", ConsoleFunctorFlags::Null,
              Uuid(), *this, &LoggerSystemComponent::ToggleLog)
    {
        const auto registered = VQ::Interface<ILogger>::Register(this);
        VQ_Assert(registered.IsSuccess(), "%s", registered.IsSuccess() ? "" : registered.GetError().c_str());
        m_registered = registered.IsSuccess();
        // The request bus has one handler: a refused logger connecting would take it from the registered one,
        // which would then be unreachable through the bus once the refused one is gone.
        if (m_registered)
        {
            BusConnect();
        }
    }

    LoggerSystemComponent::~LoggerSystemComponent()
    {
        if (m_destroyedWhileSignalling)
        {
            *m_destroyedWhileSignalling = true;
        }
        BusDisconnect();
        if (m_registered)
        {
            const auto unregistered = VQ::Interface<ILogger>::Unregister(this);
            VQ_Assert(unregistered.IsSuccess(), "%s", unregistered.IsSuccess() ? "" : unregistered.GetError().c_str());
        }
    }

    void LoggerSystemComponent::SetLogName(const char* name) { m_logName = name ? name : ""; }
    const char* LoggerSystemComponent::GetLogName() const { return m_logName.c_str(); }
    void LoggerSystemComponent::SetLogLevel(LogLevel level) { m_logLevel.store(level); }
    LogLevel LoggerSystemComponent::GetLogLevel() const { return m_logLevel.load(); }
    void LoggerSystemComponent::BindLogHandler(LogEvent::Handler& handler)
    {
        std::scoped_lock lock(m_signalMutex);
        handler.Connect(m_logEvent);
    }
    void LoggerSystemComponent::Flush() {}

    bool LoggerSystemComponent::IsTagEnabled(HashValue32 hash)
    {
        if ((m_tagFilter[FilterWord(hash)].load(std::memory_order_relaxed) & FilterBit(hash)) == 0)
        {
            return false;
        }
        return IsTagEnabledHelper(hash);
    }

    void LoggerSystemComponent::LogInternalV(
        LogLevel level, const char* format, const char* file, const char* function, int32_t line, va_list args)
    {
        char message[MaxLogMessageLength + 2];
        int length = Locale::FormatV(message, MaxLogMessageLength + 1, format, args);
        length = std::clamp(length, 0, static_cast<int>(MaxLogMessageLength));
        message[length] = '\0';

        {
            // Any thread may log, but the event and its handlers serve one thread at a time.
            std::unique_lock<std::recursive_mutex> lock(m_signalMutex);
            bool destroyed = false;
            bool* const outer = m_destroyedWhileSignalling;
            m_destroyedWhileSignalling = &destroyed;
            m_logEvent.Signal(level, message, file, function, line);
            if (destroyed)
            {
                // A handler destroyed the logger, its mutex with it: there is nothing left to
                // unlock, and every delivery of this thread around this one ends too.
                if (outer)
                {
                    *outer = true;
                }
                lock.release();
            }
            else
            {
                m_destroyedWhileSignalling = outer;
            }
        }

        message[length] = '\n';
        message[length + 1] = '\0';
        Debug::ITrace& trace = Debug::ITrace::Instance();
        switch (level)
        {
        case LogLevel::Error:
            trace.Error(__FILE__, __LINE__, "LogInternalV", SystemWindow, "%s", message);
            break;
        case LogLevel::Warn:
            trace.Warning(__FILE__, __LINE__, "LogInternalV", SystemWindow, "%s", message);
            break;
        default:
            trace.Printf(SystemWindow, "%s", message);
            break;
        }
    }

    void LoggerSystemComponent::SetLevel(const ConsoleCommandContainer& arguments)
    {
        if (arguments.empty())
        {
            return;
        }
        const VQStd::fixed_string<MaxCVarStringLength> text(arguments.front().substr(0, MaxCVarStringLength));
        const long long value = Locale::ParseLongLong(text.c_str());
        if (value >= static_cast<long long>(LogLevel::Trace) && value <= static_cast<long long>(LogLevel::Fatal))
        {
            SetLogLevel(static_cast<LogLevel>(value));
            return;
        }
        if (GetLogLevel() <= LogLevel::Error)
        {
            // Told as read: cut to an int, a value far out of range could read as a valid level.
            LogFormatted(LogLevel::Error, "Invalid log level: %lld", __FILE__, "SetLevel", __LINE__, value);
        }
    }

    HashValue32 LoggerSystemComponent::TagHash(VQStd::string_view tag)
    {
        const VQStd::string_view cut = tag.substr(0, MaxCVarStringLength);
        return TypeHash32(reinterpret_cast<const u8*>(cut.data()), cut.size());
    }

    void LoggerSystemComponent::SetFilterBit(HashValue32 hash)
    {
        m_tagFilter[FilterWord(hash)].fetch_or(FilterBit(hash));
    }

    void LoggerSystemComponent::RebuildFilter()
    {
        // Built aside and stored a word at a time: questions asked without the lock meanwhile
        // must never find a still-enabled tag's bit cleared.
        u32 words[FilterWordCount] = {};
        for (const HashValue32 tag : m_enabledTags)
        {
            words[FilterWord(tag)] |= FilterBit(tag);
        }
        for (std::size_t i = 0; i < FilterWordCount; ++i)
        {
            m_tagFilter[i].store(words[i]);
        }
    }

    void LoggerSystemComponent::EnableLog(const ConsoleCommandContainer& arguments)
    {
        for (const VQStd::string_view argument : arguments)
        {
            const HashValue32 hash = TagHash(argument);
            // Tested and listed under one lock, so that two enables at once list the tag once.
            std::scoped_lock lock(m_tagMutex);
            if (!IsListedLocked(hash))
            {
                EnableLocked(hash);
            }
        }
    }

    void LoggerSystemComponent::DisableLog(const ConsoleCommandContainer& arguments)
    {
        for (const VQStd::string_view argument : arguments)
        {
            const HashValue32 hash = TagHash(argument);
            std::scoped_lock lock(m_tagMutex);
            DisableLocked(hash);
        }
    }

    void LoggerSystemComponent::ToggleLog(const ConsoleCommandContainer& arguments)
    {
        for (const VQStd::string_view argument : arguments)
        {
            const HashValue32 hash = TagHash(argument);
            std::scoped_lock lock(m_tagMutex);
            if (IsListedLocked(hash))
            {
                DisableLocked(hash);
            }
            else
            {
                EnableLocked(hash);
            }
        }
    }

    void LoggerSystemComponent::EnableLogHelper(HashValue32 hash)
    {
        // As EnableLog: a tag already enabled is not listed again, so that one disable ends it.
        std::scoped_lock lock(m_tagMutex);
        if (!IsListedLocked(hash))
        {
            EnableLocked(hash);
        }
    }

    void LoggerSystemComponent::DisableLogHelper(HashValue32 hash)
    {
        std::scoped_lock lock(m_tagMutex);
        DisableLocked(hash);
    }

    bool LoggerSystemComponent::IsTagEnabledHelper(HashValue32 hash)
    {
        std::scoped_lock lock(m_tagMutex);
        return IsListedLocked(hash);
    }

    void LoggerSystemComponent::EnableLocked(HashValue32 hash)
    {
        // Listed before its bit is set: a reader that sees the bit finds the tag.
        m_enabledTags.push_back(hash);
        SetFilterBit(hash);
    }

    void LoggerSystemComponent::DisableLocked(HashValue32 hash)
    {
        const auto found = std::find(m_enabledTags.begin(), m_enabledTags.end(), hash);
        if (found != m_enabledTags.end())
        {
            m_enabledTags.erase(found);
            RebuildFilter();
        }
    }

    bool LoggerSystemComponent::IsListedLocked(HashValue32 hash) const
    {
        return std::find(m_enabledTags.begin(), m_enabledTags.end(), hash) != m_enabledTags.end();
    }

    void LoggerSystemComponent::Reflect(ReflectContext* context)
    {
        ReflectComponentWithoutFields<LoggerSystemComponent>(context, 1);
    }
} // namespace VQ
