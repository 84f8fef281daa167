#pragma once
// Zip archive services for tools: create, extract, list and add to archives.
// All but the listing run on a thread of their own and answer with a future.

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <future>
#include <mutex>

namespace VqToolsFramework
{
    class ArchiveCommands : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using MutexType = std::recursive_mutex;

        virtual ~ArchiveCommands() = default;

        //! Adds every file below the folder; refuses an archive path that exists.
        virtual std::future<bool> CreateArchive(const VQStd::string& archivePath, const VQStd::string& dirToArchive) = 0;
        virtual std::future<bool> ExtractArchive(const VQStd::string& archivePath, const VQStd::string& destinationPath) = 0;
        virtual std::future<bool> ExtractFile(
            const VQStd::string& archivePath, const VQStd::string& fileInArchive, const VQStd::string& destinationPath) = 0;
        virtual bool ListFilesInArchive(const VQStd::string& archivePath, VQStd::vector<VQStd::string>& fileEntries) = 0;
        //! Stores the file under its path relative to the working folder; a missing archive is created.
        virtual std::future<bool> AddFileToArchive(
            const VQStd::string& archivePath, const VQStd::string& workingDirectory, const VQStd::string& fileToAdd) = 0;
        //! Stores every file the list names, one per line, relative to the working folder, under the line's text.
        virtual std::future<bool> AddFilesToArchive(
            const VQStd::string& archivePath, const VQStd::string& workingDirectory, const VQStd::string& listFilePath) = 0;
    };
    using ArchiveCommandsBus = VQ::EBus<ArchiveCommands>;
} // namespace VqToolsFramework
