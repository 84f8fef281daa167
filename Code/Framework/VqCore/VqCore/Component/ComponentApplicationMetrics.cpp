// The core metrics logger of the component application: a JSON trace file in the project's user
// folder, asked for in the settings, and the frame-time event each sampled tick records into it.

#include <VqCore/Component/ComponentApplication.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Date/DateFormat.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/Metrics/EventLoggerFactoryImpl.h>
#include <VqCore/Metrics/EventLoggerUtils.h>
#include <VqCore/Metrics/JsonTraceEventLogger.h>
#include <VqCore/Platform/Platform.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Utils/EnginePaths.h>

#include <algorithm>
#include <atomic>
#include <charconv>

namespace VQ
{
    namespace
    {
        //! The core metrics logger's id in the logger factory: the id the name "Core" gives.
        constexpr Metrics::EventLoggerId CoreEventLoggerId{ 0x1AEF367E };
    } // namespace

    void ComponentApplication::RegisterCoreEventLogger()
    {
        bool create = false;
        if (!m_registry || !m_registry->Get(create, "/ZENO/Metrics/Core/CreateLogger") || !create)
        {
            return;
        }
        TickBus::QueueFunction([this]() { CreateCoreEventLogger(); });
    }

    void ComponentApplication::CreateCoreEventLogger()
    {
        VQStd::string buildTarget;
        if (!m_registry->Get(buildTarget, "/ZENO/Settings/BuildTargetName"))
        {
            return;
        }
        // The name keeps to a fixed path's length: a piece that would not fit is left out.
        constexpr std::size_t NameCapacity = 1024;
        VQStd::string name = "Metrics/core_metrics";
        const auto append = [&name](std::string_view piece)
        {
            if (name.size() + piece.size() > NameCapacity)
            {
                VQ_Assert(false, "The core metrics file name has no room for \"%.*s\"", static_cast<int>(piece.size()), piece.data());
                return;
            }
            name.append(piece.data(), piece.size());
        };
        // The target's name comes from the settings and the command line and is one piece of a file name: a
        // folder step in it would put the file anywhere the normalised path leads.
        std::replace_if(buildTarget.begin(), buildTarget.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
        append(".");
        append(buildTarget);
        append(".release");
        Date::Iso8601TimestampString timestamp;
        if (Date::GetFilenameCompatibleFormatNow(timestamp))
        {
            append(".");
            append(std::string_view(timestamp.c_str(), timestamp.size()));
        }
        char pid[24];
        const auto written = std::to_chars(pid, pid + sizeof(pid), static_cast<s64>(Platform::GetCurrentProcessId()));
        append(".");
        append(std::string_view(pid, static_cast<std::size_t>(written.ptr - pid)));
        append(".json");

        const Utils::SettingsText userPath = Utils::GetProjectUserPath(m_registry.get());
        IO::Path path(std::string_view(userPath.c_str(), userPath.size()), IO::PosixPathSeparator);
        path /= std::string_view(name);
        path = path.NormalizedCopy();

        auto stream = std::make_unique<IO::SystemFileStream>(path.c_str(), IO::OpenMode::Write | IO::OpenMode::CreatePath);
        if (stream->IsOpen())
        {
            Metrics::JsonTraceEventLoggerConfig config;
            config.m_eventLoggerName = "Core";
            auto logger = std::make_unique<Metrics::JsonTraceEventLogger>(std::move(stream), config);
            // A refused logger comes back in the outcome and goes with it.
            m_loggerFactory->RegisterEventLogger(CoreEventLoggerId, std::move(logger));
        }
        else
        {
            VQ_Error("ComponentApplication", false, "unable to open core metrics with with path \"%s\"", path.c_str());
        }

        m_frameTimeSampler = [registry = m_registry.get(), last = std::chrono::steady_clock::now()](
                                 std::chrono::steady_clock::time_point now) mutable
        {
            s64 microseconds = 10 * 1000 * 1000;
            registry->Get(microseconds, "/ZENO/Metrics/Core/RecordRateMicroseconds");
            // Compared in microseconds: the clock counts nanoseconds, and a rate of some centuries in them
            // wraps negative, which would sample every tick.
            if (std::chrono::duration_cast<std::chrono::microseconds>(now - last).count() < microseconds)
            {
                return false;
            }
            last = now;
            return true;
        };
    }

    void ComponentApplication::RecordFrameTime()
    {
        // Every tick is timed, sampled or not: the logger starts within a tick, and the first interval it samples
        // would otherwise run from the clock's epoch.
        const auto now = std::chrono::steady_clock::now();
        if (!m_frameTimeSampler)
        {
            m_lastTickTime = now;
            return;
        }
        if (m_frameTimeSampler(now))
        {
            const s64 microseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now - m_lastTickTime).count() / 1000;
            const Metrics::EventField fields[] = { { "frameTimeMicroseconds", Metrics::EventValue(microseconds) } };
            Metrics::AsyncArgs args;
            args.m_name = "FrameTime";
            args.m_cat = "Core";
            args.m_args = fields;
            args.m_id = "Simulation";
            args.m_scope = "Engine";
            const auto outcome = Metrics::Utility::RecordAsyncEventInstant(CoreEventLoggerId, args, m_loggerFactory.get());
            static std::atomic<bool> s_reported{ false };
            if (!outcome.IsSuccess() && !s_reported.exchange(true))
            {
                VQ_Error("ComponentApplication", false, "Failed to record frame time metrics. Error %s", outcome.GetError().c_str());
            }
        }
        m_lastTickTime = now;
    }
} // namespace VQ
