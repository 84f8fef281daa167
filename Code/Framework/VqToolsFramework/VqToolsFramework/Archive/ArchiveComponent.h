#pragma once
// The system component that answers the archive commands through the
// framework's archive layer and the direct file IO.

#include <VqToolsFramework/Archive/ArchiveCommandsBus.h>

#include <VqCore/Component/Component.h>

#include <memory>

namespace VqToolsFramework
{
    class ArchiveComponent
        : public VQ::Component
        , public ArchiveCommandsBus::Handler
    {
    public:
        VQ_COMPONENT(ArchiveComponent, "{A19EEA33-3736-447F-ACF7-DAA4B6A179AA}", VQ::Component);

        static void Reflect(VQ::ReflectContext* context);

        ArchiveComponent();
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
        struct Operations;

        //! Runs the task on a thread of its own, counted until it returns.
        template<class Task>
        std::future<bool> Launch(Task task);

        //! The services and the count of running operations, shared with those operations: each holds it to its
        //! end, so one whose component was destroyed meanwhile (by a listener to its own report) finishes against
        //! it and touches nothing of the component.
        std::shared_ptr<Operations> m_operations;
    };
} // namespace VqToolsFramework
