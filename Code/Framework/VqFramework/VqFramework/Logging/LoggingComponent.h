#pragma once
// A component that listens to every trace report of the process and writes
// it to a rolling log file in the @log@ folder ("VqFramework.log" unless
// configured), machine-readable by default. Each activation appends a new
// run header to the existing file.

#include <VqFramework/Logging/LogFile.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Debug/TraceMessageBus.h>

#include <memory>
#include <mutex>

namespace VqFramework
{
    class LogComponent
        : public VQ::Component
        , public VQ::Debug::TraceMessageBus::Handler
    {
    public:
        VQ_COMPONENT(LogComponent, "{04AEB2E7-7F51-4426-9423-29D66C8DE1C1}", VQ::Component)

        static constexpr const char* DefaultLogFileBaseName = "VqFramework";

        LogComponent() = default;
        ~LogComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);

        void Init() override {}
        void Activate() override;
        void Deactivate() override;

        void ActivateLogFile();
        void DeactivateLogFile();
        //! Setters on an active component re-create the log file with the new setting.
        void SetMachineReadable(bool newValue);
        void SetLogFileBaseName(const char* baseName);
        void SetRollOverLength(VQ::u64 rollOverLength);
        const VQStd::string& GetLogFileBaseName() const { return m_logFileBaseName; }
        VQ::u64 GetRollOverLength() const { return m_rollOverLength; }

        // TraceMessageEvents
        //! A window beginning with "debug" logs at debug level and keeps the trace from printing the line.
        bool OnPrintf(const char* window, const char* message) override;
        bool OnAssert(const char* message) override;
        bool OnException(const char* message) override;
        bool OnError(const char* window, const char* message) override;
        bool OnWarning(const char* window, const char* message) override;

        virtual void OutputMessage(LogFile::SeverityLevel severity, const char* window, const char* message);

    private:
        bool IsEntityActive() const;
        void RecreateLogFileWhenActive();
        //! Puts the file in place of the current one, which is closed after the swap.
        void ReplaceLogFile(std::unique_ptr<LogFile> file);

        bool m_machineReadable = true;
        VQStd::string m_logFileBaseName = DefaultLogFileBaseName;
        VQ::u64 m_rollOverLength = LogFile::DefaultRollOverLength;
        //! Reports arrive on every thread while the owner's thread replaces or
        //! closes the file; recursive, since writing a line may report again.
        std::recursive_mutex m_logFileMutex;
        std::unique_ptr<LogFile> m_logFile;
    };
} // namespace VqFramework
