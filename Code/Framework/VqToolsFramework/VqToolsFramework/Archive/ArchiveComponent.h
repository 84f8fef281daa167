#pragma once
// The system component that answers the archive commands through the
// framework's archive layer and the direct file IO.

#include <VqToolsFramework/Archive/ArchiveCommandsBus.h>

#include <VqCore/Component/Component.h>

#include <condition_variable>
#include <mutex>

namespace VQ::IO
{
    class FileIOBase;
    class IArchive;
} // namespace VQ::IO

namespace VqToolsFramework
{
    class ArchiveComponent
        : public VQ::Component
        , public ArchiveCommandsBus::Handler
    {
    public:
        VQ_COMPONENT(ArchiveComponent, "{A19EEA33-3736-447F-ACF7-DAA4B6A179AA}", VQ::Component);

        static void Reflect(VQ::ReflectContext* context);

        //! Destroyed while active, it deactivates first: off the bus, and after the tasks still using it.
        ~ArchiveComponent() override;

        void Activate() override;
        void Deactivate() override;

        std::future<bool> CreateArchive(const VQStd::string& archivePath, const VQStd::string& dirToArchive) override;
        std::future<bool> ExtractArchive(const VQStd::string& archivePath, const VQStd::string& destinationPath) override;
        std::future<bool> ExtractFile(
            const VQStd::string& archivePath, const VQStd::string& fileInArchive, const VQStd::string& destinationPath) override;
        bool ListFilesInArchive(const VQStd::string& archivePath, VQStd::vector<VQStd::string>& fileEntries) override;
        std::future<bool> AddFileToArchive(
            const VQStd::string& archivePath, const VQStd::string& workingDirectory, const VQStd::string& fileToAdd) override;
        std::future<bool> AddFilesToArchive(
            const VQStd::string& archivePath, const VQStd::string& workingDirectory, const VQStd::string& listFilePath) override;

        bool CheckParamsForCreate(const VQStd::string& archivePath, const VQStd::string& dirToArchive);
        bool CheckParamsForExtract(const VQStd::string& archivePath, const VQStd::string& destinationPath);
        bool CheckParamsForAdd(const VQStd::string& workingDirectory, const VQStd::string& fileToAdd);

    private:
        bool CreateArchiveTask(const VQStd::string& archivePath, const VQStd::string& dirToArchive);
        bool ExtractArchiveTask(const VQStd::string& archivePath, const VQStd::string& destinationPath);
        bool ExtractFileTask(const VQStd::string& archivePath, const VQStd::string& fileInArchive, const VQStd::string& destinationPath);
        bool AddFileTask(const VQStd::string& archivePath, const VQStd::string& workingDirectory, const VQStd::string& fileToAdd);
        bool AddFilesTask(const VQStd::string& archivePath, const VQStd::string& workingDirectory, const VQStd::string& listFilePath);
        //! The whole file into the buffer; a file of zero bytes counts as unreadable.
        bool ReadWholeFile(const char* path, int openMode, VQStd::vector<char>& buffer);
        //! Runs the task on a thread of its own, counted until it returns.
        template<class Task>
        std::future<bool> Launch(Task task);

        VQ::IO::FileIOBase* m_fileIO = nullptr;
        VQ::IO::IArchive* m_archive = nullptr;
        //! The tasks use the component and its two services; deactivation waits for them.
        std::mutex m_tasksMutex;
        std::condition_variable m_tasksDone;
        int m_tasksRunning = 0;
    };
} // namespace VqToolsFramework
