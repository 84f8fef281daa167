/*
 * Turns trace reports into lines of a log file that the component owns. The trace callbacks each
 * pick a severity and go through OutputMessage, which appends under the same mutex that
 * ReplaceLogFile takes to swap the file. ActivateLogFile builds the file from the configured name,
 * length and format, and the setters run it again while the entity is active. Reports that arrive
 * while no file is in place are dropped.
 */
#include <VqFramework/Logging/LoggingComponent.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <strings.h>

namespace VqFramework
{
    LogComponent::~LogComponent()
    {
        VQ::Debug::TraceMessageBus::Handler::BusDisconnect();
    }

    void LogComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<LogComponent, VQ::Component>()
                ->Version(2)
                ->Field("Log FileBase Name", &LogComponent::m_logFileBaseName)
                ->Field("Log File Rollover Length", &LogComponent::m_rollOverLength)
                ->Field("MachineReadableMode", &LogComponent::m_machineReadable);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<LogComponent>("File Logging", "Listens to VQ trace messages and forwards them to a log file")
                    ->ClassElement(VQ::Crc32(0xF44F1A1D), "")
                    ->Attribute(VQ::Crc32(0x064C19C1), "Profiling")
                    ->DataElement(VQ::Crc32(), &LogComponent::m_logFileBaseName, "Log file name", "The base name of the file to log to")
                    ->DataElement(VQ::Crc32(0xf3fd1c2d), &LogComponent::m_rollOverLength, "Rollover length",
                        "Max size of a log file before saving and opening a new one")
                    ->DataElement(VQ::Crc32(), &LogComponent::m_machineReadable, "Machine Readable", "");
            }
        }
    }

    void LogComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32("LoggingService"));
    }

    void LogComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        // The same service that the component provides, so two loggers cannot share an entity.
        incompatible.push_back(VQ::Crc32("LoggingService"));
    }

    void LogComponent::Activate()
    {
        // Active already: opening the file again would begin a second run in the log that never began.
        if (m_logFile)
        {
            return;
        }
        // The file comes before the bus, so the first report heard lands below the run header. The
        // bus is joined even when no file could be made.
        ActivateLogFile();
        VQ::Debug::TraceMessageBus::Handler::BusConnect();
    }

    void LogComponent::Deactivate()
    {
        // Off the bus first, so that no new report is sent here once the file is closed.
        VQ::Debug::TraceMessageBus::Handler::BusDisconnect();
        ReplaceLogFile(nullptr);
    }

    void LogComponent::ReplaceLogFile(std::unique_ptr<LogFile> file)
    {
        {
            // The lock covers just the swap; afterwards the parameter holds the old file, or null
            // if there was none.
            std::lock_guard<std::recursive_mutex> lock(m_logFileMutex);
            m_logFile.swap(file);
        }
        // The old file closes here, where no report can reach it any more.
        file.reset();
    }

    void LogComponent::ActivateLogFile()
    {
        if (m_logFileBaseName.empty())
        {
            m_logFileBaseName = DefaultLogFileBaseName;
        }
        if (m_rollOverLength == 0)
        {
            // Written back to the member, so GetRollOverLength returns 4 * 1024 * 1024 = 4194304
            // from here on, not 0.
            m_rollOverLength = LogFile::DefaultRollOverLength;
        }
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        if (!fileIO)
        {
            return;
        }
        const char* logFolder = fileIO->GetAlias("@log@");
        if (!logFolder)
        {
            VQ_Warning("Log Component", false, "Please set the log alias first, before trying to log data");
            return;
        }
        // Made and headed before it is put in place: opening it may report a warning, which reaches the current file.
        auto file = std::make_unique<LogFile>(logFolder, m_logFileBaseName.c_str(), m_rollOverLength, false);
        // Must precede the header lines, or they would be written in the default form whatever the
        // setting.
        file->SetMachineReadable(m_machineReadable);
        for (const char* line : { "/---------------------------------------------------------------------------\\\n",
                 "| ------------ VqFramework File Logging New Run----------------------------- |\n",
                 "\\---------------------------------------------------------------------------/\n\n" })
        {
            if (file->IsOpen())
            {
                file->AppendLog(LogFile::SEV_NORMAL, line);
            }
        }
        // A file that failed to open is put in place as well, just without a header.
        ReplaceLogFile(std::move(file));
    }

    void LogComponent::DeactivateLogFile()
    {
        ReplaceLogFile(nullptr);
    }

    bool LogComponent::IsEntityActive() const
    {
        return GetEntity() && GetEntity()->GetState() == VQ::Entity::State::Active;
    }

    void LogComponent::RecreateLogFileWhenActive()
    {
        if (IsEntityActive())
        {
            // The old file is closed before the new one opens, as both can have the same path.
            // Reports in between are dropped, and if ActivateLogFile returns early the component
            // is left without a file.
            ReplaceLogFile(nullptr);
            ActivateLogFile();
        }
    }

    void LogComponent::SetMachineReadable(bool newValue)
    {
        m_machineReadable = newValue;
        RecreateLogFileWhenActive();
    }

    void LogComponent::SetLogFileBaseName(const char* baseName)
    {
        // Null counts as an empty name. On an active component an empty name ends up as the
        // default: "" is stored, then ActivateLogFile replaces it with "VqFramework".
        const VQStd::string_view name = baseName ? VQStd::string_view(baseName) : VQStd::string_view{};
        if (VQStd::string_view(m_logFileBaseName) == name)
        {
            return;
        }
        m_logFileBaseName = VQStd::string(name);
        RecreateLogFileWhenActive();
    }

    void LogComponent::SetRollOverLength(VQ::u64 rollOverLength)
    {
        if (m_rollOverLength == rollOverLength)
        {
            return;
        }
        m_rollOverLength = rollOverLength;
        RecreateLogFileWhenActive();
    }

    void LogComponent::OutputMessage(LogFile::SeverityLevel severity, const char* window, const char* message)
    {
        // Held for the whole append, so another thread cannot swap out and destroy the file in the
        // middle of a line.
        std::lock_guard<std::recursive_mutex> lock(m_logFileMutex);
        if (m_logFile)
        {
            m_logFile->AppendLog(severity, window, message);
        }
    }

    bool LogComponent::OnPrintf(const char* window, const char* message)
    {
        // Compares the first five characters without regard to case: "Debug" and "DEBUGDraw"
        // match, "MyDebug" and a null window do not.
        const bool debugWindow = window && strncasecmp(window, "debug", 5) == 0;
        OutputMessage(debugWindow ? LogFile::SEV_DEBUG : LogFile::SEV_NORMAL, window, message);
        return debugWindow;
    }

    bool LogComponent::OnAssert(const char* message)
    {
        // This event carries no window, so a fixed one marks the line in the log.
        OutputMessage(LogFile::SEV_ASSERT, "*ASSERT*", message);
        return false;
    }

    bool LogComponent::OnException(const char* message)
    {
        OutputMessage(LogFile::SEV_EXCEPTION, "*EXCEPTION*", message);
        return false;
    }

    bool LogComponent::OnError(const char* window, const char* message)
    {
        OutputMessage(LogFile::SEV_ERROR, window, message);
        return false;
    }

    bool LogComponent::OnWarning(const char* window, const char* message)
    {
        OutputMessage(LogFile::SEV_WARNING, window, message);
        return false;
    }
} // namespace VqFramework
