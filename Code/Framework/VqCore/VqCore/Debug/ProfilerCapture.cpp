/*
 * Three console commands pass capture requests on to whichever profiler is registered under
 * Interface, and the location lookup decides which folder the files go to. A command looks the
 * profiler up at the moment it runs, so one registered later is found without further setup. The
 * two commands that begin a capture build a time-stamped name through the location lookup, which
 * reads the settings registry afresh on each call. With no profiler registered, no name is built
 * and nothing is logged.
 */
#include <VqCore/Debug/ProfilerBus.h>

#include <VqCore/Console/ConsoleFunctor.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Console/ILogger.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/std/time.h>

#include <cstdio>

namespace VQ::Debug
{
    namespace
    {
        constexpr const char* CaptureLocationKey = "/ZENO/VqCore/Debug/Profiler/CaptureLocation";
        constexpr const char* DefaultCaptureLocation = "@user@/Profiler";
        // DontDuplicate and the replication bit.
        constexpr ConsoleFunctorFlags CaptureCommandFlags = static_cast<ConsoleFunctorFlags>(0x101);

        //! "<location>/capture_<kind>_<seconds>.json", with the logger told when it listens at Info.
        VQStd::string CaptureFileName(const char* kind)
        {
            const IO::FixedMaxPath location = GetProfilerCaptureLocation();
            // Besides the location the name needs at most 9 + 6 + 1 + 20 + 5 characters and a
            // terminator, 42 bytes, so the 64 spare ones hold it.
            char fileName[IO::MaxPathLength + 64];
            // The stamp counts whole seconds, so two captures of one kind within the same second
            // get the same name. By default a name looks like
            // "@user@/Profiler/capture_single_1000.json", with the alias still in it.
            std::snprintf(fileName, sizeof(fileName), "%s/capture_%s_%lld.json", location.c_str(), kind,
                static_cast<long long>(VQStd::GetTimeNowSecond()));
            if (ILogger* logger = ILogger::Find(); logger && logger->GetLogLevel() <= LogLevel::Info)
            {
                logger->LogFormatted(LogLevel::Info, "Setting capture file to %s", __FILE__, __func__, __LINE__, fileName);
            }
            return VQStd::string(fileName);
        }

        void ProfilerCaptureFrame(const ConsoleCommandContainer&)
        {
            if (ProfilerRequests* profiler = Interface<ProfilerRequests>::Get())
            {
                // The result is dropped, so a capture the profiler refuses leaves no message from
                // here.
                profiler->CaptureFrame(CaptureFileName("single"));
            }
        }

        void ProfilerStartCapture(const ConsoleCommandContainer&)
        {
            if (ProfilerRequests* profiler = Interface<ProfilerRequests>::Get())
            {
                profiler->StartCapture(CaptureFileName("multi"));
            }
        }

        void ProfilerEndCapture(const ConsoleCommandContainer&)
        {
            if (ProfilerRequests* profiler = Interface<ProfilerRequests>::Get())
            {
                profiler->EndCapture();
            }
        }

        VQ_CONSOLEFREEFUNC(ProfilerCaptureFrame, CaptureCommandFlags, "Capture a single frame of profiling data");
        VQ_CONSOLEFREEFUNC(ProfilerStartCapture, CaptureCommandFlags, "Start a multi-frame capture of profiling data");
        VQ_CONSOLEFREEFUNC(ProfilerEndCapture, CaptureCommandFlags, "End and dump an in-progress continuous capture");
    } // namespace

    IO::FixedMaxPath GetProfilerCaptureLocation()
    {
        if (SettingsRegistryInterface* registry = Interface<SettingsRegistryInterface>::Get())
        {
            SettingsRegistryInterface::FixedValueString location;
            // A false result covers both a missing key and a value that does not fit; the type
            // query below tells them apart, and a missing key falls to the default without a
            // warning.
            if (registry->Get(location, CaptureLocationKey))
            {
                // An empty value counts as not set and also ends at the default, without a
                // warning.
                if (!location.empty())
                {
                    return IO::FixedMaxPath(VQStd::string_view(location));
                }
            }
            else if (registry->GetType(CaptureLocationKey).m_type == SettingsRegistryInterface::Type::String)
            {
                // Set, but longer than a path can be: no capture could be written there, and without a word the
                // captures would turn up in the default folder as if that were the one asked for.
                VQ_Warning("Profiler", false, "The capture location setting is longer than a path can be; captures go to %s.",
                    DefaultCaptureLocation);
            }
        }
        return IO::FixedMaxPath(DefaultCaptureLocation);
    }
} // namespace VQ::Debug
